// The popup services core reaches through DuiControlServices: the "menu:"
// action's menu, the tray menu, the skin chooser and the quantity popup. Every opener sets autoclose to 0 while
// the menu is loaded and created, shows it and sets autoclose back to 1; a
// menu that does not load never had a window and is freed here.
#include "dui/advanced/popup_services.h"

#include "dui/advanced/dui_menu.h"
#include "dui/advanced/skin_popups.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"

namespace {

// The top edge a tray menu keeps from the screen's top.
constexpr int kTrayMenuTopMargin = 10;
// The skin chooser's top-left lies this far left of the skin button.
constexpr int kSkinPopupLeftShift = 95;

HWND LoadMenuForControl(CControlBase* owner, const CString& name, CDlgBase* dialog, POINT screen, UINT message) {
  auto* menu = new CDuiMenu(DuiSystem::Instance()->GetDefaultFont(u""), 14, 0);
  menu->SetAutoClose(FALSE);
  menu->SetOwnerControl(owner);
  HWND parent = dialog ? dialog->m_hWnd : (owner ? owner->GetDialogWnd() : nullptr);
  if (!menu->LoadXmlFile(name, parent, screen.x, screen.y, message) || !menu->m_hWnd) {
    menu->DetachOwner();
    delete menu;
    return nullptr;
  }
  // The caller places and shows it; showing only activates the menu, so
  // autoclose may come back now.
  menu->SetAutoClose(TRUE);
  return menu->m_hWnd;
}

void ShowTrayMenu(CDlgBase* dialog, const CString& name, CDuiHandler* handler) {
  if (!dialog || !dialog->m_hWnd) return;
  dialog->SetForegroundWindow();
  POINT cursor{};
  ::GetCursorPos(&cursor);
  auto* menu = new CDuiMenu(DuiSystem::Instance()->GetDefaultFont(u""), 14, 0);
  menu->SetAutoClose(FALSE);
  if (handler) menu->SetPopupHandler(handler);
  if (!menu->LoadXmlFile(name, dialog->m_hWnd, cursor.x, cursor.y, kDuiMenuCommandMessage) || !menu->m_hWnd) {
    delete menu;
    return;
  }
  CRect rect;
  ::GetWindowRect(menu->m_hWnd, &rect);
  rect.OffsetRect(0, -rect.Height());
  if (rect.right > ::GetSystemMetrics(SM_CXSCREEN)) rect.OffsetRect(-rect.Width(), 0);
  if (rect.top < 0) rect.OffsetRect(0, kTrayMenuTopMargin - rect.top);
  ::MoveWindow(menu->m_hWnd, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
  ::ShowWindow(menu->m_hWnd, SW_SHOW);
  menu->SetAutoClose(TRUE);
}

void ShowSkinPopup(CDlgBase* dialog, CControlBase* button) {
  if (!dialog || !button) return;
  auto* skin = new CDlgSkin;
  CRect rect = button->GetRect();
  rect.OffsetRect(-kSkinPopupLeftShift, rect.Height());
  skin->LoadXmlFile(DuiSystem::Instance()->GetXmlFile(u"dlg_skin"));
  if (!dialog->OpenDlgPopup(skin, rect, kDuiSkinPopupMessage, TRUE)) delete skin;
}

void ShowVolPopup(CControlBase* button, const CString& xml, const CString& target) {
  if (!button) return;
  auto* vol = new CDlgVol(target, {});
  vol->SetOwnerControl(button);
  vol->LoadXmlFile(xml);
  const CSize size = vol->GetPopupSize();
  // Beside the button: the reference is the button moved right by its
  // width; the popup opens towards the middle of the screen.
  CRect reference = button->GetRect();
  reference.OffsetRect(reference.Width(), 0);
  CDlgBase* dialog = button->GetParentDialog(TRUE);
  CPoint topLeft = reference.TopLeft();
  if (dialog) {
    CPoint screen = topLeft;
    ::ClientToScreen(dialog->m_hWnd, &screen);
    topLeft.x = screen.x < ::GetSystemMetrics(SM_CXFULLSCREEN) / 2 ? reference.left : reference.right - size.cx;
    topLeft.y = screen.y < ::GetSystemMetrics(SM_CYFULLSCREEN) / 2 ? reference.bottom : reference.top - size.cy;
  }
  const CRect rect(topLeft, size);
  const BOOL opened = dialog ? dialog->OpenDlgPopup(vol, rect, kDuiVolPopupMessage, FALSE)
                             : button->ShowPopup(vol, rect, kDuiVolPopupMessage, FALSE);
  if (!opened) {
    vol->DetachOwner();
    delete vol;
    return;
  }
  ::ShowWindow(vol->m_hWnd, SW_SHOW);
}

}  // namespace

void InstallPopupServices() {
  DuiControlServices services = GetDuiControlServices();
  services.loadMenu = &LoadMenuForControl;
  services.showTrayMenu = &ShowTrayMenu;
  services.showSkinPopup = &ShowSkinPopup;
  services.showVolPopup = &ShowVolPopup;
  SetDuiControlServices(services);
}
