// CTQApp's dialog steps: update, agreement, login, the main window's mode
// loop, the message centre and the message box, and the device identity.
#include <cstdlib>

#include "api/alert_condition.h"
#include "api/connection_test.h"
#include "api/local_environment.h"
#include "api/server_lists.h"
#include "app/license/dui_handler_license.h"
#include "app/login/login_dialog.h"
#include "app/main/main_controls.h"
#include "app/main/toolbar_split.h"
#include "app/main/toolbar_split_files.h"
#include "app/module/module_host.h"
#include "app/session/usage_record.h"
#include "app/startup/main_window_seam.h"
#include "app/startup/startup_rules.h"
#include "app/startup/startup_state.h"
#include "app/startup/tq_app.h"
#include "app/startup/version_texts.h"
#include "app/update/patch_dialog.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/control_base.h"
#include "dui/core/control_message.h"
#include "foundation/app_log.h"
#include "net/ba_session_texts.h"
#include "net/ba_socket_manager.h"
#include "platform/user/backend.h"
#include "platform/windows.h"

namespace {

// The names ReleaseMainDialog takes off a closing main window. RunMainDialog adds the first two;
// removal goes by name, so the list needs no timer ids.
constexpr const char16_t* kMainTimers[] = {u"WM_TIMER_SEC", u"WM_TIMER_GET_LAST_NEWS", u"WM_TIMER_CHECK_TIME",
                                           u"WM_TIMER_RESEND_USE_TIME"};
constexpr const char16_t* kDefaultSplitPage = u"toolbar.split.01";

// Null both for a missing dialog and for one without a base window, so callers test a single
// result. Those that get null must still dispose of a dialog that does exist.
CDlgBase* DialogOf(IDuiSystemDialog* dialog) { return dialog ? dialog->GetSystemDlgBase() : nullptr; }

// Registry values Linux has no counterpart for read as empty texts.
CString ReadMachineValue(HKEY root, LPCWSTR path, LPCWSTR name) {
  HKEY key = nullptr;
  // The 64-bit registry view is asked for explicitly, so the answer does not depend on the bitness
  // of the process. A key that cannot be opened reads as an empty text.
  if (::RegOpenKeyExW(root, path, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return CString();
  WCHAR buffer[1025] = {};
  // One WCHAR is held back because the registry may return a string without its terminating zero;
  // the zeroed buffer then still ends the text. That leaves room for 1024 characters, and a longer
  // value fails the query and reads as empty.
  DWORD size = sizeof buffer - sizeof(WCHAR);
  DWORD type = 0;
  const LONG result = ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  ::RegCloseKey(key);
  return result == ERROR_SUCCESS && type == REG_SZ ? CString(buffer) : CString();
}

}  // namespace

// ---- update, agreement, login ---------------------------------------------------

BOOL CTQApp::ShowPatchDialog() {
  // An answer of zero or more replaces the dialog, and only IDOK counts as consent; a negative one
  // means the real dialog is shown.
  if (const int answer = ScriptedDialogAnswer(u"dlg_patch"); answer >= 0) return answer == IDOK;
  return ::ShowPatchDialog(GetProductVersion(nullptr)) ? TRUE : FALSE;
}

// Shows the licence dialog modally and gives TRUE for IDOK alone. A dialog that cannot be built
// counts as a refusal, so a broken skin never passes for consent.
BOOL CTQApp::ShowAgreementDialog() {
  if (const int answer = ScriptedDialogAnswer(u"dlg_license"); answer >= 0) return answer == IDOK;
  DuiSystem* dui = DuiSystem::Instance();
  IDuiSystemDialog* dialog = dui->CreateDuiDialog(u"dlg_license", nullptr, CString(), TRUE, 0, TRUE, TRUE, 0, CString());
  CDlgBase* base = DialogOf(dialog);
  if (!base) {
    // A dialog the framework does not remove is still owned here and has to be deleted; after a
    // successful removal it must not be touched.
    if (dialog && !dui->RemoveDuiDialog(dialog)) delete dialog;
    return FALSE;
  }
  auto* handler = new CDuiHandlerLicense;
  handler->SetDialog(base);
  // The handler has to be attached before the modal loop starts, since RunSystemModal returns only
  // when the dialog is over.
  dui->RegisterHandler(dialog->GetSystemObject(), handler, CString(), FALSE);
  const INT_PTR result = dialog->RunSystemModal();
  dui->RemoveDuiDialog(dialog);
  dui->RemoveDuiHandler(handler);
  return result == IDOK;
}

// Runs the login dialog and gives TRUE only for IDOK. With a scripted IDOK no dialog runs, so this
// method itself calls SwitchDialogMode to build the main window that RunMainDialog expects.
BOOL CTQApp::ShowLoginDialog() {
  if (const int answer = ScriptedDialogAnswer(u"dlg_login_new"); answer >= 0) {
    if (answer == IDOK) SwitchDialogMode();
    return answer == IDOK;
  }
  m_pLoginDlg = CreateLoginDialog(true);
  if (!m_pLoginDlg) return FALSE;
  // The connection test runs on threads of its own; none is ever killed,
  // a worker still blocked writes only into its own run.
  TestServerConnections(ConnectionRecord());
  // The connection state is handed over before DoModal, which blocks until the login has ended.
  PassConnectionState();
  m_nLastModalResult = m_pLoginDlg->DoModal();
  DuiSystem* dui = DuiSystem::Instance();
  if (m_nLastModalResult != IDOK) return FALSE;
  // The handler is reached through the dialog, so it is fetched and removed while the dialog still
  // exists.
  if (CDuiHandler* handler = m_pLoginDlg->GetDuiHandler()) dui->RemoveDuiHandler(handler);
  dui->RemoveDuiDialog(m_pLoginDlg);
  m_pLoginDlg = nullptr;
  return TRUE;
}

// ---- the main window ---------------------------------------------------------------

void CTQApp::SwitchDialogMode() {
  // Prepares the main window without showing it: finds the file that holds the saved mode, reads
  // the mode, then builds and hides the window. RunMainDialog shows it later and uses both
  // m_pMainDlg and m_strDialogModeFile.
  PassConnectionState();
  CString scrFolder;
  // CreateDirectoryW makes one level at a time, so USER has to come before SCR. The results are
  // ignored because the folders usually exist already.
  scrFolder.Format(u"%s\\USER", m_strProgramFolder.GetString());
  ::CreateDirectoryW(scrFolder, nullptr);
  scrFolder += u"\\SCR";
  ::CreateDirectoryW(scrFolder, nullptr);

  const VRF::_VRF& record = PlatformRecord();
  const bool renameFiles = DuiSystem::Instance()->GetConfig(u"IsRenameFile") == u"1";
  m_strDialogModeFile =
      startup::DialogModeFile(scrFolder, record.platformId, record.userKey, record.loginAccount, renameFiles);
  // A missing file or entry gives mode 0, so a first start opens in that mode.
  m_nDialogMode = static_cast<int>(::GetPrivateProfileIntW(u"dialog", u"mode", 0, m_strDialogModeFile));

  m_pMainDlg = MakeStartupMainWindow();
  // The second argument is false for this first build and true when RunMainDialog rebuilds the
  // window after a mode change.
  if (!m_pMainDlg->Build(m_nDialogMode, false)) {
    Log_format(1, u"The main window \"%s\" could not be built", MainDialogTemplate(m_nDialogMode));
    // The empty pointer is the failure signal: RunMainDialog checks it and returns without
    // entering its loop.
    m_pMainDlg.reset();
    return;
  }
  m_pMainWnd = m_pMainDlg->Dialog();
  if (m_nDialogMode != 2) m_pMainDlg->LayOut();
  m_pMainDlg->Hide();
}

// Runs one main window per pass until the user exits. The first pass takes the window
// SwitchDialogMode built; each later pass builds a new one for the mode the previous window asked
// for through NextMode.
void CTQApp::RunMainDialog() {
  StartUsageTimer();
  bool first = true;
  if (!m_pMainDlg) return;
  for (;;) {
    if (first) {
      if (CDlgBase* dialog = m_pMainDlg->Dialog(); dialog && m_nDialogMode != 2) {
        dialog->AddDuiTimer(1000, u"WM_TIMER_SEC", 1);
        // The first window asks for news every 59 seconds, a window rebuilt after a mode change
        // every 30 seconds. Mode 2 gets neither of the two timers.
        dialog->AddDuiTimer(59000, u"WM_TIMER_GET_LAST_NEWS", 1);
      }
      m_pMainDlg->ShowFirstTime();
      // The start is over: a display that stops answering from now on is
      // waited for as every program of the desktop waits for it (a stopped
      // X server that goes on finds the main window as it left it); until
      // now the back end bounded the start.
      platform::Backend().StartEnded();
      if (m_nDialogMode != 2) m_pMainDlg->LayOut();
    } else {
      m_pMainDlg = MakeStartupMainWindow();
      if (!m_pMainDlg->Build(m_nDialogMode, true)) {
        Log_format(1, u"The main window \"%s\" could not be built", MainDialogTemplate(m_nDialogMode));
        m_pMainDlg.reset();
        return;
      }
      m_pMainWnd = m_pMainDlg->Dialog();
      if (m_nDialogMode != 2) {
        m_pMainDlg->LayOut();
        if (CDlgBase* dialog = m_pMainDlg->Dialog()) {
          dialog->AddDuiTimer(1000, u"WM_TIMER_SEC", 1);
          dialog->AddDuiTimer(30000, u"WM_TIMER_GET_LAST_NEWS", 1);
        }
      }
      // A rebuilt window starts with no page chosen by this loop, so the saved page is applied
      // before the window runs.
      InitToolbarSplit();
    }
    first = false;
    // The quote module may be absent or lack this export, so both are checked. The condition is
    // passed again on each pass, before the window's modal loop.
    if (const QuoteModuleExports* quote = GetModuleHost().Quote(); quote && quote->SetAlertCondition)
      quote->SetAlertCondition(GetAlertCondition());
    // Needed on each pass, because ReleaseMainDialog removes all the framework's objects, the
    // message centre's windows among them.
    ShowMessageCenter();
    m_nLastModalResult = m_pMainDlg->RunModal();

    // The shown page and the next mode are read from the live window, so both steps must stay
    // ahead of ReleaseMainDialog.
    SaveShownSplitPage(m_pMainDlg->Dialog());
    const int next = m_pMainDlg->NextMode();
    if (next == kEndExit) {
      // The window's handler writes the time through the address sent in wParam. It stays 0 when
      // there is no main window or nothing is written.
      LONGLONG sessionTime = 0;
      if (CWnd* main = m_pMainWnd) {
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(main->GetSafeHwnd(), kMsgQuerySessionTime, reinterpret_cast<WPARAM>(&sessionTime), 0,
                              SMTO_NORMAL, kSessionQueryTimeoutMs, &ignored);
      }
      // The end is reported before the release, after the session time has been fetched from the
      // window.
      if (CBASocketManager* telemetry = GetBASocketManager()) {
        char text[32];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(sessionTime));
        telemetry->SendEnd(static_cast<int>(std::atol(text)));
      }
      ReleaseMainDialog();
      return;
    }
    ReleaseMainDialog();
    // The new mode drives the next pass and is also saved: a change to mode 1 writes "1" under
    // [dialog] mode, which SwitchDialogMode reads at the next start.
    m_nDialogMode = next;
    CString mode;
    mode.Format(u"%d", next);
    ::WritePrivateProfileStringW(u"dialog", u"mode", mode, m_strDialogModeFile);
  }
}

// Keeps the page on show and the panel's layout for the next window. A window without a
// "layout_full" panel leaves both as they were saved.
void CTQApp::SaveShownSplitPage(CDlgBase* dialog) {
  auto* layout = dynamic_cast<CDuiPanel*>(FindDialogControl(dialog, u"layout_full"));
  if (!layout) return;
  // The page button of the page the panel shows ("layout_split_03" is
  // "toolbar.split.03"); a panel showing no such page leaves the saved one.
  if (const int page = ShownSplitPage(dialog)) {
    CString button;
    button.Format(u"toolbar.split.%02d", page);
    SaveToolbarSplitName(button);
  }
  const QuoteModuleExports* quote = GetModuleHost().Quote();
  // Runs even when no page was recognised, as the layout is kept separately from the page name.
  if (quote && quote->SaveLayoutSetting) quote->SaveLayoutSetting(layout);
}

// Takes the main window down. The order matters: the timers are removed through the dialog, so
// that happens before the framework drops its objects, and m_pMainDlg is released last.
void CTQApp::ReleaseMainDialog() {
  // Cleared first, since it points at the dialog that is about to go.
  m_pMainWnd = nullptr;
  if (CDlgBase* dialog = m_pMainDlg ? m_pMainDlg->Dialog() : nullptr)
    for (const char16_t* name : kMainTimers) dialog->RemoveDuiTimer(name);
  DuiSystem::Instance()->RemoveAllDuiObjects();
  m_pMainDlg.reset();
}

// Brings the saved split page back, in a different way for each mode: a click on its button in
// mode 0, a command to the panel in mode 1, a fixed view in mode 2.
void CTQApp::InitToolbarSplit() {
  CDlgBase* dialog = m_pMainDlg ? m_pMainDlg->Dialog() : nullptr;
  if (!dialog) return;
  // The saved name is clicked: only a page button's is taken.
  CString page;
  // A missing name, or one that is not a page button's, falls back to the first page, so a stray
  // saved text cannot click some other control.
  if (!LoadToolbarSplitName(page) || !IsSplitPageButton(page)) page = kDefaultSplitPage;
  switch (m_nDialogMode) {
    case 0:
      // Sending the button-up message makes the button act as if the user had clicked it.
      if (CControlBase* control = FindDialogControl(dialog, page)) control->SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
      break;
    case 1:
      if (CControlBase* button = FindDialogControl(dialog, u"dlg.split.btn")) {
        // The last two characters select the picture: "toolbar.split.03" gives the skin
        // "IDB_PC_NAVI_ICON_STYLE03".
        button->SetAttribute(u"skin", CString(u"IDB_PC_NAVI_ICON_STYLE") + page.Right(2), FALSE);
        button->UpdateControl(TRUE);
      }
      PassSplitCommand(FindDialogControl(dialog, u"layout_full"), 0, page, CTRL_MSG_BUTTON_UP, 0, 0);
      break;
    case 2:
      // The lite window loads the same view whatever page was saved.
      if (auto* lite = dynamic_cast<CDuiPanel*>(dialog->GetControl(u"layout_lite")))
        lite->LoadXmlFile(CString(u"view_stkgroup_vertical_lite_mode"));
      break;
    default:
      break;
  }
}

// ---- message centre and message box -------------------------------------------------

void CTQApp::ShowMessageCenter() {
  DuiSystem* dui = DuiSystem::Instance();
  for (const char16_t* name : {u"win_MessageCenter", u"win_messageCenter_msg"}) {
    // Unlike the modal boxes, these windows get no RunSystemModal call; they are created, hidden
    // and left to the framework.
    IDuiSystemDialog* dialog = dui->CreateDuiDialog(name, nullptr, CString(), FALSE, 0, TRUE, TRUE, 0, CString());
    CDlgBase* base = DialogOf(dialog);
    // A skin without the template gives a log line, not a crash at start.
    if (!base) {
      Log_format(1, u"ShowMessageCenter: the skin has no \"%s\"", name);
      continue;
    }
    // Character 4 tells the two names apart: "win_MessageCenter" has 'M' there and
    // "win_messageCenter_msg" has 'm'. Only the first is marked as owned by the framework, so
    // renaming either one affects this test.
    if (name[4] == u'M') base->SetFrameworkOwned(TRUE);
    base->ShowWindow(SW_HIDE);
  }
}

// Fills the skin's message box, runs it modally and returns its result. 0 means the box could not
// be built, so callers must not take it for a pressed button.
INT_PTR CTQApp::ShowMessageBox(const CString& text, const CString& title, UINT type, int width,
                               const CString& textPos) {
  DuiSystem* dui = DuiSystem::Instance();
  IDuiSystemDialog* dialog = dui->CreateDuiDialog(u"dlg_msgbox", nullptr, CString(), TRUE, 0, TRUE, TRUE, 0, CString());
  CDlgBase* base = DialogOf(dialog);
  if (!base) {
    if (dialog && !dui->RemoveDuiDialog(dialog)) delete dialog;
    return 0;
  }
  base->SetControlValue(u"msgbox.text", u"title", text);
  // An empty position or title, like a width of zero or less further down, leaves the skin's own
  // value in place.
  if (!textPos.IsEmpty()) base->SetControlValue(u"msgbox.text", u"pos", textPos);
  if (!title.IsEmpty()) base->SetControlValue(u"msgbox.title", u"title", title);
  // The skin holds ten button groups, numbered 0 to 9. Each is set explicitly, so a group the skin
  // shows by default is hidden when it is not the one for this type.
  for (UINT i = 0; i < 10; ++i) {
    CString name;
    name.Format(u"msgbox.type.%u", i);
    base->SetControlValue(name, u"show", i == startup::MessageBoxGroup(type) ? u"1" : u"0");
  }
  base->SetControlValue(u"msgbox.icon", u"image", startup::MessageBoxIcon(type));
  if (width > 0) {
    CString value;
    value.Format(u"%d", width);
    base->SetAttribute(u"width", value, TRUE);
  }
  const INT_PTR result = dialog->RunSystemModal();
  dui->RemoveDuiDialog(dialog);
  return result;
}

// ---- device identity -------------------------------------------------------------------

void CTQApp::MakeMachineKey() {
  // The values are read as UTF-16 and stay so: nothing here depends on the
  // process locale, which the running threads share. This system has no
  // product key; the key carries the hardware id and the machine's id.
  const CString productKey;
  const CString machineGuid = ReadMachineValue(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Cryptography", u"MachineGuid");
  const CString key = startup::MachineKeyText(productKey, GetLocalEnvironment().hardwareId, machineGuid);
  // The texts are copied, changed in one field and set back whole; a fresh object would wipe the
  // fields PublishVersions filled.
  BAStartupTexts texts = GetBAStartupTexts();
  texts.machineKey = key;
  SetBAStartupTexts(texts);
  CString file;
  file.Format(u"%s\\USER\\SET\\UserEnvir.ini", m_strProgramFolder.GetString());
  ::WritePrivateProfileStringW(u"ComputerKey", u"key", key, file);
  // The same key goes to three places: the startup texts, the ini file and the platform record. A
  // change to how it is made must reach all of them.
  PlatformRecord().machineKey = key;
}
