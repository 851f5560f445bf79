// The split pages' stored layouts: what the user arranged on a page of the
// main window's content panel (the dividers, and whatever else its
// controls keep in the window layout JSON), one file per page in the
// user's folder (quote_user_files.h), suffix "_" + page name + ".json"
// ("..._layout_split_03.json"), holding the panel's layout JSON
// ({"layout_full": {"xml": "layout_split_03", ...}}). A file is replaced
// whole: a crash or a full disk leaves the old one. A switch does not wait
// for the disk: a power cut soon after may lose the file, and its page
// shows the skin's sizes.
//
// The shell saves the shown page before it loads another and when the main
// window ends, and asks for a page's layout right after loading it
// (TQDlg_SaveLayoutSetting, TQDlg_LoadLayoutSetting). UI thread only.
#pragma once

#include "platform/mfc/cstring.h"

class CDuiPanel;

namespace quote_module {

// The file of a page ("layout_split_03"); empty when the page or the user
// names no file.
CString LayoutFilePath(const CString& page);

// Writes the layout of the page the panel shows; true when the file was
// replaced. False, with the file left as it was, for a null or hidden
// panel, a page or user that names no file, or a failed write.
bool SaveLayout(CDuiPanel* panel);

// Applies the stored layout of the page the panel shows; true when its
// file held a JSON object. A missing or unreadable file, or anything at its
// path that is not a regular file, leaves the page as it is (the skin's
// sizes).
bool LoadLayout(CDuiPanel* panel);

}  // namespace quote_module
