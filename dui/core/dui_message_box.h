// The framework's message box: an ordinary skinned dialog built from the
// skin's "dlg_msgbox" template, filled with the text, caption, icon and
// button group through stored control values, and run modally. The skin
// decides the look; the control names are the contract:
//   "msgbox.text"            title = the text (and pos, valign, align)
//   "msgbox.title"           title = the caption, when one is given
//   "msgbox.type.0".."9"     show = 1 for the group type & 0x0F, else 0
//   "msgbox.icon"            image = the icon skin of type & 0xF0
// Buttons named "button.ok", "button.cancel", "button.yes", "button.no" end
// it with IDOK, IDCANCEL, IDYES and IDNO; closing it gives IDCANCEL.
//
// UI thread only: the box runs a nested modal loop on the calling thread.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class CDuiObject;

// The modal result, or 0 when the skin has no "dlg_msgbox".
int DuiMessageBox(CDuiObject* anchor, const CString& text, const CString& caption = CString(), UINT type = 0,
                  int width = 0, int height = 0);
// The same, with the text's position and alignment; an empty one leaves
// the skin's value.
int DuiMessageBoxEx(CDuiObject* anchor, const CString& text, const CString& caption, UINT type, int width,
                    int height, const CString& pos, const CString& valign, const CString& align);

// The icon skin a message-box type shows.
CString DuiMessageBoxIcon(UINT type);
