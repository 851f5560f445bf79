// The login dialog on the headless window system against the member-centre
// peer: the stage machine, real input, the saved login and the end of the
// dialog.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <functional>
#include <memory>

#include "api/member_login.h"
#include "api/request_conventions.h"
#include "app/login/login_dialog.h"
#include "app/login/login_handler.h"
#include "app/login/login_links.h"
#include "app/login/saved_login.h"
#include "app/session/usage_record.h"
#include "dui/controls/dui_edit.h"
#include "dui/controls/native_edit.h"
#include "dui/core/control_message.h"
#include "foundation/string_cipher.h"
#include "platform/base/ini.h"
#include "platform/base/threads.h"
#include "platform/user/user.h"
#include "tests/app/support/app_test_support.h"
#include "tests/net/tcp_manager_test_support.h"

using namespace apptest;

namespace {

constexpr const char16_t* kMobile = u"0912345678";

CString Saved(const char16_t* key) {
  char16_t buffer[2048] = {};
  GetPrivateProfileStringW(u"LOGIN", key, u"", buffer, 2048, SavedLoginPath().GetString());
  return CString(buffer);
}

class LoginDialogTest : public ::testing::Test {
 public:
  // A sign-in starts the usage report on the multimedia-timer thread; it
  // reads the home folder that the next test's scene sets, so it ends with
  // its test.
  void TearDown() override { KillUsageTimers(); }
  void Open() {
    dialog_ = CreateLoginDialog(false);
    ASSERT_NE(dialog_, nullptr);
    handler_ = dynamic_cast<CDuiHandlerLogin*>(dialog_->GetDuiHandler());
    ASSERT_NE(handler_, nullptr);
    t::PumpUntilIdle();
  }
  template <typename T = CControlBaseFont>
  T* Control(const char16_t* name) {
    return dynamic_cast<T*>(dialog_->GetControl(name));
  }
  void SetText(const char16_t* name, const CString& text) { Control(name)->SetTitle(text); }
  void Send(const char16_t* name, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    handler_->OnDuiMessage(0, name, msg, wParam, lParam);
  }
  void Click(const char16_t* name) { Send(name, CTRL_MSG_BUTTON_UP); }
  bool WaitStage(int stage) {
    return PumpUntil([&] { return handler_->GetStage() == stage; });
  }
  void SetVerifyTimer(const char* value) {
    scene_->Folder().Write("SYS/SET/SystemSetting.ini", std::string("[SYS]\r\nVERIFY_TIMER=") + value + "\r\n");
  }

  std::unique_ptr<LoginScene> scene_ = std::make_unique<LoginScene>();
  t::FrozenClock clock_;
  CDuiDialogLogin* dialog_ = nullptr;
  CDuiHandlerLogin* handler_ = nullptr;
};

// ---------------------------------------------------------------- stages

TEST_F(LoginDialogTest, PasswordLoginSavesDigestNotPassword) {
  ASSERT_TRUE(scene_->ok());
  Open();
  EXPECT_EQ(handler_->GetTab(), 1);  // nothing saved: the SMS tab
  Click(u"Login.btn.Pwd");
  SetText(u"Login.edit.normalAcc", kMobile);
  SetText(u"Login.edit.normalPwd", u"s3cret");
  Click(u"Login.btn.Login");
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }));
  EXPECT_EQ(Saved(u"LOGIN_WAY"), CString(u"0"));
  EXPECT_EQ(DecryptString(Saved(u"LOGIN_MACC")), CString(kMobile));
  const CString secret = Saved(u"LOGIN_MACC_MM");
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
      {"wrong password",
       [](LoginDialogTest& t) {
         t.Click(u"Login.btn.Pwd");
         t.SetText(u"Login.edit.normalAcc", kMobile);
         t.SetText(u"Login.edit.normalPwd", u"wrong");
         t.Click(u"Login.btn.Login");
       },
       u"帳號或密碼錯誤"},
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
  ASSERT_TRUE(scene_->ok());
  Open();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Boxes::Texts().clear();
    handler_->OnDuiMessage(0, u"Login.cancel", CTRL_MSG_BUTTON_UP, 0, 0);
    for (const char16_t* edit : {u"Login.edit.normalAcc", u"Login.edit.normalPwd", u"Login.edit.otpAcc", u"Login.edit.OtpPwd"})
      SetText(edit, CString());
    row.start(*this);
    ASSERT_TRUE(PumpUntil([] { return !Boxes::Texts().empty(); }));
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
       [](LoginDialogTest& t) {
         t.Click(u"Login.btn.Pwd");
         t.SetText(u"Login.edit.normalAcc", u"0987654321");
         t.SetText(u"Login.edit.normalPwd", u"guess");
         t.Click(u"Login.btn.Login");
       },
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
         t.Send(u"Login.edit.otpAcc", CTRL_MSG_EDIT_CLICK, 1, 2);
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
    scene_.reset();
    scene_ = std::make_unique<LoginScene>();
    ASSERT_TRUE(scene_->ok());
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
    Click(u"Login.btn.Pwd");
    SetText(u"Login.edit.normalAcc", kMobile);
    SetText(u"Login.edit.normalPwd", u"s3cret");
    Click(u"Login.btn.Login");
    ASSERT_TRUE(PumpUntil([&] { return scene_->Peer().Requests(139).size() == 1; }, 50));
    Click(u"Login.cancel");
    row.next(*this);
    ASSERT_TRUE(PumpUntil([&] { return row.done(*this); }, 50));
    // The peer answers in order: the late answer came before this one.
    t::AdvanceTimeAndPump(500);
    row.check(*this);
    scene_->Dui().RemoveDuiHandler(handler_);
    scene_->Dui().RemoveDuiDialog(dialog_);
  }
}

TEST_F(LoginDialogTest, GarbageRepliesEndInTheFailureBox) {
  ASSERT_TRUE(scene_->ok());
  for (std::uint32_t api : {139u, 142u})
    scene_->Peer().Respond(api, api == 139 ? 4 : 2,
                           [](const peers::PeerRecord&) { return peers::PeerAction::Reply("}{\x01not json"); });
  Open();
  Click(u"Login.btn.Pwd");
  SetText(u"Login.edit.normalAcc", kMobile);
  SetText(u"Login.edit.normalPwd", u"s3cret");
  Click(u"Login.btn.Login");
  ASSERT_TRUE(PumpUntil([] { return Boxes::Texts().size() == 1; }));
  EXPECT_NE(Boxes::Texts()[0].Find(u"登入失敗"), -1);
  SetText(u"Login.edit.otpAcc", kMobile);
  SetText(u"Login.edit.OtpPwd", u"135790");
  Click(u"Login.btn.Otp");
  Click(u"Login.btn.Login");
  ASSERT_TRUE(PumpUntil([] { return Boxes::Texts().size() == 2; }));
  EXPECT_NE(Boxes::Texts()[1].Find(u"登入失敗"), -1);
  EXPECT_EQ(handler_->GetFinal(), 0);
  EXPECT_TRUE(scene_->SavedLoginText().empty());
}

TEST_F(LoginDialogTest, SmsCodeCountDownThenLogin) {
  ASSERT_TRUE(scene_->ok());
  SetVerifyTimer("3000");
  Open();
  SetText(u"Login.edit.otpAcc", kMobile);
  Send(u"Login.edit.otpAcc", CTRL_MSG_EDIT_CLICK, 1, 2);  // released on the get-code image
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kRequestSms);
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetCodeRequestAllowed() == 0; }, 50));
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
    const CRect image = Control<CDuiEdit>(u"Login.edit.otpAcc")->GetSmallImageRect();
    t::PixelImage pixels;
    EXPECT_TRUE(t::ReadWindowPixels(dialog_->m_hWnd, true, pixels));
    return pixels.ColorAt((image.left + image.right) / 2, (image.top + image.bottom) / 2);
  };
  EXPECT_EQ(imageColor(), RGB(120, 120, 120));
  // A release during the count-down waits for its end.
  Send(u"Login.edit.otpAcc", CTRL_MSG_EDIT_CLICK, 1, 2);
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
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetCodeRequestAllowed() == 0; }, 50));
  EXPECT_EQ(scene_->Peer().Requests(102).size(), 2u);

  SetText(u"Login.edit.OtpPwd", u"135790");
  Send(u"Login.edit.OtpPwd", MSG_KEY_UP, 13);  // Enter without the focus: nothing
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
  Click(u"Login.btn.Login");
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }));
  EXPECT_EQ(Saved(u"LOGIN_WAY"), CString(u"1"));
  EXPECT_EQ(DecryptString(Saved(u"LOGIN_MACC_MM")), CString(u"135790"));
}

TEST_F(LoginDialogTest, CountDownOfZeroLeavesTheCodeImageUsable) {
  ASSERT_TRUE(scene_->ok());
  Open();  // no VERIFY_TIMER
  SetText(u"Login.edit.otpAcc", kMobile);
  Send(u"Login.edit.otpAcc", CTRL_MSG_EDIT_CLICK, 1, 2);
  ASSERT_TRUE(PumpUntil([&] { return scene_->Peer().Requests(102).size() == 1 && handler_->GetStage() == 0; }));
  EXPECT_EQ(handler_->GetCodeRequestAllowed(), 1);
  Send(u"Login.edit.otpAcc", CTRL_MSG_EDIT_CLICK, 1, 2);
  ASSERT_TRUE(PumpUntil([&] { return scene_->Peer().Requests(102).size() == 2 && handler_->GetStage() == 0; }));
}

TEST_F(LoginDialogTest, DeviceLoginFallsBackToTheKey) {
  ASSERT_TRUE(scene_->ok());
  Open();
  Click(u"Login.btn.normalTry");
  ASSERT_EQ(Boxes::Texts().size(), 1u);  // the reminder
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }));
  EXPECT_EQ(scene_->Peer().Requests(141).size(), 1u);
  EXPECT_EQ(Saved(u"LOGIN_WAY"), CString(u"-1"));
  const CString hid(platform::Utf8ToUtf16(SceneHid()));
  EXPECT_EQ(DecryptString(Saved(u"LOGIN_MACC")), hid);
  EXPECT_EQ(DecryptString(Saved(u"LOGIN_MACC_MM")), hid);
}

// A trial login is a device the platform knows by its key only: the next
// start signs that device in by itself, with no box, through the same key
// the try button used.
TEST_F(LoginDialogTest, ATrialLoginSignsInByItselfOnTheNextStart) {
  ASSERT_TRUE(scene_->ok());
  Open();
  Click(u"Login.btn.normalTry");
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }));
  scene_->Dui().RemoveDuiHandler(handler_);
  scene_->Dui().RemoveDuiDialog(dialog_);
  Boxes::Texts().clear();
  apitest::Record().loginAccount.Empty();

  Open();
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kMemberDevice);
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1 || !Boxes::Texts().empty(); }));
  EXPECT_TRUE(Boxes::Texts().empty()) << platform::Utf16ToUtf8(Boxes::Texts().front().View());
  EXPECT_EQ(handler_->GetFinal(), 1);
  EXPECT_EQ(scene_->Peer().Requests(141).size(), 2u);
  EXPECT_EQ(Saved(u"LOGIN_WAY"), CString(u"-1"));
}

// A saved trial login whose key the platform no longer takes: the dialog
// shows the platform's refusal, not a connection failure, and waits for
// the user.
TEST_F(LoginDialogTest, ARefusedTrialKeyShowsTheRefusalNotAConnectionFailure) {
  peers::MemberCentreScript::Options script;
  script.deviceMember = 99;  // no such member: the key login is refused
  LoginScene::Options options;
  options.script = script;
  scene_.reset();
  scene_ = std::make_unique<LoginScene>(options);
  ASSERT_TRUE(scene_->ok());
  const CString hid(platform::Utf8ToUtf16(SceneHid()));
  ASSERT_TRUE(SaveLoginSettings(kLoginWayDevice, hid, hid, false));
  Open();
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kMemberDevice);
  ASSERT_TRUE(PumpUntil([] { return !Boxes::Texts().empty(); }));
  EXPECT_EQ(Boxes::Texts()[0], CString(u"登入失敗\n錯誤代碼為：10010\n錯誤訊息為：金鑰驗證失敗"));
  EXPECT_EQ(scene_->Peer().Requests(141).size(), 1u);
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
  EXPECT_FALSE(dialog_->GetControl(u"rc.mask")->GetVisible());
}

TEST_F(LoginDialogTest, FailureWhileDisconnectedDisablesLogin) {
  ASSERT_TRUE(scene_->ok());
  ASSERT_TRUE(scene_->HoldManager());
  Open();
  Click(u"Login.btn.Pwd");
  SetText(u"Login.edit.normalAcc", kMobile);
  SetText(u"Login.edit.normalPwd", u"s3cret");
  Click(u"Login.btn.Login");
  ASSERT_TRUE(PumpUntil([] { return !Boxes::Texts().empty(); }));
  EXPECT_EQ(Boxes::Texts().back(), CString(u"連線登入失敗，請稍後再試。"));
  EXPECT_TRUE(Control(u"Login.btn.Login")->GetDisable());
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
}

// ---------------------------------------------------------------- saved login

TEST_F(LoginDialogTest, SavedLoginStartsByWay) {
  struct Row {
    const char* way;
    bool withSecret;
    int stage;
  } rows[] = {
      {"0", true, CDuiHandlerLogin::kPassword},
      {"1", true, CDuiHandlerLogin::kMemberMobile},
      {"-1", true, CDuiHandlerLogin::kMemberDevice},
      {"0", false, CDuiHandlerLogin::kIdle},
  };
  ASSERT_TRUE(scene_->ok());
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.way) + (row.withSecret ? " with secret" : " without"));
    std::string file = "[LOGIN]\r\nLOGIN_WAY=" + std::string(row.way) + "\r\nLOGIN_MACC=" +
                       platform::Utf16ToUtf8(EncryptString(u"ACC").View()) + "\r\n";
    if (row.withSecret) file += "LOGIN_MACC_MM=" + platform::Utf16ToUtf8(EncryptString(u"SEC").View()) + "\r\n";
    scene_->Folder().Write("USER/SET/VRKLogin.ini", file);
    auto* dialog = CreateLoginDialog(false);
    ASSERT_NE(dialog, nullptr);
    auto* handler = dynamic_cast<CDuiHandlerLogin*>(dialog->GetDuiHandler());
    EXPECT_EQ(handler->GetStage(), row.stage);
    EXPECT_EQ(handler->GetTab(), row.withSecret ? 0 : 1);
    auto* mask = dialog->GetControl(u"rc.mask");
    EXPECT_EQ(mask->GetVisible(), row.withSecret ? TRUE : FALSE);
    scene_->Dui().RemoveDuiHandler(handler);
    scene_->Dui().RemoveDuiDialog(dialog);
  }
}

TEST_F(LoginDialogTest, OlderKeysMoveAndAnOlderPasswordIsReplacedByTheDigest) {
  ASSERT_TRUE(scene_->ok());
  const CString oldPassword = EncryptString(u"s3cret");
  scene_->Folder().Write("USER/SET/VRKLogin.ini",
                        "[LOGIN]\r\nLOGIN_WAY=0\r\nLOGIN_ID=" + platform::Utf16ToUtf8(EncryptString(kMobile).View()) +
                            "\r\nLOGIN_ID_PWD=" + platform::Utf16ToUtf8(oldPassword.View()) + "\r\n");
  Open();
  EXPECT_TRUE(Saved(u"LOGIN_ID").IsEmpty());
  EXPECT_EQ(Saved(u"LOGIN_MACC_MM"), oldPassword);  // moved as stored
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }));
  EXPECT_EQ(Saved(u"LOGIN_MACC_MM").Left(3), CString(kDigestMark));
  EXPECT_EQ(scene_->SavedLoginText().find("LOGIN_ID"), std::string::npos);
}

TEST_F(LoginDialogTest, SavedDigestSignsInAgain) {
  ASSERT_TRUE(scene_->ok());
  ASSERT_TRUE(SaveLoginSettings(kLoginWayPassword, kMobile, u"s3cret", false));
  Open();
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }));
  const auto logins = scene_->Peer().Requests(139);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_NE(logins[0].body.find(peers::MemberCentreScript::ExpectedUpw("s3cret")), std::string::npos);
}

TEST_F(LoginDialogTest, AnotherComputersDeviceIdAsksToSignInAgain) {
  peers::MemberCentreScript::Options script;
  script.registeredHid = SceneHid();
  LoginScene::Options options;
  options.script = script;
  // A scene whose peer knows this device.
  scene_.reset();
  scene_ = std::make_unique<LoginScene>(options);
  ASSERT_TRUE(scene_->ok());
  ASSERT_TRUE(SaveLoginSettings(kLoginWayDevice, u"OTHER-PC", u"OTHER-PC", false));
  Open();
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kMemberDevice);
  ASSERT_TRUE(PumpUntil([] { return !Boxes::Texts().empty(); }));
  EXPECT_EQ(Boxes::Texts()[0], CString(u"親愛的用戶您好，\r\n系統偵測到您登入之電腦與先前不同，\r\n請重新進行登入。"));
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
  EXPECT_EQ(handler_->GetLoginWay(), kLoginWayPassword);
  EXPECT_EQ(handler_->GetFinal(), 0);
}

// ---------------------------------------------------------------- end gating

TEST_F(LoginDialogTest, EndsOnlyAfterTheUpdateEnded) {
  ASSERT_TRUE(scene_->ok());
  ASSERT_TRUE(SaveLoginSettings(kLoginWayPassword, kMobile, u"s3cret", false));
  Open();
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }));
  t::AdvanceTimeAndPump(3000);
  EXPECT_EQ(dialog_->GetEndCode(), -1);
  scene_->Dui().CallDuiHandler(0, u"EndPatchNode", 0, 0, 0);
  t::AdvanceTimeAndPump(500);
  EXPECT_EQ(dialog_->GetEndCode(), -1);
  t::AdvanceTimeAndPump(500);
  EXPECT_EQ(dialog_->GetEndCode(), CDuiDialogLogin::kEndSignedIn);
  EXPECT_EQ(apitest::Record().loginAccount, CString(kMobile));
}

// The modal run the start-up chain uses: the saved login signs in by
// itself, the update's end arrives, and the run returns 1 with the dialog
// and its handler gone from the framework.
TEST_F(LoginDialogTest, TheModalRunEndsSignedIn) {
  ASSERT_TRUE(scene_->ok());
  ASSERT_TRUE(SaveLoginSettings(kLoginWayPassword, kMobile, u"s3cret", false));
  std::atomic<bool> done{false};
  const DWORD ui = ::GetCurrentThreadId();
  std::thread mover([&] {
    while (!done) {
      t::AdvanceTime(50);
      ::PostThreadMessageW(ui, WM_NULL, 0, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // Plays the quote module: once the login is recorded, the update ends.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    DuiSystem* dui = DuiSystem::GetInstancePtr();
    for (int i = 0; i < dui->GetDuiHandlerCount(); ++i) {
      auto* login = dynamic_cast<CDuiHandlerLogin*>(dui->GetDuiHandlerAt(i));
      static bool sent = false;
      if (login && login->GetFinal() == 1 && !sent) {
        sent = true;
        dui->CallDuiHandler(0, u"EndPatchNode", 0, 0, 0);
      }
    }
  });
  const INT_PTR result = RunLoginDialog();
  ::KillTimer(nullptr, timer);
  done = true;
  mover.join();
  EXPECT_EQ(result, CDuiDialogLogin::kEndSignedIn);
  EXPECT_EQ(scene_->Dui().GetDuiDialogCount(), 0);
  EXPECT_EQ(scene_->Dui().GetDuiHandlerCount(), 0);
  EXPECT_EQ(apitest::Record().loginAccount, CString(kMobile));
}

TEST_F(LoginDialogTest, CancelAfterSuccessKeepsTheDialogOpen) {
  ASSERT_TRUE(scene_->ok());
  ASSERT_TRUE(SaveLoginSettings(kLoginWayPassword, kMobile, u"s3cret", false));
  Open();
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }));
  Click(u"Login.cancel");
  EXPECT_EQ(handler_->GetFinal(), 0);
  scene_->Dui().CallDuiHandler(0, u"EndPatchNode", 0, 0, 0);
  t::AdvanceTimeAndPump(2000);
  EXPECT_EQ(dialog_->GetEndCode(), -1);
}

TEST_F(LoginDialogTest, CloseAsksBeforeLeavingTheProgram) {
  ASSERT_TRUE(scene_->ok());
  Open();
  Boxes::Answer() = IDCANCEL;
  Click(u"Login.btn.close");
  t::PumpUntilIdle();
  EXPECT_EQ(dialog_->GetEndCode(), -1);
  Boxes::Answer() = IDOK;
  Click(u"Login.btn.close");
  t::PumpUntilIdle();
  EXPECT_EQ(dialog_->GetEndCode(), CDuiDialogLogin::kEndLeave);
  ASSERT_EQ(Boxes::Texts().size(), 2u);
  EXPECT_EQ(Boxes::Texts()[1], CString(u"確認是否要離開程式"));
}

TEST_F(LoginDialogTest, NotesKeepTheLastSeven) {
  ASSERT_TRUE(scene_->ok());
  Open();
  for (int i = 1; i <= 8; ++i) {
    CString note;
    note.Format(u"note %d", i);
    scene_->Dui().CallDuiHandler(0, u"AddPatchNode", 0, reinterpret_cast<WPARAM>(&note), 0);
  }
  ASSERT_EQ(handler_->GetNotes().size(), 7u);
  EXPECT_EQ(Control(u"PatchNote.Line1")->GetTitle(), CString(u"note 2"));
  EXPECT_EQ(Control(u"PatchNote.Line7")->GetTitle(), CString(u"note 8"));
  scene_->Dui().CallDuiHandler(0, u"AddPatchNode", 0, 0, 0);  // no text: nothing
  EXPECT_EQ(Control(u"PatchNote.Line7")->GetTitle(), CString(u"note 8"));
}

// The posts to the application: 0x4B2 once the update bits reach 7, 0x503
// once per dialog.
TEST_F(LoginDialogTest, PostsToTheApplicationOnce) {
  ASSERT_TRUE(scene_->ok());
  // The application's thread and main window stand in as a thread that
  // counts what reaches its queue.
  std::atomic<int> builds{0}, progress{0};
  std::atomic<DWORD> threadId{0};
  std::atomic<HWND> main{nullptr};
  std::thread application([&] {
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT { return ::DefWindowProcW(h, m, w, l); };
    wc.lpszClassName = u"LoginTestMain";
    ::RegisterClassExW(&wc);
    main = ::CreateWindowExW(0, u"LoginTestMain", u"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    threadId = ::GetCurrentThreadId();
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == kMsgBuildMainWindow) ++builds;
      if (msg.message == kMsgPatchProgressDone) ++progress;
      ::DispatchMessageW(&msg);
    }
    ::DestroyWindow(main);
  });
  ASSERT_TRUE(PumpUntil([&] { return threadId != 0; }, 10));
  LoginLinks links;
  links.mainWindow = [&] { return main.load(); };
  links.mainThreadId = threadId;
  SetLoginLinks(links);
  ASSERT_TRUE(SaveLoginSettings(kLoginWayPassword, kMobile, u"s3cret", false));
  Open();
  for (WPARAM bits : {4, 1, 1, 2, 4}) scene_->Dui().CallDuiHandler(0, u"SetPatchProcess", 0, bits, 0);
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }, 50));
  // A second success (after a cancel) posts no second build.
  Click(u"Login.cancel");
  Click(u"Login.btn.Pwd");
  SetText(u"Login.edit.normalAcc", kMobile);
  SetText(u"Login.edit.normalPwd", u"s3cret");
  Click(u"Login.btn.Login");
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }, 50));
  ::PostThreadMessageW(threadId, WM_QUIT, 0, 0);
  application.join();
  EXPECT_EQ(progress, 1);
  EXPECT_EQ(builds, 1);
}

// ---------------------------------------------------------------- real input

TEST_F(LoginDialogTest, TypedInputAndEnterSignIn) {
  ASSERT_TRUE(scene_->ok());
  Open();
  ::ShowWindow(dialog_->m_hWnd, SW_SHOW);
  t::PumpUntilIdle();
  const HWND hwnd = dialog_->m_hWnd;
  auto clickOn = [&](const char16_t* name) {
    const CRect rc = dialog_->GetControl(name)->GetRect();
    const CPoint point(rc.left + 10, (rc.top + rc.bottom) / 2);
    t::MouseMove(hwnd, point);
    t::PumpUntilIdle();
    t::Click(hwnd, point);
    t::PumpUntilIdle();
  };
  clickOn(u"Login.btn.Pwd");
  EXPECT_EQ(handler_->GetTab(), 0);
  clickOn(u"Login.edit.normalAcc");
  t::TypeText(kMobile);
  t::PumpUntilIdle();
  clickOn(u"Login.edit.normalPwd");
  t::TypeText(u"s3cret");
  t::PumpUntilIdle();
  EXPECT_EQ(Control(u"Login.edit.normalAcc")->GetTitle(), CString(kMobile));
  EXPECT_EQ(Control(u"Login.edit.normalPwd")->GetTitle(), CString(u"s3cret"));
  t::KeyPress(VK_RETURN);
  t::PumpUntilIdle();
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }));
  // Cancelled, the same account signs in again by a click on the button.
  clickOn(u"Login.cancel");
  EXPECT_EQ(handler_->GetFinal(), 0);
  Click(u"Login.btn.Pwd");
  SetText(u"Login.edit.normalAcc", kMobile);
  SetText(u"Login.edit.normalPwd", u"s3cret");
  clickOn(u"Login.btn.Login");
  EXPECT_EQ(handler_->GetStage(), CDuiHandlerLogin::kPassword);
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }));
  EXPECT_EQ(scene_->Peer().Requests(139).size(), 2u);
}

// A refused password does not stay in the field: what the user types next
// is the whole new password, and it signs in.
TEST_F(LoginDialogTest, RetypingAfterAWrongPasswordReplacesIt) {
  ASSERT_TRUE(scene_->ok());
  Open();
  ::ShowWindow(dialog_->m_hWnd, SW_SHOW);
  t::PumpUntilIdle();
  const HWND hwnd = dialog_->m_hWnd;
  auto clickOn = [&](const char16_t* name) {
    const CRect rc = dialog_->GetControl(name)->GetRect();
    const CPoint point(rc.left + 10, (rc.top + rc.bottom) / 2);
    t::MouseMove(hwnd, point);
    t::PumpUntilIdle();
    t::Click(hwnd, point);
    t::PumpUntilIdle();
  };
  clickOn(u"Login.btn.Pwd");
  clickOn(u"Login.edit.normalAcc");
  t::TypeText(kMobile);
  clickOn(u"Login.edit.normalPwd");
  t::TypeText(u"wrong");
  t::KeyPress(VK_RETURN);
  t::PumpUntilIdle();
  ASSERT_TRUE(PumpUntil([] { return !Boxes::Texts().empty(); }));
  ASSERT_EQ(handler_->GetStage(), CDuiHandlerLogin::kIdle);
  clickOn(u"Login.edit.normalPwd");
  t::TypeText(u"s3cret");
  t::PumpUntilIdle();
  EXPECT_EQ(Control(u"Login.edit.normalPwd")->GetTitle(), CString(u"s3cret"));
  EXPECT_EQ(Control(u"Login.edit.normalAcc")->GetTitle(), CString(kMobile));
  t::KeyPress(VK_RETURN);
  t::PumpUntilIdle();
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetFinal() == 1; }));
}

TEST_F(LoginDialogTest, EyeShowsThePasswordOnlyWhileHeld) {
  ASSERT_TRUE(scene_->ok());
  Open();
  ::ShowWindow(dialog_->m_hWnd, SW_SHOW);
  Click(u"Login.btn.Pwd");
  t::PumpUntilIdle();
  const HWND hwnd = dialog_->m_hWnd;
  auto* edit = Control<CDuiEdit>(u"Login.edit.normalPwd");
  const CRect text = edit->GetRect();
  t::Click(hwnd, CPoint(text.left + 10, (text.top + text.bottom) / 2));  // the native edit appears
  t::PumpUntilIdle();
  ASSERT_NE(edit->GetNativeEdit(), nullptr);
  const CRect eye = edit->GetSmallImageRect();
  const CPoint on((eye.left + eye.right) / 2, (eye.top + eye.bottom) / 2);
  t::MouseMove(hwnd, on);
  t::PumpUntilIdle();
  t::MouseDown(hwnd, on);
  t::PumpUntilIdle();
  EXPECT_EQ(handler_->GetPasswordHidden(), 0);
  EXPECT_EQ(edit->GetNativeEdit()->GetPasswordChar(), 0);
  EXPECT_EQ(Control(u"Login.btn.PwdsSeeSwitch")->GetTitle(), CString(u"隱藏密碼"));
  t::MouseUp(hwnd, on);
  t::PumpUntilIdle();
  EXPECT_EQ(handler_->GetPasswordHidden(), 1);
  EXPECT_EQ(edit->GetNativeEdit()->GetPasswordChar(), u'*');
  EXPECT_EQ(Control(u"Login.btn.PwdsSeeSwitch")->GetTitle(), CString(u"顯示密碼"));
}

// ---------------------------------------------------------------- connection

TEST_F(LoginDialogTest, ConnectionLostAndGivenUp) {
  ASSERT_TRUE(scene_->ok());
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

// The project's own login skin: the get-code and eye pictures of its edits
// are the buttons a user presses (a press on the first asks for a code, the
// second shows the password while it is held).
TEST_F(LoginDialogTest, TheProjectSkinsEditPicturesAreButtons) {
  ASSERT_TRUE(scene_->ok());
  namespace fs = std::filesystem;
  fs::copy(fs::path(APP_SKIN_STAGE) / "tq", scene_->Folder().Path(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  SetVerifyTimer("3000");
  Open();
  ::ShowWindow(dialog_->m_hWnd, SW_SHOW);
  t::PumpUntilIdle();
  const HWND hwnd = dialog_->m_hWnd;
  auto pressOn = [&](CDuiEdit* edit, bool release) {
    const CRect image = edit->GetSmallImageRect();
    const CPoint on((image.left + image.right) / 2, (image.top + image.bottom) / 2);
    t::MouseMove(hwnd, on);
    t::PumpUntilIdle();
    t::MouseDown(hwnd, on);
    t::PumpUntilIdle();
    if (release) {
      t::MouseUp(hwnd, on);
      t::PumpUntilIdle();
    }
    return on;
  };

  auto* mobile = Control<CDuiEdit>(u"Login.edit.otpAcc");
  ASSERT_NE(mobile, nullptr);
  ASSERT_TRUE(mobile->GetVisible());  // the SMS tab
  ASSERT_FALSE(mobile->GetSmallImageRect().IsRectEmpty());
  SetText(u"Login.edit.otpAcc", kMobile);
  pressOn(mobile, true);
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetCodeRequestAllowed() == 0; }, 50));
  EXPECT_EQ(scene_->Peer().Requests(102).size(), 1u);

  Click(u"Login.btn.Pwd");
  t::PumpUntilIdle();
  auto* password = Control<CDuiEdit>(u"Login.edit.normalPwd");
  ASSERT_NE(password, nullptr);
  ASSERT_FALSE(password->GetSmallImageRect().IsRectEmpty());
  const CRect text = password->GetRect();
  t::Click(hwnd, CPoint(text.left + 10, (text.top + text.bottom) / 2));  // the native edit appears
  t::PumpUntilIdle();
  const CPoint eye = pressOn(password, false);
  EXPECT_EQ(handler_->GetPasswordHidden(), 0);
  t::MouseUp(hwnd, eye);
  t::PumpUntilIdle();
  EXPECT_EQ(handler_->GetPasswordHidden(), 1);
}

// The code-sent hint tells the user to press "[取得驗證碼]": on the project's
// own skin that caption sits over the get-code picture on the SMS tab only,
// and a click on it asks for a code as the picture does.
TEST_F(LoginDialogTest, TheProjectSkinsGetCodeCaptionAsksForACode) {
  ASSERT_TRUE(scene_->ok());
  namespace fs = std::filesystem;
  fs::copy(fs::path(APP_SKIN_STAGE) / "tq", scene_->Folder().Path(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  SetVerifyTimer("3000");
  Open();
  ::ShowWindow(dialog_->m_hWnd, SW_SHOW);
  t::PumpUntilIdle();
  const HWND hwnd = dialog_->m_hWnd;
  auto* caption = Control(u"Login.btn.getCode");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetTitle(), CString(u"取得驗證碼"));
  ASSERT_TRUE(caption->GetVisible());  // the SMS tab
  auto* mobile = Control<CDuiEdit>(u"Login.edit.otpAcc");
  const CRect picture = mobile->GetSmallImageRect();
  const CRect rc = caption->GetRect();
  // Just above the picture, ending where it ends.
  EXPECT_LE(rc.bottom, mobile->GetRect().top);
  EXPECT_GE(rc.right, picture.right);
  EXPECT_LT(rc.left, picture.left);

  SetText(u"Login.edit.otpAcc", kMobile);
  const CPoint on(rc.right - 10, (rc.top + rc.bottom) / 2);
  t::MouseMove(hwnd, on);
  t::PumpUntilIdle();
  t::Click(hwnd, on);
  t::PumpUntilIdle();
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetCodeRequestAllowed() == 0; }, 50));
  EXPECT_EQ(scene_->Peer().Requests(102).size(), 1u);

  Click(u"Login.btn.Pwd");
  EXPECT_FALSE(caption->GetVisible());
  Click(u"Login.btn.Otp");
  EXPECT_TRUE(caption->GetVisible());
}

// On the project's own login skin the "顯示密碼" label is a switch: a click on
// it shows the password and turns it into "隱藏密碼", a second click hides it.
TEST_F(LoginDialogTest, TheProjectSkinsShowPasswordLabelIsASwitch) {
  ASSERT_TRUE(scene_->ok());
  namespace fs = std::filesystem;
  fs::copy(fs::path(APP_SKIN_STAGE) / "tq", scene_->Folder().Path(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Open();
  ::ShowWindow(dialog_->m_hWnd, SW_SHOW);
  t::PumpUntilIdle();
  const HWND hwnd = dialog_->m_hWnd;
  Click(u"Login.btn.Pwd");
  t::PumpUntilIdle();
  auto* edit = Control<CDuiEdit>(u"Login.edit.normalPwd");
  ASSERT_NE(edit, nullptr);
  const CRect text = edit->GetRect();
  t::Click(hwnd, CPoint(text.left + 10, (text.top + text.bottom) / 2));  // the native edit appears
  t::TypeText(u"s3cret");
  t::PumpUntilIdle();
  ASSERT_NE(edit->GetNativeEdit(), nullptr);
  auto* label = Control(u"Login.btn.PwdsSeeSwitch");
  ASSERT_NE(label, nullptr);
  const CRect rc = label->GetRect();
  const CPoint on(rc.left + 10, (rc.top + rc.bottom) / 2);
  struct Row {
    int hidden;
    const char16_t* label;
    char16_t passwordChar;
  } rows[] = {{0, u"隱藏密碼", 0}, {1, u"顯示密碼", u'*'}, {0, u"隱藏密碼", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.hidden);
    t::MouseMove(hwnd, on);
    t::PumpUntilIdle();
    t::Click(hwnd, on);
    t::PumpUntilIdle();
    EXPECT_EQ(handler_->GetPasswordHidden(), row.hidden);
    EXPECT_EQ(label->GetTitle(), CString(row.label));
    EXPECT_EQ(edit->GetNativeEdit()->GetPasswordChar(), row.passwordChar);
  }
  EXPECT_EQ(edit->GetTitle(), CString(u"s3cret"));
}

// On the project's own login skin Escape takes the way of the close button,
// from the dialog and from a focused edit alike: the question first, and
// only OK leaves the program.
TEST_F(LoginDialogTest, EscapeOnTheProjectSkinAsksAsTheCloseButtonDoes) {
  ASSERT_TRUE(scene_->ok());
  namespace fs = std::filesystem;
  fs::copy(fs::path(APP_SKIN_STAGE) / "tq", scene_->Folder().Path(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Open();
  ::ShowWindow(dialog_->m_hWnd, SW_SHOW);
  t::PumpUntilIdle();
  const HWND hwnd = dialog_->m_hWnd;
  // The password edit's native window takes the focus.
  auto* password = Control<CDuiEdit>(u"Login.edit.normalPwd");
  ASSERT_NE(password, nullptr);
  const CRect text = password->GetRect();
  t::Click(hwnd, CPoint(text.left + 10, (text.top + text.bottom) / 2));
  t::PumpUntilIdle();
  const HWND focused = ::GetFocus();
  auto escape = [&](HWND to) {
    MSG msg{to, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    if (!dialog_->PreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    t::PumpUntilIdle();
  };
  Boxes::Answer() = IDCANCEL;
  escape(hwnd);
  EXPECT_EQ(dialog_->GetEndCode(), -1);
  escape(focused != nullptr ? focused : hwnd);
  EXPECT_EQ(dialog_->GetEndCode(), -1);
  Boxes::Answer() = IDOK;
  escape(hwnd);
  EXPECT_EQ(dialog_->GetEndCode(), CDuiDialogLogin::kEndLeave);
  ASSERT_EQ(Boxes::Texts().size(), 3u);
  for (const CString& asked : Boxes::Texts()) EXPECT_EQ(asked, CString(u"確認是否要離開程式"));
}

TEST_F(LoginDialogTest, SkinWithoutTheNamedControlsDoesNotCrash) {
  ASSERT_TRUE(scene_->ok());
  scene_->Folder().Write("xml/dlg_login_new.xml",
                        "<?xml version='1.0' encoding='utf-8'?><dlg width='200' height='100'><body/></dlg>");
  ASSERT_TRUE(SaveLoginSettings(kLoginWayPassword, kMobile, u"wrong", false));
  Open();
  ASSERT_TRUE(PumpUntil([] { return !Boxes::Texts().empty(); }));
  Send(u"Login.edit.otpAcc", CTRL_MSG_EDIT_CLICK, 1, 2);
  Click(u"Login.btn.Login");
  Click(u"Login.btn.normalTry");
  t::AdvanceTimeAndPump(1000);
  SUCCEED();
}

}  // namespace
