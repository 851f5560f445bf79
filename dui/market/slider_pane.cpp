/*
 * Builds a scrolling pane of repeated items and drives its mouse behaviour. Loading captures one
 * template element, measures it and then creates items, each a child control paired with an item
 * object held at the same turn of creation. Hit tests walk the item objects in display order and
 * need scrolled co-ordinates, so window points pass through TransformPoint first. Hover and
 * selection share one routine that swaps marker children. A drag begins with StartDrag, advances
 * on mouse moves and timer ticks, and ends on button release. Owner call-backs may destroy
 * objects, hence the weak references around them.
 */
#include "dui/market/slider_pane.h"

#include <algorithm>
#include <cstdlib>

#include "dui/controls/dui_scroll.h"
#include "dui/core/dui_system.h"
#include "platform/base/wstring.h"

CSliderPane::CSliderPane(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) {}

CSliderPane::~CSliderPane() {
  // The item objects first, then the queue; the item controls go with the
  // child list.
  m_vecItem.clear();
  m_queItem.clear();
}

BOOL CSliderPane::MatchClassName(LPCWSTR name) {
  // "div" is matched here directly, and the remaining names go to the font control's test.
  if (!name) return FALSE;
  const std::u16string_view text = DuiClassName(name);
  return text == u"slider_pane" || text == u"div" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CSliderPane::GetClassName() { return u"slider_pane"; }
LPCWSTR CSliderPane::GetBaseClassName() { return u"div"; }

// ---- attributes ------------------------------------------------------------

// The pane's own names answer E_FAIL even when stored: loading ignores the
// answer, and a further derived class may look at the name too.
HRESULT CSliderPane::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CSliderPane;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"direction",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // A text that is neither word leaves the direction as it was.
         if (text == u"vertical") self.m_nDirection = Vertical;
         else if (text == u"horizontal") self.m_nDirection = Horizontal;
         return E_FAIL;
       },
       DuiResult::Setter},
      {u"template",
       [](Self& self, const CString& text, BOOL loading) -> HRESULT {
         DuiExpandedTextField<&Self::m_strTemplateName>(self, text, loading);
         return E_FAIL;
       },
       DuiResult::Setter},
      {u"template-xml",
       [](Self& self, const CString& text, BOOL loading) -> HRESULT {
         DuiExpandedTextField<&Self::m_strTemplateXml>(self, text, loading);
         return E_FAIL;
       },
       DuiResult::Setter},
      {u"item-count",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // Text that does not start with a number gives 0, and with 0 or a negative count
         // LoadControls creates no items.
         self.m_nItemCount = StrToIntW(text);
         return E_FAIL;
       },
       DuiResult::Setter},
      {u"fit-item-size",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         self.m_bFitItemSize = ParseBoolAttribute(text);
         return E_FAIL;
       },
       DuiResult::Setter},
      {u"space",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         self.m_nSpace = StrToIntW(text);
         return E_FAIL;
       },
       DuiResult::Setter},
      {u"item-bk-name",
       [](Self& self, const CString& text, BOOL loading) -> HRESULT {
         DuiExpandedTextField<&Self::m_strItemBkName>(self, text, loading);
         return E_FAIL;
       },
       DuiResult::Setter},
      {u"item-hover",
       [](Self& self, const CString& text, BOOL loading) -> HRESULT {
         DuiExpandedTextField<&Self::m_strItemHoverName>(self, text, loading);
         return E_FAIL;
       },
       DuiResult::Setter},
  };
  return DuiSetAttribute<CDuiPanel>(*this, kAttributes, name, value, loading);
}

// ---- loading and items -----------------------------------------------------

BOOL CSliderPane::LoadControls(const DuiXmlNode& node) {
  // The base load comes first because it lays the template out as an ordinary child, which is what
  // MeasureAndDropTemplate later measures and removes.
  CDuiPanel::LoadControls(node);
  for (DuiXmlNode child = node.FirstChild(); child.IsValid(); child = child.NextSiblingAny()) {
    // Nodes without an element name are passed over, and the first element whose "name" attribute
    // matches is taken; later ones with that name are ignored.
    if (child.GetName().IsEmpty() || child.Attribute(u"name").GetValue() != m_strTemplateName) continue;
    KeepTemplate(child);
    break;
  }
  // This must come before the items are created: they are built from the kept copy, while the
  // laid-out original would otherwise remain among them as an extra child.
  MeasureAndDropTemplate();
  if (m_nDirection == Vertical) {
    // The scroll size is a third of the pane along its direction, so a pane 300 high passes 100.
    if (CDuiScrollVertical* bar = GetVScrollBar()) bar->SetScrollSize(0, m_rc.Height() / 3);
  } else if (CDuiScrollHorizontal* bar = GetHScrollBar()) {
    bar->SetScrollSize(0, m_rc.Width() / 3);
  }
  for (int i = 0; i < m_nItemCount; ++i) {
    // Controls already recorded count towards the total. With a count of 5 and two recorded, the
    // first two turns are skipped and three items are made.
    if (i < static_cast<int>(m_vecItemControl.size())) continue;
    if (!CreateItem()) break;  // no "div" to be had: the next try would fail too
  }
  return TRUE;
}

void CSliderPane::KeepTemplate(const DuiXmlNode& node) {
  // The document stays local until it has parsed, so a failed parse leaves the earlier template
  // untouched.
  auto document = std::make_unique<DuiXmlDocument>();
  if (!document->LoadString(node.ToText().GetString())) return;
  // The node is replaced before the document it belongs to, so the member never refers into a
  // document already freed. Moving the pointer afterwards does not move the document itself.
  m_nodeTemplate = document->Child(node.GetName().GetString());
  m_pTemplateDocument = std::move(document);
}

void CSliderPane::MeasureAndDropTemplate() {
  for (CControlBase* child : m_vecControl) {
    if (!child->MatchClassName(u"div") || child->GetName() != m_strTemplateName) continue;
    const CRect rc = child->GetRect();
    m_sizeTemplate = CSize(rc.Width(), rc.Height());
    // The size is read before this call because the control may not outlive it, and the method
    // returns at once because the loop must not go on over a list that has just changed.
    RemoveControl(child);
    return;
  }
}

CControlBase* CSliderPane::CreateItem() {
  // Queued objects are used up before the template is. Null entries are dropped without making an
  // item.
  while (!m_queItem.empty()) {
    std::unique_ptr<CSliderPaneItem> item = std::move(m_queItem.front());
    m_queItem.pop_front();
    if (!item) continue;
    CControlBase* control = item->GetControl();
    // A control the owner made elsewhere is drawn and owned only as a child.
    if (control && std::find(m_vecControl.begin(), m_vecControl.end(), control) == m_vecControl.end())
      AddControl(control);
    m_vecItemControl.emplace_back(control);
    m_vecItem.push_back(std::move(item));
    return control;
  }
  CControlBase* control = CreateChildControl(u"div");
  if (!control) return nullptr;
  // A template file takes precedence over the element kept from the pane's own XML.
  if (!m_strTemplateXml.IsEmpty()) control->LoadXmlFile(m_strTemplateXml, CString());
  else control->Load(m_nodeTemplate);
  AddControl(control);
  m_vecItemControl.emplace_back(control);
  // The create call-back runs owner code that may remove the new control; the weak reference then
  // makes the method return null instead of a dangling pointer.
  const DuiWeakRef<CControlBase> made(control);
  std::unique_ptr<CSliderPaneItem> item;
  if (m_fnCreateItem) item = m_fnCreateItem(control);
  // Without an item object the item could never be hit or drawn.
  if (!item) item = std::make_unique<CSliderPaneItem>(control);
  m_vecItem.push_back(std::move(item));
  return made.Get();
}

CSliderPaneItem* CSliderPane::GetItemAt(int index) const {
  // The range check lets callers pass -1, the drag index when nothing is dragged, and get null.
  if (index < 0 || index >= static_cast<int>(m_vecItem.size())) return nullptr;
  return m_vecItem[static_cast<size_t>(index)].get();
}

void CSliderPane::SwapItems(int i, int j) {
  CSliderPaneItem* first = GetItemAt(i);
  CSliderPaneItem* second = GetItemAt(j);
  if (!first || !second || i == j) return;
  CControlBase* a = first->GetControl();
  CControlBase* b = second->GetControl();
  if (a && b) {
    // Both texts are copied before either control is moved, since the first SetPosition would
    // overwrite a value still needed. Unless both controls have a text, the rectangles are
    // exchanged instead.
    const CString posA = a->GetPosText();
    const CString posB = b->GetPosText();
    if (!posA.IsEmpty() && !posB.IsEmpty()) {
      a->SetPosition(posB, FALSE);
      b->SetPosition(posA, FALSE);
    } else {
      // Placed by rectangle only: the rectangles change places.
      const CRect rcA = a->GetRect();
      a->SetRect(b->GetRect());
      b->SetRect(rcA);
    }
    a->OnPositionChange();
    b->OnPositionChange();
  }
  // Only the item objects change order; m_vecItemControl keeps creation order. The call-back
  // follows, so it sees the new order and positions.
  std::swap(m_vecItem[static_cast<size_t>(i)], m_vecItem[static_cast<size_t>(j)]);
  if (m_fnItemsSwapped) m_fnItemsSwapped(i, j);
}

// ---- hit tests, hover and selection ------------------------------------------

CSliderPaneItem* CSliderPane::HitTestItem(CPoint scrolled) {
  CDuiScrollVertical* vertical = GetVScrollBar();
  CDuiScrollHorizontal* horizontal = GetHScrollBar();
  for (const std::unique_ptr<CSliderPaneItem>& item : m_vecItem) {
    CControlBase* control = item ? item->GetControl() : nullptr;
    if (!control) continue;
    CRect rc = control->GetRect();
    // An item that runs under a shown scroll bar is not hit over the bar.
    if (horizontal && horizontal->GetVisible() && m_nDirection == Horizontal) rc.bottom -= m_nScrollWidth;
    else if (vertical && vertical->GetVisible() && m_nDirection == Vertical) rc.right -= m_nScrollWidth;
    // Where items overlap, the first in display order wins. The right and bottom edges lie outside
    // a rectangle, so a point on the border of two touching items hits just one.
    if (rc.PtInRect(scrolled)) return item.get();
  }
  return nullptr;
}

CControlBase* CSliderPane::ItemControlAt(CPoint scrolled) {
  CSliderPaneItem* item = HitTestItem(scrolled);
  return item ? item->GetControl() : nullptr;
}

void CSliderPane::UpdateHoverItem(CPoint point) {
  // The point is a by-value copy, so the caller's own point stays in window co-ordinates.
  TransformPoint(point);
  HoverAt(point);
}

void CSliderPane::HoverAt(CPoint scrolled) {
  if (m_strItemHoverName.IsEmpty()) return;
  CControlBase* item = ItemControlAt(scrolled);
  // Between items the last hover mark stays shown. An item that lacks the hover child does hide
  // it, because a null child is passed on.
  if (!item) return;
  CControlBase* child = item->GetControlByName(m_strItemHoverName);
  if (child && child == m_pSelectedChild.Get()) return;
  ShowInPlaceOf(child, m_pHoverChild, m_pSelectedChild.Get());
}

void CSliderPane::SelectItem(CControlBase* item) {
  if (!item) return;
  ShowInPlaceOf(item->GetControlByName(m_strItemBkName), m_pSelectedChild, m_pHoverChild.Get());
}

// A child that is both the hover and the selection mark (the two names
// may be one) stays shown while the other role still holds it.
void CSliderPane::ShowInPlaceOf(CControlBase* child, DuiWeakRef<CControlBase>& current, CControlBase* keep) {
  CControlBase* previous = current.Get();
  // Moving about within one item ends here, without a repaint for every mouse message.
  if (child == previous) return;
  if (child) child->SetControlVisible(TRUE);
  if (previous && previous != keep) previous->SetVisible(FALSE);
  current = child;
  UpdateControl(TRUE);
  // Besides the update just asked for, the next timer tick repaints once more.
  m_bRedrawPending = TRUE;
}

// ---- input -------------------------------------------------------------------

LRESULT CSliderPane::OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == CTRL_MSG_SCROLL_LIMIT) {
    // The pane's parent hears that its content reached an end.
    const DuiWeakRef<CSliderPane> self(this);
    SendMessage(CTRL_MSG_SCROLL_LIMIT, 0, lParam);
    if (!self) return 0;
  }
  return CDuiPanel::OnBaseMessage(id, msg, wParam, lParam);
}

BOOL CSliderPane::StartDrag(int index) {
  if (!GetItemAt(index)) return FALSE;
  m_bDragging = TRUE;
  m_nDragIndex = index;
  return TRUE;
}

void CSliderPane::EndDrag() {
  m_bDragging = FALSE;
  m_nDragIndex = -1;
}

// Only the centre is halved: d is the pointer's distance from the dragged
// item's centre, in scrolled co-ordinates.
void CSliderPane::DragStep(CPoint point) {
  CSliderPaneItem* item = GetItemAt(m_nDragIndex);
  CControlBase* control = item ? item->GetControl() : nullptr;
  if (!control) return;
  const CRect rc = control->GetRect();
  // With an item from 100 to 140, a virtual top of 50 and the pointer at 90, d is 50 + 90 - 120 =
  // 20. That reaches half the height, so the item moves down one place; at 89, d is 19 and nothing
  // happens.
  const int d = GetVirtualTop() + point.y - (rc.top + rc.bottom) / 2;
  if (std::abs(d) < rc.Height() / 2) return;
  // One call moves the item by one place at most, and the first and last items have no neighbour
  // to pass. The index follows the dragged item, so the next step measures from its new place.
  if (d < 0 && m_nDragIndex > 0) {
    SwapItems(m_nDragIndex - 1, m_nDragIndex);
    --m_nDragIndex;
  } else if (d > 0 && m_nDragIndex < static_cast<int>(m_vecItem.size()) - 1) {
    SwapItems(m_nDragIndex, m_nDragIndex + 1);
    ++m_nDragIndex;
  }
}

BOOL CSliderPane::OnMouseMove(UINT flags, CPoint point) {
  const DuiWeakRef<CSliderPane> self(this);
  if (m_bDragging) {
    DragStep(point);
    if (!self) return TRUE;  // the swap call-back may take the pane down
  }
  // Kept on every move, dragging or not, because the timer reads it to scroll while the mouse is
  // still.
  m_ptDrag = point;
  UpdateHoverItem(point);
  return CDuiPanel::OnMouseMove(flags, point);
}

BOOL CSliderPane::OnControlMouseMove(UINT flags, CPoint point) {
  // The point is already in scrolled co-ordinates here.
  HoverAt(point);
  return CDuiPanel::OnControlMouseMove(flags, point);
}

BOOL CSliderPane::OnLButtonDown(UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  const DuiWeakRef<CSliderPane> self(this);
  // The children get the press before the click test. A handler among them may destroy the pane,
  // which is why the test depends on the weak reference.
  const BOOL result = CDuiPanel::OnLButtonDown(flags, point);
  if (self) OnItemClick(point);
  return result;
}

BOOL CSliderPane::OnLButtonUp(UINT flags, CPoint point) {
  // The drag ends before the base handles the release, so whatever that sets off already finds no
  // drag in progress.
  EndDrag();
  return CDuiPanel::OnLButtonUp(flags, point);
}

BOOL CSliderPane::OnScroll(BOOL vertical, UINT flags, CPoint point, int delta) {
  // The wheel is swallowed during a drag and reported as handled.
  if (m_bDragging) return TRUE;
  // The wheel scrolls the pane, not the item under the pointer.
  m_pControl = nullptr;
  return CDuiPanel::OnScroll(vertical, flags, point, delta);
}

BOOL CSliderPane::OnRButtonDown(UINT flags, CPoint point) {
  const DuiWeakRef<CSliderPane> self(this);
  const BOOL result = CDuiPanel::OnRButtonDown(flags, point);
  // The weak reference is tested first because the other conditions read members. Without a
  // right-click call-back, a right click selects nothing.
  if (!self || !m_fnItemRightClick || !m_bIsVisible || !m_bRresponse) return result;
  CPoint scrolled = point;
  TransformPoint(scrolled);
  CControlBase* item = ItemControlAt(scrolled);
  if (!item) return result;
  const DuiWeakRef<CControlBase> hit(item);
  m_fnItemRightClick(item);
  if (self && hit) SelectItem(hit);
  return result;
}

void CSliderPane::OnItemClick(CPoint point) {
  TransformPoint(point);
  CControlBase* item = ItemControlAt(point);
  if (!item) return;
  const DuiWeakRef<CSliderPane> self(this);
  const DuiWeakRef<CControlBase> hit(item);
  // The call-back runs before the selection changes, so GetSelectedChild still gives the previous
  // mark inside it. It may remove the item or the pane, and selection then does not take place.
  if (m_fnItemClick) m_fnItemClick(item);
  if (self && hit) SelectItem(hit);
}

BOOL CSliderPane::OnControlTimer() {
  if (m_bDragging) {
    if (CDuiScrollVertical* bar = GetVScrollBar()) {
      const DuiWeakRef<CSliderPane> self(this);
      bool moved = false;
      // Holding the pointer past an edge scrolls one row per tick. In a pane from 100 to 400, a
      // pointer at 90 scrolls up and one at 420 down, while 100 and 400 themselves do not scroll.
      if (m_ptDrag.y < m_rc.top) moved = bar->ScrollRow(-1);
      else if (m_ptDrag.y > m_rc.bottom) moved = bar->ScrollRow(1);
      if (!self) return TRUE;
      if (moved) bar->UpdateControl(TRUE);
    }
  }
  if (m_bRedrawPending) {
    // Cleared before the update, so that a request raised during it survives to the next tick.
    m_bRedrawPending = FALSE;
    UpdateControl(TRUE);
  }
  return CDuiPanel::OnControlTimer();
}

// ---- the object pane -----------------------------------------------------------

CObjectPane::CObjectPane(HWND hWnd, CDuiObject* parent) : CSliderPane(hWnd, parent) {}
CObjectPane::~CObjectPane() { m_fnObjectClick = nullptr; }

BOOL CObjectPane::MatchClassName(LPCWSTR name) {
  // Also answers to the names its base classes accept, such as "slider_pane" and "div".
  return DuiClassName(name) == u"object_spane" || CSliderPane::MatchClassName(name);
}
LPCWSTR CObjectPane::GetClassName() { return u"object_spane"; }
LPCWSTR CObjectPane::GetBaseClassName() { return u"slider_pane"; }

// Replaces the base click handling, so the plain item-click call-back is not run for this class.
// The point is transformed first, and that same scrolled point serves both the hit test and the
// call-back.
void CObjectPane::OnItemClick(CPoint point) {
  TransformPoint(point);
  CControlBase* item = ItemControlAt(point);
  if (!item) return;
  const DuiWeakRef<CObjectPane> self(this);
  const DuiWeakRef<CControlBase> hit(item);
  if (m_fnObjectClick) m_fnObjectClick(item, point);
  if (self && hit) SelectItem(hit);
}
