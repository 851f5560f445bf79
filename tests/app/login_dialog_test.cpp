// The login dialog on the headless window system against the member-centre
// peer, its sign-in paths: a password or an SMS code, what a sign-in saves,
// refusals and failures, a cancelled login's late answer, the SMS code's
// count-down and the member-centre connection. The program's other files
// cover saved logins, the trial and device sign-in, the dialog's end and
// real input on its controls.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "api/member_login.h"
#include "api/request_conventions.h"
#include "app/login/saved_login.h"
#include "foundation/string_cipher.h"
#include "tests/app/login_dialog_fixture.h"
#include "tests/net/tcp_manager_test_support.h"

namespace {

using namespace logintest;

TEST_F(LoginDialogTest, PasswordLoginSavesDigestNotPassword) {
  Open();
  EXPECT_EQ(handler_->GetTab(), 1);  // nothing saved: the SMS tab
  SignInByPassword(kMobile, u"s3cret");
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(SignedIn());
  EXPECT_EQ(scene_->SavedLogin(u"LOGIN_WAY"), CString(u"0"));
  EXPECT_EQ(DecryptString(scene_->SavedLogin(u"LOGIN_MACC")), CString(kMobile));
  const CString secret = scene_->SavedLogin(u"LOGIN_MACC_MM");
  ASSERT_EQ(secret.Left(3), CString(kDigestMark));
  EXPECT_EQ(DecryptString(secret.Mid(3)), HashPassword(u"s3cret"));
  EXPECT_EQ(scene_->SavedLoginText().find("s3cret"), std::string::npos);
  EXPECT_EQ(scene_->Folder().Mode("USER/SET/VRKLogin.ini"), 0600);
  // The inputs were cleared under the cover.
  EXPECT_TRUE(Control(u"Login.edit.normalPwd")->GetTitle().IsEmpty());
  EXPECT_TRUE(Control<CControlBase>(u"Login.cover")->GetVisible());
  EXPECT_EQ(handler_->GetNotes(), std::vector<CString>{CString(u"會員登入認證成功")});
}

TEST_F(LoginDialogTest, FailuresShowTheirMessage) {
  struct Row {
    const char* name;
    std::function<void(LoginDialogTest&)> start;
    const char16_t* box;
  } rows[] = {
      {"wrong password", [](LoginDialogTest& t) { t.SignInByPassword(kMobile, u"wrong"); }, u"帳號或密碼錯誤"},
      {"wrong SMS code",
       [](LoginDialogTest& t) {
         t.SetText(u"Login.edit.otpAcc", kMobile);
         t.SetText(u"Login.edit.OtpPwd", u"000000");
         t.Click(u"Login.btn.Login");
       },
       u"驗證碼錯誤"},
      {"empty account", [](LoginDialogTest& t) { t.Click(u"Login.btn.Login"); }, u"手機號碼不能為空"},
      {"empty code",
       [](LoginDialogTest& t) {
         t.SetText(u"Login.edit.otpAcc", kMobile);
         t.Click(u"Login.btn.Login");
       },
       u"驗證碼不能為空"},
  };
  Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Boxes::Texts().clear();
    Click(u"Login.cancel");
    for (const char16_t* edit : {u"Login.edit.normalAcc", u"Login.edit.normalPwd", u"Login.edit.otpAcc", u"Login.edit.OtpPwd"})
      SetText(edit, CString());
    row.start(*this);
    ASSERT_TRUE(Await([] { return !Boxes::Texts().empty(); }));
    // The request's own message (with the reply code) or the input check's.
    EXPECT_NE(Boxes::Texts().front().Find(row.box), -1);
    EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
    EXPECT_EQ(handler_->GetFinal(), 0);
  }
  EXPECT_TRUE(scene_->SavedLoginText().empty());
}

// A login cancelled while its request is out: the late answer belongs to
// that request, never to what the user does next.
TEST_F(LoginDialogTest, ACancelledLoginsLateAnswerIsNotTheNextOnes) {
  struct Row {
    const char* name;
    std::function<void(LoginDialogTest&)> next;
    // True once the next action's own outcome has come.
    std::function<bool(LoginDialogTest&)> done;
    std::function<void(LoginDialogTest&)> check;
  } rows[] = {
      {"another account's password login",
       [](LoginDialogTest& t) { t.SignInByPassword(u"0987654321", u"guess"); },
       [](LoginDialogTest& t) { return !Boxes::Texts().empty() || t.handler_->GetFinal() == 1; },
       [](LoginDialogTest& t) {
         EXPECT_EQ(t.handler_->GetFinal(), 0);
         ASSERT_EQ(Boxes::Texts().size(), 1u);
         EXPECT_NE(Boxes::Texts()[0].Find(u"帳號或密碼錯誤"), -1);
         EXPECT_EQ(t.scene_->Peer().Requests(139).size(), 2u);
         EXPECT_TRUE(t.scene_->SavedLoginText().empty());
       }},
      {"an SMS code request",
       [](LoginDialogTest& t) {
         t.SetText(u"Login.edit.otpAcc", kMobile);
         t.AskForCode();
       },
       [](LoginDialogTest& t) { return t.handler_->GetStage() == CDuiHandlerLogin::kIdle; },
       [](LoginDialogTest& t) {
         EXPECT_EQ(t.scene_->Peer().Requests(102).size(), 1u);
         EXPECT_EQ(t.handler_->GetCodeRequestAllowed(), 0);
         EXPECT_TRUE(Boxes::Texts().empty());
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(NewScene());
    SetVerifyTimer("3000");
    // The first login is answered late (and accepted); any later one is
    // refused.
    auto answered = std::make_shared<std::atomic<int>>(0);
    scene_->Peer().Respond(139, 4, [answered](const peers::PeerRecord&) {
      if ((*answered)++ == 0) {
        peers::PeerAction late = peers::PeerAction::Reply(peers::MemberCentreScript::AcceptedReply(Members()[0]));
        late.delayMs = 1500;
        return late;
      }
      return peers::PeerAction::Reply("{\"code\":\"10002\",\"message\":\"帳號或密碼錯誤\"}");
    });
    Open();
    SignInByPassword(kMobile, u"s3cret");
    ASSERT_TRUE(Await([&] { return scene_->Peer().Requests(139).size() == 1; }, 50));
    Click(u"Login.cancel");
    row.next(*this);
    ASSERT_TRUE(Await([&] { return row.done(*this); }, 50));
    // The peer answers in order: the late answer came before this one.
    t::AdvanceTimeAndPump(500);
    row.check(*this);
    Close();
  }
}

TEST_F(LoginDialogTest, GarbageRepliesEndInTheFailureBox) {
  for (std::uint32_t api : {139u, 142u})
    scene_->Peer().Respond(api, api == 139 ? 4 : 2,
                           [](const peers::PeerRecord&) { return peers::PeerAction::Reply("}{\x01not json"); });
  Open();
  SignInByPassword(kMobile, u"s3cret");
  ASSERT_TRUE(Await([] { return Boxes::Texts().size() == 1; }));
  EXPECT_NE(Boxes::Texts()[0].Find(u"登入失敗"), -1);
  SetText(u"Login.edit.otpAcc", kMobile);
  SetText(u"Login.edit.OtpPwd", u"135790");
  Click(u"Login.btn.Otp");
  Click(u"Login.btn.Login");
  ASSERT_TRUE(Await([] { return Boxes::Texts().size() == 2; }));
  EXPECT_NE(Boxes::Texts()[1].Find(u"登入失敗"), -1);
  EXPECT_EQ(handler_->GetFinal(), 0);
  EXPECT_TRUE(scene_->SavedLoginText().empty());
}

TEST_F(LoginDialogTest, SmsCodeCountDownThenLogin) {
  SetVerifyTimer("3000");
  Open();
  SetText(u"Login.edit.otpAcc", kMobile);
  AskForCode();
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kRequestSms);
  ASSERT_TRUE(Await([&] { return handler_->GetCodeRequestAllowed() == 0; }, 50));
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
  // The text shows the seconds left before this second's tick (the count
  // timer may already have ticked while the request ran).
  auto shown = [&] {
    CString text;
    text.Format(u"驗證碼已發送，%d秒後可重新取得", handler_->GetCountDown() + 1);
    return text;
  };
  ASSERT_GT(handler_->GetCountDown(), 0);
  EXPECT_EQ(Control(u"Login.text.count")->GetTitle(), shown());
  // The get-code image shows its locked form until the count-down ends.
  ::ShowWindow(dialog_->m_hWnd, SW_SHOW);
  auto imageColor = [&] {
    t::PumpUntilIdle();
    const CPoint centre = PictureCentre(Control<CDuiEdit>(u"Login.edit.otpAcc"));
    t::PixelImage pixels;
    EXPECT_TRUE(t::ReadWindowPixels(dialog_->m_hWnd, true, pixels));
    return pixels.ColorAt(centre.x, centre.y);
  };
  EXPECT_EQ(imageColor(), RGB(120, 120, 120));
  // A release during the count-down waits for its end.
  AskForCode();
  while (handler_->GetCountDown() > 0) {
    EXPECT_EQ(handler_->GetCodeRequestAllowed(), 0);
    EXPECT_EQ(Control(u"Login.text.count")->GetTitle(), shown());
    t::AdvanceTimeAndPump(1000);
  }
  EXPECT_EQ(handler_->GetCodeRequestAllowed(), 1);
  EXPECT_EQ(imageColor(), RGB(200, 0, 0));
  EXPECT_EQ(scene_->Peer().Requests(102).size(), 1u);
  EXPECT_EQ(Control(u"Login.text.count")->GetTitle(),
            CString(u"驗證碼已發送，若未收到\r\n請點選[取得驗證碼]重新接收"));
  // The remembered release sends the second request now.
  ASSERT_TRUE(Await([&] { return handler_->GetCodeRequestAllowed() == 0; }, 50));
  EXPECT_EQ(scene_->Peer().Requests(102).size(), 2u);

  SetText(u"Login.edit.OtpPwd", u"135790");
  Send(u"Login.edit.OtpPwd", MSG_KEY_UP, 13);  // Enter without the focus: nothing
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
  Click(u"Login.btn.Login");
  ASSERT_TRUE(SignedIn());
  EXPECT_EQ(scene_->SavedLogin(u"LOGIN_WAY"), CString(u"1"));
  EXPECT_EQ(DecryptString(scene_->SavedLogin(u"LOGIN_MACC_MM")), CString(u"135790"));
}

TEST_F(LoginDialogTest, CountDownOfZeroLeavesTheCodeImageUsable) {
  Open();  // no VERIFY_TIMER
  SetText(u"Login.edit.otpAcc", kMobile);
  AskForCode();
  ASSERT_TRUE(Await([&] { return scene_->Peer().Requests(102).size() == 1 && handler_->GetStage() == 0; }));
  EXPECT_EQ(handler_->GetCodeRequestAllowed(), 1);
  AskForCode();
  ASSERT_TRUE(Await([&] { return scene_->Peer().Requests(102).size() == 2 && handler_->GetStage() == 0; }));
}

// ---------------------------------------------------------------- connection

TEST_F(LoginDialogTest, FailureWhileDisconnectedDisablesLogin) {
  ASSERT_TRUE(scene_->HoldManager());
  Open();
  SignInByPassword(kMobile, u"s3cret");
  ASSERT_TRUE(Await([] { return !Boxes::Texts().empty(); }));
  EXPECT_EQ(Boxes::Texts().back(), CString(u"連線登入失敗，請稍後再試。"));
  EXPECT_TRUE(Control(u"Login.btn.Login")->GetDisable());
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
}

TEST_F(LoginDialogTest, ConnectionLostAndGivenUp) {
  Open();
  auto* text = Control(u"Login.text.connErr");
  // Still trying (a refused port, the wait between attempts held): the
  // login button waits with "連線中......".
  tcptest::Waits waits(0);
  auto trying = std::make_unique<CKESTOTcpManager>(tcptest::Config({1}));
  trying->SetTiming(tcptest::Timing(waits));
  trying->Start();
  SetKESTOTcpManager(trying.get());
  ASSERT_TRUE(waits.WaitForCount(1));
  t::AdvanceTimeAndPump(250);
  EXPECT_TRUE(text->GetVisible());
  EXPECT_EQ(text->GetTitle(), CString(u"連線中......"));
  EXPECT_TRUE(Control(u"Login.btn.Login")->GetDisable());
  ASSERT_TRUE(scene_->HoldManager());
  trying->Stop();
  t::AdvanceTimeAndPump(250);
  EXPECT_TRUE(text->GetVisible());
  // Held: the unreachable text replaces "連線中......" once, with its time,
  // and the login button is usable again.
  EXPECT_NE(text->GetTitle().Find(u"無法連上服務，請稍後再試。"), -1);
  EXPECT_EQ(text->GetTitle().GetAt(0), u'[');
  EXPECT_FALSE(Control(u"Login.btn.Login")->GetDisable());
  const CString shown = text->GetTitle();
  t::AdvanceTimeAndPump(250);
  EXPECT_EQ(text->GetTitle(), shown);
  ASSERT_TRUE(scene_->ConnectManager());
  t::AdvanceTimeAndPump(250);
  EXPECT_FALSE(text->GetVisible());
  EXPECT_FALSE(Control(u"Login.btn.Login")->GetDisable());
}

}  // namespace
