// Geometry, show states, z-order, activation, focus, capture, mouse routing,
// painting and screens.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"
#include "platform/user/window_composition.h"
#include "platform/user/window_surface.h"

namespace {

namespace t = platform::testing;

// A single window class sends its messages through Proc, which logs them in g_log before the
// default handling, so that tests can compare exact sequences. The UserGeometry fixture puts
// monitors, input and the log back to a known state before a test and destroys the windows after
// it. Input comes from the testing helpers and is delivered when the queue is pumped, while time
// moves when a test advances it. A typical check therefore pumps until idle, clears the log, acts,
// pumps again if input was queued, and compares. Hooks let a test change the hit-test answer or
// look at a window in the middle of a change.
struct Record {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// Shared by all windows of the class, in order of arrival, so sequences that pass between windows
// can be checked too.
std::vector<Record> g_log;
LRESULT g_hitTest = 0;  // non-zero: answer WM_NCHITTEST with it

// Queries that may come at any point and any number of times. They stay out of the log, where they
// would upset the exact sequences, but Proc still answers them.
bool Noise(UINT msg) {
  return msg == WM_SETCURSOR || msg == WM_GETICON || msg == WM_NCHITTEST || msg == WM_GETTEXT ||
         msg == WM_GETTEXTLENGTH;
}

// Run on every message a window gets, when set.
std::function<void(HWND, UINT)> g_onMessage;

// Logging comes first, so messages that DefWindowProcW sends while handling this one appear after
// it. The hook also runs before the default handling and sees the messages left out of the log.
LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Noise(msg)) g_log.push_back({hwnd, msg, wParam, lParam});
  if (g_onMessage) g_onMessage(hwnd, msg);
  if (msg == WM_NCHITTEST && g_hitTest) return g_hitTest;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Tests create windows through Make, which remembers them for TearDown, and read the log for one
// window through Messages.
class UserGeometry : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without this style the class would get a second WM_LBUTTONDOWN in place of WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"GeometryWindow";
    ASSERT_TRUE(RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  }
  void SetUp() override {
    // An empty list stands for the default screen, which the tests take to be 1920 by 1080 with a
    // work area ending at 1040.
    t::SetMonitors({});
    t::SetTaskbarAutoHide(false);
    t::ResetInput();
    g_log.clear();
    g_hitTest = 0;
    // A hook captures locals of its test by reference, so it must not live on into the next one.
    g_onMessage = nullptr;
  }
  void TearDown() override {
    // Destroying a window also destroys its children and the windows it owns, which are in this
    // list too; hence the check with IsWindow.
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    t::PumpUntilIdle();
  }
  // Takes edges, not sizes: the default rectangle gives a window 400 wide and 300 high. For a
  // child the edges are in the parent's client coordinates; for a popup the parent becomes the
  // owner.
  HWND Make(DWORD style, RECT r = {100, 100, 500, 400}, HWND parent = nullptr, DWORD ex = 0) {
    HWND h = CreateWindowExW(ex, u"GeometryWindow", u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             parent, nullptr, nullptr, nullptr);
    made_.push_back(h);
    return h;
  }
  std::vector<UINT> Messages(HWND h) {
    std::vector<UINT> out;
    for (auto& r : g_log)
      if (r.hwnd == h) out.push_back(r.msg);
    return out;
  }
  // As a member it is made before SetUp and outlives TearDown, so the pumping there runs under it
  // as well.
  t::FrozenClock clock_;
  std::vector<HWND> made_;
};

// ---- move / size ------------------------------------------------------------

TEST_F(UserGeometry, MoveAndSizeFollowTheNonClientOrder) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  t::PumpUntilIdle();
  // The rows run in order on one window, each starting from the geometry the row before left.
  struct Case {
    const char* what;
    int x, y, cx, cy;
    UINT flags;
    std::vector<UINT> expected;
  };
  // The last row repeats the rectangle of the third, so nothing is recalculated or painted.
  // WM_GETMINMAXINFO still comes, as a size was given; in the first row SWP_NOSIZE keeps it away.
  const std::vector<Case> cases = {
      {"move", 120, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE,
       {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}},
      {"size", 0, 0, 600, 450, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE,
       {WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED,
        WM_SIZE}},
      {"both", 10, 20, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE,
       {WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO, WM_NCCALCSIZE, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED,
        WM_MOVE, WM_SIZE}},
      {"nothing changes", 10, 20, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE,
       {WM_WINDOWPOSCHANGING, WM_GETMINMAXINFO, WM_WINDOWPOSCHANGED}},
  };
  for (const auto& c : cases) {
    g_log.clear();
    ASSERT_TRUE(SetWindowPos(h, nullptr, c.x, c.y, c.cx, c.cy, c.flags)) << c.what;
    EXPECT_EQ(Messages(h), c.expected) << c.what;
  }
  RECT w, cl;
  GetWindowRect(h, &w);
  GetClientRect(h, &cl);
  EXPECT_EQ(w.left, 10);
  EXPECT_EQ(w.right - w.left, 300);
  // Thick frame 8 on each side, caption 23 above.
  EXPECT_EQ(cl.right, 300 - 16);
  // This leaves a client area of 284 by 161, whose origin on the screen is 18, 51.
  EXPECT_EQ(cl.bottom, 200 - 16 - 23);
  POINT p{0, 0};
  ClientToScreen(h, &p);
  EXPECT_EQ(p.x, 18);
  EXPECT_EQ(p.y, 20 + 8 + 23);
  // The minimum tracking size holds for a sizable window.
  SetWindowPos(h, nullptr, 0, 0, 5, 5, SWP_NOMOVE | SWP_NOZORDER);
  GetWindowRect(h, &w);
  // The 5 asked for is raised to the minimum.
  EXPECT_EQ(w.right - w.left, GetSystemMetrics(SM_CXMINTRACK));
}

TEST_F(UserGeometry, MinimizeMaximizeRestore) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
  HWND p = Make(WS_POPUP | WS_VISIBLE, {50, 50, 250, 150});
  t::PumpUntilIdle();
  // Searches from the newest record back, so the log need not be cleared between steps. With no
  // WM_SIZE it gives -1, which differs from SIZE_RESTORED, whose value is 0.
  auto lastSize = [&](HWND w) {
    for (auto it = g_log.rbegin(); it != g_log.rend(); ++it)
      if (it->hwnd == w && it->msg == WM_SIZE) return static_cast<int>(it->wParam);
    return -1;
  };
  RECT r;
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  EXPECT_EQ(lastSize(h), SIZE_MAXIMIZED);
  GetWindowRect(h, &r);
  // A captioned window fills the work area, its frame hanging outside.
  EXPECT_EQ(r.left, -8);
  EXPECT_EQ(r.bottom, 1040 + 8);
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  // Minimising hides the maximised state from IsZoomed, but it is remembered for the first restore
  // below.
  EXPECT_FALSE(IsZoomed(h));
  EXPECT_EQ(lastSize(h), SIZE_MINIMIZED);
  GetWindowRect(h, &r);
  // Minimised windows are parked far off the screen, at -32000.
  EXPECT_EQ(r.left, -32000);
  ShowWindow(h, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(h)) << "restoring a window minimised from maximised maximises it again";
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(h));
  EXPECT_EQ(lastSize(h), SIZE_RESTORED);
  GetWindowRect(h, &r);
  // The normal rectangle has survived maximising, minimising and both restores.
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 400);

  // A popup without caption covers the whole monitor, taskbar included.
  ShowWindow(p, SW_SHOWMAXIMIZED);
  GetWindowRect(p, &r);
  EXPECT_EQ(r.bottom, 1080);
  ShowWindow(p, SW_SHOWNORMAL);
  GetWindowRect(p, &r);
  EXPECT_EQ(r.right, 250);
}

// Restored or maximised from minimised, a window shows to the display back
// ends as minimised until it has left the minimised parking place: while
// the messages of the change run (a back end may look at any time), none
// sees it restored there, off the screen, where a window manager would pull
// it partly back and the display would keep it.
TEST_F(UserGeometry, NoBackEndSeesAWindowRestoredAtTheMinimisedParkingPlace) {
  // Each row names the state before minimising and the command that ends it. In the last row
  // SW_RESTORE has to lead back to maximised, not to the normal size.
  const struct {
    const char* what;
    int from;  // the state before minimising
    int show;
  } rows[] = {
      {"restored", SW_SHOWNORMAL, SW_RESTORE},
      {"shown normal", SW_SHOWNORMAL, SW_SHOWNORMAL},
      {"maximised", SW_SHOWNORMAL, SW_SHOWMAXIMIZED},
      {"restored to maximised", SW_SHOWMAXIMIZED, SW_RESTORE},
  };
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ShowWindow(h, row.from);
    ShowWindow(h, SW_MINIMIZE);
    RECT parked;
    GetWindowRect(h, &parked);
    // Makes sure the window really is parked; otherwise the comparison further down would prove
    // nothing.
    ASSERT_EQ(parked.left, -32000);
    std::vector<RECT> seenRestored;
    // Counts the snapshots that succeeded, to show that the hook did run during the change.
    int looks = 0;
    // Takes the snapshot a display back end would get, on each message of the change. Windows
    // other than h are passed over.
    g_onMessage = [&](HWND hwnd, UINT) {
      platform::TopLevelSnapshot seen;
      if (hwnd != h || !platform::SnapshotTopLevel(h, false, seen)) return;
      ++looks;
      // A minimised snapshot may well carry the parked rectangle; just the ones shown as restored
      // are kept for checking.
      if (!seen.minimized) seenRestored.push_back(seen.rect);
    };
    ShowWindow(h, row.show);
    // Cleared before the loop body ends, because the hook refers to variables of this pass.
    g_onMessage = nullptr;
    EXPECT_FALSE(IsIconic(h));
    // Without this a change that sent no messages would pass, as there would be no rectangle to
    // compare.
    EXPECT_GT(looks, 3);
    for (const RECT& rect : seenRestored) EXPECT_NE(rect.left, parked.left) << "seen restored while parked";
    // Gives the next row the same starting point, also after the rows that end maximised.
    ShowWindow(h, SW_SHOWNORMAL);
  }
}

TEST_F(UserGeometry, ShowAndHideMessagesAndVisibility) {
  HWND h = Make(WS_POPUP);
  HWND c = Make(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, h);
  EXPECT_FALSE(IsWindowVisible(c)) << "a visible child of a hidden parent is not visible";
  g_log.clear();
  // ShowWindow returns whether the window was visible before, not whether the call worked: false
  // on this first show, true on the hide below.
  EXPECT_FALSE(ShowWindow(h, SW_SHOWNOACTIVATE));
  EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_NCPAINT, WM_ERASEBKGND,
                                            WM_WINDOWPOSCHANGED}));
  EXPECT_TRUE(IsWindowVisible(c));
  // SW_SHOWNOACTIVATE shows the window without making it active, and no other window of this test
  // was active.
  EXPECT_EQ(GetActiveWindow(), nullptr);
  g_log.clear();
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
  g_log.clear();
  EXPECT_FALSE(ShowWindow(h, SW_HIDE));
  EXPECT_TRUE(g_log.empty()) << "hiding a hidden window sends nothing";
  EXPECT_FALSE(ShowWindow(h, 77));
}

// ---- z-order and activation -------------------------------------------------

TEST_F(UserGeometry, ZOrderBandsAndOwnedWindows) {
  HWND a = Make(WS_POPUP | WS_VISIBLE);
  HWND b = Make(WS_POPUP | WS_VISIBLE);
  HWND top = Make(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, nullptr, WS_EX_TOPMOST);
  HWND c = Make(WS_POPUP | WS_VISIBLE);
  // Keeps just the four windows of this test, topmost first, so that other top-level windows do
  // not disturb the comparison.
  auto order = [&] {
    std::vector<HWND> out;
    for (HWND h : t::TopLevelZOrder())
      if (h == a || h == b || h == c || h == top) out.push_back(h);
    return out;
  };
  EXPECT_EQ(order(), (std::vector<HWND>{top, c, b, a})) << "new windows go on top of their band";
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // HWND_TOP raises a window within its own band: a passes c and b but stays below the topmost
  // window.
  EXPECT_EQ(order(), (std::vector<HWND>{top, a, c, b}));
  SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // HWND_TOPMOST moves b into the upper band, above the window already there, and sets the
  // extended style.
  EXPECT_EQ(order(), (std::vector<HWND>{b, top, a, c}));
  EXPECT_TRUE(GetWindowLongPtrW(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Leaving the upper band puts b at the top of the plain one, not back at its old place.
  EXPECT_EQ(order(), (std::vector<HWND>{top, b, a, c}));
  EXPECT_FALSE(GetWindowLongPtrW(b, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(order(), (std::vector<HWND>{top, a, c, b}));
  // An owned popup stays above its owner when the owner comes up.
  HWND owned = Make(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, c);
  // Raising c has to take its owned popup along, which gives the order owned, c, a.
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  std::vector<HWND> all = t::TopLevelZOrder();
  // A smaller index means higher up. The lambda refers to the list itself, so it sees the new
  // order once the list is fetched again below.
  auto pos = [&](HWND h) { return std::find(all.begin(), all.end(), h) - all.begin(); };
  EXPECT_LT(pos(owned), pos(c));
  EXPECT_LT(pos(c), pos(a));
  // A window shown over the topmost band is never placed below a plain one.
  BringWindowToTop(a);
  all = t::TopLevelZOrder();
  EXPECT_LT(pos(top), pos(a));
  // BringWindowToTop also activates, which the calls above avoided with SWP_NOACTIVATE.
  EXPECT_EQ(GetForegroundWindow(), a);
}

TEST_F(UserGeometry, ActivationAndFocusTransitions) {
  HWND a = Make(WS_POPUP | WS_VISIBLE);
  HWND a1 = Make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, a);
  HWND b = Make(WS_POPUP | WS_VISIBLE);
  t::PumpUntilIdle();
  // Showing a popup activates it, so the one made last is active.
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);
  g_log.clear();
  // Returns the window that had the focus before. The new one is a child of an inactive window, so
  // its top-level parent has to be activated first.
  EXPECT_EQ(SetFocus(a1), b);
  std::vector<std::pair<HWND, UINT>> seq;
  for (auto& r : g_log)
    if (r.msg == WM_NCACTIVATE || r.msg == WM_ACTIVATE || r.msg == WM_SETFOCUS || r.msg == WM_KILLFOCUS)
      seq.emplace_back(r.hwnd, r.msg);
  // Activation passes from b to a completely before the focus moves. No WM_SETFOCUS goes to a on
  // the way, as the focus goes straight to the child.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {b, WM_NCACTIVATE}, {b, WM_ACTIVATE}, {a, WM_NCACTIVATE},
      {a, WM_ACTIVATE},   {b, WM_KILLFOCUS}, {a1, WM_SETFOCUS}};
  EXPECT_EQ(seq, expected);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a1);
  // Disabling the focused window takes the focus away.
  EnableWindow(a1, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(a1));
  EXPECT_TRUE(EnableWindow(a1, TRUE)) << "returns that it was disabled";
  // Hiding the active window activates the next one.
  ShowWindow(a, SW_HIDE);
  // With a hidden, b is the other visible popup and takes over.
  EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(UserGeometry, CaptureTransitionsSendCaptureChanged) {
  HWND a = Make(WS_POPUP | WS_VISIBLE);
  HWND b = Make(WS_POPUP | WS_VISIBLE, {600, 100, 700, 200});
  t::PumpUntilIdle();
  g_log.clear();
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  // SetCapture returns the window that held the capture before, here a.
  EXPECT_EQ(SetCapture(b), a);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  std::vector<std::pair<HWND, LPARAM>> seq;
  for (auto& r : g_log)
    if (r.msg == WM_CAPTURECHANGED) seq.emplace_back(r.hwnd, r.lParam);
  // The lParam names the window that takes the capture: a is told of b, and b gets 0 because
  // ReleaseCapture passes it to nobody.
  EXPECT_EQ(seq, (std::vector<std::pair<HWND, LPARAM>>{{a, reinterpret_cast<LPARAM>(b)}, {b, 0}}));
  // With the capture, mouse input goes to the capturing window wherever it is.
  SetCapture(a);
  g_log.clear();
  // The point lies inside b, yet the move must reach a and leave no record for b.
  t::MouseMove(b, {10, 10});
  t::PumpUntilIdle();
  ASSERT_FALSE(Messages(a).empty());
  EXPECT_TRUE(Messages(b).empty());
  ReleaseCapture();
}

// ---- mouse ------------------------------------------------------------------

TEST_F(UserGeometry, HitTestingPicksTheDeepestVisibleEnabledChild) {
  // At the screen's origin and without a frame, so screen and client coordinates are the same
  // here. The left half holds nested children; the right half is covered by a hidden child, and
  // its upper part by a disabled one as well.
  HWND top = Make(WS_POPUP | WS_VISIBLE, {0, 0, 400, 300});
  HWND left = Make(WS_CHILD | WS_VISIBLE, {0, 0, 200, 300}, top);
  HWND inner = Make(WS_CHILD | WS_VISIBLE, {50, 50, 150, 150}, left);
  HWND hidden = Make(WS_CHILD, {200, 0, 400, 300}, top);
  HWND disabled = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, {200, 0, 400, 150}, top);
  (void)hidden;
  (void)disabled;
  struct Case {
    POINT screen;
    HWND expected;
  };
  // At 300, 50 the disabled child is passed over and at 300, 250 the hidden one, so both give the
  // top-level window. The last point is outside it and finds nothing.
  const std::vector<Case> cases = {{{60, 60}, inner}, {{10, 10}, left}, {{300, 250}, top}, {{300, 50}, top},
                                   {{900, 900}, nullptr}};
  for (const auto& c : cases) EXPECT_EQ(WindowFromPoint(c.screen), c.expected) << c.screen.x << "," << c.screen.y;
  EXPECT_EQ(ChildWindowFromPoint(top, {300, 250}), hidden) << "ChildWindowFromPoint also finds hidden children";
  // The same point and parent as above, but this function skips the hidden child and returns the
  // parent.
  EXPECT_EQ(RealChildWindowFromPoint(top, {300, 250}), top);

  // Input reaches the child under the point, in its client coordinates;
  // HTTRANSPARENT passes it on to the parent.
  g_log.clear();
  // The inner child begins at 50, 50, so the click at 70, 80 reaches it as 20, 30.
  t::Click(top, {70, 80});
  t::PumpUntilIdle();
  // Without the flag the loop would pass when no button message arrived at all.
  bool got = false;
  for (auto& r : g_log)
    if (r.hwnd == inner && r.msg == WM_LBUTTONDOWN) {
      got = true;
      EXPECT_EQ(GET_X_LPARAM(r.lParam), 20);
      EXPECT_EQ(GET_Y_LPARAM(r.lParam), 30);
    }
  EXPECT_TRUE(got);
  // Proc now gives this answer for every window of the class. The hit-test queries are not logged,
  // so the inner child's log stays empty although it was asked.
  g_hitTest = HTTRANSPARENT;
  g_log.clear();
  t::MouseMove(top, {71, 80});
  t::PumpUntilIdle();
  g_hitTest = 0;
  EXPECT_TRUE(Messages(inner).empty());
}

TEST_F(UserGeometry, MouseLeaveAndHoverAfterTracking) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  HWND b = Make(WS_POPUP | WS_VISIBLE, {200, 0, 300, 100});
  // The mouse has to be over the window before tracking starts, or the leave would be reported at
  // once.
  t::MouseMove(a, {10, 10});
  t::PumpUntilIdle();
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE | TME_HOVER, a, 100};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  g_log.clear();
  // One millisecond short of the hover time of 100 set above, so nothing may come yet; the next
  // millisecond completes it.
  t::AdvanceTimeAndPump(99);
  EXPECT_TRUE(Messages(a).empty());
  t::AdvanceTimeAndPump(1);
  EXPECT_EQ(Messages(a), std::vector<UINT>{WM_MOUSEHOVER});
  g_log.clear();
  t::MouseMove(a, {20, 20});
  t::PumpUntilIdle();
  // The hover was reported once and is not repeated after this move.
  EXPECT_EQ(Messages(a), std::vector<UINT>{WM_MOUSEMOVE}) << "no leave while inside";
  g_log.clear();
  t::MouseMove(b, {10, 10});
  t::PumpUntilIdle();
  EXPECT_EQ(Messages(a), std::vector<UINT>{WM_MOUSELEAVE});
  g_log.clear();
  // The mouse enters and leaves again without a new TrackMouseEvent. The earlier request was used
  // up by the first leave, so no second one may come.
  t::MouseMove(a, {10, 10});
  t::MouseMove(b, {10, 10});
  t::PumpUntilIdle();
  const auto again = Messages(a);
  EXPECT_TRUE(std::find(again.begin(), again.end(), static_cast<UINT>(WM_MOUSELEAVE)) == again.end())
      << "leave comes once per TrackMouseEvent";
  // Tracking a window the mouse is not over reports the leave at once.
  g_log.clear();
  tme.dwFlags = TME_LEAVE;
  TrackMouseEvent(&tme);
  t::PumpUntilIdle();
  // The mouse is still over b at this point.
  EXPECT_EQ(Messages(a), std::vector<UINT>{WM_MOUSELEAVE});
  // The structure's size is checked, so a wrong one makes the call fail.
  tme.cbSize = 3;
  EXPECT_FALSE(TrackMouseEvent(&tme));
}

TEST_F(UserGeometry, ClicksActivateAndDoubleClicksNeedTimeAndPlace) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  HWND b = Make(WS_POPUP | WS_VISIBLE, {200, 0, 300, 100});
  t::PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), b);
  g_log.clear();
  t::Click(a, {10, 10});
  t::PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), a);
  auto msgs = Messages(a);
  // Guards the indexing below, which needs a first message and two last ones.
  ASSERT_GE(msgs.size(), 3u);
  // The question whether to activate comes before the activation, and the button messages come
  // after it. What lies between is not fixed here.
  EXPECT_EQ(msgs[0], static_cast<UINT>(WM_MOUSEACTIVATE));
  EXPECT_EQ(msgs[msgs.size() - 2], static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(msgs.back(), static_cast<UINT>(WM_LBUTTONUP));
  g_log.clear();
  t::Click(a, {11, 10});
  t::PumpUntilIdle();
  // No time has passed and the mouse is one pixel away, which still counts as the same place. The
  // double-click message replaces the second WM_LBUTTONDOWN, and the move comes from the changed
  // position.
  EXPECT_EQ(Messages(a), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  g_log.clear();
  t::Click(a, {11, 10});
  // Just past the usual double-click time of 500 ms, so the click that follows is a plain one. The
  // click before it is plain too: a double click has just ended, and the next click begins a new
  // count.
  t::AdvanceTime(501);
  t::Click(a, {11, 10});
  t::PumpUntilIdle();
  EXPECT_EQ(Messages(a), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(UserGeometry, KeysCharactersImeAndDrops) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  SetFocus(a);
  g_log.clear();
  t::KeyDown(VK_SHIFT);
  // The asynchronous state changes as soon as the key goes down, before any message is retrieved.
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "GetKeyState follows the messages retrieved so far";
  t::KeyPress('A');
  t::KeyUp(VK_SHIFT);
  t::PumpUntilIdle();
  std::vector<WPARAM> chars;
  for (auto& r : g_log)
    if (r.msg == WM_CHAR) chars.push_back(r.wParam);
  // The character is a capital because Shift was down when the key's message was translated,
  // although Shift is up again by the end of the pump.
  EXPECT_EQ(chars, std::vector<WPARAM>{u'A'});
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  // The toggle may be on or off here, so the test compares it with its earlier value instead of
  // expecting a fixed one.
  const SHORT caps = GetKeyState(VK_CAPITAL);
  t::KeyPress(VK_CAPITAL);
  t::PumpUntilIdle();
  EXPECT_NE(GetKeyState(VK_CAPITAL) & 1, caps & 1);

  g_log.clear();
  t::ImeCommit(u"台積電");
  t::PumpUntilIdle();
  std::u16string typed;
  // Committed text arrives as one WM_CHAR for each UTF-16 unit; these three characters take one
  // unit each.
  for (auto& r : g_log)
    if (r.msg == WM_CHAR) typed.push_back(static_cast<char16_t>(r.wParam));
  EXPECT_EQ(typed, u"台積電");
  HIMC imc = ImmGetContext(a);
  char16_t buf[8] = {};
  // The length is in bytes: three characters of two bytes make 6. A null buffer just asks for the
  // size.
  EXPECT_EQ(ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0), 6);
  EXPECT_EQ(ImmGetCompositionStringW(imc, GCS_RESULTSTR, buf, sizeof buf), 6);
  // The buffer was zeroed at its declaration, which ends the string after the 6 bytes copied.
  EXPECT_EQ(std::u16string(buf), u"台積電");
  ImmReleaseContext(a, imc);

  EXPECT_FALSE(t::DropFiles(a, {5, 5}, {u"/tmp/x.png"})) << "not accepting files yet";
  DragAcceptFiles(a, TRUE);
  g_log.clear();
  EXPECT_TRUE(t::DropFiles(a, {5, 6}, {u"/tmp/x.png", u"/tmp/y.txt"}));
  t::PumpUntilIdle();
  HDROP drop = nullptr;
  for (auto& r : g_log)
    if (r.msg == WM_DROPFILES) drop = reinterpret_cast<HDROP>(r.wParam);
  ASSERT_TRUE(drop);
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  char16_t path[5];
  // Five places hold four characters and the closing zero, so the path is cut to its first four
  // and the call returns 4.
  EXPECT_EQ(DragQueryFileW(drop, 1, path, 5), 4u);
  EXPECT_EQ(std::u16string(path), u"/tmp");
  POINT pt;
  EXPECT_TRUE(DragQueryPoint(drop, &pt));
  EXPECT_EQ(pt.y, 6);
  DragFinish(drop);
  // DragFinish has released the drop, so its handle no longer names any files.
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), 0u);
}

// ---- painting ---------------------------------------------------------------

TEST_F(UserGeometry, PaintingUpdateRectangleAndSurface) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
  t::PumpUntilIdle();
  RECT u;
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE)) << "the default WM_PAINT validated it";
  // The smallest box around both runs from 10, 5 to 60, 20, which the update rectangle below has
  // to match.
  RECT a{10, 10, 20, 20}, b{50, 5, 60, 15};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  EXPECT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 5);
  EXPECT_EQ(u.right, 60);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  ASSERT_TRUE(dc);
  EXPECT_EQ(ps.rcPaint.right, 60);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 200, 100};
  FillRect(dc, &all, red);  // clipped to the update rectangle
  EndPaint(h, &ps);
  DeleteObject(red);
  // The surface keeps pixels as 0xAARRGGBB, so opaque red reads 0xFFFF0000, while RGB() puts red
  // in the lowest byte.
  EXPECT_EQ(t::SurfacePixel(h, 15, 15), 0xFFFF0000u);
  EXPECT_EQ(t::SurfacePixel(h, 150, 50), 0u) << "outside the update rectangle nothing was drawn";
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  ValidateRect(h, nullptr);

  // A child's target sits at its offset inside the top-level surface, clipped
  // by the parent's client area.
  HWND c = Make(WS_CHILD | WS_VISIBLE, {150, 50, 250, 150}, h);
  platform::WindowPaintTarget target;
  // The child starts at 150, 50 and is 100 wide and high, but its parent ends at 200, 100. Drawing
  // is therefore limited to the child's upper left quarter.
  ASSERT_TRUE(platform::GetWindowPaintTarget(c, true, target));
  EXPECT_EQ(target.origin.x, 150);
  EXPECT_EQ(target.clip.right, 200);
  EXPECT_EQ(target.clip.bottom, 100);
  EXPECT_EQ(target.topLevel, h);
  EXPECT_FALSE(platform::GetWindowPaintTarget(nullptr, true, target));
}

// The update area keeps rectangles invalidated apart as they are: the
// paint draws in them alone, what lies between them is left as it was and
// is not reported drawn, and validating one of them leaves the other.
TEST_F(UserGeometry, AnUpdateAreaOfPlacesApartIsPaintedInThemAlone) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, {0, 0, 200, 100});
  t::PumpUntilIdle();
  // Throws away the damage gathered so far, so that the list taken later holds what this paint has
  // drawn.
  platform::TakeWindowSurfaceDamage(h);
  const RECT a{10, 10, 20, 20}, b{150, 70, 170, 90};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  RECT box;
  ASSERT_TRUE(GetUpdateRect(h, &box, FALSE));
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 90);
  HRGN update = CreateRectRgn(0, 0, 0, 0);
  // The box above cannot show a gap between the two places; the region can, and a point inside the
  // box but in neither rectangle must be outside it.
  EXPECT_EQ(GetUpdateRgn(h, update, FALSE), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(update, 15, 15));
  EXPECT_TRUE(PtInRegion(update, 160, 80));
  EXPECT_FALSE(PtInRegion(update, 80, 50));
  DeleteObject(update);

  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  ASSERT_TRUE(dc);
  EXPECT_EQ(ps.rcPaint.right, 170) << "the paint's rectangle is the box of both";
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 200, 100};
  FillRect(dc, &all, red);
  EndPaint(h, &ps);
  DeleteObject(red);
  EXPECT_EQ(t::SurfacePixel(h, 15, 15), 0xFFFF0000u);
  EXPECT_EQ(t::SurfacePixel(h, 160, 80), 0xFFFF0000u);
  EXPECT_NE(t::SurfacePixel(h, 80, 50), 0xFFFF0000u) << "between the two places";
  for (const RECT& drawn : platform::TakeWindowSurfaceDamage(h)) {
    // A rectangle counts as inside when all four edges are. The box of both, 10, 10 to 170, 90,
    // would fail twice: its right edge is past a, and its left edge lies before b.
    const bool inA = drawn.left >= a.left && drawn.top >= a.top && drawn.right <= a.right && drawn.bottom <= a.bottom;
    const bool inB = drawn.left >= b.left && drawn.top >= b.top && drawn.right <= b.right && drawn.bottom <= b.bottom;
    EXPECT_TRUE(inA || inB) << "drawn " << drawn.left << "," << drawn.top << "," << drawn.right << "," << drawn.bottom;
  }

  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  // Takes away the first place alone, so the update rectangle must shrink to exactly the second.
  ValidateRect(h, &a);
  ASSERT_TRUE(GetUpdateRect(h, &box, FALSE));
  EXPECT_EQ(box.left, b.left);
  EXPECT_EQ(box.top, b.top);
  EXPECT_EQ(box.right, b.right);
  EXPECT_EQ(box.bottom, b.bottom);
  // A null rectangle validates the whole window.
  ValidateRect(h, nullptr);
  EXPECT_FALSE(GetUpdateRect(h, &box, FALSE));
}

// ---- screens ----------------------------------------------------------------

TEST_F(UserGeometry, MonitorsAndWorkArea) {
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  // The taskbar takes the lowest 40 of the 1080 lines.
  EXPECT_EQ(work.bottom, 1040);
  APPBARDATA abd{sizeof abd};
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &abd) & ABS_AUTOHIDE, 0u);
  t::SetTaskbarAutoHide(true);
  EXPECT_NE(SHAppBarMessage(ABM_GETSTATE, &abd) & ABS_AUTOHIDE, 0u);

  // Two screens side by side: the left one keeps 40 lines for the taskbar, the right one is
  // smaller and has none, so its work area is the whole screen.
  platform::MonitorDesc left, right;
  left.monitor = {0, 0, 1920, 1080};
  left.work = {0, 0, 1920, 1040};
  right.monitor = {1920, 0, 3200, 1024};
  right.work = right.monitor;
  t::SetMonitors({left, right});
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  // The virtual screen spans both monitors, from 0 to 3200.
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
  HMONITOR m2 = MonitorFromPoint({2000, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_TRUE(m2);
  MONITORINFO mi{sizeof mi};
  ASSERT_TRUE(GetMonitorInfoW(m2, &mi));
  EXPECT_EQ(mi.rcMonitor.left, 1920);
  // The flag for the primary monitor is not set on the right one.
  EXPECT_EQ(mi.dwFlags, 0u);
  EXPECT_EQ(MonitorFromPoint({-500, -500}, MONITOR_DEFAULTTONULL), nullptr);
  // The point lies beyond both monitors; the right one ends nearer to it.
  EXPECT_EQ(MonitorFromPoint({5000, 10}, MONITOR_DEFAULTTONEAREST), m2);
  HWND w = Make(WS_POPUP, {1800, 0, 2300, 100});  // mostly on the right monitor
  // The window has 120 of its 500 columns on the left monitor and 380 on the right, and the larger
  // share decides.
  EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), m2);
  mi.cbSize = 1;
  EXPECT_FALSE(GetMonitorInfoW(m2, &mi));
  // The structure's size is still wrong here, and the handle names no monitor either.
  EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(static_cast<ULONG_PTR>(7)), &mi));
}

}  // namespace
