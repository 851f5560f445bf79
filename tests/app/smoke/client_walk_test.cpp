// The program as a new user meets it: a fresh program folder seeded by the
// local platform peer, the client on the SDL back end under a private Xvfb,
// and real input through XTest. The walk waits out the update dialog,
// scrolls the agreement to its end and accepts it, signs in with the demo
// member's password and Enter, waits for the main window, closes it and
// sees the shutdown dialog and exit code 0; the peer's records then hold
// the start-up's requests and the telemetry session from authentication to
// its end. A second path, under a small window manager, minimises the main
// window and gives it back as a taskbar does, moves it by its title bar,
// saves a layout and presses the close button while "儲存版面" is open. A
// PNG of every step goes to the build folder. Skips when Xvfb or XTest is
// missing.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/processes.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

namespace fs = std::filesystem;
using smoke::ReadFile;
using smoke::WaitFor;
using smoke::XWindowInfo;
using std::chrono::seconds;

// The stand-in quote module's colours of rising and falling prices.
constexpr unsigned long kQuoteRise = 0xFF4040;
constexpr unsigned long kQuoteFall = 0x20C060;

using smoke::Settle;
using smoke::TypeDemoMember;

bool ShutdownDialogShown(smoke::XSession& x) { return x.FindWindow("程式關閉").has_value(); }

using ClientWalkTest = smoke::ClientWalk;

TEST_F(ClientWalkTest, NewUserSignsInToTheMainWindowAndLeaves) {
  if (!StartWalk("tq_smoke", {.agreementAccepted = false})) return;
  smoke::XSession& x = X();
  smoke::LocalRun& run = Run();

  auto window = [&](const std::string& title) { return x.FindWindow(title); };
  // 1. The update dialog runs first. Its screenshot waits until the dialog
  // is drawn, not merely mapped (unless it already gave way to the agreement).
  auto updateDrawn = [&] {
    const auto update = window("更新程式");
    return update && x.Coverage(update->x, update->y, update->width, update->height) > 0.02;
  };
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return updateDrawn() || window("風險預告書").has_value(); }, seconds(60), "1_no_update"))
      << run.ClientLog();
  Shot(x, "1_update");

  // 2. The agreement: scrolled to its end, then accepted.
  XWindowInfo agreement;
  ASSERT_TRUE(Shown("風險預告書", agreement, "2_no_agreement", seconds(60))) << run.ClientLog();
  x.Wheel(agreement.x + agreement.width / 2, agreement.y + agreement.height / 2, true, 20);
  Settle(700);
  Shot(x, "2_agreement");
  x.Click(agreement.x + agreement.width - 70, agreement.y + agreement.height - 39);

  // 3. The login: the password tab, the demo member, Enter in the password.
  XWindowInfo login;
  ASSERT_TRUE(Shown("登入", login, "3_no_login", seconds(30))) << run.ClientLog();
  ASSERT_TRUE(TypeDemoMember(x, login)) << run.ClientLog();
  Shot(x, "3_login");
  x.Key("Return");

  // 4. The main window. When it does not come, the screen at that moment
  // and both logs tell a lost keystroke from a refused sign-in.
  XWindowInfo main;
  ASSERT_TRUE(Shown(smoke::kMainTitle, main, "4_no_main", seconds(60)))
      << "client log:\n" << run.ClientLog() << "\npeer log:\n" << run.PeerLog();
  // The quote module's price list is drawn in its upper half: rising prices
  // in red, falling ones in green (the stand-in module's colours; its order
  // ticket below is filled with the same two).
  const auto drawn = [&] {
    return x.Coverage(main.x, main.y, main.width, main.height) > 0.02 &&
           x.CountColor(main.x, main.y, main.width, main.height / 2, kQuoteRise) > 20 &&
           x.CountColor(main.x, main.y, main.width, main.height / 2, kQuoteFall) > 20;
  };
  EXPECT_TRUE(SeenOrShot(x, drawn, seconds(10), "4_main_not_drawn"))
      << "coverage " << x.Coverage(main.x, main.y, main.width, main.height) << ", rising "
      << x.CountColor(main.x, main.y, main.width, main.height / 2, kQuoteRise) << ", falling "
      << x.CountColor(main.x, main.y, main.width, main.height / 2, kQuoteFall);
  Shot(x, "4_main");

  // 5. Closing it asks "確認是否要離開程式"; OK runs the shutdown dialog,
  // then the program ends with 0.
  x.Click(main.x + main.width - 22, main.y + 18);
  XWindowInfo question;
  ASSERT_TRUE(Shown("訊息通知", question, "5_no_question")) << run.ClientLog();
  Shot(x, "5_question");
  x.Click(question.x + question.width - 165, question.y + question.height - 31);
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return !MainWindow().has_value() && ShutdownDialogShown(x); }, seconds(20), "5_no_shutdown"))
      << run.ClientLog();
  Shot(x, "5_shutdown");
  EXPECT_EQ(Client().WaitExit(seconds(30)), 0) << run.ClientLog();

  EXPECT_EQ(run.StopPeer(seconds(20)), 0);
  const std::string records = run.PeerLog();
  EXPECT_NE(records.find("platform_peer stopped"), std::string::npos);
  // The key steps of both platform connections, then the start-up's
  // discovery, alert conditions, announcements, presets and the login.
  const std::vector<smoke::PeerRequest> requests = run.Requests();
  auto sent = [&](int connection, int api) {
    return std::any_of(requests.begin(), requests.end(), [&](const smoke::PeerRequest& r) {
      return r.api == api && (connection == 0 || r.connection == connection);
    });
  };
  EXPECT_TRUE(sent(1, 1)) << records;
  EXPECT_TRUE(sent(2, 1)) << records;
  for (int api : {101, 203, 206, 207, 139}) EXPECT_TRUE(sent(0, api)) << api << "\n" << records;
  // The telemetry session: authenticated, begun after the main window
  // appeared, ended once when it closed.
  const std::vector<std::string> telemetry = run.Telemetry();
  ASSERT_FALSE(telemetry.empty()) << records;
  EXPECT_EQ(telemetry.front(), "auth");
  const auto begin = std::find(telemetry.begin(), telemetry.end(), "session_b");
  const auto end = std::find(telemetry.begin(), telemetry.end(), "session_e");
  EXPECT_NE(begin, telemetry.end()) << records;
  EXPECT_NE(end, telemetry.end()) << records;
  EXPECT_LT(begin, end);
  EXPECT_EQ(std::count(telemetry.begin(), telemetry.end(), "session_e"), 1);
}

// The peer goes away while the login dialog is open: the sign-in ends in
// an error box within the bounded attempts, the dialog stays usable, and
// leaving it still runs the shutdown dialog and ends with 0.
TEST_F(ClientWalkTest, PeerGoneAtTheLoginIsToldAndLeavingStillEndsCleanly) {
  if (!StartWalk("tq_smoke_gone")) return;
  smoke::XSession& x = X();
  smoke::LocalRun& run = Run();
  auto window = [&](const std::string& title) { return x.FindWindow(title); };
  XWindowInfo login;
  ASSERT_TRUE(Shown("登入", login, "gone_0_no_login", seconds(60))) << run.ClientLog();

  // Every listener and connection of the platform closes at once.
  run.Peer()->Kill();
  ASSERT_TRUE(TypeDemoMember(x, login)) << run.ClientLog();
  x.Key("Return");

  // The failure box ("連線登入失敗，請稍後再試。") over a dialog that still runs.
  XWindowInfo box;
  ASSERT_TRUE(Shown("訊息通知", box, "gone_1_no_error", seconds(90))) << run.ClientLog();
  Shot(x, "gone_1_error");
  EXPECT_TRUE(Client().Running());
  x.Click(box.x + box.width - 65, box.y + box.height - 31);
  ASSERT_TRUE(SeenOrShot(x, [&] { return !window("訊息通知").has_value(); }, seconds(10), "gone_1_error_stays"))
      << run.ClientLog();

  // Leaving: the close button, then OK on "確認是否要離開程式".
  x.Click(login.x + login.width - 22, login.y + 17);
  ASSERT_TRUE(Shown("訊息通知", box, "gone_2_no_question")) << run.ClientLog();
  x.Click(box.x + box.width - 165, box.y + box.height - 31);
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return !window("登入").has_value() && ShutdownDialogShown(x); }, seconds(20), "gone_2_no_shutdown"))
      << run.ClientLog();
  Shot(x, "gone_2_shutdown");
  EXPECT_EQ(Client().WaitExit(seconds(30)), 0) << run.ClientLog();
}

// Whether a process runs the program at `path` (its executable).
bool ProgramRuns(const fs::path& path) {
  const std::vector<smoke::ProcessEntry> processes = smoke::Processes();
  return std::any_of(processes.begin(), processes.end(),
                     [&](const smoke::ProcessEntry& process) { return process.program == path; });
}

// The second path, on a desktop with a window manager: the main window is
// minimised and given back as a taskbar does and by a second start of the
// program, moved by its title bar, and
// left while "儲存版面" is open; a layout is saved; the program ends with 0 and
// leaves no process behind.
TEST_F(ClientWalkTest, MinimiseRestoreMoveSaveAndLeaveWithADialogOpen) {
  if (!StartWalk("tq_smoke_second", {.windowManager = true})) return;
  smoke::XSession& x = X();
  smoke::WindowManager& manager = Manager();
  smoke::LocalRun& run = Run();
  auto window = [&](const std::string& title) { return x.FindWindow(title); };
  auto main = [&] { return MainWindow(); };
  ASSERT_NO_FATAL_FAILURE(SignInToMain("second"));

  // 1. The title bar's minimise button: the window goes to the taskbar.
  XWindowInfo shown;
  ASSERT_TRUE(MainShown(shown, "second_1_no_main"));
  x.Click(shown.x + shown.width - 83, shown.y + 18);
  ASSERT_TRUE(SeenOrShot(
      x,
      [&] {
        const std::vector<std::string> icons = manager.Iconified();
        return !main() && std::find(icons.begin(), icons.end(), "雲杉股市") != icons.end();
      },
      seconds(10), "second_1_not_iconified"))
      << run.ClientLog();
  Shot(x, "second_1_minimised");

  // 2. The taskbar gives it back, drawn.
  ASSERT_TRUE(manager.Restore("雲杉股市"));
  ASSERT_TRUE(MainShown(shown, "second_2_not_restored")) << run.ClientLog();
  EXPECT_TRUE(SeenOrShot(
      x,
      [&] {
        return x.Coverage(shown.x, shown.y, shown.width, shown.height) > 0.02 &&
               x.CountColor(shown.x, shown.y, shown.width, shown.height / 2, kQuoteRise) > 20;
      },
      seconds(10), "second_2_restored_not_drawn"))
      << "coverage " << x.Coverage(shown.x, shown.y, shown.width, shown.height) << ", rising "
      << x.CountColor(shown.x, shown.y, shown.width, shown.height / 2, kQuoteRise);
  Shot(x, "second_2_restored");

  // A second start brings the minimised window back too (the program
  // restores it), and it minimises again afterwards.
  auto iconified = [&] {
    const std::vector<std::string> icons = manager.Iconified();
    return !main() && std::find(icons.begin(), icons.end(), "雲杉股市") != icons.end();
  };
  x.Click(shown.x + shown.width - 83, shown.y + 18);
  ASSERT_TRUE(SeenOrShot(x, iconified, seconds(10), "second_2_not_iconified_again")) << run.ClientLog();
  {
    auto second = run.StartClient(DisplayName());
    ASSERT_TRUE(second->started());
    EXPECT_GE(second->WaitExit(seconds(60)), 0);
  }
  ASSERT_TRUE(MainShown(shown, "second_2_not_raised")) << run.ClientLog();
  x.Click(shown.x + shown.width - 83, shown.y + 18);
  ASSERT_TRUE(SeenOrShot(x, iconified, seconds(10), "second_2_not_iconified_after_raise")) << run.ClientLog();
  ASSERT_TRUE(manager.Restore("雲杉股市"));
  ASSERT_TRUE(MainShown(shown, "second_2_not_restored_again")) << run.ClientLog();

  // 3. Moved by its title: from maximised to its normal size first (the
  // maximise button), then dragged by the title.
  ASSERT_NO_FATAL_FAILURE(NormalSizeMain(shown, "second_3_not_restored_size"));
  x.Drag(shown.x + 100, shown.y + 18, 150, 90);
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return main() && main()->x == shown.x + 150 && main()->y == shown.y + 90; }, seconds(10),
      "second_3_not_moved"))
      << run.ClientLog();
  ASSERT_TRUE(MainShown(shown, "second_3_gone")) << run.ClientLog();
  Shot(x, "second_3_moved");

  // 4. "儲存版面" on the split-page toolbar opens its dialog.
  x.Click(shown.x + 392, shown.y + 50);
  XWindowInfo save;
  ASSERT_TRUE(Shown("儲存版面", save, "second_4_no_save")) << run.ClientLog();

  // 5. The main window's close button while the dialog is open: nothing is
  // asked, the dialog stays in front.
  x.Click(shown.x + shown.width - 19, shown.y + 18);
  Settle(1500);
  Shot(x, "second_5_close_with_dialog");
  EXPECT_FALSE(window("訊息通知").has_value()) << run.ClientLog();
  EXPECT_TRUE(window("儲存版面").has_value());
  EXPECT_TRUE(main().has_value());

  // 6. A name and "儲存": the dialog ends.
  x.Click(save.x + 180, save.y + 94);
  Settle();
  x.Type("walk1");
  Settle();
  Shot(x, "second_6_save");
  x.Click(save.x + save.width - 72, save.y + save.height - 31);
  ASSERT_TRUE(SeenOrShot(x, [&] { return !window("儲存版面").has_value(); }, seconds(10), "second_6_save_stays"))
      << run.ClientLog();
  // The page is kept under its name in the user's custom-page file.
  const auto saved = [&] {
    std::error_code error;
    for (const auto& file : fs::directory_iterator(run.Program() / "USER" / "SCR", error))
      if (file.path().filename().string().find("_custom_") != std::string::npos &&
          ReadFile(file.path()).find("walk1") != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(WaitFor(saved, seconds(10))) << run.ClientLog();

  // 7. Leaving: the close button, "確定", the shutdown dialog, exit code 0,
  // and no process of the program left.
  ASSERT_TRUE(MainShown(shown, "second_7_no_main")) << run.ClientLog();
  x.Click(shown.x + shown.width - 19, shown.y + 18);
  XWindowInfo question;
  ASSERT_TRUE(Shown("訊息通知", question, "second_7_no_question")) << run.ClientLog();
  x.Click(question.x + question.width - 165, question.y + question.height - 31);
  EXPECT_EQ(Client().WaitExit(seconds(30)), 0) << run.ClientLog();
  EXPECT_FALSE(ProgramRuns(run.Program() / "TQ"));
  EXPECT_EQ(run.StopPeer(seconds(20)), 0);
}

}  // namespace
