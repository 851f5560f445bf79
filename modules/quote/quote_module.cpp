/*
 * Receives the shell's calls on the quote module and keeps what they hand over in one shared
 * state, which later calls read. Calls with a result first let ForcedCall supply one, and a forced
 * result returns before any of the real work below it. The main window must be handed over before
 * the start-up and server time messages can be posted, since both go to the handle kept then.
 * Views, panel handlers, layouts and log lines are passed on to the module's other parts.
 */
#include "modules/quote/quote_module.h"

#include "modules/common/module_call.h"
#include "modules/quote/quote_analytics.h"
#include "modules/quote/quote_custom_views.h"
#include "modules/quote/quote_layout_store.h"
#include "modules/quote/quote_log.h"
#include "modules/quote/quote_system_bar.h"
#include "modules/quote/quote_views.h"
#include "platform/base/systime.h"
#include "platform/mfc/wnd.h"

namespace quote_module {

// Built at the first call and shared by every export; access takes no lock.
ModuleState& State() {
  static ModuleState state;
  return state;
}

// Zero padding keeps each field's place fixed: 5 March 2024, 09:07:02.045 gives
// "20240305090702045".
CString ServerTimeText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CString text;
  text.Format(u"%04d%02d%02d%02d%02d%02d%03d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
              now.wMilliseconds);
  return text;
}

namespace {

// The handle is read once, here. A window object that has no window yet leaves it null, and the
// posts below are then skipped until the window is handed over again.
void KeepMainWindow(CWnd* mainWnd) {
  State().mainWnd = mainWnd;
  State().mainHwnd = mainWnd ? mainWnd->GetSafeHwnd() : nullptr;
}

const module_calls::UnloadNote g_unloadNote(kModuleName);

}  // namespace

}  // namespace quote_module

using namespace quote_module;
using module_calls::ForcedCall;
using module_calls::NeutralCall;
using module_calls::NoteCall;

extern "C" {

int TQDlg_SetVRFInfo(checkconnect::_checkConnect& record) {
  if (int forced = 0; ForcedCall(kModuleName, "TQDlg_SetVRFInfo", forced, &record)) return forced;
  // A copy, so the caller's record may change or go afterwards.
  State().connection = record;
  return 1;
}

void TQDlg_SetAlertCondition(VRF::AlertCondition& conditions) {
  NoteCall(kModuleName, "TQDlg_SetAlertCondition", &conditions);
  // Only the address is kept: the conditions stay the caller's and must outlive any use through
  // the state.
  State().alertConditions = &conditions;
}

void TQDlg_SetDuiSystem(DuiSystem* system, UINT dialogTemplateId) {
  NoteCall(kModuleName, "TQDlg_SetDuiSystem", system, dialogTemplateId);
  State().system = system;
  State().dialogTemplateId = dialogTemplateId;
}

void TQDlg_Init(CWnd* mainWnd) {
  NoteCall(kModuleName, "TQDlg_Init", mainWnd);
  KeepMainWindow(mainWnd);
  HWND hwnd = State().mainHwnd;
  if (!hwnd || !::IsWindow(hwnd)) return;
  // The receiver frees the note.
  auto* note = new CString(kStartNote);
  // Ownership of the note passes with a successful post; after a failed one nobody else has the
  // pointer, so it is deleted here. The end message is posted second and so arrives after the
  // note.
  if (!::PostMessageW(hwnd, tqmsg::kAddPatchNote, reinterpret_cast<WPARAM>(note), 0)) delete note;
  ::PostMessageW(hwnd, tqmsg::kEndPatchNote, 0, 0);
}

void TQDlg_Finish(CWnd* mainWnd) {
  NoteCall(kModuleName, "TQDlg_Finish", mainWnd);
  // Clears pointer and handle whatever window is passed, so a later TQDlg_OnShowMainWndDone posts
  // nothing.
  KeepMainWindow(nullptr);
}

// The view comes back as a 10 by 10 child window, not yet visible: sizing and showing it are left
// to the caller.
CWnd* TQDlg_GetView(CWnd* parent, LPCWSTR type, LPCWSTR param) {
  if (CWnd* forced = nullptr; ForcedCall(kModuleName, "TQDlg_GetView", forced, parent, type, param)) return forced;
  // Has no value until ViewKindOf succeeds, so the type must be tested before it is used.
  ViewKind kind;
  if (!parent || !ViewKindOf(type, kind)) return nullptr;
  auto* view = new QuoteView(kind, CString(param ? param : u""));
  // Without a window the object is of no use to the caller; deleting it also takes it out of the
  // registry its constructor put it in.
  if (!view->CreateIn(parent->GetSafeHwnd())) {
    delete view;
    return nullptr;
  }
  // Recorded only once the window exists, so a failed creation is not counted as shown.
  RecordViewShown(kind, parent->GetSafeHwnd());
  return view;
}

CDuiHandler* TQDlg_GetPanelHandler(CControlBase* panel, LPCWSTR handlerName) {
  if (CDuiHandler* forced = nullptr; ForcedCall(kModuleName, "TQDlg_GetPanelHandler", forced, panel, handlerName))
    return forced;
  // The custom pages' dialogs and the main window's system bar; the shell
  // owns what is handed out.
  const CString name(handlerName ? handlerName : u"");
  // Null for any name but the system bar's, which lets the custom pages try the name next.
  if (CDuiHandler* bar = NewSystemBarHandler(name)) return bar;
  return NewCustomViewHandler(name);
}

int TQDlg_DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return NeutralCall<int>(kModuleName, "TQDlg_DefWindowProc", 0, message, wParam, lParam);
}

void TQDlg_OnTimer(UINT timerId) {
  NoteCall(kModuleName, "TQDlg_OnTimer", timerId);
}

void TQDlg_SetDlgBuilder(IDuiDialogBuilder* builder) {
  NoteCall(kModuleName, "TQDlg_SetDlgBuilder", builder);
  State().builder = builder;
}

bool TQDlg_SaveLayoutSetting(CDuiPanel* layout) {
  if (bool forced = false; ForcedCall(kModuleName, "TQDlg_SaveLayoutSetting", forced, layout)) return forced;
  return SaveLayout(layout);
}

bool TQDlg_LoadLayoutSetting(CDuiPanel* layout) {
  if (bool forced = false; ForcedCall(kModuleName, "TQDlg_LoadLayoutSetting", forced, layout)) return forced;
  return LoadLayout(layout);
}

void TQDlg_ControlFUZZYVIew(CDuiEdit* edit, int value1, int value2) {
  NoteCall(kModuleName, "TQDlg_ControlFUZZYVIew", edit, value1, value2);
}

void* TQDlg_GetAllStockProfile() {
  return NeutralCall<void*>(kModuleName, "TQDlg_GetAllStockProfile", nullptr);
}

CString TQDlg_GetStockMarketType(CString code) {
  // A probe's forced answer is the address of the type text.
  const char16_t* forced = nullptr;
  // A forced answer with a null address falls through to the empty text, as no CString is built
  // from it.
  if (ForcedCall(kModuleName, "TQDlg_GetStockMarketType", forced, code) && forced) return CString(forced);
  return CString();
}

int TQDlg_CreateDialog(UINT message, WPARAM wParam, LPARAM lParam) {
  return NeutralCall<int>(kModuleName, "TQDlg_CreateDialog", 0, message, wParam, lParam);
}

void TQDlg_SetSystemInfo(tqsystem::_systemInfo info) {
  NoteCall(kModuleName, "TQDlg_SetSystemInfo", info.programVersion, info.quoteModuleVersion, info.tradeModuleVersion);
  // Moved only after the note above has read the versions; info must not be read past this line.
  State().systemInfo = std::move(info);
}

void TQDlg_SetAppMainWnd(CWnd* mainWnd) {
  NoteCall(kModuleName, "TQDlg_SetAppMainWnd", mainWnd);
  KeepMainWindow(mainWnd);
}

// The flag is noted but has no effect on the line written.
void TQDlg_WriteLog(CString text, WCHAR level, bool flag) {
  NoteCall(kModuleName, "TQDlg_WriteLog", text, level, flag);
  WriteLogLine(text, level);
}

int TQDlg_PreTranslateMessage(MSG* msg) {
  return NeutralCall<int>(kModuleName, "TQDlg_PreTranslateMessage", 0, msg);
}

CWnd* TQDlg_FromHandlePermanent(HWND hwnd) {
  if (CWnd* forced = nullptr; ForcedCall(kModuleName, "TQDlg_FromHandlePermanent", forced, hwnd)) return forced;
  // Finds only this module's live views; a null or foreign handle gives null.
  return FindView(hwnd);
}

void TQDlg_OnShowMainWndDone() {
  NoteCall(kModuleName, "TQDlg_OnShowMainWndDone");
  HWND hwnd = State().mainHwnd;
  // The handle may be null, or its window gone, by the time this is called.
  if (!hwnd || !::IsWindow(hwnd)) return;
  // The text stays the module's; the main window reads it while handling
  // the message on this same thread.
  State().serverTime = ServerTimeText();
  ::PostMessageW(hwnd, tqmsg::kServerTime, reinterpret_cast<WPARAM>(&State().serverTime), 0);
}

}  // extern "C"
