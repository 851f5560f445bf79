// "slider_pane" (CSliderPane): a scrolling "div" of repeated items. Each
// item is a "div" built from one template (an element of the pane's XML
// named by "template", or the file "template-xml") and paired with an item
// object (CSliderPaneItem or a subclass) that the owning code supplies
// through the create-item call-back or the queue. The pane builds the items,
// tracks the item under the mouse and the selected one (showing their
// "item-hover" and "item-bk-name" children), reports clicks and carries on
// a drag that the owner started, swapping neighbours on the vertical axis.
//
// Placing and filling the items is the owner's job (a subclass, or a
// handler of the quote and trading modules): it reads the template size,
// space, fit-item-size, direction and item count, positions each item
// control, sets the virtual size and asks for a repaint. The modules are
// built with the program from this header, so the members are reached
// through the accessors below, not by layout.
//
// "object_spane" (CObjectPane) is a slider pane whose click call-back also
// gets the click point in the pane's scrolled co-ordinates.
//
// Ownership: the item controls are children of the pane (its child list
// owns them); the pane owns the item objects and the queued item objects.
// Item objects hold their control weakly, so an item control the owner
// removes reads null and is skipped.
//
// Threads: UI thread only. Drawing holds a recursive lock, so a paint that
// re-enters the same pane (a child asking for a synchronous repaint) does
// not block.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "dui/controls/dui_panel.h"
#include "dui/core/dui_weak_ref.h"
#include "dui/core/dui_xml.h"

class CSliderPaneItem {
 public:
  explicit CSliderPaneItem(CControlBase* control = nullptr) : m_pControl(control) {}
  virtual ~CSliderPaneItem() = default;
  CSliderPaneItem(const CSliderPaneItem&) = delete;
  CSliderPaneItem& operator=(const CSliderPaneItem&) = delete;

  CControlBase* GetControl() const { return m_pControl.Get(); }
  void SetControl(CControlBase* control) { m_pControl = control; }

 private:
  DuiWeakRef<CControlBase> m_pControl;
};

class CSliderPane : public CDuiPanel {
 public:
  enum Direction { Vertical = 0, Horizontal = 1 };

  // The new item control in, its item object out; a null answer gets a
  // plain CSliderPaneItem.
  using CreateItemCallback = std::function<std::unique_ptr<CSliderPaneItem>(CControlBase* item)>;
  using ItemsSwappedCallback = std::function<void(int i, int j)>;
  using ItemClickCallback = std::function<void(CControlBase* item)>;

  CSliderPane(HWND hWnd, CDuiObject* parent);
  ~CSliderPane() override;
  static LPCWSTR GetClassNameStatic() { return u"slider_pane"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  LRESULT OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) override;
  HRESULT SetAttribute(const CString& name, const CString& value, BOOL loading) override;
  void DrawSubControls(CDC& dc, CRect rcUpdate) override;
  BOOL OnMouseMove(UINT flags, CPoint point) override;
  BOOL OnLButtonDown(UINT flags, CPoint point) override;
  BOOL OnLButtonUp(UINT flags, CPoint point) override;
  BOOL OnScroll(BOOL vertical, UINT flags, CPoint point, int delta) override;
  BOOL OnRButtonDown(UINT flags, CPoint point) override;
  BOOL OnControlMouseMove(UINT flags, CPoint point) override;
  BOOL OnControlTimer() override;
  BOOL LoadControls(const DuiXmlNode& node) override;
  // The last slot: the click test at a point in the window's co-ordinates.
  virtual void OnItemClick(CPoint point);

  // Adds one item at the end: the front of the queue when it holds one,
  // else a new "div" loaded from the template. Its control, or null when
  // none could be made.
  CControlBase* CreateItem();
  // Shows the item's selected-background child and hides the previous one.
  void SelectItem(CControlBase* item);
  // Exchanges the places of item objects i and j (their controls' positions
  // and their order); out-of-range indexes change nothing.
  void SwapItems(int i, int j);
  // The hover test at a point in the window's co-ordinates.
  void UpdateHoverItem(CPoint point);
  // The item object whose control contains `point` (scrolled co-ordinates),
  // or null.
  CSliderPaneItem* HitTestItem(CPoint scrolled);

  // ---- the owner's accessors ----
  // Item controls in creation order; item objects in display order.
  const std::vector<DuiWeakRef<CControlBase>>& GetItemControls() const { return m_vecItemControl; }
  std::vector<std::unique_ptr<CSliderPaneItem>>& GetItems() { return m_vecItem; }
  int GetItemObjectCount() const { return static_cast<int>(m_vecItem.size()); }
  CSliderPaneItem* GetItemAt(int index) const;
  // Item objects handed over in advance, each holding its control; taken
  // in order by CreateItem.
  std::deque<std::unique_ptr<CSliderPaneItem>>& GetQueuedItems() { return m_queItem; }
  void QueueItem(std::unique_ptr<CSliderPaneItem> item) { m_queItem.push_back(std::move(item)); }

  const CString& GetTemplateName() const { return m_strTemplateName; }
  const CString& GetTemplateXml() const { return m_strTemplateXml; }
  CSize GetTemplateSize() const { return m_sizeTemplate; }
  int GetItemCount() const { return m_nItemCount; }
  void SetItemCount(int count) { m_nItemCount = count; }
  BOOL GetFitItemSize() const { return m_bFitItemSize; }
  void SetFitItemSize(BOOL fit) { m_bFitItemSize = fit; }
  int GetSpace() const { return m_nSpace; }
  void SetSpace(int space) { m_nSpace = space; }
  int GetDirection() const { return m_nDirection; }
  const CString& GetItemBkName() const { return m_strItemBkName; }
  const CString& GetItemHoverName() const { return m_strItemHoverName; }
  CControlBase* GetSelectedChild() const { return m_pSelectedChild.Get(); }
  CControlBase* GetHoverChild() const { return m_pHoverChild.Get(); }

  void SetCreateItemCallback(CreateItemCallback callback) { m_fnCreateItem = std::move(callback); }
  void SetItemsSwappedCallback(ItemsSwappedCallback callback) { m_fnItemsSwapped = std::move(callback); }
  void SetItemClickCallback(ItemClickCallback callback) { m_fnItemClick = std::move(callback); }
  void SetItemRightClickCallback(ItemClickCallback callback) { m_fnItemRightClick = std::move(callback); }

  // The owner starts a drag of item object `index`; FALSE (and no drag)
  // for an index that names no item. The next left-button release on the
  // pane ends it.
  BOOL StartDrag(int index);
  void EndDrag();
  BOOL IsDragging() const { return m_bDragging; }
  int GetDragIndex() const { return m_nDragIndex; }
  CPoint GetDragPoint() const { return m_ptDrag; }

 protected:
  // The click test: the item under `scrolled`, or null.
  CControlBase* ItemControlAt(CPoint scrolled);
  void HoverAt(CPoint scrolled);
  // Shows `child` in place of `current` (hiding it unless it is `keep`)
  // and repaints.
  void ShowInPlaceOf(CControlBase* child, DuiWeakRef<CControlBase>& current, CControlBase* keep);
  void DragStep(CPoint point);
  // Template element copied out of the document being loaded, which goes
  // when the loading ends; items made later load from the copy.
  void KeepTemplate(const DuiXmlNode& node);
  void MeasureAndDropTemplate();
  // The buffered drawing of the items, with the dragged one on the pointer.
  void DrawItems(CDC& dc, CRect rcUpdate, BOOL swapFrame);

  std::vector<DuiWeakRef<CControlBase>> m_vecItemControl;
  std::deque<std::unique_ptr<CSliderPaneItem>> m_queItem;
  CString m_strTemplateName = u"template";
  CSize m_sizeTemplate;
  std::unique_ptr<DuiXmlDocument> m_pTemplateDocument;
  DuiXmlNode m_nodeTemplate;
  CString m_strTemplateXml;
  int m_nItemCount = 0;
  BOOL m_bFitItemSize = FALSE;
  int m_nSpace = 0;
  CString m_strItemBkName;
  CString m_strItemHoverName;
  DuiWeakRef<CControlBase> m_pSelectedChild;
  DuiWeakRef<CControlBase> m_pHoverChild;
  CreateItemCallback m_fnCreateItem;
  ItemsSwappedCallback m_fnItemsSwapped;
  ItemClickCallback m_fnItemClick;
  ItemClickCallback m_fnItemRightClick;
  BOOL m_bDragging = FALSE;
  int m_nDragIndex = -1;
  CPoint m_ptDrag;
  std::recursive_mutex m_mutexDraw;
  BOOL m_bRedrawPending = FALSE;
  int m_nDirection = Vertical;
  std::vector<std::unique_ptr<CSliderPaneItem>> m_vecItem;
};

class CObjectPane : public CSliderPane {
 public:
  // The item control and the click point in the pane's scrolled
  // co-ordinates.
  using ObjectClickCallback = std::function<void(CControlBase* item, CPoint point)>;

  CObjectPane(HWND hWnd, CDuiObject* parent);
  ~CObjectPane() override;
  static LPCWSTR GetClassNameStatic() { return u"object_spane"; }
  BOOL MatchClassName(LPCWSTR name) override;
  LPCWSTR GetClassName() override;
  LPCWSTR GetBaseClassName() override;
  void OnItemClick(CPoint point) override;

  void SetObjectClickCallback(ObjectClickCallback callback) { m_fnObjectClick = std::move(callback); }

 private:
  ObjectClickCallback m_fnObjectClick;
};
