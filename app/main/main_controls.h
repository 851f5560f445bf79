// Look-ups of the main window's controls: by name in the body and in the
// title area (the system bar, the toolbar and the caption buttons live in
// the skin's <base>), at any depth.
#pragma once

#include "platform/mfc/cstring.h"

class CControlBase;
class CDlgBase;

CControlBase* FindDialogControl(CDlgBase* dialog, const CString& name);
// Sets the control's title when it carries one.
void SetControlTitle(CControlBase* control, const CString& title);
