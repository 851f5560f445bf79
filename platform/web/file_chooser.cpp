// GTK's file chooser as the program's open-file dialog. It is shown as a
// GTK window of its own while the calling thread keeps dispatching its
// messages (GLib runs inside them, gtk_engine.h), so the program's windows
// still paint; the caller has disabled the owner.
#include "platform/web/file_chooser.h"

#include <gtk/gtk.h>

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/base/threads.h"
#include "platform/user/message_queue.h"
#include "platform/user/messages.h"
#include "platform/web/gtk_engine.h"

// After the platform headers: Xlib's macros (None, Status, KeyPress...)
// would clobber their names.
#include <gdk/gdkx.h>

namespace {

// GTK matches patterns with case; Windows does not. "*.png" becomes
// "*.[pP][nN][gG]".
std::string CaselessPattern(const std::string& pattern) {
  std::string out;
  for (const char c : pattern) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      out += '[';
      out += static_cast<char>(std::tolower(u));
      out += static_cast<char>(std::toupper(u));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

// The language the chooser speaks: the program's own, Traditional Chinese,
// in which its skins and messages are written and which is its user
// interface language.
constexpr const char* kProgramLanguage = "zh_TW";
// GTK 3's own gettext domain, where the chooser's texts are translated.
constexpr const char* kGtkDomain = "gtk30";

// GTK's texts come from gettext, which speaks the language the environment
// names, and none under the C locale (English). While the chooser is made
// and shown, the calling thread (the UI thread, the only one GTK runs on)
// reads its messages through a locale of its own whose message part is
// "C.UTF-8", and LANGUAGE names the program's language ahead of the user's;
// where the system has no GTK translations for it, gettext keeps the next
// language or GTK's English. Numbers, character classes and the other
// threads' locales stay as they were, and both are put back afterwards.
class ProgramLanguageScope {
 public:
  ProgramLanguageScope() {
    if (const char* language = std::getenv("LANGUAGE")) oldLanguage_ = language;
    std::string language = kProgramLanguage;
    if (oldLanguage_ && !oldLanguage_->empty()) language += ":" + *oldLanguage_;
    ::setenv("LANGUAGE", language.c_str(), 1);
    if (locale_t base = duplocale(LC_GLOBAL_LOCALE)) {
      messages_ = newlocale(LC_MESSAGES_MASK, "C.UTF-8", base);
      if (messages_) oldLocale_ = uselocale(messages_);
      else freelocale(base);
    }
  }
  ~ProgramLanguageScope() {
    if (messages_) {
      uselocale(oldLocale_);
      freelocale(messages_);
    }
    if (oldLanguage_) ::setenv("LANGUAGE", oldLanguage_->c_str(), 1);
    else ::unsetenv("LANGUAGE");
  }
  ProgramLanguageScope(const ProgramLanguageScope&) = delete;
  ProgramLanguageScope& operator=(const ProgramLanguageScope&) = delete;

 private:
  std::optional<std::string> oldLanguage_;
  locale_t messages_ = nullptr;
  locale_t oldLocale_ = nullptr;
};

// A chooser is open: its loop dispatches the program's messages, and one
// of them may ask for a chooser again. UI thread only, as the function.
bool g_chooserOpen = false;

class OpenChooserMark {
 public:
  OpenChooserMark() { g_chooserOpen = true; }
  ~OpenChooserMark() { g_chooserOpen = false; }
  OpenChooserMark(const OpenChooserMark&) = delete;
  OpenChooserMark& operator=(const OpenChooserMark&) = delete;
};

struct ChooserState {
  bool answered = false;
  gint response = GTK_RESPONSE_NONE;
  DWORD thread = 0;
};

void OnResponse(GtkDialog*, gint response, gpointer data) {
  auto* state = static_cast<ChooserState*>(data);
  state->answered = true;
  state->response = response;
  // Wakes the message wait below, which GLib's dispatch does not end.
  ::PostThreadMessageW(state->thread, WM_NULL, 0, 0);
}

// The chooser asks for the keyboard again once its window is on the
// screen, as of the display's present time. GTK asks at the show, before
// the window can be seen, which the display refuses; and it stamps its
// request with the time of the last input it saw (in an earlier chooser),
// older than the program's windows' last focus change, which the display,
// and a window manager that guards against focus stealing, ignore: the
// keyboard then stays with the program's windows, disabled meanwhile, or
// with none, and Escape does not reach the chooser.
gboolean OnMapped(GtkWidget* dialog, GdkEvent*, gpointer) {
  gtk_window_present_with_time(GTK_WINDOW(dialog), gdk_x11_get_server_time(gtk_widget_get_window(dialog)));
  return FALSE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int PlatformWeb_ChooseOpenFile(const PlatformOpenFileRequest* request,
                                                                                 char* path, int pathBytes) {
  if (!request || !path || pathBytes <= 0) return 0;
  path[0] = '\0';
  // A second chooser would run its loop inside the first one's, and the
  // first could not answer until the second was gone: the request counts
  // as cancelled, and the open chooser stays the one in front.
  if (g_chooserOpen) {
    platform::web::LogWebLine("a file chooser is open already: the request for another counts as cancelled");
    return 0;
  }
  const OpenChooserMark open;
  if (!platform::web::StartEngine()) return -1;
  const ProgramLanguageScope language;
  const char* title = request->title && *request->title ? request->title : nullptr;
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, g_dgettext(kGtkDomain, "_Cancel"),
                                  GTK_RESPONSE_CANCEL, g_dgettext(kGtkDomain, "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
  // GTK destroys the dialog itself when it is closed by Escape or by its
  // window's close button (a dialog's delete event ends in a destroy), and
  // the last reference, GTK's own, goes with it: this one keeps the object
  // alive until the function is done with it, whichever way it was closed.
  g_object_ref(dialog);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  for (int i = 0; i < request->filterCount; ++i) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request->names[i]);
    std::string patterns = request->patterns[i] ? request->patterns[i] : "";
    size_t start = 0;
    while (start <= patterns.size()) {
      const size_t end = std::min(patterns.find(';', start), patterns.size());
      const std::string one = patterns.substr(start, end - start);
      if (!one.empty()) gtk_file_filter_add_pattern(filter, CaselessPattern(one).c_str());
      start = end + 1;
    }
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the reference
    if (i == request->startFilter) gtk_file_chooser_set_filter(chooser, filter);
  }
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);

  ChooserState state;
  state.thread = ::GetCurrentThreadId();
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &state);
  g_signal_connect(dialog, "map-event", G_CALLBACK(OnMapped), &state);
  gtk_widget_show(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  MSG msg{};
  while (!state.answered) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The program is ending: the dialog counts as cancelled and the quit
      // goes on to the caller's loop.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  int result = 0;
  if (state.answered && state.response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(chooser)) {
      const size_t length = std::strlen(file);
      if (length < static_cast<size_t>(pathBytes)) {
        std::memcpy(path, file, length + 1);
        result = 1;
      }
      g_free(file);
    }
  }
  g_signal_handlers_disconnect_by_data(dialog, &state);
  // Destroying a dialog GTK destroyed already only emits "destroy" again.
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  platform::web::RunPendingEngineWork();
  return result;
}
