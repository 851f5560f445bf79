// Keys and close requests as a new user meets them, under the small window
// manager: Escape on the update dialog, the agreement and the login asks
// "確認是否要離開程式" and "取消" goes on; "同意" clicked while the agreement's
// question is open does nothing and records nothing; in the main window
// Enter does nothing, Escape, Alt+F4 and the desktop's close request ask,
// and "確定" leaves through the shutdown dialog (found by its title) with
// exit code 0. A PNG of every step goes to <bin>/client_walk/keys_*.png.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

namespace fs = std::filesystem;
using smoke::Settle;
using smoke::WaitFor;
using std::chrono::seconds;

constexpr const char* kQuestion = "訊息通知";

using ClientWalkKeysTest = smoke::ClientWalk;

TEST_F(ClientWalkKeysTest, KeysAndCloseRequestsAskBeforeAnythingEnds) {
  if (!StartWalk("tq_smoke_keys", {.windowManager = true, .agreementAccepted = false})) return;
  smoke::XSession& x = X();
  smoke::LocalRun& run = Run();
  auto window = [&](const std::string& title) { return x.FindWindow(title); };
  auto question = [&] { return window(kQuestion); };
  // Answers the open question with "取消" (the message box's right button)
  // and waits for it to go.
  auto cancelQuestion = [&](const std::string& step) {
    smoke::XWindowInfo box;
    ASSERT_TRUE(Found(question, box, step + "_question_gone"));
    x.Click(box.x + box.width - 65, box.y + box.height - 31);
    ASSERT_TRUE(SeenOrShot(x, [&] { return !question().has_value(); }, seconds(10), step + "_question_stays"))
        << run.ClientLog();
  };
  // Escape with the pointer on a window that takes no click at that point.
  auto escapeOn = [&](const smoke::XWindowInfo& on, int x0, int y0, const std::string& step) {
    x.Click(on.x + x0, on.y + y0);
    Settle();
    x.Key("Escape");
    ASSERT_TRUE(SeenOrShot(x, [&] { return question().has_value(); }, seconds(10), step + "_no_question"))
        << run.ClientLog();
    Settle(500);
    Shot(x, step);
  };

  // 1. The update dialog: Escape asks; "取消" lets the update go on.
  auto updateDrawn = [&] {
    const auto update = window("更新程式");
    return update && x.Coverage(update->x, update->y, update->width, update->height) > 0.02;
  };
  ASSERT_TRUE(SeenOrShot(x, updateDrawn, seconds(60), "keys_1_no_update")) << run.ClientLog();
  smoke::XWindowInfo update;
  ASSERT_TRUE(Shown("更新程式", update, "keys_1_update_gone")) << run.ClientLog();
  escapeOn(update, 200, 150, "keys_1_update_escape");
  cancelQuestion("keys_1");
  ASSERT_FALSE(testing::Test::HasFatalFailure());

  // 2. The agreement, read to its end so that "同意" is enabled.
  smoke::XWindowInfo agreement;
  ASSERT_TRUE(Shown("風險預告書", agreement, "keys_2_no_agreement", seconds(60))) << run.ClientLog();
  x.Wheel(agreement.x + agreement.width / 2, agreement.y + agreement.height / 2, true, 20);
  Settle(1200);
  // "不同意" asks; "同意" beside the question is held by it.
  x.Click(agreement.x + agreement.width - 180, agreement.y + agreement.height - 38);
  ASSERT_TRUE(SeenOrShot(x, [&] { return question().has_value(); }, seconds(10), "keys_2_no_question"))
      << run.ClientLog();
  Settle(500);
  x.Click(agreement.x + agreement.width - 70, agreement.y + agreement.height - 38);
  Settle(1500);
  Shot(x, "keys_2_accept_under_question");
  EXPECT_TRUE(question().has_value());
  EXPECT_FALSE(window("登入").has_value());
  cancelQuestion("keys_2");
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  EXPECT_TRUE(window("風險預告書").has_value());
  EXPECT_EQ(smoke::ReadFile(run.Program() / "USER" / "UPDATE" / "UpdateNote.ini").find("licenseCheck"),
            std::string::npos);
  // Escape asks as "不同意" does.
  escapeOn(agreement, 100, 200, "keys_2_agreement_escape");
  cancelQuestion("keys_2_escape");
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  x.Click(agreement.x + agreement.width - 70, agreement.y + agreement.height - 38);

  // 3. The login: Escape asks; then the demo member signs in.
  smoke::XWindowInfo login;
  ASSERT_TRUE(Shown("登入", login, "keys_3_no_login", seconds(30))) << run.ClientLog();
  escapeOn(login, 200, 30, "keys_3_login_escape");
  cancelQuestion("keys_3");
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  ASSERT_TRUE(smoke::TypeDemoMember(x, login)) << run.ClientLog();
  x.Key("Return");

  // 4. The main window: Enter does nothing; Escape, Alt+F4 and the
  // desktop's close ask; "確定" on the last leaves.
  auto main = [&] { return MainWindow(); };
  smoke::XWindowInfo shown;
  ASSERT_TRUE(Shown(smoke::kMainTitle, shown, "keys_4_no_main", seconds(60))) << run.ClientLog() << run.PeerLog();
  // The title text at the left of the title bar takes no click.
  const int titleX = 60, titleY = 18;
  x.Click(shown.x + titleX, shown.y + titleY);
  Settle();
  x.Key("Return");
  Settle(1500);
  Shot(x, "keys_4_main_enter");
  EXPECT_TRUE(main().has_value()) << run.ClientLog();
  EXPECT_FALSE(question().has_value());
  EXPECT_TRUE(Client().Running());

  escapeOn(shown, titleX, titleY, "keys_4_main_escape");
  cancelQuestion("keys_4_escape");
  ASSERT_FALSE(testing::Test::HasFatalFailure());

  x.Click(shown.x + titleX, shown.y + titleY);
  Settle();
  x.KeyWith("Alt_L", "F4");
  ASSERT_TRUE(SeenOrShot(x, [&] { return question().has_value(); }, seconds(10), "keys_4_alt_f4_no_question"))
      << run.ClientLog();
  Settle(500);
  Shot(x, "keys_4_main_alt_f4");
  cancelQuestion("keys_4_alt_f4");
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  EXPECT_TRUE(main().has_value());

  x.RequestClose(shown.id);
  ASSERT_TRUE(SeenOrShot(x, [&] { return question().has_value(); }, seconds(10), "keys_4_close_no_question"))
      << run.ClientLog();
  Settle(500);
  Shot(x, "keys_4_main_close_request");
  smoke::XWindowInfo box;
  ASSERT_TRUE(Found(question, box, "keys_4_question_gone"));
  x.Click(box.x + box.width - 165, box.y + box.height - 31);
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return !main().has_value() && window("程式關閉").has_value(); }, seconds(20), "keys_5_no_shutdown"))
      << run.ClientLog();
  Shot(x, "keys_5_shutdown");
  EXPECT_EQ(Client().WaitExit(seconds(30)), 0) << run.ClientLog();
  EXPECT_EQ(run.StopPeer(seconds(20)), 0);
}

}  // namespace
