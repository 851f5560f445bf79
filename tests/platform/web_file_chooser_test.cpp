// The open-file chooser of the web module under a private Xvfb, beside the
// SDL back end as in the program: it speaks the program's language
// (Traditional Chinese) where the system has GTK's translations for it,
// whatever language the environment names, and leaves the environment's
// language and the thread's locale as they were; only one is ever open,
// it draws itself and answers the keyboard and a close request through the
// display, and GetOpenFileNameW holds its owner meanwhile; without a
// session bus its settings stay in memory without a word on the terminal.
// The chooser is answered from inside its own message loop, as a user
// would answer it. Skipped without Xvfb.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <locale.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/com/class_table.h"
#include "platform/shell/commdlg.h"
#include "platform/testing/ui_test_support.h"
#include "platform/testing/xvfb.h"
#include "platform/user/user.h"
#include "platform/web/file_chooser.h"
#include "tests/platform/support/child_process.h"
#include "tests/platform/support/private_bus.h"

// After the platform headers: Xlib's macros (None, Status, KeyPress...)
// would clobber their names.
#include <gdk/gdkx.h>
#include <X11/extensions/XTest.h>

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
    // Without a bus address SDL's set-up has libdbus start a bus, forking
    // the test (under the sanitizer a fork while other threads allocate can
    // hang the child); an address where no bus is fails at once.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    if (platform::testing::StartXvfb().empty()) return;
    // The program's windows are on the display too, as they are beside the
    // chooser in the program.
    ::setenv("PLATFORM_BACKEND", "sdl", 1);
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
  // Shows the chooser and leaves it as `leave` says (unless the caller
  // answers it itself); its result.
  int Choose(Leave leave = Leave::kCancelButton, bool answer = true) {
    g_seen = Seen{};
    g_leave = leave;
    const char* names[] = {"圖片"};
    const char* patterns[] = {"*.png;*.jpg"};
    const PlatformOpenFileRequest request{"開啟圖片", names, patterns, 1, 0};
    if (answer) ::SetTimer(nullptr, 0, 50, AnswerChooser);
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

// ---- one chooser, drawn and answering through the display -------------------

// How long a chooser may take to show and draw itself on a loaded machine
// under the sanitizer; a wait that gives up ends the chooser's loop and
// says what it saw.
constexpr std::chrono::seconds kChooserDeadline{60};

// The file choosers shown now, the last made last.
std::vector<GtkWidget*> ShownChoosers() {
  std::vector<GtkWidget*> shown;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
      shown.push_back(GTK_WIDGET(item->data));
  }
  g_list_free(windows);
  return shown;
}

// The share of the chooser's window on the screen that is not black: a
// window that has not drawn itself shows black on the private display.
double DrawnShare(GtkWidget* chooser) {
  GdkWindow* window = gtk_widget_get_window(chooser);
  if (!window) return 0;
  const int width = gdk_window_get_width(window), height = gdk_window_get_height(window);
  GdkPixbuf* picture = gdk_pixbuf_get_from_window(window, 0, 0, width, height);
  if (!picture) return 0;
  const int stride = gdk_pixbuf_get_rowstride(picture), channels = gdk_pixbuf_get_n_channels(picture);
  const guchar* pixels = gdk_pixbuf_get_pixels(picture);
  long drawn = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      if (p[0] != 0 || p[1] != 0 || p[2] != 0) ++drawn;
    }
  }
  g_object_unref(picture);
  return width > 0 && height > 0 ? static_cast<double>(drawn) / (static_cast<double>(width) * height) : 0;
}

// GTK's own look covers the window: a black stripe or two (a frame, an
// icon) may stay black.
constexpr double kDrawnShare = 0.5;

// How the user leaves the chooser through the display, as a desktop
// delivers it: the Escape key pressed on the keyboard (XTest), or the
// window manager's close request (WM_DELETE_WINDOW).
enum class Answer { kEscapeKey, kCloseRequest };

void AnswerThroughTheDisplay(GtkWidget* chooser, Answer answer) {
  GdkWindow* window = gtk_widget_get_window(chooser);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
  if (answer == Answer::kEscapeKey) {
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, escape, True, CurrentTime);
    XTestFakeKeyEvent(display, escape, False, CurrentTime);
  } else {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, GDK_WINDOW_XID(window), False, NoEventMask, &event);
  }
  XFlush(display);
}

// One visit to a chooser, driven by a timer of the thread inside the
// chooser's loop: once a chooser shows, `whileOpen` runs once; then the
// visit waits for the chooser to draw itself, answers it and waits for it
// to go. A wait that gives up says so in `gaveUp` and ends the chooser's
// loop.
struct Visit {
  Answer answer = Answer::kEscapeKey;
  std::function<void()> whileOpen;
  std::chrono::steady_clock::time_point deadline;
  UINT_PTR timer = 0;
  bool opened = false;
  bool answered = false;
  double drawn = 0;
  size_t mostShown = 0;
  std::string gaveUp;
};
Visit* g_visit = nullptr;

void GiveUp(Visit& visit, const std::string& why) {
  visit.gaveUp = why;
  ::KillTimer(nullptr, visit.timer);
  visit.timer = 0;
  ::PostQuitMessage(0);
}

void CALLBACK VisitChooser(HWND, UINT, UINT_PTR, DWORD) {
  Visit& visit = *g_visit;
  const std::vector<GtkWidget*> shown = ShownChoosers();
  visit.mostShown = std::max(visit.mostShown, shown.size());
  const bool late = std::chrono::steady_clock::now() > visit.deadline;
  if (visit.answered) {
    if (!shown.empty() && late) GiveUp(visit, "the chooser did not answer");
    return;
  }
  if (shown.empty()) {
    if (late) GiveUp(visit, visit.opened ? "the chooser went unanswered" : "no chooser showed");
    return;
  }
  if (!visit.opened) {
    visit.opened = true;
    if (visit.whileOpen) visit.whileOpen();
  }
  visit.drawn = DrawnShare(shown.back());
  if (visit.drawn < kDrawnShare) {
    if (late) GiveUp(visit, "the chooser did not draw itself");
    return;
  }
  AnswerThroughTheDisplay(shown.back(), visit.answer);
  visit.answered = true;
  visit.deadline = std::chrono::steady_clock::now() + kChooserDeadline;
}

// Runs `ask` (which opens a chooser) with `visit` answering it; a quit
// that a visit which gave up posted is taken back.
template <typename Ask>
auto WithVisit(Visit& visit, Ask ask) {
  visit.deadline = std::chrono::steady_clock::now() + kChooserDeadline;
  g_visit = &visit;
  visit.timer = ::SetTimer(nullptr, 0, 50, VisitChooser);
  const auto result = ask();
  if (visit.timer) ::KillTimer(nullptr, visit.timer);
  g_visit = nullptr;
  MSG quit;
  while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  return result;
}

// A call for a chooser while one is open (its loop dispatches the program's
// messages, one of which asks again) is cancelled at once and shows no
// second chooser; the open one draws itself and is left through the
// display, by the keyboard or by a close request, as a user leaves it.
TEST_F(FileChooser, OnlyOneIsOpenAndItDrawsAndAnswersThroughTheDisplay) {
  const struct {
    const char* what;
    Answer answer;
  } rows[] = {{"Escape", Answer::kEscapeKey}, {"close request", Answer::kCloseRequest}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Visit visit;
    visit.answer = row.answer;
    int second = 99;
    visit.whileOpen = [&] {
      const char* names[] = {"全部"};
      const char* patterns[] = {"*"};
      const PlatformOpenFileRequest request{"另一個", names, patterns, 1, 0};
      char path[4096];
      second = choose_(&request, path, sizeof path);
    };
    const int first = WithVisit(visit, [&] { return Choose(Leave::kCancelButton, false); });
    EXPECT_EQ(visit.gaveUp, "") << "drawn share " << visit.drawn;
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(visit.mostShown, 1u);
    EXPECT_TRUE(ShownChoosers().empty());
  }
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Closes when it loses the activation, as the skin chooser does.
  if (msg == WM_NCACTIVATE && !wParam) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// GetOpenFileNameW over the real chooser: while it is open its owner takes
// no input, the owner's popup that was active has closed and another
// request is cancelled at once; once the chooser is left through the
// display, by the keyboard or by a close request, the owner takes input
// and is active again.
TEST_F(FileChooser, GetOpenFileNameHoldsItsOwnerWhileTheChooserIsOpen) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.lpszClassName = u"ChooserOwner";
  ASSERT_TRUE(::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  wc.lpfnWndProc = PopupProc;
  wc.lpszClassName = u"ChooserOwnersPopup";
  ASSERT_TRUE(::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  const struct {
    const char* what;
    Answer answer;
  } rows[] = {
      {"Escape", Answer::kEscapeKey},
      // GTK saw the first Escape: a chooser that asked for the keyboard with
      // the time of that key would not get it.
      {"Escape, a second time", Answer::kEscapeKey},
      {"close request", Answer::kCloseRequest},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const HWND owner = ::CreateWindowExW(0, u"ChooserOwner", u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                                         400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    const HWND popup = ::CreateWindowExW(WS_EX_TOOLWINDOW, u"ChooserOwnersPopup", u"", WS_POPUP | WS_VISIBLE, 60,
                                         60, 120, 80, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(popup, nullptr);
    platform::testing::PumpUntilIdle();
    ::SetActiveWindow(popup);
    ASSERT_EQ(::GetActiveWindow(), popup);

    auto ask = [owner] {
      WCHAR file[MAX_PATH] = {};
      OPENFILENAMEW ofn{};
      ofn.lStructSize = sizeof(ofn);
      ofn.hwndOwner = owner;
      ofn.lpstrFilter = u"Pictures\0*.png;*.jpg\0";
      ofn.lpstrFile = file;
      ofn.nMaxFile = MAX_PATH;
      return GetOpenFileNameW(&ofn);
    };
    Visit visit;
    visit.answer = row.answer;
    bool ownerEnabled = true;
    bool popupOpen = true;
    BOOL second = TRUE;
    visit.whileOpen = [&] {
      ownerEnabled = ::IsWindowEnabled(owner) != FALSE;
      popupOpen = ::IsWindow(popup) != FALSE;
      second = ask();
    };
    const BOOL chosen = WithVisit(visit, ask);
    EXPECT_EQ(visit.gaveUp, "") << "drawn share " << visit.drawn;
    EXPECT_FALSE(chosen);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_FALSE(second);
    EXPECT_EQ(visit.mostShown, 1u);
    EXPECT_FALSE(popupOpen) << "the owner's popup stayed open beside the chooser";
    EXPECT_TRUE(::IsWindowEnabled(owner));
    EXPECT_EQ(::GetActiveWindow(), owner);
    if (::IsWindow(popup)) ::DestroyWindow(popup);
    ::DestroyWindow(owner);
    platform::testing::PumpUntilIdle();
  }
}

// ---- settings without a session bus ------------------------------------------

// A folder of the test's own, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "chooser_settings_XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A chooser opened in a process of its own (GTK picks its settings store
// once per process): without a session bus GLib's settings stay in memory
// and its settings store says nothing on the terminal; with a bus, at the
// address the environment names or at the user's runtime folder, and with
// a store the user named, the settings go where they would have gone.
TEST_F(FileChooser, WithoutASessionBusItsSettingsStayInMemoryWithoutAWord) {
  const ScratchFolder runtime, busRuntime, config;
  ASSERT_FALSE(runtime.Path().empty() || busRuntime.Path().empty() || config.Path().empty());
  // The bus's own services (the settings store) keep to the scratch folders.
  const platform::testing::EnvironmentChanges scratch = {{"XDG_RUNTIME_DIR", busRuntime.Path()},
                                                         {"XDG_CONFIG_HOME", config.Path()},
                                                         {"HOME", config.Path()}};
  const platform::testing::PrivateBus bus("unix:path=" + busRuntime.Path() + "/bus", scratch);
  const bool haveBus = !bus.Address().empty();
  const struct {
    const char* what;
    bool needsBus;
    std::optional<std::string> address;  // DBUS_SESSION_BUS_ADDRESS
    std::string runtime;                  // XDG_RUNTIME_DIR
    std::optional<std::string> store;     // GSETTINGS_BACKEND
    std::string expected;
  } rows[] = {
      {"no bus", false, std::nullopt, runtime.Path(), std::nullopt, "memory"},
      {"no bus, an empty store named", false, std::nullopt, runtime.Path(), "", "memory"},
      {"no bus, a store the user named", false, std::nullopt, runtime.Path(), "keyfile", "keyfile"},
      {"a bus at the runtime folder", true, std::nullopt, busRuntime.Path(), std::nullopt, "(unset)"},
      {"a bus at the address named", true, bus.Address(), runtime.Path(), std::nullopt, "(unset)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needsBus && !haveBus) continue;
    pid_t pid = -1;
    int out = -1;
    ASSERT_TRUE(platform::testing::SpawnWithPipedOutput(
        "platform_child_file_chooser_settings", {}, pid, out,
        {{"DBUS_SESSION_BUS_ADDRESS", row.address},
         {"XDG_RUNTIME_DIR", row.runtime},
         {"XDG_CONFIG_HOME", config.Path()},
         {"HOME", config.Path()},
         {"GSETTINGS_BACKEND", row.store},
         {"PLATFORM_BACKEND", "headless"},
         {"ASAN_OPTIONS", "detect_leaks=0"}}));
    std::string said;
    platform::testing::ReadChildUntil(out, said, "result 0", kChooserDeadline);
    ::close(out);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_NE(said.find("shown\n"), std::string::npos) << said;
    EXPECT_NE(said.find("settings " + row.expected + "\n"), std::string::npos) << said;
    if (!row.needsBus) {
      EXPECT_EQ(said.find("dconf"), std::string::npos) << said;
    }
  }
  if (!haveBus) GTEST_SKIP() << "dbus-daemon did not start: the rows with a session bus were not run";
}

}  // namespace
