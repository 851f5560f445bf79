/*
 * Creates the update dialog, joins it to its handler, runs both modally and reduces the result to
 * whether the update ended with OK.
 */
#include "app/update/patch_dialog.h"

#include "app/update/patch_handler.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"

INT_PTR RunPatchDialog(CDuiHandlerPatch* handler) {
  DuiSystem* dui = DuiSystem::Instance();
  IDuiSystemDialog* dialog = dui->CreateDuiDialog(u"dlg_patch", nullptr, CString(), TRUE, 0, TRUE, TRUE, 0, CString());
  CDlgBase* base = dialog ? dialog->GetSystemDlgBase() : nullptr;
  if (base == nullptr) {
    if (dialog != nullptr && !dui->RemoveDuiDialog(dialog)) delete dialog;
    // The handler has not been registered yet, so nobody else would delete it.
    delete handler;
    return 0;
  }
  handler->SetDialog(base);
  // OnInit runs when the dialog's window is made, once its controls exist.
  dui->RegisterHandler(dialog->GetSystemObject(), handler, CString(), FALSE);
  const INT_PTR result = dialog->RunSystemModal();
  dui->RemoveDuiDialog(dialog);
  dui->RemoveDuiHandler(handler);
  return result;
}

bool ShowPatchDialog(const CString& ownVersion) {
  auto* handler = new CDuiHandlerPatch;
  handler->SetOwnVersion(ownVersion);
  // A dialog that could not be built returns 0 and so counts as not updated.
  return RunPatchDialog(handler) == CDuiHandlerPatch::kResultOk;
}
