/*
 * Exports the C entry points of the trading module. The setters report the call through NoteCall
 * and then keep the pointer or id in the single ModuleState behind State(); the queries hand a
 * fixed neutral result to NeutralCall and return what it gives back. Nothing here reads the stored
 * values again, so the calls may come in any order.
 */
#include "modules/trade/trade_module.h"

#include "modules/common/module_call.h"

namespace trade_module {

// The state is built on the first call, so it is ready even for code that runs while other static
// objects are still being constructed.
ModuleState& State() {
  static ModuleState state;
  return state;
}

namespace {

// Being a namespace-scope object, it is constructed when the module loads and destroyed when the
// module is unloaded or the process exits.
const module_calls::UnloadNote g_unloadNote(kModuleName);

}  // namespace

}  // namespace trade_module

using namespace trade_module;
using module_calls::NeutralCall;
using module_calls::NoteCall;

extern "C" {

void KoPlex_SetDuiSystem(DuiSystem* system, UINT dialogTemplateId) {
  NoteCall(kModuleName, "KoPlex_SetDuiSystem", system, dialogTemplateId);
  State().system = system;
  State().dialogTemplateId = dialogTemplateId;
}

void KoPlex_Init(CWnd* mainWnd) {
  NoteCall(kModuleName, "KoPlex_Init", mainWnd);
  State().mainWnd = mainWnd;
}

// Writes the same field as KoPlex_Init, so the later of the two calls decides the window kept.
void KoPlex_SetDlgWnd(CWnd* mainWnd) {
  NoteCall(kModuleName, "KoPlex_SetDlgWnd", mainWnd);
  State().mainWnd = mainWnd;
}

// The window passed in is noted but not compared with the kept one. The builder, services and
// profile pointers stay set.
void KoPlex_Finish(CWnd* mainWnd) {
  NoteCall(kModuleName, "KoPlex_Finish", mainWnd);
  State().mainWnd = nullptr;
}

void KoPlex_SetDlgBuilder(IDuiDialogBuilder* builder) {
  NoteCall(kModuleName, "KoPlex_SetDlgBuilder", builder);
  State().builder = builder;
}

CWnd* KoPlex_GetView(CWnd* parent, LPCWSTR type, LPCWSTR param) {
  return NeutralCall<CWnd*>(kModuleName, "KoPlex_GetView", nullptr, parent, type, param);
}

CDuiHandler* KoPlex_GetPanelHandler(CControlBase* panel, LPCWSTR handlerName) {
  return NeutralCall<CDuiHandler*>(kModuleName, "KoPlex_GetPanelHandler", nullptr, panel, handlerName);
}

int KoPlex_DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return NeutralCall<int>(kModuleName, "KoPlex_DefWindowProc", 0, message, wParam, lParam);
}

void KoPlex_SetAllStockProfile(void* profile) {
  NoteCall(kModuleName, "KoPlex_SetAllStockProfile", profile);
  State().stockProfile = profile;
}

int KoPlex_GetCAExpired() {
  return NeutralCall<int>(kModuleName, "KoPlex_GetCAExpired", kNoCertificateState);
}

CString KoPlex_GetDecrypt(LPCWSTR text) {
  NoteCall(kModuleName, "KoPlex_GetDecrypt", text);
  return CString();
}

CString KoPlex_GetEncrypt(LPCWSTR text) {
  NoteCall(kModuleName, "KoPlex_GetEncrypt", text);
  return CString();
}

// The vector is left as the caller passed it, including entries already in it.
void KoPlex_GetAccount(std::vector<CUserDetailInfo>& accounts) {
  NoteCall(kModuleName, "KoPlex_GetAccount", &accounts);
}

void KoPlex_SendInventoryStock(std::string brokerId, std::string accountId, std::string userId, HWND reply) {
  NoteCall(kModuleName, "KoPlex_SendInventoryStock", brokerId, accountId, userId, reply);
}

void Dlg_SendCloudDown(std::vector<CUserDetailInfo>& accounts, CString text, HWND reply) {
  NoteCall(kModuleName, "Dlg_SendCloudDown", &accounts, text, reply);
}

void KoPlex_SetSingletonManagerInstance(CSingletonManager* manager) {
  NoteCall(kModuleName, "KoPlex_SetSingletonManagerInstance", manager);
  State().services = manager;
}

}  // extern "C"
