// The stand-in trading module ("SYS\DLL\KoPlex.dll"), loaded only when the
// platform id is not "VRK". It keeps what it is given and answers neutrally:
// no views, no handlers, no accounts, and a certificate state of -1 (no
// follow-up).
#pragma once

#include "app/plugin_abi.h"

namespace trade_module {

inline constexpr char kModuleName[] = "trade";
inline constexpr int kNoCertificateState = -1;

struct ModuleState {
  DuiSystem* system = nullptr;
  UINT dialogTemplateId = 0;
  IDuiDialogBuilder* builder = nullptr;
  CSingletonManager* services = nullptr;
  CWnd* mainWnd = nullptr;
  void* stockProfile = nullptr;  // the quote module's, never read
};

ModuleState& State();

}  // namespace trade_module
