#include "dui/core/dlg_base_tooltip.h"

#include "dui/core/control_base.h"

void DuiDialogTooltip::Create(HWND dialog) { m_hDialog = dialog; }

void DuiDialogTooltip::Destroy() {
  Clear();
  m_hDialog = nullptr;
}

void DuiDialogTooltip::RelayEvent(const MSG&) {}

void DuiDialogTooltip::Show(CControlBase* owner, const CString& text, const CRect& rect, BOOL useOwnerWidth,
                            int width) {
  Clear();
  if (text.IsEmpty()) return;
  m_nMaxWidth = 0;
  if (useOwnerWidth && owner) m_nMaxWidth = owner->GetRect().Width();
  if (width > 0) m_nMaxWidth = width;
  m_strText = text;
  m_rc = rect;
  m_bActive = TRUE;
  m_owner = owner;
  m_bHasOwner = owner != nullptr;
  m_nOwnerId = owner ? static_cast<int>(owner->GetID()) : 0;
}

void DuiDialogTooltip::Clear() {
  m_strText.Empty();
  m_rc.SetRectEmpty();
  m_bActive = FALSE;
  m_owner = nullptr;
  m_bHasOwner = false;
}

void DuiDialogTooltip::ForgetGoneOwner() {
  if (m_bHasOwner && !m_owner) Clear();
}
