// The tab control's header band, its page slide and the slide's timer
// step, and the pages' repaint requests.
#include <algorithm>

#include "dui/controls/dui_tab_ctrl.h"
#include "dui/core/draw_helpers.h"

namespace {

// Rows of the band picture: three looks and their clean copies.
constexpr int kLooks = 3;
// DrawControl sizes the memory picture with this count, stacking the rows downwards for horizontal
// tabs and side by side otherwise. The clean copies start at row kLooks: with a tab height of 30
// the working rows start at 0, 30 and 60 and their copies at 90, 120 and 150.
constexpr int kRows = 2 * kLooks;

}  // namespace

// Divides the slide's full distance by the number of frames: 400 pixels in 30 frames give 13. The
// inner bound prevents a division by zero. The outer one keeps the step at 1 or more when there
// are more frames than pixels, as a step of 0 would never end the slide.
int CDuiTabCtrl::SlideStep() const {
  const int span = m_nTabType == Horizontal ? m_rc.Width() : m_rc.Height();
  return std::max(1, span / std::max(1, m_nAnimateCount));
}

// Moves the slide by one step and returns FALSE when none is running. The offset grows from zero
// towards the span when the new tab lies after the old one, and falls towards minus the span
// otherwise; DrawSubControls reads the direction from its sign.
BOOL CDuiTabCtrl::OnControlTimer() {
  if (!m_bRunTime || m_nOldIndex == -1) return FALSE;
  const int step = SlideStep();
  const bool backwards = m_nOldIndex >= m_nSelectIndex;
  int& offset = m_nTabType == Horizontal ? m_nAnimateX : m_nAnimateY;
  const int span = m_nTabType == Horizontal ? m_rc.Width() : m_rc.Height();
  if (backwards) {
    offset -= step;
    if (offset + span <= 0) m_bRunTime = FALSE;
  } else {
    offset += step;
    // The last step may pass the span: 400 in steps of 13 stops at 403. That offset is not used
    // for drawing, because the flag is cleared before the repaint below and DrawSubControls then
    // takes its ordinary path.
    if (offset >= span) m_bRunTime = FALSE;
  }
  UpdateControl();
  return TRUE;
}

// While the pages slide, a child's picture is not where its own rectangle says it is, so a partial
// request is widened to the whole control. A null rectangle is passed on unchanged.
LRESULT CDuiTabCtrl::InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) {
  if (m_bRunTime && rect) {
    const CRect whole = m_rc;
    return PassChildRepaint(&whole, update, control, m_bInit);
  }
  return PassChildRepaint(rect, update, control, m_bInit);
}

// Outside a slide the children draw as usual. During one, both pages are drawn whole into memory
// pictures and the visible part of each is copied to the screen, so the pages themselves never
// have to draw at a shifted position.
void CDuiTabCtrl::DrawSubControls(CDC& dc, CRect rcUpdate) {
  if (!m_bRunTime) {
    CControlBaseFont::DrawSubControls(dc, rcUpdate);
    return;
  }
  const int count = GetTabCount();
  // The tab list may have changed since the slide began, so both indices are checked before they
  // are used; a bad one leaves the page area undrawn for this paint.
  if (m_nOldIndex < 0 || m_nOldIndex >= count || m_nSelectIndex < 0 || m_nSelectIndex >= count) return;
  CControlBase* oldPage = m_vecItem[static_cast<size_t>(m_nOldIndex)].page;
  CControlBase* newPage = m_vecItem[static_cast<size_t>(m_nSelectIndex)].page;
  if (!oldPage || !newPage || m_rc.right <= 0 || m_rc.bottom <= 0) return;
  const int width = m_rc.Width(), height = m_rc.Height();
  CDC pictures[2];
  CBitmap bitmaps[2];
  CBitmap* old[2] = {};
  for (int i = 0; i < 2; ++i) {
    pictures[i].CreateCompatibleDC(&dc);
    // The pictures reach from the window's origin to the control's right and bottom edges, so a
    // page can draw with its normal coordinates. The screen's present content goes in first, as
    // the backdrop for whatever a page leaves unpainted.
    if (!bitmaps[i].CreateCompatibleBitmap(&dc, m_rc.right, m_rc.bottom)) return;
    old[i] = pictures[i].SelectObject(&bitmaps[i]);
    ::BitBlt(pictures[i], m_rc.left, m_rc.top, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
  }
  // The visible flags only: a repaint request here would start another
  // paint in the middle of this one.
  oldPage->SetControlVisible(TRUE);
  newPage->SetControlVisible(FALSE);
  oldPage->Draw(pictures[0], m_rc);
  // The flags end with the old page hidden and the new one visible, which is the state the
  // ordinary path needs once the slide is over.
  oldPage->SetControlVisible(FALSE);
  newPage->SetControlVisible(TRUE);
  newPage->Draw(pictures[1], m_rc);

  const CRect page = newPage->GetRect();
  if (m_nTabType == Horizontal) {
    // Copying starts at the page's top, so the header band above it stays untouched.
    const int dx = m_nAnimateX, top = page.top, rows = m_rc.bottom - page.top, L = m_rc.left;
    // Forwards, the old page leaves to the left. With a width of 400 and dx = 100, its columns 100
    // to 399 land at 0 to 299, and the new page's first 100 columns fill 300 to 399. With dx =
    // -100 the old page starts at 100, and the new page's last 100 columns appear at its left.
    if (dx >= 1) {
      ::BitBlt(dc, L, top, width - dx, rows, pictures[0], L + dx, top, SRCCOPY);
      ::BitBlt(dc, L + width - dx, top, dx, rows, pictures[1], L, top, SRCCOPY);
    } else {
      ::BitBlt(dc, L - dx, top, width + dx, rows, pictures[0], L, top, SRCCOPY);
      ::BitBlt(dc, L, top, -dx, rows, pictures[1], m_rc.right + dx, top, SRCCOPY);
    }
  } else {
    const int dy = m_nAnimateY, left = page.left, columns = m_rc.right - page.left, T = m_rc.top;
    // Same split along the vertical axis: a positive dy moves the old page up and brings the new
    // one in from below, a negative one does the reverse.
    if (dy >= 1) {
      ::BitBlt(dc, left, T, columns, height - dy, pictures[0], left, T + dy, SRCCOPY);
      ::BitBlt(dc, left, T + height - dy, columns, dy, pictures[1], left, T, SRCCOPY);
    } else {
      ::BitBlt(dc, left, T - dy, columns, height + dy, pictures[0], left, T, SRCCOPY);
      ::BitBlt(dc, left, T, columns, -dy, pictures[1], left, m_rc.bottom + dy, SRCCOPY);
    }
  }
  // GDI does not delete a bitmap that is still selected into a device context, and the bitmaps are
  // destroyed before the contexts, so the old ones go back first.
  for (int i = 0; i < 2; ++i) pictures[i].SelectObject(old[i]);
}

// Draws all visible tabs in one look: row 0 is normal, 1 hover and 2 selected, as CopyBand picks
// them. CopyBand cuts tabs out by their header rectangles, so the positions summed up in "running"
// must agree with those rectangles.
void CDuiTabCtrl::DrawBandRow(Gdiplus::Graphics& graphics, int row, int origin) {
  const bool horizontal = m_nTabType == Horizontal;
  Gdiplus::FontFamily family(m_strFont.GetString());
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  format.SetAlignment(StringAlignmentOf(m_uAlignment, kDuiAlignCenter, kDuiAlignRight));
  format.SetLineAlignment(StringAlignmentOf(m_uVAlignment, kDuiVAlignMiddle, kDuiVAlignBottom));
  format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  // Row (column) coordinates: the control's top-left corner is (0, origin)
  // for a row, (origin, 0) for a column.
  const int baseX = horizontal ? 0 : origin;
  const int baseY = horizontal ? origin : 0;
  int running = horizontal ? m_nTabLeftPading : m_nTabTopPading;
  const int count = GetTabCount();
  for (int i = 0; i < count; ++i) {
    DuiTabItem& item = m_vecItem[static_cast<size_t>(i)];
    if (!item.visible) continue;
    const bool last = i == count - 1;
    const int x = baseX + (horizontal ? running : m_nTabLeftPading);
    const int y = baseY + (horizontal ? m_nTabTopPading : running);
    const int headerW = horizontal ? ((m_nItemWidth || m_nItemWidthMin) ? m_nCurItemWidth : item.header.Width())
                                   : m_nTabWidth;
    const int headerH = horizontal ? m_nTabHeight
                                   : ((m_nItemHeight || m_nItemHeightMin) ? m_nCurItemHeight : item.header.Height());
    CPoint offset = GetAlignOffset(headerW, headerH, item.frameWidth, item.frameHeight, GetHAlignFromFlags(m_uAlignment),
                                   GetVAlignFromFlags(m_uVAlignment));
    // A tab with a title keeps its picture at the top (or at the left for vertical tabs) instead
    // of centring it, which leaves the remaining space to the text.
    if (!item.title.IsEmpty()) (horizontal ? offset.y : offset.x) = 0;

    if (item.image) {
      // A picture with a single frame serves all three looks. Otherwise the row picks the frame:
      // with frames 32 wide, row 2 reads from x = 64.
      const int frame = item.frameCount == 1 ? 0 : row;
      if (horizontal && m_nImageMode == ModeExtrude) {
        graphics.DrawImage(item.image.get(), Gdiplus::Rect(x, y, m_nCurItemWidth, item.frameHeight),
                           frame * item.frameWidth, 0, item.frameWidth, item.frameHeight, Gdiplus::UnitPixel);
      } else {
        graphics.DrawImage(item.image.get(), Gdiplus::Rect(x + offset.x, y + offset.y, item.frameWidth, item.frameHeight),
                           frame * item.frameWidth, 0, item.frameWidth, item.frameHeight, Gdiplus::UnitPixel);
      }
    } else if (item.imageIndex != -1 && GetImage() && GetPictureWidth() > 0) {
      // In this mode the tab's index picks the part of the shared picture, which is the same in
      // each look. In ModeMid the row picks it instead, and the index merely has to differ from
      // -1.
      if (m_nImageMode == ModeNormal) {
        graphics.DrawImage(GetImage(), Gdiplus::Rect(x + offset.x, y + offset.y, item.frameWidth, item.frameHeight),
                           item.imageIndex * GetPictureWidth(), 0, item.frameWidth, item.frameHeight,
                           Gdiplus::UnitPixel);
      } else if (m_nImageMode == ModeMid) {
        const int w = horizontal ? m_nCurItemWidth : m_nTabWidth;
        const int h = horizontal ? m_nTabHeight : m_nCurItemHeight;
        DrawImageFrameEx(graphics, GetImage(), CRect(x, y, x + w, y + h), row * GetPictureWidth(), 0,
                         GetPictureWidth(), GetPictureHeight(), m_nWLT, m_nHLT, m_nWRB, m_nHRB);
      }
    }

    if (m_pImageHover && row > 0) {
      // The normal look has no hover picture, so frame 0 belongs to row 1 and frame 1 to row 2.
      const int frame = row - 1;
      if (horizontal) {
        const int hx = x + std::max(0, (item.header.Width() - m_sizeHover.cx) / 2);
        graphics.DrawImage(m_pImageHover.get(), Gdiplus::Rect(hx, y, m_sizeHover.cx, m_sizeHover.cy),
                           frame * m_sizeHover.cx, 0, m_sizeHover.cx, m_sizeHover.cy, Gdiplus::UnitPixel);
      } else {
        const int hy = y + std::max(0, (item.header.Height() - m_sizeHover.cy) / 2);
        graphics.DrawImage(m_pImageHover.get(), Gdiplus::Rect(x, hy, m_sizeHover.cx, m_sizeHover.cy),
                           frame * m_sizeHover.cx, 0, m_sizeHover.cx, m_sizeHover.cy, Gdiplus::UnitPixel);
      }
    }

    if (!item.title.IsEmpty()) {
      // The look of the row decides the colour: a hover move copies the
      // hover look without drawing the band again.
      DWORD color = m_clrText.GetColor();
      // A colour value of 0 counts as not set and leaves the normal text colour in place.
      if (row == 1 && m_clrTextHover.GetColor() != 0) color = m_clrTextHover.GetColor();
      else if (row == 2 && m_clrTextDown.GetColor() != 0) color = m_clrTextDown.GetColor();
      CRect text;
      if (horizontal) {
        const int w = item.header.Width() - (m_pImageTabBtn ? m_sizeTabBtn.cx : 0);
        // A picture as tall as the tab shares its area with the title. A shorter one pushes the
        // title below it: a 24 pixel picture in a 60 pixel tab leaves the text 25 to 60.
        if (item.frameHeight >= m_nTabHeight) text = CRect(x, y, x + w, y + m_nTabHeight);
        else text = CRect(x, y + item.frameHeight + 1, x + w, y + m_nTabHeight);
      } else {
        const int h = item.header.Height() - (m_pImageTabBtn ? m_sizeTabBtn.cy : 0);
        if (item.frameWidth >= m_nTabWidth) text = CRect(x, y, x + m_nTabWidth, y + h);
        else text = CRect(x + item.frameWidth + 1, y, x + m_nTabWidth, y + h);
      }
      const CSize measured = MeasureTextBoundsNoWrap(font, item.title);
      item.titleClipped = text.Width() < measured.cx;
      Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
      graphics.DrawString(item.title.GetString(), item.title.GetLength(), &font,
                          Gdiplus::RectF(static_cast<Gdiplus::REAL>(text.left), static_cast<Gdiplus::REAL>(text.top),
                                         static_cast<Gdiplus::REAL>(text.Width()),
                                         static_cast<Gdiplus::REAL>(text.Height())),
                          &format, &brush);
    }

    running += horizontal ? item.header.Width() : item.header.Height();
    if (last) continue;
    if (m_pImageSeperator) {
      const int thick = m_nSepWidth != -1 ? m_nSepWidth : (horizontal ? m_sizeSeperator.cx : m_sizeSeperator.cy);
      const int sx = baseX + (horizontal ? running : m_nTabLeftPading);
      const int sy = baseY + (horizontal ? m_nTabTopPading : running);
      if (horizontal)
        graphics.DrawImage(m_pImageSeperator.get(), Gdiplus::Rect(sx, baseY, thick, item.header.Height()), 0, 0,
                           m_sizeSeperator.cx, m_sizeSeperator.cy, Gdiplus::UnitPixel);
      else
        graphics.DrawImage(m_pImageSeperator.get(), Gdiplus::Rect(baseX, sy, item.header.Width(), thick), 0, 0,
                           m_sizeSeperator.cx, m_sizeSeperator.cy, Gdiplus::UnitPixel);
      // A separator picture takes precedence over m_nSpace, which counts only when there is no
      // such picture. Neither follows the tab with the highest index.
      running += horizontal ? m_sizeSeperator.cx : m_sizeSeperator.cy;
    } else if (m_nSpace > 0) {
      running += m_nSpace;
    }
  }
}

// Each row starts from the background behind the control, so transparent parts of the tab pictures
// blend with what is really there. The finished rows are then copied to the clean half for
// DrawTabButtons.
void CDuiTabCtrl::RenderBand(CDC& dc) {
  ++m_nBandRenders;
  const bool horizontal = m_nTabType == Horizontal;
  const int width = horizontal ? m_rc.Width() : m_nTabWidth;
  const int height = horizontal ? m_nTabHeight : m_rc.Height();
  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  for (int row = 0; row < kLooks; ++row) {
    const int origin = row * (horizontal ? height : width);
    ::BitBlt(m_memDC, horizontal ? 0 : origin, horizontal ? origin : 0, width, height, dc, m_rc.left, m_rc.top,
             SRCCOPY);
    DrawBandRow(graphics, row, origin);
  }
  // GDI+ may still hold back drawing calls; they must reach the bitmap before BitBlt reads it.
  graphics.Flush();
  const int shift = kLooks * (horizontal ? height : width);
  ::BitBlt(m_memDC, horizontal ? 0 : shift, horizontal ? shift : 0, horizontal ? width : shift,
           horizontal ? shift : height, m_memDC, 0, 0, SRCCOPY);
}

// Buttons change state without a new RenderBand, so the working rows are first restored from the
// clean copies; otherwise the previous button picture would show through the new one.
void CDuiTabCtrl::DrawTabButtons(CDC&) {
  const bool horizontal = m_nTabType == Horizontal;
  const int width = horizontal ? m_rc.Width() : m_nTabWidth;
  const int height = horizontal ? m_nTabHeight : m_rc.Height();
  const int shift = kLooks * (horizontal ? height : width);
  ::BitBlt(m_memDC, 0, 0, horizontal ? width : shift, horizontal ? shift : height, m_memDC, horizontal ? 0 : shift,
           horizontal ? shift : 0, SRCCOPY);
  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  for (int row = 0; row < kLooks; ++row) {
    const int origin = row * (horizontal ? height : width);
    for (const DuiTabItem& item : m_vecItem) {
      if (!item.visible) continue;
      CRect button = item.button;
      // Button rectangles are relative to the band's corner, unlike the header rectangles, from
      // which CopyBand subtracts the control's position.
      button.OffsetRect(horizontal ? 0 : origin, horizontal ? origin : 0);
      graphics.DrawImage(m_pImageTabBtn.get(), Gdiplus::Rect(button.left, button.top, m_sizeTabBtn.cx, m_sizeTabBtn.cy),
                         item.buttonState * m_sizeTabBtn.cx, 0, m_sizeTabBtn.cx, m_sizeTabBtn.cy, Gdiplus::UnitPixel);
    }
  }
}

void CDuiTabCtrl::CopyBand(CDC& dc) {
  const bool horizontal = m_nTabType == Horizontal;
  const int width = horizontal ? m_rc.Width() : m_nTabWidth;
  const int height = horizontal ? m_nTabHeight : m_rc.Height();
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
  auto copyHeader = [&](int index, int row) {
    if (index < 0 || index >= GetTabCount()) return;
    const CRect& header = m_vecItem[static_cast<size_t>(index)].header;
    if (header.IsRectEmpty()) return;
    const int sx = header.left - m_rc.left + (horizontal ? 0 : row * width);
    const int sy = header.top - m_rc.top + (horizontal ? row * height : 0);
    ::BitBlt(dc, header.left, header.top, header.Width(), header.Height(), m_memDC, sx, sy, SRCCOPY);
  };
  copyHeader(m_nHoverItem, 1);
  // The selected tab is copied last, so it keeps its selected look while the mouse is over it. An
  // index of -1 copies nothing.
  copyHeader(m_nSelectIndex, 2);
}

void CDuiTabCtrl::DrawControl(CDC& dc, CRect) {
  const bool horizontal = m_nTabType == Horizontal;
  const int width = horizontal ? m_rc.Width() : kRows * m_nTabWidth;
  const int height = horizontal ? kRows * m_nTabHeight : m_rc.Height();
  if (width <= 0 || height <= 0) return;
  // The costly band drawing is skipped while m_bUpdate says the picture still holds; a change of
  // the hovered or selected tab then needs no more than the copies in CopyBand.
  if (!m_bUpdate) {
    UpdateMemDC(dc, width, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    RenderBand(dc);
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  if (m_pImageTabBtn) DrawTabButtons(dc);
  CopyBand(dc);
}
