// Drawing the tree: the rows under the view (from the first row the
// vertical offset reaches to the first row past the view) into the memory
// bitmap, only when the control was marked out of date, then the part
// under the control copied to the target. Cell controls are placed with
// their rows and shown only while their row lies within the control.
#include <algorithm>

#include "dui/advanced/row_engine.h"
#include "dui/advanced/tree_ctrl.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/draw_helpers.h"

namespace {

}  // namespace

// Picks the frame of an image cell's strip. Collapsed frames fill the first half and expanded ones
// the second, and each half starts with the plain frame followed by the hovered one. With
// frameCount 6, an expanded node under the mouse gives 1 + 3 = 4. A bad index or a cell that is no
// image item gives -1; DrawRows asks only for image items.
int CDuiTreeCtrl::GetImageCellFrame(int nodeIndex, int column) const {
  if (!ValidIndex(nodeIndex)) return -1;
  const TreeNode& node = m_vecNodes[static_cast<size_t>(nodeIndex)];
  if (column < 0 || column >= static_cast<int>(node.items.size())) return -1;
  const TreeItem& item = node.items[static_cast<size_t>(column)];
  if (!item.imageItem) return -1;
  const int hover = nodeIndex == m_nHoverRow ? 1 : 0;
  if (item.image) return hover + (node.collapsed ? 0 : item.frameCount / 2);
  return hover + (node.collapsed ? 0 : kCollapseFrames / 2);
}

// Reads both offsets from the scroll bars. The view width leaves out m_nScrollWidth whether or not
// a bar is shown, and DrawControl must work out the same two widths, since the offsets are taken
// against them.
void CDuiTreeCtrl::ComputeScroll() {
  const int viewWidth = m_rc.right - m_nScrollWidth - m_rc.left;
  const int drawWidth = std::max(GetTotalColumnWidth(), viewWidth);
  m_nScrollLeft = RowScrollOffset(GetHScrollBar(), drawWidth, viewWidth);
  m_nScrollTop = RowScrollOffset(GetVScrollBar(), m_nContentHeight, m_rc.Height());
}

void CDuiTreeCtrl::DrawControl(CDC& dc, CRect) {
  ComputeScroll();
  const int viewWidth = m_rc.right - m_nScrollWidth - m_rc.left;
  const int drawWidth = std::max(GetTotalColumnWidth(), viewWidth);
  if (m_vecVisibleRows.empty() || viewWidth <= 0 || m_rc.Height() <= 0) {
    // No drawn row can equal -1, so the next paint that has something to show redraws the bitmap.
    m_nLastDrawnRow = -1;
    return;
  }
  // Positions count the entries of m_vecVisibleRows, and each entry holds the index of a node in
  // m_vecNodes. The two must not be mixed up: first and last are positions.
  const auto rowAt = [this](int position) -> TreeNode& {
    return m_vecNodes[static_cast<size_t>(m_vecVisibleRows[static_cast<size_t>(position)])];
  };
  // The first row the offset falls in; rows of unequal heights are
  // searched, never divided into.
  int first = 0;
  while (first + 1 < m_nVisibleRowCount && rowAt(first).rect.bottom <= m_nScrollTop) ++first;
  // A row ending exactly at the view's lower edge still lets the search go one row on. With
  // 30-pixel rows, offset 40 and a control height of 50, first is 1 (30 to 60), row 2 ends at 90 =
  // 40 + 50, and last becomes 3.
  int last = first;
  while (last + 1 < m_nVisibleRowCount && rowAt(last).rect.bottom <= m_nScrollTop + m_rc.Height()) ++last;
  m_nFirstVisibleRow = first;

  const int bandTop = rowAt(first).rect.top;
  const int bandHeight = rowAt(last).rect.bottom - bandTop;
  if (bandHeight <= 0) return;
  // Scrolling inside the same rows can reuse the bitmap. The test does not compare offsets, though
  // the background is blended only under the part in view and cell controls are placed only by
  // DrawRows, so a changed offset needs m_bUpdate set to bring both along.
  if (!m_bUpdate || first != m_nFirstDrawnRow || last != m_nLastDrawnRow) {
    UpdateMemDC(dc, drawWidth, bandHeight);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    BlendRowBackground(m_memDC.m_hDC, dc.m_hDC, CRect(m_nScrollLeft, 0, m_nScrollLeft + viewWidth, bandHeight),
                       POINT{m_rc.left, m_rc.top}, m_nBkTransparent);
    m_nFirstDrawnRow = first;
    m_nLastDrawnRow = last;
    DrawRows(m_memDC, first, last, drawWidth, bandHeight);
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  const CDuiScrollHorizontal* horizontal = GetHScrollBar();
  const int shownHeight =
      m_rc.Height() - (horizontal && horizontal->GetVisible() ? m_nScrollWidth : 0);
  // The bitmap starts at the top of the first row, not at the offset: with bandTop 30 and
  // m_nScrollTop 40 the copy begins 10 lines down. The height is cut to what the bitmap still
  // holds below that, so a short tree copies fewer lines.
  const int sourceY = std::max(0, m_nScrollTop - bandTop);
  const int height = std::min(shownHeight, bandHeight - sourceY);
  if (height > 0)
    ::BitBlt(dc.m_hDC, m_rc.left, m_rc.top, viewWidth, height, m_memDC.m_hDC, m_nScrollLeft, sourceY, SRCCOPY);
}

void CDuiTreeCtrl::PlaceItemControls(TreeItem& item, const CRect& textRect, int bandTop) {
  // The text's place in the band, moved to the control's place on the
  // window.
  CRect span(textRect.left, textRect.top, textRect.right, textRect.bottom);
  // Horizontally the bitmap starts at the content's left edge, vertically at bandTop. With
  // m_rc.top 100, bandTop 30 and m_nScrollTop 40, a text top of 1 lands at 91, above the tree, and
  // a control placed there is hidden by the test at the end of the loop.
  span.OffsetRect(m_rc.left - m_nScrollLeft, m_rc.top + bandTop - m_nScrollTop);
  for (const DuiWeakRef<CControlBase>& ref : item.controls) {
    CControlBase* control = ref;
    if (!control) continue;
    DuiPositionItem items[4];
    const int count = ParsePositionList(control->GetPosText(), items);
    CRect rect;
    // Only a changed place is set: setting it repaints, and this runs while
    // the tree paints.
    if (DuiResolvePosition(items, count, span, control->GetOwnSize(), DuiPercentSize::Ignore, rect) &&
        rect != control->GetRect())
      control->SetRect(rect);
    // Read back after the set, so a control whose position text did not resolve is judged by the
    // place it already has. One cut by the upper or lower edge is hidden whole; the left and right
    // edges are not tested.
    const CRect placed = control->GetRect();
    control->SetControlVisible(placed.top >= m_rc.top && placed.bottom <= m_rc.bottom);
  }
}

// DrawRows places controls only for the rows it draws. Without this pass, controls of rows that
// were scrolled out would stay shown at their last place.
void CDuiTreeCtrl::HideItemControlsOutside(int first, int last) {
  for (int position = 0; position < m_nVisibleRowCount; ++position)
    if (position < first || position > last)
      HideItemControls(m_vecNodes[static_cast<size_t>(m_vecVisibleRows[static_cast<size_t>(position)])]);
}

void CDuiTreeCtrl::DrawRows(CDC& dc, int first, int last, int drawWidth, int) {
  Gdiplus::Graphics graphics(dc.m_hDC);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  Gdiplus::FontFamily titleFamily(m_strTitleFont.GetString());
  const Gdiplus::Font titleFont(&titleFamily, static_cast<Gdiplus::REAL>(m_nTitleFontSize), m_nTitleFontStyle,
                                Gdiplus::UnitPixel);
  Gdiplus::FontFamily family(m_strFont.GetString());
  const Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  SetRowTextFormat(format, m_uAlignment, m_uVAlignment, m_bWrap, Gdiplus::StringTrimmingEllipsisWord);

  const Gdiplus::ARGB rowHover = m_clrRowHover.GetColor();
  const Gdiplus::ARGB rowCurrent = m_clrRowCurrent.GetColor();
  const Gdiplus::ARGB textColor = m_clrText.GetColor();
  const Gdiplus::ARGB hoverColor = m_clrTextHover.GetColor();
  const Gdiplus::ARGB pushColor = m_clrTextPush.GetColor();
  const Gdiplus::ARGB titleColor = m_clrTitle.GetColor();
  const int toggleWidth = m_pToggleImage ? m_sizeToggleFrame.cx : 0;
  const int bandTop = m_vecNodes[static_cast<size_t>(m_vecVisibleRows[static_cast<size_t>(first)])].rect.top;

  for (int position = first; position <= last; ++position) {
    const int index = m_vecVisibleRows[static_cast<size_t>(position)];
    TreeNode& node = m_vecNodes[static_cast<size_t>(index)];
    const int y0 = node.rect.top - bandTop;
    const int h = node.rect.Height();
    const bool hover = index == m_nHoverRow;
    const bool current = index == m_nCurrentRow;
    const int level = GetNodeLevel(node.nodeId);
    const auto offset = [&](int imageHeight) { return RowImageOffset(h, imageHeight, m_uVAlignment); };

    int x = 0;
    if (DrawsToggle(index)) {
      // Collapsed frames start at 0 and expanded ones at 3, so expanded and hovered is 1 + 3 = 4.
      // At level 2 with 16-pixel frames the toggle sits at 32 and the row's content starts at 48;
      // a row that draws no toggle starts at 32.
      DrawStripFrame(graphics, m_pToggleImage.get(), (hover ? 1 : 0) + (node.collapsed ? 0 : 3), toggleWidth,
                     m_sizeToggleFrame.cy, level * toggleWidth, y0 + (h - m_sizeToggleFrame.cy) / 2);
      x = (level + 1) * toggleWidth;
    } else if (m_pToggleImage) {
      x = level * toggleWidth;
    }
    // A colour of 0 means none, and the row keeps the background. The fill starts at x, so the
    // indent and the toggle stay uncovered.
    if (const Gdiplus::ARGB back =
            PickRowBackColor(hover, current, rowHover, rowCurrent, node.hasBackColor ? node.backColor : 0)) {
      Gdiplus::SolidBrush brush{Gdiplus::Color(back)};
      graphics.FillRectangle(&brush, x, y0, drawWidth - x, h);
    }
    if (node.check != -1 && m_pCheckImage) {
      DrawStripFrame(graphics, m_pCheckImage.get(), RowCheckFrame(node.check, hover), m_sizeCheckFrame.cx,
                     m_sizeCheckFrame.cy, x, y0 + offset(m_sizeCheckFrame.cy));
      x += m_sizeCheckFrame.cx + kRowImageGap;
    }
    if (node.image) {
      graphics.DrawImage(node.image.get(), x, y0 + offset(node.imageHeight), node.imageWidth, node.imageHeight);
      x += node.imageWidth + kRowImageGap;
    } else if (node.imageIndex != -1 && m_pImage) {
      DrawStripFrame(graphics, m_pImage.get(), node.imageIndex, m_nPicWidth, m_nPicHeight, x, y0 + offset(m_nPicHeight));
      x += m_nPicWidth + kRowImageGap;
    }
    if (node.rightImage) {
      graphics.DrawImage(node.rightImage.get(), drawWidth - node.rightImageWidth - 1, y0 + offset(node.rightImageHeight),
                         node.rightImageWidth, node.rightImageHeight);
    } else if (node.rightImageIndex != -1 && m_pImage) {
      DrawStripFrame(graphics, m_pImage.get(), node.rightImageIndex, m_nPicWidth, m_nPicHeight,
                     drawWidth - m_nPicWidth - 1, y0 + offset(m_nPicHeight));
    }

    const int start = m_nLeftPos != 0 ? m_nLeftPos : x;
    int cellLeft = start;
    for (size_t c = 0; c < node.items.size(); ++c) {
      TreeItem& item = node.items[c];
      // A link takes the whole row, so content is drawn only for a cell without one. At h = 40 the
      // title runs from 1 to 19 below y0 and the content from 23 to 39.
      const bool twoLines = !item.content.IsEmpty() && item.link.IsEmpty();
      // Only the first cell gives up the space of the indent and images before it, which keeps
      // later columns aligned across levels. An item rect from 0 to 200 with start 48 gives text
      // from 48 to 200, and the next cell begins at 200.
      int width = item.rect.Width() - (c == 0 ? start : 0);
      CRect text(cellLeft, y0 + 1, cellLeft + width, y0 + 1 + (twoLines ? h / 2 - 2 : h - 2));
      if (text.right > drawWidth) text.right -= m_nScrollWidth;
      if (!item.imageItem && item.image && item.frameCount <= 1) {
        graphics.DrawImage(item.image.get(), text.left, y0 + offset(item.imageHeight), item.imageWidth, item.imageHeight);
        text.left += item.imageWidth + kRowImageGap;
      } else if (item.imageIndex != -1 && m_pImage) {
        DrawStripFrame(graphics, m_pImage.get(), item.imageIndex, m_nPicWidth, m_nPicHeight, text.left,
                       y0 + offset(m_nPicHeight));
        text.left += m_nPicWidth + kRowImageGap;
      }
      if (item.imageItem) {
        const int frame = GetImageCellFrame(index, static_cast<int>(c));
        if (item.image)
          DrawStripFrame(graphics, item.image.get(), frame, item.imageWidth, item.imageHeight, text.left,
                         y0 + (h - item.imageHeight) / 2);
        else
          DrawStripFrame(graphics, m_pCollapseImage.get(), frame, m_sizeCollapseFrame.cx, m_sizeCollapseFrame.cy,
                         text.left, y0 + (h - m_sizeCollapseFrame.cy) / 2);
      }

      const Gdiplus::Font& cellFont = item.titleFont ? titleFont : font;
      const Gdiplus::ARGB base = item.titleFont ? titleColor : textColor;
      Gdiplus::ARGB color =
          PickRowTextColor(hover, current, base, hoverColor, pushColor, item.textColor, node.hasTextColor ? node.textColor : 0);
      const CString& line = item.link.IsEmpty() ? item.title : item.link;
      if (!item.link.IsEmpty()) {
        const bool hot = hover && node.hoverItem == static_cast<int>(c);
        color = hot ? hoverColor : item.textColor != 0 ? item.textColor : textColor;
      }
      // The width left after the images is known only here, so painting decides what is cut;
      // UpdateItemTip and ShowItemTip rely on these flags from the last drawing.
      item.titleCut = MeasureTextBoundsNoWrap(font, item.title).cx > text.Width();
      item.contentCut = MeasureTextBoundsNoWrap(font, item.content).cx > text.Width();
      DrawTextInRect(graphics, line, cellFont, RectFOf(text.left, text.top, text.Width(), text.Height()), format,
                     color);
      if (twoLines)
        DrawTextInRect(graphics, item.content, font, RectFOf(text.left, y0 + h / 2 + 3, text.Width(), h / 2 - 4),
                       format, color);
      PlaceItemControls(item, CRect(text.left, y0 + 1, text.right, y0 + h - 1), bandTop);
      cellLeft = c == 0 ? item.rect.right : cellLeft + item.rect.Width();
    }
    if (m_pSepImage) graphics.DrawImage(m_pSepImage.get(), 0, y0 + h, drawWidth - 2, m_sizeSep.cy);
  }
  HideItemControlsOutside(first, last);
}
