// The one rule for where Tab may stop, shared by the dialog's walk over its
// controls and a control's walk over its children.
#pragma once

#include "dui/core/control_base.h"

// Shown, enabled and marked as a tab stop; a null control never is.
inline bool DuiIsTabCandidate(CControlBase* control) {
  return control && control->IsControlVisible() && !control->GetDisable() && control->GetTabStop();
}
