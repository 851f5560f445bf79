/*
 * Picks the dialog class from the root element of the document and hands out the one builder
 * instance.
 */
#include "app/dialog_builder/app_dialog_builder.h"

#include <new>

#include "app/dialog/tq_dlg.h"
#include "app/region_dialog/rgn_dlg_base.h"
#include "app/region_dialog/rgn_dlg_root.h"

IDuiSystemDialog* CAppDialogBuilder::BuildDialog(UINT resourceId, HWND owner, BOOL activate, const CString& xmlFile,
                                                 const CString& xmlText) {
  CWnd* parent = owner ? CWnd::FromHandle(owner) : nullptr;
  RgnDlgRoot root;
  // A failed read and a non-region root share the fallback, so the size is used only after a
  // successful region read.
  if (ReadRgnDlgRoot(xmlFile, xmlText, root) && root.isRegion)
    return new (std::nothrow) CRgnDlgBase(resourceId, parent, activate, root.width, root.height);
  return new (std::nothrow) CTQDlg(resourceId, parent, activate);
}

CAppDialogBuilder& AppDialogBuilder() {
  static CAppDialogBuilder builder;
  return builder;
}
