/*
 * Text controls that compose their looks side by side in one memory bitmap and then copy out the
 * one that fits the current state. The draw also measures the rectangle of the clickable text, and
 * the mouse methods test the point against it, so they depend on a draw having run. A press sets
 * Pushed, moves are then ignored, and the release decides whether it was a click. For the link
 * button a click passes its target through IsOpenableLinkTarget before the shell gets it.
 */
#include "dui/advanced/link_buttons.h"

#include "dui/core/control_message.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/shell/shellapi.h"

namespace {

// Between the tip and the hide button's title.
constexpr int kTipGap = 10;
constexpr int kHideSlots = 5;  // four used
constexpr int kLinkSlots = 4;

// Serves both axes: a flag that equals neither value given falls back to near, which is left or
// top.
Gdiplus::StringAlignment ToStringAlignment(UINT flags, UINT middle, UINT far) {
  if (flags == middle) return Gdiplus::StringAlignmentCenter;
  if (flags == far) return Gdiplus::StringAlignmentFar;
  return Gdiplus::StringAlignmentNear;
}

// No wrap, trailing spaces measured, aligned as the control says.
void AlignedFormat(Gdiplus::StringFormat& format, UINT horizontal, UINT vertical) {
  format.SetAlignment(ToStringAlignment(horizontal, kDuiAlignCenter, kDuiAlignRight));
  format.SetLineAlignment(ToStringAlignment(vertical, kDuiVAlignMiddle, kDuiVAlignBottom));
  format.SetFormatFlags(0x1800);
}

// Text drawn into the back buffer in the control's font and alignment.
class SlotText {
 public:
  SlotText(HDC dc, const CString& face, int size, int style, UINT horizontal, UINT vertical)
      : graphics_(dc), family_(face.GetString()), font_(&family_, static_cast<Gdiplus::REAL>(size), style,
                                                         Gdiplus::UnitPixel) {
    graphics_.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    AlignedFormat(format_, horizontal, vertical);
  }

  CSize Measure(const CString& text) const { return MeasureTextBounds(font_, &format_, text); }
  void Draw(const CString& text, const Gdiplus::RectF& box, DWORD argb) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
    graphics_.DrawString(text.GetString(), text.GetLength(), &font_, box, &format_, &brush);
  }

 private:
  // The order matters, since members are built as declared: font_ takes the address of family_,
  // which has to exist by then.
  Gdiplus::Graphics graphics_;
  Gdiplus::FontFamily family_;
  Gdiplus::Font font_;
  Gdiplus::StringFormat format_;
};

}  // namespace

BOOL IsOpenableLinkTarget(const CString& target) {
  CString text = target;
  text.Trim();
  if (DuiIsWebOrMailAddress(text)) return TRUE;
  const CString folder = DuiSystem::GetExePath();  // ends with '\'
  CString path = text;
  // The path is brought to canonical form before the comparison, so one that climbs out with ".."
  // is judged by where it ends up. An empty path, an unknown program folder or a failed conversion
  // refuses the target.
  if (path.IsEmpty() || folder.IsEmpty() || !DuiSystem::PathCanonicalize(path)) return FALSE;
  return path.GetLength() > folder.GetLength() && path.Left(folder.GetLength()).CompareNoCase(folder) == 0;
}

// ---- hide button ----

CHideButton::CHideButton(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {}
CHideButton::~CHideButton() = default;

BOOL CHideButton::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"hidebtn" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CHideButton::GetClassName() { return u"hidebtn"; }

HRESULT CHideButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CHideButton;
  // "text" fills the tip; the title that appears next to it is the inherited m_strTitle.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); }, DuiResult::One},
      {u"crhover", [](Self& self, const CString& text, BOOL) { self.m_clrHover = ParseColor(text); }, DuiResult::One},
      {u"crpush", [](Self& self, const CString& text, BOOL) { self.m_clrPush = ParseColor(text); }, DuiResult::One},
      {u"crdisable", [](Self& self, const CString& text, BOOL) { self.m_clrDisable = ParseColor(text); },
       DuiResult::One},
      {u"crtip", [](Self& self, const CString& text, BOOL) { self.m_clrTip = ParseColor(text); }, DuiResult::One},
      {u"text", DuiExpandedTextField<&Self::m_strTip>, DuiResult::One},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

void CHideButton::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width * kHideSlots, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    // Each look needs its own copy of the background, because the text is blended over it.
    for (int i = 0; i < 4; ++i) ::BitBlt(m_memDC, i * width, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
    SlotText text(m_memDC.m_hDC, m_strFont, m_nFontWidth, m_fontStyle, m_uAlignment, m_uVAlignment);
    const CSize tip = text.Measure(m_strTip);
    const CSize title = text.Measure(m_strTitle);
    const int titleLeft = tip.cx + kTipGap;
    // The hit rectangle is in window coordinates, the drawing below in slot coordinates. With
    // m_rc.left 100, width 200 and a tip 60 wide, the title is hit from x 170 and its box in slot
    // 2 starts at x 470.
    m_rcTitle = CRect(CPoint(m_rc.left + titleLeft, m_rc.top), title);
    // Indexed by slot, which is the state plus 1 as in GetShownSlot. Slot 0 is the tip alone, so
    // its entry is not used.
    const DWORD titleColors[] = {0, m_clrText.GetColor(), m_clrHover.GetColor(), m_clrPush.GetColor()};
    for (int i = 0; i < 4; ++i) {
      text.Draw(m_strTip, RectFOf(i * width, 0, titleLeft, tip.cy), m_clrTip.GetColor());
      if (i > 0) text.Draw(m_strTitle, RectFOf(i * width + titleLeft, 0, width - titleLeft, title.cy), titleColors[i]);
    }
  }
  // Tested again because a draw with m_bUpdate set skips the test above.
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, GetShownSlot() * width, 0, SRCCOPY);
}

BOOL CHideButton::OnControlMouseMove(UINT, CPoint point) {
  if (m_bIsDisable || m_nState == Pushed) return FALSE;
  const int oldState = m_nState;
  const BOOL oldShown = m_bShown;
  m_bShown = PtInControlRect(point);
  // The title rectangle has the measured text width and may reach past the control's edge, so
  // Hover needs the point inside the control as well.
  m_nState = m_bShown && m_rcTitle.PtInRect(point) ? Hover : Normal;
  // Both sides are negated to compare truth values, as a BOOL may hold any nonzero number for
  // true.
  if (m_nState == oldState && !m_bShown == !oldShown) return FALSE;
  UpdateControl();
  return TRUE;
}

BOOL CHideButton::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !m_rcTitle.PtInRect(point)) return FALSE;
  // Kept in a local because it is returned after SendMessage, when the members may be gone.
  const BOOL changed = m_nState != Pushed;
  m_nState = Pushed;
  if (changed) UpdateControl();
  // Last: the handler may delete the button.
  SendMessage(CTRL_MSG_BUTTON_DOWN, 0, 0);
  return changed;
}

BOOL CHideButton::OnControlLButtonUp(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int oldState = m_nState;
  const BOOL oldShown = m_bShown;
  // A release on the title without a press before it gives Hover but no click.
  const BOOL click = m_rcTitle.PtInRect(point) && oldState == Pushed;
  if (m_rcTitle.PtInRect(point)) {
    m_nState = Hover;
  } else {
    m_nState = Normal;
    // Moves are ignored during a press, so the release has to notice that the mouse has left the
    // control. A release beside the title but inside the control leaves m_bShown as it was.
    if (!PtInControlRect(point)) m_bShown = FALSE;
  }
  const BOOL changed = m_nState != oldState || !m_bShown != !oldShown;
  if (changed) UpdateControl();
  // Last: the handler may delete the button.
  if (click) SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
  return changed;
}

// ---- link button ----

CLinkButton::CLinkButton(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {}
CLinkButton::~CLinkButton() = default;

BOOL CLinkButton::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"linkbtn" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CLinkButton::GetClassName() { return u"linkbtn"; }

HRESULT CLinkButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CLinkButton;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); }, DuiResult::One},
      {u"crhover", [](Self& self, const CString& text, BOOL) { self.m_clrHover = ParseColor(text); }, DuiResult::One},
      {u"crpush", [](Self& self, const CString& text, BOOL) { self.m_clrPush = ParseColor(text); }, DuiResult::One},
      {u"crdisable", [](Self& self, const CString& text, BOOL) { self.m_clrDisable = ParseColor(text); },
       DuiResult::One},
      {u"href", DuiExpandedTextField<&Self::m_strHref>, DuiResult::One},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

void CLinkButton::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width * kLinkSlots, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    for (int i = 0; i < kLinkSlots; ++i)
      ::BitBlt(m_memDC, i * width, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
    SlotText text(m_memDC.m_hDC, m_strFont, m_nFontWidth, m_fontStyle, m_uAlignment, m_uVAlignment);
    const CSize size = text.Measure(m_strTitle);
    const CPoint at = GetAlignOffset(width, height, size.cx, size.cy, GetHAlignFromFlags(m_uAlignment),
                                     GetVAlignFromFlags(m_uVAlignment));
    m_rcLink = CRect(CPoint(m_rc.left, m_rc.top + at.y), size);
    // The first three colours follow the order of State, because the copy below starts at m_nState
    // * width: Hover with a width of 80 is taken from x 80.
    const DWORD colors[kLinkSlots] = {m_clrText.GetColor(), m_clrHover.GetColor(), m_clrPush.GetColor(),
                                      m_clrDisable.GetColor()};
    for (int i = 0; i < kLinkSlots; ++i) text.Draw(m_strTitle, RectFOf(i * width, at.y, width, size.cy), colors[i]);
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, m_nState * width, 0, SRCCOPY);
}

BOOL CLinkButton::OnControlMouseMove(UINT, CPoint point) {
  if (m_bIsDisable || m_nState == Pushed) return FALSE;
  const int old = m_nState;
  m_nState = m_rcLink.PtInRect(point) ? Hover : Normal;
  if (m_nState == old) return FALSE;
  UpdateControl();
  return TRUE;
}

BOOL CLinkButton::OnControlLButtonDown(UINT, CPoint point) {
  // The press opens nothing; it leaves Pushed behind, by which OnControlLButtonUp tells a click
  // from a release whose press began elsewhere.
  if (m_bIsDisable || !m_rcLink.PtInRect(point)) return FALSE;
  const BOOL changed = m_nState != Pushed;
  m_nState = Pushed;
  if (changed) UpdateControl();
  // Last: the handler may delete the button.
  SendMessage(CTRL_MSG_BUTTON_DOWN, 0, 0);
  return changed;
}

BOOL CLinkButton::OnControlLButtonUp(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int old = m_nState;
  const BOOL inside = m_rcLink.PtInRect(point);
  const BOOL click = inside && old == Pushed;
  // Opened before the message is sent, as the handler of the message may delete the button along
  // with m_strHref.
  if (click) OpenHref();
  m_nState = inside ? Hover : Normal;
  // This return cannot lose a click: a click starts from Pushed and ends in Hover, so the state
  // differs.
  if (m_nState == old) return FALSE;
  UpdateControl();
  // Last: the handler may delete the button.
  if (click) SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
  return TRUE;
}

void CLinkButton::OpenHref() {
  // Without a target the button just sends its messages.
  if (m_strHref.IsEmpty()) return;
  if (!IsOpenableLinkTarget(m_strHref)) {
    DuiSystem::LogEvent(4, u"Link button %s: %s is not a web or mail address or a file of the program folder",
                        m_strName.GetString(), m_strHref.GetString());
    return;
  }
  ShellExecuteW(nullptr, u"open", m_strHref.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
}
