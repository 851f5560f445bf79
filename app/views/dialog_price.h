// CDialogPrice: the handler of the quotes-detail window the main window
// opens next to a product. It puts the window at the rectangle the main
// window computed (screen co-ordinates) and logs the control messages it
// does not handle. It lives as long as that modal window.
#pragma once

#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_weak_ref.h"

class CDialogPrice : public CDuiHandler {
 public:
  CDialogPrice() = default;
  // `dialog`: the quotes-detail window; `target`: where it goes, or an
  // empty rectangle to leave it where the skin put it.
  CDialogPrice(const CRect& target, CDlgBase* dialog);
  ~CDialogPrice() override;
  void OnInit() override;
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  void SetCode(const CString& code) { m_strCode = code; }
  const CString& GetCode() const { return m_strCode; }
  const CRect& GetTargetRect() const { return m_rcTarget; }

 private:
  CString m_strCode;  // the product shown
  DuiWeakRef<CDlgBase> m_pDialog;
  CRect m_rcTarget = CRect(0, 0, 0, 0);
};
