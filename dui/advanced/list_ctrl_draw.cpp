// Drawing the list: the visible band of rows into the memory bitmap (only
// when the control was marked out of date), then the part under the
// control copied to the target.
#include <algorithm>

#include "dui/advanced/list_ctrl.h"
#include "dui/advanced/row_engine.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/draw_helpers.h"

namespace {

// Room the title leaves at the right of the row, and the gaps around the
// time and the links.
constexpr int kTitleRightGap = 20;
// Kept free beside the time when the title's width is worked out.
constexpr int kTimeGap = 5;
constexpr int kLinkGap = 10;
constexpr int kLinkPad = 8;
// The time's box starts its text width plus 12 left of the links and is its text width plus 10
// wide, so it ends 2 pixels short of them.
constexpr int kTimeLeftGap = 12;

// Unlike DrawTextInRect, an empty rectangle still draws: GDI+ takes its
// zero width or height as no bound.
void DrawListText(Gdiplus::Graphics& graphics, const CString& text, const Gdiplus::Font& font,
                  const Gdiplus::RectF& rect, const Gdiplus::StringFormat& format, Gdiplus::ARGB color) {
  if (text.IsEmpty()) return;
  Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
  graphics.DrawString(text.GetString(), text.GetLength(), &font, rect, &format, &brush);
}

}  // namespace

// Both ends of the band are inclusive row indexes. An empty range becomes first row 0 with a last
// row of at least 0, so DrawControl still counts one row or more and paints the background of an
// empty list. DrawRows cuts the last index back to the real row count.
void CDuiListCtrl::ComputeVisibleRange() {
  const int count = GetRowCount();
  m_nScrollOffset = RowScrollOffset(GetVScrollBar(), count * m_nRowHeight, m_rc.Height());
  const RowRange range = VisibleRowRange(m_nScrollOffset, m_rc.Height(), m_nRowHeight, count);
  m_nFirstVisibleRow = range.Empty() ? 0 : range.first;
  m_nLastVisibleRow = std::max(range.last, 0);
}

void CDuiListCtrl::DrawControl(CDC& dc, CRect) {
  // A row height of 0 or less draws nothing (and divides nothing).
  if (m_nRowHeight <= 0) return;
  // Done on every draw, also when the bitmap is reused, because the copy at the end needs the
  // current offset. The bitmap keeps the rows it was rendered with, so whatever scrolls the list
  // must also mark it out of date.
  ComputeVisibleRange();
  const int width = GetContentWidth();
  // Plus one because both ends count: rows 3 to 7 are 5 rows, 150 pixels at a row height of 30.
  const int bandRows = m_nLastVisibleRow - m_nFirstVisibleRow + 1;
  const int height = m_nRowHeight * bandRows;
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    // The background must go in before the rows, since DrawRows fills a row only when it has a
    // back colour and otherwise leaves these pixels showing.
    BlendRowBackground(m_memDC.m_hDC, dc.m_hDC, CRect(0, 0, width, height), POINT{m_rc.left, m_rc.top},
                       m_nBkTransparent);
    DrawRows(m_memDC, width, height);
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  // The band starts at a whole row while the scroll offset may fall inside one. With offset 100,
  // row height 30 and first row 3, the copy starts 10 pixels down the bitmap, and a 150 pixel band
  // has 140 left to show.
  const int source = std::max(0, m_nScrollOffset - m_nFirstVisibleRow * m_nRowHeight);
  const int shown = std::min(m_rc.Height(), height - source);
  if (shown > 0) ::BitBlt(dc.m_hDC, m_rc.left, m_rc.top, width, shown, m_memDC.m_hDC, 0, source, SRCCOPY);
}

// Paints in band coordinates, where the first visible row is at 0, but stores the check and link
// rectangles in list coordinates, where row i starts at i * rowHeight. The hit tests shift those
// by RowOffset, so they work on what the last rendering stored. The cut flags for the row tip are
// refreshed here as well.
void CDuiListCtrl::DrawRows(CDC& dc, int width, int) {
  Gdiplus::Graphics graphics(dc.m_hDC);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  Gdiplus::FontFamily titleFamily(m_strTitleFont.GetString());
  const Gdiplus::Font titleFont(&titleFamily, static_cast<Gdiplus::REAL>(m_nTitleFontSize), m_nTitleFontStyle,
                                Gdiplus::UnitPixel);
  Gdiplus::FontFamily family(m_strFont.GetString());
  const Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  Gdiplus::StringFormat mainFormat;
  SetRowTextFormat(mainFormat, m_uAlignment, m_uVAlignment, m_bWrap, Gdiplus::StringTrimmingEllipsisWord);
  Gdiplus::StringFormat rightFormat;
  SetRowTextFormat(rightFormat, kDuiAlignRight, m_uVAlignment, m_bWrap, Gdiplus::StringTrimmingNone);

  const int rowHeight = m_nRowHeight;
  const Gdiplus::ARGB rowHover = m_clrRowHover.GetColor();
  const Gdiplus::ARGB rowCurrent = m_clrRowCurrent.GetColor();
  const Gdiplus::ARGB textColor = m_clrText.GetColor();
  const Gdiplus::ARGB hoverColor = m_clrTextHover.GetColor();
  const Gdiplus::ARGB pushColor = m_clrTextPush.GetColor();
  const Gdiplus::ARGB titleColor = m_clrTitle.GetColor();
  const Gdiplus::ARGB separatorColor = m_clrSeparator.GetColor();
  const int bandTop = m_nFirstVisibleRow * rowHeight;
  // With no rows this gives -1 and the loop does not run, although the band counts a row.
  const int last = std::min(m_nLastVisibleRow, GetRowCount() - 1);
  for (int i = m_nFirstVisibleRow; i <= last; ++i) {
    ListRow& row = m_vecRows[static_cast<size_t>(i)];
    const int y0 = (i - m_nFirstVisibleRow) * rowHeight;
    const bool hover = i == m_nHoverRow;
    const bool current = i == m_nCurrentRow;
    const auto offset = [&](int imageHeight) { return RowImageOffset(rowHeight, imageHeight, m_uVAlignment); };

    // A colour of 0 means no fill, which leaves the blended background visible.
    if (const Gdiplus::ARGB back =
            PickRowBackColor(hover, current, rowHover, rowCurrent, row.hasBackColor ? row.backColor : 0)) {
      Gdiplus::SolidBrush brush{Gdiplus::Color(back)};
      graphics.FillRectangle(&brush, 0, y0, width, rowHeight);
    }

    int x = 0;
    if (row.check != -1 && m_pCheckImage) {
      const int top = offset(m_sizeCheckFrame.cy);
      DrawStripFrame(graphics, m_pCheckImage.get(), RowCheckFrame(row.check, hover), m_sizeCheckFrame.cx,
                     m_sizeCheckFrame.cy, 0, y0 + top);
      // In list coordinates: row 5 at height 30 with a top gap of 7 gives 157, while the box is
      // painted at 67 when row 3 is the first visible one.
      row.checkRect = CRect(0, i * rowHeight + top, m_sizeCheckFrame.cx, i * rowHeight + top + m_sizeCheckFrame.cy);
      x = m_sizeCheckFrame.cx + kRowImageGap;
    }
    // A row's own picture wins over its strip frame. Either one moves x, so the title and content
    // start to the right of it.
    if (row.image) {
      graphics.DrawImage(row.image.get(), x, y0 + offset(row.imageHeight), row.imageWidth, row.imageHeight);
      x += row.imageWidth + kRowImageGap;
    } else if (row.imageIndex != -1 && m_pImage) {
      DrawStripFrame(graphics, m_pImage.get(), row.imageIndex, m_nPicWidth, m_nPicHeight, x, y0 + offset(m_nPicHeight));
      x += m_nPicWidth + kRowImageGap;
    }
    // What the right picture takes, including one free pixel at the edge; the links and the time
    // are moved left by it.
    int rightWidth = 0;
    if (row.rightImage) {
      graphics.DrawImage(row.rightImage.get(), width - row.rightImageWidth - 1, y0 + offset(row.rightImageHeight),
                         row.rightImageWidth, row.rightImageHeight);
      rightWidth = row.rightImageWidth + 1;
    } else if (row.rightImageIndex != -1 && m_pImage) {
      DrawStripFrame(graphics, m_pImage.get(), row.rightImageIndex, m_nPicWidth, m_nPicHeight,
                     width - m_nPicWidth - 1, y0 + offset(m_nPicHeight));
      rightWidth = m_nPicWidth + 1;
    }

    // A row of 40 gives a title line of 38 in single-line mode and 18 when the content has the
    // lower half.
    const int lineHeight = m_bSingleLine ? rowHeight - 2 : rowHeight / 2 - 2;
    // With a width of 300, a time 50 wide and one link 30 wide, the title gets 300 - 20 - 55 - 40
    // = 185.
    int titleWidth = width - kTitleRightGap;
    if (!row.time.IsEmpty()) titleWidth -= MeasureTextBoundsNoWrap(font, row.time).cx + kTimeGap;

    // The links, right to left: link 2, then link 1 beside it.
    int linksWidth = 0;
    CString* const links[2] = {&row.link1, &row.link2};
    CRect* const linkRects[2] = {&row.link1Rect, &row.link2Rect};
    // linksWidth grows with each link and places the next one. At width 300 without a right
    // picture, a link 2 of width 30 starts at 260; a link 1 of width 20 then starts at 230 and
    // ends 10 pixels before it. An empty link takes no room.
    for (int link = 1; link >= 0; --link) {
      if (links[link]->IsEmpty()) continue;
      const CSize size = MeasureTextBounds(font, &rightFormat, *links[link]);
      linksWidth += size.cx + kLinkGap;
      const int left = width - linksWidth - rightWidth;
      const int top = y0 + (rowHeight - size.cy) / 2;
      // hoverLink is not reset when the mouse leaves a row, so it counts only while the row is
      // hovered or current.
      const bool hot = (hover || current) && row.hoverLink == link;
      DrawListText(graphics, *links[link], font, RectFOf(left, top, size.cx + kLinkPad, size.cy), rightFormat,
                   hot ? hoverColor : textColor);
      *linkRects[link] = CRect(left, top + bandTop, left + size.cx, top + bandTop + size.cy);
    }

    titleWidth -= linksWidth;
    // UpdateRowTip reads both flags to decide whether the row needs a tip.
    row.titleCut = MeasureTextBoundsNoWrap(font, row.title).cx > titleWidth;
    row.contentCut = MeasureTextBoundsNoWrap(font, row.content).cx > titleWidth;

    const Gdiplus::ARGB ownColor = row.hasTextColor ? row.textColor : 0;
    const Gdiplus::ARGB title = PickRowTextColor(hover, current, titleColor, hoverColor, pushColor, 0, ownColor);
    const Gdiplus::ARGB other = PickRowTextColor(hover, current, textColor, hoverColor, pushColor, 0, ownColor);
    DrawListText(graphics, row.title, titleFont, RectFOf(x, y0 + 1, titleWidth, lineHeight), mainFormat, title);
    if (!row.time.IsEmpty()) {
      const int timeWidth = MeasureTextBounds(font, &rightFormat, row.time).cx;
      DrawListText(graphics, row.time, font,
                   RectFOf(width - timeWidth - linksWidth - rightWidth - kTimeLeftGap, y0 + 1, timeWidth + kLinkGap,
                           m_bSingleLine ? rowHeight : rowHeight / 2),
                   rightFormat, other);
    }
    // For a row of 40 the content starts at 23 and is 16 high, so it ends one pixel above the
    // row's end.
    if (!m_bSingleLine)
      DrawListText(graphics, row.content, font,
                   RectFOf(x, y0 + rowHeight / 2 + 3, width - kTitleRightGap, rowHeight / 2 - 4), mainFormat, other);

    // A separator picture wins over the separator colour, and colour 0 draws no line.
    if (m_pSepImage) {
      graphics.DrawImage(m_pSepImage.get(), 0, y0 + rowHeight, width - 2, m_sizeSep.cy);
    } else if (separatorColor != 0) {
      Gdiplus::SolidBrush brush{Gdiplus::Color(separatorColor)};
      graphics.FillRectangle(&brush, 0, y0 + rowHeight, width - 2, 1);
    }
  }
}
