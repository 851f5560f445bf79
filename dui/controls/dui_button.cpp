/*
 * Implements a push button whose looks are drawn once, side by side, into a back buffer, so that a
 * later paint only copies one of them to the screen. Mouse, key, focus and timer handlers change
 * the state, the fade index or the focus flag and then ask for a redraw. DrawControl renders the
 * frames when the buffer is stale and copies the one that GetShownFrame picks from the state and
 * the index. Frame numbers tie these steps together: 0 to 3 equal the State values and fade frames
 * start at 4, so the state enum, FrameCount, GetShownFrame and RenderFrames must change together.
 */
#include "dui/controls/dui_button.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "dui/controls/image_text.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_weak_ref.h"
#include "platform/base/wstring.h"

namespace {

// The back buffer is one row of frames; a fade too long for it is dropped.
constexpr std::int64_t kMaxBufferWidth = 1 << 20;

// A state picture rendered alone, for the cross-fade frames.
std::unique_ptr<Gdiplus::Bitmap> RenderPicture(Gdiplus::Image* image, int picture, int pictureWidth,
                                               int pictureHeight, int width, int height, int corner) {
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics graphics(bitmap.get());
  // Pictures lie side by side in the source image, so picture 1 of a strip with 40 pixel wide
  // pictures is read from x = 40. The result always starts at 0, which is where DrawWithAlpha
  // reads it.
  DrawImageFrame(graphics, image, CRect(0, 0, width, height), pictureWidth * picture, 0, pictureWidth,
                 pictureHeight, corner);
  return bitmap;
}

void DrawWithAlpha(Gdiplus::Graphics& graphics, Gdiplus::Image* picture, int x, int width, int height,
                   float alpha) {
  // An identity matrix leaves the colours as they are; only the alpha entry is scaled, so 0.3
  // makes an opaque pixel 30 percent opaque. Source and destination have the same size, so the
  // picture must already be rendered at width by height.
  Gdiplus::ColorMatrix matrix{};
  for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
  matrix.m[3][3] = alpha;
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&matrix);
  graphics.DrawImage(picture, Gdiplus::Rect(x, 0, width, height), 0, 0, width, height, Gdiplus::UnitPixel,
                     &attributes);
}

}  // namespace

CDuiButton::CDuiButton(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_bTabStop = TRUE;
  m_uAlignment = kDuiAlignCenter;
  m_uVAlignment = kDuiVAlignMiddle;
  // Between fades the tick has nothing to do here.
  SetTickOnDemand();
}

// Unlike the short constructor, which keeps the opaque black default, this one starts with a
// slightly translucent dark grey title colour.
CDuiButton::CDuiButton(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, const CString& title,
                       BOOL visible, BOOL disable, BOOL response, const CString& font, int fontSize, int fontStyle)
    : CControlBaseFont(hWnd, parent, id, rect, title, visible, disable, response, font, fontSize, fontStyle),
      m_clrText(0xE1404040) {
  m_bTabStop = TRUE;
  m_uAlignment = kDuiAlignCenter;
  m_uVAlignment = kDuiVAlignMiddle;
  // Between fades the tick has nothing to do here.
  SetTickOnDemand();
}

CDuiButton::~CDuiButton() = default;

// A class matches its own tag and, through the base call, the tags of its ancestors, so a lookup
// for a base type also finds derived buttons.
BOOL CDuiButton::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"button" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiButton::GetClassName() { return u"button"; }
// The qualified call bypasses virtual dispatch; a plain GetClassName() would return the object's
// own tag instead of the base's.
LPCWSTR CDuiButton::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

HRESULT CDuiButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiButton;
  // The table is static and shared by all buttons, so its lambdas capture nothing and reach the
  // button only through self.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); }, DuiResult::One},
      {u"animate", DuiIntField<&Self::m_bAnimate>, DuiResult::Zero},
      {u"maxindex", DuiIntField<&Self::m_nMaxIndex>, DuiResult::Zero},
      {u"img-btn", [](Self& self, const CString& text, BOOL loading) { return self.OnAttributeImageBtn(text, loading); },
       DuiResult::Setter},
      {u"showfocus", DuiBoolField<&Self::m_bShowFocus>, DuiResult::One},
      {u"img_frame_side", DuiIntField<&Self::m_nFrameSide>, DuiResult::Zero},
      {u"btn-type",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // An unknown word fails and leaves the earlier type in place.
         if (text == u"round-solid") self.m_nBtnType = 1;
         else if (text == u"round-border") self.m_nBtnType = 2;
         else return E_FAIL;
         return S_OK;
       },
       DuiResult::Zero},
      {u"btn-color", [](Self& self, const CString& text, BOOL) { self.m_clrBtn = ParseColor(text); }, DuiResult::One},
      {u"pop_xml",
       [](Self& self, const CString& text, BOOL) {
         self.m_strPopupXml = text;
         self.ParseDuiString(self.m_strPopupXml);
       },
       DuiResult::One},
      {u"pop_item",
       [](Self& self, const CString& text, BOOL) {
         self.m_strPopupItem = text;
         self.ParseDuiString(self.m_strPopupItem);
       },
       DuiResult::One},
      {u"img-maximize",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // An empty value is refused before the assignment, so it can't wipe an image name set
         // earlier.
         if (text.IsEmpty()) return E_FAIL;
         self.m_strMaximizeImage = text;
         return S_OK;
       },
       DuiResult::Loading},
      {u"img-restore",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         self.m_strRestoreImage = text;
         return S_OK;
       },
       DuiResult::Loading},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

// There are two ways to fail: a value that doesn't resolve leaves the current picture alone, while
// a picture that doesn't load leaves the button with none and a size of 0 by 0. Both success
// codes, 1 while loading and 0 later, are non-negative, so SUCCEEDED accepts either.
HRESULT CDuiButton::OnAttributeImageBtn(const CString& value, BOOL loading) {
  CString name;
  if (!ResolveImageText(value, name)) return E_FAIL;
  Gdiplus::Image* image = LoadImageText(name, m_bImageUseECM);
  // The old picture goes whether or not the new one loads.
  m_pImgBtn.reset(image);
  if (!image) {
    m_nImgBtnWidth = m_nImgBtnHeight = 0;
    return E_FAIL;
  }
  m_nImgBtnWidth = static_cast<int>(image->GetWidth());
  m_nImgBtnHeight = static_cast<int>(image->GetHeight());
  return loading ? 1 : 0;
}

// RenderFrames calls this with a frame number, not only a state: with ten fade frames it passes 0
// to 13. An override must give a sensible colour for 4 and above too.
CColor CDuiButton::GetStateTextColor(int state) {
  if (state == Disabled) return CColor(0xFF808080);
  m_clrText.GetColor();
  return m_clrText;
}

void CDuiButton::ShowMaxButtonLook(const CString& image, int states, const CString& tip) {
  m_strTooltip = tip;
  SetImageCount(states);
  SetImage(image, FALSE);
  // The buffered frames still hold the old picture, so they have to be rendered again, not just
  // copied again.
  UpdateControl(TRUE);
}

void CDuiButton::SetControlDisable(BOOL disable) {
  // The negations compare truth values, so 1 and another non-zero value count as the same setting.
  if (!m_bIsDisable == !disable) return;
  m_bIsDisable = disable;
  m_enButtonState = disable ? Disabled : Normal;
  // The timer moves a fade only in normal or hover: a fade left running
  // would cover the disabled look for good.
  if (disable) SetFadeRunning(FALSE);
  // The disabled look is already in the buffer as frame 3, so a plain redraw is enough.
  UpdateControl();
}

BOOL CDuiButton::SetControlFocus(BOOL focus) {
  CControlBaseFont::SetControlFocus(focus);
  if (!m_bIsVisible || m_bIsDisable) return FALSE;
  // The mark shows only when both flags are set; with "showfocus" off, a focus change therefore
  // never causes a new rendering.
  const bool marked = m_bIsFocus && m_bShowFocus;
  m_bIsFocus = focus ? 1 : 0;
  // A panel that loses the focus tells every child: only a change of the
  // mark draws the looks again.
  if ((m_bIsFocus && m_bShowFocus) != marked) UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiButton::OnControlMouseMove(UINT, CPoint point) {
  if (m_bIsDisable || m_enButtonState == Pressed) return FALSE;
  const int old = m_enButtonState;
  m_enButtonState = m_rc.PtInRect(point) ? Hover : Normal;
  if (m_enButtonState == old) return FALSE;
  // A fade is started only from rest, at either end. If the pointer turns back midway, the running
  // fade just changes direction, because OnControlTimer picks the direction from the state. With a
  // maximum of 10, entering at index 0 jumps to 5 and reaches 10 after five ticks; leaving at 10
  // takes ten ticks down to 0.
  if (m_bAnimate && m_bIsVisible && (m_nIndex == 0 || m_nIndex == m_nMaxIndex) && (old == Normal || old == Hover)) {
    if (m_nIndex == 0) m_nIndex = m_nMaxIndex / 2;
    SetFadeRunning(TRUE);
  }
  UpdateControl();
  return TRUE;
}

BOOL CDuiButton::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !m_rc.PtInRect(point)) return FALSE;
  const int old = m_enButtonState;
  if (m_bAnimate) {
    SetFadeRunning(FALSE);
    // Parks the index at the hover end, so that after a release inside, the next move out finds
    // the fade at rest and can run it down.
    m_nIndex = m_nMaxIndex;
  }
  // State and focus are set before the message goes out, so a handler that queries the button sees
  // it pressed.
  m_enButtonState = Pressed;
  m_bIsFocus = 1;
  // A handler may delete the button when it hears of the press.
  const DuiWeakRef<CDuiButton> alive(this);
  SendMessage(CTRL_MSG_BUTTON_DOWN, 0, 0);
  if (!alive) return TRUE;
  RunPopupAction();
  // Compared only now because a handler may have put the state back through SetState; then there
  // is no new look to show.
  if (m_enButtonState == old) return FALSE;
  UpdateControl();
  return TRUE;
}

BOOL CDuiButton::OnControlLButtonUp(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int old = m_enButtonState;
  if (m_rc.PtInRect(point)) {
    m_enButtonState = Hover;
  } else {
    m_enButtonState = Normal;
    if (m_bAnimate) {
      SetFadeRunning(TRUE);
      m_nIndex = m_nMaxIndex;
    }
  }
  if (m_enButtonState == old) return FALSE;
  // The redraw comes before the click message, so no member is touched after a handler that may
  // delete the button.
  UpdateControl();
  // Only a release inside ends a press in hover: that is the click.
  if (old == Pressed && m_enButtonState == Hover) SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
  return TRUE;
}

BOOL CDuiButton::OnControlScroll(BOOL, UINT, CPoint, int) { return FALSE; }
BOOL CDuiButton::OnControlScroll(BOOL, UINT, CPoint) { return FALSE; }

BOOL CDuiButton::OnControlKeyDown(UINT key, UINT repeat, UINT flags) {
  if (m_bIsFocus && IsButtonKey(key, flags)) return ClickByKey();
  return CControlBaseFont::OnControlKeyDown(key, repeat, flags);
}

BOOL CDuiButton::OnControlTimer() {
  if (!m_bRunTime) return FALSE;
  if (m_enButtonState == Normal) m_nIndex = std::max(m_nIndex - 1, 0);
  else if (m_enButtonState == Hover) m_nIndex = std::min(m_nIndex + 1, m_nMaxIndex);
  // The fade ends before the redraw, so the last tick already shows the plain state frame instead
  // of a fade frame.
  if (m_nIndex <= 0 || m_nIndex >= m_nMaxIndex) SetFadeRunning(FALSE);
  UpdateControl();
  return TRUE;
}

// The flag and the tick request must change together: OnControlTimer and GetShownFrame both rely
// on m_bRunTime, and without ticks a fade marked as running would stay on one frame.
void CDuiButton::SetFadeRunning(BOOL running) {
  SetTickWanted(running);
  m_bRunTime = running;
}

void CDuiButton::RunPopupAction() {
  CString xml;
  // Popup text without this prefix does nothing here, and neither does a press when no
  // showVolPopup service is set.
  if (!DuiTakePrefix(m_strPopupXml, u"dlg_vol:", xml)) return;
  if (auto show = GetDuiControlServices().showVolPopup) show(this, xml, m_strPopupItem);
}

int CDuiButton::FrameCount() const {
  const int fades = std::max(m_nMaxIndex, 0);
  const int width = std::max(m_rc.Width(), 1);
  // The product is taken in 64 bits so that a large width can't overflow it. A width of 100 with
  // 10 fades gives 14 frames and 1400 pixels; a width of 80000 would need 1120000, above the limit
  // of 1048576, so only the four states remain.
  if (static_cast<std::int64_t>(width) * (fades + 4) > kMaxBufferWidth) return 4;
  return fades + 4;
}

int CDuiButton::GetShownFrame() const {
  // Fade index 1 maps to frame 4, the first after the states, and index 10 to frame 13. Index 0
  // has no fade frame of its own and shows the state.
  if (m_nIndex != 0 && m_bRunTime && m_bAnimate) return std::min(m_nIndex + 3, FrameCount() - 1);
  return m_enButtonState;
}

void CDuiButton::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  const int frames = FrameCount();
  // The buffer is sized for every frame in one row, since the copy below uses frame number times
  // width as its source x.
  if (!m_bUpdate) {
    UpdateMemDC(dc, width * frames, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    RenderFrames(dc, width, height, frames);
  }
  // Repeated for the path that skipped rendering, where the buffer may be absent as well.
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, GetShownFrame() * width, 0, SRCCOPY);
}

// Each frame is drawn clipped to itself: a title or a button picture wider
// than the button (a title the program gives a picture button) would
// otherwise spill into the frames beside it, and every look would show
// pieces of the others.
void CDuiButton::RenderFrames(CDC& dc, int width, int height, int frames) {
  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  Gdiplus::Image* image = m_pImage.get();
  // Every frame starts with a copy of what lies behind the button, because the final copy is
  // opaque and transparent parts of the pictures must show that background. It is taken at
  // rendering time, so a changed background needs a new rendering.
  for (int frame = 0; frame < frames; ++frame)
    ::BitBlt(m_memDC, frame * width, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);

  std::unique_ptr<Gdiplus::Bitmap> normal, hover;
  // The two blend sources are needed only for fade frames. Without a state picture, those frames
  // show just the background, the button picture and the title.
  if (image && frames > 4) {
    normal = RenderPicture(image, 0, m_nPicWidth, m_nPicHeight, width, height, m_nFrameSide);
    hover = RenderPicture(image, 1, m_nPicWidth, m_nPicHeight, width, height, m_nFrameSide);
  }
  const bool titled = !m_strTitle.IsEmpty();
  // The title's font and place, made only for a title.
  std::unique_ptr<Gdiplus::FontFamily> family;
  std::unique_ptr<Gdiplus::Font> font;
  Gdiplus::StringFormat format;
  CPoint titleAt;
  if (titled) {
    family = std::make_unique<Gdiplus::FontFamily>(m_strFont.GetString());
    font = std::make_unique<Gdiplus::Font>(family.get(), static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle,
                                           Gdiplus::UnitPixel);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    // Near alignment makes the point passed to DrawString the left edge of the text; titleAt
    // already includes the button's alignment, which would otherwise be applied twice.
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetFormatFlags(0x1800);
    const CSize size = MeasureTextBounds(*font, &format, m_strTitle);
    titleAt = GetAlignOffset(width, height, size.cx, size.cy, GetHAlignFromFlags(m_uAlignment),
                             GetVAlignFromFlags(m_uVAlignment));
    // Makes room for the picture above the title. In a button 60 high with a 24 high picture, the
    // picture starts at (60 - 24 - 20) / 2 = 8 and ends at 32, while a centred title 16 high moves
    // from 22 to 34.
    if (m_pImgBtn) titleAt.y += m_nImgBtnHeight / 2;
  }

  for (int frame = 0; frame < frames; ++frame) {
    const int left = frame * width;
    graphics.SetClip(Gdiplus::Rect(left, 0, width, height));
    if (frame < 4) {
      if (image)
        DrawImageFrame(graphics, image, CRect(left, 0, left + width, height), m_nPicWidth * frame, 0, m_nPicWidth,
                       m_nPicHeight, m_nFrameSide);
      if (m_bIsFocus && m_bShowFocus) DrawFocusMark(graphics, left + 3, 3, width - 7, height - 7, 0xFF808080);
    } else if (normal && hover) {
      // With 14 frames, frame 4 gets 1/10 hover and frame 13 gets 10/10, a full hover look. The
      // divisor can't be 0, because both pictures exist only when there are more than four frames.
      const float share = static_cast<float>(frame - 3) / static_cast<float>(frames - 4);
      DrawWithAlpha(graphics, normal.get(), left, width, height, 1.0f - share);
      DrawWithAlpha(graphics, hover.get(), left, width, height, share);
    }
    // Picture and title move one pixel right and down in the pressed frame only, which makes the
    // button look pushed in.
    const int shift = frame == Pressed ? 1 : 0;
    if (m_pImgBtn) {
      const int x = (width - m_nImgBtnWidth) / 2;
      const int y = (height - m_nImgBtnHeight - (titled ? 20 : 0)) / 2;
      graphics.DrawImage(m_pImgBtn.get(), left + x + shift, y + shift, m_nImgBtnWidth, m_nImgBtnHeight);
    }
    if (titled) {
      Gdiplus::SolidBrush brush(Gdiplus::Color(GetStateTextColor(frame).GetValue()));
      graphics.DrawString(m_strTitle.GetString(), m_strTitle.GetLength(), font.get(),
                          Gdiplus::PointF(static_cast<Gdiplus::REAL>(left + titleAt.x + shift),
                                          static_cast<Gdiplus::REAL>(titleAt.y + shift)),
                          &format, &brush);
    }
  }
  graphics.ResetClip();
}

// Turns the hover fade on by default, with ten fade frames beside the four states; "animate" and
// "maxindex" can still change this afterwards.
CImageButton::CImageButton(HWND hWnd, CDuiObject* parent) : CDuiButton(hWnd, parent) {
  m_bAnimate = 1;
  m_nMaxIndex = 10;
  m_nIndex = 0;
}

CImageButton::~CImageButton() = default;

BOOL CImageButton::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"imgbtn" || CDuiButton::MatchClassName(name);
}
LPCWSTR CImageButton::GetClassName() { return u"imgbtn"; }
LPCWSTR CImageButton::GetBaseClassName() { return CDuiButton::GetClassName(); }
