/*
 * Fills the member window from the platform record once, in OnInit, then reacts to button presses.
 * The sign-in buttons run a nested modal dialog. The verification button starts a background call,
 * whose outcome a repeating timer polls until it is finished, so controls and saved settings are
 * touched only on the handler's side. Both routes finish by posting an end code of 1 to the
 * window, which is held weakly and may already be gone.
 */
#include "app/handler_message_log.h"
#include "app/member/member_centre_handler.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "api/member_login.h"
#include "api/server_lists.h"
#include "app/login/saved_login.h"
#include "app/member/member_login_dialog.h"
#include "dui/controls/dui_text.h"
#include "dui/core/control_message.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"
#include "foundation/vrf_record.h"

namespace {

constexpr int kMinIdLabelWidth = 120;

// The device login of "member.btn.deleteVerify": the member login by
// hardware identity, then the key login when it hands out a key. Out: the
// device id on success, the failure message on failure.
bool MemberCentreDeviceLogin(const std::vector<CString>&, std::vector<CString>& outputs) {
  CString message, kid, ktime, deviceId;
  std::int32_t code = 0;
  bool ok = TCPMemberLoginHW(message, kid, ktime, deviceId, code);
  // A refused hardware login can still hand out a key. Only with key, time and device id all
  // filled in is the key login tried, and the device id of the first call is then the one
  // returned.
  if (!ok && !kid.IsEmpty() && !ktime.IsEmpty() && !deviceId.IsEmpty()) ok = TCPMemberKeyLogin(message, kid, ktime);
  // Exactly one text goes out in either case, so the reader must check the result to know whether
  // it is an id or a message.
  outputs = {ok ? deviceId : message};
  return ok;
}

// Tries both lookups of the window and returns null when neither knows the name, or when there is
// no window. Callers skip such controls, so a skin may leave some out.
CControlBase* Find(CDlgBase* window, const char16_t* name) {
  if (!window) return nullptr;
  if (CControlBase* control = window->GetControl(name)) return control;
  return window->GetBaseControl(name);
}

}  // namespace

// A text 130 wide gives 140; one 100 wide gives 110 and is raised to 120.
int MemberIdLabelWidth(int measuredUidWidth) { return std::max(kMinIdLabelWidth, measuredUidWidth + 10); }

DuiHandlerMemberCenter::DuiHandlerMemberCenter() = default;

DuiHandlerMemberCenter::~DuiHandlerMemberCenter() {
  if (m_uDeviceTimer) KillDuiTimer(m_uDeviceTimer);
  m_deviceLogin.Cancel();
}

void DuiHandlerMemberCenter::OnInit() {
  CDlgBase* window = m_pWindow;
  const VRF::_VRF& record = PlatformRecord();
  auto show = [&](const char16_t* name) {
    if (CControlBase* control = Find(window, name)) control->SetVisible(TRUE);
  };
  auto setText = [&](const char16_t* name, const CString& text) {
    if (auto* label = dynamic_cast<CControlBaseFont*>(Find(window, name))) label->SetTitle(text);
  };
  // Buttons are only made visible here, never hidden, so the layout has to start them hidden. Any
  // login way other than password or SMS is shown as unverified.
  switch (record.loginWay) {
    case kLoginWayPassword:
      show(u"member.btn.modifyPwd");
      show(u"member.btn.deleteVerify");
      setText(u"member.phoneNums", record.loginAccount);
      setText(u"member.login.way", u"一般登入");
      break;
    case kLoginWaySms:
      show(u"member.btn.changeNums");
      show(u"member.btn.deleteVerify");
      setText(u"member.phoneNums", record.loginAccount);
      setText(u"member.login.way", u"簡訊登入");
      break;
    default:
      show(u"member.btn.pwdLogin");
      show(u"member.btn.otpLogin");
      setText(u"member.phoneNums", u"未認證");
      setText(u"member.login.way", u"免費試用");
      break;
  }
  const VRF::MemberIdentity member = VRF::ReadMemberIdentity(record);
  if (auto* memid = dynamic_cast<CDuiText*>(Find(window, u"member.memid"))) memid->SetTitle(member.memberId);
  // Stays in use for the hid label when the skin has no uid label to measure.
  int width = kMinIdLabelWidth;
  if (auto* uid = dynamic_cast<CDuiText*>(Find(window, u"member.uid"))) {
    // The title must be set before the width is measured, since the width depends on it.
    uid->SetTitle(CString(u"uid: ") + member.userId);
    width = MemberIdLabelWidth(uid->CalcTextWidth());
    CString pos;
    // A uid text 150 wide gives "-160,-36,-0,-18", and the hid label below gets "-160,-18,-0,-0":
    // same left edge, with its top at the uid label's bottom.
    pos.Format(u"-%d,-36,-0,-18", width);
    uid->SetAttribute(u"pos", pos, FALSE);
  }
  if (auto* hid = dynamic_cast<CDuiText*>(Find(window, u"member.hid"))) {
    hid->SetTitle(CString(u"hid: ") + MemberHid());
    CString pos;
    pos.Format(u"-%d,-18,-0,-0", width);
    hid->SetAttribute(u"pos", pos, FALSE);
  }
}

LRESULT DuiHandlerMemberCenter::OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam,
                                             LPARAM lParam) {
  if (const LRESULT handled = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return handled;
  LogHandlerMessage(this, u"DuiHandlerMemberCenter", uID, strName, uMsg, wParam, lParam);
  // Only the press counts; other messages of the same buttons are logged and passed on as
  // unhandled.
  if (uMsg != CTRL_MSG_BUTTON_DOWN) return 0;
  if (strName == u"member.btn.deleteVerify") {
    StartDeviceLogin();
    return 1;
  }
  if (strName == u"member.btn.changeNums" || strName == u"member.btn.otpLogin") {
    OpenMemberLoginDialog(1);
    return 1;
  }
  if (strName == u"member.btn.pwdLogin") {
    OpenMemberLoginDialog(0);
    return 1;
  }
  return 0;
}

INT_PTR DuiHandlerMemberCenter::OpenMemberLoginDialog(int mode) {
  DuiSystem* dui = DuiSystem::Instance();
  const CString xmlFile = dui->GetXmlName(mode == 0 ? u"dlg_memberNormal" : u"dlg_memberOtp");
  // Checked before anything is created, so this early return has nothing to clean up.
  if (xmlFile.IsEmpty()) {
    DuiSystem::LogEvent(4, u"Member centre: the skin has no sign-in dialog of mode %d", mode);
    return -1;
  }
  auto* dialog = new CMemberCenterLoginDlg(CMemberCenterLoginDlg::kResourceId, nullptr);
  dialog->SetXmlFile(xmlFile);
  dui->AddDuiDialog(dialog);
  auto* handler = new CDuiHandlerMemberLogin(dialog, mode);
  dui->RegisterHandler(dialog, handler, CString(), FALSE);
  // DoModal runs its own message loop, during which this handler can be destroyed. The weak
  // reference tells afterwards whether members may still be used; until that test the code works
  // with locals only.
  const DuiWeakRef<DuiHandlerMemberCenter> alive(this);
  const INT_PTR result = dialog->DoModal();
  dui->RemoveDuiHandler(handler);
  dui->RemoveDuiDialog(dialog);
  if (result == 1 && alive) EndWindow(1);
  return result;
}

void DuiHandlerMemberCenter::StartDeviceLogin() {
  // A second press during a running call is ignored, so there is one call and one timer at a time.
  if (m_deviceLogin.Read().result == kStageRunning) return;
  m_deviceLogin.Reset();
  m_deviceLogin.Start({}, &MemberCentreDeviceLogin);
  if (m_uDeviceTimer) KillDuiTimer(m_uDeviceTimer);
  m_uDeviceTimer = AddDuiTimer(250, u"MemberCentreDeviceLogin", 1);
}

void DuiHandlerMemberCenter::OnTimer(UINT uTimerID, const CString& strTimerName) {
  // Id 0 stands for no timer, so a late tick after ReadDeviceLogin has cleared the id is dropped.
  if (uTimerID == 0 || uTimerID != m_uDeviceTimer || strTimerName != u"MemberCentreDeviceLogin") return;
  ReadDeviceLogin();
}

void DuiHandlerMemberCenter::ReadDeviceLogin() {
  const StageSnapshot call = m_deviceLogin.Read();
  if (call.result == kStageRunning || call.result == kStageIdle) return;
  // The timer is stopped and the call reset before any message box opens. The box runs a message
  // loop, and a further tick would otherwise read the same outcome again and open a second box.
  // The snapshot is a local copy and stays usable after the reset.
  KillDuiTimer(m_uDeviceTimer);
  m_uDeviceTimer = 0;
  m_deviceLogin.Reset();
  if (call.result == kStageSucceeded && call.texts.size() == 1 && !call.texts[0].IsEmpty()) {
    // The device id serves as both account and secret of this login way.
    SaveMemberCentreLogin(call.texts[0], call.texts[0]);
    return;
  }
  if (call.result == kStageFailed) {
    // An empty failure text is replaced by the general message, so the box is not blank.
    const CString message = call.texts.empty() || call.texts[0].IsEmpty() ? CString(kConnectLoginFailed) : call.texts[0];
    DuiMessageBox(m_pWindow.Get(), message, u"訊息通知", 16);
  }
}

void DuiHandlerMemberCenter::SaveMemberCentreLogin(const CString& account, const CString& secret) {
  m_nSavedWay = kLoginWayDevice;
  m_strSavedAccount = account;
  m_strSavedSecret = secret;
  // The program folder's file: the one the login dialog reads.
  SaveLoginSettings(kLoginWayDevice, account, secret, false);
  EndWindow(1);
}

void DuiHandlerMemberCenter::EndWindow(int code) {
  // Posting lets the current handler method return before the window acts on the end code.
  if (CDlgBase* window = m_pWindow) window->PostMessage(WM_DUI_END, static_cast<WPARAM>(code));
}
