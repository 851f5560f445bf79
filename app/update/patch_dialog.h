// Running the update dialog at start-up: the dialog is built from the skin
// "dlg_patch" by the framework's dialog builder (whichever the application
// registered), the handler attached to it runs the stages, and the dialog
// and the handler are removed from the framework once the modal loop ends.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class CDuiHandlerPatch;

// Takes `handler` (the framework deletes it). The modal result (1 OK, 7
// close), or 0 when the dialog could not be built.
INT_PTR RunPatchDialog(CDuiHandlerPatch* handler);
// The start-up chain's call: true only when the update ended with OK.
bool ShowPatchDialog(const CString& ownVersion);
