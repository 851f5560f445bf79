// CDuiHandlerLogin: the handler of the login dialog. It checks the inputs,
// switches the password and SMS tabs, restores the saved login (an
// automatic login when account and secret were saved), runs the stage
// machine on its 250 ms framework timer, watches the member-centre
// connection and shows the notes of the background update.
//
// Stage machine (stage, entered from, outcome):
//   0 idle
//   1 password login (the password tab, or an automatic login of way 0)
//   2 member login by mobile number (automatic login of way 1)
//   3 device member login (automatic login of any other way)
//   4 SMS code request (the get-code image of Login.edit.otpAcc)
//   5 SMS code check (the SMS tab)
//   6 device login with the key fall-back (the try buttons)
//   7 succeeded: "LoginFinalState" records it
//   8 failed: the failure is shown
// Every running stage leaves only to 7 or 8 (3 may go to 0, 4 always
// returns to 0). Requests run as stage calls (stage_call.h).
//
// Framework timers: "CDuiHandlerLogin" 250 ms (stage machine),
// "LoginCountSecond" 1000 ms (SMS count-down), "LoginFinalState" 500 ms,
// "check_kesto_connect" 250 ms, "CDuiHandlerLogin.End" 500 ms once after a
// success, "CDuiHandlerBillborad.EndPatch" 1000 ms once after the update's
// end. A tick is acted on only when both id and name match.
//
// UI thread only. The destructor stops its timers and takes back a stage
// call that has not started; a running one finishes into its own record.
#pragma once

#include <vector>

#include "app/login/login_dialog.h"
#include "app/login/stage_call.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_weak_ref.h"

class CDuiHandlerLogin : public CDuiHandler {
 public:
  enum Stage : int {
    kIdle = 0,
    kPassword = 1,
    kMemberMobile = 2,
    kMemberDevice = 3,
    kRequestSms = 4,
    kVerifySms = 5,
    kDeviceLogin = 6,
    kSucceeded = 7,
    kFailed = 8,
  };
  static constexpr int kMaxNotes = 7;

  CDuiHandlerLogin();
  ~CDuiHandlerLogin() override;

  void SetDialog(CDuiDialogLogin* dialog) { m_pDialog = dialog; }

  void OnInit() override;
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT uTimerID, const CString& strTimerName) override;

  // State read back (tests, diagnostics).
  int GetStage() const { return m_nStage; }
  int GetLoginWay() const { return m_nLoginWay; }
  int GetFinal() const { return m_nFinal; }
  int GetTab() const { return m_nTab; }
  int GetCountDown() const { return m_nCountDown; }
  int GetCodeRequestAllowed() const { return m_bCodeRequestAllowed; }
  int GetPasswordHidden() const { return m_bPasswordHidden; }
  const CString& GetAccount() const { return m_strAccount; }
  const std::vector<CString>& GetNotes() const { return m_vecNotes; }
  const StageCall& GetStageCall() const { return m_stageCall; }

 private:
  // Input, tabs and notes (login_handler.cpp).
  LRESULT ValidateInput();
  void ShowPasswordTab();
  void ShowSmsTab();
  void StartDeviceLogin();
  void EndPatchNote();
  void AddPatchNote(const CString& text);
  void CancelLogin();
  void UpdatePasswordVisibility();
  void ShowLoginMask(BOOL show);
  void RestoreSavedLogin();
  void SetPatchProgress(WPARAM bits);
  // A user action sets the stage: a request still in hand belongs to the
  // stage it was asked for, so it is let go.
  void EnterStage(int stage);

  // Timers (login_handler_timers.cpp).
  void RunStageMachine();
  void RunRequestSmsStage();
  void ShowFailure();
  void RecordSuccess();
  void OnLoginEnd();
  void OnUpdateEnd();
  void CountDownSecond();
  void CheckConnection();
  // A modal box from a stage tick: the stage timer stops around it.
  int StageBox(const CString& text, UINT type, int width = 0);
  void StartStageTimer();
  void StopStageTimer();

  // Helpers.
  CControlBase* Control(const char16_t* name);
  void SetVisibleByName(const char16_t* name, BOOL visible);
  void SetTooltipByName(const char16_t* name, const CString& tip);
  CString EditText(const char16_t* name);
  int Box(const CString& text, UINT type, int width = 0);
  void PostToDialog(UINT msg);

  DuiWeakRef<CDuiDialogLogin> m_pDialog;  // not owned
  UINT m_uStageTimer = 0;
  UINT m_uCountTimer = 0;
  UINT m_uEndTimer = 0;
  UINT m_uFinalTimer = 0;
  int m_nCountDown = 0;
  int m_nVerifyInterval = 0;
  UINT m_uUpdateEndTimer = 0;
  int m_bPasswordHidden = 1;
  int m_bCodeRequestAllowed = 1;
  std::vector<CString> m_vecNotes;
  StageCall m_stageCall;
  int m_nUpdateProgress = 0;
  CString m_strAccount;
  CString m_strSecret;
  // The secret is the saved password digest, not the password.
  bool m_bSecretIsDigest = false;
  int m_nLoginWay = 0;
  int m_bFirstSuccess = 1;
  int m_bUpdateEnded = 0;
  int m_nStage = kIdle;
  CString m_strMessage;
  int m_nFinal = 0;
  int m_nTab = 0;
  UINT m_uConnectTimer = 0;
  BYTE m_bWasConnected = 1;
  BYTE m_bUnreachableNotePending = 1;
  BOOL m_bProgressPosted = FALSE;
};
