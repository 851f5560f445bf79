// The quote module's custom pages: "儲存版面" keeps the main window's
// current split page under a name as one of five custom pages, and
// "自訂模式" lists them and loads one back into the main window, as a page
// switch of the toolbar does: the page shown and the page loaded go
// through the stored layouts (quote_layout_store.h).
//
// Each custom page is a file of the shell's per-user scheme in
// "<program folder>\USER\SCR\" ("W" + platform id + the last five
// characters of the user id + "_custom_<n>.json", n = 1..5; the older
// "<user id>_custom_<n>.json" while the skin keeps the old names for
// "VRK"), holding {"name": the name, "splitXml": the split page}. The
// shell enables its "自訂模式" button when one of them holds "splitXml".
//
// The handlers are the module's answers to TQDlg_GetPanelHandler; the
// shell (its runtime) owns and deletes them. UI thread only.
#pragma once

#include "platform/mfc/cstring.h"

class CDuiHandler;

namespace quote_module {

inline constexpr char16_t kSaveCustomViewHandler[] = u"DuiHandlerSaveCustomView";
inline constexpr char16_t kLoadCustomViewHandler[] = u"DuiHandlerLoadCustomView";
inline constexpr int kCustomPages = 5;

// A new handler for one of the two names above; null for any other name.
CDuiHandler* NewCustomViewHandler(const CString& name);

// The file of custom page n (1..5); empty when the user id names no file.
CString CustomPagePath(int page);

}  // namespace quote_module
