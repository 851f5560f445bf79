/*
 * Finds a dialog's control by name, first through the dialog's own look-up and then through its
 * base controls and areas, and sets titles.
 */
#include "app/main/main_controls.h"

#include "dui/core/control_base_font.h"
#include "dui/core/dlg_base.h"

// Gives null for a null dialog or an unknown name.
CControlBase* FindDialogControl(CDlgBase* dialog, const CString& name) {
  if (!dialog) return nullptr;
  if (CControlBase* control = dialog->GetControl(name)) return control;
  for (const auto* list : {&dialog->GetBaseControls(), &dialog->GetBaseAreas()}) {
    for (CControlBase* control : *list) {
      if (control->GetName() == name) return control;
      if (CControlBase* found = control->GetControlByName(name)) return found;
    }
  }
  return nullptr;
}

void SetControlTitle(CControlBase* control, const CString& title) {
  if (auto* font = dynamic_cast<CControlBaseFont*>(control)) font->SetTitle(title);
}
