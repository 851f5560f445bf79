// Row engine, the cut-text tooltip (see row_engine.h): the tooltip a row
// control shows over a row or a cell whose text was cut by the drawing. It
// remembers the cell and the scroll offset it was made for, so that a mouse
// moving inside the same cell does not set the tip again, and a scroll
// (which moves the cell under a still mouse) does.
//
// The tip is the control's (CControlBase::SetTooltip): it goes through the
// owning dialog, or the panel host without one. UI thread only.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/geometry.h"

class CControlBase;

class CRowTip {
 public:
  // The tip of the cell (row, column) at scroll offset `scroll` (a list row
  // passes column -1). Nothing when the tip already belongs to that cell at
  // that offset. Otherwise a non-empty `text` becomes the control's tooltip
  // over `windowRect` (window client coordinates; `width` as
  // CControlBase::SetTooltip takes it), an empty one takes the tooltip down;
  // either way the cell and offset are remembered.
  void Show(CControlBase& control, int row, int column, int scroll, const CString& text, const CRect& windowRect,
            int width = 0);
  // Takes the tooltip down and forgets the cell (row and column -1,
  // scroll 0).
  void Clear(CControlBase& control);

  bool IsFor(int row, int column, int scroll) const {
    return m_nRow == row && m_nColumn == column && m_nScroll == scroll;
  }
  int GetRow() const { return m_nRow; }
  int GetColumn() const { return m_nColumn; }
  int GetScroll() const { return m_nScroll; }

 private:
  int m_nRow = -1;
  int m_nColumn = -1;
  int m_nScroll = 0;
};
