/*
 * Keeps the main window's process-wide state and its links to the application in function-local
 * statics, each built on first use. The other functions read these and choose a route: a linked
 * callback or record first, a built-in substitute when the link is empty. Log lines and the
 * connection hand-over also depend on the quote module having loaded and offering the export.
 */
#include "app/main/main_state.h"

#include "api/check_connect.h"
#include "app/main/main_links.h"
#include "app/module/module_host.h"
#include "foundation/app_log.h"
#include "net/ba_socket_manager.h"
#include "platform/mfc/winapp.h"
#include "platform/mfc/wnd.h"

namespace {

MainWindowLinks& StoredMainWindowLinks() {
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

void SetMainWindowLinks(MainWindowLinks links) { StoredMainWindowLinks() = std::move(links); }
const MainWindowLinks& GetMainWindowLinks() { return StoredMainWindowLinks(); }

CWnd* AppMainWindow() {
  if (StoredMainWindowLinks().appMainWindow) return StoredMainWindowLinks().appMainWindow();
  return AfxGetMainWnd();
}

HWND AppMainWindowHandle() {
  CWnd* window = AppMainWindow();
  return window ? window->GetSafeHwnd() : nullptr;
}

checkconnect::_checkConnect& MainConnectionRecord() {
  static checkconnect::_checkConnect own;
  // Chosen anew on each call: what was written to the own record before a record is linked is not
  // carried over.
  return StoredMainWindowLinks().connectionRecord ? *StoredMainWindowLinks().connectionRecord : own;
}

void PassMainConnectionRecord() {
  if (StoredMainWindowLinks().passConnectionState) {
    StoredMainWindowLinks().passConnectionState();
    return;
  }
  if (const QuoteModuleExports* quote = GetModuleHost().Quote(); quote && quote->SetVRFInfo)
    quote->SetVRFInfo(MainConnectionRecord());
}
