/*
 * Drives a check box and a radio button from one shared base class. Mouse, focus and disable
 * events set the check state and the index of the current look, and DrawControl renders all looks
 * once and then copies the one at that index. The base class decides when a click or a key counts
 * and calls ApplyClick or OnKeyToggle, in which the derived classes change the state. A radio
 * button also writes straight into the state of its sibling buttons. Messages go out after the
 * state has settled.
 */
#include "dui/advanced/check_buttons.h"

#include <algorithm>

#include "dui/advanced/dlg_popup.h"
#include "dui/core/dlg_base.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_weak_ref.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

constexpr DWORD kGreyText = 0xFF808080;
constexpr UINT kSpaceBar = 32;
// Between the state picture and the end of the title's area.
constexpr int kTitleEndGap = 3;
// The focus rectangle reaches past the picture and the title.
constexpr int kFocusExtra = 6;

}  // namespace

CDuiCheckableButton::CDuiCheckableButton(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_bTabStop = TRUE;
  m_uVAlignment = kDuiVAlignMiddle;
  SetImageCount(kPictureCount);
}

CDuiCheckableButton::~CDuiCheckableButton() = default;

HRESULT CDuiCheckableButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiCheckableButton;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"check",
       [](Self& self, const CString& text, BOOL) {
         // An empty value leaves the state alone, and any text but "true" unchecks. SetCheck is
         // virtual, so on a radio button a change here also clears the group among the siblings
         // already in the parent's list.
         if (!text.IsEmpty()) self.SetCheck(text == u"true");
       },
       DuiResult::Loading},
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); }, DuiResult::One},
      {u"showfocus", DuiBoolField<&Self::m_bShowFocus>, DuiResult::One},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

// Knows no disabled looks: the mouse methods return early for a disabled button before they ask.
int CDuiCheckableButton::RestingPicture(BOOL hover) const {
  if (hover) return m_bCheck ? HoverChecked : Hover;
  return m_bCheck ? Checked : Normal;
}

BOOL CDuiCheckableButton::ShowPicture(int picture) {
  if (picture == m_nStatePicture) return FALSE;
  m_nStatePicture = picture;
  UpdateControl();
  return TRUE;
}

BOOL CDuiCheckableButton::SetCheck(BOOL check) {
  if (m_bIsDisable) return m_bCheck;
  // Compared as truth values, since a BOOL can be any int: with m_bCheck 1 and check 2, !1 != !2
  // is false and nothing is repainted.
  const BOOL changed = !m_bCheck != !check;
  m_bCheck = check ? TRUE : FALSE;
  m_nStatePicture = m_bCheck ? Checked : Normal;
  if (changed) UpdateControl();
  return m_bCheck;
}

void CDuiCheckableButton::SetControlDisable(BOOL disable) {
  if (!m_bIsDisable == !disable) return;
  m_bIsDisable = disable;
  if (disable) m_nStatePicture = m_bCheck ? DisabledChecked : Disabled;
  else m_nStatePicture = m_bCheck ? Checked : Normal;
  if (m_hWnd) ::InvalidateRect(m_hWnd, &m_rc, TRUE);
}

BOOL CDuiCheckableButton::SetControlFocus(BOOL focus) {
  CControlBaseFont::SetControlFocus(focus);
  if (!IsControlVisible() || m_bIsDisable) return FALSE;
  m_bFocusMark = focus ? TRUE : FALSE;
  // The mark is drawn into every look: the strip is drawn again.
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiCheckableButton::OnControlMouseMove(UINT, CPoint point) {
  if (m_bIsDisable || m_bMouseDownInside) return FALSE;
  return ShowPicture(RestingPicture(PtInControlRect(point)));
}

BOOL CDuiCheckableButton::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !PtInControlRect(point)) return FALSE;
  m_bMouseDownInside = TRUE;
  if (m_bCheck) {
    m_bFocusMark = TRUE;
    return ShowPicture(HoverChecked);
  }
  // The hover look doubles as the pressed one. After a mouse move it can be shown already, so
  // FALSE here means no repaint, not a missed press.
  return ShowPicture(Hover);
}

BOOL CDuiCheckableButton::OnControlLButtonUp(UINT, CPoint point) {
  const BOOL pressed = m_bMouseDownInside;
  // Cleared before the disabled test: a button disabled while held would otherwise keep the flag
  // and ignore mouse moves after it is enabled again.
  m_bMouseDownInside = FALSE;
  if (m_bIsDisable) return FALSE;
  const int old = m_nStatePicture;
  const BOOL inside = PtInControlRect(point);
  if (inside && pressed) ApplyClick();
  // Must follow ApplyClick, which changes this button's m_bCheck but not its picture. A hovered,
  // unchecked check box goes from picture 1 to 4 on a click; released outside, it falls back to 0.
  m_nStatePicture = RestingPicture(inside);
  const BOOL changed = m_nStatePicture != old;
  if (changed) UpdateControl();
  // Last: the handler may delete the button.
  if (inside && pressed) SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
  return changed;
}

BOOL CDuiCheckableButton::OnControlKeyDown(UINT key, UINT, UINT flags) {
  // A key code of 0 means no shortcut. The shortcut works without the focus mark; the space bar
  // needs it.
  const BOOL shortcut = m_nShortcutKey != 0 && key == m_nShortcutKey && flags == m_nShortcutFlag;
  const BOOL space = m_bFocusMark && key == kSpaceBar && flags == 0;
  if (!shortcut && !space) return FALSE;
  OnKeyToggle();
  return TRUE;
}

// The buffer is six controls wide: at a width of 100 it is 600, look i starts at i * 100, and
// picture 4 is copied from x = 400. With m_bUpdate FALSE the looks are drawn anew; otherwise only
// the last copy runs.
void CDuiCheckableButton::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  if (!m_bUpdate) {
    UpdateMemDC(dc, width * kPictureCount, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    const int pictureWidth = m_pImage ? m_nPicWidth : 0;
    // Each look starts from what dc already shows under the control, so the background is frozen
    // into the buffer until the looks are next drawn.
    for (int i = 0; i < kPictureCount; ++i) {
      ::BitBlt(m_memDC, i * width, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
      if (m_pImage)
        graphics.DrawImage(m_pImage.get(), Gdiplus::Rect(i * width, (height - m_nPicHeight) / 2, m_nPicWidth, m_nPicHeight),
                           i * m_nPicWidth, 0, m_nPicWidth, m_nPicHeight, Gdiplus::UnitPixel);
    }
    if (!m_strTitle.IsEmpty()) {
      Gdiplus::FontFamily family(m_strFont.GetString());
      Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
      graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
      Gdiplus::StringFormat format;
      format.SetAlignment(Gdiplus::StringAlignmentNear);
      format.SetFormatFlags(0x1800);
      const CSize size = MeasureTextBounds(font, &format, m_strTitle);
      // The title is aligned in the room right of the picture: with a width of 100 and a picture
      // of 16, that is 100 - 16 - 3 = 81. The offset is relative to this room, so the box below
      // adds pictureWidth to it.
      const CPoint at = GetAlignOffset(width - pictureWidth - kTitleEndGap, height, size.cx, size.cy,
                                       GetHAlignFromFlags(m_uAlignment), GetVAlignFromFlags(m_uVAlignment));
      const DWORD text = m_clrText.GetColor();
      for (int i = 0; i < kPictureCount; ++i) {
        Gdiplus::SolidBrush brush(Gdiplus::Color(i == Disabled ? kGreyText : text));
        const Gdiplus::RectF box(static_cast<Gdiplus::REAL>(i * width + pictureWidth + at.x),
                                 static_cast<Gdiplus::REAL>(at.y),
                                 static_cast<Gdiplus::REAL>(width - pictureWidth - at.x - kTitleEndGap),
                                 static_cast<Gdiplus::REAL>(size.cy));
        graphics.DrawString(m_strTitle.GetString(), m_strTitle.GetLength(), &font, box, &format, &brush);
        // Inside the title block, so a button without a title shows no mark. It starts at at.x
        // without the picture's width and so spans both: a title of 40 and a picture of 16 give 40
        // + 16 + 6 = 62.
        if (m_bFocusMark && m_bShowFocus)
          DrawFocusMark(graphics, i * width + at.x, at.y, size.cx + pictureWidth + kFocusExtra, size.cy, kGreyText);
      }
    }
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, m_nStatePicture * width, 0, SRCCOPY);
}

// ---- check box ----

CDuiCheckButton::CDuiCheckButton(HWND hWnd, CDuiObject* parent) : CDuiCheckableButton(hWnd, parent) {}
CDuiCheckButton::~CDuiCheckButton() = default;

BOOL CDuiCheckButton::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"chkbtn" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiCheckButton::GetClassName() { return u"chkbtn"; }

// State only: OnControlLButtonUp works out the picture, repaints and reports.
void CDuiCheckButton::ApplyClick() { m_bCheck = !m_bCheck; }

void CDuiCheckButton::OnKeyToggle() {
  // Disabled, the state stays, and is still reported.
  const BOOL check = SetCheck(!m_bCheck);
  SendMessage(MSG_CHECK_CHANGED, 0, check ? 1 : 0);
}

// ---- radio button ----

CDuiRadioButton::CDuiRadioButton(HWND hWnd, CDuiObject* parent) : CDuiCheckableButton(hWnd, parent) {}
CDuiRadioButton::~CDuiRadioButton() = default;

BOOL CDuiRadioButton::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"radiobtn" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiRadioButton::GetClassName() { return u"radiobtn"; }

HRESULT CDuiRadioButton::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiRadioButton;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"group", DuiExpandedTextField<&Self::m_strGroup>, DuiResult::One},
      {u"value", DuiExpandedTextField<&Self::m_strValue>, DuiResult::One},
  };
  return DuiSetAttribute<CDuiCheckableButton>(*this, kAttributes, name, value, loading);
}

BOOL CDuiRadioButton::SetCheck(BOOL check) {
  if (m_bIsDisable) return m_bCheck;
  const BOOL changed = !m_bCheck != !check;
  m_bCheck = check ? TRUE : FALSE;
  m_nStatePicture = m_bCheck ? Checked : Normal;
  // A change either way clears the group: SetCheck(FALSE) on the checked button leaves none of the
  // visible, enabled ones checked.
  if (changed) {
    UncheckGroup();
    UpdateControl();
  }
  return m_bCheck;
}

BOOL CDuiRadioButton::UncheckGroup() {
  CDuiObject* parent = GetParent();
  if (!parent) return FALSE;
  const std::vector<CControlBase*>* siblings = nullptr;
  if (auto* control = dynamic_cast<CControlBase*>(parent)) {
    siblings = &control->GetControls();
  } else if (auto* dialog = dynamic_cast<CDlgBase*>(parent)) {
    // The dialog keeps its base and body controls apart: the group is the
    // list this button is in.
    const auto& base = dialog->GetBaseControls();
    siblings = std::find(base.begin(), base.end(), this) != base.end() ? &base : &dialog->GetBodyControls();
  } else if (auto* popup = dynamic_cast<CDlgPopup*>(parent)) {
    siblings = &popup->GetControls();
  }
  if (!siblings) return TRUE;
  for (CControlBase* sibling : *siblings) {
    if (!sibling || sibling == this || !sibling->MatchClassName(u"radiobtn")) continue;
    auto* radio = dynamic_cast<CDuiRadioButton*>(sibling);
    if (!radio || !radio->IsControlVisible() || radio->GetDisable() || radio->m_strGroup != m_strGroup) continue;
    // Written directly, not through SetCheck: the sibling's SetCheck would run its own
    // UncheckGroup and uncheck the button that was just checked.
    radio->m_bCheck = FALSE;
    radio->m_nStatePicture = Normal;
    radio->UpdateControl();
  }
  return TRUE;
}

void CDuiRadioButton::ApplyClick() {
  m_bCheck = TRUE;
  UncheckGroup();
}

void CDuiRadioButton::OnKeyToggle() {
  if (!m_bIsDisable) {
    const BOOL was = m_bCheck;
    m_bCheck = TRUE;
    m_nStatePicture = Checked;
    if (!was) UncheckGroup();
    UpdateControl();
  }
  SendMessage(MSG_CHECK_CHANGED, 0, m_bCheck ? 1 : 0);
}
