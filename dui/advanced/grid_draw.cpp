// The grid's frame: scroll offsets and the visible rows, the header with
// its group bands, sort mark and check box, the rows with their check
// boxes, images, one- and two-line cells, links and hosted controls, the
// separators, the copy to the window with the fixed columns, the edges and
// the pager.
//
// The memory surface holds the header and the visible rows only (drawWidth
// x header + rows), so a long table costs no more memory than a short one.
#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "dui/advanced/grid_ctrl.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/draw_helpers.h"
#include "platform/gdi/gdi.h"

namespace {

// The two greys work together in DrawPager: an arrow that leads nowhere gets kPagerArrowOff as its
// outline and this colour as its fill, so its inside melts into the box behind it.
constexpr COLORREF kPagerArrowBack = RGB(128, 128, 128);
constexpr COLORREF kPagerArrowOff = RGB(192, 192, 192);
constexpr COLORREF kPageNumberBack = RGB(0, 0, 255);
constexpr COLORREF kPageNumberText = RGB(0, 255, 0);
// Passed to CreateFontW as a positive height, which GDI takes as the height of the character cell
// and not of the letters alone.
constexpr int kPageFontHeight = 16;
constexpr const char16_t* kPageFontFace = u"微軟正黑體";
// DrawPager passes a length of 1 for this text, so a longer word here needs the length changed
// there too.
constexpr const char16_t* kPageWord = u"頁";

// The colour carries its alpha into the brush, so a half-transparent colour blends with what is
// already drawn instead of replacing it.
void FillBox(Gdiplus::Graphics& graphics, Gdiplus::ARGB color, int x, int y, int width, int height) {
  Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
  graphics.FillRectangle(&brush, x, y, width, height);
}

// A cell text's width in `font` as the text layout gives it (its logical
// extent, without the padding DrawString keeps on either side), rounded up:
// what decides whether the cell cuts it. Measured once per text and noted
// with it (TitleWidth, ContentWidth); a new text forgets the note, the grid
// forgets them all when its content font changes. An empty text is 0 wide
// without measuring.
int MeasuredWidth(const Gdiplus::Graphics& graphics, const Gdiplus::Font& font, std::u16string_view text) {
  if (text.empty()) return 0;
  // The typographic format leaves out the side padding that the default format adds.
  // SetFormatFlags replaces the flags the format came with, so both flags wanted are named
  // together; without the second, spaces at the end of the text would not count.
  Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
  format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  Gdiplus::RectF box;
  graphics.MeasureString(text.data(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(0, 0), &format, &box);
  return static_cast<int>(std::ceil(box.Width));
}

// A negative noted width means not measured yet. The first call measures and notes the width,
// later calls return it as it stands, so `font` matters only while no width is noted.
int TitleWidth(const Gdiplus::Graphics& graphics, const Gdiplus::Font& font, const GridCellTitle& title) {
  int width = title.GetWidth();
  if (width < 0) {
    width = MeasuredWidth(graphics, font, title.View());
    title.SetWidth(width);
  }
  return width;
}

// Works as TitleWidth does, with the note kept in the cell beside the content text.
int ContentWidth(const Gdiplus::Graphics& graphics, const Gdiplus::Font& font, const GridCell& cell) {
  int width = cell.GetContentWidth();
  if (width < 0) {
    width = MeasuredWidth(graphics, font, cell.GetContent().View());
    cell.SetContentWidth(width);
  }
  return width;
}

// The text a group key shows: its last piece.
CString GroupTitle(const CString& key) {
  // ReverseFind gives -1 when there is no comma, and the key is then its own title. "a,b" shows as
  // "b", and a key that ends in a comma shows as an empty text.
  const int comma = key.ReverseFind(u',');
  return comma < 0 ? key : key.Mid(comma + 1);
}

}  // namespace

// ---- scroll offsets ---------------------------------------------------------------------------------

void CDuiGridCtrl::ComputeScroll() {
  // The surface is as wide as all columns but at least as wide as the view, so narrow columns
  // still leave a full-width row to paint. RenderFrame works out the same two widths and must stay
  // in step with this.
  const int viewWidth = m_rc.Width() - m_nScrollWidth;
  const int drawWidth = std::max(GetTotalColumnWidth(), viewWidth);
  m_nScrollX = RowScrollOffset(GetHScrollBar(), drawWidth, viewWidth);
  // The scrolled height is that of the page's rows when paging, of the whole table otherwise. The
  // header is added because the range is held against the full control height, header included.
  const int rows = IsPaging() ? PageRowCount() : GetRowCount();
  m_nScrollY = RowScrollOffset(GetVScrollBar(), rows * m_nRowHeight + m_nHeaderHeight, m_rc.Height());
  // The last row of the current page as an index into the whole table: page 2 with 10 rows a page
  // ends at row 19. Without paging -1 is passed instead.
  const int pageLast = IsPaging() ? m_nCurrentPage * m_nPageRowSize - 1 : -1;
  m_visible = VisibleRowRange(m_nScrollY, m_rc.Height() - m_nHeaderHeight, m_nRowHeight, GetRowCount(),
                              PageFirstRow(), pageLast);
}

// ---- the frame ---------------------------------------------------------------------------------------

void CDuiGridCtrl::DrawControl(CDC& dc, CRect) {
  if (m_rc.Width() <= 0 || m_rc.Height() <= 0) return;
  // With m_bUpdate set, the surface of the last frame is copied again as it is. The offsets are
  // left alone too, so m_nScrollX and m_visible go on describing the pixels the surface holds. The
  // edges and the pager go straight to the window and are therefore drawn on each pass.
  if (!m_bUpdate) {
    ComputeScroll();
    RenderFrame(dc);
  }
  CopyToTarget(dc);
  DrawEdges(dc);
  DrawPager(dc);
}

// Draws one frame into m_memDC from the offsets ComputeScroll left. The order matters: the ground
// comes first, then header and rows, then the column separators over them. The hosted controls are
// placed after the header, because their visibility test reads the m_nFixedHeaderRight that
// DrawHeader sets.
void CDuiGridCtrl::RenderFrame(CDC& dc) {
  const int viewWidth = m_rc.Width() - m_nScrollWidth;
  const int drawWidth = std::max(GetTotalColumnWidth(), viewWidth);
  const int memoryHeight = m_nHeaderHeight + m_visible.Count() * m_nRowHeight;
  // These start from zero so that an early return leaves nothing of the last frame: CopyToTarget
  // stops at a frame height of 0 and skips the fixed columns at a right edge of 0.
  m_nFixedHeaderRight = 0;
  m_nFixedRowsRight = 0;
  m_nFrameHeight = 0;
  m_vecFrameControls.clear();
  // With nothing to draw, controls shown by an earlier frame are still hidden, and the frame
  // counts as done.
  if (drawWidth <= 0 || memoryHeight <= 0) {
    HideControlsOutside();
    m_bUpdate = TRUE;
    return;
  }
  // The view shows one row more when its top row is cut than when it is
  // not, so the rows drawn change in number from one wheel step to the
  // next. The surface is made for the most rows the view can show, so
  // scrolling draws into the one it has instead of making a new one each
  // step.
  const int viewRows = std::max(m_rc.Height() - m_nHeaderHeight, 0);
  // With a view of 100 pixels and rows of 30 this gives (100 + 29) / 30 + 1 = 5: one pixel of a
  // cut top row, three whole rows and the 9 pixels left for a fifth. The line below caps it at the
  // rows there are.
  const int mostRows = m_nRowHeight > 0 ? (viewRows + m_nRowHeight - 1) / m_nRowHeight + 1 : 0;
  const int rowsAtHand = IsPaging() ? PageRowCount() : GetRowCount();
  const int surfaceHeight =
      std::max(memoryHeight, m_nHeaderHeight + std::min(mostRows, rowsAtHand) * m_nRowHeight);
  UpdateMemDC(dc, drawWidth, surfaceHeight);
  // m_nFrameHeight is still 0 here, so without a surface CopyToTarget copies nothing.
  if (!m_memDC.m_hDC) return;
  m_nFrameHeight = memoryHeight;

  // The ground: white with the picture under the control blended on, the
  // header and the rows each from their place on the window.
  const int rowsShown = std::min(memoryHeight, m_rc.Height()) - m_nHeaderHeight;
  // The ground is laid from m_nScrollX on, since that is the part of the surface CopyToTarget puts
  // at the window's left edge.
  BlendRowBackground(m_memDC, dc, CRect(m_nScrollX, 0, m_nScrollX + viewWidth, m_nHeaderHeight),
                     POINT{m_rc.left, m_rc.top}, m_nBkTransparent);
  BlendRowBackground(m_memDC, dc, CRect(m_nScrollX, m_nHeaderHeight, m_nScrollX + viewWidth, memoryHeight),
                     POINT{m_rc.left, m_rc.top + m_nHeaderHeight}, m_nBkTransparent);
  // The fixed columns are copied from surface x 0, which lies left of the two areas above once the
  // grid is scrolled sideways. That strip needs a ground of its own.
  if (m_nFixedColumnCount > 0 && m_nScrollX > 0)
    BlendRowBackground(m_memDC, dc, CRect(0, 0, m_nScrollX, m_nHeaderHeight + std::max(rowsShown, 0)),
                       POINT{m_rc.left, m_rc.top}, m_nBkTransparent);

  // RowsStayInTheirSlots must come before Prepare: it turns down a row height of 0 or less, and
  // the slot count divides by that height. A slot is deeper than a row by the separator, which
  // DrawRow puts below the row. When the layer cannot be used, the rows are drawn straight onto
  // the surface.
  const bool layered = !m_visible.Empty() && RowsStayInTheirSlots() &&
                       m_rowLayer.Prepare(drawWidth, (surfaceHeight - m_nHeaderHeight) / m_nRowHeight,
                                          m_nRowHeight + RowSeparatorDepth());
  if (layered) DrawRowsOnLayer(drawWidth);
  else m_rowLayer.Forget();
  {
    // The block ends the Graphics before CopyToTarget reads the same device context with BitBlt,
    // so no GDI+ drawing is still pending by then.
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    // DrawHeader counts on at least one column, as it takes the size less one as its last index.
    // Without a header the check box rectangle is emptied, so that no old place for it remains.
    if (m_nHeaderHeight > 0 && !m_vecColumns.empty()) DrawHeader(graphics, drawWidth);
    else m_rcHeaderCheck.SetRectEmpty();
    // Only the part of the rows that the copy to the window takes.
    const int composeLeft = m_nFixedColumnCount > 0 && m_nScrollX > 0 ? 0 : m_nScrollX;
    for (int r = m_visible.first; r <= m_visible.last; ++r) {
      if (layered) m_rowLayer.ComposeOnto(graphics, r, composeLeft, m_nScrollX + viewWidth, RowTop(r), memoryHeight);
      else DrawRow(graphics, r, RowTop(r), drawWidth);
    }
    DrawColumnSeparators(graphics, memoryHeight);
  }
  // Controls are placed apart from the drawing, because a row taken from the layer is not drawn
  // again while its controls still have to follow the scrolling.
  for (int r = m_visible.first; r <= m_visible.last; ++r) PlaceRowControls(PlacedRow(r), RowTop(r), drawWidth);
  m_nFixedRowsRight = FixedRowsRight();
  // This has to follow the loop above, which collects the controls shown in this frame.
  HideControlsOutside();
}

// ---- header ------------------------------------------------------------------------------------------

void CDuiGridCtrl::DrawHeader(Gdiplus::Graphics& graphics, int drawWidth) {
  // A set header colour wins over the header picture, which is otherwise stretched over the whole
  // surface width. With neither, the blended ground stays visible.
  if (m_bHasHeaderBack) {
    FillBox(graphics, m_clrHeaderBack.GetColor(), 0, 0, drawWidth, m_nHeaderHeight);
  } else if (Gdiplus::Image* image = m_images[kImageHeader].image.get()) {
    DrawImageFrame(graphics, image, CRect(0, 0, drawWidth, m_nHeaderHeight), 0, 0,
                   static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight()), 0);
  }

  int indent = 0;
  m_rcHeaderCheck.SetRectEmpty();
  const Picture& check = m_images[kImageCheck];
  // A header check of -1 means there is no box. The indent it causes is taken out of column 0
  // alone, so the other columns keep their places.
  if (m_nHeaderCheck != -1 && check.image) {
    const int y = RowImageOffset(m_nHeaderHeight, check.height, m_uVAlignment);
    DrawStripFrame(graphics, check.image.get(), RowCheckFrame(m_nHeaderCheck, m_bHeaderCheckHover), check.width,
                   check.height, 0, y);
    m_rcHeaderCheck = CRect(0, y, check.width, y + check.height);
    indent = check.width + kRowImageGap;
  }

  Gdiplus::StringFormat headerFormat;
  SetRowTextFormat(headerFormat, m_uHeaderAlign, m_uHeaderVAlign, m_bWrap, Gdiplus::StringTrimmingNone);
  const Gdiplus::ARGB headerColor = m_clrHeader.GetColor();
  const Gdiplus::ARGB sepColor = m_clrSep.GetColor();
  const Picture& colSep = m_images[kImageColSep];
  const Picture& sort = m_images[kImageSort];

  // First pass: how deep each group lies and the span of its columns.
  struct Span {
    // Taken once, from the first column that carries the key. The right edge moves on with each
    // later one, so a group reaches from its first column to its last.
    int left = 0;
    int right = 0;
    // The deepest place, counted from 1, that the key has in any column's list. For lists {g} and
    // {s, g} the depth of g is 2 and that of s is 1.
    int depth = 0;
  };
  std::map<CString, Span> spans;
  // Column 0 gives up the indent: at 100 wide with an indent of 20 it runs from 20 to 100, and
  // column 1 still begins at 100. Both passes use this, which is why their edges can be compared
  // exactly.
  auto widthOf = [&](size_t c) { return m_vecColumns[c].rect.Width() - (c == 0 ? indent : 0); };
  int x = indent;
  for (size_t c = 0; c < m_vecColumns.size(); ++c) {
    const int w = widthOf(c);
    const std::vector<CString>& keys = m_vecColumns[c].groupKeys;
    for (size_t j = 0; j < keys.size(); ++j) {
      // The map goes by the whole key and not by the piece shown, so "a,x" and "b,x" stay two
      // groups although both read "x".
      auto [it, fresh] = spans.try_emplace(keys[j]);
      if (fresh) it->second.left = x;
      it->second.right = x + w;
      it->second.depth = std::max(it->second.depth, static_cast<int>(j) + 1);
    }
    x += w;
  }

  // Second pass: group titles, separators, lines, the sort mark, the title.
  int x0 = indent;
  const size_t last = m_vecColumns.size() - 1;
  for (size_t c = 0; c < m_vecColumns.size(); ++c) {
    const GridColumn& column = m_vecColumns[c];
    const int w = widthOf(c);
    const std::vector<CString>& keys = column.groupKeys;
    const int n = static_cast<int>(keys.size());
    // The last key is the outermost group, and its depth sets how many bands lie above the titles.
    // With a header of 60 and a depth of 2 a band is 20 high: two for groups, one for the title.
    const int levels = n > 0 ? spans[keys.back()].depth : 0;
    const int band = m_nHeaderHeight / (levels + 1);
    for (int i = n - 1; i >= 0; --i) {
      const Span& span = spans[keys[static_cast<size_t>(i)]];
      // The title is drawn once, at the column where the group ends, because its full span is
      // known from the first pass. The separator below sits there too, so it does not cut through
      // a group.
      if (x0 + w != span.right) continue;
      // The list is turned upside down: with two keys, key 1 lands at y 0 and key 0 at one band
      // further down.
      const int y = band * (n - i - 1);
      DrawTextInRect(graphics, GroupTitle(keys[static_cast<size_t>(i)]), *m_pTitleFont,
                     RectFOf(span.left, y, span.right - span.left, band - 1), headerFormat, headerColor);
      if (colSep.image && c != last)
        DrawImageFrame(graphics, colSep.image.get(), CRect(x0 + w - 1, y, x0 + w - 1 + colSep.width, y + band - 1), 0,
                       0, colSep.width, colSep.height, 0);
    }
    // A column with fewer groups than its neighbours gets a taller title. With bands of 20 and two
    // levels, a column with one key has its title at 20 with height 20 * 2 - 1 = 39, one with two
    // keys at 40 with height 19. The pixel left over is for the line.
    const int titleTop = n > 0 ? band * n : 0;
    const int titleHeight = n > 0 ? band * (levels - n + 1) - 1 : m_nHeaderHeight - 1;
    if (colSep.image && c != last)
      DrawImageFrame(graphics, colSep.image.get(),
                     CRect(x0 + w - 1, titleTop, x0 + w - 1 + colSep.width, titleTop + titleHeight), 0, 0,
                     colSep.width, colSep.height, 0);
    // Each column draws its own piece of the lines, and neighbours in the same group join up
    // because the height comes from the group's depth. With bands of 20 and two levels, depth 2
    // gives y 19 and depth 1 gives y 39.
    if (m_bHeaderRowSep && sepColor != 0) {
      if (n > 0) {
        for (const CString& key : keys)
          FillBox(graphics, sepColor, x0, band * (levels + 1 - spans[key].depth) - 1, w, 1);
        // The division into bands can leave a few pixels over, and the line belongs to the last
        // whole band: a header of 61 in three bands puts it at 61 - 1 - 1 = 59.
        FillBox(graphics, sepColor, x0, m_nHeaderHeight - (m_nHeaderHeight % (levels + 1)) - 1, w, 1);
      } else {
        FillBox(graphics, sepColor, x0, m_nHeaderHeight - 1, w, 1);
      }
    }
    int titleShift = 0;
    if (sort.image && static_cast<int>(c) == m_nSortColumn) {
      // Only frames 0 and 4 count as a mark that the title has to make way for. The mark sits at
      // the column's right edge, and the title's rectangle moves left as a whole, keeping its
      // width.
      const int frame = m_nSortState == kSortAscending ? 4 : m_nSortState == kSortDescending ? 0 : kSortStripFrames;
      const int y = n > 0 ? titleTop + (band * (levels - n + 1) - sort.height) / 2 + 1
                          : (m_nHeaderHeight - sort.height) / 2 + 1;
      DrawStripFrame(graphics, sort.image.get(), frame, sort.width, sort.height, x0 + w - sort.width, y);
      if (frame == 0 || frame == 4) titleShift = kSortMarkTitleShift;
    }
    if (n > 0) {
      DrawTextInRect(graphics, column.title, *m_pTitleFont, RectFOf(x0 - titleShift, titleTop, w, titleHeight),
                     headerFormat, headerColor);
    } else {
      Gdiplus::StringFormat own;
      // The column's own alignment applies to columns without groups; grouped ones keep the
      // header's. An unset value becomes 0 here, while DrawRow falls back to the grid's alignment.
      if (m_bUseColumnAlignInHeader) {
        SetRowTextFormat(own, column.align == kGridAlignUnset ? 0 : column.align,
                         column.valign == kGridAlignUnset ? 0 : column.valign, m_bWrap, Gdiplus::StringTrimmingNone);
      }
      DrawTextInRect(graphics, column.title, *m_pTitleFont, RectFOf(x0 - titleShift, 0, w, m_nHeaderHeight - 1),
                     m_bUseColumnAlignInHeader ? own : headerFormat, column.textColor ? column.textColor : headerColor);
    }
    x0 += w;
    // Noted only while scrolled sideways. Otherwise it stays 0, and CopyToTarget has no fixed
    // header to lay over the scrolled one.
    if (static_cast<int>(c) + 1 == m_nFixedColumnCount && m_nScrollX > 0) m_nFixedHeaderRight = x0;
  }
}

// ---- rows ----------------------------------------------------------------------------------------------

int CDuiGridCtrl::RowTop(int row) const { return m_nHeaderHeight + (row - m_visible.first) * m_nRowHeight; }

// Brings the layer up to date before RenderFrame composes the rows from it. A row is drawn again
// only if the layer does not hold it with the same look, so a moving hover costs few rows.
void CDuiGridCtrl::DrawRowsOnLayer(int drawWidth) {
  Gdiplus::Graphics graphics(m_rowLayer.Picture());
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  for (int r = m_visible.first; r <= m_visible.last; ++r) {
    const GridRow& row = PlacedRow(r);
    CGridRowLayer::Look look{r, &row, r == m_nHoverRow, r == m_nCurrentRow, -1};
    // The hovered column goes into the look of the hovered row alone, as DrawRow pays no heed to
    // it elsewhere. A leftover value in another row thus causes no redraw.
    if (look.hover) look.hoverColumn = row.hoverColumn;
    // A new layout pass empties the check box's rectangle, which only
    // drawing the row gives back.
    const bool checkPlaced = row.check == -1 || !m_images[kImageCheck].image || !row.checkRect.IsRectEmpty();
    if (!checkPlaced || !m_rowLayer.Holds(look)) DrawRow(graphics, r, m_rowLayer.Claim(look, graphics), drawWidth);
  }
}

// How far DrawRow paints below a row: the separator picture's height, else 1 pixel for a coloured
// line, else nothing. The choice must follow the one at the end of DrawRow.
int CDuiGridCtrl::RowSeparatorDepth() {
  if (const Picture& sep = m_images[kImageSep]; sep.image) return std::max(sep.height, 0);
  return m_clrSep.GetColor() != 0 ? 1 : 0;
}

// Uses the same offset as the drawing does, so it tests the real place. A height of 0 stands for
// no picture.
bool CDuiGridCtrl::PictureFitsRow(int height) const {
  const int y = RowImageOffset(m_nRowHeight, height, m_uVAlignment);
  return y >= 0 && y + height <= m_nRowHeight;
}

// Tells whether the visible rows can be kept as separate strips. The choice between an item's own
// image and a strip frame follows drawPicture in DrawRow, and a new kind of picture there needs a
// test here.
bool CDuiGridCtrl::RowsStayInTheirSlots() const {
  if (m_nRowHeight <= 0) return false;
  // A picture is drawn at its own size, whatever the row's: the one check
  // that a tall one could reach into the rows around it.
  const int stripHeight = m_pImage ? GetPictureHeight() : 0;
  const Picture& check = m_images[kImageCheck];
  if (check.image && !PictureFitsRow(check.height)) return false;
  for (int r = m_visible.first; r <= m_visible.last; ++r) {
    const GridRow& row = PlacedRow(r);
    if (!PictureFitsRow(row.image ? row.imageHeight : row.imageIndex != -1 ? stripHeight : 0)) return false;
    if (!PictureFitsRow(row.rightImage ? row.rightImageHeight : row.rightImageIndex != -1 ? stripHeight : 0))
      return false;
    for (const GridCell& cell : row.cells) {
      const int height = cell.GetImage() ? cell.GetImageHeight() : cell.GetImageIndex() != -1 ? stripHeight : 0;
      if (!PictureFitsRow(height)) return false;
    }
  }
  return true;
}

// The x at which a row's first cell begins. A set m_nLeftPos overrules the sum; otherwise a check
// box 16 wide and an image 20 wide give 36 plus two gaps. DrawRow and PlaceRowControls both start
// here, which keeps controls in line with the cells.
int CDuiGridCtrl::RowCellsLeft(const GridRow& row) const {
  if (m_nLeftPos != 0) return m_nLeftPos;
  int x = 0;
  if (const Picture& check = m_images[kImageCheck]; row.check != -1 && check.image) x = check.width + kRowImageGap;
  if (row.image) x += row.imageWidth + kRowImageGap;
  else if (row.imageIndex != -1 && m_pImage) x += GetPictureWidth() + kRowImageGap;
  return x;
}

CRect CDuiGridCtrl::CellTextSpan(size_t column, int x, int drawWidth) const {
  const CRect& rect = m_vecColumns[column].rect;
  // Column 0 has only what the check box and image leave of it, the others have their full width.
  // The top and bottom stay 0 for the caller to fill in.
  int width = column > 0 ? rect.Width() : rect.right - x;
  if (x + width > drawWidth) width -= m_nScrollWidth;
  return CRect(x, 0, x + width, 0);
}

int CDuiGridCtrl::NextCellLeft(size_t column, int x) const {
  const CRect& rect = m_vecColumns[column].rect;
  // Column 0 ends at its own right edge however far its start was pushed in: with a start of 36
  // and a right edge of 100, column 1 begins at 100.
  return column == 0 ? rect.right : x + rect.Width();
}

// Returns 0 when there are no fixed columns, when more are asked for than exist, or when no
// visible row has cells enough to fill them. CopyToTarget then leaves out the fixed copy of the
// rows.
int CDuiGridCtrl::FixedRowsRight() const {
  const size_t fixed = static_cast<size_t>(std::max(m_nFixedColumnCount, 0));
  if (fixed == 0 || fixed > m_vecColumns.size()) return 0;
  bool reached = false;
  for (int r = m_visible.first; r <= m_visible.last && !reached; ++r) reached = PlacedRow(r).cells.size() >= fixed;
  if (!reached) return 0;
  int x = m_vecColumns[0].rect.right;
  for (size_t i = 1; i < fixed; ++i) x = NextCellLeft(i, x);
  return x;
}

// Walks the cells with the same steps as DrawRow. Cells beyond the last column are passed over,
// and so are columns beyond the last cell.
void CDuiGridCtrl::PlaceRowControls(GridRow& row, int top, int drawWidth) {
  int x = RowCellsLeft(row);
  for (size_t i = 0; i < row.cells.size() && i < m_vecColumns.size(); ++i) {
    const CRect span = CellTextSpan(i, x, drawWidth);
    PlaceCellControls(row.cells[i], static_cast<int>(i), CRect(x, top + 1, span.right, top + m_nRowHeight - 1),
                      drawWidth);
    x = NextCellLeft(i, x);
  }
}

// Draws row `r` at `top`, which is a place on the surface or in a layer slot. Anything that must
// hold for the window therefore has to come from `r` and not from `top`.
void CDuiGridCtrl::DrawRow(Gdiplus::Graphics& graphics, int r, int top, int drawWidth) {
  GridRow& row = PlacedRow(r);
  const bool hover = r == m_nHoverRow;
  const bool current = r == m_nCurrentRow;
  // A picked colour of 0 means no fill, so the ground shows through.
  if (const Gdiplus::ARGB back = PickRowBackColor(hover, current, m_clrRowHover.GetColor(),
                                                  m_clrRowCurrent.GetColor(), row.hasBackColor ? row.backColor : 0))
    FillBox(graphics, back, 0, top, drawWidth, m_nRowHeight);

  int pictureLeft = 0;
  const Picture& check = m_images[kImageCheck];
  if (row.check != -1 && check.image) {
    const int y = RowImageOffset(m_nRowHeight, check.height, m_uVAlignment);
    DrawStripFrame(graphics, check.image.get(), RowCheckFrame(row.check, hover), check.width, check.height, 0,
                   top + y);
    // Kept in table coordinates, without header or scrolling: row 5 at a height of 30 with the box
    // 7 down gives 157. It stays right while the row is reused from the layer at another place.
    const int contentTop = y + r * m_nRowHeight;
    row.checkRect = CRect(0, contentTop, check.width, contentTop + check.height);
    pictureLeft = check.width + kRowImageGap;
  }
  // Row pictures: their own image, else a frame of the control's strip.
  auto drawPicture = [&](Gdiplus::Image* own, int ownWidth, int ownHeight, int index, int left) {
    if (own) {
      graphics.DrawImage(own, left, top + RowImageOffset(m_nRowHeight, ownHeight, m_uVAlignment), ownWidth, ownHeight);
      return ownWidth;
    }
    if (index == -1 || !m_pImage) return -1;
    DrawStripFrame(graphics, m_pImage.get(), index, GetPictureWidth(), GetPictureHeight(), left,
                   top + RowImageOffset(m_nRowHeight, GetPictureHeight(), m_uVAlignment));
    return GetPictureWidth();
  };
  drawPicture(row.image.get(), row.imageWidth, row.imageHeight, row.imageIndex, pictureLeft);
  {
    const int width = row.rightImage ? row.rightImageWidth : GetPictureWidth();
    drawPicture(row.rightImage.get(), row.rightImageWidth, row.rightImageHeight, row.rightImageIndex,
                drawWidth - width - 1);
  }
  int x = RowCellsLeft(row);

  const Gdiplus::ARGB textColor = m_clrText.GetColor();
  const Gdiplus::ARGB hoverColor = m_clrHover.GetColor();
  Gdiplus::FontFamily family(m_strFont.GetString());
  const Gdiplus::Font underlined(&family, static_cast<Gdiplus::REAL>(m_nFontWidth),
                                 m_fontStyle | Gdiplus::FontStyleUnderline, Gdiplus::UnitPixel);
  for (size_t i = 0; i < row.cells.size() && i < m_vecColumns.size(); ++i) {
    GridCell& cell = row.cells[i];
    const GridColumn& column = m_vecColumns[i];
    const CString& content = cell.GetContent();
    const CString& link = cell.GetLink();
    // A link takes the place of the title and uses the whole row height; the content is then not
    // drawn. Two lines appear only for a cell with content and no link.
    const bool twoLines = !content.IsEmpty() && link.IsEmpty();
    const int lineHeight = twoLines ? m_nRowHeight / 2 : m_nRowHeight;
    CRect text = CellTextSpan(i, x, drawWidth);
    text.top = top + 1;
    text.bottom = top + lineHeight - 1;
    Gdiplus::Image* image = cell.GetImage();
    const int shown = drawPicture(image, cell.GetImageWidth(), cell.GetImageHeight(),
                                  image ? -1 : cell.GetImageIndex(), text.left);
    if (shown >= 0) text.left += shown + kRowImageGap;

    const Gdiplus::ARGB color = PickRowTextColor(hover, current, textColor, hoverColor, m_clrPush.GetColor(),
                                                 cell.textColor, row.hasTextColor ? row.textColor : 0);
    // Both flags compare with the width left after the cell's picture, so they have to wait until
    // text.left has moved. The ellipsis set below is what a cut text shows.
    cell.titleCut = text.Width() < TitleWidth(graphics, *m_pContentFont, cell.title);
    cell.contentCut = text.Width() < ContentWidth(graphics, *m_pContentFont, cell);
    std::u16string_view first = cell.title.View();
    Gdiplus::ARGB firstColor = color;
    if (!link.IsEmpty()) {
      first = link.View();
      // The hover colour is for the link under the pointer and not for the whole row. Otherwise a
      // link takes the cell's colour or the grid's, and the row's own colour has no effect on it.
      firstColor = hover && row.hoverColumn == static_cast<int>(i) ? hoverColor
                   : cell.textColor                               ? cell.textColor
                                                                  : textColor;
    }
    Gdiplus::StringFormat format;
    SetRowTextFormat(format, column.align == kGridAlignUnset ? m_uAlignment : column.align,
                     column.valign == kGridAlignUnset ? m_uVAlignment : column.valign, m_bWrap,
                     Gdiplus::StringTrimmingEllipsisCharacter);
    // The title font goes before the underline, and its colour likewise goes before the link and
    // hover colours.
    const Gdiplus::Font& font = cell.useTitleFont           ? *m_pTitleFont
                                : cell.GetUnderline() == 1 ? underlined
                                                           : *m_pContentFont;
    DrawTextInRect(graphics, first, font, RectFOf(text.left, text.top, text.Width(), lineHeight - 2), format,
                   cell.useTitleFont ? m_clrTitle.GetColor() : firstColor);
    // In a row of 40 the title has y 1 to 19 and the content y 23 to 39, measured from the row's
    // top.
    if (twoLines)
      DrawTextInRect(graphics, content, *m_pContentFont,
                     RectFOf(text.left, top + 1 + m_nRowHeight / 2 + 2, text.Width(), m_nRowHeight / 2 - 4), format,
                     color);
    // Goes on from x and not from text.left, so a picture in one cell does not push the next
    // column aside.
    x = NextCellLeft(i, x);
  }

  const int y = top + m_nRowHeight;
  if (const Picture& sep = m_images[kImageSep]; sep.image) {
    DrawImageFrame(graphics, sep.image.get(), CRect(0, y, drawWidth - 2, y + sep.height), 0, 0, sep.width, sep.height,
                   0);
  } else if (const Gdiplus::ARGB sepColor = m_clrSep.GetColor(); sepColor != 0) {
    // The row separator colour replaces the general one only if m_bGridRowColor is on and it is
    // not 0. With the general colour at 0 there is no line at all.
    FillBox(graphics, m_bGridRowColor && m_clrRowSep != 0 ? m_clrRowSep : sepColor, 0, y, drawWidth - 2, 1);
  }
}

void CDuiGridCtrl::PlaceCellControls(GridCell& cell, int column, const CRect& area, int drawWidth) {
  if (cell.GetControls().empty()) return;
  const bool fixed = column < m_nFixedColumnCount;
  CRect place = area;
  if (place.right > drawWidth) place.right -= m_nScrollWidth;
  // Turns the surface place into a window place. With the control at 10, a scroll of 50 and a cell
  // at 120, the control goes to 80, or to 130 in a fixed column, which does not scroll.
  place.OffsetRect(m_rc.left - (fixed ? 0 : m_nScrollX), m_rc.top - m_visible.offset);
  // A hosted control is a whole or nothing: it is hidden as soon as it sticks out of the view,
  // reaches under the header, or starts beneath the fixed columns.
  const bool inside = place.left >= m_rc.left && place.right <= m_rc.right &&
                      place.top >= m_rc.top + m_nHeaderHeight && place.bottom <= m_rc.bottom &&
                      (fixed || m_nFixedColumnCount <= 0 || place.left >= m_rc.left + m_nFixedHeaderRight);
  for (const DuiWeakRef<CControlBase>& ref : cell.GetControls()) {
    // The reference is weak and gives null for a control that no longer exists.
    CControlBase* control = ref;
    if (!control) continue;
    control->SetRect(place);
    control->SetControlVisible(inside);
    if (inside) m_vecFrameControls.push_back(control);
  }
}

// Rows that have left the view are not walked by PlaceRowControls, so this is where their controls
// get hidden.
void CDuiGridCtrl::HideControlsOutside() {
  // Only controls this frame did not show can need hiding, and they were
  // all shown by an earlier frame: walking those beats walking every row.
  for (const DuiWeakRef<CControlBase>& ref : m_vecShownControls) {
    CControlBase* control = ref;
    if (control && std::find(m_vecFrameControls.begin(), m_vecFrameControls.end(), control) == m_vecFrameControls.end())
      control->SetControlVisible(FALSE);
  }
  // The list that lasts until the next frame holds weak references, as a control may be destroyed
  // in between. The plain pointers serve one frame and are dropped here.
  m_vecShownControls.assign(m_vecFrameControls.begin(), m_vecFrameControls.end());
  m_vecFrameControls.clear();
}

void CDuiGridCtrl::DrawColumnSeparators(Gdiplus::Graphics& graphics, int memoryHeight) {
  if (m_vecColumns.size() < 2) return;
  const Picture& colSep = m_images[kImageColSep];
  const Picture& data = m_images[kImageColSepData];
  for (size_t c = 0; c + 1 < m_vecColumns.size(); ++c) {
    // The last pixel of the column, the same x at which the header puts its separator. The last
    // column gets none.
    const int x = m_vecColumns[c].rect.right - 1;
    if (m_bColumnSeparators && colSep.image)
      DrawImageFrame(graphics, colSep.image.get(), CRect(x, m_nHeaderHeight, x + colSep.width, memoryHeight), 0, 0,
                     colSep.width, colSep.height, 0);
    // The data separator keeps its own size and goes only to columns marked "1", while the one
    // above is stretched over all the rows drawn.
    if (m_bDataSeparators && data.image && m_vecColumns[c].sepDraw == u"1")
      graphics.DrawImage(data.image.get(), x, m_nHeaderHeight, data.width, data.height);
  }
}

// ---- onto the window -----------------------------------------------------------------------------------

void CDuiGridCtrl::CopyToTarget(CDC& dc) {
  // This also runs when no new frame was drawn, so it relies on what the last one noted: frame
  // height, offset and fixed edges.
  if (!m_memDC.m_hDC || m_sizeDC.cx <= 0 || m_nFrameHeight <= 0) return;
  const int viewWidth = m_rc.Width() - m_nScrollWidth;
  if (m_nHeaderHeight > 0) {
    ::BitBlt(dc, m_rc.left, m_rc.top, viewWidth, m_nHeaderHeight, m_memDC, m_nScrollX, 0, SRCCOPY);
    // Laid over the scrolled header, from surface x 0, so the fixed columns seem to stand still.
    // The rows get the same second copy below.
    if (m_nFixedColumnCount > 0 && m_nFixedHeaderRight > 0)
      ::BitBlt(dc, m_rc.left, m_rc.top, m_nFixedHeaderRight, m_nHeaderHeight, m_memDC, 0, 0, SRCCOPY);
  }
  int height = m_rc.Height() - m_nHeaderHeight;
  if (GetTotalColumnWidth() > m_rc.Width()) height -= m_nScrollWidth;
  // Never past the rows the last frame drew.
  height = std::min(height, m_nFrameHeight - m_nHeaderHeight - m_visible.offset);
  if (height <= 0 || m_visible.Empty()) return;
  // Skips the hidden part of the top row, which is drawn whole on the surface. The header has its
  // own copy above because it does not move with the rows.
  const int sourceY = m_nHeaderHeight + m_visible.offset;
  ::BitBlt(dc, m_rc.left, m_rc.top + m_nHeaderHeight, viewWidth, height, m_memDC, m_nScrollX, sourceY, SRCCOPY);
  if (m_nFixedColumnCount > 0 && m_nFixedRowsRight > 0)
    ::BitBlt(dc, m_rc.left, m_rc.top + m_nHeaderHeight, m_nFixedRowsRight, height, m_memDC, 0, sourceY, SRCCOPY);
}

void CDuiGridCtrl::DrawEdges(CDC& dc) {
  const int total = GetTotalColumnWidth();
  // When the columns are wider than the control, the edge stops before the vertical scroll bar's
  // strip; otherwise it closes around the columns.
  const int right = m_rc.left + (total > m_rc.Width() ? m_rc.Width() - m_nScrollWidth : total);
  if (m_bGridEdge) {
    const int rowsBottom = m_rc.top + m_nHeaderHeight + GetRowCount() * m_nRowHeight;
    // The frame ends below the last row in a short table and at the control's bottom in a long
    // one.
    RECT edge{m_rc.left, m_rc.top, right, std::min<int>(rowsBottom, m_rc.bottom)};
    ::DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  } else if (m_bGridHeaderEdge) {
    RECT edge{m_rc.left, m_rc.top, right, m_rc.top + m_nHeaderHeight};
    ::DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  }
}

void CDuiGridCtrl::DrawPager(CDC& dc) {
  if (!IsPaging()) return;
  HDC hdc = dc.GetSafeHdc();
  auto triangle = [&](const CRect& box, bool up, bool possible) {
    dc.FillSolidRect(box, kPagerArrowBack);
    // The pen and brush are made for each call, and the old ones must be selected back before the
    // deletion, since GDI objects may not be deleted while selected.
    HPEN pen = ::CreatePen(PS_SOLID, 1, possible ? RGB(0, 0, 0) : kPagerArrowOff);
    HBRUSH brush = ::CreateSolidBrush(possible ? RGB(0, 0, 0) : kPagerArrowBack);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    HGDIOBJ oldBrush = ::SelectObject(hdc, brush);
    const int centre = (box.left + box.right) / 2;
    POINT shape[3];
    if (up) {
      shape[0] = POINT{box.left + 1, box.bottom - 3};
      shape[1] = POINT{box.right - 1, box.bottom - 3};
      shape[2] = POINT{centre, box.top + 3};
    } else {
      shape[0] = POINT{box.left + 1, box.top + 3};
      shape[1] = POINT{box.right - 1, box.top + 3};
      shape[2] = POINT{centre, box.bottom - 3};
    }
    ::Polygon(hdc, shape, 3);
    ::SelectObject(hdc, oldPen);
    ::SelectObject(hdc, oldBrush);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
  };
  triangle(m_rcPrevPage, true, m_nCurrentPage >= 2);
  // There is a next page while rows remain after this one: with 25 rows and 10 a page, page 2
  // leaves 5 and page 3 leaves -5. With exactly 20 rows, page 2 leaves 0 and the arrow is off.
  triangle(m_rcNextPage, false, GetRowCount() - m_nPageRowSize * m_nCurrentPage >= 1);

  dc.FillSolidRect(m_rcPageNumber, kPageNumberBack);
  HFONT font = ::CreateFontW(kPageFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kPageFontFace);
  HGDIOBJ oldFont = ::SelectObject(hdc, font);
  const COLORREF oldColor = ::SetTextColor(hdc, kPageNumberText);
  const int oldMode = ::SetBkMode(hdc, TRANSPARENT);
  CString number;
  number.Format(u"%d", m_nCurrentPage);
  // The box is cut in two halves, the page number centred in the upper and the word in the lower.
  const int middle = m_rcPageNumber.top + m_rcPageNumber.Height() / 2;
  RECT upper{m_rcPageNumber.left, m_rcPageNumber.top, m_rcPageNumber.right, middle};
  RECT lower{m_rcPageNumber.left, middle, m_rcPageNumber.right, m_rcPageNumber.bottom};
  constexpr UINT kCentred = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
  ::DrawTextW(hdc, number.GetString(), number.GetLength(), &upper, kCentred);
  ::DrawTextW(hdc, kPageWord, 1, &lower, kCentred);
  ::SetBkMode(hdc, oldMode);
  ::SetTextColor(hdc, oldColor);
  ::SelectObject(hdc, oldFont);
  ::DeleteObject(font);
}
