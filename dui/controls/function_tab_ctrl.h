// "functabctrl" (CFunctionTabCtrl): the tab control of the split pages.
// Each tab holds one view, an XML layout that fills the tab's page, and
// only the views that are needed stay loaded: a page starts empty, is
// filled when its tab is shown, and is thrown away (replaced by a new empty
// page) when its tab is left. Before that, the view's handler may save its
// state as JSON text, which it is handed back when the view is loaded
// again.
//
// Three fixed views are loaded at once and never thrown away:
// "view_main_order", "view_stock_trade_query" and "view_fo_trade_query".
// Entering and leaving "view_main_order" is posted to the application's
// main window as 0x4D6 and 0x4D7 (wParam 0, lParam 0; nothing without a
// main window). Before a view loads, the owning dialog's tag becomes the
// view's analytics page code.
//
// An outlink tab only reports its click and runs its action; the selected
// view keeps its page.
#pragma once

#include <string>
#include <vector>

#include "dui/controls/dui_tab_ctrl.h"

class DuiXmlNode;

struct DuiTabView {
  CString tabText;         // the tab's XML element, re-parsed on every load
  CString viewName;        // "xml" of the element's first "div" child
  std::string savedState;  // JSON the view's handler wrote when last left
};

class CFunctionTabCtrl : public CDuiTabCtrl {
 public:
  static constexpr UINT kMainOrderEntered = 0x4D6;
  static constexpr UINT kMainOrderLeft = 0x4D7;

  CFunctionTabCtrl(HWND hWnd, CDuiObject* parent);
  ~CFunctionTabCtrl() override;
  static LPCWSTR GetClassNameStatic() { return u"functabctrl"; }
  // The application registers this creator for "functabctrl".
  static CControlBase* CheckAndNew(LPCWSTR tag, HWND hWnd, CDuiObject* parent);
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  BOOL Load(const DuiXmlNode& node) override;
  void RemoveTab(int index) override;
  int SelectTab(int index) override;
  BOOL SetTabView(const CString& viewFile, int index) override;
  // The function tab control's own slot.
  virtual void LoadPageContent(CControlBase* page, const DuiXmlNode& element, const CString& file);

  void SetTabImage(int index, const CString& picture);

  int GetViewCount() const { return static_cast<int>(m_vecTabView.size()); }
  const DuiTabView& GetView(int index) const { return m_vecTabView[static_cast<size_t>(index)]; }

 private:
  bool HasView(int index) const { return index >= 0 && index < GetViewCount(); }
  static bool IsFixedView(const CString& name);
  void LoadView(int index, bool setTag);
  void SetDialogTag(const CString& viewName);
  void PostToMainWindow(UINT message);
  // The handler of the page's first "div" child, or null.
  CDuiHandler* ViewHandler(CControlBase* page);
  void SaveViewState(int index);
  void RestoreViewState(int index);
  // Puts a new empty page in place of tab `index`'s page and deletes it.
  void ThrowPageAway(int index);
  CControlBase* NewEmptyPage(const CString& name, bool scroll);

  std::vector<DuiTabView> m_vecTabView;
};
