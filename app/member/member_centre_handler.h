// DuiHandlerMemberCenter: the handler of the member-centre window that the
// main dialog opens. It shows who is signed in and how (by the login way of
// the platform record) and changes how: a password or SMS sign-in in a
// small modal dialog (member_login_dialog.h), or dropping the verification
// for the device login. Whatever changes the saved login ends the window
// with 1.
//
// The device login runs as a stage call (stage_call.h); the handler's
// framework timer "MemberCentreDeviceLogin" (250 ms, while it runs) reads
// its outcome on the UI thread, which alone saves the login, shows a
// failure and ends the window.
#pragma once

#include "app/login/stage_call.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_weak_ref.h"

class DuiHandlerMemberCenter : public CDuiHandler {
 public:
  DuiHandlerMemberCenter();
  ~DuiHandlerMemberCenter() override;

  // Set by the main dialog when it attaches the handler.
  void SetWindow(CDlgBase* window) { m_pWindow = window; }

  void OnInit() override;
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT uTimerID, const CString& strTimerName) override;

  // Runs the sign-in dialog of `mode` (0 password "dlg_memberNormal", 1 SMS
  // "dlg_memberOtp"); its result, or -1 when the skin has no such dialog.
  INT_PTR OpenMemberLoginDialog(int mode);
  // Saves the device login (way -1) and ends the window with 1.
  void SaveMemberCentreLogin(const CString& account, const CString& secret);

  int GetSavedWay() const { return m_nSavedWay; }
  const StageCall& GetDeviceLoginCall() const { return m_deviceLogin; }

 private:
  void StartDeviceLogin();
  void ReadDeviceLogin();
  void EndWindow(int code);

  DuiWeakRef<CDlgBase> m_pWindow;  // not owned
  int m_nSavedWay = 0;
  CString m_strSavedAccount;
  CString m_strSavedSecret;
  StageCall m_deviceLogin;
  UINT m_uDeviceTimer = 0;
};

// The width the uid and hid labels share: the measured uid text + 10, at
// least 120.
int MemberIdLabelWidth(int measuredUidWidth);
