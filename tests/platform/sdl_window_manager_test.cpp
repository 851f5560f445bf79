// The SDL back end under openbox, the window manager of a real desktop, on
// a private Xvfb: an owned window is named to the manager as transient for
// its owner, and the window the program activates is the one the manager
// calls active. Skipped when Xvfb or openbox is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/testing/openbox.h"
#include "tests/platform/support/sdl_x_fixture.h"

// SDL talks to D-Bus (input methods, screen saver); libdbus keeps a block for
// the life of the process that the leak checker would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace sdltest;

class SdlUnderOpenbox : public SdlBackend {
 protected:
  // Openbox manages the screen before the back end starts, as on a desktop
  // (SDL looks once, at its start, whether a manager runs).
  static void SetUpTestSuite() {
    SdlBackend::SetUpTestSuite();
    if (!g_display.empty()) managed_ = platform::testing::StartOpenbox();
  }
  void SetUp() override {
    if (!platform::testing::OpenboxInstalled()) GTEST_SKIP() << "openbox is not installed";
    ASSERT_TRUE(managed_) << "openbox did not come to manage the display";
    SdlBackend::SetUp();
  }
  HWND MakeOwned(RECT r, std::uint32_t rgb, HWND owner) {
    HWND w = CreateWindowExW(0, u"SdlTestWindow", u"SDL test", WS_POPUP, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, owner, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    windows_.push_back(w);
    Fill(w, RECT{0, 0, r.right - r.left, r.bottom - r.top}, rgb);
    return w;
  }
  // Whether the manager calls the X window of `hwnd` active, awaited as it
  // answers in its own time.
  bool ManagerCallsActive(XScreen& screen, HWND hwnd) {
    const unsigned long window = XWindowOf(hwnd);
    return platform::testing::PumpUntil(
        [&] { return window && screen.NamedWindow(screen.Root(), "_NET_ACTIVE_WINDOW") == window; }, 10000);
  }
  static inline bool managed_ = false;
};

// A window placed while it is hidden and shown there, framed by the
// manager, takes a click and a wheel notch at the place where the display
// shows it, at their own point of it; and its place is where it shows.
TEST_F(SdlUnderOpenbox, AWindowPlacedWhileHiddenTakesTheInputWhereItShows) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok() && screen.HasXTest());
  HWND w = Make(RECT{100, 100, 300, 250}, 0x204060);
  Settle();
  for (const POINT to : {POINT{400, 300}, POINT{250, 450}}) {
    SCOPED_TRACE(std::to_string(to.x) + "," + std::to_string(to.y));
    ShowWindow(w, SW_HIDE);
    Settle();
    SetWindowPos(w, nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(w, SW_SHOW);
    Settle();
    ASSERT_TRUE(platform::testing::AwaitManagerCaughtUp(g_display, std::chrono::seconds(10)));
    Settle();
    RECT rect{};
    GetWindowRect(w, &rect);
    EXPECT_EQ(rect.left, to.x);
    EXPECT_EQ(rect.top, to.y);
    g_seen.clear();
    screen.Click(to.x + 30, to.y + 40);
    screen.Wheel(to.x + 50, to.y + 60, true);
    ASSERT_TRUE(platform::testing::PumpUntil(
        [&] {
          return std::any_of(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_MOUSEWHEEL; });
        },
        10000))
        << "the wheel notch did not reach the window";
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.front().msg, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(g_seen.front().lParam, MAKELPARAM(30, 40));
    for (const Seen& s : g_seen) {
      if (s.msg != WM_MOUSEWHEEL) continue;
      EXPECT_EQ(s.lParam, MAKELPARAM(to.x + 50, to.y + 60));
    }
  }
}

// Windows keeps an owned window above its owner and with it; the manager
// does once the owner is named to it (ICCCM WM_TRANSIENT_FOR), before the
// owned window first shows. A window without an owner, or one whose owner
// has never been shown (no X window to name), names none; an owner shown
// later is named then.
TEST_F(SdlUnderOpenbox, AnOwnedWindowIsTransientForItsOwner) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  HWND owner = Make(RECT{100, 100, 500, 400}, 0x204060);
  HWND hiddenOwner = CreateWindowExW(0, u"SdlTestWindow", u"SDL test", WS_POPUP, 600, 100, 200, 200, nullptr,
                                     nullptr, nullptr, nullptr);
  windows_.push_back(hiddenOwner);
  HWND unowned = Make(RECT{900, 100, 1000, 200}, 0x406020);
  HWND owned = MakeOwned(RECT{150, 150, 350, 300}, 0x602040, owner);
  HWND ownedByHidden = MakeOwned(RECT{650, 150, 750, 250}, 0x604020, hiddenOwner);
  ShowWindow(owned, SW_SHOW);
  ShowWindow(ownedByHidden, SW_SHOWNOACTIVATE);
  Settle();
  const struct {
    const char* what;
    HWND window;
    HWND transientFor;
  } cases[] = {{"owned", owned, owner}, {"unowned", unowned, nullptr}, {"owner never shown", ownedByHidden, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(XWindowOf(c.window), 0u);
    EXPECT_EQ(screen.NamedWindow(XWindowOf(c.window), "WM_TRANSIENT_FOR"), c.transientFor ? XWindowOf(c.transientFor) : 0u);
  }
  ShowWindow(hiddenOwner, SW_SHOWNOACTIVATE);
  Settle();
  ASSERT_NE(XWindowOf(hiddenOwner), 0u);
  EXPECT_EQ(screen.NamedWindow(XWindowOf(ownedByHidden), "WM_TRANSIENT_FOR"), XWindowOf(hiddenOwner));
}

// The window the program activates, by SetForegroundWindow, by activating
// it or by showing it, is the one the manager calls active.
TEST_F(SdlUnderOpenbox, TheWindowTheProgramActivatesIsTheManagersActiveWindow) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  HWND first = Make(RECT{100, 100, 400, 300}, 0x204060);
  HWND second = Make(RECT{500, 100, 800, 300}, 0x406020);
  Settle();
  SetForegroundWindow(second);
  Settle();
  EXPECT_TRUE(ManagerCallsActive(screen, second));
  SetActiveWindow(first);
  Settle();
  EXPECT_TRUE(ManagerCallsActive(screen, first));
  HWND dialog = MakeOwned(RECT{150, 150, 350, 250}, 0x602040, second);
  ShowWindow(dialog, SW_SHOW);
  Settle();
  EXPECT_TRUE(ManagerCallsActive(screen, dialog));
}

// The program activates one of its windows and then takes away the one the
// manager calls active, in one turn (a sub-menu closed by the manager
// hands the activation to the menu it came from before it goes). The
// manager is asked for the window activated before the other leaves the
// screen: a manager whose active window goes picks another of its own
// choice (openbox: the last ordinary window it focused), and that focus
// would reach the program after the program's own choice and undo it.
// Tool windows, as menus are, which openbox picks none of.
TEST_F(SdlUnderOpenbox, AWindowTakenAwayAfterTheProgramActivatedAnotherLeavesThatOneActive) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  HWND main = Make(RECT{100, 100, 700, 500}, 0x204060);
  Settle();
  SetForegroundWindow(main);
  Settle();
  ASSERT_TRUE(ManagerCallsActive(screen, main));
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    HWND menu = Make(RECT{400, 150, 520, 250}, 0x406020, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    HWND sub = Make(RECT{520, 150, 640, 250}, 0x602040, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    SetForegroundWindow(menu);
    Settle();
    SetForegroundWindow(sub);
    Settle();
    ASSERT_TRUE(ManagerCallsActive(screen, sub));
    SetForegroundWindow(menu);
    DestroyWindow(sub);
    Settle();
    ASSERT_TRUE(platform::testing::AwaitManagerCaughtUp(g_display, std::chrono::seconds(10)));
    Settle();
    EXPECT_EQ(GetForegroundWindow(), menu) << "the program's active window went to the one the manager picked";
    EXPECT_TRUE(ManagerCallsActive(screen, menu))
        << "the manager's active window is 0x" << std::hex << screen.NamedWindow(screen.Root(), "_NET_ACTIVE_WINDOW")
        << ", the menu's 0x" << XWindowOf(menu);
    DestroyWindow(menu);
    SetForegroundWindow(main);
    Settle();
  }
}

// A window the program shows without activating it (a tool tip, a window
// shown with SW_SHOWNOACTIVATE) is not focused by the manager either, owned
// by the active window or not: the active window stays the manager's.
TEST_F(SdlUnderOpenbox, AWindowShownWithoutActivationLeavesTheManagersActiveWindow) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  HWND active = Make(RECT{100, 100, 400, 300}, 0x204060);
  Settle();
  SetForegroundWindow(active);
  Settle();
  ASSERT_TRUE(ManagerCallsActive(screen, active));
  const struct {
    const char* what;
    HWND owner;
  } cases[] = {{"unowned", nullptr}, {"owned by the active window", active}};
  int at = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND shown = MakeOwned(RECT{500, 100 + 150 * at, 600, 200 + 150 * at}, 0x602040, c.owner);
    ++at;
    ShowWindow(shown, SW_SHOWNOACTIVATE);
    Settle();
    ASSERT_NE(XWindowOf(shown), 0u);
    ASSERT_TRUE(platform::testing::AwaitManagerCaughtUp(g_display, std::chrono::seconds(10)));
    EXPECT_EQ(screen.NamedWindow(screen.Root(), "_NET_ACTIVE_WINDOW"), XWindowOf(active))
        << "the window shown without activation is 0x" << std::hex << XWindowOf(shown);
    EXPECT_EQ(GetForegroundWindow(), active);
  }
}

// A window that waits for its modal dialog (disabled) hands the activation
// to the dialog; when the manager activates it (the user chose it on the
// taskbar), the program keeps the dialog active, and the manager is asked
// for the dialog again, so that its keys reach the dialog the user works in.
TEST_F(SdlUnderOpenbox, TheManagerActivatingAWindowThatWaitsForItsDialogActivatesTheDialog) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  HWND owner = Make(RECT{100, 100, 500, 400}, 0x204060);
  HWND dialog = MakeOwned(RECT{150, 150, 350, 250}, 0x602040, owner);
  ShowWindow(dialog, SW_SHOW);
  EnableWindow(owner, FALSE);
  Settle();
  ASSERT_TRUE(ManagerCallsActive(screen, dialog));
  screen.WatchRootProperties();
  screen.RootPropertyChanges("_NET_ACTIVE_WINDOW");
  screen.AskToActivate(XWindowOf(owner));
  // The manager activated the owner once it says so; then the dialog again.
  int changes = 0;
  ASSERT_TRUE(platform::testing::PumpUntil(
      [&] { return (changes += screen.RootPropertyChanges("_NET_ACTIVE_WINDOW")) > 0; }, 10000))
      << "the manager did not take the request";
  EXPECT_TRUE(ManagerCallsActive(screen, dialog))
      << "the manager's active window is 0x" << std::hex << screen.NamedWindow(screen.Root(), "_NET_ACTIVE_WINDOW")
      << ", the owner's 0x" << XWindowOf(owner);
  EXPECT_EQ(GetForegroundWindow(), dialog);
  EnableWindow(owner, TRUE);
}

}  // namespace
