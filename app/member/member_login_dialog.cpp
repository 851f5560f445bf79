/*
 * Signs a member in by phone number, with a password or an SMS code, without holding up the window
 * during the network call. A button press makes the handler read the fields and start a one-shot
 * timer, whose callback makes the request on another thread and posts the outcome to the dialog.
 * The dialog's DefWindowProc takes the payload back on the window's thread and shows the failure,
 * starts the count-down, or saves the login and closes. The count-down lock is set when a code has
 * been sent and released by the handler's own timer.
 */
#include "app/handler_message_log.h"
#include "app/member/member_login_dialog.h"

#include <cstdint>
#include <memory>

#include "api/member_login.h"
#include "app/login/saved_login.h"
#include "dui/controls/dui_edit.h"
#include "dui/controls/native_edit.h"
#include "dui/core/control_message.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"
#include "platform/base/mmtimer.h"
#include "platform/user/user.h"

namespace {

constexpr const char16_t* kMemberLoginCaption = u"訊息通知";
constexpr const char16_t* kMemberCodeSentHint = u"驗證碼已發送，若未收到\r\n請點選[取得驗證碼]重新接收";

// The message number alone tells the payload's type, so a new outcome that carries one needs a
// branch here as well as in DefWindowProc.
void FreePayload(UINT msg, WPARAM payload) {
  if (payload == 0) return;
  if (msg == kMsgMemberFailed) delete reinterpret_cast<CString*>(payload);
  else if (msg == kMsgMemberSignedIn) delete reinterpret_cast<MemberLoginPair*>(payload);
}

// The records the callbacks get as user data; each callback frees its own.
struct CodeRequest {
  CString mobile;
  HWND dialog = nullptr;
};
// Filled by position: secret stands before account here, while MemberLoginPair has account first.
// Both are CString, so a swapped initialiser still compiles.
struct LoginRequest {
  HWND dialog = nullptr;
  CString secret;
  CString account;
};

void Fail(HWND dialog, const CString& message) { PostMemberOutcome(dialog, kMsgMemberFailed, new CString(message)); }

void CALLBACK MemberLoginRequestSms(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  // Taking ownership on entry frees the record on every way out, whether the request succeeds or
  // fails.
  std::unique_ptr<CodeRequest> request(reinterpret_cast<CodeRequest*>(user));
  if (!request) return;
  CString message;
  if (TCPRequestSmsCode(request->mobile, message)) PostMemberOutcome(request->dialog, kMsgMemberCodeSent, nullptr);
  else Fail(request->dialog, message);
}

void CALLBACK MemberLoginVerifySms(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  std::unique_ptr<LoginRequest> request(reinterpret_cast<LoginRequest*>(user));
  if (!request) return;
  // A preset text: it is what the user sees when the call fails without writing a message of its
  // own.
  CString message(u"簡訊驗證碼有誤，請重新輸入");
  if (TCPVerifySmsCode(request->account, request->secret, message))
    PostMemberOutcome(request->dialog, kMsgMemberSignedIn, new MemberLoginPair{request->account, request->secret});
  else
    Fail(request->dialog, message);
}

void CALLBACK MemberLoginAccount(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  std::unique_ptr<LoginRequest> request(reinterpret_cast<LoginRequest*>(user));
  if (!request) return;
  CString message;
  std::int32_t code = 0;
  if (TCPLogin(request->account, request->secret, message, code))
    PostMemberOutcome(request->dialog, kMsgMemberSignedIn, new MemberLoginPair{request->account, request->secret});
  else
    Fail(request->dialog, message);
}

// Once timeSetEvent returns nonzero the record belongs to the callback, which may already have run
// and freed it, so nothing here may touch it afterwards. Zero means the callback will not run; the
// record is freed here and the failure goes to the log only.
template <typename Record>
void StartRequest(LPTIMECALLBACK callback, Record* record) {
  if (timeSetEvent(1, 1, callback, reinterpret_cast<DWORD_PTR>(record), TIME_ONESHOT | TIME_CALLBACK_FUNCTION))
    return;
  delete record;
  DuiSystem::LogEvent(2, u"Member sign-in: the request timer could not be started");
}

}  // namespace

void PostMemberOutcome(HWND hwnd, UINT msg, void* payload) {
  const WPARAM wParam = reinterpret_cast<WPARAM>(payload);
  // A null handle must be caught first: PostMessageW would post to the calling thread's own queue
  // and report success, and the payload would leak. The result of the post counts too, because the
  // window can go between the two calls.
  if (hwnd && ::IsWindow(hwnd) && ::PostMessageW(hwnd, msg, wParam, 0)) return;
  FreePayload(msg, wParam);
}

// ---- the dialog ----------------------------------------------------------------

CMemberCenterLoginDlg::CMemberCenterLoginDlg(UINT templateId, CWnd* parent, BOOL activate)
    : CDlgBase(templateId, parent, activate) {}

// The base destroys the window after this class's part is gone, when its
// own WindowProc no longer sees WM_DESTROY: the queue is drained here too.
CMemberCenterLoginDlg::~CMemberCenterLoginDlg() {
  if (m_hWnd && ::IsWindow(m_hWnd)) DropQueuedOutcomes();
}

BOOL CMemberCenterLoginDlg::OnInitDialog() {
  const BOOL result = CDlgBase::OnInitDialog();
  // Runs after the base's part because the handler's OnInit looks up controls in this dialog.
  if (CDuiHandler* handler = GetDuiHandler()) handler->OnInit();
  return result;
}

void CMemberCenterLoginDlg::DropQueuedOutcomes() {
  MSG msg;
  // The code-sent message is left out because it has nothing to free. PM_REMOVE takes each message
  // off the queue, so a freed pointer cannot be delivered later and the loop comes to an end.
  for (UINT id : {kMsgMemberFailed, kMsgMemberSignedIn})
    while (::PeekMessageW(&msg, m_hWnd, id, id, PM_REMOVE)) FreePayload(msg.message, msg.wParam);
}

LRESULT CMemberCenterLoginDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Done before the base sees WM_DESTROY, while m_hWnd still names the window whose messages are
  // looked for.
  if (msg == WM_DESTROY) DropQueuedOutcomes();
  return CDlgBase::WindowProc(msg, wParam, lParam);
}

LRESULT CMemberCenterLoginDlg::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgMemberFailed: {
      // Owned before the box opens, so the text lives until the box closes and is then freed. A
      // null payload shows an empty text.
      std::unique_ptr<CString> text(reinterpret_cast<CString*>(wParam));
      DuiMessageBox(this, text ? *text : CString(), kMemberLoginCaption, 16);
      return 1;
    }
    case kMsgMemberCodeSent:
      if (auto* handler = dynamic_cast<CDuiHandlerMemberLogin*>(GetDuiHandler())) handler->OnCodeSent();
      return 1;
    case kMsgMemberSignedIn: {
      std::unique_ptr<MemberLoginPair> pair(reinterpret_cast<MemberLoginPair*>(wParam));
      auto* handler = dynamic_cast<CDuiHandlerMemberLogin*>(GetDuiHandler());
      // The login is saved before the end message is posted. End code 1 stands for signed in,
      // against 2 from the cancel button. Without a handler the pair is still freed, but the
      // dialog stays open.
      if (pair && handler) {
        handler->SaveMemberLogin(pair->account, pair->secret);
        PostMessage(WM_DUI_END, 1);
      }
      return 1;
    }
    default: return CDlgBase::DefWindowProc(msg, wParam, lParam);
  }
}

// ---- the handler ---------------------------------------------------------------

CDuiHandlerMemberLogin::CDuiHandlerMemberLogin(CMemberCenterLoginDlg* dialog, int mode)
    : m_pDialog(dialog), m_nMode(mode) {}

CDuiHandlerMemberLogin::~CDuiHandlerMemberLogin() {
  if (m_uCountTimer) KillDuiTimer(m_uCountTimer);
}

// A missing dialog, a missing control and a control of another class all give the empty text, so
// callers treat them like a field left blank.
CString CDuiHandlerMemberLogin::EditText(const char16_t* name) {
  CMemberCenterLoginDlg* dialog = m_pDialog;
  auto* edit = dialog ? dynamic_cast<CControlBaseFont*>(dialog->GetControl(name)) : nullptr;
  return edit ? edit->GetTitle() : CString();
}

int CDuiHandlerMemberLogin::Box(const CString& text, UINT type) {
  return DuiMessageBox(m_pDialog.Get(), text, kMemberLoginCaption, type);
}

void CDuiHandlerMemberLogin::OnInit() {
  // Ticks every second for as long as the handler lives; OnTimer ignores the ticks while no
  // count-down is running.
  m_uCountTimer = AddDuiTimer(1000, u"LoginCountSecond", 1);
  UpdatePasswordVisibility();
  m_nVerifyInterval = ReadVerifyInterval();
}

void CDuiHandlerMemberLogin::UpdatePasswordVisibility() {
  CMemberCenterLoginDlg* dialog = m_pDialog;
  auto* edit = dialog ? dynamic_cast<CDuiEdit*>(dialog->GetControl(u"Login.edit.normalPwd")) : nullptr;
  if (!edit) return;
  edit->SetAttribute(u"password", m_bPasswordHidden ? u"1" : u"0", FALSE);
  // The password attribute is set in any case, but the eye image and the mask character need a
  // live native window. A mask character of 0 shows the text plainly, and Invalidate repaints what
  // was already typed.
  if (CEdit* native = edit->GetNativeEdit(); native && ::IsWindow(native->m_hWnd)) {
    edit->SetAttribute(u"small-image", m_bPasswordHidden ? u"skin:IDB_LOGIN_EYE_CLOSE" : u"skin:IDB_LOGIN_EYE_OPEN",
                       FALSE);
    native->SetPasswordChar(m_bPasswordHidden ? u'*' : 0);
    native->Invalidate();
  }
  edit->UpdateControl(TRUE);
}

LRESULT CDuiHandlerMemberLogin::OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam,
                                             LPARAM lParam) {
  // The base class goes first: a nonzero answer from it ends the handling before anything is
  // logged or compared.
  if (const LRESULT handled = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return handled;
  LogHandlerMessage(this, u"CDuiHandlerMemberLogin", uID, strName, uMsg, wParam, lParam);
  if (strName == u"member.btn.cancel" && uMsg == CTRL_MSG_BUTTON_UP) {
    if (CMemberCenterLoginDlg* dialog = m_pDialog) dialog->PostMessage(WM_DUI_END, 2);
    return 1;
  }
  if (strName == u"Login.edit.normalPwd" && (uMsg == CTRL_MSG_EDIT_CLICK || uMsg == CTRL_MSG_EDIT_IMAGE_LEAVE)) {
    // An lParam of 2 hides the password whatever wParam is; 1 reveals it only together with a
    // wParam of 1. Other pairs keep the state, yet still refresh the field and count as handled.
    if (lParam == 2) m_bPasswordHidden = 1;
    else if (lParam == 1 && wParam == 1) m_bPasswordHidden = 0;
    UpdatePasswordVisibility();
    return 1;
  }
  if (strName == u"Login.edit.otpAcc" && uMsg == CTRL_MSG_EDIT_CLICK && lParam == 1 && wParam == 1) {
    RequestCode();
    return 1;
  }
  if (strName == u"member.btn.login" && uMsg == CTRL_MSG_BUTTON_UP) return MemberLoginStart();
  return 0;
}

void CDuiHandlerMemberLogin::RequestCode() {
  CMemberCenterLoginDlg* dialog = m_pDialog;
  auto* edit = dialog ? dynamic_cast<CDuiEdit*>(dialog->GetControl(u"Login.edit.otpAcc")) : nullptr;
  if (!edit) return;
  const CString mobile = edit->GetTitle();
  // Tested before the lock, so an empty number is reported even during a count-down.
  if (mobile.IsEmpty()) {
    Box(u"手機號碼不能為空", 16);
    return;
  }
  // A press during the count-down is not remembered.
  if (m_bCodeRequestAllowed != 1) return;
  // The record gets the window handle, not the dialog pointer, because the dialog may be gone when
  // the answer comes and PostMemberOutcome can test a handle. The lock is left to OnCodeSent, so a
  // failed request leaves the image usable.
  StartRequest(&MemberLoginRequestSms, new CodeRequest{mobile, dialog->m_hWnd});
}

LRESULT CDuiHandlerMemberLogin::MemberLoginStart() {
  CMemberCenterLoginDlg* dialog = m_pDialog;
  if (!dialog) return 1;
  // Mode 1 selects the SMS fields and MemberLoginVerifySms; any other value selects the password
  // fields and MemberLoginAccount.
  const bool sms = m_nMode == 1;
  const CString account = EditText(sms ? u"Login.edit.otpAcc" : u"Login.edit.normalAcc");
  if (account.IsEmpty()) {
    Box(u"手機號碼不能為空", 0);
    return 1;
  }
  m_strAccount = account;
  const CString secret = EditText(sms ? u"Login.edit.OtpPwd" : u"Login.edit.normalPwd");
  if (secret.IsEmpty()) {
    Box(u"密碼不能為空", 0);
    return 1;
  }
  m_strSecret = secret;
  StartRequest(sms ? &MemberLoginVerifySms : &MemberLoginAccount, new LoginRequest{dialog->m_hWnd, secret, account});
  return 1;
}

void CDuiHandlerMemberLogin::OnCodeSent() {
  m_bCodeRequestAllowed = 0;
  // Milliseconds become whole seconds, rounded down: 60500 gives 60, while 999 gives 0 and takes
  // the branch below that unlocks at once.
  m_nCountDown = m_nVerifyInterval / 1000;
  CMemberCenterLoginDlg* dialog = m_pDialog;
  auto* edit = dialog ? dynamic_cast<CDuiEdit*>(dialog->GetControl(u"Login.edit.otpAcc")) : nullptr;
  // Without a count-down the get-code image would stay locked.
  if (m_nCountDown <= 0) {
    m_bCodeRequestAllowed = 1;
    if (dialog) {
      if (auto* count = dynamic_cast<CControlBaseFont*>(dialog->GetControl(u"Login.text.count")))
        count->SetTitle(kMemberCodeSentHint);
    }
    return;
  }
  // Called directly so that the first text appears now and not at the next tick. OnTimer would
  // return early if the lock and the counter had not been set above.
  OnTimer(m_uCountTimer, u"LoginCountSecond");
  if (edit) {
    edit->SetAttribute(u"small-image", u"skin:IDB_LOGIN_GETSMSPWD_UNCLICK", FALSE);
    edit->UpdateControl(TRUE);
  }
}

void CDuiHandlerMemberLogin::OnTimer(UINT uTimerID, const CString& strTimerName) {
  if (uTimerID == 0 || uTimerID != m_uCountTimer || strTimerName != u"LoginCountSecond") return;
  if (m_bCodeRequestAllowed != 0 || m_nCountDown <= 0) return;
  CMemberCenterLoginDlg* dialog = m_pDialog;
  if (!dialog) return;
  auto* count = dynamic_cast<CControlBaseFont*>(dialog->GetControl(u"Login.text.count"));
  CString text;
  text.Format(u"驗證碼已發送，%d秒後可重新取得", m_nCountDown);
  if (count) count->SetTitle(text);
  // From a counter of 3, the first two calls write 3 and 2. The third writes 1, reaches 0,
  // releases the lock and replaces that text with the hint in the same call.
  if (--m_nCountDown > 0) return;
  m_bCodeRequestAllowed = 1;
  if (auto* edit = dynamic_cast<CDuiEdit*>(dialog->GetControl(u"Login.edit.otpAcc"))) {
    edit->SetAttribute(u"small-image", u"skin:IDB_LOGIN_GETSMSPWD", FALSE);
    edit->UpdateControl(TRUE);
  }
  if (count) count->SetTitle(kMemberCodeSentHint);
}

void CDuiHandlerMemberLogin::SaveMemberLogin(const CString& account, const CString& secret) {
  SaveLoginSettings(m_nMode, account, secret, false);
}
