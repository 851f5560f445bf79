// A new user who signs in by keyboard alone, under the small window manager,
// and then opens the news: the agreement is read and accepted with Tab, End
// and Enter; the login opens with the focus in its first field, Shift+Tab
// and Space choose the password tab, Tab goes through the fields; a wrong
// password's box closes with one Return and nothing else opens; the right
// password typed at once and Tab and Enter on "登入" reach the main window.
// There a double click on "新聞" opens the news in front, and Escape closes
// it without asking anything of the main window. A PNG of every step goes
// to <bin>/client_walk/keyboard_*.png.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

using smoke::Settle;
using std::chrono::seconds;

constexpr const char* kQuestion = "訊息通知";
// The demo member of the local peer, and a password it refuses.
constexpr const char* kMobile = "0912345678";
constexpr const char* kPassword = "demo1234";
constexpr const char* kWrongPassword = "wrong123";
// "新聞" on the main window's title bar, from the window's corner.
constexpr int kNewsX = 180 + 28, kNewsY = 18;

using ClientWalkKeyboardTest = smoke::ClientWalk;

TEST_F(ClientWalkKeyboardTest, SignInByKeyboardAloneThenEscapeClosesTheNews) {
  if (!StartWalk("tq_smoke_keyboard", {.windowManager = true, .agreementAccepted = false})) return;
  smoke::XSession& x = X();
  smoke::LocalRun& run = Run();
  auto window = [&](const std::string& title) { return x.FindWindow(title); };
  auto question = [&] { return window(kQuestion); };
  auto key = [&](const std::string& keysym, int settleMs = 300) {
    x.Key(keysym);
    Settle(settleMs);
  };

  // 1. The agreement (after the update dialog, which needs nothing): Tab to
  // the note, End reads it to its end, Tab to "同意" (enabled once the note
  // was read), Enter.
  auto agreementDrawn = [&] {
    const auto agreement = window("風險預告書");
    return agreement && x.Coverage(agreement->x, agreement->y, agreement->width, agreement->height) > 0.02;
  };
  ASSERT_TRUE(SeenOrShot(x, agreementDrawn, seconds(60), "keyboard_1_no_agreement")) << run.ClientLog();
  Settle(700);
  Shot(x, "keyboard_1_agreement");
  key("Tab");
  key("End", 1200);
  key("Tab");
  Shot(x, "keyboard_1_agreement_accept_focused");
  key("Return");
  ASSERT_TRUE(SeenOrShot(x, [&] { return window("登入").has_value() && !window("風險預告書"); }, seconds(30),
                         "keyboard_1_agreement_stays"))
      << run.ClientLog();
  EXPECT_NE(smoke::ReadFile(run.Program() / "USER" / "UPDATE" / "UpdateNote.ini").find("licenseCheck"),
            std::string::npos);

  // 2. The login opens with the focus in the mobile number of its SMS tab:
  // Shift+Tab twice reaches "密碼登入", Space chooses it; Tab twice to the
  // account, the account, Tab, a wrong password, Enter.
  Settle(1000);
  Shot(x, "keyboard_2_login");
  x.KeyWith("Shift_L", "Tab");
  Settle();
  x.KeyWith("Shift_L", "Tab");
  Settle();
  key("space");
  Shot(x, "keyboard_2_password_tab");
  key("Tab");
  key("Tab");
  x.Type(kMobile);
  key("Tab");
  x.Type(kWrongPassword);
  Settle();
  Shot(x, "keyboard_2_typed");
  key("Return");
  ASSERT_TRUE(SeenOrShot(x, [&] { return question().has_value(); }, seconds(30), "keyboard_3_no_refusal"))
      << run.ClientLog() << run.PeerLog();
  Settle(700);
  Shot(x, "keyboard_3_refused");

  // 3. One Return closes the box, and nothing opens after it ("密碼不能為空"
  // from the release, another box from the next Return).
  key("Return", 1500);
  Shot(x, "keyboard_3_refusal_closed");
  EXPECT_FALSE(question().has_value()) << run.ClientLog();
  ASSERT_TRUE(window("登入").has_value());

  // 4. The password field, emptied, has the keyboard again: the right
  // password, Tab to "登入", Enter.
  x.Type(kPassword);
  Settle();
  key("Tab");
  Shot(x, "keyboard_4_login_focused");
  key("Return");
  ASSERT_TRUE(SeenOrShot(x, [&] { return MainWindow().has_value(); }, seconds(60), "keyboard_4_no_main"))
      << run.ClientLog() << run.PeerLog();
  EXPECT_FALSE(question().has_value());
  smoke::XWindowInfo main;
  ASSERT_TRUE(MainShown(main, "keyboard_4_main_gone")) << run.ClientLog();
  Shot(x, "keyboard_4_main");

  // 5. A double click on "新聞" opens the news in front; Escape closes it
  // and asks nothing of the main window.
  x.Click(main.x + kNewsX, main.y + kNewsY);
  x.Click(main.x + kNewsX, main.y + kNewsY);
  auto newsInFront = [&] {
    const auto stack = x.Windows();
    return !stack.empty() && stack.back().title == "新聞";
  };
  ASSERT_TRUE(SeenOrShot(x, newsInFront, seconds(10), "keyboard_5_no_news"))
      << "the news window is not in front\n"
      << run.ClientLog();
  // The news window has the keyboard once the program activated it after
  // its show, which nothing on the screen tells.
  Settle(1000);
  Shot(x, "keyboard_5_news");
  x.Key("Escape");
  EXPECT_TRUE(SeenOrShot(x, [&] { return !window("新聞").has_value(); }, seconds(10), "keyboard_5_news_stays"))
      << run.ClientLog();
  // Whatever Escape would have asked comes in the same turn as the close.
  Settle(500);
  Shot(x, "keyboard_5_news_escape");
  EXPECT_FALSE(question().has_value()) << run.ClientLog();
  EXPECT_TRUE(MainWindow().has_value());
  EXPECT_TRUE(Client().Running());
}

}  // namespace
