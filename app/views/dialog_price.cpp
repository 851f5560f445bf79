#include "app/views/dialog_price.h"

#include "dui/core/dui_system.h"

namespace {

// The control message that comes with every pointer move: not logged.
constexpr UINT kUnloggedMessage = 7;

}  // namespace

CDialogPrice::CDialogPrice(const CRect& target, CDlgBase* dialog) : m_pDialog(dialog), m_rcTarget(target) {}

CDialogPrice::~CDialogPrice() = default;

void CDialogPrice::OnInit() {
  CDlgBase* dialog = m_pDialog;
  if (!dialog) dialog = dynamic_cast<CDlgBase*>(GetDuiObject());
  if (!dialog || !dialog->GetSafeHwnd() || m_rcTarget.IsRectEmpty()) return;
  ::MoveWindow(dialog->GetSafeHwnd(), m_rcTarget.left, m_rcTarget.top, m_rcTarget.Width(), m_rcTarget.Height(),
               TRUE);
  dialog->Invalidate(TRUE);
}

LRESULT CDialogPrice::OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (const LRESULT handled = CDuiHandler::OnDuiMessage(uID, strName, uMsg, wParam, lParam)) return handled;
  if (uMsg != kUnloggedMessage)
    DuiSystem::LogEvent(1, u"%s::OnDuiMessage:uID=%d, name=%s, msg=%d, wParam=%d, lParam=%d", u"CDialogPrice",
                        static_cast<int>(uID), strName.GetString(), static_cast<int>(uMsg), static_cast<int>(wParam),
                        static_cast<int>(lParam));
  return 0;
}
