// The main window moved by its title bar and resized by its corner with the
// pointer moved through XTest, as remote-desktop servers and test tools move
// it: the window follows every move of the drag, not only the first. Under
// Xvfb with the small window manager; screenshots of each step go to the
// walk's folder. Skips when Xvfb or XTest is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

using smoke::ClientWalk;
using smoke::Settle;
using smoke::WaitFor;
using std::chrono::seconds;

constexpr const char* kMainTitle = "雲杉股市";
constexpr int kMainMinWidth = 800;

TEST_F(ClientWalk, TitleBarDragAndCornerResizeFollowEveryXTestMove) {
  // An X server without the XInput extension sends no raw motion, as
  // remote-desktop servers that inject the pointer through XTest do not.
  smoke::PrivateDisplay display({"-extension", "XInputExtension"});
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  smoke::WindowManager manager(display.name());
  ASSERT_TRUE(manager.ok());
  smoke::XSession x(display.name());
  ASSERT_TRUE(x.ok());
  if (!x.HasXTest()) GTEST_SKIP() << "the display has no XTest";

  smoke::LocalRun run("tq_smoke_drag");
  ASSERT_TRUE(run.StartPeer()) << run.PeerLog();
  run.AcceptAgreement();
  auto client = run.StartClient(display.name());
  ASSERT_TRUE(client->started());
  auto main = [&]() -> std::optional<smoke::XWindowInfo> {
    auto found = x.FindWindow(kMainTitle);
    return found && found->title == kMainTitle && found->width >= kMainMinWidth ? found : std::nullopt;
  };
  ASSERT_TRUE(SeenOrShot(x, [&] { return x.FindWindow("登入").has_value(); }, seconds(60), "drag_0_no_login"))
      << run.ClientLog();
  Settle(700);
  smoke::TypeDemoMember(x, *x.FindWindow("登入"));
  x.Key("Return");
  ASSERT_TRUE(SeenOrShot(x, [&] { return main().has_value(); }, seconds(60), "drag_0_no_main"))
      << run.ClientLog() << run.PeerLog();
  Settle(1000);
  smoke::XWindowInfo shown = *main();
  // A maximised window neither moves nor resizes: its maximise button
  // gives it its normal size first.
  if (shown.x <= 0 && shown.y <= 0) {
    x.Click(shown.x + shown.width - 51, shown.y + 18);
    ASSERT_TRUE(SeenOrShot(
        x, [&] { return main() && main()->width != shown.width; }, seconds(10), "drag_0_not_restored_size"))
        << run.ClientLog();
    Settle(700);
    shown = *main();
  }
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
  Settle(700);
  Shot(x, "drag_1_moved");
  shown = *main();
  EXPECT_GT(x.Coverage(shown.x, shown.y, shown.width, shown.height), 0.02);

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
  Settle(1000);
  Shot(x, "drag_2_resized");
  const smoke::XWindowInfo grown = *main();
  EXPECT_EQ(grown.x, shown.x);
  EXPECT_EQ(grown.y, shown.y);
  // The strip the window grew by is drawn too, not left black.
  EXPECT_GT(x.Coverage(grown.x + shown.width, grown.y, kGrowX, grown.height), 0.02);
  EXPECT_GT(x.Coverage(grown.x, grown.y + shown.height, grown.width, kGrowY), 0.02);

  client->Kill();
  EXPECT_EQ(run.StopPeer(seconds(20)), 0);
}

}  // namespace
