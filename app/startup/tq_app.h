// CTQApp: the program's application object. InitInstance runs the whole
// life of the program on the UI thread, in numbered steps: folders, crash
// filter, services and log, the single-instance check, the DPI choice, the
// update dialog, the settings tables, the skin and the two plug-in modules,
// the device identity, the agreement, the login, the main window's mode
// loop, and always (from the single-instance check on) the shutdown dialog
// and the finishing step. It returns FALSE, so the message pump is never
// entered and ExitInstance follows.
//
// What the chain needs from the outside that tests replace sits in
// StartupHooks (startup_hooks.h). The main window is reached through the
// main-window seam (main_window_seam.h).
//
// UI thread only.
#pragma once

#include <memory>
#include <string>

#include "api/check_connect.h"
#include "app/crash/crash_system_info.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_system_dialog.h"
#include "foundation/switch_set.h"
#include "platform/mfc/winapp.h"

class CDuiDialogLogin;
class CShellManager;
class StartupMainWindow;

class CTQApp : public CWinApp, public IDuiDialogBuilder, public IDuiLoadCallback {
 public:
  // The framework's number and dialog template id passed at both starts.
  static constexpr int kFrameworkNumber = 1116;
  static constexpr UINT kDialogTemplateId = 102;
  // Thread message from the login dialog: the login succeeded.
  static constexpr UINT kMsgSwitchDialogMode = 0x503;
  // Asked of the main window at the final exit: its session time.
  static constexpr UINT kMsgQuerySessionTime = 0x52D;
  static constexpr UINT kSessionQueryTimeoutMs = 5000;
  static constexpr DWORD kConnectionTestWaitMs = 5000;
  // The main dialog's end code that ends the program (0, 1, 2 are modes).
  static constexpr int kEndExit = 3;
  // The program's exit code when its windows cannot be shown, or it cannot
  // know whether it runs once.
  static constexpr int kExitCannotShowWindows = 1;
  static constexpr int kExitNoInstanceLock = 1;
  // A second start's exit code when the running instance did not take its
  // hand-over.
  static constexpr int kExitRunningInstanceSilent = 1;
  // How long a second start waits for the running instance to take its
  // hand-over. An instance takes it within one turn of its message loop;
  // the longest turn of a start that goes well is its wait for the
  // connection test (kConnectionTestWaitMs), and three times that leaves
  // room for a loaded machine.
  static constexpr DWORD kHandOverAnswerMs = 3 * kConnectionTestWaitMs;

  CTQApp();
  ~CTQApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  BOOL PreTranslateMessage(MSG* msg) override;

  // IDuiDialogBuilder: forwarded to the application's dialog builder
  // (app_dialog_builder.h), which the framework and both modules use.
  IDuiSystemDialog* BuildDialog(UINT resourceId, HWND owner, BOOL activate, const CString& xmlFile,
                                const CString& xmlText) override;
  // IDuiLoadCallback: module paths go to the module host.
  void OnLoadApi(LPCWSTR name, LPCWSTR file) override;

  BOOL CheckSingleInstance();
  BOOL LoadSkinAndControls();
  BOOL ShowPatchDialog();
  BOOL ShowAgreementDialog();
  BOOL ShowLoginDialog();
  void SwitchDialogMode();
  void RunMainDialog();
  void InitToolbarSplit();
  void ShowMessageCenter();
  INT_PTR ShowMessageBox(const CString& text, const CString& title, UINT type, int width, const CString& textPos);
  void MakeMachineKey();

  // State read back by tests and by the main window.
  const CString& GetProgramFolder() const { return m_strProgramFolder; }
  const SwitchSet& GetSwitches() const { return m_switches; }
  int GetDialogMode() const { return m_nDialogMode; }
  const CString& GetDialogModeFile() const { return m_strDialogModeFile; }
  int GetRestartFlag() const { return m_nRestart; }
  void SetRestartFlag(int flag) { m_nRestart = flag; }
  StartupMainWindow* GetMainDialog() const { return m_pMainDlg.get(); }
  checkconnect::_checkConnect& ConnectionRecord();
  HANDLE* CrashListThreadSlot() { return &m_hCrashListThread; }
  HANDLE* TimerQueueSlot() { return &m_hTimerQueue; }
  HANDLE* TimerQueueTimerSlot() { return &m_hTimerQueueTimer; }

 private:
  // InitInstance's stages (tq_app.cpp); each false sends the run to the
  // shutdown dialog.
  void PrepareProcess();
  bool RunUntilMainWindow(CrashSystemInfo& crashInfo);
  void ChooseDpiMode();
  INT_PTR AskDpiQuestion();
  void LoadHttpTimeout();
  void LoadSettingsTables();
  void FillVersions(CrashSystemInfo& crashInfo);
  void RunShutdownDialog();
  void RestartWhenAsked();
  void BindSeams();
  void StopCrashListSender();
  // The end of one pass of the mode loop: timers and framework objects go.
  void ReleaseMainDialog();
  // After a pass: the page "layout_full" shows becomes the saved page, and
  // its layout goes to the quote module.
  void SaveShownSplitPage(CDlgBase* dialog);
  void PassConnectionState();

  HANDLE m_hCrashListThread = nullptr;
  HANDLE m_hConnectionTestThread = nullptr;
  HANDLE m_hTimerQueue = nullptr;
  HANDLE m_hTimerQueueTimer = nullptr;
  int m_nRestart = 0;
  std::unique_ptr<StartupMainWindow> m_pMainDlg;
  int m_nDialogMode = 0;
  INT_PTR m_nLastModalResult = 0;
  CString m_strDialogModeFile;
  CDuiDialogLogin* m_pLoginDlg = nullptr;

  CString m_strProgramFolder;
  HANDLE m_hInstanceMutex = nullptr;
  // The running instance's card (PublishRunningInstance), kept while the
  // run holds the single-instance lock.
  HANDLE m_hInstanceCard = nullptr;
  // The single-instance lock could not be made (its runtime folder is
  // refused): nothing tells whether another instance runs.
  bool m_bInstanceLockMissing = false;
  std::unique_ptr<CShellManager> m_pShellManager;
  SwitchSet m_switches;
};

// The running application object (null outside a run).
CTQApp* GetTQApp();
