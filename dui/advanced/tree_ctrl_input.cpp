// The tree's hit tests, mouse, keys, wheel and messages. Every handler
// checks its node index first; the messages it sends may reach a handler
// that deletes the tree, so nothing touches it afterwards unless it is
// still there.
#include <algorithm>

#include "dui/advanced/row_engine.h"
#include "dui/advanced/tree_ctrl.h"
#include "dui/controls/dui_scroll.h"
#include "platform/user/messages.h"

// ---- hit tests -------------------------------------------------------------

POINT CDuiTreeCtrl::RowOffset() const { return POINT{m_rc.left, m_rc.top - m_nScrollTop}; }
// Added to a rectangle in content coordinates, this gives window coordinates. Check boxes and
// toggles move with the horizontal offset, while RowOffset leaves it out. With m_rc.left 10 and
// m_nScrollLeft 30, a check box at 48 is hit at 28.
POINT CDuiTreeCtrl::CheckOffset() const { return POINT{m_rc.left - m_nScrollLeft, m_rc.top - m_nScrollTop}; }

CRect CDuiTreeCtrl::ItemHitRect(const TreeItem& item, int) const {
  CRect rect = item.rect;
  rect.OffsetRect(m_rc.left + m_nLeftPos - m_nScrollLeft, m_rc.top - m_nScrollTop);
  return rect;
}

BOOL CDuiTreeCtrl::PtInNodeRow(int index, CPoint point) const {
  if (!ValidIndex(index)) return FALSE;
  const TreeNode& node = m_vecNodes[static_cast<size_t>(index)];
  return !node.hidden && RowRectHit(node.rect, RowOffset(), point);
}

BOOL CDuiTreeCtrl::PtInNodeCheck(int index, CPoint point) const {
  if (!ValidIndex(index)) return FALSE;
  const TreeNode& node = m_vecNodes[static_cast<size_t>(index)];
  return !node.hidden && node.check != -1 && RowRectHit(node.checkRect, CheckOffset(), point);
}

// The toggle answers over the full row height in the column of the node's level: at level 2 with
// 16-pixel frames, from 32 to 48. A hit on any cell of the node counts as well, so a release there
// flips the collapsed state and a double click there sends no message.
BOOL CDuiTreeCtrl::PtInNodeToggle(int index, CPoint point) const {
  if (!ValidIndex(index)) return FALSE;
  const TreeNode& node = m_vecNodes[static_cast<size_t>(index)];
  if (node.hidden) return FALSE;
  if (m_pToggleImage && HasChildren(node.nodeId)) {
    const int width = m_sizeToggleFrame.cx;
    const int level = GetNodeLevel(node.nodeId);
    const CRect band(level * width, node.rect.top, (level + 1) * width, node.rect.bottom);
    if (RowRectHit(band, CheckOffset(), point)) return TRUE;
  }
  return HitTestItem(index, point) >= 0;
}

int CDuiTreeCtrl::HitTestItem(int index, CPoint point) const {
  if (!ValidIndex(index)) return -1;
  const TreeNode& node = m_vecNodes[static_cast<size_t>(index)];
  if (node.hidden) return -1;
  return RowHitTestFirst(
      static_cast<int>(node.items.size()),
      [&](int c) { return ItemHitRect(node.items[static_cast<size_t>(c)], c); }, point);
}

// ---- tooltips and hover ------------------------------------------------------

void CDuiTreeCtrl::ShowItemTip(int index, int item) {
  // Neither index is checked here; UpdateItemTip has done it. There is one tip text per cell, and
  // a cut title goes before cut content.
  const TreeNode& node = m_vecNodes[static_cast<size_t>(index)];
  const TreeItem& cell = node.items[static_cast<size_t>(item)];
  CString text;
  if (cell.titleCut) text = cell.title;
  else if (cell.contentCut) text = cell.content;
  m_tip.Show(*this, node.nodeId, item, m_nScrollTop, text, ItemHitRect(cell, item));
}

void CDuiTreeCtrl::ClearItemTip() { m_tip.Clear(*this); }

// Works from the node's hoverItem and the cut flags of the last drawing, so UpdateHoverItem has to
// run first.
void CDuiTreeCtrl::UpdateItemTip(int index) {
  if (!m_bGridTip || !ValidIndex(index)) return;
  const TreeNode& node = m_vecNodes[static_cast<size_t>(index)];
  const int item = node.hoverItem;
  if (item >= 0 && item < static_cast<int>(node.items.size()) &&
      (node.items[static_cast<size_t>(item)].titleCut || node.items[static_cast<size_t>(item)].contentCut))
    ShowItemTip(index, item);
  else
    ClearItemTip();
}

bool CDuiTreeCtrl::UpdateHoverItem(int index, CPoint point) {
  TreeNode* node = GetNodeAt(index);
  if (!node) return false;
  const int item = HitTestItem(index, point);
  const bool changed = item != node->hoverItem;
  node->hoverItem = item;
  return changed;
}

// The current row is kept apart from the hover row: it is tried before the other rows, and while
// the mouse is over it m_nHoverRow stays -1 and only its hover item is tracked. The press handlers
// build on that, looking at the current row only when there is no hover row. A repaint follows
// when the hover row or the cell under the mouse changes.
BOOL CDuiTreeCtrl::OnControlMouseMove(UINT, CPoint point) {
  if (m_vecNodes.empty()) return FALSE;
  const int oldHover = m_nHoverRow;
  bool itemChanged = false;
  if (!PtInControlRect(point)) {
    m_nHoverRow = -1;
  } else if (PtInNodeRow(m_nHoverRow, point)) {
    if (UpdateHoverItem(m_nHoverRow, point)) UpdateControl(TRUE);
    UpdateItemTip(m_nHoverRow);
    return FALSE;
  } else {
    m_nHoverRow = -1;
    if (PtInNodeRow(m_nCurrentRow, point)) {
      itemChanged = UpdateHoverItem(m_nCurrentRow, point);
      UpdateItemTip(m_nCurrentRow);
    } else {
      for (int index : m_vecVisibleRows) {
        if (!PtInNodeRow(index, point)) continue;
        m_nHoverRow = index;
        itemChanged = UpdateHoverItem(index, point);
        break;
      }
    }
  }
  if (m_nHoverRow == oldHover && !itemChanged) return FALSE;
  UpdateControl(TRUE);
  return TRUE;
}

// ---- presses -----------------------------------------------------------------

BOOL CDuiTreeCtrl::OnControlLButtonDown(UINT, CPoint point) {
  SetWindowFocus();
  if (ValidIndex(m_nHoverRow)) {
    // Check boxes and toggles act on release, so a press there is left to OnControlLButtonUp.
    if (!PtInNodeRow(m_nHoverRow, point) || PtInNodeCheck(m_nHoverRow, point) || PtInNodeToggle(m_nHoverRow, point))
      return FALSE;
    UpdateHoverItem(m_nHoverRow, point);
    const TreeNode& node = m_vecNodes[static_cast<size_t>(m_nHoverRow)];
    if (m_nHoverRow == m_nCurrentRow || !node.items.empty()) return FALSE;
    const int nodeId = node.nodeId;
    const int item = node.hoverItem;
    if (m_bDownRow) {
      // The hover row becomes the current one and is cleared, which keeps the two apart. This
      // happens before the message goes out, so a handler already finds the new current row.
      m_nCurrentRow = m_nHoverRow;
      m_nHoverRow = -1;
    }
    const DuiWeakRef<CDuiTreeCtrl> self(this);
    SendMessage(CTRL_MSG_BUTTON_DOWN, static_cast<WPARAM>(nodeId), item);
    if (self) UpdateControl(TRUE);
    return TRUE;
  }
  if (PtInNodeRow(m_nCurrentRow, point) && !PtInNodeCheck(m_nCurrentRow, point)) {
    UpdateHoverItem(m_nCurrentRow, point);
    const TreeNode& node = m_vecNodes[static_cast<size_t>(m_nCurrentRow)];
    // A press on the row that is already current is reported again. Nothing of the tree is used
    // after the call, so no weak reference is needed.
    SendMessage(CTRL_MSG_BUTTON_DOWN, static_cast<WPARAM>(node.nodeId), node.hoverItem);
    return TRUE;
  }
  return FALSE;
}

BOOL CDuiTreeCtrl::OnControlRButtonDown(UINT, CPoint point) {
  SetWindowFocus();
  if (ValidIndex(m_nHoverRow)) {
    // Unlike the left press, this one takes a press on the toggle or on a cell as a press on the
    // row.
    if (!PtInNodeRow(m_nHoverRow, point) || PtInNodeCheck(m_nHoverRow, point)) return FALSE;
    UpdateHoverItem(m_nHoverRow, point);
    // The arrow keys can move the current row onto the hovered one without touching m_nHoverRow,
    // which is one way the two can meet.
    if (m_nHoverRow == m_nCurrentRow) return FALSE;
    const TreeNode& node = m_vecNodes[static_cast<size_t>(m_nHoverRow)];
    const int nodeId = node.nodeId;
    const int item = node.hoverItem;
    if (m_bDownRow) {
      m_nCurrentRow = m_nHoverRow;
      m_nHoverRow = -1;
    }
    const DuiWeakRef<CDuiTreeCtrl> self(this);
    SendMessage(MSG_MOUSE_RDOWN, static_cast<WPARAM>(nodeId), item);
    if (self) UpdateControl(TRUE);
    return TRUE;
  }
  if (PtInNodeRow(m_nCurrentRow, point) && !PtInNodeCheck(m_nCurrentRow, point)) {
    UpdateHoverItem(m_nCurrentRow, point);
    const TreeNode& node = m_vecNodes[static_cast<size_t>(m_nCurrentRow)];
    SendMessage(MSG_MOUSE_RDOWN, static_cast<WPARAM>(node.nodeId), node.hoverItem);
    return TRUE;
  }
  return FALSE;
}

BOOL CDuiTreeCtrl::OnControlLButtonUp(UINT, CPoint point) {
  // The press may have moved the row from hover to current, so a release finds it under either
  // index.
  const int index = ValidIndex(m_nHoverRow) ? m_nHoverRow : m_nCurrentRow;
  if (!PtInNodeRow(index, point)) return FALSE;
  TreeNode& node = m_vecNodes[static_cast<size_t>(index)];
  if (PtInNodeCheck(index, point)) {
    // A state other than 1 turns into 1. The value -1 cannot get here, as PtInNodeCheck turns down
    // a node without a check box.
    node.check = node.check == 1 ? 0 : 1;
    const DuiWeakRef<CDuiTreeCtrl> self(this);
    SendMessage(MSG_CHECK_CHANGED, static_cast<WPARAM>(node.nodeId), node.check);
    if (self) UpdateControl(TRUE);
    return TRUE;
  }
  if (!PtInNodeToggle(index, point)) return FALSE;
  node.collapsed = !node.collapsed;
  LayoutNodes();
  return TRUE;
}

BOOL CDuiTreeCtrl::OnControlLButtonDblClk(UINT, CPoint point) {
  for (int index : m_vecVisibleRows) {
    if (!PtInNodeRow(index, point) || PtInNodeCheck(index, point) || PtInNodeToggle(index, point)) continue;
    SendMessage(MSG_MOUSE_LDBLCLK, static_cast<WPARAM>(m_vecNodes[static_cast<size_t>(index)].nodeId),
                HitTestItem(index, point));
    return TRUE;
  }
  return FALSE;
}

// ---- keys and scrolling ------------------------------------------------------

BOOL CDuiTreeCtrl::OnControlKeyDown(UINT key, UINT repeat, UINT modifier) {
  if ((key == VK_UP || key == VK_DOWN) && m_bDownRow && modifier == 0 && IsFocusControl()) {
    // The step goes through m_vecNodes by index. With no current row (-1), Down selects node 0 and
    // Up does nothing; at either end the key is still taken but the row stays.
    if (key == VK_UP && m_nCurrentRow > 0) --m_nCurrentRow;
    else if (key == VK_DOWN && m_nCurrentRow < GetNodeCount() - 1) ++m_nCurrentRow;
    if (ValidIndex(m_nCurrentRow)) EnsureNodeVisible(m_vecNodes[static_cast<size_t>(m_nCurrentRow)].nodeId);
    UpdateControl(TRUE);
    return TRUE;
  }
  return CDuiPanel::OnControlKeyDown(key, repeat, modifier);
}

bool CDuiTreeCtrl::ScrollRows(int rows) {
  if (!ScrollRowsIfTaller(GetVScrollBar(), m_nVisibleRowCount * m_nRowHeight, m_rc.Height(), rows)) return false;
  UpdateControl(TRUE);
  return true;
}

BOOL CDuiTreeCtrl::OnControlScroll(BOOL, UINT flags, CPoint, int delta) {
  // The notch count arrives as a signed 16-bit word.
  const int notches = static_cast<short>(delta);
  return ScrollRows(flags == 1 ? notches : -notches);
}

BOOL CDuiTreeCtrl::OnControlScroll(BOOL, UINT flags, CPoint) { return ScrollRows(flags == 1 ? 1 : -1); }

LRESULT CDuiTreeCtrl::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The bitmap test in DrawControl does not look at the offsets, so a moved bar has to ask for the
  // redraw.
  if (msg == CTRL_MSG_SCROLL_POS && ReportingBar()) {
    UpdateControl(TRUE);
  } else if (id == m_uID && msg == CTRL_MSG_BUTTON_DOWN && lParam != -1) {
    // A node id wider than an int names no node.
    if (wParam <= static_cast<WPARAM>(INT32_MAX) && lParam >= 0 && lParam <= INT32_MAX) {
      // The tree's own press message carries the node id in wParam and the cell in lParam, -1 for
      // none. The casts are made only after the range test: with 64-bit words, an id of 2^32 + 5
      // would otherwise pass for node 5.
      if (const TreeItem* item = GetItem(static_cast<int>(wParam), static_cast<int>(lParam)))
        QueueRowLinkAction(*this, wParam, lParam, item->linkAction);
    }
  }
  return CDuiPanel::HandleControlMessage(id, msg, wParam, lParam);
}
