/*
 * Integer arithmetic that links a scroll bar, the rows and the mouse, with nothing kept between
 * calls. RowScrollOffset turns the bar position into pixels, and VisibleRowRange turns those
 * pixels into row indexes. RowEnsureVisiblePos compares a row with that range and answers in
 * pixels again, which ScrollPosForOffset converts back into a bar position.
 */
#include <algorithm>
#include <cstdint>

#include "dui/advanced/row_engine.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/control_base_font.h"

int RowCheckFrame(int check, bool hover) {
  if (check == -1) return -1;
  if (check == 1) return hover ? 4 : 2;
  return hover ? 1 : 0;
}

int RowImageOffset(int bandHeight, int imageHeight, UINT valign) {
  if (bandHeight < 2 * imageHeight || valign == kDuiVAlignMiddle) return (bandHeight - imageHeight) / 2 + 1;
  return 3;
}

int RowScrollOffset(CDuiScroll* bar, int contentLength, int viewLength) {
  if (!bar) return 0;
  const int range = bar->GetScrollMaxRange();
  if (range <= 0) return 0;
  // The product is formed in 64 bits because a long table times a bar position can exceed an int.
  // Content 1000, view 200 and position 50 of 100 give 800 x 50 / 100 = 400.
  const std::int64_t offset =
      static_cast<std::int64_t>(contentLength - viewLength) * bar->GetScrollCurrentPos() / range;
  if (offset < 0) {
    bar->SetScrollCurrentPos(0);
    return 0;
  }
  return static_cast<int>(offset);
}

RowRange VisibleRowRange(int scroll, int viewHeight, int rowHeight, int rowCount, int pageFirst, int pageLast) {
  RowRange range;
  if (rowHeight <= 0 || rowCount <= 0) return range;
  scroll = std::max(scroll, 0);
  range.first = pageFirst + scroll / rowHeight;
  // With scroll 50, view 100 and rows of 20, first is 2, last is 150 / 20 = 7 and offset is 10. A
  // row that starts exactly at the bottom edge is still counted.
  range.last = pageFirst + (scroll + std::max(viewHeight, 0)) / rowHeight;
  if (pageLast >= 0) range.last = std::min(range.last, pageLast);
  range.last = std::min(range.last, rowCount - 1);
  range.offset = std::max(0, scroll - (range.first - pageFirst) * rowHeight);
  return range;
}

RowRange RowsWhollyInView(int scroll, int viewHeight, int rowHeight) {
  RowRange range;
  if (rowHeight <= 0) return range;
  scroll = std::max(scroll, 0);
  // Rounding up skips a row cut at the top: scroll 50 with rows of 20 gives 69 / 20 = 3, and a
  // view of 100 ends at 150 / 20 - 1 = 6.
  range.first = (scroll + rowHeight - 1) / rowHeight;
  range.last = (scroll + std::max(viewHeight, 0)) / rowHeight - 1;
  return range;
}

int RowEnsureVisiblePos(int row, const RowRange& range, int viewHeight, int rowHeight) {
  if (rowHeight <= 0) return -1;
  if (row < range.first) return row * rowHeight;
  // Row 20 with a view of 100 and rows of 20 gives 20 - 5 + 2 = 17, so 340; the row then lies at
  // 400 to 420 in a view of 340 to 440.
  if (row > range.last) return std::max(0, row - viewHeight / rowHeight + 2) * rowHeight;
  return -1;
}

int ScrollPosForOffset(const CDuiScroll& bar, int offset, int contentLength, int viewLength) {
  const std::int64_t range = bar.GetScrollMaxRange();
  const std::int64_t span = static_cast<std::int64_t>(contentLength) - viewLength;
  if (range <= 0 || span <= 0 || offset <= 0) return 0;
  // Adding span - 1 rounds the division up, because RowScrollOffset truncates. For offset 20, span
  // 800 and range 100 this gives 3 (24 pixels), where position 2 would give only 16.
  const std::int64_t position = (static_cast<std::int64_t>(offset) * range + span - 1) / span;
  return static_cast<int>(std::min(position, range));
}

bool ScrollRowsIfTaller(CDuiScroll* bar, int contentHeight, int viewHeight, int rows) {
  if (!bar || contentHeight <= viewHeight) return false;
  return bar->ScrollRow(rows);
}

bool RowRectHit(const RECT& rect, POINT offset, POINT point) {
  CRect moved(rect);
  if (moved.IsRectEmpty()) return false;
  moved.OffsetRect(offset.x, offset.y);
  return moved.PtInRect(point) != FALSE;
}

int RowHitTestFirst(int count, const std::function<CRect(int index)>& windowRectAt, POINT point) {
  for (int i = 0; i < count; ++i) {
    const CRect rect = windowRectAt(i);
    if (!rect.IsRectEmpty() && rect.PtInRect(point)) return i;
  }
  return -1;
}
