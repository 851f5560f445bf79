// The row engine: the rules the grid ("gridctrl"), the list ("listctrl")
// and the tree ("treectrl") share. Each control keeps its own records (rows,
// cells, nodes) and its own drawing order; what is the same in the three is
// here, once:
//
//   row_engine.h        geometry: check-box frames, the image offset, the
//                       visible range with its row offset, the scroll
//                       offset and the bar position for an offset,
//                       EnsureVisible, the wheel/step rule and the
//                       hit tests (row_engine_layout.cpp)
//   row_engine_paint.h  colours and drawing: background and text colour
//                       priority, the white fill with the blended picture
//                       under the control, strip frames, string formats and
//                       image attributes (row_engine_paint.cpp)
//   row_engine_tip.h    the cut-text tooltip that remembers its cell and
//                       scroll offset (row_engine_tip.cpp)
//   row_engine_links.h  link actions of rows, cells and items: the filter
//                       and the queued action task (row_engine_links.cpp)
//
// Including this header brings all four. Everything is stateless except
// CRowTip; nothing here holds a control. UI thread only.
//
// Coordinates. "Content" coordinates start at the top-left of the first
// row (x 0 at the left of the table, y = row index x row height for equal
// rows). A control keeps its row, check and cell rectangles in content
// coordinates and moves them into window client coordinates by an offset
// (typically control left - scrollX, control top + header - scrollY) for
// hit tests and tooltips.
//
// Zero guards. A row height, range or count of 0 or below never divides:
// the visible range is empty, the scroll offset is 0, EnsureVisible does
// nothing.
#pragma once

#include <functional>

#include "dui/advanced/row_engine_links.h"
#include "dui/advanced/row_engine_paint.h"
#include "dui/advanced/row_engine_tip.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/geometry.h"

class CDuiScroll;

// ---- check boxes and images -------------------------------------------------------------------

// The check-box strip holds six equal frames side by side; the rows use
// four of them (frames 3 and 5 are never shown).
inline constexpr int kRowCheckStripFrames = 6;
// Space between a check box or a row image and what follows it.
inline constexpr int kRowImageGap = 3;

// The strip frame of a check box: ticked (1) 4 under the mouse, else 2;
// any other state but -1 is clear: 1 under the mouse, else 0. -1 (no check
// box) gives -1.
int RowCheckFrame(int check, bool hover);

// The y of a picture `imageHeight` high inside a band `bandHeight` high (a
// row, or the grid's header): centred plus one, (band - h) / 2 + 1, when the
// band is less than twice the picture or `valign` is middle (0x1000);
// otherwise 3 from the top.
int RowImageOffset(int bandHeight, int imageHeight, UINT valign);

// ---- scrolling and the visible range ------------------------------------------------------------

// (content - view) x position / range of `bar`, truncated: the pixels of
// content above (or left of) the view. 0 without a bar or when its max range
// is 0 or below. A negative result (content shorter than the view) puts the
// bar back to position 0 and gives 0.
int RowScrollOffset(CDuiScroll* bar, int contentLength, int viewLength);

// The rows one drawing covers.
struct RowRange {
  int first = 0;   // first row drawn (index into the control's rows)
  int last = -1;   // last row drawn, inclusive; below first: nothing
  int offset = 0;  // pixels of row `first` above the view, >= 0
  bool Empty() const { return last < first; }
  int Count() const { return Empty() ? 0 : last - first + 1; }
};

// Equal rows of `rowHeight` seen through `viewHeight` pixels, `scroll`
// pixels down from the first row of the page. Without paging the page starts
// at row 0 and ends at the last row; with paging `pageFirst` is the page's
// first row index and `pageLast` its last (inclusive). first = pageFirst +
// scroll / rowHeight; last = pageFirst + (scroll + viewHeight) / rowHeight,
// capped at the page end and at the last row; offset = scroll -
// (first - pageFirst) x rowHeight. Empty when there are no rows or
// rowHeight <= 0.
RowRange VisibleRowRange(int scroll, int viewHeight, int rowHeight, int rowCount, int pageFirst = 0,
                         int pageLast = -1);

// The rows wholly inside a view `viewHeight` high, `scroll` pixels down
// equal rows of `rowHeight` (indexes from the top of the scrolled rows; no
// cap at the row count): a row the view only cuts, or one that starts at
// its bottom edge, is not in it. Empty when rowHeight <= 0.
RowRange RowsWhollyInView(int scroll, int viewHeight, int rowHeight);

// The scroll position that brings `row` into view, or -1 when it already is
// within range.first .. range.last (or rowHeight <= 0). A row above the
// range goes to the top: row x rowHeight; a row below it goes near the
// bottom: max(0, row - viewHeight / rowHeight + 2) x rowHeight. The caller
// sets it with CDuiScroll::SetScrollCurrentPos and repaints.
int RowEnsureVisiblePos(int row, const RowRange& range, int viewHeight, int rowHeight);

// The bar position at which RowScrollOffset gives `offset`: the smallest
// one whose offset, (content - view) x position / max range, is not less,
// within 0 .. max range (0 without a range or without content beyond the
// view). The positions ensure-visible rules compute are content offsets;
// set on the bar as they are, a long table would stop short of the row.
int ScrollPosForOffset(const CDuiScroll& bar, int offset, int contentLength, int viewLength);

// The wheel and the scroll step: nothing (false) without a bar or when
// `contentHeight` does not exceed `viewHeight`; otherwise the bar moves
// `rows` rows (negative: up) with CDuiScroll::ScrollRow, whose row range is
// the bar's (40 unless set). True when the position changed (repaint).
bool ScrollRowsIfTaller(CDuiScroll* bar, int contentHeight, int viewHeight, int rows);

// ---- hit tests ----------------------------------------------------------------------------------

// `rect` (content coordinates) moved by `offset` contains `point` (PtInRect:
// right and bottom edges outside). An empty rectangle (never drawn) is never
// hit.
bool RowRectHit(const RECT& rect, POINT offset, POINT point);

// The first index 0 .. count-1 whose rectangle, as `windowRectAt` gives it
// (already moved into window coordinates), contains `point`; -1 when none.
// Rows, check boxes, cells and links all use it.
int RowHitTestFirst(int count, const std::function<CRect(int index)>& windowRectAt, POINT point);
