/*
 * Keeps a single tool in a single tooltip window and passes it from control to control: Show first
 * clears the old tip, then adds the new one. Until Create has made the window, events are dropped,
 * Show sets no tip and the getters return empty values.
 */
#include "dui/core/dlg_base_tooltip.h"

#include "dui/core/control_base.h"

void DuiDialogTooltip::Create(HWND dialog) {
  m_hDialog = dialog;
  if (!m_tip.GetSafeHwnd() && ::IsWindow(dialog)) m_tip.Create(Dialog());
}

void DuiDialogTooltip::Destroy() {
  Clear();
  // The window system takes an owned tip down with the dialog's window; one
  // still standing goes here.
  if (m_tip.GetSafeHwnd()) m_tip.DestroyWindow();
  m_hDialog = nullptr;
}

void DuiDialogTooltip::RelayEvent(const MSG& msg) {
  if (!m_tip.GetSafeHwnd()) return;
  MSG copy = msg;
  m_tip.RelayEvent(&copy);
}

void DuiDialogTooltip::Show(CControlBase* owner, const CString& text, const CRect& rect, BOOL useOwnerWidth,
                            int width) {
  Clear();
  if (text.IsEmpty() || !m_tip.GetSafeHwnd()) return;
  if (useOwnerWidth && owner) m_tip.SetMaxTipWidth(owner->GetRect().Width());
  // Set after the owner's width, so a positive width replaces it.
  if (width > 0) m_tip.SetMaxTipWidth(width);
  m_tip.AddTool(Dialog(), text, rect, kToolId);
  m_tip.Activate(TRUE);
  m_bActive = TRUE;
  m_owner = owner;
  // A weak reference that went null looks like one never set; this flag lets ForgetGoneOwner tell
  // the two apart.
  m_bHasOwner = owner != nullptr;
  m_nOwnerId = owner ? static_cast<int>(owner->GetID()) : 0;
}

void DuiDialogTooltip::Clear() {
  if (m_tip.GetSafeHwnd()) {
    m_tip.DelTool(Dialog(), kToolId);
    m_tip.Activate(FALSE);
  }
  // m_nOwnerId is left as it is and still names the last control asked for.
  m_bActive = FALSE;
  m_owner = nullptr;
  m_bHasOwner = false;
}

void DuiDialogTooltip::ForgetGoneOwner() {
  if (m_bHasOwner && !m_owner) Clear();
}

CString DuiDialogTooltip::GetText() const {
  CString text;
  if (m_tip.GetSafeHwnd()) m_tip.GetText(text, Dialog(), kToolId);
  return text;
}

CRect DuiDialogTooltip::GetRect() const {
  TTTOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = m_hDialog;
  info.uId = kToolId;
  if (!m_tip.GetSafeHwnd() || !m_tip.SendMessage(TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)))
    return CRect();
  return CRect(info.rect);
}

int DuiDialogTooltip::GetMaxWidth() const {
  const int width = m_tip.GetSafeHwnd() ? m_tip.GetMaxTipWidth() : 0;
  // The tooltip control answers -1 while no width is set.
  return width < 0 ? 0 : width;
}
