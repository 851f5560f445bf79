#include "modules/trade/trade_module.h"

#include "modules/common/call_text.h"
#include "modules/common/module_testing.h"

namespace trade_module {

ModuleState& State() {
  static ModuleState state;
  return state;
}

namespace {

template <typename... Args>
bool Call(const char* name, std::intptr_t& forced, const Args&... args) {
  module_calls::Note(kModuleName, name, module_calls::CallText(args...));
  return module_calls::Forced(name, forced);
}

struct UnloadNote {
  ~UnloadNote() { module_calls::Note(kModuleName, "unload", std::string()); }
} g_unloadNote;

}  // namespace

}  // namespace trade_module

using namespace trade_module;

extern "C" {

void KoPlex_SetDuiSystem(DuiSystem* system, UINT dialogTemplateId) {
  std::intptr_t forced = 0;
  Call("KoPlex_SetDuiSystem", forced, system, dialogTemplateId);
  State().system = system;
  State().dialogTemplateId = dialogTemplateId;
}

void KoPlex_Init(CWnd* mainWnd) {
  std::intptr_t forced = 0;
  Call("KoPlex_Init", forced, mainWnd);
  State().mainWnd = mainWnd;
}

void KoPlex_SetDlgWnd(CWnd* mainWnd) {
  std::intptr_t forced = 0;
  Call("KoPlex_SetDlgWnd", forced, mainWnd);
  State().mainWnd = mainWnd;
}

void KoPlex_Finish(CWnd* mainWnd) {
  std::intptr_t forced = 0;
  Call("KoPlex_Finish", forced, mainWnd);
  State().mainWnd = nullptr;
}

void KoPlex_SetDlgBuilder(IDuiDialogBuilder* builder) {
  std::intptr_t forced = 0;
  Call("KoPlex_SetDlgBuilder", forced, builder);
  State().builder = builder;
}

CWnd* KoPlex_GetView(CWnd* parent, LPCWSTR type, LPCWSTR param) {
  std::intptr_t forced = 0;
  if (Call("KoPlex_GetView", forced, parent, type, param)) return reinterpret_cast<CWnd*>(forced);
  return nullptr;
}

CDuiHandler* KoPlex_GetPanelHandler(CControlBase* panel, LPCWSTR handlerName) {
  std::intptr_t forced = 0;
  if (Call("KoPlex_GetPanelHandler", forced, panel, handlerName)) return reinterpret_cast<CDuiHandler*>(forced);
  return nullptr;
}

int KoPlex_DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  std::intptr_t forced = 0;
  if (Call("KoPlex_DefWindowProc", forced, message, wParam, lParam)) return static_cast<int>(forced);
  return 0;
}

void KoPlex_SetAllStockProfile(void* profile) {
  std::intptr_t forced = 0;
  Call("KoPlex_SetAllStockProfile", forced, profile);
  State().stockProfile = profile;
}

int KoPlex_GetCAExpired() {
  std::intptr_t forced = 0;
  if (Call("KoPlex_GetCAExpired", forced)) return static_cast<int>(forced);
  return kNoCertificateState;
}

CString KoPlex_GetDecrypt(LPCWSTR text) {
  std::intptr_t forced = 0;
  Call("KoPlex_GetDecrypt", forced, text);
  return CString();
}

CString KoPlex_GetEncrypt(LPCWSTR text) {
  std::intptr_t forced = 0;
  Call("KoPlex_GetEncrypt", forced, text);
  return CString();
}

void KoPlex_GetAccount(std::vector<CUserDetailInfo>& accounts) {
  std::intptr_t forced = 0;
  Call("KoPlex_GetAccount", forced, &accounts);
}

void KoPlex_SendInventoryStock(std::string brokerId, std::string accountId, std::string userId, HWND reply) {
  std::intptr_t forced = 0;
  Call("KoPlex_SendInventoryStock", forced, brokerId, accountId, userId, reply);
}

void Dlg_SendCloudDown(std::vector<CUserDetailInfo>& accounts, CString text, HWND reply) {
  std::intptr_t forced = 0;
  Call("Dlg_SendCloudDown", forced, &accounts, text, reply);
}

void KoPlex_SetSingletonManagerInstance(CSingletonManager* manager) {
  std::intptr_t forced = 0;
  Call("KoPlex_SetSingletonManagerInstance", forced, manager);
  State().services = manager;
}

}  // extern "C"
