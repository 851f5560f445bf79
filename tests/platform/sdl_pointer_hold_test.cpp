// A press held through a drag on the SDL back end against a private Xvfb
// whose pointer XTest moves: the window that took the press hears the drag
// wherever the pointer goes, and the release, also outside it, and the
// pointer is free again after. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/support/sdl_x_fixture.h"

// SDL talks to D-Bus (input methods, screen saver); libdbus keeps a block for
// the life of the process that the leak checker would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace sdltest;

// Follows the pointer as a caption drag does: moves the window by what the
// pointer moved since the button went down, at each WM_MOUSEMOVE.
POINT g_dragStart, g_windowStart;
bool g_released = false;
LRESULT DraggedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    case WM_LBUTTONDOWN: {
      SetCapture(hwnd);
      const DWORD at = GetMessagePos();
      g_dragStart = POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
      RECT r;
      GetWindowRect(hwnd, &r);
      g_windowStart = POINT{r.left, r.top};
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!(wParam & MK_LBUTTON) || GetCapture() != hwnd) return 0;
      const DWORD at = GetMessagePos();
      SetWindowPos(hwnd, nullptr, g_windowStart.x + GET_X_LPARAM(at) - g_dragStart.x,
                   g_windowStart.y + GET_Y_LPARAM(at) - g_dragStart.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_LBUTTONUP:
      ReleaseCapture();
      g_released = true;
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// A drag whose pointer moves come through XTest (as remote desktops and test
// tools send them) moves the window by every move, while the window moves
// under the pointer, also where the pointer leaves the window on the way (an
// edge resize drags outside it).
TEST_F(SdlBackend, AWindowDraggedByXTestMovesFollowsEveryMove) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  if (!screen.HasXTest()) GTEST_SKIP() << "the display has no XTest";
  HWND w = MakeWithProc(u"SdlTestDragged", DraggedProc, RECT{300, 300, 500, 450});
  ASSERT_NE(w, nullptr);
  const POINT press{350, 320};
  screen.MoveTo(press.x, press.y);
  screen.Button(true);
  ASSERT_TRUE(SettleUntil([&] { return GetCapture() == w; }));
  struct Step {
    const char* what;
    POINT to;
  };
  const Step steps[] = {
      {"a small step", {355, 322}},
      // The same step again: the window moved with the last one, so the
      // pointer is where it was in the window.
      {"the same step again", {360, 324}},
      {"another", {362, 330}},
      {"a larger one", {390, 352}},
      {"far past the window's edge", {700, 600}},
      {"on outside it", {720, 640}},
      {"back", {400, 340}},
  };
  for (const Step& s : steps) {
    screen.MoveTo(s.to.x, s.to.y);
    const POINT want{300 + s.to.x - press.x, 300 + s.to.y - press.y};
    EXPECT_TRUE(SettleUntil([&] {
      RECT r;
      GetWindowRect(w, &r);
      return r.left == want.x && r.top == want.y;
    })) << s.what;
  }
  g_released = false;
  screen.Button(false);
  EXPECT_TRUE(SettleUntil([&] { return g_released; }));
}

// What a window that holds the mouse hears of a drag that leaves it (a
// splitter, a scroll bar's thumb): its captured moves and the release.
std::vector<POINT> g_heldMoves;
std::optional<POINT> g_heldRelease;
LRESULT HeldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto at = [] {
    const DWORD pos = GetMessagePos();
    return POINT{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
  };
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    case WM_LBUTTONDOWN: SetCapture(hwnd); return 0;
    case WM_MOUSEMOVE:
      if ((wParam & MK_LBUTTON) && GetCapture() == hwnd) g_heldMoves.push_back(at());
      return 0;
    case WM_LBUTTONUP:
      ReleaseCapture();
      g_heldRelease = at();
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// A drag that leaves the window it began in and ends out there: the window
// hears every move where the pointer went and the release at its place,
// the pointer is free for other programs again, and the next click is an
// ordinary one.
TEST_F(SdlBackend, ADragThatEndsOutsideItsWindowReachesItWhole) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  if (!screen.HasXTest()) GTEST_SKIP() << "the display has no XTest";
  HWND w = MakeWithProc(u"SdlTestHeld", HeldProc, RECT{300, 300, 500, 450});
  ASSERT_NE(w, nullptr);
  auto heard = [](POINT p) {
    return std::any_of(g_heldMoves.begin(), g_heldMoves.end(), [&](POINT m) { return m.x == p.x && m.y == p.y; });
  };
  // What the window heard, for a failure's message.
  auto story = [&] {
    std::string text = "; captured moves heard:";
    for (const POINT& m : g_heldMoves) text += " " + std::to_string(m.x) + "," + std::to_string(m.y);
    text += GetCapture() == w ? "; it holds the mouse" : "; it does not hold the mouse";
    return text;
  };
  g_heldMoves.clear();
  g_heldRelease.reset();
  screen.MoveTo(350, 320);
  screen.Button(true);
  ASSERT_TRUE(SettleUntil([&] { return GetCapture() == w; })) << "the press did not reach the window";
  const POINT steps[] = {{420, 380}, {560, 330} /* right of it */, {700, 600}, {120, 90} /* above and left */};
  for (const POINT& to : steps) {
    screen.MoveTo(to.x, to.y);
    EXPECT_TRUE(SettleUntil([&] { return heard(to); })) << "no captured move at " << to.x << "," << to.y << story();
  }
  screen.Button(false);
  ASSERT_TRUE(SettleUntil([&] { return g_heldRelease.has_value(); }))
      << "the release outside the window was not heard" << story();
  EXPECT_EQ(g_heldRelease->x, 120);
  EXPECT_EQ(g_heldRelease->y, 90);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(SettleUntil([&] { return screen.PointerFree(); })) << "the program still holds the pointer";

  g_heldRelease.reset();
  screen.Click(400, 375);
  EXPECT_TRUE(SettleUntil([&] { return g_heldRelease.has_value(); })) << "the click after the drag did not come" << story();
}

// Fast input (a remote desktop's, a test tool's) sends a click and at once a
// press dragged out of the window, all in the same millisecond, before the
// program can answer any of it: the drag holds the pointer as any other,
// whether the pointer came from outside the window or not. Where the drag
// goes next and its release out there reach the window, and the pointer is
// free after.
TEST_F(SdlBackend, AClickAndADragOutSentAtOnceKeepTheDragsHold) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  if (!screen.HasXTest()) GTEST_SKIP() << "the display has no XTest";
  HWND w = MakeWithProc(u"SdlTestHeldAgain", HeldProc, RECT{300, 300, 500, 450});
  ASSERT_NE(w, nullptr);
  screen.Click(400, 375);  // the click that activates it, apart
  Settle();
  const POINT inside{350, 320}, outside{700, 600}, further{720, 640};
  // Each round after the first begins where the last ended, outside.
  for (int round = 0; round < 4; ++round) {
    g_heldRelease.reset();
    screen.ClickThenDrag(inside.x, inside.y, outside.x, outside.y);
    // The move the burst ends with may come before the window holds the
    // mouse (it takes it when it hears the press), and go to no window.
    ASSERT_TRUE(SettleUntil([&] { return g_heldRelease.has_value() && GetCapture() == w; }))
        << "the click and the press did not reach the window, round " << round;
    EXPECT_EQ(g_heldRelease->x, inside.x) << "the click's release";
    g_heldRelease.reset();
    g_heldMoves.clear();
    screen.MoveTo(further.x, further.y);
    EXPECT_TRUE(SettleUntil([&] {
      return std::any_of(g_heldMoves.begin(), g_heldMoves.end(),
                         [&](POINT m) { return m.x == further.x && m.y == further.y; });
    })) << "the drag's move outside the window was not heard, round " << round;
    screen.Button(false);
    ASSERT_TRUE(SettleUntil([&] { return g_heldRelease.has_value(); }))
        << "the drag's release outside the window was not heard, round " << round;
    EXPECT_EQ(g_heldRelease->x, further.x);
    EXPECT_EQ(g_heldRelease->y, further.y);
    EXPECT_TRUE(SettleUntil([&] { return screen.PointerFree(); })) << "the program still holds the pointer";
  }
}

}  // namespace
