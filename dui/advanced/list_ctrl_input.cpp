// The list's mouse, keys, scroll step and messages. Every handler checks
// its row index against the row count first; the messages it sends may
// reach a handler that deletes the list, so nothing touches it afterwards
// unless it is still there.
#include <algorithm>

#include "dui/advanced/list_ctrl.h"
#include "dui/advanced/row_engine.h"
#include "dui/controls/dui_scroll.h"
#include "platform/user/messages.h"

// Turns list coordinates into those of the mouse point. With the control's top at 10 and a scroll
// offset of 100, a row stored at 150 is found at 60. ComputeVisibleRange refreshes the offset at
// each draw.
POINT CDuiListCtrl::RowOffset() const { return POINT{m_rc.left, m_rc.top - m_nScrollOffset}; }

BOOL CDuiListCtrl::PtInRow(int row, CPoint point) const {
  return ValidRow(row) && RowRectHit(m_vecRows[static_cast<size_t>(row)].rect, RowOffset(), point);
}

BOOL CDuiListCtrl::PtInRowCheck(int row, CPoint point) const {
  return ValidRow(row) && RowRectHit(m_vecRows[static_cast<size_t>(row)].checkRect, RowOffset(), point);
}

// Gives 0 for link1, 1 for link2 and -1 for neither. The same number is kept in hoverLink and
// travels as the lParam of the button-down message.
int CDuiListCtrl::HitTestRowLink(int row, CPoint point) const {
  if (!ValidRow(row)) return -1;
  const ListRow& target = m_vecRows[static_cast<size_t>(row)];
  if (RowRectHit(target.link1Rect, RowOffset(), point)) return 0;
  if (RowRectHit(target.link2Rect, RowOffset(), point)) return 1;
  return -1;
}

// The result tells the caller whether a redraw is needed; an invalid row counts as no change.
bool CDuiListCtrl::UpdateHoverLink(int row, CPoint point) {
  ListRow* target = GetRow(row);
  if (!target) return false;
  const int link = HitTestRowLink(row, point);
  const bool changed = link != target->hoverLink;
  target->hoverLink = link;
  return changed;
}

void CDuiListCtrl::ShowRowTip(int row) {
  const ListRow* target = GetRow(row);
  if (!target) return;
  CRect rect = target->rect;
  rect.OffsetRect(RowOffset().x, RowOffset().y);
  // A cut title goes before a cut content, so when both are cut the tip shows the title.
  m_tip.Show(*this, row, -1, m_nScrollOffset, target->titleCut ? target->title : target->content, rect);
}

void CDuiListCtrl::ClearRowTip() { m_tip.Clear(*this); }

void CDuiListCtrl::UpdateRowTip(int row) {
  const ListRow* target = GetRow(row);
  if (!m_bRowTip || !target) return;
  if (target->titleCut || target->contentCut) ShowRowTip(row);
  else ClearRowTip();
}

// Tries the hovered row first, then the current row, and scans all rows last. A hit on the current
// row leaves m_nHoverRow at -1, which is why the button handlers fall back to m_nCurrentRow.
BOOL CDuiListCtrl::OnControlMouseMove(UINT, CPoint point) {
  if (m_vecRows.empty()) return FALSE;
  const int oldHover = m_nHoverRow;
  bool linkChanged = false;
  if (!PtInControlRect(point)) {
    m_nHoverRow = -1;
  } else if (PtInRow(m_nHoverRow, point)) {
    UpdateRowTip(m_nHoverRow);
    // The hovered row stays the same here, so a redraw is needed only when the mouse moved on or
    // off a link.
    if (UpdateHoverLink(m_nHoverRow, point)) UpdateControl(TRUE);
    return FALSE;
  } else {
    m_nHoverRow = -1;
    if (PtInRow(m_nCurrentRow, point)) {
      UpdateRowTip(m_nCurrentRow);
      linkChanged = UpdateHoverLink(m_nCurrentRow, point);
    } else {
      for (int i = 0; i < GetRowCount(); ++i) {
        if (!PtInRow(i, point)) continue;
        m_nHoverRow = i;
        linkChanged = UpdateHoverLink(i, point);
        break;
      }
    }
  }
  if (m_nHoverRow == oldHover && !linkChanged) return FALSE;
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiListCtrl::OnControlLButtonDown(UINT, CPoint point) {
  SetWindowFocus();
  if (ValidRow(m_nHoverRow)) {
    // A press on the check box is left alone; OnControlLButtonUp does the toggling.
    if (!PtInRow(m_nHoverRow, point) || PtInRowCheck(m_nHoverRow, point)) return FALSE;
    UpdateHoverLink(m_nHoverRow, point);
    if (m_nHoverRow != m_nCurrentRow) {
      const int link = m_vecRows[static_cast<size_t>(m_nHoverRow)].hoverLink;
      // The row and its link are copied before the hover index is cleared, because the message
      // needs them. With m_bDownRow set, hovered row 4 becomes the current row, the hover becomes
      // -1 and the message still carries 4.
      int row = m_nHoverRow;
      if (m_bDownRow) {
        m_nCurrentRow = m_nHoverRow;
        m_nHoverRow = -1;
      }
      const DuiWeakRef<CDuiListCtrl> self(this);
      SendMessage(CTRL_MSG_BUTTON_DOWN, static_cast<WPARAM>(row), link);
      // The receiver may have deleted the list, so no member may be touched from here on.
      if (!self) return TRUE;
    }
    UpdateControl(TRUE);
    return TRUE;
  }
  // Reached when no row is hovered, as happens with the mouse over the current row. Nothing uses
  // the list after the message, so no weak reference is needed.
  if (PtInRow(m_nCurrentRow, point) && !PtInRowCheck(m_nCurrentRow, point)) {
    UpdateHoverLink(m_nCurrentRow, point);
    SendMessage(CTRL_MSG_BUTTON_DOWN, static_cast<WPARAM>(m_nCurrentRow),
                m_vecRows[static_cast<size_t>(m_nCurrentRow)].hoverLink);
    return TRUE;
  }
  return FALSE;
}

BOOL CDuiListCtrl::OnControlLButtonUp(UINT, CPoint point) {
  const int row = ValidRow(m_nHoverRow) ? m_nHoverRow : m_nCurrentRow;
  if (!PtInRow(row, point) || !PtInRowCheck(row, point)) return FALSE;
  ListRow& target = m_vecRows[static_cast<size_t>(row)];
  // In single-check mode a click on the checked row leaves it checked. Rows with check -1 have no
  // box and keep that value.
  if (m_bSingleCheck) {
    for (ListRow& other : m_vecRows)
      if (other.check != -1) other.check = 0;
    target.check = 1;
  } else {
    target.check = target.check == 1 ? 0 : 1;
  }
  const DuiWeakRef<CDuiListCtrl> self(this);
  SendMessage(MSG_CHECK_CHANGED, static_cast<WPARAM>(row), target.check);
  if (self) UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiListCtrl::OnControlLButtonDblClk(UINT, CPoint point) {
  if (!PtInControlRect(point)) return FALSE;
  for (int i = 0; i < GetRowCount(); ++i) {
    if (!PtInRow(i, point)) continue;
    SendMessage(MSG_MOUSE_LDBLCLK, static_cast<WPARAM>(i), -1);
    return TRUE;
  }
  return FALSE;
}

// At the first or last row the index stays put but the key still counts as handled. With no
// current row (-1), VK_DOWN selects row 0 if there is one.
BOOL CDuiListCtrl::OnControlKeyDown(UINT key, UINT repeat, UINT modifier) {
  if ((key == VK_UP || key == VK_DOWN) && m_bDownRow && modifier == 0 && IsFocusControl()) {
    if (key == VK_UP && m_nCurrentRow > 0) --m_nCurrentRow;
    else if (key == VK_DOWN && m_nCurrentRow < GetRowCount() - 1) ++m_nCurrentRow;
    EnsureRowVisible(m_nCurrentRow);
    UpdateControl(TRUE);
    return TRUE;
  }
  return CDuiPanel::OnControlKeyDown(key, repeat, modifier);
}

BOOL CDuiListCtrl::OnControlScroll(BOOL, UINT flags, CPoint) {
  // A flags value of 1 steps by +1, anything else by -1.
  if (!ScrollRowsIfTaller(GetVScrollBar(), GetRowCount() * m_nRowHeight, m_rc.Height(), flags == 1 ? 1 : -1))
    return FALSE;
  UpdateControl(TRUE);
  return TRUE;
}

LRESULT CDuiListCtrl::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A scroll message counts only when it comes from this list's own vertical bar.
  if (CDuiScroll* bar = ReportingBar(); msg == CTRL_MSG_SCROLL_POS && bar && bar == GetVScrollBar()) {
    UpdateControl(TRUE);
  } else if (id == m_uID && msg == CTRL_MSG_BUTTON_DOWN && (lParam == 0 || lParam == 1)) {
    // wParam is a row index: a negative one wraps to a large value.
    if (wParam < m_vecRows.size()) {
      const ListRow& row = m_vecRows[wParam];
      // Link number 0 belongs to linkAction1 and 1 to linkAction2. The base class still gets the
      // message afterwards.
      QueueRowLinkAction(*this, wParam, lParam, lParam == 0 ? row.linkAction1 : row.linkAction2);
    }
  }
  return CDuiPanel::HandleControlMessage(id, msg, wParam, lParam);
}
