// "cycle_panel" (CSliderCyclePanel): a long list of equal rows shown through
// a small set of recycled item controls. It keeps as many items as fit in
// the view plus one, each a "div" loaded from the panel's "template"
// element and paired with an item record that the owner's create-item
// call-back makes. As the list scrolls, items that leave the view move to
// the other end and show the rows that enter it; only those are refilled,
// through the owner's update-item call-back. A "select" and a "hover"
// element give the backgrounds drawn behind the selected row and the row
// under the mouse. Left and right clicks on a row go to the handler as
// CTRL_MSG_ROW_CLICK and CTRL_MSG_ROW_RCLICK (wParam the item record, valid
// during the call only; lParam the row).
//
// Geometry: step = item size + space; row r lies at r x step in the
// content, v = GetVirtualTop() is the scrolled distance, and display item i
// shows at the panel's top + i x step - (v mod step). Every item control
// is laid out at the panel's top ("0,0,-0,<item size>"); the panel maps its
// rectangle for hit tests (OffsetItemRect) and moves the drawing origin.
// The virtual height the bar scrolls over is the owner's to set (usually
// row count x step, "virtual-height").
//
// Ownership: the item controls and the backgrounds are children of the
// panel (its child list owns them); the panel owns the item records, the
// visible ones and the spare ones whose controls are hidden. The row data
// are shared pointers that only the call-backs understand.
//
// Threads: the row count, the row data and the items change on the UI
// thread. Filling the items holds the item mutex; SwapRows holds the data
// mutex and fills inside it, so the order is data mutex, then item mutex.
// An owner that fills from another thread takes both, in that order.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "dui/controls/dui_panel.h"
#include "dui/core/dui_weak_ref.h"
#include "dui/core/dui_xml.h"

// One recycled item: its control, the row it shows (-1 none) and whether it
// must be refilled. The create-item call-back makes it; the panel deletes it.
struct SliderCycleItem {
  explicit SliderCycleItem(CControlBase* itemControl = nullptr) : control(itemControl) {}
  DuiWeakRef<CControlBase> control;
  int row = -1;
  bool dirty = false;
};

class CSliderCyclePanel : public CDuiPanel, private IDuiRectMapper {
 public:
  using RowData = std::shared_ptr<void>;
  // (row, the item showing it, the row's data); may throw, which costs only
  // that item's refill and a log line.
  using UpdateItemCallback = std::function<void(int row, SliderCycleItem* item, RowData& data)>;
  // The new item control in, its record out (null: no item).
  using CreateItemCallback = std::function<std::unique_ptr<SliderCycleItem>(CControlBase* control)>;

  CSliderCyclePanel(HWND hWnd, CDuiObject* parent);
  ~CSliderCyclePanel() override;
  static LPCWSTR GetClassNameStatic() { return u"cycle_panel"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawSubControls(CDC& dc, CRect rcUpdate) override;
  void SetControlRect(const CRect& rect) override;
  BOOL OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnLButtonUp(UINT flags, CPoint point) override;
  BOOL OnScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  BOOL OnRButtonDown(UINT flags, CPoint point) override;
  BOOL OnTimer() override;
  void TransformPoint(CPoint& point) override;
  BOOL OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  void UpdateScrollOffset(int horizontal, int vertical) override;
  void SetDrawOffset(int x, int y) override;
  BOOL LoadControls(const DuiXmlNode& node) override;
  int GetVirtualTop() override;
  void RefreshScroll() override;
  // The slots the panel adds, in order: the row tests at a point in the
  // window's co-ordinates.
  virtual void OnItemClick(CPoint point);
  virtual void OnItemRClick(CPoint point);
  virtual void OnItemHover(CPoint point);

  // Builds or parks items to fit the view; the number of visible items.
  int EnsureItemCount();
  // Maps the visible items to the rows from the scroll position, marking
  // the items that change rows dirty.
  void UpdateRows();
  // Refills the dirty items through the update-item call-back.
  void UpdateItemDirty();
  // Maps, refills and repaints after a scroll or a change of the rows.
  void RefreshItems();
  // Exchanges the data of two rows and refills the items showing them;
  // rows outside the data change nothing.
  void SwapRows(int first, int second);
  SliderCycleItem* FindItemByRow(int row) const;

  // ---- the owner's accessors (UI thread) ----
  int GetRowCount() const { return m_nRowCount; }
  void SetRowCount(int count) { m_nRowCount = count > 0 ? count : 0; }
  // One element per row; reorder it under the data mutex.
  std::vector<RowData>& GetRowData() { return m_vecRowData; }
  void SetUpdateItemCallback(UpdateItemCallback callback) { m_fnUpdateItem = std::move(callback); }
  void SetCreateItemCallback(CreateItemCallback callback) { m_fnCreateItem = std::move(callback); }
  const std::deque<std::unique_ptr<SliderCycleItem>>& GetVisibleItems() const { return m_queVisible; }
  size_t GetSpareItemCount() const { return m_queSpare.size(); }
  int GetItemSize() const { return m_nItemSize; }
  int GetSpace() const { return m_nSpace; }
  int GetStep() const { return m_nItemSize + m_nSpace; }
  int GetFirstVisibleRow() const { return m_nFirstVisibleRow; }
  int GetLastVisibleRow() const { return m_nLastVisibleRow; }
  int GetSelectedRow() const { return m_nSelectedRow; }
  void SetSelectedRow(int row) { m_nSelectedRow = row; }
  int GetHoverRow() const { return m_nHoverRow; }
  CControlBase* GetSelectBackground() const { return m_pSelectBk.Get(); }
  CControlBase* GetHoverBackground() const { return m_pHoverBk.Get(); }
  // Data mutex first, then item mutex.
  std::recursive_mutex& GetDataMutex() { return m_mutexData; }
  std::recursive_mutex& GetItemMutex() { return m_mutexItem; }
  // The owner starts a drag of a row (usually from its row-click handler);
  // the next left-button release ends it.
  void StartDrag(int row);
  BOOL IsDragging() const { return m_bDragging; }
  int GetDragRow() const { return m_nDragRow; }
  CPoint GetDragPoint() const { return m_ptDrag; }

 private:
  // A spare item shown again, else a new one from the template and the
  // create-item call-back, appended to the visible items; null without a
  // call-back, a control or a record.
  SliderCycleItem* CreateItem();
  // IDuiRectMapper: an item control's rectangle moved to its display slot.
  void OffsetItemRect(int parameter, CRect& rect) override;
  // The display slot of the item whose control has creation serial
  // `serial`; -1 when none.
  int DisplayIndexOf(int serial) const;
  // The top of display slot `index` relative to the panel's top.
  int SlotTop(int index);
  CControlBase* MakeBackground(const DuiXmlNode& element);
  // The visible item under `point`, or null.
  SliderCycleItem* ItemAt(CPoint point);
  void RowClick(CPoint point, UINT message);
  void DragStep(CPoint point);
  void FillItem(SliderCycleItem& item);
  void ParkItem(std::unique_ptr<SliderCycleItem> item);
  // The items through a surface the size of the view.
  void DrawItems(CDC& dc);

  CString m_strElementName = u"cycle_panel";
  DuiXmlNode m_nodeTemplate;
  std::unique_ptr<DuiXmlDocument> m_pElementCopy;
  DuiWeakRef<CControlBase> m_pSelectBk;
  DuiWeakRef<CControlBase> m_pHoverBk;
  int m_nSelectedRow = -1;
  int m_nHoverRow = -1;
  UpdateItemCallback m_fnUpdateItem;
  CreateItemCallback m_fnCreateItem;
  int m_nRowCount = 0;
  std::deque<std::unique_ptr<SliderCycleItem>> m_queVisible;
  std::deque<std::unique_ptr<SliderCycleItem>> m_queSpare;
  int m_nItemSize = 0;
  int m_nSpace = 0;
  int m_nFirstVisibleRow = -1;
  int m_nLastVisibleRow = -1;
  bool m_bVirtualTopValid = false;
  bool m_bRedrawPending = false;
  std::vector<RowData> m_vecRowData;
  // Every item control ever made, by creation serial (the rect mapper's
  // parameter).
  std::vector<DuiWeakRef<CControlBase>> m_vecItemControl;
  std::recursive_mutex m_mutexItem;
  std::recursive_mutex m_mutexData;
  BOOL m_bDragging = FALSE;
  int m_nDragRow = -1;
  CPoint m_ptDrag;
  // The scroll position the items were last drawn at: kept pictures of
  // the items hold what lay under them there.
  int m_nDrawnTop = 0;
  // The scroll position the rows were last mapped at.
  int m_nMappedTop = -1;
};
