/*
 * Draws the control's picture into a back buffer and copies that buffer to the window. The setters
 * and attributes store a mode and border sizes, which DrawControl reads later: it rebuilds the
 * buffer while m_bUpdate is false and otherwise reuses it. DrawByMode does the drawing in buffer
 * coordinates, so the control's own position enters only in the two copies around it.
 */
#include "dui/advanced/dui_picture.h"

#include <algorithm>
#include <iterator>

#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"

namespace {

// The words stand in the order of ShowMode, so that a word's index is its mode value: "frame" is
// at index 3, which is Frame.
constexpr const char16_t* kModeWords[] = {u"normal", u"tile", u"extrude", u"frame", u"mid", u"ratioextrude"};

}  // namespace

CDuiPicture::CDuiPicture(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) { SetImageCount(1); }

CDuiPicture::CDuiPicture(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, BOOL visible)
    : CControlBaseFont(hWnd, parent, id, rect, CString(), visible) {
  SetImageCount(1);
}

CDuiPicture::~CDuiPicture() = default;

BOOL CDuiPicture::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"img" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiPicture::GetClassName() { return u"img"; }
LPCWSTR CDuiPicture::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

HRESULT CDuiPicture::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiPicture;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"framesize", DuiIntField<&Self::m_nFrameSize>, DuiResult::One},
      {u"width-lt", DuiIntField<&Self::m_nLeft>, DuiResult::One},
      {u"height-lt", DuiIntField<&Self::m_nTop>, DuiResult::One},
      {u"width-rb", DuiIntField<&Self::m_nRight>, DuiResult::One},
      {u"height-rb", DuiIntField<&Self::m_nBottom>, DuiResult::One},
      {u"mode",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kModeWords, self.m_nShowMode); },
       DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

int CDuiPicture::SetShowMode(int mode, int frameSize) {
  // The frame size counts only in Frame mode: SetShowMode(Tile, 9) on a tiled picture returns 0
  // and does not store the 9.
  if (mode == m_nShowMode && (mode != Frame || frameSize == m_nFrameSize)) return 0;
  m_nFrameSize = frameSize;
  m_nShowMode = mode;
  UpdateControl(TRUE);
  return 1;
}

int CDuiPicture::SetMidMode(int left, int top, int right, int bottom) {
  m_nLeft = left;
  m_nTop = top;
  m_nRight = right;
  m_nBottom = bottom;
  m_nShowMode = Mid;
  UpdateControl(TRUE);
  return 1;
}

void CDuiPicture::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    ::BitBlt(m_memDC, 0, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
    // The background is in the buffer by now, so transparent pixels and areas the picture leaves
    // free show what lies behind the control.
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    DrawByMode(graphics, width, height);
  }
  // Tested again for the calls that skipped the block above and rely on an earlier buffer.
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, 0, SRCCOPY);
}

void CDuiPicture::DrawByMode(Gdiplus::Graphics& graphics, int width, int height) {
  Gdiplus::Image* image = m_pImage.get();
  const int w = m_nPicWidth;
  const int h = m_nPicHeight;
  // No image, or a picture of no size, draws nothing in any mode (and the
  // tile and ratio modes would divide by its size).
  if (!image || w <= 0 || h <= 0) return;
  switch (m_nShowMode) {
    case Normal: {
      int x = 0;
      int y = 0;
      // A picture larger than the control gets a negative offset: 140 wide in 100, centred, gives
      // x = -20 and loses 20 pixels on each side.
      if (m_uAlignment == kDuiAlignRight) x = width - w;
      else if (m_uAlignment != 0) x = (width - w) / 2;
      if (m_uVAlignment == kDuiVAlignBottom) y = height - h;
      else if (m_uVAlignment != 0) y = (height - h) / 2;
      graphics.DrawImage(image, Gdiplus::Rect(x, y, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
      break;
    }
    case Tile:
      // The <= adds the cut tile at the edge: a width of 100 with 40 wide tiles draws 40, 40 and
      // 20. An exact fit, such as 80, leaves a rest of 0, which is skipped.
      for (int n = 0; n <= width / w; ++n) {
        for (int i = 0; i <= height / h; ++i) {
          const int restW = width - n * w;
          const int restH = height - i * h;
          if (restW <= 0 || restH <= 0) continue;
          const int tw = std::min(restW, w);
          const int th = std::min(restH, h);
          graphics.DrawImage(image, Gdiplus::Rect(n * w, i * h, tw, th), 0, 0, tw, th, Gdiplus::UnitPixel);
        }
      }
      break;
    case Extrude:
      graphics.DrawImage(image, Gdiplus::Rect(0, 0, width, height), 0, 0, w, h, Gdiplus::UnitPixel);
      break;
    case Frame:
      DrawImageFrame(graphics, image, CRect(0, 0, width, height), 0, 0, w, h, m_nFrameSize);
      break;
    case Mid:
      DrawImageFrameEx(graphics, image, CRect(0, 0, width, height), 0, 0, w, h, m_nLeft, m_nTop, m_nRight, m_nBottom);
      break;
    case RatioExtrude: {
      // The picture's longer side sets the scale: 200 x 100 in a 100 x 100 control gives 0.5, so
      // 100 x 50 at y = 25. If the other side comes out larger than the control, its offset stays
      // 0 and the end is cut off.
      const float factor = w > h ? static_cast<float>(width) / static_cast<float>(w)
                                 : static_cast<float>(height) / static_cast<float>(h);
      const int sw = static_cast<int>(static_cast<float>(w) * factor);
      const int sh = static_cast<int>(static_cast<float>(h) * factor);
      const int x = sw < width ? (width - sw) / 2 : 0;
      const int y = sh < height ? (height - sh) / 2 : 0;
      graphics.DrawImage(image, Gdiplus::Rect(x, y, sw, sh), 0, 0, w, h, Gdiplus::UnitPixel);
      break;
    }
    default:
      break;
  }
}
