/*
 * Draws buttons made of text, either plain or on a rounded shape. While m_bUpdate is false, a draw
 * rebuilds a strip of pictures in the memory DC, one per state, side by side in the order normal,
 * hover, pressed, disabled, each on a copy of the background. BlitState then copies the picture
 * that fits the current state to the screen and adds the focus mark on top. The mouse handlers
 * move m_nState, ask for a repaint and report press and click to the handler. The two shaped
 * classes inherit all that and replace the drawing and the focus rectangle.
 */
#include "dui/controls/text_button.h"

#include <algorithm>
#include <cstdlib>

#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_weak_ref.h"
#include "platform/base/wstring.h"

namespace {

// Rounded rectangle (rx, ry: the corner ellipse's radii), clockwise from
// the top edge.
void RoundedPath(Gdiplus::GraphicsPath& path, int left, int top, int width, int height, int rx, int ry) {
  // Without a radius there is no corner to round, so the path is a plain rectangle; a negative
  // side counts as 0.
  if (rx <= 0 || ry <= 0 || width <= 0 || height <= 0) {
    path.AddRectangle(Gdiplus::Rect(left, top, std::max(width, 0), std::max(height, 0)));
    return;
  }
  // AddArc wants the full size of the ellipse, so the radius is doubled, but never beyond the
  // side. With rx 15 and width 20, dx is 20 instead of 30, and the two top arcs meet in the middle
  // instead of crossing.
  const int dx = std::min(2 * rx, width);
  const int dy = std::min(2 * ry, height);
  const int right = left + width;
  const int bottom = top + height;
  path.AddArc(left, top, dx, dy, 180.0f, 90.0f);
  // Written from -90 degrees: the path's arc turns an end angle of
  // exactly 360 into a further full turn.
  path.AddArc(right - dx, top, dx, dy, -90.0f, 90.0f);
  path.AddArc(right - dx, bottom - dy, dx, dy, 0.0f, 90.0f);
  path.AddArc(left, bottom - dy, dx, dy, 90.0f, 90.0f);
  // The path joins each arc to the next with a straight line; closing it adds the last one, the
  // left edge.
  path.CloseFigure();
}

// Corner radii that differ by more than 10 both become the smaller.
void EvenOut(int& rx, int& ry) {
  // Radii of 20 and 9 differ by 11 and both become 9; 20 and 10 stay as they are and give an
  // elliptical corner.
  if (std::abs(rx - ry) > 10) rx = ry = std::min(rx, ry);
}

// The near-aligned, no-wrap format the shaped buttons measure and place
// their titles with.
void NearFormat(Gdiplus::StringFormat& format) {
  format.SetAlignment(Gdiplus::StringAlignmentNear);
  format.SetFormatFlags(0x1800);
}

}  // namespace

// ---- CTextButton ----------------------------------------------------------------

CTextButton::CTextButton(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {}
CTextButton::~CTextButton() = default;

BOOL CTextButton::MatchClassName(LPCWSTR name) {
  // The base is asked as well, so a button answers to its own class name and to those of the
  // classes it derives from: a "txtbkbtn" also matches "textbtn".
  return DuiClassName(name) == u"textbtn" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CTextButton::GetClassName() { return u"textbtn"; }
LPCWSTR CTextButton::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

HRESULT CTextButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CTextButton;
  // The bar's colour is turned into a number here, when the attribute is set. The state colours
  // stay colour objects and are asked for their value at each rebuild of the frames.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"text_type", DuiBoolField<&Self::m_bLine>, DuiResult::One},
      {u"text_crline", [](Self& self, const CString& text, BOOL) { self.m_crLine = ParseColor(text).GetColor(); },
       DuiResult::One},
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); }, DuiResult::One},
      {u"crhover", [](Self& self, const CString& text, BOOL) { self.m_clrHover = ParseColor(text); }, DuiResult::One},
      {u"crpush", [](Self& self, const CString& text, BOOL) { self.m_clrPush = ParseColor(text); }, DuiResult::One},
      {u"crdisable", [](Self& self, const CString& text, BOOL) { self.m_clrDisable = ParseColor(text); },
       DuiResult::One},
      {u"showfocus", DuiBoolField<&Self::m_bShowFocus>, DuiResult::One},
      {u"mode",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // Another word gives E_FAIL and leaves the mode as it was.
         if (text == u"normal") self.m_nMode = ModeNormal;
         else if (text == u"hover-bold") self.m_nMode = ModeHoverBold;
         else return E_FAIL;
         return S_OK;
       },
       DuiResult::One},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

BOOL CTextButton::OnLButtonDown(UINT flags, CPoint point) { return CControlBaseFont::OnLButtonDown(flags, point); }

// Returns TRUE only when the look changed and a repaint was asked for.
BOOL CTextButton::OnControlMouseMove(UINT, CPoint point) {
  // A pressed button ignores moves: it keeps its pushed look when the mouse is dragged off it, and
  // the release decides what follows.
  if (m_bIsDisable || m_nState == Pressed) return FALSE;
  const int old = m_nState;
  m_nState = m_rc.PtInRect(point) ? Hover : Normal;
  if (old == m_nState) return FALSE;
  UpdateControl();
  return TRUE;
}

BOOL CTextButton::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !m_rc.PtInRect(point)) return FALSE;
  const int old = m_nState;
  m_nState = Pressed;
  // A handler may delete the button when it hears of the press or click.
  const DuiWeakRef<CTextButton> alive(this);
  SendMessage(CTRL_MSG_BUTTON_DOWN, 0, 0);
  // The button is gone, so the method returns without reading a member.
  if (!alive) return TRUE;
  // m_nState is read again after the handler has run. A button that was pressed before, or whose
  // state the handler set back, needs no repaint.
  if (old == m_nState) return FALSE;
  UpdateControl();
  return TRUE;
}

// A click needs both ends: the press must have begun on this button and the release must fall
// inside it. Released outside, a pressed button goes back to normal without a click; a release
// inside without a press only gives the hover look.
BOOL CTextButton::OnControlLButtonUp(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int old = m_nState;
  const bool inside = m_rc.PtInRect(point) != FALSE;
  // Released before the handler hears the click: the dialog or menu it
  // opens takes the mouse, and its activation drops the hover look; a
  // button still pressed would keep its pushed colour through it.
  m_nState = inside ? Hover : Normal;
  const bool changed = old != m_nState;
  if (changed) UpdateControl();
  // The handler may delete the button: nothing of it is read afterwards.
  if (inside && old == Pressed) SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
  return changed;
}

// Keys that count as a click stop here; the rest go on to the base class.
BOOL CTextButton::OnControlKeyDown(UINT key, UINT repeat, UINT modifier) {
  if (IsButtonKey(key, modifier)) return ClickByKey();
  return CControlBaseFont::OnControlKeyDown(key, repeat, modifier);
}

BOOL CTextButton::SetControlFocus(BOOL focus) {
  CControlBaseFont::SetControlFocus(focus);
  // A panel that loses the focus tells every child: only a change of the
  // mark repaints.
  return ShowsFocus() != m_bFocusMarkDrawn && UpdateControl();
}

bool CTextButton::ShowsFocus() { return m_bShowFocus && !m_bIsDisable && IsFocusControl(); }

// The index is the frame number as well as the state, so this order must match Hover, Pressed and
// kDisabledFrame. The drawing code and the focus mark both pick their colour by it.
void CTextButton::ResolveStateColors(DWORD colors[kFrames]) {
  colors[0] = m_clrText.GetColor();
  colors[1] = m_clrHover.GetColor();
  colors[2] = m_clrPush.GetColor();
  colors[3] = m_clrDisable.GetColor();
}

// Sizes the strip and lays the background under every frame, so that smoothed edges and
// translucent colours blend with what is really behind the button. `dc` must therefore already
// hold that background. In a button 80 pixels wide, frame 2 starts at x 160. When there is no
// bitmap the result is false, the caller draws no frames, and BlitState makes the same test and
// paints nothing.
bool CTextButton::PrepareFrames(CDC& dc, int width, int height) {
  UpdateMemDC(dc, width * kFrames, height);
  if (!m_memDC.m_hDC || !m_pOldBitmap) return false;
  for (int frame = 0; frame < kFrames; ++frame)
    ::BitBlt(m_memDC, frame * width, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
  return true;
}

void CTextButton::BlitState(CDC& dc, int width, int height) {
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  // A disabled button shows its own frame, whatever the mouse did before.
  const int frame = m_bIsDisable ? kDisabledFrame : std::clamp(m_nState, 0, kFrames - 1);
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, frame * width, 0, SRCCOPY);
  // Records what is now on the screen; SetControlFocus compares against it to decide whether to
  // repaint.
  m_bFocusMarkDrawn = ShowsFocus();
  if (!m_bFocusMarkDrawn) return;
  // The mark is drawn straight onto the target and not into the strip, so gaining or losing the
  // focus does not need the frames rebuilt. It takes the text colour of the frame shown.
  DWORD colors[kFrames];
  ResolveStateColors(colors);
  CRect mark = FocusMarkRect(width, height);
  mark.OffsetRect(m_rc.left, m_rc.top);
  // The pressed look is drawn one pixel down and right.
  if (frame == Pressed) mark.OffsetRect(1, 1);
  Gdiplus::Graphics graphics(dc.m_hDC);
  DrawFocusMark(graphics, mark.left, mark.top, mark.Width(), mark.Height(), colors[frame]);
}

// For a button of 80 by 24 this is (2, 2) to (77, 21), which leaves room for the one pixel shift
// of the pressed look.
CRect CTextButton::FocusMarkRect(int width, int height) const { return CRect(2, 2, width - 3, height - 3); }

// Titles do not wrap, so a long one would run on into the next state's picture. SetClip replaces
// the clip set before, so calling it once per frame is enough.
void CTextButton::ClipToFrame(Gdiplus::Graphics& graphics, int frame, int width, int height) {
  graphics.SetClip(Gdiplus::Rect(frame * width, 0, width, height));
}

void CTextButton::MakeTitleFormat(Gdiplus::StringFormat& format) {
  format.SetAlignment(StringAlignmentOf(m_uAlignment, kDuiAlignCenter, kDuiAlignRight));
  format.SetLineAlignment(StringAlignmentOf(m_uVAlignment, kDuiVAlignMiddle, kDuiVAlignBottom));
  format.SetFormatFlags(0x1800);
  // Any other value leaves the trimming a new format starts with.
  if (m_nEllipsis == 1) format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
}

void CTextButton::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  // With m_bUpdate set, the strip of an earlier draw is used again and only the copy in BlitState
  // runs.
  if (!m_bUpdate && PrepareFrames(dc, width, height)) {
    DWORD colors[kFrames];
    ResolveStateColors(colors);
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    Gdiplus::FontFamily family(m_strFont.GetString());
    Gdiplus::Font font(&family, RealOf(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
    // "hover-bold": one style step more for hover and pressed.
    Gdiplus::Font bolder(&family, RealOf(m_nFontWidth), m_fontStyle + 1, Gdiplus::UnitPixel);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    Gdiplus::StringFormat format;
    MakeTitleFormat(format);
    Gdiplus::SolidBrush line{Gdiplus::Color(m_crLine)};
    for (int frame = 0; frame < kFrames; ++frame) {
      const int x = frame * width;
      ClipToFrame(graphics, frame, width, height);
      Gdiplus::SolidBrush brush{Gdiplus::Color(colors[frame])};
      // A barred title is drawn in the normal font in every state, so "hover-bold" has an effect
      // only without the bar.
      if (m_bLine) {
        DrawBarredTitle(graphics, font, format, line, brush, x, width, height);
      } else {
        const bool bold = m_nMode == ModeHoverBold && (frame == Hover || frame == Pressed);
        graphics.DrawString(m_strTitle.GetString(), m_strTitle.GetLength(), bold ? &bolder : &font,
                            Gdiplus::RectF(RealOf(x), 0, RealOf(width), RealOf(height)), &format, &brush);
      }
    }
  }
  BlitState(dc, width, height);
}

void CTextButton::DrawBarredTitle(Gdiplus::Graphics& graphics, const Gdiplus::Font& font,
                                  const Gdiplus::StringFormat& format, const Gdiplus::Brush& bar,
                                  const Gdiplus::Brush& text, int x, int width, int height) {
  // The bar is 3 pixels wide; at height 24 it runs from y 2 to y 20. The title's rectangle starts
  // at 5, two pixels clear of the bar, and keeps the full width, so its last 5 pixels lie beyond
  // the frame, where the caller's clip cuts them off.
  graphics.FillRectangle(&bar, x, 2, 3, height - 6);
  graphics.DrawString(m_strTitle.GetString(), m_strTitle.GetLength(), &font,
                      Gdiplus::RectF(RealOf(x + 5), 0, RealOf(width), RealOf(height)), &format, &text);
}

// Called from the constructors, so attributes set later replace these values. Hover and pressed
// need a dark text: the tag button fills those states with the same 0xFFFFB600 that the normal
// text has, and a title in that colour would vanish.
void CTextButton::UseShapedButtonDefaults() {
  m_clrText = CColor(0xFFFFB600);
  m_clrHover = CColor(0xFF000000);
  m_clrPush = CColor(0xFF000000);
  m_uAlignment = kDuiAlignCenter;
  m_uVAlignment = kDuiVAlignMiddle;
}

// The title must be measured with the same font and format it is drawn with, or the offset would
// not fit the drawn text. The offset is relative to the width and height passed in, so the caller
// adds the left edge of that area.
CPoint CTextButton::AlignedTitleOffset(const Gdiplus::Font& font, const Gdiplus::StringFormat& format, int width,
                                       int height) {
  const CSize size = MeasureTextBounds(font, &format, m_strTitle);
  return GetAlignOffset(width, height, size.cx, size.cy, GetHAlignFromFlags(m_uAlignment),
                        GetVAlignFromFlags(m_uVAlignment));
}

// ---- CBkClrTxtButton --------------------------------------------------------------

CBkClrTxtButton::CBkClrTxtButton(HWND hWnd, CDuiObject* parent) : CTextButton(hWnd, parent) {
  UseShapedButtonDefaults();
}

CBkClrTxtButton::~CBkClrTxtButton() = default;

BOOL CBkClrTxtButton::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"txtbkbtn" || CTextButton::MatchClassName(name);
}
LPCWSTR CBkClrTxtButton::GetClassName() { return u"txtbkbtn"; }
LPCWSTR CBkClrTxtButton::GetBaseClassName() { return CTextButton::GetClassName(); }

HRESULT CBkClrTxtButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CBkClrTxtButton;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"arc", DuiIntField<&Self::m_nArc>, DuiResult::One},
      {u"crborder", [](Self& self, const CString& text, BOOL) { self.m_clrBorder = ParseColor(text); }, DuiResult::One},
      {u"crhoverborder", [](Self& self, const CString& text, BOOL) { self.m_clrHoverBorder = ParseColor(text); },
       DuiResult::One},
      {u"crbtndnborder", [](Self& self, const CString& text, BOOL) { self.m_clrPressedBorder = ParseColor(text); },
       DuiResult::One},
      {u"crfill", [](Self& self, const CString& text, BOOL) { self.m_clrFill = ParseColor(text); }, DuiResult::One},
      {u"crhoverfill", [](Self& self, const CString& text, BOOL) { self.m_clrHoverFill = ParseColor(text); },
       DuiResult::One},
      {u"crbtndnfill", [](Self& self, const CString& text, BOOL) { self.m_clrPressedFill = ParseColor(text); },
       DuiResult::One},
  };
  return DuiSetAttribute<CTextButton>(*this, kAttributes, name, value, loading);
}

Gdiplus::SizeF CBkClrTxtButton::CornerRadii(int width, int height, int arc) {
  // An arc of 0 or below would divide by zero or turn the corners inside
  // out: such a skin gets the default.
  if (arc <= 0) arc = kDefaultArc;
  // The arc is a divisor: a larger one gives smaller corners. The 10 and the 5 are what
  // DrawControl takes off the shape's width and height. For 110 by 25 with arc 4 the radii are 100
  // / 4 / 2 = 12 and 20 / 4 / 2 = 2, which stay; with arc 2 they are 25 and 5, too far apart, and
  // both become 5.
  int rx = (width - 10) / arc / 2;
  int ry = (height - 5) / arc / 2;
  EvenOut(rx, ry);
  return Gdiplus::SizeF(RealOf(rx), RealOf(ry));
}

CRect CBkClrTxtButton::FocusMarkRect(int width, int height) const {
  // The shape's outline runs from (5, 2) to (width - 5, height - 3); the
  // mark keeps three pixels inside it.
  return CRect(8, 5, width - 8, height - 6);
}

// Draws all shapes first and all titles after them. The shapes need no clip, because a margin of 5
// pixels on each side keeps them inside their frame; the titles may be too long and are clipped
// frame by frame.
void CBkClrTxtButton::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate && PrepareFrames(dc, width, height)) {
    DWORD colors[kFrames];
    ResolveStateColors(colors);
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    const Gdiplus::SizeF radii = CornerRadii(width, height, m_nArc);
    for (int frame = 0; frame < kFrames; ++frame) {
      Gdiplus::GraphicsPath path;
      // The pressed shape keeps its size and sits one pixel lower: at height 24 it covers 3 to 22
      // instead of 2 to 21.
      RoundedPath(path, frame * width + 5, frame == Pressed ? 3 : 2, width - 10, height - 5,
                  static_cast<int>(radii.Width), static_cast<int>(radii.Height));
      auto outline = [&](DWORD argb) {
        Gdiplus::Pen pen(Gdiplus::Color(argb), 1.0f);
        graphics.DrawPath(&pen, &path);
      };
      auto fill = [&](DWORD argb) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
        graphics.FillPath(&brush, &path);
      };
      // On hover and press the border goes first, and the fill then covers the part of it that
      // reaches inside the shape.
      if (frame == Hover) {
        outline(m_clrHoverBorder.GetColor());
        fill(m_clrHoverFill.GetColor());
      } else if (frame == Pressed) {
        outline(m_clrPressedBorder.GetColor());
        fill(m_clrPressedFill.GetColor());
      } else {
        // Normal and disabled share this look and differ only in the title's colour. The black
        // line lies under the border, so a translucent border blends with black, and the border is
        // drawn last so that the fill does not cover it.
        outline(0xFF000000);
        fill(m_clrFill.GetColor());
        outline(m_clrBorder.GetColor());
      }
    }
    Gdiplus::FontFamily family(m_strFont.GetString());
    Gdiplus::Font font(&family, RealOf(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    Gdiplus::StringFormat format;
    NearFormat(format);
    // Aligned within the shape's width, so the shape's left margin of 5 is added when drawing. An
    // offset of 30 becomes 31 here and puts the title at x 36 of its frame, or 37 when pressed.
    CPoint at = AlignedTitleOffset(font, format, width - 10, height);
    at.x += 1;
    for (int frame = 0; frame < kFrames; ++frame) {
      const int shift = frame == Pressed ? 1 : 0;
      ClipToFrame(graphics, frame, width, height);
      Gdiplus::SolidBrush brush{Gdiplus::Color(colors[frame])};
      graphics.DrawString(m_strTitle.GetString(), m_strTitle.GetLength(), &font,
                          Gdiplus::PointF(RealOf(frame * width + 5 + at.x + shift), RealOf(at.y + shift)), &format,
                          &brush);
    }
  }
  BlitState(dc, width, height);
}

// ---- CHashTagButton ----------------------------------------------------------------

CHashTagButton::CHashTagButton(HWND hWnd, CDuiObject* parent) : CTextButton(hWnd, parent) {
  UseShapedButtonDefaults();
  m_nState = Normal;
}

CHashTagButton::~CHashTagButton() = default;

BOOL CHashTagButton::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"tagbtn" || CTextButton::MatchClassName(name);
}
LPCWSTR CHashTagButton::GetClassName() { return u"tagbtn"; }
LPCWSTR CHashTagButton::GetBaseClassName() { return CTextButton::GetClassName(); }

// Measures the title with underscores around it as padding, which therefore grows with the font;
// they are not drawn. "abc" is measured as "__abc__", while a title of exactly two units gets one
// more, "__ab___". An empty title still has the width of four underscores.
CSize CHashTagButton::GetTitleSize() {
  CString padded = u"__" + m_strTitle + u"__";
  if (m_strTitle.GetLength() == 2) padded += u"_";
  Gdiplus::FontFamily family(m_strFont.GetString());
  Gdiplus::Font font(&family, RealOf(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  NearFormat(format);
  return MeasureTextBounds(font, &format, padded);
}

namespace {
// The tag button's pill: its height, from the top at 2 pixels down.
constexpr int kPillHeight = 20;
// The pill does not follow the control's height: it covers 2 to 22, and 3 to 23 when pressed, so
// the control must be about 24 pixels high to show it whole.
constexpr int kPillTop = 2;
}  // namespace

// The height is not needed, since the pill's is fixed. A button 80 pixels wide gets a mark from
// (17, 4) to (62, 19).
CRect CHashTagButton::FocusMarkRect(int width, int) const {
  // Two pixels inside the pill's straight edges, clear of its round ends
  // (a half circle as tall as the pill at each end of a wide one).
  return CRect(5 + kPillHeight / 2 + 2, kPillTop + 2, width - 5 - kPillHeight / 2 - 3, kPillTop + kPillHeight - 3);
}

void CHashTagButton::DrawControl(CDC& dc, CRect) {
  constexpr DWORD kOrange = 0xFFFFB600;
  constexpr DWORD kOrangeEdge = 0x66FFB600;
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate && PrepareFrames(dc, width, height)) {
    DWORD colors[kFrames];
    ResolveStateColors(colors);
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    // At width 120 the radii are 55 and 10, too far apart, so both become 10 and the ends are half
    // circles. Up to width 51 rx is at most 20, the pair stays uneven, and the corners are
    // elliptical.
    int rx = (width - 10) / 2;
    int ry = kPillHeight / 2;
    EvenOut(rx, ry);
    for (int frame = 0; frame < kFrames; ++frame) {
      Gdiplus::GraphicsPath path;
      RoundedPath(path, frame * width + 5, kPillTop + (frame == Pressed ? 1 : 0), width - 10, kPillHeight, rx, ry);
      Gdiplus::Pen edge(Gdiplus::Color(kOrangeEdge), 1.0f);
      if (frame == Hover || frame == Pressed) {
        Gdiplus::SolidBrush fill{Gdiplus::Color(kOrange)};
        graphics.DrawPath(&edge, &path);
        graphics.FillPath(&fill, &path);
      } else {
        // The black line and fill give the edge a solid ground: its alpha of 0x66 lets 60 percent
        // of what lies below show through. It is drawn last so that the fill does not cover it.
        Gdiplus::Pen black(Gdiplus::Color(0xFF000000), 1.0f);
        Gdiplus::SolidBrush fill{Gdiplus::Color(0xFF000000)};
        graphics.DrawPath(&black, &path);
        graphics.FillPath(&fill, &path);
        graphics.DrawPath(&edge, &path);
      }
    }
    Gdiplus::FontFamily family(m_strFont.GetString());
    Gdiplus::Font font(&family, RealOf(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    Gdiplus::StringFormat format;
    NearFormat(format);
    // Here the title is aligned in the whole control and not in the pill, so no margin is added
    // when drawing. The pill's middle is at y 12, which is the control's middle only at a height
    // of 24.
    CPoint at = AlignedTitleOffset(font, format, width, height);
    at.Offset(1, 1);
    for (int frame = 0; frame < kFrames; ++frame) {
      const int shift = frame == Pressed ? 1 : 0;
      ClipToFrame(graphics, frame, width, height);
      Gdiplus::SolidBrush brush{Gdiplus::Color(colors[frame])};
      // The rectangle is narrowed by the offset, so that it ends at the frame's right edge, or one
      // pixel beyond when pressed, where the clip cuts it.
      graphics.DrawString(m_strTitle.GetString(), m_strTitle.GetLength(), &font,
                          Gdiplus::RectF(RealOf(frame * width + at.x + shift), RealOf(at.y + shift),
                                         RealOf(width - at.x), RealOf(height)),
                          &format, &brush);
    }
  }
  BlitState(dc, width, height);
}
