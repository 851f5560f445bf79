/*
 * Fills the skin's message box template through stored control values and runs it modally.
 * DuiMessageBox forwards to DuiMessageBoxEx with empty position and alignment texts. That one
 * creates the dialog, stores texts, button group, icon and size, waits in DoModal and then gives
 * the dialog up.
 */
#include "dui/core/dui_message_box.h"

#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"

CString DuiMessageBoxIcon(UINT type) {
  // Type 0x34 masks to 0x30, the warning icon; its low digit 4 picks the button group in
  // DuiMessageBoxEx.
  switch (type & 0xF0) {
    case 0x10: return u"skin:IDB_ICON_ERROR";
    case 0x20: return u"skin:IDB_ICON_QUESTION";
    case 0x30: return u"skin:IDB_ICON_WARN";
    case 0x40: return u"skin:IDB_ICON_INFO";
    default: return u"skin:IDB_ICON_CHECK";
  }
}

int DuiMessageBoxEx(CDuiObject* anchor, const CString& text, const CString& caption, UINT type, int width,
                    int height, const CString& pos, const CString& valign, const CString& align) {
  DuiSystem* dui = DuiSystem::Instance();
  IDuiSystemDialog* created =
      dui->CreateDuiDialog(u"dlg_msgbox", anchor, CString(), TRUE, 0, TRUE, TRUE, 0, CString());
  CDlgBase* box = created ? created->GetSystemDlgBase() : nullptr;
  if (!box) {
    if (created) dui->RemoveDuiDialog(created);
    DuiSystem::LogEvent(4, u"Message box: the skin has no \"dlg_msgbox\" template");
    return 0;
  }
  box->SetControlValue(u"msgbox.text", u"title", text);
  if (!pos.IsEmpty()) box->SetControlValue(u"msgbox.text", u"pos", pos);
  if (!valign.IsEmpty()) box->SetControlValue(u"msgbox.text", u"valign", valign);
  if (!align.IsEmpty()) box->SetControlValue(u"msgbox.text", u"align", align);
  if (!caption.IsEmpty()) box->SetControlValue(u"msgbox.title", u"title", caption);
  const UINT group = type & 0x0F;
  // The unwanted groups are set to "0" as well, so at most one shows; a group from 10 to 15
  // matches none and hides them all.
  for (UINT i = 0; i <= 9; ++i) {
    CString name;
    name.Format(u"msgbox.type.%u", i);
    box->SetControlValue(name, u"show", i == group ? u"1" : u"0");
  }
  box->SetControlValue(u"msgbox.icon", u"image", DuiMessageBoxIcon(type));
  CString number;
  if (width != 0) {
    number.Format(u"%d", width);
    box->SetControlValue(CString(), u"width", number);
  }
  if (height != 0) {
    number.Format(u"%d", height);
    box->SetControlValue(CString(), u"height", number);
  }
  // The values must be stored before this call, which blocks until the box closes. The result is
  // kept in a local because the box is given up next.
  const INT_PTR result = box->DoModal();
  // A box whose window could not be made reports that, not a button.
  if (!dui->RemoveDuiDialog(created)) delete box;
  return result < 0 ? 0 : static_cast<int>(result);
}

int DuiMessageBox(CDuiObject* anchor, const CString& text, const CString& caption, UINT type, int width,
                  int height) {
  return DuiMessageBoxEx(anchor, text, caption, type, width, height, CString(), CString(), CString());
}
