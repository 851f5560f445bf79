// The login handler's framework timers: the stage machine, the SMS
// count-down, the recording of a success, the end of the dialog and the
// member-centre connection watch.
#include <utility>

#include "api/request_conventions.h"
#include "app/crash/crash_context.h"
#include "app/login/login_dialog.h"
#include "app/login/login_handler.h"
#include "app/login/login_links.h"
#include "app/login/login_stages.h"
#include "app/login/saved_login.h"
#include "app/session/usage_record.h"
#include "api/server_lists.h"
#include "dui/controls/dui_edit.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"
#include "foundation/vrf_record.h"
#include "platform/base/systime.h"
#include "platform/base/threads.h"
#include "platform/user/user.h"

namespace {

// RunRequestSmsStage and CountDownSecond write this text to Login.text.count, and CheckConnection
// compares the label with it. All of them must use this one constant, or the connection watch
// would no longer recognise the hint and clear it.
constexpr const char16_t* kCodeSentHint = u"驗證碼已發送，若未收到\r\n請點選[取得驗證碼]重新接收";

}  // namespace

// Routes a tick by id and name together; both must match. A stopped timer's member is 0, so id 0
// is turned away first, as it would otherwise equal the member of a timer that is not running.
void CDuiHandlerLogin::OnTimer(UINT uTimerID, const CString& strTimerName) {
  if (uTimerID == 0) return;
  if (uTimerID == m_uStageTimer && strTimerName == u"CDuiHandlerLogin") {
    RunStageMachine();
  } else if (uTimerID == m_uCountTimer && strTimerName == u"LoginCountSecond") {
    CountDownSecond();
  } else if (uTimerID == m_uFinalTimer && strTimerName == u"LoginFinalState") {
    // RecordSuccess sets the stage back to kIdle, so a success is recorded once although this
    // timer may tick again.
    if (m_nStage == kSucceeded) RecordSuccess();
  } else if (uTimerID == m_uEndTimer && strTimerName == u"CDuiHandlerLogin.End") {
    OnLoginEnd();
  } else if (uTimerID == m_uUpdateEndTimer && strTimerName == u"CDuiHandlerBillborad.EndPatch") {
    OnUpdateEnd();
  } else if (uTimerID == m_uConnectTimer && strTimerName == u"check_kesto_connect") {
    CheckConnection();
  }
}

// ---- stage timer ---------------------------------------------------------------

void CDuiHandlerLogin::StartStageTimer() { m_uStageTimer = AddDuiTimer(250, u"CDuiHandlerLogin", 1); }

void CDuiHandlerLogin::StopStageTimer() {
  if (m_uStageTimer) KillDuiTimer(m_uStageTimer);
  // The id goes back to 0 so that a second stop kills nothing.
  m_uStageTimer = 0;
}

// Shows a box with the stage timer stopped. The box runs its own message loop, and a tick inside
// it would enter RunStageMachine again with the stage unchanged, for instance opening a second box
// for the same empty mobile number.
int CDuiHandlerLogin::StageBox(const CString& text, UINT type, int width) {
  StopStageTimer();
  const DuiWeakRef<CDuiHandlerLogin> alive(this);
  const int result = Box(text, type, width);
  // The dialog (and this handler) may have gone inside the box's loop.
  if (alive) StartStageTimer();
  return result;
}

// Moves the login on by one step per tick. For a network stage an idle record starts the call, a
// running one is left alone, and a finished one is consumed and decides the next stage, so each
// such stage needs at least two ticks. kSucceeded falls to the default here because the
// final-state timer handles it.
void CDuiHandlerLogin::RunStageMachine() {
  switch (m_nStage) {
    case kRequestSms: RunRequestSmsStage(); return;
    case kFailed: ShowFailure(); return;
    case kPassword:
    case kMemberMobile:
    case kMemberDevice:
    case kVerifySms:
    case kDeviceLogin: break;
    default: return;
  }
  // The snapshot is a copy taken under the lock, so result and texts belong together even if the
  // callback thread writes a moment later.
  const StageSnapshot call = m_stageCall.Read();
  if (call.result == kStageRunning) return;
  if (call.result == kStageIdle) {
    switch (m_nStage) {
      case kPassword:
        // The order is fixed by LoginStageAccount, which reads the texts by index: the flag at
        // index 3 must be "1" for the secret to be sent as a digest.
        m_stageCall.Start({m_strAccount, m_strSecret, m_strMessage, m_bSecretIsDigest ? u"1" : u""},
                          &LoginStageAccount);
        return;
      case kMemberMobile: m_stageCall.Start({m_strAccount, m_strMessage}, &LoginStageMemberMob); return;
      case kMemberDevice: m_stageCall.Start({}, &LoginStageMemberHw); return;
      case kVerifySms:
        // The text is set before the call because it travels in as the third input and comes back
        // as the third output. It is also what remains to be shown when the call's timer cannot be
        // started.
        m_strMessage = u"簡訊驗證碼有誤，請重新輸入";
        m_stageCall.Start({m_strAccount, m_strSecret, m_strMessage}, &LoginStageVerifySms);
        return;
      case kDeviceLogin: m_stageCall.Start({}, &LoginStageMemberKey); return;
      default: return;
    }
  }
  // The record must be idle again before the stage changes, since a call starts only from idle;
  // otherwise the next stage would take this outcome for its own. The texts used below are the
  // snapshot's copy and outlive the reset.
  m_stageCall.Reset();
  const bool ok = call.result == kStageSucceeded;
  const std::vector<CString>& texts = call.texts;
  switch (m_nStage) {
    case kPassword:
    case kVerifySms:
      if (ok) {
        m_nStage = kSucceeded;
      } else {
        // A call whose timer could not be started fails with no texts. The size check then keeps
        // the message already held instead of reading past the end.
        if (texts.size() == 3) m_strMessage = texts[2];
        m_nStage = kFailed;
      }
      return;
    case kMemberMobile:
      if (ok) {
        m_nStage = kSucceeded;
      } else {
        if (texts.size() == 2) m_strMessage = texts[1];
        m_nStage = kFailed;
      }
      return;
    case kMemberDevice:
      if (!ok) {
        if (texts.size() == 4) m_strMessage = texts[0];
        m_nStage = kFailed;
        return;
      }
      // The fourth text is the device id. An empty one skips the comparison and counts as a
      // success.
      if (texts.size() == 4 && !texts[3].IsEmpty() && texts[3] != m_strAccount) {
        // Saved on another computer: the user signs in again.
        StageBox(u"親愛的用戶您好，\r\n系統偵測到您登入之電腦與先前不同，\r\n請重新進行登入。", 0, 300);
        m_nLoginWay = kLoginWayPassword;
        m_nStage = kIdle;
        return;
      }
      m_nStage = kSucceeded;
      return;
    case kDeviceLogin:
      if (ok && texts.size() == 1) {
        // The device id serves as both account and secret. It is no password digest, so the flag
        // is cleared before RecordSuccess passes all three on to be saved.
        m_strAccount = texts[0];
        m_strSecret = texts[0];
        m_bSecretIsDigest = false;
        m_nStage = kSucceeded;
        return;
      }
      if (!ok && texts.size() == 1) m_strMessage = texts[0];
      m_nStage = kFailed;
      return;
    default: return;
  }
}

void CDuiHandlerLogin::RunRequestSmsStage() {
  auto* edit = dynamic_cast<CDuiEdit*>(Control(u"Login.edit.otpAcc"));
  if (!edit) return;
  const CString mobile = edit->GetTitle();
  if (mobile.IsEmpty()) {
    StageBox(u"手機號碼不能為空", 16);
    m_nStage = kIdle;
    return;
  }
  // A release during the count-down waits for its end.
  if (m_bCodeRequestAllowed == 0) return;
  const StageSnapshot call = m_stageCall.Read();
  if (call.result == kStageIdle) {
    m_stageCall.Start({mobile, CString()}, &LoginStageRequestSms);
    return;
  }
  if (call.result == kStageRunning) return;
  m_stageCall.Reset();
  if (call.result == kStageSucceeded) {
    // Whole seconds, rounded down: 60000 gives 60, 1500 gives 1, and 999 gives 0, which takes the
    // branch without a count-down.
    m_nCountDown = m_nVerifyInterval / 1000;
    m_nStage = kIdle;
    // Without a count-down (VERIFY_TIMER missing or below a second) the
    // image would stay locked for the rest of the dialog.
    if (m_nCountDown <= 0) {
      if (auto* count = dynamic_cast<CControlBaseFont*>(Control(u"Login.text.count"))) count->SetTitle(kCodeSentHint);
      return;
    }
    edit->SetAttribute(u"small-image", u"skin:IDB_LOGIN_GETSMSPWD_UNCLICK", FALSE);
    // CountDownSecond returns at once while this flag is not 0, so it is cleared before the count
    // timer is called below.
    m_bCodeRequestAllowed = 0;
    const DuiWeakRef<CDuiHandlerLogin> alive(this);
    DuiSystem::Instance()->CallDuiHandlerTimer(m_uCountTimer, u"LoginCountSecond");
    if (!alive) return;
    // The control is looked up again because the timer call may have run code that replaced it,
    // leaving the earlier pointer stale.
    if (auto* again = dynamic_cast<CDuiEdit*>(Control(u"Login.edit.otpAcc"))) again->UpdateControl(TRUE);
    return;
  }
  // The stage is idle before the box opens, so the restarted timer does not send the request
  // again, and no member is touched after the box.
  m_nStage = kIdle;
  if (call.texts.size() == 2) StageBox(call.texts[1], 16);
}

void CDuiHandlerLogin::ShowFailure() {
  BYTE connected = 0;
  SVRFServerEntry server;
  GetKESTOTcpState(connected, server);
  if (!connected) {
    if (CDuiDialogLogin* dialog = m_pDialog) dialog->SetConnectionTextLock(0);
    if (CControlBase* login = Control(u"Login.btn.Login")) login->SetDisable(TRUE);
  }
  // Leaving kFailed before the box keeps the restarted stage timer from reporting the same failure
  // again.
  m_nStage = kIdle;
  m_nFinal = 0;
  if (m_strMessage.IsEmpty()) m_strMessage = u"登入失敗";
  // The member is emptied while the text is taken, so a later attempt does not start with this
  // failure's message.
  const CString message = std::exchange(m_strMessage, CString());
  const DuiWeakRef<CDuiHandlerLogin> alive(this);
  StageBox(message, 16);
  if (!alive) return;
  CControlBase* account = Control(u"Login.edit.normalAcc");
  // The visible input page decides the way, so a failed device login also continues as password or
  // SMS. A missing or hidden account field means SMS.
  m_nLoginWay = account && account->GetVisible() ? kLoginWayPassword : kLoginWaySms;
  // The refused secret goes, so that what the user types next replaces it
  // rather than being appended to it.
  if (auto* secret = dynamic_cast<CControlBaseFont*>(
          Control(m_nLoginWay == kLoginWayPassword ? u"Login.edit.normalPwd" : u"Login.edit.OtpPwd")))
    secret->SetTitle(CString());
  ShowLoginMask(FALSE);
}

// ---- count-down ----------------------------------------------------------------

void CDuiHandlerLogin::CountDownSecond() {
  // Starting from 3, the ticks show 3 and then 2; the third writes 1, reaches 0, reopens the
  // request and puts the hint in its place at once.
  if (m_bCodeRequestAllowed != 0 || m_nCountDown <= 0) return;
  auto* count = dynamic_cast<CControlBaseFont*>(Control(u"Login.text.count"));
  CString text;
  text.Format(u"驗證碼已發送，%d秒後可重新取得", m_nCountDown);
  if (count) count->SetTitle(text);
  if (--m_nCountDown > 0) return;
  m_bCodeRequestAllowed = 1;
  if (auto* edit = dynamic_cast<CDuiEdit*>(Control(u"Login.edit.otpAcc"))) {
    edit->SetAttribute(u"small-image", u"skin:IDB_LOGIN_GETSMSPWD", FALSE);
    edit->UpdateControl(TRUE);
  }
  if (count) count->SetTitle(kCodeSentHint);
}

// ---- success and end -------------------------------------------------------------

void CDuiHandlerLogin::RecordSuccess() {
  // OnUpdateEnd closes the dialog only when this is 1 and the update has ended too; ShowFailure
  // sets it back to 0.
  m_nFinal = 1;
  SaveLoginSettings(m_nLoginWay, m_strAccount, m_strSecret, m_bSecretIsDigest);
  // An end timer still pending from an earlier success is replaced, so that two never run side by
  // side.
  if (m_uEndTimer) KillDuiTimer(m_uEndTimer);
  m_uEndTimer = AddDuiTimer(500, u"CDuiHandlerLogin.End", 1);
  PostToDialog(kMsgClearLoginInputs);
  SetVisibleByName(u"Login.cover", TRUE);
  SetVisibleByName(u"Login.cancel", TRUE);
  for (int i = 1; i <= kMaxNotes; ++i) {
    CString name;
    name.Format(u"PatchNote.Line%d", i);
    SetVisibleByName(name.GetString(), TRUE);
  }
  // Cleared inside the block, so a repeated success does not ask for the main window a second
  // time.
  if (m_bFirstSuccess == 1) {
    m_vecNotes.clear();
    AddPatchNote(u"會員登入認證成功");
    m_bFirstSuccess = 0;
    const DWORD thread = GetLoginLinks().mainThreadId ? GetLoginLinks().mainThreadId : ::GetCurrentThreadId();
    ::PostThreadMessageW(thread, kMsgBuildMainWindow, 0, 0);
  }
  if (m_bUpdateEnded) EndPatchNote();
  m_nStage = kIdle;
  ShowLoginMask(FALSE);
  SetVisibleByName(u"Login.cancel", TRUE);
}

void CDuiHandlerLogin::OnLoginEnd() {
  // The timer is killed on its first tick, so the steps below run once per success.
  KillDuiTimer(m_uEndTimer);
  m_uEndTimer = 0;
  VRF::_VRF& record = PlatformRecord();
  record.loginAccount = m_strAccount;
  record.loginWay = m_nLoginWay;
  // A crash from now on reports under this login to the crash-report
  // server that discovery named.
  RefreshCrashContext();
  // Calling an empty std::function throws, hence the test.
  if (const LoginLinks& links = GetLoginLinks(); links.passConnectionState) links.passConnectionState();
  StartUsageReport();
}

void CDuiHandlerLogin::OnUpdateEnd() {
  KillDuiTimer(m_uUpdateEndTimer);
  m_uUpdateEndTimer = 0;
  if (m_bUpdateEnded == 1 && m_nFinal == 1) {
    if (CDuiDialogLogin* dialog = m_pDialog) dialog->PostMessage(WM_DUI_END, CDuiDialogLogin::kEndSignedIn);
  }
}

// ---- connection watch ------------------------------------------------------------

void CDuiHandlerLogin::CheckConnection() {
  CDuiDialogLogin* dialog = m_pDialog;
  if (!dialog) return;
  BYTE connected = 0;
  SVRFServerEntry server;
  GetKESTOTcpState(connected, server);
  // The text changes only when the state differs from the previous tick's; a steady state leaves
  // it alone.
  if (connected && !m_bWasConnected) {
    dialog->SetConnectionTextLock(0);
    dialog->ShowConnectionText(FALSE, CString(), FALSE);
  } else if (!connected && m_bWasConnected) {
    dialog->ShowConnectionText(TRUE, u"連線中......", TRUE);
  }
  const CVRFSocketManager* manager = GetKESTOTcpManager();
  // The note appears once the manager has given up retrying, and clearing the pending flag stops
  // later ticks from writing it again with a new time.
  if (!connected && manager && manager->IsNoRetryActive() && m_bUnreachableNotePending) {
    m_bUnreachableNotePending = 0;
    // Only the finished hint is removed; a count-down text still running stays.
    if (auto* count = dynamic_cast<CControlBaseFont*>(Control(u"Login.text.count")); count && count->GetTitle() == kCodeSentHint) {
      count->SetTitle(CString());
      count->SetVisible(FALSE);
    }
    SYSTEMTIME now{};
    GetLocalTime(&now);
    CString text;
    text.Format(u"[%02d:%02d:%02d]無法連上服務，請稍後再試。", now.wHour, now.wMinute, now.wSecond);
    dialog->ShowConnectionText(TRUE, text, FALSE);
    dialog->SetConnectionTextLock(1);
  }
  // Stored last, because both comparisons above need the value of the previous tick.
  m_bWasConnected = connected ? 1 : 0;
}
