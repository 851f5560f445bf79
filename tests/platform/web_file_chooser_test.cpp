// The open-file chooser of the web module under a private Xvfb: it speaks
// the program's language (Traditional Chinese) where the system has GTK's
// translations for it, whatever language the environment names, and leaves
// the environment's language and the thread's locale as they were. The
// chooser is answered from inside its own message loop, as a user would
// answer it. Skipped without Xvfb.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <locale.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/module.h"
#include "platform/com/class_table.h"
#include "platform/testing/xvfb.h"
#include "platform/user/user.h"
#include "platform/web/file_chooser.h"

namespace {

// How the user leaves the chooser.
enum class Leave {
  kCancelButton,  // "取消"
  kEscape,        // the Escape key
  kCloseRequest,  // the window's close button (the window manager's request)
};

// What the chooser showed, read while it was open.
struct Seen {
  bool found = false;
  std::string cancel, open;
  std::string language;
};
Seen g_seen;
Leave g_leave = Leave::kCancelButton;

// Escape pressed in the dialog, as the display delivers it.
void PressEscape(GtkWidget* dialog) {
  GdkWindow* window = gtk_widget_get_window(dialog);
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(window));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = GDK_KEY_Escape;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)), GDK_KEY_Escape,
                                        &keys, &count) &&
      count > 0)
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Runs inside the chooser's message loop: reads its buttons and the
// language, then leaves it the way the test asks.
void CALLBACK AnswerChooser(HWND, UINT, UINT_PTR id, DWORD) {
  GList* windows = gtk_window_list_toplevels();
  GtkDialog* shown = nullptr;
  for (GList* item = windows; item; item = item->next) {
    if (!GTK_IS_FILE_CHOOSER_DIALOG(item->data)) continue;
    GtkDialog* dialog = GTK_DIALOG(item->data);
    if (gtk_widget_get_visible(GTK_WIDGET(dialog))) shown = dialog;
  }
  g_list_free(windows);
  if (!shown) return;
  ::KillTimer(nullptr, id);
  g_seen.found = true;
  g_seen.cancel = gtk_button_get_label(GTK_BUTTON(gtk_dialog_get_widget_for_response(shown, GTK_RESPONSE_CANCEL)));
  g_seen.open = gtk_button_get_label(GTK_BUTTON(gtk_dialog_get_widget_for_response(shown, GTK_RESPONSE_ACCEPT)));
  const char* language = std::getenv("LANGUAGE");
  g_seen.language = language ? language : "";
  switch (g_leave) {
    case Leave::kCancelButton: gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(shown, GTK_RESPONSE_CANCEL))); break;
    case Leave::kEscape: PressEscape(GTK_WIDGET(shown)); break;
    case Leave::kCloseRequest: gtk_window_close(GTK_WINDOW(shown)); break;
  }
}

// The warnings and criticals GLib, GObject and GTK log while it lives.
class GtkComplaints {
 public:
  GtkComplaints() {
    for (const char* domain : kDomains)
      handlers_.push_back(g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
                                            &Note, &said_));
  }
  ~GtkComplaints() {
    for (size_t i = 0; i < handlers_.size(); ++i) g_log_remove_handler(kDomains[i], handlers_[i]);
  }
  GtkComplaints(const GtkComplaints&) = delete;
  GtkComplaints& operator=(const GtkComplaints&) = delete;
  const std::string& Said() const { return said_; }

 private:
  static void Note(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer said) {
    *static_cast<std::string*>(said) += std::string(domain ? domain : "") + ": " + (message ? message : "") + "\n";
  }
  static constexpr const char* kDomains[] = {"GLib", "GLib-GObject", "Gtk", "Gdk"};
  std::vector<guint> handlers_;
  std::string said_;
};

class FileChooser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The chooser keeps its settings; the test's stay in memory, not in the
    // user's desktop settings (nor failing to reach them).
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // GTK's set-up runs without the accessibility bridge, which keeps two
    // names it copied for the life of the process (the leak checker reports
    // them).
    ::setenv("NO_AT_BRIDGE", "1", 1);
    if (platform::testing::StartXvfb().empty()) return;
    if (HMODULE module = LoadLibraryW(platform::kWebModuleName))
      choose_ = reinterpret_cast<PlatformChooseOpenFileFn>(GetProcAddress(module, kPlatformChooseOpenFileName));
  }
  void SetUp() override {
    if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(choose_, nullptr) << "the web module's chooser did not load";
    if (const char* language = std::getenv("LANGUAGE")) saved_ = language;
  }
  void TearDown() override {
    if (saved_) ::setenv("LANGUAGE", saved_->c_str(), 1);
    else ::unsetenv("LANGUAGE");
  }
  // Shows the chooser and leaves it as `leave` says; its result.
  int Choose(Leave leave = Leave::kCancelButton) {
    g_seen = Seen{};
    g_leave = leave;
    const char* names[] = {"圖片"};
    const char* patterns[] = {"*.png;*.jpg"};
    const PlatformOpenFileRequest request{"開啟圖片", names, patterns, 1, 0};
    ::SetTimer(nullptr, 0, 50, AnswerChooser);
    char path[4096];
    return choose_(&request, path, sizeof path);
  }

  static inline PlatformChooseOpenFileFn choose_ = nullptr;
  std::optional<std::string> saved_;
};

TEST_F(FileChooser, SpeaksTheProgramsLanguageAndLeavesTheEnvironmentsAsItWas) {
  // GTK's Traditional Chinese, where the system has it (libgtk-3-common).
  const bool translated = std::filesystem::exists("/usr/share/locale/zh_TW/LC_MESSAGES/gtk30.mo");
  const struct {
    const char* what;
    const char* language;  // LANGUAGE before; null: unset
    const char* during;
  } rows[] = {
      {"no language named", nullptr, "zh_TW"},
      {"another language named", "fr", "zh_TW:fr"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.language) ::setenv("LANGUAGE", row.language, 1);
    else ::unsetenv("LANGUAGE");
    EXPECT_EQ(Choose(), 0);  // cancelled
    ASSERT_TRUE(g_seen.found) << "no chooser was shown";
    EXPECT_EQ(g_seen.language, row.during);
    if (translated) {
      EXPECT_EQ(g_seen.cancel, "取消(_C)");
      EXPECT_EQ(g_seen.open, "開啟(_O)");
    }
    const char* after = std::getenv("LANGUAGE");
    EXPECT_EQ(after ? std::string(after) : std::string("(unset)"), row.language ? row.language : "(unset)");
    EXPECT_EQ(uselocale(nullptr), LC_GLOBAL_LOCALE);
  }
  if (!translated) GTEST_SKIP() << "the system has no Traditional Chinese translations of GTK";
}

// However the user leaves the chooser without a file, it gives nothing,
// and GTK has nothing to say: the dialog it destroyed itself on Escape or on
// a close request is not used after.
TEST_F(FileChooser, EveryWayOutWithoutAFileGivesNothingAndNoComplaint) {
  const struct {
    const char* what;
    Leave leave;
  } rows[] = {
      {"取消", Leave::kCancelButton},
      {"Escape", Leave::kEscape},
      {"close request", Leave::kCloseRequest},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const GtkComplaints complaints;
    EXPECT_EQ(Choose(row.leave), 0);
    ASSERT_TRUE(g_seen.found) << "no chooser was shown";
    EXPECT_EQ(complaints.Said(), "");
  }
}

}  // namespace
