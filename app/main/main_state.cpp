#include "app/main/main_state.h"

#include "api/check_connect.h"
#include "app/main/main_links.h"
#include "app/module/module_host.h"
#include "foundation/app_log.h"
#include "net/ba_socket_manager.h"
#include "platform/mfc/winapp.h"
#include "platform/mfc/wnd.h"

namespace {

MainWindowLinks& Links() {
  static MainWindowLinks links;
  return links;
}

}  // namespace

MainProcessState& MainState() {
  static MainProcessState state;
  return state;
}

void MainLog(const CString& text, WCHAR level, bool flag) {
  if (const QuoteModuleExports* quote = GetModuleHost().Quote(); quote && quote->WriteLog) {
    quote->WriteLog(text, level, flag);
    return;
  }
  Log_writeChar(text.GetString(), level);
}

void SetMainWindowLinks(MainWindowLinks links) { Links() = std::move(links); }
const MainWindowLinks& GetMainWindowLinks() { return Links(); }

CWnd* AppMainWindow() {
  if (Links().appMainWindow) return Links().appMainWindow();
  return AfxGetMainWnd();
}

HWND AppMainWindowHandle() {
  CWnd* window = AppMainWindow();
  return window ? window->GetSafeHwnd() : nullptr;
}

checkconnect::_checkConnect& MainConnectionRecord() {
  static checkconnect::_checkConnect own;
  return Links().connectionRecord ? *Links().connectionRecord : own;
}

void PassMainConnectionRecord() {
  if (Links().passConnectionState) {
    Links().passConnectionState();
    return;
  }
  if (const QuoteModuleExports* quote = GetModuleHost().Quote(); quote && quote->SetVRFInfo)
    quote->SetVRFInfo(MainConnectionRecord());
}
