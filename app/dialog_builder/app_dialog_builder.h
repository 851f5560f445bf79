// The application's dialog builder: every skinned dialog the framework
// (DuiSystem::CreateDuiDialog) or a plug-in module creates is made here. A
// document whose root element is "rgn_dlg" becomes a region dialog
// (CRgnDlgBase) of the root's "width" and "height"; every other document,
// and one that cannot be loaded or parsed, a plain application dialog
// (CTQDlg).
//
// The start-up chain registers it with DuiSystem::SetDialogBuilder and hands
// it to both modules; it keeps no state and lives for the whole run.
#pragma once

#include "dui/core/dui_system_dialog.h"

class CAppDialogBuilder : public IDuiDialogBuilder {
 public:
  // The document by file name through the skin's file search, else the text.
  // Null only when memory is exhausted.
  IDuiSystemDialog* BuildDialog(UINT resourceId, HWND owner, BOOL activate, const CString& xmlFile,
                                const CString& xmlText) override;
};

// The process's builder.
CAppDialogBuilder& AppDialogBuilder();
