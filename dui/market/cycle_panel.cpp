/*
 * Shows a long list of rows with just enough item controls to cover the view and reuses them as
 * the list scrolls. EnsureItemCount sizes m_queVisible from the panel's height, UpdateRows rotates
 * that queue until its front shows the first visible row, and UpdateItemDirty refills items whose
 * row or data changed. Resizing runs these steps in that order, scrolling the last two, a row swap
 * just the last. Item controls are positioned in the top row and mapped to their slots when hit or
 * drawn. Handlers may delete the panel, hence the DuiWeakRef checks.
 */
#include "dui/market/cycle_panel.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "dui/controls/dui_scroll.h"
#include "dui/core/dui_attributes.h"
#include "foundation/app_log.h"
#include "platform/base/codepage.h"
#include "platform/base/wstring.h"

namespace {

constexpr WORD kLogWarning = 2;  // letter W

// The position every item control and background has: the panel's top row.
CString TopRowPosition(int itemSize) {
  CString pos;
  pos.Format(u"0,0,-0,%d", itemSize);
  return pos;
}

}  // namespace

CSliderCyclePanel::CSliderCyclePanel(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) {}

CSliderCyclePanel::~CSliderCyclePanel() {
  // The item controls go with the child list after this part of the panel
  // is gone: they must not ask it to map their rectangles any more.
  for (CControlBase* child : m_vecControl) child->SetRectMapper(nullptr, 0);
  m_queVisible.clear();
  m_queSpare.clear();
}

BOOL CSliderCyclePanel::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"cycle_panel" || CDuiPanel::MatchClassName(name);
}
LPCWSTR CSliderCyclePanel::GetClassName() { return u"cycle_panel"; }
LPCWSTR CSliderCyclePanel::GetBaseClassName() { return u"div"; }

HRESULT CSliderCyclePanel::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CSliderCyclePanel;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"space", [](Self& self, const CString& text, BOOL) { self.m_nSpace = StrToIntW(text); }, DuiResult::Zero},
      {u"item-size", [](Self& self, const CString& text, BOOL) { self.m_nItemSize = StrToIntW(text); },
       DuiResult::Zero},
  };
  return DuiSetAttribute<CDuiPanel>(*this, kAttributes, name, value, loading);
}

// ---- loading ---------------------------------------------------------------

BOOL CSliderCyclePanel::LoadControls(const DuiXmlNode& node) {
  CDuiPanel::LoadControls(node);
  // The document being loaded goes when the loading ends; items made later
  // load from a copy of the panel's own element.
  auto copy = std::make_unique<DuiXmlDocument>();
  // If the copy does not parse, the template and the previous copy stay as they were.
  if (copy->LoadString(node.ToText().GetString())) {
    m_strElementName = node.GetName();
    m_nodeTemplate = copy->Child(m_strElementName.GetString()).Child(u"template");
    // m_nodeTemplate refers into this document, so the two must live equally long. Moving the
    // unique_ptr leaves the document itself where it is.
    m_pElementCopy = std::move(copy);
  }
  if (DuiXmlNode element = node.Child(u"select"); element.IsValid()) m_pSelectBk = MakeBackground(element);
  if (DuiXmlNode element = node.Child(u"hover"); element.IsValid()) m_pHoverBk = MakeBackground(element);
  SetAttribute(u"normal_scroll_skin", u"1", TRUE);
  return SetAttribute(u"scroll", u"1", TRUE);
}

CControlBase* CSliderCyclePanel::MakeBackground(const DuiXmlNode& element) {
  CControlBase* background = CreateChildControl(u"div");
  if (!background) return nullptr;
  background->Load(element);
  background->SetControlVisible(TRUE);
  // Same top-row position as an item control; the background is an ordinary child of the panel,
  // added after its attributes are set.
  background->SetAttribute(u"pos", TopRowPosition(m_nItemSize), TRUE);
  background->SetAttribute(u"response", u"0", TRUE);
  AddControl(background);
  return background;
}

// ---- items -----------------------------------------------------------------

SliderCycleItem* CSliderCyclePanel::CreateItem() {
  // Parked items are used up before new controls are made, so repeated resizing does not keep
  // adding children. Either way the item joins at the back of the queue, and UpdateRows gives it
  // its row.
  if (!m_queSpare.empty()) {
    std::unique_ptr<SliderCycleItem> item = std::move(m_queSpare.back());
    m_queSpare.pop_back();
    if (CControlBase* control = item->control.Get()) control->SetControlVisible(TRUE);
    m_queVisible.push_back(std::move(item));
    return m_queVisible.back().get();
  }
  if (!m_fnCreateItem) return nullptr;
  CControlBase* control = CreateChildControl(u"div");
  if (!control) return nullptr;
  control->Load(m_nodeTemplate);
  control->SetControlVisible(FALSE);
  // The creation serial, not the control's id (a template may name one id
  // for all its copies), finds the item again when its rectangle is mapped.
  control->SetRectMapper(this, static_cast<int>(m_vecItemControl.size()));
  // Fills the index that was handed out as the serial just above. DisplayIndexOf looks controls up
  // by that index, so the two lines must keep their order and entries must keep their places.
  m_vecItemControl.emplace_back(control);
  control->SetAttribute(u"pos", TopRowPosition(m_nItemSize), TRUE);
  AddControl(control);
  // The call-back supplies the record that ties the control to a row; the panel owns it from here
  // on, in one of the two queues.
  std::unique_ptr<SliderCycleItem> item = m_fnCreateItem(control);
  // Without a record the control stays hidden and unused.
  if (!item) return nullptr;
  m_queVisible.push_back(std::move(item));
  return m_queVisible.back().get();
}

void CSliderCyclePanel::ParkItem(std::unique_ptr<SliderCycleItem> item) {
  if (CControlBase* control = item->control.Get()) control->SetControlVisible(FALSE);
  m_queSpare.push_back(std::move(item));
}

int CSliderCyclePanel::EnsureItemCount() {
  const int step = GetStep();
  if (step <= 0 || !m_fnCreateItem) return 0;
  const int height = std::max(m_rc.Height(), 0);
  // One item more than fills the height, for the partly scrolled row at the top. With height 100
  // and step 30, (100 + 29) / 30 = 4, plus 1 is 5: scrolled by 29, four rows would end at 91. The
  // count does not exceed the number of rows.
  const int wanted = std::min((height + step - 1) / step + 1, m_nRowCount);
  const size_t before = m_queVisible.size();
  while (static_cast<int>(m_queVisible.size()) < wanted) {
    if (!CreateItem()) break;  // the next try would fail the same way
  }
  // Surplus items leave from the back, that is from the bottom of the view, so the upper rows keep
  // their items.
  while (static_cast<int>(m_queVisible.size()) > wanted) {
    std::unique_ptr<SliderCycleItem> item = std::move(m_queVisible.back());
    m_queVisible.pop_back();
    ParkItem(std::move(item));
  }
  const int count = static_cast<int>(m_queVisible.size());
  // Laying out again comes back here; it must find nothing left to change.
  if (static_cast<size_t>(count) == before) return count;
  m_bVirtualTopValid = true;
  // The new layout can end in a call-back that deletes the panel; 0 is returned then, and callers
  // have to check for themselves whether the panel still exists.
  const DuiWeakRef<CSliderCyclePanel> self(this);
  OnPositionChange();
  return self ? static_cast<int>(m_queVisible.size()) : 0;
}

void CSliderCyclePanel::UpdateRows() {
  const int step = GetStep();
  if (m_queVisible.empty() || step <= 0) return;
  const int v = GetVirtualTop();
  const int c = static_cast<int>(m_queVisible.size());
  // With the top at 70 and step 30 the first row is 2; five items then stand for rows 2 to 6.
  const int f = v / step;
  m_nFirstVisibleRow = f;
  m_nLastVisibleRow = f + c - 1;
  const int first = m_queVisible.front()->row;
  const int last = m_queVisible.back()->row;
  // After a jump with no row in common, rotating would save nothing, so the items stay in place
  // and are all refilled.
  if (last < f || f < first - c) {
    for (auto& item : m_queVisible) item->dirty = true;
  } else if (first < f) {
    // Scrolling down moves items that left at the top to the bottom. From rows 0-4 to 2-6 two
    // items move and are refilled; those showing 2, 3 and 4 keep their contents.
    for (int k = 0; k < f - first; ++k) {
      std::unique_ptr<SliderCycleItem> item = std::move(m_queVisible.front());
      m_queVisible.pop_front();
      item->dirty = true;
      m_queVisible.push_back(std::move(item));
    }
  } else if (f < first) {
    // The same upwards: from rows 5-9 to 4-8 the item that showed 9 comes to the front and is
    // refilled with row 4.
    for (int k = 0; k < first - f; ++k) {
      std::unique_ptr<SliderCycleItem> item = std::move(m_queVisible.back());
      m_queVisible.pop_back();
      item->dirty = true;
      m_queVisible.push_front(std::move(item));
    }
  }
  for (int i = 0; i < c; ++i) {
    SliderCycleItem& item = *m_queVisible[static_cast<size_t>(i)];
    // Slots past the last row get -1, which makes UpdateItemDirty hide their controls.
    const int row = f + i < m_nRowCount ? f + i : -1;
    // A row the item did not show before is always filled anew.
    if (item.row != row) item.dirty = true;
    item.row = row;
  }
  // Remembers which scroll position the rows now match; UpdateScrollOffset compares against it.
  m_nMappedTop = v;
}

void CSliderCyclePanel::FillItem(SliderCycleItem& item) {
  try {
    // at() throws when the row count runs ahead of the data. That and whatever the call-back
    // throws is logged here, so one bad row does not stop the others from being filled.
    RowData& data = m_vecRowData.at(static_cast<size_t>(item.row));
    m_fnUpdateItem(item.row, &item, data);
  } catch (const std::out_of_range& error) {
    Log_format(kLogWarning, u"CSliderCyclePanel::UpdateItemDirty() failed! Out of range error: %s",
               platform::AnsiToWide(error.what()).c_str());
  } catch (const std::exception& error) {
    Log_format(kLogWarning, u"CSliderCyclePanel::UpdateItemDirty() failed! Exception: %s",
               platform::AnsiToWide(error.what()).c_str());
  } catch (...) {
    Log_write(u"CSliderCyclePanel::UpdateItemDirty() failed! Unknown exception.", kLogWarning);
  }
  // Cleared after a failure too; otherwise the same row would fail and be logged again at every
  // refresh.
  item.dirty = false;
}

void CSliderCyclePanel::UpdateItemDirty() {
  std::lock_guard lock(m_mutexItem);
  // By index: a call-back may map the rows again.
  for (size_t i = 0; i < m_queVisible.size(); ++i) {
    // Refers to the item on the heap, not to its place in the queue, so it stays valid when a
    // call-back causes the owning pointers to be rotated.
    SliderCycleItem& item = *m_queVisible[i];
    const bool shown = item.row >= 0 && item.row < m_nRowCount;
    if (CControlBase* control = item.control.Get()) control->SetControlVisible(shown);
    if (shown && item.dirty) FillItem(item);
  }
}

void CSliderCyclePanel::RefreshItems() {
  m_bVirtualTopValid = true;
  // Must precede UpdateItemDirty, which relies on the row numbers and dirty flags set here.
  UpdateRows();
  UpdateItemDirty();
  UpdateControl(TRUE);
  RedrawRect(m_rc, FALSE);
  // The arguments are ignored: the override works out the offsets from the slots just mapped.
  SetDrawOffset(0, 0);
}

void CSliderCyclePanel::SwapRows(int first, int second) {
  // Held through the refill below, which takes m_mutexItem inside it. Code that needs both locks
  // has to take them in this order.
  std::lock_guard lock(m_mutexData);
  const int size = static_cast<int>(m_vecRowData.size());
  if (first < 0 || second < 0 || first >= size || second >= size || first == second) return;
  // The data changes places while the items keep their rows. A row with no item on show needs no
  // refill now; it is filled when it scrolls into view.
  std::swap(m_vecRowData[static_cast<size_t>(first)], m_vecRowData[static_cast<size_t>(second)]);
  for (int row : {first, second})
    if (SliderCycleItem* item = FindItemByRow(row)) item->dirty = true;
  UpdateItemDirty();
  UpdateControl(TRUE);
  RedrawRect(m_rc, FALSE);
}

SliderCycleItem* CSliderCyclePanel::FindItemByRow(int row) const {
  // Unused items carry row -1, so a search for -1 would otherwise return one of them.
  if (row < 0) return nullptr;
  for (const auto& item : m_queVisible)
    if (item->row == row) return item.get();
  return nullptr;
}

// ---- placement -------------------------------------------------------------

int CSliderCyclePanel::GetVirtualTop() {
  // While the flag is false the last known position is returned instead of asking the base class,
  // so rows and slots hold still until EnsureItemCount or RefreshItems sets it.
  if (m_bVirtualTopValid) m_nLastVirtualTop = CDuiPanel::GetVirtualTop();
  return m_nLastVirtualTop;
}

int CSliderCyclePanel::SlotTop(int index) {
  const int step = GetStep();
  if (step <= 0) return 0;
  // With the top at 70 and step 30 the remainder is 10, so the slots start at -10, 20, 50 and so
  // on, relative to the panel's top.
  return index * step - GetVirtualTop() % step;
}

int CSliderCyclePanel::DisplayIndexOf(int serial) const {
  if (serial < 0 || serial >= static_cast<int>(m_vecItemControl.size())) return -1;
  // Rotation changes the order of the queue but not the serials, so the way to the slot goes
  // through the control. A parked item is not in the queue and gives -1.
  CControlBase* control = m_vecItemControl[static_cast<size_t>(serial)].Get();
  if (!control) return -1;
  for (size_t i = 0; i < m_queVisible.size(); ++i)
    if (m_queVisible[i]->control.Get() == control) return static_cast<int>(i);
  return -1;
}

// Items span the panel's width; where the vertical bar shows, it is the
// bar that is hit, not the row under it.
void CSliderCyclePanel::OffsetItemRect(int parameter, CRect& rect) {
  // The incoming rectangle lies in the top row, so the slot's top is the whole vertical shift. A
  // control without a slot is treated as being in slot 0.
  rect.OffsetRect(0, SlotTop(std::max(DisplayIndexOf(parameter), 0)));
  if (CDuiScrollVertical* bar = GetVScrollBar(); bar && bar->GetVisible())
    rect.right = std::min(rect.right, bar->GetRect().left);
}

void CSliderCyclePanel::SetDrawOffset(int, int) {
  if (GetStep() <= 0) return;
  for (size_t i = 0; i < m_queVisible.size(); ++i) {
    // The sign is the reverse of the one in OffsetItemRect: a slot that starts at 20 gets the draw
    // offset -20.
    if (CControlBase* control = m_queVisible[i]->control.Get())
      control->SetDrawOffset(0, -SlotTop(static_cast<int>(i)));
  }
}

// Points stay unchanged because item rectangles are already mapped to where they show; shifting
// the point as well would count the scrolling twice.
void CSliderCyclePanel::TransformPoint(CPoint&) {}

void CSliderCyclePanel::SetControlRect(const CRect& rect) {
  // Set ahead of the base call at the end, because EnsureItemCount takes the height from m_rc.
  m_rc = rect;
  const DuiWeakRef<CSliderCyclePanel> self(this);
  EnsureItemCount();
  if (!self) return;
  UpdateRows();
  UpdateItemDirty();
  UpdateControl(TRUE);
  RedrawRect(m_rc, FALSE);
  CDuiPanel::SetControlRect(rect);
}

// Children draw only through the mapped slots: a child's repaint is the
// repaint of the slot it shows in.
LRESULT CSliderCyclePanel::InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) {
  if (!control || !rect) return 0;
  // The bars are not mapped to slots, so the base class handles their repaints.
  if (control == GetVScrollBar() || control == GetHScrollBar()) return CDuiPanel::InvalidateRect(rect, update, control);
  if (update) control->SetUpdate(FALSE);
  CRect shown;
  // The whole mapped control is repainted, clipped to the panel; the rectangle passed in is merely
  // tested for null. The request goes to the parent in the panel's name.
  const CRect mapped = control->GetMappedRect();
  if (!m_pParent || !shown.IntersectRect(&mapped, &m_rc)) return 1;
  m_pParent->InvalidateRect(&shown, FALSE, this);
  return 1;
}

void CSliderCyclePanel::RefreshScroll() { RedrawRect(m_rc, FALSE); }

// ---- scrolling ---------------------------------------------------------------

LRESULT CSliderCyclePanel::OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == CTRL_MSG_SCROLL_POS) {
    const DuiWeakRef<CSliderCyclePanel> self(this);
    // Rows are mapped and filled before the message goes on, so a handler further along finds them
    // up to date. Filling runs call-backs, hence the check after it.
    RefreshItems();
    if (!self) return 0;
  }
  return HandleControlMessage(id, msg, wParam, lParam);
}

// The bar reports moves made by code (and by the wheel) here rather than
// with a position message: the rows follow them the same way.
void CSliderCyclePanel::UpdateScrollOffset(int, int) {
  if (!m_bVirtualTopValid || m_queVisible.empty()) return;
  // A report of a position that is already mapped costs nothing, for instance when another path
  // has refreshed the rows for the same move.
  if (CDuiPanel::GetVirtualTop() != m_nMappedTop) RefreshItems();
}

BOOL CSliderCyclePanel::OnControlScroll(BOOL, UINT flags, CPoint, int) {
  // Content lower than the view has nowhere to scroll, so the wheel is reported as not handled.
  if (!m_nScrollEnabled || m_nVirtualHeight < m_rc.Height()) return FALSE;
  CDuiScrollVertical* bar = GetVScrollBar();
  if (!bar) return FALSE;
  const DuiWeakRef<CSliderCyclePanel> self(this);
  // The limit message may reach a handler that deletes the panel.
  if (bar->ScrollRow(flags == 1 ? 1 : -1) && self) {
    bar->UpdateControl(TRUE);
    RefreshItems();
  }
  // Handled even when the bar did not move, as at either end of the list.
  return TRUE;
}

BOOL CSliderCyclePanel::OnScroll(BOOL vertical, UINT flags, CPoint point, int delta) {
  // During a drag the wheel is swallowed; OnTimer does the scrolling then.
  if (m_bDragging) return TRUE;
  // The wheel scrolls the list, not the item under the pointer.
  m_pControl = nullptr;
  return CDuiPanel::OnScroll(vertical, flags, point, delta);
}

BOOL CSliderCyclePanel::OnTimer() {
  const DuiWeakRef<CSliderCyclePanel> self(this);
  if (m_bDragging) {
    if (CDuiScrollVertical* bar = GetVScrollBar()) {
      // While the pointer is held above or below the view, each timer tick scrolls one row that
      // way. m_ptDrag is the last position seen by OnMouseMove, so this goes on with the mouse at
      // rest.
      if (m_ptDrag.y < m_rc.top) bar->ScrollRow(-1);
      else if (m_ptDrag.y > m_rc.bottom) bar->ScrollRow(1);
      if (!self) return TRUE;
      bar->UpdateControl(TRUE);
    }
    RefreshItems();
    if (!self) return TRUE;
  }
  if (m_bRedrawPending) {
    // Set by RowClick: one more repaint on the tick after a click, which picks up what the handler
    // changed.
    m_bRedrawPending = false;
    UpdateControl(TRUE);
  }
  return CDuiPanel::OnTimer();
}

// ---- rows under the mouse ------------------------------------------------------

SliderCycleItem* CSliderCyclePanel::ItemAt(CPoint point) {
  // Items reach past the view at its bottom edge; only the view is hit.
  if (!m_rc.PtInRect(point)) return nullptr;
  for (const auto& item : m_queVisible) {
    CControlBase* control = item->control.Get();
    if (control && control->GetMappedRect().PtInRect(point)) return item.get();
  }
  return nullptr;
}

void CSliderCyclePanel::RowClick(CPoint point, UINT message) {
  SliderCycleItem* item = ItemAt(point);
  if (!item || item->row < 0 || item->row >= m_nRowCount) return;
  const int row = item->row;
  // Stored before the handler runs, so the handler already sees the new selection.
  m_nSelectedRow = row;
  const DuiWeakRef<CSliderCyclePanel> self(this);
  // The item pointer is lent for the duration of the call: the panel owns the item and may give it
  // another row at the next scroll.
  CallDuiHandler(message, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(row));
  if (!self) return;
  UpdateControl(TRUE);
  m_bRedrawPending = true;
}

void CSliderCyclePanel::OnItemClick(CPoint point) { RowClick(point, CTRL_MSG_ROW_CLICK); }
void CSliderCyclePanel::OnItemRClick(CPoint point) { RowClick(point, CTRL_MSG_ROW_RCLICK); }

void CSliderCyclePanel::OnItemHover(CPoint point) {
  SliderCycleItem* item = ItemAt(point);
  // Off the rows the last hover row is kept; within one row nothing is repainted.
  if (!item || item->row == m_nHoverRow) return;
  m_nHoverRow = item->row;
  UpdateControl(TRUE);
}

void CSliderCyclePanel::StartDrag(int row) {
  if (row < 0 || row >= m_nRowCount) return;
  // Lasts until OnLButtonUp. From here on mouse moves go through DragStep and the timer scrolls at
  // the edges.
  m_bDragging = TRUE;
  m_nDragRow = row;
}

// c is the pointer's distance from the dragged row's centre in the content.
void CSliderCyclePanel::DragStep(CPoint point) {
  const int step = GetStep();
  if (step <= 0) return;
  const int d = m_nDragRow;
  // With step 30, the panel and the list both at 0 and row 2 dragged, c is y - 75, and row 2 spans
  // 60 to 90. At y = 92 c is 17 and rows 2 and 3 swap; at y = 58 it is -17 and rows 1 and 2 swap.
  // Within 15 of the centre nothing happens.
  const int c = GetVirtualTop() + step / 2 + point.y - step * (d + 1) - m_rc.top;
  if (std::abs(c) < step / 2) return;
  if (c < 0 && d > 0) {
    SwapRows(d - 1, d);
    // Follows the data that was just moved, so the next step measures from the row's new centre.
    // One call moves it by one row; a fast pointer is caught up with over several moves.
    m_nDragRow = d - 1;
  } else if (c > 0 && d < m_nRowCount - 1) {
    SwapRows(d, d + 1);
    m_nDragRow = d + 1;
  }
}

BOOL CSliderCyclePanel::OnMouseMove(UINT flags, CPoint point) {
  const DuiWeakRef<CSliderCyclePanel> self(this);
  if (m_bDragging) {
    DragStep(point);
    if (!self) return TRUE;
  }
  m_ptDrag = point;
  OnItemHover(point);
  if (!self) return TRUE;
  return CDuiPanel::OnMouseMove(flags, point);
}

BOOL CSliderCyclePanel::OnLButtonDown(UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  const DuiWeakRef<CSliderCyclePanel> self(this);
  // The base class goes first, so children get the press before the row does. Their handlers may
  // delete the panel, in which case the row click is left out.
  const BOOL result = CDuiPanel::OnLButtonDown(flags, point);
  if (self) OnItemClick(point);
  return result;
}

BOOL CSliderCyclePanel::OnLButtonUp(UINT flags, CPoint point) {
  // Ended before the base class sees the release, so its handlers no longer find a drag in
  // progress.
  m_bDragging = FALSE;
  m_nDragRow = -1;
  return CDuiPanel::OnLButtonUp(flags, point);
}

BOOL CSliderCyclePanel::OnRButtonDown(UINT flags, CPoint point) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  const DuiWeakRef<CSliderCyclePanel> self(this);
  const BOOL result = CDuiPanel::OnRButtonDown(flags, point);
  // As with the left button, the row message follows the children's handling and needs the panel
  // to have survived it.
  if (self) OnItemRClick(point);
  return result;
}
