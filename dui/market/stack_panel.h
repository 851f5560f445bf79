// "stack_panel" (CDuiStackPanel): a "div" that places its visible children
// one after another, top to bottom or left to right. It writes each child's
// position text from the children's "width"/"height", the gap ("space") and
// the fill rules ("last-fill": the last child takes the rest;
// "fit-item-size": equal shares), then lets the panel lay them out. In
// centred mode (set by the owning code) a horizontal row centres its
// buttons and edits vertically. A dialog hands a stack panel its named
// control lists through IDuiControlList.
//
// "stackitem_panel" (CDuiStackItemPanel): a horizontal stack with two move
// buttons in a 30-pixel area at its right end. With "leftright" on and items
// wider than the view, the buttons scroll the items one item at a time; the
// items are drawn shifted by the scroll offset and the mouse is shifted the
// same way.
//
// Both skip in every arrangement: the panel's two scroll bars, invisible
// children and (on the item panel) the move buttons. UI thread only.
#pragma once

#include <vector>

#include "dui/controls/dui_panel.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_weak_ref.h"

class CDuiButton;

class CDuiStackPanel : public CDuiPanel, public IDuiControlList {
 public:
  enum Direction { Vertical = 0, Horizontal = 1 };

  CDuiStackPanel(HWND hWnd, CDuiObject* parent);
  ~CDuiStackPanel() override;
  static LPCWSTR GetClassNameStatic() { return u"stack_panel"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void OnPositionChange() override;
  void SetControlWndVisible(BOOL visible) override;
  // The panel from the "stack_panel" element of an XML file; E_FAIL for an
  // empty name or a document that is missing or broken (logged).
  HRESULT LoadXml(const CString& file, BOOL loading) override;
  BOOL LoadControls(const DuiXmlNode& node) override;

  // Writes every arranged child's position text, then lays the panel out.
  void ArrangeItems() override;
  // Takes a control no other control lists: the dialog's window, this panel
  // as parent, appended to the children.
  void AddListedControl(CControlBase* control, HWND hwnd) override;

  int GetDirection() const { return m_nDirection; }
  int GetSpace() const { return m_nSpace; }
  BOOL GetLastFill() const { return m_bLastFill; }
  BOOL GetCentred() const { return m_bCentred; }
  void SetCentred(BOOL centred) { m_bCentred = centred; }
  BOOL GetFitItemSize() const { return m_bFitItemSize; }

 protected:
  // The children an arrangement places, in child-list order.
  std::vector<CControlBase*> ArrangedChildren();
  virtual bool IsArranged(CControlBase* child);
  void ArrangeNormal(const std::vector<CControlBase*>& items);
  void ArrangeCentred(const std::vector<CControlBase*>& items);
  // The child that may fill the rest: the last of the child list, when
  // last fill is on (an invisible one is never arranged, so none fills).
  CControlBase* FillingChild();

  int m_nDirection = Vertical;
  int m_nSpace = 0;
  BOOL m_bLastFill = FALSE;
  BOOL m_bCentred = FALSE;
  BOOL m_bFitItemSize = FALSE;
};

class CDuiStackItemPanel : public CDuiStackPanel {
 public:
  static constexpr int kButtonAreaWidth = 30;
  enum ScrollDirection { Previous = 0, Behind = 1 };

  CDuiStackItemPanel(HWND hWnd, CDuiObject* parent);
  ~CDuiStackItemPanel() override;
  static LPCWSTR GetClassNameStatic() { return u"stackitem_panel"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  // An item's repaint request goes to where the item is drawn, shifted by
  // the scroll offset.
  LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) override;
  void DrawSubControls(CDC& dc, CRect rcUpdate) override;
  void OnPositionChange() override;
  BOOL OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnLButtonUp(UINT flags, CPoint point) override;
  // The second press of a double click: a press like the first.
  BOOL OnLButtonDblClk(UINT flags, CPoint point) override;
  // The stack panel's loading, then the item arrangement: a dialog does not
  // always move its controls after it built them.
  BOOL LoadControls(const DuiXmlNode& node) override;
  // The last slot: places the items side by side from the left, sets the
  // virtual width and decides whether the move buttons scroll.
  virtual void ArrangeScrollItems();

  // Moves the view by one item (Previous or Behind).
  void ScrollItems(int direction);

  CDuiButton* GetPreviousButton() const { return m_pBtnPrevious.Get(); }
  CDuiButton* GetBehindButton() const { return m_pBtnBehind.Get(); }
  BOOL GetLeftRight() const { return m_bLeftRight; }
  int GetFirstItemIndex() const { return m_nFirstItem; }
  int GetCurrentItemIndex() const { return m_nCurrentItem; }
  int GetScrollOffset() const { return m_nScrollOffset; }
  BOOL IsScrollActive() const { return m_bScrollActive; }

 protected:
  bool IsArranged(CControlBase* child) override;

 private:
  CDuiButton* MakeMoveButton(const CString& pos, const CString& skin, BOOL disabled);
  CRect ButtonArea() const;
  // The move button under the point (previous first), or null.
  CControlBase* ButtonAt(CPoint point);
  int ViewWidth() const { return m_rc.Width() - m_nButtonAreaWidth; }

  int m_nButtonAreaWidth = kButtonAreaWidth;
  BOOL m_bLeftRight = FALSE;
  DuiWeakRef<CDuiButton> m_pBtnPrevious;
  DuiWeakRef<CDuiButton> m_pBtnBehind;
  int m_nFirstItem = 0;
  int m_nCurrentItem = 0;
  int m_nScrollOffset = 0;
  BOOL m_bScrollActive = FALSE;
  int m_nLastDrawnOffset = 0;
};
