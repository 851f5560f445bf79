// A second start of the program on another display while the client runs
// minimised, under a window manager: the start hands over to the running
// client and ends, and the client's main window comes back on the display
// it runs on with its title bar on the work area (the whole screen here:
// the walk's window manager keeps no panel), whether it had its normal size
// or was maximised. The window manager keeps a window asked to go wholly off
// the screen a tenth on it, as desktops do: a display told to place the
// window where the window system parks minimised windows would leave it
// there. A second start whose running client does not answer (stopped)
// says so, naming the display the running client shows its windows on, and
// ends with 1, not with 0 and nothing shown. Screenshots go to the build
// folder's "client_walk".
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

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

// A second start whose running client cannot take the hand-over: the
// client itself stopped (SIGSTOP: its windows answer nothing) at its login,
// or, signed in, its display stopped (its windows answer, but could bring
// nothing to the front). The second start, on another display, tries the
// hand-over until its bound (15 s), then names the display the running
// client shows its windows on, on its terminal and in the log, and ends
// with 1. The running client goes on once let go.
// Whether the client's start is over: its watch of the display, which
// bounds the start, has ended with its thread ("display watch"). The main
// window shows a moment before that.
bool StartOver(pid_t pid) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name == "display watch") return false;
  }
  return !error;
}

TEST(ClientWalkHandOver, ASecondStartWhoseRunningClientDoesNotAnswerNamesItsDisplay) {
  const struct {
    const char* what;
    bool signIn;
    bool stopDisplay;  // else the client
  } rows[] = {
      {"the client stopped at its login", false, false},
      {"its display stopped at the main window", true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    smoke::LocalRun run("tq_smoke_handover_silent");
    ASSERT_TRUE(run.StartPeer()) << run.PeerLog();
    run.AcceptAgreement();
    smoke::PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    auto first = run.StartClient(display.name());
    ASSERT_TRUE(first->started());
    {
      // Closed before the display stops: this connection would wait for it.
      smoke::XSession x(display.name());
      ASSERT_TRUE(x.ok());
      std::optional<smoke::XWindowInfo> login;
      ASSERT_TRUE(smoke::WaitFor([&] { return (login = x.FindWindow("登入")).has_value(); }, seconds(60)))
          << "no login\n" << run.ClientLog();
      if (row.signIn) {
        if (!x.HasXTest()) GTEST_SKIP() << "the display has no XTest";
        smoke::Settle(700);
        ASSERT_TRUE((login = x.FindWindow("登入")).has_value()) << run.ClientLog();
        const bool typed = smoke::TypeDemoMember(x, *login);
        x.Key("Return");
        ASSERT_TRUE(smoke::WaitFor([&] { return smoke::ShownMainWindow(x).has_value(); }, seconds(60)))
            << (typed ? "" : "the demo member's sign-in was not seen typed\n") << run.ClientLog();
      }
    }
    const std::string firstOutput = run.ClientLog();
    if (row.stopDisplay) {
      // A display stopped before the start is over ends the client after
      // the start's deadline, as another walk shows.
      ASSERT_TRUE(smoke::WaitFor([&] { return StartOver(first->pid()); }, seconds(30)))
          << "the client's start did not end\n" << run.ClientLog();
      display.Signal(SIGSTOP);
    } else {
      first->Signal(SIGSTOP);
    }
    smoke::PrivateDisplay elsewhere;
    ASSERT_TRUE(elsewhere.ok()) << "the second Xvfb did not start";
    auto second = run.StartClient(elsewhere.name());
    ASSERT_TRUE(second->started());
    // The bound, the shutdown dialog's two seconds, and room for a loaded
    // machine.
    const int code = second->WaitExit(seconds(60));
    const std::string output = run.ClientLog();
    if (row.stopDisplay) {
      display.Signal(SIGCONT);
    } else {
      first->Signal(SIGCONT);
    }
    EXPECT_EQ(code, 1) << output;
    const std::string said = "the program runs already on the display \"" + display.name() + "\" (process " +
                             std::to_string(first->pid()) +
                             ") and does not answer: this start was not handed over to it within 15 s";
    EXPECT_NE(output.find("TQ: " + said), std::string::npos) << output;
    EXPECT_NE(smoke::ProgramLog(run.Program()).find("= E = " + said), std::string::npos) << "not in the log: " << said;
    EXPECT_TRUE(first->Running()) << firstOutput;
    smoke::XSession x(display.name());
    ASSERT_TRUE(x.ok());
    EXPECT_TRUE(smoke::WaitFor(
        [&] { return (row.signIn ? smoke::ShownMainWindow(x) : x.FindWindow("登入")).has_value(); }, seconds(10)))
        << "the running client's window went away";
  }
}

}  // namespace
