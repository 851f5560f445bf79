/*
 * Draws a three-point arrow and runs it as a button. Drawing starts in DrawControl, which calls
 * Render when m_bUpdate is false; Render takes its points from ComputePoints and its colours from
 * GetStateColor, then paints one picture per state. The mouse handlers change m_nState through
 * SetState, and DrawControl uses that value to choose the picture. A click therefore depends on
 * the state left by the earlier press, not on a separate flag.
 */
#include "dui/market/dui_arrow.h"

#include "platform/base/wstring.h"

namespace {

// The words stand in the order of the Direction values, up 0 to right 3, and kSizeWords in that of
// Size; reorder a list and its enum together.
constexpr const char16_t* kDirectionWords[] = {u"up", u"down", u"left", u"right"};
constexpr const char16_t* kSizeWords[] = {u"mini", u"default", u"big"};

// The inset and half-length margin of each size, for a 25-pixel box.
struct SizeConstants {
  float inset;
  // A larger margin gives a flatter arrow: ComputePoints takes (25 - 2 x margin) / 2 as the
  // half-depth, so 10.5 gives 2 and 7.5 gives 5.
  float margin;
};
// A size outside the enum gets the default constants, so there is no failure to handle.
SizeConstants ConstantsOf(int size) {
  switch (size) {
    case CDuiArrow::Mini: return {9.0f, 10.5f};
    case CDuiArrow::Big: return {4.0f, 7.5f};
    default: return {7.0f, 9.2f};
  }
}

constexpr int kReferenceSize = 25;

}  // namespace

CDuiArrow::CDuiArrow(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}
CDuiArrow::~CDuiArrow() = default;

BOOL CDuiArrow::MatchClassName(LPCWSTR name) {
  if (!name) return FALSE;
  const std::u16string_view text = DuiClassName(name);
  return text == u"arrow" || text == u"control";
}
LPCWSTR CDuiArrow::GetClassName() { return u"arrow"; }
LPCWSTR CDuiArrow::GetBaseClassName() { return u"control"; }

HRESULT CDuiArrow::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiArrow;
  // The hover and pressed colours are each bound together with a flag, because GetStateColor uses
  // them only when their flag is set.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"color", [](Self& self, const CString& text, BOOL) { self.m_clr = ParseColor(text); }, DuiResult::Zero},
      {u"direction",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kDirectionWords, self.m_nDirection); },
       DuiResult::Zero},
      {u"size",
       [](Self& self, const CString& text, BOOL) { return DuiParseWord(text, kSizeWords, self.m_nSize); },
       DuiResult::Zero},
      {u"filled", DuiBoolField<&Self::m_bFilled>, DuiResult::Zero},
      {u"crhover", DuiSetColorField<&Self::m_clrHover, &Self::m_bHoverColor>, DuiResult::Loading},
      {u"crdown", DuiSetColorField<&Self::m_clrPressed, &Self::m_bPressedColor>, DuiResult::Loading},
      {u"pen-width", [](Self& self, const CString& text, BOOL) { self.m_nPenWidth = StrToIntW(text); },
       DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

// Down, default size, pen 1, in a 25 x 25 box: inset 7, f 3.3 and p 0.5 give (7.5, 9.7), (12.5,
// 15.3) and (17.5, 9.7).
bool CDuiArrow::ComputePoints(int direction, int size, int penWidth, int width, int height,
                              Gdiplus::PointF points[3]) {
  const SizeConstants constants = ConstantsOf(size);
  // Only the width sets the scale, and boxes narrower than 25 keep 1; a width of 50 doubles the
  // default inset to 14.
  const float scale = width >= kReferenceSize ? static_cast<float>(width) / kReferenceSize : 1.0f;
  const float inset = constants.inset * scale;
  const float f = (kReferenceSize - 2 * constants.margin) * 0.5f;
  // Half the pen width pulls the points inward, to make room for the stroke's thickness.
  const float p = penWidth * 0.5f;
  const float cx = width * 0.5f;
  const float cy = height * 0.5f;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  switch (direction) {
    case Up:
      points[0] = {inset + p, cy + f - p};
      points[1] = {cx, cy - f + p};
      points[2] = {w - inset - p, cy + f - p};
      return true;
    case Down:
      points[0] = {inset + p, cy - f + p};
      points[1] = {cx, cy + f - p};
      points[2] = {w - inset - p, cy - f + p};
      return true;
    case Left:
      points[0] = {cx + f - p, inset + p};
      points[1] = {cx - f + p, cy};
      points[2] = {cx + f - p, h - inset - p};
      return true;
    case Right:
      points[0] = {cx - f + p, inset + p};
      points[1] = {cx + f - p, cy};
      points[2] = {cx - f + p, h - inset - p};
      return true;
    default: return false;
  }
}

// Pressed falls back to the hover colour and then to the base colour; hover falls back to the base
// colour alone.
DWORD CDuiArrow::GetStateColor(int state) {
  if (state == Hover && m_bHoverColor) return m_clrHover.GetColor();
  if (state == Pressed) {
    if (m_bPressedColor) return m_clrPressed.GetColor();
    if (m_bHoverColor) return m_clrHover.GetColor();
  }
  return m_clr.GetColor();
}

void CDuiArrow::Render(CDC& dc, int width, int height) {
  UpdateMemDC(dc, 3 * width, height);
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  Gdiplus::PointF points[3];
  const bool hasPoints = ComputePoints(m_nDirection, m_nSize, m_nPenWidth, width, height, points);
  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  // The state value is also the picture's column: at width 25, Pressed is drawn from x = 50.
  // DrawControl relies on the same layout.
  for (int state = Normal; state <= Pressed; ++state) {
    const float shift = static_cast<float>(state * width);
    // What lies beneath shows around the arrow.
    ::BitBlt(m_memDC, state * width, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
    // With an unknown direction the column keeps just the copied background.
    if (!hasPoints) continue;
    Gdiplus::GraphicsPath path;
    path.AddLine(points[0].X + shift, points[0].Y, points[1].X + shift, points[1].Y);
    path.AddLine(points[1].X + shift, points[1].Y, points[2].X + shift, points[2].Y);
    const Gdiplus::Color color(GetStateColor(state));
    Gdiplus::Pen pen(color, static_cast<Gdiplus::REAL>(m_nPenWidth));
    if (m_bFilled) {
      path.CloseFigure();
      Gdiplus::SolidBrush brush(color);
      graphics.FillPath(&brush, &path);
    }
    graphics.DrawPath(&pen, &path);
  }
}

void CDuiArrow::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) Render(dc, width, height);
  // Tested again because Render may have returned without a surface.
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, m_nState * width, 0, SRCCOPY);
}

// Refusing values outside Normal to Pressed keeps DrawControl's source offset within the three
// pictures.
bool CDuiArrow::SetState(int state) {
  if (state == m_nState || state < Normal || state > Pressed) return false;
  m_nState = state;
  UpdateControl(FALSE);
  return true;
}

BOOL CDuiArrow::OnControlMouseMove(UINT, CPoint point) {
  // Pressed holds while the mouse moves, even outside the control, so that the release can still
  // recognise the press.
  if (m_bIsDisable || m_nState == Pressed) return FALSE;
  return SetState(PtInControlRect(point) ? Hover : Normal);
}

BOOL CDuiArrow::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !PtInControlRect(point)) return FALSE;
  // The state changes before the message goes out, so a handler that asks finds Pressed. The
  // message is sent even if the state was Pressed already.
  const bool changed = SetState(Pressed);
  SendMessage(CTRL_MSG_BUTTON_DOWN, 0, 0);
  return changed;
}

BOOL CDuiArrow::OnControlLButtonUp(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const bool inside = PtInControlRect(point);
  // Read before SetState overwrites it. Leaving Pressed always counts as a change, so the early
  // return below cannot lose a click; a release outside goes to Normal and sends nothing.
  const bool wasPressed = m_nState == Pressed;
  if (!SetState(inside ? Hover : Normal)) return FALSE;
  if (inside && wasPressed) SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
  return TRUE;
}
