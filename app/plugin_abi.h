// The boundary between the shell and its two plug-in modules: the quote
// module ("SYS\DLL\RIDuzaz.dll") and the trading module
// ("SYS\DLL\KoPlex.dll"). A module exports the functions declared below as
// plain extern "C" names; the shell looks them up by the decorated names of
// app/module/module_host.cpp, which the platform loader retries undecorated.
//
// Shell and modules share one platform layer and one framework (shared
// libraries), so DuiSystem::Instance(), the window system, the timers and
// GetSingletonManager() are the same objects on both sides, and framework
// types (CString, CWnd, CDuiHandler, ...) may cross as they are.
//
// Threads: every export is called on the UI thread. A module answers on that
// thread or by posting one of the messages of the protocol below to the main
// window (never by sending from another thread).
//
// Ownership, export by export:
// - Pointers the shell passes (DuiSystem, IDuiDialogBuilder,
//   CSingletonManager, the main window CWnd, the records by reference) stay
//   the shell's; they live until TQDlg_Finish / KoPlex_Finish (the records
//   and services: for the whole run). A module keeps them, never frees them.
// - A view window from *_GetView is a child of the parent given, hosted by
//   the shell's "myview" control. Without "user_delete" the object is the
//   shell's: it destroys the window and deletes the object when the control
//   goes. With "user_delete" "1" it stays the module's: the shell posts
//   WM_CLOSE when the control goes; the object must live while its window
//   does, and once the window is gone the shell never touches the object
//   again (it checks IsWindow before it posts to a view).
// - A handler from *_GetPanelHandler passes to the framework: the shell adds
//   it to the runtime's handler list, which deletes it.
// - Texts returned by value (CString) are the caller's copies.
// - *_DefWindowProc and TQDlg_CreateDialog answer nonzero when they handled
//   the message; objects the message carries then belong to the module.
#pragma once

#include <string>
#include <vector>

#include "api/check_connect.h"
#include "api/telegrams.h"
#include "dui/core/dui_system_dialog.h"
#include "foundation/vrf_record.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"
#include "platform/user/messages.h"

class CControlBase;
class CDuiEdit;
class CDuiHandler;
class CDuiPanel;
class CSingletonManager;
class CWnd;
class DuiSystem;

namespace tqsystem {

// Handed to TQDlg_SetSystemInfo by value once at start-up.
struct _systemInfo {
  CString programVersion;      // the shell's ProductVersion
  CString quoteModuleVersion;  // empty when unknown
  CString tradeModuleVersion;  // empty when the trading module is not loaded
};

}  // namespace tqsystem

// One trading account as the trading module fills it (KoPlex_GetAccount).
// Narrow texts in the trading module's code page.
class CUserDetailInfo {
 public:
  std::string type;         // "S" securities, "F" futures, others skipped by the shell
  std::string brokerId;     // broker branch code
  std::string accountId;    // account number at that branch
  std::string accountName;  // holder's name as the broker shows it
  std::string userId;       // holder's identity number
  std::string category;     // the broker's account category text
};

// What message 0x4FA fills and 0x4FB carries: six narrow texts of one
// account, in the order of CUserDetailInfo (type first).
struct AccountSummary {
  static constexpr int kFieldCount = 6;
  std::string fields[kFieldCount];
};
using AccountSummaryList = std::vector<AccountSummary>;

// Application messages shared with the modules: numbers fixed, never
// renumbered. "heap" objects are made with new by the sender and deleted by
// the receiver.
namespace tqmsg {
inline constexpr UINT kAddPatchNote = 0x4A0;   // wParam heap CString (receiver frees), lParam any
inline constexpr UINT kEndPatchNote = 0x4A7;   // "EndPatchNode": the module finished its start-up
inline constexpr UINT kAccountSummaries = 0x4FA;  // wParam AccountSummaryList* (sender's, filled)
inline constexpr UINT kSendInventoryStock = 0x4FB;  // wParam heap AccountSummary, lParam HWND
inline constexpr UINT kServerTime = 0x50C;     // wParam const CString* of 17 digits, sender's
inline constexpr UINT kFocusView = 0x521;      // wParam the HWND of a view: DUI focus to its control
inline constexpr UINT kErrorBox = 0x548;       // wParam heap CString or 0 (receiver frees)
// Sent only (SendMessage): the receiver writes through the pointers.
inline constexpr UINT kVrfTcpState = 0x556;    // wParam BYTE* connected, lParam SVRFServerEntry*
inline constexpr UINT kKestoTcpState = 0x562;  // as 0x556, member-centre connection
}  // namespace tqmsg

// Dialog template id handed to *_SetDuiSystem: the framework's one dialog
// template, on which skinned dialogs are created.
inline constexpr UINT kDuiDialogTemplateId = 102;

extern "C" {

// ---- quote module, in look-up order ----
// Called after every change of the record; result ignored.
int TQDlg_SetVRFInfo(checkconnect::_checkConnect& record);
void TQDlg_SetAlertCondition(VRF::AlertCondition& conditions);
void TQDlg_SetDuiSystem(DuiSystem* system, UINT dialogTemplateId);
// The main window's first initialisation.
void TQDlg_Init(CWnd* mainWnd);
// The main window ends: the module releases its windows.
void TQDlg_Finish(CWnd* mainWnd);
// A child window of `parent` for the view type, or null: not this module's.
CWnd* TQDlg_GetView(CWnd* parent, LPCWSTR type, LPCWSTR param);
// A new handler for the panel, or null: not this module's.
CDuiHandler* TQDlg_GetPanelHandler(CControlBase* panel, LPCWSTR handlerName);
// Nonzero: handled.
int TQDlg_DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
void TQDlg_OnTimer(UINT timerId);
void TQDlg_SetDlgBuilder(IDuiDialogBuilder* builder);
bool TQDlg_SaveLayoutSetting(CDuiPanel* layout);
bool TQDlg_LoadLayoutSetting(CDuiPanel* layout);
void TQDlg_ControlFUZZYVIew(CDuiEdit* edit, int value1, int value2);
// The module's product table; handed on unchanged to KoPlex_SetAllStockProfile.
void* TQDlg_GetAllStockProfile();
CString TQDlg_GetStockMarketType(CString code);
// Nonzero: handled.
int TQDlg_CreateDialog(UINT message, WPARAM wParam, LPARAM lParam);
void TQDlg_SetSystemInfo(tqsystem::_systemInfo info);
// The main window after a rebuild.
void TQDlg_SetAppMainWnd(CWnd* mainWnd);
// level 'M' or 'E'. Any thread.
void TQDlg_WriteLog(CString text, WCHAR level, bool flag);
int TQDlg_PreTranslateMessage(MSG* msg);
CWnd* TQDlg_FromHandlePermanent(HWND hwnd);
void TQDlg_OnShowMainWndDone();
// Called once at load, not kept by the shell.
void TQDlg_SetSingletonManagerInstance(CSingletonManager* manager);

// ---- trading module, in look-up order ----
void KoPlex_SetDuiSystem(DuiSystem* system, UINT dialogTemplateId);
void KoPlex_Init(CWnd* mainWnd);
void KoPlex_SetDlgWnd(CWnd* mainWnd);
void KoPlex_Finish(CWnd* mainWnd);
void KoPlex_SetDlgBuilder(IDuiDialogBuilder* builder);
CWnd* KoPlex_GetView(CWnd* parent, LPCWSTR type, LPCWSTR param);
CDuiHandler* KoPlex_GetPanelHandler(CControlBase* panel, LPCWSTR handlerName);
int KoPlex_DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
void KoPlex_SetAllStockProfile(void* profile);
// -1 and below: no follow-up.
int KoPlex_GetCAExpired();
CString KoPlex_GetDecrypt(LPCWSTR text);
CString KoPlex_GetEncrypt(LPCWSTR text);
// Fills the caller's vector.
void KoPlex_GetAccount(std::vector<CUserDetailInfo>& accounts);
void KoPlex_SendInventoryStock(std::string brokerId, std::string accountId, std::string userId, HWND reply);
void Dlg_SendCloudDown(std::vector<CUserDetailInfo>& accounts, CString text, HWND reply);
void KoPlex_SetSingletonManagerInstance(CSingletonManager* manager);

}  // extern "C"

// The function pointer types the shell keeps.
namespace plugin {
using SetVRFInfoFn = decltype(&TQDlg_SetVRFInfo);
using SetAlertConditionFn = decltype(&TQDlg_SetAlertCondition);
using SetDuiSystemFn = decltype(&TQDlg_SetDuiSystem);
using WindowFn = decltype(&TQDlg_Init);
using GetViewFn = decltype(&TQDlg_GetView);
using GetPanelHandlerFn = decltype(&TQDlg_GetPanelHandler);
using MessageFn = decltype(&TQDlg_DefWindowProc);
using OnTimerFn = decltype(&TQDlg_OnTimer);
using SetDlgBuilderFn = decltype(&TQDlg_SetDlgBuilder);
using LayoutFn = decltype(&TQDlg_SaveLayoutSetting);
using ControlFuzzyViewFn = decltype(&TQDlg_ControlFUZZYVIew);
using GetAllStockProfileFn = decltype(&TQDlg_GetAllStockProfile);
using GetStockMarketTypeFn = decltype(&TQDlg_GetStockMarketType);
using SetSystemInfoFn = decltype(&TQDlg_SetSystemInfo);
using WriteLogFn = decltype(&TQDlg_WriteLog);
using PreTranslateMessageFn = decltype(&TQDlg_PreTranslateMessage);
using FromHandlePermanentFn = decltype(&TQDlg_FromHandlePermanent);
using NotifyFn = decltype(&TQDlg_OnShowMainWndDone);
using SetSingletonManagerFn = decltype(&TQDlg_SetSingletonManagerInstance);
using SetAllStockProfileFn = decltype(&KoPlex_SetAllStockProfile);
using GetCAExpiredFn = decltype(&KoPlex_GetCAExpired);
using CipherFn = decltype(&KoPlex_GetDecrypt);
using GetAccountFn = decltype(&KoPlex_GetAccount);
using SendInventoryStockFn = decltype(&KoPlex_SendInventoryStock);
using SendCloudDownFn = decltype(&Dlg_SendCloudDown);
}  // namespace plugin
