// The member centre's small sign-in dialog (CMemberCenterLoginDlg, from
// "dlg_memberNormal" in password mode or "dlg_memberOtp" in SMS mode) and
// its handler (CDuiHandlerMemberLogin).
//
// The requests run on 1 ms one-shot multimedia timers with a record of
// their own as user data (created by the handler, freed by the callback);
// they touch nothing else and hand their outcome back by posting to the
// dialog's window:
//   0x548  wParam: new CString, the failure text      request failed
//   0x549  wParam: 0                                  SMS code sent
//   0x54A  wParam: new MemberLoginPair                 signed in
// A delivered payload is freed once by the receiver; one whose post fails
// (the window went) is freed by the poster, and one still queued when the
// window goes is freed as the window goes.
#pragma once

#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_weak_ref.h"

inline constexpr UINT kMsgMemberFailed = 0x548;
inline constexpr UINT kMsgMemberCodeSent = 0x549;
inline constexpr UINT kMsgMemberSignedIn = 0x54A;

struct MemberLoginPair {
  CString account;
  CString secret;
};

class CMemberCenterLoginDlg : public CDlgBase {
 public:
  static constexpr UINT kResourceId = 102;
  explicit CMemberCenterLoginDlg(UINT templateId = kResourceId, CWnd* parent = nullptr, BOOL activate = TRUE);
  ~CMemberCenterLoginDlg() override;

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  INT_PTR GetEndCode() const { return m_nModalResult; }

 private:
  // Frees the payloads of posts still queued for this window.
  void DropQueuedOutcomes();
};

class CDuiHandlerMemberLogin : public CDuiHandler {
 public:
  CDuiHandlerMemberLogin(CMemberCenterLoginDlg* dialog, int mode);
  ~CDuiHandlerMemberLogin() override;

  void OnInit() override;
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT uTimerID, const CString& strTimerName) override;

  // The SMS code was sent: the count-down starts.
  void OnCodeSent();
  // Signed in: the saved login is written with the mode as way.
  void SaveMemberLogin(const CString& account, const CString& secret);

  int GetMode() const { return m_nMode; }
  int GetCodeRequestAllowed() const { return m_bCodeRequestAllowed; }
  int GetCountDown() const { return m_nCountDown; }
  int GetPasswordHidden() const { return m_bPasswordHidden; }

 private:
  LRESULT MemberLoginStart();
  void RequestCode();
  void UpdatePasswordVisibility();
  CString EditText(const char16_t* name);
  int Box(const CString& text, UINT type);

  DuiWeakRef<CMemberCenterLoginDlg> m_pDialog;  // not owned
  int m_nMode = 0;
  int m_bPasswordHidden = 1;
  int m_bCodeRequestAllowed = 1;
  CString m_strAccount;
  CString m_strSecret;
  UINT m_uCountTimer = 0;
  int m_nCountDown = 0;
  int m_nVerifyInterval = 0;
};

// Posts `payload` (new CString or MemberLoginPair) to `hwnd`, or frees it
// when the post fails. 0x549 carries none.
void PostMemberOutcome(HWND hwnd, UINT msg, void* payload);
