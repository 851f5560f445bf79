// A press whose release the program never hears, on the SDL back end
// against a private Xvfb driven by XTest: the window pressed goes away
// before the button is let go, so the release goes to no window of the
// program. The next click, on another window, still counts. Skipped when
// Xvfb is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/platform/support/sdl_x_fixture.h"

// SDL talks to D-Bus (input methods, screen saver); libdbus keeps a block for
// the life of the process that the leak checker would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace sdltest;

bool SeenMessage(UINT msg) {
  return std::any_of(g_seen.begin(), g_seen.end(), [msg](const Seen& s) { return s.msg == msg; });
}

std::string SeenList() {
  std::string list;
  for (const Seen& s : g_seen) list += std::to_string(s.msg) + " ";
  return list;
}

// Presses `popup` (nothing of the program lies under it) and, with the
// button held, destroys or hides it; then lets the button go there, where
// no window of the program hears the release. `settle` is the fixture's.
void LoseARelease(XScreen& screen, HWND popup, bool destroy, void (*settle)()) {
  g_seen.clear();
  screen.MoveTo(650, 150);
  screen.Button(true);
  ASSERT_TRUE(platform::testing::PumpUntil([] { return SeenMessage(WM_LBUTTONDOWN); }, 10000)) << SeenList();
  if (destroy)
    DestroyWindow(popup);
  else
    ShowWindow(popup, SW_HIDE);
  settle();
  screen.Button(false);
  settle();
}

// A popup pressed and then hidden or destroyed by the program before the
// release (as a popup closes when a dialog opened by the press takes the
// activation): the release goes to the desktop behind it. A click on the
// other window then comes as a press and a release.
TEST_F(SdlBackend, AClickAfterAReleaseThatWentElsewhereCounts) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  if (!screen.HasXTest()) GTEST_SKIP() << "the display has no XTest";
  struct Row {
    const char* what;
    bool destroyed;  // else hidden
  } rows[] = {{"popup destroyed", true}, {"popup hidden", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HWND main = Make(RECT{100, 100, 500, 400}, 0x204060);
    // Nothing of the program lies under the popup.
    HWND popup = Make(RECT{600, 100, 800, 300}, 0x602040);
    Settle();
    ASSERT_NO_FATAL_FAILURE(LoseARelease(screen, popup, row.destroyed, &Settle));
    g_seen.clear();
    screen.Click(200, 200);
    EXPECT_TRUE(platform::testing::PumpUntil(
        [] { return SeenMessage(WM_LBUTTONDOWN) && g_seen.back().msg == WM_LBUTTONUP; }, 10000))
        << "the click came as: " << SeenList();
    DestroyWindow(main);
    if (IsWindow(popup)) DestroyWindow(popup);
    Settle();
  }
}

// The same lost release, then a drag from the other window that ends
// outside every window of the program: the window that holds the mouse
// hears the release where it happened. The pointer is held for the window
// a press went to from that press on, however the press before it ended.
TEST_F(SdlBackend, ADragAfterAReleaseThatWentElsewhereIsHeardOutside) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  if (!screen.HasXTest()) GTEST_SKIP() << "the display has no XTest";
  HWND main = Make(RECT{100, 100, 500, 400}, 0x204060);
  HWND popup = Make(RECT{600, 100, 800, 300}, 0x602040);
  Settle();
  ASSERT_NO_FATAL_FAILURE(LoseARelease(screen, popup, true, &Settle));
  g_seen.clear();
  screen.MoveTo(200, 200);
  screen.Button(true);
  ASSERT_TRUE(platform::testing::PumpUntil([] { return SeenMessage(WM_LBUTTONDOWN); }, 10000)) << SeenList();
  SetCapture(main);
  screen.MoveTo(700, 500);
  Settle();
  screen.Button(false);
  EXPECT_TRUE(platform::testing::PumpUntil(
      [] { return !g_seen.empty() && g_seen.back().msg == WM_LBUTTONUP && g_seen.back().lParam == MAKELPARAM(600, 400); },
      10000))
      << "the release outside came as: " << SeenList();
  ReleaseCapture();
  DestroyWindow(main);
  Settle();
}

}  // namespace
