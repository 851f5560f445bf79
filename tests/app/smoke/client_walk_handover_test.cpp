// A second start of the program on another display while the client runs
// minimised, under a window manager: the start hands over to the running
// client and ends, and the client's main window comes back on the display
// it runs on with its title bar on the work area (the whole screen here:
// the walk's window manager keeps no panel), whether it had its normal size
// or was maximised. The window manager keeps a window asked to go wholly off
// the screen a tenth on it, as desktops do: a display told to place the
// window where the window system parks minimised windows would leave it
// there. Screenshots go to the build folder's "client_walk".
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

using smoke::ClientWalk;
using smoke::Settle;
using smoke::XWindowInfo;
using std::chrono::seconds;

// The screen of the walk's displays (local_run.h), and the main window's
// title bar, as tall as its skin's caption area.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kTitleBarHeight = 36;

bool TitleBarOnScreen(const XWindowInfo& shown) {
  return shown.x >= 0 && shown.y >= 0 && shown.x + shown.width <= kScreenWidth &&
         shown.y + kTitleBarHeight <= kScreenHeight;
}

std::string Where(const XWindowInfo& shown) {
  return std::to_string(shown.width) + "x" + std::to_string(shown.height) + " at " + std::to_string(shown.x) + "," +
         std::to_string(shown.y);
}

TEST_F(ClientWalk, ASecondStartOnAnotherDisplayBringsTheMainWindowBackOnScreen) {
  smoke::WalkSetup setup;
  setup.windowManager = true;
  if (!StartWalk("tq_smoke_handover", setup)) return;
  smoke::XSession& x = X();
  smoke::LocalRun& run = Run();
  ASSERT_NO_FATAL_FAILURE(SignInToMain("handover"));
  smoke::PrivateDisplay elsewhere;
  ASSERT_TRUE(elsewhere.ok()) << "the second Xvfb did not start";

  // First at the size the client shows it, then maximised.
  const struct {
    const char* step;
    bool maximise;
  } rounds[] = {{"handover_1_normal", false}, {"handover_2_maximised", true}};
  for (const auto& round : rounds) {
    const std::string step = round.step;
    SCOPED_TRACE(step);
    XWindowInfo shown;
    ASSERT_TRUE(MainShown(shown, step + "_no_main"));
    if (round.maximise) {
      const XWindowInfo normal = shown;
      ASSERT_NO_FATAL_FAILURE(MaximiseMain(normal, shown, step + "_not_maximised"));
    }
    // Its minimise button.
    x.Click(shown.x + shown.width - 83, shown.y + 18);
    ASSERT_TRUE(SeenOrShot(x, [&] { return !MainWindow().has_value(); }, seconds(10), step + "_not_minimised"))
        << run.ClientLog();
    Settle(500);
    auto second = run.StartClient(elsewhere.name());
    ASSERT_TRUE(second->started());
    EXPECT_EQ(second->WaitExit(seconds(60)), 0) << "the second start did not hand over and end";
    ASSERT_TRUE(SeenOrShot(x, [&] { return MainWindow().has_value(); }, seconds(10), step + "_not_back"));
    // Placed once the window system and the display agree; a window that
    // settles off the screen is seen there.
    std::optional<XWindowInfo> back;
    const bool onScreen = SeenOrShot(
        x, [&] { return (back = MainWindow()).has_value() && TitleBarOnScreen(*back); }, seconds(10),
        step + "_off_screen");
    EXPECT_TRUE(onScreen) << "the main window came back " << (back ? Where(*back) : std::string("hidden"));
    Shot(x, step + "_back");
  }
}

}  // namespace
