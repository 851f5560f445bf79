// The member-centre window and its sign-in dialogs against the member
// peer: the window's fill by login way, the shared width of the id labels,
// the device login, both sign-in modes run modally, and the payloads of the
// posts each freed once (the ASan build checks the last).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "api/member_login.h"
#include "app/login/saved_login.h"
#include "app/member/member_centre_handler.h"
#include "app/member/member_login_dialog.h"
#include "dui/core/control_base_font.h"
#include "dui/core/control_message.h"
#include "foundation/string_cipher.h"
#include "platform/base/threads.h"
#include "platform/user/user.h"
#include "tests/app/support/app_test_support.h"

using namespace apptest;

namespace {

constexpr const char16_t* kMobile = u"0912345678";

// Holds one member centre at a time. A non-null window_ means that the handler and the dialog are
// still registered with the scene's framework and have to be taken out, handler first.
class MemberCentreTest : public ::testing::Test {
 protected:
  // This body runs before the members are destroyed, so scene_ still has its framework when the
  // handler and the dialog are removed. Tests that remove the pair themselves set window_ to null,
  // which is the guard against doing it twice; handler_ is not reset.
  ~MemberCentreTest() override {
    if (window_) {
      scene_->Dui().RemoveDuiHandler(handler_);
      scene_->Dui().RemoveDuiDialog(window_);
    }
  }
  // The login record is written before the window is created and OnInit runs, because the labels
  // and buttons are checked against these values. A second call overwrites window_ and handler_,
  // so tests that loop over several logins remove the previous pair first.
  void OpenCentre(int way, const CString& userId = u"U-A") {
    apitest::Record().loginWay = way;
    apitest::Record().loginAccount = kMobile;
    apitest::Record().memberId = u"M001";
    apitest::Record().userId = userId;
    window_ = new CDlgBase(102);
    window_->SetXmlFile(scene_->Dui().GetXmlName(u"dlg_member_centre"));
    scene_->Dui().AddDuiDialog(window_);
    handler_ = new DuiHandlerMemberCenter;
    handler_->SetWindow(window_);
    scene_->Dui().RegisterHandler(window_, handler_, CString(), FALSE);
    ASSERT_TRUE(window_->Create(102, nullptr));
    handler_->OnInit();
    t::PumpUntilIdle();
  }
  CControlBase* Control(const char16_t* name) { return window_->GetControl(name); }
  // Gives an empty string when the control is missing or is not a CControlBaseFont, so a
  // comparison with a non-empty text fails as an expectation and nothing is dereferenced.
  CString Title(const char16_t* name) {
    auto* label = dynamic_cast<CControlBaseFont*>(Control(name));
    return label ? label->GetTitle() : CString();
  }
  // Hands the message straight to the handler, without mouse input or hit testing. The centre's
  // buttons act on the button going down, while the tests below drive those of the sign-in dialog
  // with CTRL_MSG_BUTTON_UP.
  void Press(const char16_t* name) { handler_->OnDuiMessage(0, name, CTRL_MSG_BUTTON_DOWN, 0, 0); }

  std::unique_ptr<LoginScene> scene_ = std::make_unique<LoginScene>();
  CDlgBase* window_ = nullptr;
  DuiHandlerMemberCenter* handler_ = nullptr;
};

TEST_F(MemberCentreTest, TheWindowShowsWhoIsSignedInAndHow) {
  // Way 0 is the password login, 1 the SMS login and -1 the free trial. For -1 the phone label
  // says that the user is not verified, although OpenCentre put a phone number into the record for
  // that way too.
  struct Row {
    int way;
    std::vector<const char16_t*> shown;
    const char16_t* phone;
    const char16_t* wayText;
  } rows[] = {
      {0, {u"member.btn.modifyPwd", u"member.btn.deleteVerify"}, kMobile, u"一般登入"},
      {1, {u"member.btn.changeNums", u"member.btn.deleteVerify"}, kMobile, u"簡訊登入"},
      {-1, {u"member.btn.pwdLogin", u"member.btn.otpLogin"}, u"未認證", u"免費試用"},
  };
  ASSERT_TRUE(scene_->ok());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.way);
    OpenCentre(row.way);
    for (const char16_t* name : {u"member.btn.modifyPwd", u"member.btn.deleteVerify", u"member.btn.changeNums",
                                 u"member.btn.pwdLogin", u"member.btn.otpLogin"}) {
      // The string_view makes find compare the characters; two plain pointers would be compared by
      // address, and equal literals need not share one.
      const bool expected = std::find(row.shown.begin(), row.shown.end(), std::u16string_view(name)) != row.shown.end();
      EXPECT_EQ(Control(name)->GetVisible() != FALSE, expected) << platform::Utf16ToUtf8(name);
    }
    EXPECT_EQ(Title(u"member.phoneNums"), CString(row.phone));
    EXPECT_EQ(Title(u"member.login.way"), CString(row.wayText));
    EXPECT_EQ(Title(u"member.memid"), CString(u"M001"));
    EXPECT_EQ(Title(u"member.hid"), CString(u"hid: ") + CString(platform::Utf8ToUtf16(SceneHid())));
    scene_->Dui().RemoveDuiHandler(handler_);
    scene_->Dui().RemoveDuiDialog(window_);
    window_ = nullptr;
  }
}

TEST_F(MemberCentreTest, TheIdLabelsShareOneWidthOfAtLeast120) {
  ASSERT_TRUE(scene_->ok());
  // Read the two results together: 115 becomes 125, ten more than the argument, although 115 alone
  // is below the floor. The addition therefore comes before the minimum, and an argument of 0
  // still ends at 120.
  EXPECT_EQ(MemberIdLabelWidth(0), 120);
  EXPECT_EQ(MemberIdLabelWidth(115), 125);
  // One id is a single character and the other 36 characters long. The hid stays the same for
  // both, so the equal widths below have to hold for a short uid as well as for a long one.
  for (const CString& uid : {CString(u"7"), CString(u"U-0123456789-0123456789-0123456789")}) {
    OpenCentre(0, uid);
    const CRect uidRect = Control(u"member.uid")->GetRect();
    const CRect hidRect = Control(u"member.hid")->GetRect();
    EXPECT_EQ(uidRect.Width(), hidRect.Width());
    EXPECT_GE(uidRect.Width(), 120);
    EXPECT_EQ(uidRect.right, hidRect.right);
    EXPECT_EQ(uidRect.bottom, hidRect.top);  // one above the other, lower right
    scene_->Dui().RemoveDuiHandler(handler_);
    scene_->Dui().RemoveDuiDialog(window_);
    window_ = nullptr;
  }
}

TEST_F(MemberCentreTest, DroppingTheVerificationSavesTheDeviceLoginInTheProgramFolder) {
  ASSERT_TRUE(scene_->ok());
  // Started elsewhere: the file still goes below the program folder.
  const std::string elsewhere = std::filesystem::temp_directory_path().string();
  // The working directory belongs to the whole process, so it is kept here and put back before the
  // saved file is examined.
  const std::string before = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(elsewhere.c_str()), 0);
  t::FrozenClock clock;
  OpenCentre(0);
  Press(u"member.btn.deleteVerify");
  // The saved way turning to -1 is the sign that the device login went through; the file is read
  // only after that.
  ASSERT_TRUE(PumpUntil([&] { return handler_->GetSavedWay() == -1; }));
  ASSERT_EQ(::chdir(before.c_str()), 0);
  EXPECT_EQ(scene_->SavedLogin(u"LOGIN_WAY"), CString(u"-1"));
  const CString hid(platform::Utf8ToUtf16(SceneHid()));
  // A device login has no phone number or password of its own: the hid stands in both fields, each
  // encrypted, while LOGIN_WAY is stored as plain text.
  EXPECT_EQ(DecryptString(scene_->SavedLogin(u"LOGIN_MACC")), hid);
  EXPECT_EQ(DecryptString(scene_->SavedLogin(u"LOGIN_MACC_MM")), hid);
  EXPECT_EQ(scene_->Peer().Requests(141).size(), 1u);
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(window_->m_hWnd));  // ended
}

TEST_F(MemberCentreTest, ADeviceLoginThatFailsShowsItsMessage) {
  ASSERT_TRUE(scene_->ok());
  // Set up before the button is pressed, so that the device login started by it ends in the
  // failure message checked below.
  ASSERT_TRUE(scene_->HoldManager());
  t::FrozenClock clock;
  OpenCentre(0);
  Press(u"member.btn.deleteVerify");
  ASSERT_TRUE(PumpUntil([] { return !Boxes::Texts().empty(); }));
  EXPECT_EQ(Boxes::Texts().back(), CString(u"連線登入失敗，請稍後再試。"));
  // A failed login changes nothing: the way stays at the 0 it was opened with and no login is
  // written to the file.
  EXPECT_EQ(handler_->GetSavedWay(), 0);
  EXPECT_TRUE(scene_->SavedLoginText().empty());
}

// Drives the modal sign-in dialog from a timer of its own loop while the
// window system's clock moves.
class SignInDriver {
 public:
  // A timer procedure receives no pointer of the caller's, so the action and the step count are
  // static and only one driver may exist at a time. The timer has no window; its procedure is
  // called by whichever loop dispatches messages on this thread, which includes the modal loop of
  // the dialog. With a null window SetTimer picks the id itself, so the returned one is kept for
  // KillTimer.
  explicit SignInDriver(std::function<void(CDlgBase*, CDuiHandlerMemberLogin*, int step)> act) {
    Act() = std::move(act);
    Step() = 0;
    timer_ = ::SetTimer(nullptr, 0, 100, &Tick);
    mover_.emplace(50);
  }
  ~SignInDriver() {
    // Stopped by hand before the timer is killed, so that the clock is no longer being moved at
    // that point; left to the member's own destruction it would end after KillTimer.
    mover_.reset();
    ::KillTimer(nullptr, timer_);
  }

 private:
  static std::function<void(CDlgBase*, CDuiHandlerMemberLogin*, int)>& Act() {
    static std::function<void(CDlgBase*, CDuiHandlerMemberLogin*, int)> act;
    return act;
  }
  static int& Step() {
    static int step = 0;
    return step;
  }
  // Searches the open dialogs from the highest index down for an initialised one with a sign-in
  // handler, which passes over the centre. Ticks that find none do not count, so step 0 is the
  // first tick on a ready dialog. The step is raised before the action's body runs: should the
  // action start a loop of its own, a tick inside it already gets the next number.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    DuiSystem* dui = DuiSystem::GetInstancePtr();
    for (int i = dui->GetDuiDialogCount() - 1; i >= 0; --i) {
      CDlgBase* dialog = dui->GetDuiDialogAt(i);
      auto* handler = dialog ? dynamic_cast<CDuiHandlerMemberLogin*>(dialog->GetDuiHandler()) : nullptr;
      if (!handler || !dialog->IsInitialized()) continue;
      Act()(dialog, handler, Step()++);
      return;
    }
  }
  UINT_PTR timer_ = 0;
  std::optional<t::ClockMover> mover_;
};

// Runs `seen` on the UI thread right after the dialog took in the notice
// that a code was sent: the one moment the count-down is sure to run. A
// timer that samples the dialog may come only after the count-down's own
// tick has ended it when the machine is slow.
class CodeSentWatch {
 public:
  CodeSentWatch() = default;
  // The callback and the previous procedure are static and the destructor clears the callback, so
  // a destroyed copy would silence the watch that is still in use.
  CodeSentWatch(const CodeSentWatch&) = delete;
  CodeSentWatch& operator=(const CodeSentWatch&) = delete;
  // Drops only the callback, and with it the references it captured. A window that is still
  // subclassed keeps forwarding its messages through Proc.
  ~CodeSentWatch() { Seen() = nullptr; }
  // The callback is in place before the procedure is swapped. SetWindowLongPtrW returns the former
  // procedure, which Proc needs for forwarding. Call this once per window: a second call would
  // store Proc as its own predecessor, and forwarding would never end.
  void Watch(HWND dialog, std::function<void()> seen) {
    Seen() = std::move(seen);
    Previous() = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CodeSentWatch::Proc)));
  }

 private:
  static std::function<void()>& Seen() {
    static std::function<void()> seen;
    return seen;
  }
  static WNDPROC& Previous() {
    static WNDPROC previous = nullptr;
    return previous;
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Forwarding comes first, because the callback looks at the state that the dialog reaches by
    // handling the notice; run before it, the callback would still find the request allowed.
    const LRESULT result = ::CallWindowProcW(Previous(), hwnd, msg, wParam, lParam);
    if (msg == kMsgMemberCodeSent && Seen()) Seen()();
    return result;
  }
};

// The named control has to exist and be a CControlBaseFont, since the cast is used directly,
// unlike in Title.
void SetEdit(CDlgBase* dialog, const char16_t* name, const CString& text) {
  dynamic_cast<CControlBaseFont*>(dialog->GetControl(name))->SetTitle(text);
}

TEST_F(MemberCentreTest, PasswordSignInSavesTheDigest) {
  ASSERT_TRUE(scene_->ok());
  t::FrozenClock clock;
  OpenCentre(-1);
  INT_PTR result = 0;
  {
    SignInDriver driver([](CDlgBase* dialog, CDuiHandlerMemberLogin* handler, int step) {
      // The timer keeps ticking while the login is under way; acting on step 0 alone keeps it to
      // one press.
      if (step != 0) return;
      EXPECT_EQ(handler->GetMode(), 0);
      SetEdit(dialog, u"Login.edit.normalAcc", kMobile);
      SetEdit(dialog, u"Login.edit.normalPwd", u"s3cret");
      handler->OnDuiMessage(0, u"member.btn.login", CTRL_MSG_BUTTON_UP, 0, 0);
    });
    // Returns only when the modal dialog ends, so the driver has to be running beforehand. The
    // result is 1 after a sign-in and 2 after a cancel. The enclosing block then ends the timer
    // and the clock mover before the checks.
    result = handler_->OpenMemberLoginDialog(0);
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(scene_->SavedLogin(u"LOGIN_WAY"), CString(u"0"));
  EXPECT_EQ(DecryptString(scene_->SavedLogin(u"LOGIN_MACC")), CString(kMobile));
  // The stored password is a plain mark followed by the encrypted hash, so the mark can be
  // recognised without decrypting. The account carries no mark and is encrypted as typed.
  EXPECT_EQ(scene_->SavedLogin(u"LOGIN_MACC_MM"), CString(kDigestMark) + EncryptString(HashPassword(u"s3cret")));
  EXPECT_EQ(scene_->SavedLoginText().find("s3cret"), std::string::npos);
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindowVisible(window_->m_hWnd));  // the centre ended with 1
}

TEST_F(MemberCentreTest, SmsSignInRequestsACodeThenSignsIn) {
  ASSERT_TRUE(scene_->ok());
  scene_->Folder().Write("SYS/SET/SystemSetting.ini", "[SYS]\r\nVERIFY_TIMER=2000\r\n");
  t::FrozenClock clock;
  OpenCentre(-1);
  // Moves through three states: 0 until the notice arrives, 1 once the request was seen to be
  // blocked, and 2 when it is allowed again and the login has been pressed. Ending at 2 proves
  // that both halves of the count-down were met.
  int countDownSeen = 0;
  INT_PTR result = 0;
  CodeSentWatch watch;
  {
    SignInDriver driver([&](CDlgBase* dialog, CDuiHandlerMemberLogin* handler, int step) {
      if (step == 0) {
        EXPECT_EQ(handler->GetMode(), 1);
        // Installed before the click that asks for the code, so the notice cannot pass unobserved.
        watch.Watch(dialog->m_hWnd, [&countDownSeen, handler] {
          if (handler->GetCodeRequestAllowed() != 0) return;
          countDownSeen = 1;
          // Pressed during the count-down: nothing is sent.
          handler->OnDuiMessage(0, u"Login.edit.otpAcc", CTRL_MSG_EDIT_CLICK, 1, 1);
        });
        SetEdit(dialog, u"Login.edit.otpAcc", kMobile);
        handler->OnDuiMessage(0, u"Login.edit.otpAcc", CTRL_MSG_EDIT_CLICK, 1, 1);
        return;
      }
      // The count-down has ended: the code may be asked for again.
      if (countDownSeen == 1 && handler->GetCodeRequestAllowed() == 1) {
        // Raised before the login is pressed, so that later ticks no longer satisfy the condition
        // and do not press again.
        countDownSeen = 2;
        SetEdit(dialog, u"Login.edit.OtpPwd", u"135790");
        handler->OnDuiMessage(0, u"member.btn.login", CTRL_MSG_BUTTON_UP, 0, 0);
      }
    });
    result = handler_->OpenMemberLoginDialog(1);
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(countDownSeen, 2);
  // Two clicks asked for a code, one before and one during the count-down, yet the peer saw a
  // single request.
  EXPECT_EQ(scene_->Peer().Requests(102).size(), 1u);
  EXPECT_EQ(scene_->SavedLogin(u"LOGIN_WAY"), CString(u"1"));
  // The SMS login stores the typed code itself, encrypted, without the mark and the hash that a
  // password gets.
  EXPECT_EQ(DecryptString(scene_->SavedLogin(u"LOGIN_MACC_MM")), CString(u"135790"));
}

TEST_F(MemberCentreTest, CancelEndsTheSignInWithTwo) {
  ASSERT_TRUE(scene_->ok());
  t::FrozenClock clock;
  OpenCentre(-1);
  SignInDriver driver([](CDlgBase*, CDuiHandlerMemberLogin* handler, int step) {
    if (step == 0) handler->OnDuiMessage(0, u"member.btn.cancel", CTRL_MSG_BUTTON_UP, 0, 0);
  });
  EXPECT_EQ(handler_->OpenMemberLoginDialog(0), 2);
  // Unlike a successful sign-in, a cancel leaves the centre open behind the dialog and writes
  // nothing.
  EXPECT_TRUE(::IsWindowVisible(window_->m_hWnd));
  EXPECT_TRUE(scene_->SavedLoginText().empty());
}

TEST_F(MemberCentreTest, SkinsWithoutTheNamedControlsDoNotCrash) {
  ASSERT_TRUE(scene_->ok());
  const std::string empty = "<?xml version='1.0' encoding='utf-8'?><dlg width='200' height='100'><body/></dlg>";
  // Both skins are replaced before any window is opened, so every look-up of a named control in
  // the centre and in the dialog comes back empty.
  for (const char* file : {"xml/dlg_member_centre.xml", "xml/dlg_memberNormal.xml"}) scene_->Folder().Write(file, empty);
  t::FrozenClock clock;
  OpenCentre(1);
  SignInDriver driver([](CDlgBase*, CDuiHandlerMemberLogin* handler, int step) {
    if (step == 0) {
      // All four messages go out in one tick, and the cancel has to be last because it ends the
      // modal loop and gives the result 2.
      handler->OnDuiMessage(0, u"member.btn.login", CTRL_MSG_BUTTON_UP, 0, 0);
      handler->OnDuiMessage(0, u"Login.edit.otpAcc", CTRL_MSG_EDIT_CLICK, 1, 1);
      handler->OnDuiMessage(0, u"Login.edit.normalPwd", CTRL_MSG_EDIT_CLICK, 1, 1);
      handler->OnDuiMessage(0, u"member.btn.cancel", CTRL_MSG_BUTTON_UP, 0, 0);
    }
  });
  EXPECT_EQ(handler_->OpenMemberLoginDialog(0), 2);
  // The four messages together raise one box, which says that the phone number must not be empty:
  // a missing edit leads to the same refusal as an empty one.
  ASSERT_EQ(Boxes::Texts().size(), 1u);
  EXPECT_EQ(Boxes::Texts()[0], CString(u"手機號碼不能為空"));
}

// The project's own member centre offers only buttons that do something:
// the platform has no password change and the skin names no page for one,
// so a password login is not shown a 修改密碼 that would only hover.
TEST_F(MemberCentreTest, TheProjectSkinShowsOnlyButtonsThatAct) {
  ASSERT_TRUE(scene_->ok());
  std::ifstream in(std::string(APP_SKIN_STAGE) + "/tq/xml/win_memberCenter.xml", std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened also reads as empty, so this stops the test before a blank
  // skin replaces the one in the folder.
  ASSERT_FALSE(xml.empty());
  scene_->Folder().Write("xml/dlg_member_centre.xml", xml);
  const struct {
    int way;
    std::vector<CString> shown;
  } rows[] = {
      {0, {u"member.btn.deleteVerify"}},
      {1, {u"member.btn.changeNums", u"member.btn.deleteVerify"}},
      {-1, {u"member.btn.pwdLogin", u"member.btn.otpLogin"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.way);
    OpenCentre(row.way);
    std::vector<CString> shown;
    // Walks through the body controls themselves instead of asking for known names, so a button
    // added to the skin shows up too. The vectors are compared in order, which makes the sequence
    // of the buttons part of the check.
    for (CControlBase* control : window_->GetBodyControls())
      if (control->MatchClassName(u"txtbkbtn") && control->GetVisible()) shown.push_back(control->GetName());
    EXPECT_EQ(shown, row.shown);
    scene_->Dui().RemoveDuiHandler(handler_);
    scene_->Dui().RemoveDuiDialog(window_);
    window_ = nullptr;
  }
}

// Every payload is freed once: delivered (by the receiver), undeliverable
// (by the poster) or still queued when the window goes (as it goes).
TEST_F(MemberCentreTest, PostedPayloadsAreFreedOnce) {
  ASSERT_TRUE(scene_->ok());
  // No handler is registered here, so the dialog itself has to receive the member messages and
  // free what they carry.
  auto* dialog = new CMemberCenterLoginDlg();
  dialog->SetXmlFile(scene_->Dui().GetXmlName(u"dlg_memberNormal"));
  scene_->Dui().AddDuiDialog(dialog);
  ASSERT_TRUE(dialog->Create(102, nullptr));
  // Kept apart from the dialog, because the posts after its removal need the handle of a window
  // that no longer exists.
  const HWND hwnd = dialog->m_hWnd;
  PostMemberOutcome(hwnd, kMsgMemberFailed, new CString(u"delivered"));
  t::PumpUntilIdle();
  ASSERT_EQ(Boxes::Texts().size(), 1u);
  EXPECT_EQ(Boxes::Texts()[0], CString(u"delivered"));
  // Nothing is pumped between these two posts and the removal, so both payloads, of different
  // types, are still waiting in the queue when the window is destroyed.
  PostMemberOutcome(hwnd, kMsgMemberFailed, new CString(u"queued"));
  PostMemberOutcome(hwnd, kMsgMemberSignedIn, new MemberLoginPair{u"a", u"b"});
  scene_->Dui().RemoveDuiDialog(dialog);  // the window goes with both still queued
  t::PumpUntilIdle();
  // Still only the first box: the queued failure was released without being shown.
  EXPECT_EQ(Boxes::Texts().size(), 1u);
  PostMemberOutcome(hwnd, kMsgMemberFailed, new CString(u"gone"));
  // A null handle is a case of its own: PostMessage accepts it and posts to the calling thread,
  // where no dialog would take the payload, so success of the post is no proof of delivery.
  PostMemberOutcome(nullptr, kMsgMemberSignedIn, new MemberLoginPair{u"a", u"b"});
  EXPECT_TRUE(scene_->SavedLoginText().empty());
}

}  // namespace
