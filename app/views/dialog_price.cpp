/*
 * Positions the dialog's window once at initialisation, then offers each control message to the
 * base handler and logs those it answers with zero.
 */
#include "app/views/dialog_price.h"

#include "app/handler_message_log.h"

CDialogPrice::CDialogPrice(const CRect& target, CDlgBase* dialog) : m_pDialog(dialog), m_rcTarget(target) {}

CDialogPrice::~CDialogPrice() = default;

void CDialogPrice::OnInit() {
  CDlgBase* dialog = m_pDialog;
  if (!dialog) dialog = dynamic_cast<CDlgBase*>(GetDuiObject());
  // A rectangle without width or height counts as empty: left 300 and right 300 leave the window
  // unmoved.
  if (!dialog || !dialog->GetSafeHwnd() || m_rcTarget.IsRectEmpty()) return;
  ::MoveWindow(dialog->GetSafeHwnd(), m_rcTarget.left, m_rcTarget.top, m_rcTarget.Width(), m_rcTarget.Height(),
               TRUE);
  dialog->Invalidate(TRUE);
}

LRESULT CDialogPrice::OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (const LRESULT handled = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return handled;
  LogHandlerMessage(this, u"CDialogPrice", uID, strName, uMsg, wParam, lParam);
  return 0;
}
