#include "modules/quote/quote_module.h"

#include "modules/common/call_text.h"
#include "modules/common/module_testing.h"
#include "modules/quote/quote_log.h"
#include "modules/quote/quote_views.h"
#include "platform/base/systime.h"
#include "platform/mfc/wnd.h"

namespace quote_module {

ModuleState& State() {
  static ModuleState state;
  return state;
}

CString ServerTimeText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CString text;
  text.Format(u"%04d%02d%02d%02d%02d%02d%03d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
              now.wMilliseconds);
  return text;
}

namespace {

// Notes the call; true, with the answer, when a test forces it.
template <typename... Args>
bool Call(const char* name, std::intptr_t& forced, const Args&... args) {
  module_calls::Note(kModuleName, name, module_calls::CallText(args...));
  return module_calls::Forced(name, forced);
}

void KeepMainWindow(CWnd* mainWnd) {
  State().mainWnd = mainWnd;
  State().mainHwnd = mainWnd ? mainWnd->GetSafeHwnd() : nullptr;
}

// The module unloading, for the probes' journal.
struct UnloadNote {
  ~UnloadNote() { module_calls::Note(kModuleName, "unload", std::string()); }
} g_unloadNote;

}  // namespace

}  // namespace quote_module

using namespace quote_module;

extern "C" {

int TQDlg_SetVRFInfo(checkconnect::_checkConnect& record) {
  std::intptr_t forced = 0;
  if (Call("TQDlg_SetVRFInfo", forced, &record)) return static_cast<int>(forced);
  State().connection = record;
  return 1;
}

void TQDlg_SetAlertCondition(VRF::AlertCondition& conditions) {
  std::intptr_t forced = 0;
  Call("TQDlg_SetAlertCondition", forced, &conditions);
  State().alertConditions = &conditions;
}

void TQDlg_SetDuiSystem(DuiSystem* system, UINT dialogTemplateId) {
  std::intptr_t forced = 0;
  Call("TQDlg_SetDuiSystem", forced, system, dialogTemplateId);
  State().system = system;
  State().dialogTemplateId = dialogTemplateId;
}

void TQDlg_Init(CWnd* mainWnd) {
  std::intptr_t forced = 0;
  Call("TQDlg_Init", forced, mainWnd);
  KeepMainWindow(mainWnd);
  HWND hwnd = State().mainHwnd;
  if (!hwnd || !::IsWindow(hwnd)) return;
  // The receiver frees the note.
  auto* note = new CString(kStartNote);
  if (!::PostMessageW(hwnd, tqmsg::kAddPatchNote, reinterpret_cast<WPARAM>(note), 0)) delete note;
  ::PostMessageW(hwnd, tqmsg::kEndPatchNote, 0, 0);
}

void TQDlg_Finish(CWnd* mainWnd) {
  std::intptr_t forced = 0;
  Call("TQDlg_Finish", forced, mainWnd);
  KeepMainWindow(nullptr);
}

CWnd* TQDlg_GetView(CWnd* parent, LPCWSTR type, LPCWSTR param) {
  std::intptr_t forced = 0;
  if (Call("TQDlg_GetView", forced, parent, type, param)) return reinterpret_cast<CWnd*>(forced);
  ViewKind kind;
  if (!parent || !ViewKindOf(type, kind)) return nullptr;
  auto* view = new QuoteView(kind, CString(param ? param : u""));
  if (!view->CreateIn(parent->GetSafeHwnd())) {
    delete view;
    return nullptr;
  }
  return view;
}

CDuiHandler* TQDlg_GetPanelHandler(CControlBase* panel, LPCWSTR handlerName) {
  std::intptr_t forced = 0;
  if (Call("TQDlg_GetPanelHandler", forced, panel, handlerName)) return reinterpret_cast<CDuiHandler*>(forced);
  return nullptr;
}

int TQDlg_DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  std::intptr_t forced = 0;
  if (Call("TQDlg_DefWindowProc", forced, message, wParam, lParam)) return static_cast<int>(forced);
  return 0;
}

void TQDlg_OnTimer(UINT timerId) {
  std::intptr_t forced = 0;
  Call("TQDlg_OnTimer", forced, timerId);
}

void TQDlg_SetDlgBuilder(IDuiDialogBuilder* builder) {
  std::intptr_t forced = 0;
  Call("TQDlg_SetDlgBuilder", forced, builder);
  State().builder = builder;
}

bool TQDlg_SaveLayoutSetting(CDuiPanel* layout) {
  std::intptr_t forced = 0;
  if (Call("TQDlg_SaveLayoutSetting", forced, layout)) return forced != 0;
  return false;
}

bool TQDlg_LoadLayoutSetting(CDuiPanel* layout) {
  std::intptr_t forced = 0;
  if (Call("TQDlg_LoadLayoutSetting", forced, layout)) return forced != 0;
  return false;
}

void TQDlg_ControlFUZZYVIew(CDuiEdit* edit, int value1, int value2) {
  std::intptr_t forced = 0;
  Call("TQDlg_ControlFUZZYVIew", forced, edit, value1, value2);
}

void* TQDlg_GetAllStockProfile() {
  std::intptr_t forced = 0;
  if (Call("TQDlg_GetAllStockProfile", forced)) return reinterpret_cast<void*>(forced);
  return nullptr;
}

CString TQDlg_GetStockMarketType(CString code) {
  std::intptr_t forced = 0;
  // A probe's forced answer is the address of the type text.
  if (Call("TQDlg_GetStockMarketType", forced, code) && forced) return CString(reinterpret_cast<const char16_t*>(forced));
  return CString();
}

int TQDlg_CreateDialog(UINT message, WPARAM wParam, LPARAM lParam) {
  std::intptr_t forced = 0;
  if (Call("TQDlg_CreateDialog", forced, message, wParam, lParam)) return static_cast<int>(forced);
  return 0;
}

void TQDlg_SetSystemInfo(tqsystem::_systemInfo info) {
  std::intptr_t forced = 0;
  Call("TQDlg_SetSystemInfo", forced, info.programVersion, info.quoteModuleVersion, info.tradeModuleVersion);
  State().systemInfo = std::move(info);
}

void TQDlg_SetAppMainWnd(CWnd* mainWnd) {
  std::intptr_t forced = 0;
  Call("TQDlg_SetAppMainWnd", forced, mainWnd);
  KeepMainWindow(mainWnd);
}

void TQDlg_WriteLog(CString text, WCHAR level, bool flag) {
  std::intptr_t forced = 0;
  Call("TQDlg_WriteLog", forced, text, level, flag);
  WriteLogLine(text, level);
}

int TQDlg_PreTranslateMessage(MSG* msg) {
  std::intptr_t forced = 0;
  if (Call("TQDlg_PreTranslateMessage", forced, msg)) return static_cast<int>(forced);
  return 0;
}

CWnd* TQDlg_FromHandlePermanent(HWND hwnd) {
  std::intptr_t forced = 0;
  if (Call("TQDlg_FromHandlePermanent", forced, hwnd)) return reinterpret_cast<CWnd*>(forced);
  return FindView(hwnd);
}

void TQDlg_OnShowMainWndDone() {
  std::intptr_t forced = 0;
  Call("TQDlg_OnShowMainWndDone", forced);
  HWND hwnd = State().mainHwnd;
  if (!hwnd || !::IsWindow(hwnd)) return;
  // The text stays the module's; the main window reads it while handling
  // the message on this same thread.
  State().serverTime = ServerTimeText();
  ::PostMessageW(hwnd, tqmsg::kServerTime, reinterpret_cast<WPARAM>(&State().serverTime), 0);
}

}  // extern "C"
