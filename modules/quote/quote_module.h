// The stand-in quote module ("SYS\DLL\RIDuzaz.dll"): what the shell needs of
// a quote module, and no more. It keeps what it is given; tells the main
// window that its start-up is done (a note, then "EndPatchNode": without it
// the login dialog never closes); sends the server time once the main window
// shows; hosts the views of quote_views.h; serves the custom pages' dialogs
// (quote_custom_views.h) and the main window's system bar
// (quote_system_bar.h); keeps the split pages' layouts
// (quote_layout_store.h); tells the shell's analytics log the views it shows
// (quote_analytics.h); writes its own log. Every other export gives the
// neutral answer (0, null, an empty text).
#pragma once

#include <mutex>

#include "app/plugin_abi.h"

namespace quote_module {

inline constexpr char kModuleName[] = "quote";
// The note posted with 0x4A0 when the main window first initialises.
inline constexpr char16_t kStartNote[] = u"報價模組載入完成";

// What the shell handed over. UI thread, except the log.
struct ModuleState {
  DuiSystem* system = nullptr;
  UINT dialogTemplateId = 0;
  IDuiDialogBuilder* builder = nullptr;
  CSingletonManager* services = nullptr;
  CWnd* mainWnd = nullptr;
  HWND mainHwnd = nullptr;
  checkconnect::_checkConnect connection;
  VRF::AlertCondition* alertConditions = nullptr;
  tqsystem::_systemInfo systemInfo;
  // The 0x50C text: the module's, read by the main window while handling it.
  CString serverTime;
};

ModuleState& State();

// The current local time as the 17 digits of 0x50C (YYYYMMDDhhmmssmmm).
CString ServerTimeText();

}  // namespace quote_module
