// The grid's input: hover and current rows, check boxes, column-edge
// dragging, cell tooltips, title clicks, paging with the page popup, the
// wheel and the arrow keys, and the messages to and from the parent.
//
// Every message sent may reach a handler that deletes the grid, so each
// send is followed by a check of a weak reference before the grid is
// touched again.
#include <algorithm>
#include <cstdint>

#include "dui/advanced/grid_ctrl.h"
#include "dui/advanced/popup_page_num.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/dlg_base.h"
#include "platform/user/user.h"

namespace {

// Room around a column's right edge where a press grabs it.
constexpr int kEdgeGrab = 2;

}  // namespace

// ---- hit tests ---------------------------------------------------------------------------------------

CPoint CDuiGridCtrl::RowOffset() const {
  // Rows are placed over the whole list, whatever the page, so the rows of earlier pages are
  // shifted out above. With 20-pixel rows and 10 rows a page, page 3 starts at row 20 and is
  // shifted up by 400.
  const int pageShift = PageFirstRow() * m_nRowHeight;
  return CPoint(m_rc.left, m_rc.top + m_nHeaderHeight - m_nScrollY - pageShift);
}

CPoint CDuiGridCtrl::CellOffset(int column) const {
  CPoint offset = RowOffset();
  // The fixed columns do not scroll sideways.
  if (column >= m_nFixedColumnCount) offset.x -= m_nScrollX;
  return offset;
}

// Row -1 and indexes past the end give false, so callers may pass the hover or current row without
// testing it first.
bool CDuiGridCtrl::PtInRow(int row, CPoint point) const {
  if (row < 0 || row >= GetRowCount()) return false;
  return RowRectHit(PlacedRow(row).rect, RowOffset(), point);
}

bool CDuiGridCtrl::PtInRowCheck(int row, CPoint point) const {
  if (row < 0 || row >= GetRowCount()) return false;
  CPoint offset = RowOffset();
  // The check box sits in the first column: it scrolls only without fixed
  // columns.
  if (!(m_nFixedColumnCount > 0 && m_nScrollX > 0)) offset.x -= m_nScrollX;
  return RowRectHit(PlacedRow(row).checkRect, offset, point);
}

int CDuiGridCtrl::RowAtPoint(CPoint point) const {
  // Placed rows stack one row height apart from the top, so the row under
  // the point follows from y; its own rectangle still decides the hit.
  if (m_nRowHeight <= 0) return -1;
  // Subtracted in 64 bits so that extreme coordinates cannot overflow. With the first row at y -6
  // and 20-pixel rows, a point at y 40 gives 46, which is row 2.
  const std::int64_t y = static_cast<std::int64_t>(point.y) - RowOffset().y;
  // Must come before the division: it truncates toward zero, so a point just above the first row
  // would otherwise count as row 0.
  if (y < 0) return -1;
  const std::int64_t row = y / m_nRowHeight;
  if (row >= GetRowCount()) return -1;
  return PtInRow(static_cast<int>(row), point) ? static_cast<int>(row) : -1;
}

// A row may hold fewer cells than there are columns, because cells are created only up to the last
// one set. A point beyond them hits no cell even though it lies in the row.
int CDuiGridCtrl::HitTestCell(int row, CPoint point) const {
  if (row < 0 || row >= GetRowCount()) return -1;
  const GridRow& record = PlacedRow(row);
  return RowHitTestFirst(
      static_cast<int>(std::min(record.cells.size(), m_vecColumns.size())),
      [&](int i) {
        const CRect& across = m_vecColumns[static_cast<size_t>(i)].rect;
        CRect rect(across.left, record.rect.top, across.right, record.rect.bottom);
        // The first cell starts `m_nLeftPos` further in. The limit at its right edge keeps the
        // rectangle from turning inside out when the column is narrower than that.
        if (i == 0) rect.left = std::min<int>(rect.left + m_nLeftPos, rect.right);
        rect.OffsetRect(CellOffset(i));
        return rect;
      },
      point);
}

// The grab strip runs from 2 pixels left of the column's right edge to 2 pixels past the separator
// picture. For an edge at 100 and a picture 1 wide it covers x 98 to 102.
int CDuiGridCtrl::HitTestColumnEdge(CPoint point) const {
  const int grab = m_images[kImageColSep].width;
  return RowHitTestFirst(
      GetColumnCount(),
      [&](int i) {
        const GridColumn& column = m_vecColumns[static_cast<size_t>(i)];
        CRect edge(column.rect.right - kEdgeGrab, 0, column.rect.right + kEdgeGrab + grab, m_nHeaderHeight);
        edge.OffsetRect(m_rc.left - m_nScrollX, m_rc.top);
        return edge;
      },
      point);
}

int CDuiGridCtrl::HitTestTitle(CPoint point) const {
  return RowHitTestFirst(
      GetColumnCount(),
      [&](int i) {
        CRect title = m_vecColumns[static_cast<size_t>(i)].rect;
        title.OffsetRect(m_rc.left - (i < m_nFixedColumnCount ? 0 : m_nScrollX), m_rc.top);
        return title;
      },
      point);
}

void CDuiGridCtrl::Repaint() { UpdateControl(TRUE); }

// The flag is up only while UpdateControl runs, so a SetUpdate(FALSE) made inside it keeps the row
// layer. This is for views that merely moved; when the content of the rows changes, Repaint must
// be used, or the old layer would stay.
void CDuiGridCtrl::RepaintMovedView() {
  m_bViewMoveOnly = true;
  UpdateControl(TRUE);
  m_bViewMoveOnly = false;
}

void CDuiGridCtrl::SetUpdate(BOOL update) {
  if (!update && !m_bViewMoveOnly) m_rowLayer.Forget();
  CDuiPanel::SetUpdate(update);
}

// ---- tips ------------------------------------------------------------------------------------------------

void CDuiGridCtrl::UpdateCellTip(int row, int column) {
  if (!m_bGridTip) return;
  // Null for a column of -1 or a cell never set, which ends in ClearCellTip. A cut title is shown
  // in preference to cut content, and a cell with neither cut clears the tip.
  const GridCell* cell = GetSubItem(row, column);
  if (cell && cell->titleCut) ShowCellTip(row, column, cell->title);
  else if (cell && cell->contentCut) ShowCellTip(row, column, cell->GetContent());
  else ClearCellTip();
}

// GetCellRect gives the place in the unscrolled table. CellOffset then moves it to where the cell
// stands now, taking in the page, the scroll position and the fixed columns.
void CDuiGridCtrl::ShowCellTip(int row, int column, const CString& text) {
  if (!GetSubItem(row, column)) return;
  CRect rect = GetCellRect(row, column);
  rect.OffsetRect(CellOffset(column));
  m_tip.Show(*this, row, column, m_nScrollY, text, rect, m_nTipWidth);
}

void CDuiGridCtrl::ClearCellTip() {
  // Only a tip of the grid's own: another control's stays.
  if (m_tip.GetRow() != -1) m_tip.Clear(*this);
}

// ---- mouse -------------------------------------------------------------------------------------------------

BOOL CDuiGridCtrl::OnControlMouseMove(UINT, CPoint point) {
  if (m_vecRows.empty()) return FALSE;
  bool changed = false;
  // Notes the cell under the pointer in the row itself and asks for a repaint only if it differs
  // from the last one. The tip is brought up to date on each call, changed or not.
  auto retestCell = [&](int row) {
    GridRow& record = PlacedRow(row);
    const int column = HitTestCell(row, point);
    if (column != record.hoverColumn) {
      record.hoverColumn = column;
      changed = true;
    }
    UpdateCellTip(row, column);
  };
  const int oldHover = m_nHoverRow;
  if (!m_rc.PtInRect(point)) {
    m_nHoverRow = -1;
  } else if (PtInRow(m_nHoverRow, point)) {
    retestCell(m_nHoverRow);
    if (changed) Repaint();
    return FALSE;
  } else {
    // The current row is not made the hover row here. A hover row of -1 is what sends the button
    // handlers to the current row instead, so the two indexes have to be kept apart.
    m_nHoverRow = -1;
    if (PtInRow(m_nCurrentRow, point)) {
      retestCell(m_nCurrentRow);
    } else {
      // Only the row is found now; its cell is tested by the next move inside it.
      m_nHoverRow = RowAtPoint(point);
    }
  }
  changed = changed || m_nHoverRow != oldHover;

  const BOOL oldCheckHover = m_bHeaderCheckHover;
  CRect headerCheck = m_rcHeaderCheck;
  headerCheck.OffsetRect(m_rc.left, m_rc.top);
  // A header check of -1 means there is no header check box, so nothing can be hovered.
  m_bHeaderCheckHover = m_nHeaderCheck != -1 && m_nHeaderHeight > 0 && headerCheck.PtInRect(point);
  changed = changed || m_bHeaderCheckHover != oldCheckHover;

  if (m_bModifyColumnWidth && m_rc.PtInRect(point)) {
    // State 2 is a drag under way. The pointer's x is turned into a table coordinate by taking off
    // the control's left edge and adding the sideways scroll, since the column rectangles are kept
    // unscrolled.
    if (m_nResizeState == 2) {
      DragColumnTo(m_nDragColumn, point.x - m_rc.left + m_nScrollX);
      return TRUE;
    }
    // With the button held down the resize state is left alone. Otherwise it falls back to 0,
    // which also ends the state 1 left by a release on an edge.
    if (!IsPressed()) {
      const int oldState = m_nResizeState;
      const BOOL oldEdge = m_bOverColumnEdge;
      m_bOverColumnEdge = HitTestColumnEdge(point) >= 0;
      ::SetCursor(::LoadCursorW(nullptr, m_bOverColumnEdge ? IDC_SIZEWE : IDC_ARROW));
      m_nResizeState = 0;
      changed = changed || oldState != m_nResizeState || oldEdge != m_bOverColumnEdge;
    }
  }
  if (changed) Repaint();
  return changed;
}

BOOL CDuiGridCtrl::OnControlLButtonDown(UINT, CPoint point) {
  const DuiWeakRef<CDuiGridCtrl> self(this);
  SetWindowFocus();
  // Taking the focus can run handlers as well, so the grid is checked before a member is read.
  if (!self) return TRUE;
  if (m_bModifyColumnWidth && !m_bIsDisable) {
    if (const int edge = HitTestColumnEdge(point); edge >= 0) {
      m_nDragColumn = edge;
      const bool changed = m_nResizeState != 2;
      m_nResizeState = 2;
      if (changed) {
        Repaint();
        return TRUE;
      }
    }
  }
  // The hover row was noted by an earlier mouse move, so it is tested against the present row
  // count before it is used as an index.
  const bool hoverValid = m_nHoverRow >= 0 && m_nHoverRow < GetRowCount();
  // A press on a check box is passed over here; the box is toggled when the button is released.
  if (hoverValid && PtInRow(m_nHoverRow, point) && !PtInRowCheck(m_nHoverRow, point)) {
    const int column = HitTestCell(m_nHoverRow, point);
    m_vecRows[static_cast<size_t>(m_nHoverRow)]->hoverColumn = column;
    if (m_nHoverRow != m_nCurrentRow) {
      // Kept because the hover row may be cleared just below. With hover row 4, current row 1 and
      // `m_bDownRow` set, row 4 becomes current and hover becomes -1. Without `m_bDownRow` row 1
      // stays current, and the message still carries 4.
      const int pressed = m_nHoverRow;
      if (m_bDownRow) {
        m_nCurrentRow = pressed;
        m_nHoverRow = -1;
      }
      if (m_nCurrentRow != -1) {
        SendMessage(CTRL_MSG_BUTTON_DOWN, static_cast<WPARAM>(m_bDownRow ? m_nCurrentRow : pressed), column);
        if (!self) return TRUE;
      }
      Repaint();
      return TRUE;
    }
  } else if (!hoverValid && PtInRow(m_nCurrentRow, point) && !PtInRowCheck(m_nCurrentRow, point)) {
    const int column = HitTestCell(m_nCurrentRow, point);
    m_vecRows[static_cast<size_t>(m_nCurrentRow)]->hoverColumn = column;
    // The grid is not touched after this send, so no check of the weak reference is needed.
    SendMessage(CTRL_MSG_BUTTON_DOWN, static_cast<WPARAM>(m_nCurrentRow), column);
    return TRUE;
  }
  return PagerPress(point);
}

// True means the press fell on a part of the pager, even where there is no further page to turn
// to.
bool CDuiGridCtrl::PagerPress(CPoint point) {
  if (!IsPaging()) return false;
  if (m_rcPrevPage.PtInRect(point)) {
    if (m_nCurrentPage > 1) ShowPage(m_nCurrentPage - 1);
    return true;
  }
  if (m_rcNextPage.PtInRect(point)) {
    // Rows left after the page shown. With 25 rows and 10 a page, page 2 leaves 5 and page 3 can
    // follow; page 3 gives -5 and nothing happens.
    if (GetRowCount() - m_nCurrentPage * m_nPageRowSize > 0) ShowPage(m_nCurrentPage + 1);
    return true;
  }
  if (m_rcPageNumber.PtInRect(point)) {
    // A popup that is still open is found by its handle, so a second press does not open another.
    if (!CDlgPopup::FromHandle(m_hPagePopup)) OpenPagePopup();
    return true;
  }
  return false;
}

// The release is offered in a fixed order: column drag, header check box, title, row check box,
// then the row itself. The first that takes it returns, so a release has only one of these
// effects.
BOOL CDuiGridCtrl::OnControlLButtonUp(UINT, CPoint point) {
  const DuiWeakRef<CDuiGridCtrl> self(this);
  if (m_bModifyColumnWidth && !m_bIsDisable) {
    const bool dragging = m_nResizeState == 2;
    m_nResizeState = HitTestColumnEdge(point) >= 0 ? 1 : 0;
    // The column is copied and the member reset first, so the drag is over before the new width is
    // laid out.
    const int column = m_nDragColumn;
    m_nDragColumn = -1;
    if (dragging && column >= 0) {
      DragColumnTo(column, point.x - m_rc.left + m_nScrollX);
      return TRUE;
    }
  }
  CRect headerCheck = m_rcHeaderCheck;
  headerCheck.OffsetRect(m_rc.left, m_rc.top);
  if (m_nHeaderCheck != -1 && m_nHeaderHeight > 0 && headerCheck.PtInRect(point)) {
    // Any state but 1 becomes 1. Rows with a check of -1 have no box and stay that way; the others
    // all take the header's state. The message names row -1 to tell it from a single row's change.
    m_nHeaderCheck = m_nHeaderCheck == 1 ? 0 : 1;
    for (GridRow* row : m_vecRows)
      if (row->check != -1) row->check = m_nHeaderCheck;
    SendMessage(MSG_CHECK_CHANGED, static_cast<WPARAM>(-1), m_nHeaderCheck);
    if (self) Repaint();
    return TRUE;
  }
  if (m_bSortClick && !m_bIsDisable) {
    const int title = m_nHeaderHeight > 0 ? HitTestTitle(point) : -1;
    m_bHeaderClicked = title >= 0;
    if (title >= 0) {
      // OnTitleClicked is the last use of the grid on this path, so a handler that deletes it
      // there does no harm.
      OnTitleClicked(title);
      return TRUE;
    }
  }
  const bool hoverValid = m_nHoverRow >= 0 && m_nHoverRow < GetRowCount();
  // May still be -1 when there is neither a hover nor a current row; both hit tests below reject
  // that.
  const int row = hoverValid ? m_nHoverRow : m_nCurrentRow;
  if (PtInRowCheck(row, point)) {
    GridRow& record = *m_vecRows[static_cast<size_t>(row)];
    // With single check the other boxes are cleared and this one is set, so clicking a checked row
    // leaves it checked. Without it the box toggles.
    if (m_bSingleCheck) {
      for (GridRow* other : m_vecRows)
        if (other->check != -1) other->check = 0;
      record.check = 1;
    } else {
      record.check = record.check == 1 ? 0 : 1;
    }
    // The state is read before the send. `record` must not be used afterwards, since the handler
    // may delete the row with its grid.
    SendMessage(MSG_CHECK_CHANGED, static_cast<WPARAM>(row), record.check);
    if (self) Repaint();
    return TRUE;
  }
  if (!m_bHeaderClicked && PtInRow(row, point)) {
    const int column = HitTestCell(row, point);
    m_vecRows[static_cast<size_t>(row)]->hoverColumn = column;
    SendMessage(CTRL_MSG_BUTTON_UP, static_cast<WPARAM>(row), column);
    if (!self) return TRUE;
  }
  Repaint();
  return TRUE;
}

BOOL CDuiGridCtrl::OnControlLButtonDblClk(UINT, CPoint point) {
  // The row is looked up from the point rather than taken from the hover row, so the result does
  // not depend on an earlier mouse move.
  const int r = RowAtPoint(point);
  if (r < 0 || PtInRowCheck(r, point)) return FALSE;
  SendMessage(MSG_MOUSE_LDBLCLK, static_cast<WPARAM>(r), HitTestCell(r, point));
  return TRUE;
}

BOOL CDuiGridCtrl::OnControlRButtonDown(UINT, CPoint point) {
  if (m_vecRows.empty()) return FALSE;
  const DuiWeakRef<CDuiGridCtrl> self(this);
  SetWindowFocus();
  if (!self) return TRUE;
  if (m_nHoverRow >= 0 && m_nHoverRow < GetRowCount()) {
    if (!PtInRow(m_nHoverRow, point) || PtInRowCheck(m_nHoverRow, point)) return FALSE;
    const int column = HitTestCell(m_nHoverRow, point);
    m_vecRows[static_cast<size_t>(m_nHoverRow)]->hoverColumn = column;
    if (m_nHoverRow == m_nCurrentRow) return TRUE;
    // Saved before the hover row is cleared, so the message carries the pressed row whether or not
    // it became the current one.
    const int pressed = m_nHoverRow;
    if (m_bDownRow) {
      m_nCurrentRow = pressed;
      m_nHoverRow = -1;
    }
    SendMessage(MSG_MOUSE_RDOWN, static_cast<WPARAM>(pressed), column);
    if (self) Repaint();
    return TRUE;
  }
  if (PtInRow(m_nCurrentRow, point) && !PtInRowCheck(m_nCurrentRow, point))
    SendMessage(MSG_MOUSE_RDOWN, static_cast<WPARAM>(m_nCurrentRow), HitTestCell(m_nCurrentRow, point));
  return TRUE;
}

BOOL CDuiGridCtrl::OnControlRButtonUp(UINT, CPoint point) {
  if (m_vecRows.empty()) return FALSE;
  const DuiWeakRef<CDuiGridCtrl> self(this);
  const bool hoverValid = m_nHoverRow >= 0 && m_nHoverRow < GetRowCount();
  const int row = hoverValid ? m_nHoverRow : m_nCurrentRow;
  if (PtInRow(row, point) && !PtInRowCheck(row, point)) {
    SendMessage(MSG_MOUSE_RUP, static_cast<WPARAM>(row), HitTestCell(row, point));
    if (!self) return TRUE;
  }
  Repaint();
  return TRUE;
}

// ---- wheel and keys -------------------------------------------------------------------------------------

BOOL CDuiGridCtrl::OnControlScroll(BOOL, UINT flags, CPoint, int delta) {
  // The header is counted in, because the height compared with it is that of the whole control.
  // Content that fits leaves the wheel unhandled.
  const int content = GetRowCount() * m_nRowHeight + m_nHeaderHeight;
  if (content <= m_rc.Height()) return FALSE;
  // The bar reports an end to the handlers, which may delete the grid.
  const DuiWeakRef<CDuiGridCtrl> self(this);
  if (ScrollRowsIfTaller(GetVScrollBar(), content, m_rc.Height(), flags == 1 ? delta : -delta) && self)
    RepaintMovedView();
  return TRUE;
}

BOOL CDuiGridCtrl::OnControlScroll(BOOL vertical, UINT flags, CPoint point) {
  return OnControlScroll(vertical, flags, point, 1);
}

BOOL CDuiGridCtrl::OnControlKeyDown(UINT key, UINT repeat, UINT modifier) {
  if (!(IsFocusControl() && m_bDownRow && modifier == 0 && (key == VK_UP || key == VK_DOWN)))
    return CDuiPanel::OnControlKeyDown(key, repeat, modifier);
  // The row stops at both ends. With no current row, Down selects row 0 if there is one and Up
  // does nothing.
  if (key == VK_UP && m_nCurrentRow > 0) --m_nCurrentRow;
  if (key == VK_DOWN && m_nCurrentRow < GetRowCount() - 1) ++m_nCurrentRow;
  EnsureRowVisible(m_nCurrentRow);
  Repaint();
  return TRUE;
}

// Returns 1 in every case, so the result does not tell whether anything was scrolled.
int CDuiGridCtrl::EnsureRowVisible(int row) {
  CDuiScrollVertical* bar = GetVScrollBar();
  if (!bar || row < 0 || row >= GetRowCount() || m_nRowHeight <= 0) return 1;
  // The bar scrolls the page shown: a row of another page is shown by
  // turning to its page first (the arrow keys cross page edges this way).
  if (IsPaging() && (row < PageFirstRow() || row >= PageFirstRow() + PageRowCount()))
    ShowPage(row / m_nPageRowSize + 1);
  // Read again after the page may have turned. From here the row is counted from the page's first
  // row, because the bar covers that page alone.
  const int pageFirst = PageFirstRow();
  const int rows = PageRowCount();
  if (row < pageFirst || row >= pageFirst + rows) return 1;
  // Measured from the bar now, not from the last drawing (keys may come
  // faster than frames), and only whole rows count as shown: a row the view
  // cuts, or one starting at its bottom edge, still needs scrolling to.
  const int content = rows * m_nRowHeight + m_nHeaderHeight;
  const int rowsView = m_rc.Height() - m_nHeaderHeight;
  const int scroll = RowScrollOffset(bar, content, m_rc.Height());
  const int offset = RowEnsureVisiblePos(row - pageFirst, RowsWhollyInView(scroll, rowsView, m_nRowHeight), rowsView,
                                         m_nRowHeight);
  // A negative offset means the row is already wholly in view and the bar stays where it is.
  if (offset >= 0) {
    bar->SetScrollCurrentPos(ScrollPosForOffset(*bar, offset, content, m_rc.Height()));
    Repaint();
  }
  return 1;
}

// ---- columns and pages -------------------------------------------------------------------------------------

void CDuiGridCtrl::DragColumnTo(int column, int x) {
  if (column < 0 || column >= GetColumnCount()) return;
  // The width in effect plus the distance from the old right edge to the pointer: a column 80 wide
  // ending at 200, dragged to 230, becomes 110. The stored width would not do, as it may be -1.
  const int width = GetColumnEffectiveWidth(column) + (x - m_vecColumns[static_cast<size_t>(column)].rect.right);
  // Dragging past the column's left edge is ignored, so the last width stays.
  if (width < 0) return;
  // The next column is handed its own stored width back, so only the dragged column changes and
  // those after it move along.
  const int next = column + 1 < GetColumnCount() ? m_vecColumns[static_cast<size_t>(column) + 1].width : -1;
  SetColumnWidth(column, width, next);
}

// Any page number may be passed: with 3 pages, 0 shows page 1 and 9 shows page 3. The layout then
// fits the bar's range to the rows of the new page.
void CDuiGridCtrl::ShowPage(int page) {
  const int pages = GetPageCount();
  if (pages < 1) return;
  m_nCurrentPage = std::clamp(page, 1, pages);
  LayoutRows();
  Repaint();
}

void CDuiGridCtrl::OpenPagePopup() {
  auto* popup = new CPopupPageNum;
  // Its messages carry this id, so a hosted control's value message (27
  // as well) is never taken for a page.
  popup->SetID(kPagePopupId);
  popup->SetOwnerControl(this);
  popup->SetPageCount(GetPageCount());
  popup->SetCurrentPage(m_nCurrentPage);
  // The popup's right side touches the next-page button's left side, and their bottoms are level.
  const CRect rect(m_rcNextPage.left - kPagePopupWidth, m_rcNextPage.bottom - kPagePopupHeight, m_rcNextPage.left,
                   m_rcNextPage.bottom);
  CDlgBase* dialog = GetParentDialog(TRUE);
  const BOOL opened = dialog ? dialog->OpenDlgPopup(popup, rect, kPagePopupMessage, TRUE)
                             : ShowPopup(popup, rect, kPagePopupMessage, TRUE);
  if (!opened) {
    // Without a window the popup is still ours to free.
    popup->DetachOwner();
    delete popup;
    return;
  }
  // The window handle is kept, not the pointer. It is looked up through FromHandle at each use and
  // cleared by OnPopupDestroyed, after which a new popup can be opened.
  m_hPagePopup = popup->m_hWnd;
}

void CDuiGridCtrl::OnPopupDestroyed(CDlgPopup*) { m_hPagePopup = nullptr; }

// ---- messages -----------------------------------------------------------------------------------------------

LRESULT CDuiGridCtrl::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The bar moved the view without changing a row, so the row layer can be kept.
  if (msg == CTRL_MSG_SCROLL_POS && ReportingBar()) {
    RepaintMovedView();
  } else if (msg == CPopupPageNum::kPageChosenMessage && id == kPagePopupId) {
    ShowPage(static_cast<int>(wParam));
  } else if (msg == CTRL_MSG_BUTTON_DOWN && id == m_uID && lParam != -1) {
    // The indexes come from the message, and GetSubItem gives null for those without a cell. The
    // message still goes on to the panel below.
    if (const GridCell* cell = GetSubItem(static_cast<int>(wParam), static_cast<int>(lParam)))
      QueueRowLinkAction(*this, wParam, lParam, cell->GetLinkAction());
  }
  return CDuiPanel::HandleControlMessage(id, msg, wParam, lParam);
}
