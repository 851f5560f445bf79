/*
 * Turns pointer positions into a value and renders every look of the slider in advance.
 * SetControlRect comes before any mouse input, since it fills in missing sizes and places
 * m_rcThumb, the window rectangle the handlers test points against. The handlers set m_nState and
 * pass positions to SetValueFromPoint, which stores the value, moves the thumb, repaints and only
 * then notifies. DrawControl rebuilds the layers while m_bUpdate is false and then copies the one
 * m_nState selects.
 */
#include "dui/advanced/dui_slider.h"

#include <algorithm>
#include <cstdint>

#include "dui/advanced/bar_control_parts.h"
#include "dui/core/control_message.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_weak_ref.h"

namespace {

// Layers in the back buffer: normal, hot, dragging and one no state shows.
constexpr int kLayers = 4;
// The thumb strip holds one picture per layer.
constexpr unsigned kThumbPictures = 4;

}  // namespace

CDuiSlider::CDuiSlider(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  SetImageCount(2);
  m_uAlignment = kDuiAlignCenter;
  m_uVAlignment = kDuiVAlignMiddle;
}

CDuiSlider::~CDuiSlider() = default;

BOOL CDuiSlider::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"slider" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiSlider::GetClassName() { return u"slider"; }
LPCWSTR CDuiSlider::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

HRESULT CDuiSlider::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiSlider;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"value", DuiIntField<&Self::m_nValue>, DuiResult::Zero},
      {u"max-value", DuiIntField<&Self::m_nMaxValue>, DuiResult::Zero},
      {u"slider-height", DuiIntField<&Self::m_nSliderHeight>, DuiResult::Zero},
      {u"thumb-width", DuiIntField<&Self::m_nThumbWidth>, DuiResult::Zero},
      {u"thumb-height", DuiIntField<&Self::m_nThumbHeight>, DuiResult::Zero},
      {u"thumb-top", DuiIntField<&Self::m_nThumbTop>, DuiResult::Zero},
      {u"head-len", DuiIntField<&Self::m_nHeadLength>, DuiResult::Zero},
      {u"img-back",
       [](Self& self, const CString& text, BOOL) { return LoadBarImage(text, self.m_bImageUseECM, self.m_pImageBack, self.m_sizeBack); },
       DuiResult::Loading},
      {u"img-fore",
       [](Self& self, const CString& text, BOOL) { return LoadBarImage(text, self.m_bImageUseECM, self.m_pImageFore, self.m_sizeFore); },
       DuiResult::Loading},
      {u"img-thumb",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         CSize size;
         const HRESULT result = LoadBarImage(text, self.m_bImageUseECM, self.m_pImageThumb, size);
         // The strip holds its pictures side by side, so an 80 x 20 file gives thumbs of 20 x 20.
         self.m_sizeThumb = CSize(static_cast<int>(static_cast<unsigned>(size.cx) / kThumbPictures), size.cy);
         return result;
       },
       DuiResult::Loading},
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); }, DuiResult::Zero},
      {u"show-text", DuiBoolField<&Self::m_bShowText>, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

// Centres the thumb on the value, then keeps it inside the control: width 200, thumb 20 and value
// 50 of 100 give 100 - 10 = 90, while value 100 gives 190, cut to 180.
int CDuiSlider::ThumbLeft() const {
  const int width = m_rc.Width();
  int left = 0;
  if (m_nMaxValue > 0)
    left = static_cast<int>(static_cast<std::int64_t>(m_nValue) * width / m_nMaxValue) - m_nThumbWidth / 2;
  if (left < 1) left = 0;
  return std::min(left, width - m_nThumbWidth);
}

int CDuiSlider::FillWidth() const {
  if (m_nMaxValue <= 0) return 0;
  return static_cast<int>(static_cast<std::int64_t>(m_nValue) * m_rc.Width() / m_nMaxValue);
}

void CDuiSlider::PlaceThumb() {
  const int left = ThumbLeft();
  m_rcThumb = CRect(left, 0, left + m_nThumbWidth, m_nThumbHeight);
  m_rcThumb.OffsetRect(m_rc.left, m_rc.top);
}

CString CDuiSlider::GetShownText() const {
  CString text;
  text.Format(u"%s%d%s", m_strTitle.GetString(), m_nValue, m_nMaxValue == 100 ? u"%" : u"");
  return text;
}

int CDuiSlider::SetValueFromPoint(int x) {
  const int width = m_rc.Width();
  if (width <= 0) return m_nValue;
  // Rounds towards zero: with the control at x = 10, 200 wide and a range of 100, x = 110 gives
  // 50.
  std::int64_t value = static_cast<std::int64_t>(x - m_rc.left) * m_nMaxValue / width;
  if (value < 0) value = 0;
  if (value > m_nMaxValue) value = m_nMaxValue;
  // Moves that stay within one value step end here, without a repaint or a message.
  if (value == m_nValue) return m_nValue;
  m_nValue = static_cast<int>(value);
  PlaceThumb();
  // The value's handler may delete the slider.
  const DuiWeakRef<CDuiSlider> alive(this);
  UpdateControl(TRUE);
  SendMessage(CTRL_MSG_SCROLL_POS, static_cast<WPARAM>(value), 0);
  // Answers from the local, since after the message the members may no longer exist.
  return static_cast<int>(value);
}

void CDuiSlider::SetControlRect(const CRect& rect) {
  m_rc = rect;
  // Zero stands for not set. What is derived here is stored, so later rectangles keep it: height
  // 30 with a top of 10 fixes the bar at 20.
  if (m_nSliderHeight == 0) m_nSliderHeight = rect.Height() - m_nThumbTop;
  if (m_nThumbWidth == 0) m_nThumbWidth = m_sizeThumb.cx;
  if (m_nThumbHeight == 0) m_nThumbHeight = m_sizeThumb.cy;
  PlaceThumb();
}

BOOL CDuiSlider::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int old = m_nState;
  // Tested before the value changes, because SetValueFromPoint moves the thumb towards the
  // pointer. A press beside the thumb therefore sets the value without starting a drag.
  if (m_rcThumb.PtInRect(point)) m_nState = Dragging;
  const DuiWeakRef<CDuiSlider> alive(this);
  SetValueFromPoint(point.x);
  // The weak reference is tested first, as no member may be read once a handler has deleted the
  // slider. FALSE can also follow a value change, for which SetValueFromPoint has already asked
  // for a repaint.
  if (!alive || m_nState == old) return FALSE;
  UpdateControl();
  return TRUE;
}

BOOL CDuiSlider::OnControlLButtonUp(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int old = m_nState;
  m_nState = m_rcThumb.PtInRect(point) ? Hot : Normal;
  if (m_nState == old) return FALSE;
  UpdateControl();
  return TRUE;
}

BOOL CDuiSlider::OnControlMouseMove(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  // A drag goes on even with the pointer outside the control; the value is limited instead. No
  // member is touched after the call, which may have deleted the slider.
  if (m_nState == Dragging) {
    SetValueFromPoint(point.x);
    return TRUE;
  }
  const int oldState = m_nState;
  const BOOL oldHover = m_bHover;
  // While m_bMouseDown is set without a drag, hover and state stay as they are.
  if (!m_bMouseDown) {
    if (m_rc.PtInRect(point)) {
      m_bHover = TRUE;
      m_nState = m_rcThumb.PtInRect(point) ? Hot : Normal;
    } else {
      m_bHover = FALSE;
      m_nState = Normal;
    }
  }
  if (m_nState == oldState && m_bHover == oldHover && m_bUpdate) return FALSE;
  UpdateControl(TRUE);
  return TRUE;
}

void CDuiSlider::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width, height * kLayers);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    // Each layer needs its own copy of the background; at height 30, layer 2 starts at y = 60.
    for (int layer = 0; layer < kLayers; ++layer)
      ::BitBlt(m_memDC, 0, layer * height, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    for (int layer = 0; layer < kLayers; ++layer) RenderLayer(graphics, layer, width, height);
  }
  // The state is also the layer index, so a new state needs a value below kLayers.
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, 0, m_nState * height, SRCCOPY);
}

// Only the thumb differs between layers; bar, fill and text are drawn alike in each.
void CDuiSlider::RenderLayer(Gdiplus::Graphics& graphics, int layer, int width, int height) {
  const int top = layer * height;
  // m_nThumbTop shifts the bar, not the thumb, which starts at the layer's top.
  const CRect bar(0, top + m_nThumbTop, width, top + m_nThumbTop + m_nSliderHeight);
  const CRect fill(0, bar.top, FillWidth(), bar.bottom);
  if (m_pImageFore) {
    if (m_pImageBack)
      DrawImageFrameEx(graphics, m_pImageBack.get(), bar, 0, 0, m_sizeBack.cx, m_sizeBack.cy, m_nHeadLength, 0,
                       m_nHeadLength, 0);
    if (m_nValue != 0 && fill.Width() > 0)
      DrawImageFrameEx(graphics, m_pImageFore.get(), fill, 0, 0, m_sizeFore.cx, m_sizeFore.cy, m_nHeadLength, 0,
                       m_nHeadLength, 0);
  } else if (m_pImage) {
    DrawImageFrame(graphics, m_pImage.get(), bar, 0, 0, m_nPicWidth, m_nPicHeight, 2);
    if (m_nValue != 0 && fill.Width() > 0)
      DrawImageFrame(graphics, m_pImage.get(), fill, m_nPicWidth, 0, m_nPicWidth, m_nPicHeight, 2);
  }
  if (m_pImageThumb && m_sizeThumb.cx > 0) {
    // Uses ThumbLeft and not m_rcThumb, as the buffer starts at the control's left edge. The
    // source moves one picture per layer: x = 40 for layer 2 with 20 wide pictures.
    graphics.DrawImage(m_pImageThumb.get(), Gdiplus::Rect(ThumbLeft(), top, m_nThumbWidth, m_nThumbHeight),
                       layer * m_sizeThumb.cx, 0, m_sizeThumb.cx, m_sizeThumb.cy, Gdiplus::UnitPixel);
  }
  if (m_bShowText) {
    const CString text = GetShownText();
    Gdiplus::FontFamily family(m_strFont.GetString());
    Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush brush(Gdiplus::Color(m_clrText.GetColor()));
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    Gdiplus::StringFormat format;
    MakeBarTextFormat(format, m_uAlignment, m_uVAlignment);
    graphics.DrawString(text.GetString(), text.GetLength(), &font,
                        Gdiplus::RectF(0, static_cast<Gdiplus::REAL>(top), static_cast<Gdiplus::REAL>(width),
                                       static_cast<Gdiplus::REAL>(height)),
                        &format, &brush);
  }
}
