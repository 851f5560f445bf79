// The end of a function tab's drag: dropped on the layout it loads its view
// there (the framework's drop); dropped anywhere else the view is torn off
// into a window of its own.
#include "app/dialog/tq_dlg.h"

#include "dui/core/dui_system.h"

namespace {

// The fixed views have windows of their own, made once from their skin
// entry and shown again afterwards.
struct FixedView {
  const char16_t* view;
  const char16_t* window;    // the window's dialog name
  const char16_t* template_;  // its skin entry
};
constexpr FixedView kFixedViews[] = {
    {u"view_main_order", u"Win_Stock_order", u"win_stock_order"},
    {u"view_stock_trade_query", u"Win_stock_trade_query", u"win_stock_trade_query"},
    {u"view_fo_trade_query", u"Win_fo_trade_query", u"win_fo_trade_query"},
};

// A floating window made by ShowDuiDialog with this value is placed by the
// framework's cascade.
constexpr int kFloatingPlacement = 999;

}  // namespace

void CTQDlg::EndDragControl() { DropDraggedView(); }

void CTQDlg::DropDraggedView() {
  // Handlers run below and may end the drag's control: work on copies.
  const DuiControlDrag& drag = GetControlDrag();
  const bool moving = drag.IsMoving();
  const CPoint last = drag.GetLastPoint();
  const CString content = drag.GetDialog();
  const CString view = drag.GetText1();
  const CString type = drag.GetText2();

  DuiSystem::Instance()->CallDuiHandler(0, u"visibleRect", 0, 0, 0);
  if (moving && !DropOnControlAtPoint(last.x, last.y, view, type)) TearOffView(view, content);

  m_controlDrag.Reset();
  for (const DuiWeakRef<CControlBase>& ref : DuiWeakSnapshot(m_vecControl)) {
    if (CControlBase* control = ref) control->NotifyShowWindows();
    if (CControlBase* control = ref) control->UpdateControl(TRUE);
  }
}

void CTQDlg::TearOffView(const CString& viewName, const CString& content) {
  DuiSystem* dui = DuiSystem::Instance();
  for (const FixedView& fixed : kFixedViews) {
    if (viewName != fixed.view) continue;
    if (CDlgBase* open = dui->GetDuiDialog(fixed.window)) {
      open->ShowWindow(SW_SHOWNORMAL);
      open->SetFocus();
      return;
    }
    dui->ShowDuiDialog(fixed.template_, static_cast<CDuiObject*>(this), fixed.window, FALSE, kFloatingPlacement);
    return;
  }
  if (content.IsEmpty()) return;
  // Once the window exists its root panel carries the view's name.
  const CString name = viewName;
  dui->ShowDuiDialog(content, static_cast<CDuiObject*>(this), CString(), FALSE, kFloatingPlacement,
                     [name](IDuiSystemDialog* dialog) {
                       CDlgBase* window = dialog ? dialog->GetSystemDlgBase() : nullptr;
                       if (!window || name.IsEmpty()) return;
                       for (CControlBase* control : window->GetBodyControls()) {
                         if (!control->MatchClassName(u"div")) continue;
                         control->SetName(name);
                         return;
                       }
                     });
}
