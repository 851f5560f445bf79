/*
 * Spares the control repeated tooltip calls by comparing row, column and scroll offset with those
 * of the last call.
 */
#include "dui/advanced/row_engine_tip.h"

#include "dui/core/control_base.h"

void CRowTip::Show(CControlBase& control, int row, int column, int scroll, const CString& text,
                   const CRect& windowRect, int width) {
  // New text for the same cell and offset is ignored until Clear or a different cell.
  if (IsFor(row, column, scroll)) return;
  if (text.IsEmpty()) control.ClearTooltip();
  else control.SetTooltip(text, windowRect, width, FALSE);
  m_nRow = row;
  m_nColumn = column;
  m_nScroll = scroll;
}

void CRowTip::Clear(CControlBase& control) {
  control.ClearTooltip();
  m_nRow = -1;
  m_nColumn = -1;
  m_nScroll = 0;
}
