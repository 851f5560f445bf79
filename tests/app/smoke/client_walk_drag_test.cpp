// The main window moved by its title bar and resized by its corners and its
// bottom edge, also from inside their sizing band, with the pointer moved
// through XTest, as remote-desktop servers and test tools move it: the
// window follows every move of the drag, not only the first. Under
// Xvfb with the small window manager; screenshots of each step go to the
// walk's folder. Skips when Xvfb or XTest is missing.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

using smoke::ClientWalk;
using std::chrono::seconds;

TEST_F(ClientWalk, TitleBarDragAndCornerResizeFollowEveryXTestMove) {
  // An X server without the XInput extension sends no raw motion, as
  // remote-desktop servers that inject the pointer through XTest do not.
  if (!StartWalk("tq_smoke_drag", {.displayOptions = {"-extension", "XInputExtension"}, .windowManager = true}))
    return;
  smoke::XSession& x = X();
  smoke::LocalRun& run = Run();
  auto main = [&] { return MainWindow(); };
  ASSERT_NO_FATAL_FAILURE(SignInToMain("drag"));
  smoke::XWindowInfo shown;
  ASSERT_TRUE(MainShown(shown, "drag_0_no_main"));
  // A maximised window neither moves nor resizes: its maximise button
  // gives it its normal size first.
  ASSERT_NO_FATAL_FAILURE(NormalSizeMain(shown, "drag_0_not_restored_size"));
  Shot(x, "drag_1_before");

  // 1. Dragged up and right by the title bar in ten moves (room below for
  // the resize on the screen): it ends where the last move put it, drawn.
  constexpr int kMoveX = 150, kMoveY = -90;
  x.Drag(shown.x + 100, shown.y + 18, kMoveX, kMoveY);
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return main() && main()->x == shown.x + kMoveX && main()->y == shown.y + kMoveY; }, seconds(10),
      "drag_1_not_moved"))
      << "window at " << (main() ? main()->x : -1) << "," << (main() ? main()->y : -1) << ", wanted "
      << shown.x + kMoveX << "," << shown.y + kMoveY << "\n"
      << run.ClientLog();
  ASSERT_TRUE(MainShown(shown, "drag_1_gone"));
  EXPECT_TRUE(SeenOrShot(
      x, [&] { return x.Coverage(shown.x, shown.y, shown.width, shown.height) > 0.02; }, seconds(10),
      "drag_1_not_drawn"));
  Shot(x, "drag_1_moved");

  // 2. Resized by its bottom-right corner in ten moves, most of them outside
  // the window: it grows by the whole drag and is drawn to its new edges.
  constexpr int kGrowX = 120, kGrowY = 80;
  x.Drag(shown.x + shown.width - 2, shown.y + shown.height - 2, kGrowX, kGrowY);
  ASSERT_TRUE(SeenOrShot(
      x,
      [&] { return main() && main()->width == shown.width + kGrowX && main()->height == shown.height + kGrowY; },
      seconds(10), "drag_2_not_resized"))
      << "window " << (main() ? main()->width : -1) << "x" << (main() ? main()->height : -1) << ", wanted "
      << shown.width + kGrowX << "x" << shown.height + kGrowY << "\n"
      << run.ClientLog();
  smoke::XWindowInfo grown;
  ASSERT_TRUE(MainShown(grown, "drag_2_gone"));
  EXPECT_EQ(grown.x, shown.x);
  EXPECT_EQ(grown.y, shown.y);
  // The strip the window grew by is drawn too, not left black.
  EXPECT_TRUE(SeenOrShot(
      x,
      [&] {
        return x.Coverage(grown.x + shown.width, grown.y, kGrowX, grown.height) > 0.02 &&
               x.Coverage(grown.x, grown.y + shown.height, grown.width, kGrowY) > 0.02;
      },
      seconds(10), "drag_2_strip_not_drawn"))
      << "right strip " << x.Coverage(grown.x + shown.width, grown.y, kGrowX, grown.height) << ", bottom strip "
      << x.Coverage(grown.x, grown.y + shown.height, grown.width, kGrowY);
  Shot(x, "drag_2_resized");

  // 3. Resized by its bottom edge from the innermost row of the edge's
  // sizing band, which lies in the client area: it grows down, and does not
  // move as a press in the client would drag it.
  constexpr int kBandInner = 2;  // pixels in from the edge: the band is three wide
  constexpr int kGrowDown = 60;
  x.Drag(grown.x + grown.width / 2, grown.y + grown.height - 1 - kBandInner, 0, kGrowDown);
  ASSERT_TRUE(SeenOrShot(
      x,
      [&] {
        return main() && main()->x == grown.x && main()->y == grown.y && main()->width == grown.width &&
               main()->height == grown.height + kGrowDown;
      },
      seconds(10), "drag_3_not_resized"))
      << "window at " << (main() ? main()->x : -1) << "," << (main() ? main()->y : -1) << " "
      << (main() ? main()->width : -1) << "x" << (main() ? main()->height : -1) << ", wanted " << grown.x << ","
      << grown.y << " " << grown.width << "x" << grown.height + kGrowDown << "\n"
      << run.ClientLog();
  smoke::XWindowInfo taller;
  ASSERT_TRUE(MainShown(taller, "drag_3_gone"));
  Shot(x, "drag_3_resized");

  // 4. Resized by its top-right corner from the band's innermost pixel on
  // both axes: both edges follow, narrower and lower. The window's new size
  // and place reach the display one after the other: both are awaited.
  constexpr int kShrinkX = 40, kLowerY = 30;
  x.Drag(taller.x + taller.width - 1 - kBandInner, taller.y + kBandInner, -kShrinkX, kLowerY);
  ASSERT_TRUE(SeenOrShot(
      x,
      [&] {
        return main() && main()->x == taller.x && main()->y == taller.y + kLowerY &&
               main()->width == taller.width - kShrinkX && main()->height == taller.height - kLowerY;
      },
      seconds(10), "drag_4_not_resized"))
      << "window at " << (main() ? main()->x : -1) << "," << (main() ? main()->y : -1) << " "
      << (main() ? main()->width : -1) << "x" << (main() ? main()->height : -1) << ", wanted " << taller.x << ","
      << taller.y + kLowerY << " " << taller.width - kShrinkX << "x" << taller.height - kLowerY << "\n"
      << run.ClientLog();
  Shot(x, "drag_4_resized");

  Client().Kill();
  EXPECT_EQ(run.StopPeer(seconds(20)), 0);
}

}  // namespace
