/*
 * Implements one entry of a popup menu, which can be a plain item, a check item or a separator and
 * can open a nested menu. Every look of the item is painted side by side into the memory bitmap,
 * and m_nState picks the one that is copied to the target. The mouse handlers move that state; a
 * check item toggles on release, and its group is unchecked among items with the same parent. The
 * nested menu is held by window handle and looked up again at each use, and it is detached from
 * the item before the item closes it, so that it does not call back.
 */
#include "dui/advanced/menu_item.h"

#include "dui/advanced/dui_menu.h"
#include "dui/core/dlg_base.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "dui/core/parent_walk.h"
#include "platform/user/screens.h"

namespace {

// The number of looks RenderLooks paints side by side for each kind of item. The bitmap's width
// and the index check in DrawControl both depend on it.
constexpr int kSeparatorLooks = 1;
constexpr int kCheckLooks = 6;
constexpr int kPlainLooks = 4;
constexpr DWORD kHoverTextArgb = 0xFEFFFFFF;
// Free pixels between the sub-menu arrow and the item's right edge.
constexpr int kArrowMargin = 6;
// The current-choice tick: its half width in pixels and its stroke.
constexpr float kMarkHalfWidth = 5.0f;
constexpr float kMarkStroke = 2.0f;

}  // namespace

CMenuItem::CMenuItem(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_uVAlignment = kDuiVAlignMiddle;
}

CMenuItem::CMenuItem(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, const CString& title,
                     const CString& font, int fontSize, int fontStyle)
    : CControlBaseFont(hWnd, parent, id, rect, title, TRUE, FALSE, TRUE, font, fontSize, fontStyle) {
  m_uVAlignment = kDuiVAlignMiddle;
}

CMenuItem::~CMenuItem() { CloseSubMenu(); }

void CMenuItem::CloseSubMenu() {
  // Detached first: the sub-menu must not call back into an item that is
  // going away.
  if (CDlgPopup* sub = CDlgPopup::FromHandle(m_hSubMenu)) {
    sub->DetachOwner();
    sub->SetAutoClose(TRUE);
    sub->CloseWindow();
  }
  m_hSubMenu = nullptr;
}

// Null when there is no such window and also when the popup is not a menu, so callers need just
// one test.
CDuiMenu* CMenuItem::GetSubMenu() const { return dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(m_hSubMenu)); }

// The popup is already going away, so the handle is only forgotten. From then on GetSubMenu gives
// null and the next hover can open the menu again.
void CMenuItem::OnPopupDestroyed(CDlgPopup*) {
  m_hSubMenu = nullptr;
  if (CDuiMenu* menu = GetParentMenu()) menu->OnSubMenuGone();
}

BOOL CMenuItem::MatchClassName(LPCWSTR name) {
  const std::u16string_view text = DuiClassName(name);
  return text == u"menuitem" || text == u"controlfont" || text == u"control";
}
LPCWSTR CMenuItem::GetClassName() { return u"menuitem"; }
LPCWSTR CMenuItem::GetBaseClassName() { return u"controlfont"; }

// Names missing from this table go on to CControlBaseFont. The order of attributes matters, since
// "check" looks at the value "select" has set.
HRESULT CMenuItem::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  static constexpr DuiAttribute<CMenuItem> kAttributes[] = {
      {u"select", DuiIntField<&CMenuItem::m_bSelect>, DuiResult::Zero},
      {u"separator", DuiIntField<&CMenuItem::m_bSeparator>, DuiResult::Zero},
      {u"menu", DuiExpandedTextField<&CMenuItem::m_strSourceFile>, DuiResult::Zero},
      {u"check",
       [](CMenuItem& self, const CString& text, BOOL) -> HRESULT {
         // An empty value is an error, whereas a value for a plain or disabled item is accepted
         // and has no effect.
         if (text.IsEmpty()) return E_FAIL;
         // Only a check item ("select" given earlier) that is enabled.
         if (!self.m_bSelect || self.m_bIsDisable) return S_OK;
         // Exactly "true" checks the item; any other text, "1" included, unchecks it.
         const int checked = text == u"true" ? 1 : 0;
         const bool changed = checked != self.m_bChecked;
         self.m_bChecked = checked;
         self.m_nState = checked ? kChecked : kNormal;
         if (changed && checked && !self.m_strGroup.IsEmpty()) self.UncheckGroup();
         self.UpdateControl(TRUE);
         return S_OK;
       },
       DuiResult::Zero},
      {u"group", DuiExpandedTextField<&CMenuItem::m_strGroup>, DuiResult::Zero},
      {u"value", DuiExpandedTextField<&CMenuItem::m_strValue>, DuiResult::Zero},
      {u"crhover", [](CMenuItem& self, const CString& text, BOOL) { self.m_clrHover = ParseColor(text); },
       DuiResult::Zero},
      {u"crdisable", [](CMenuItem& self, const CString& text, BOOL) { self.m_clrDisable = ParseColor(text); },
       DuiResult::Zero},
      {u"left", DuiIntField<&CMenuItem::m_nTextOffset>, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

BOOL CMenuItem::Load(const DuiXmlNode& node) {
  if (!CControlBaseFont::Load(node)) return FALSE;
  // The children are read only when the sub-menu opens.
  if (node.FirstChild().IsValid()) m_bHasSubMenu = TRUE;
  // The file is included only when the direct parent is a menu. The name is also kept, and
  // ShowSubMenu prefers it over the parent's document.
  if (!m_strSourceFile.IsEmpty() && m_pParent && m_pParent->MatchClassName(u"menu")) {
    if (auto* menu = dynamic_cast<CDuiMenu*>(m_pParent)) menu->IncludeMenuFile(m_strSourceFile);
  }
  return TRUE;
}

CDuiMenu* CMenuItem::GetParentMenu() {
  CDuiObject* found = DuiFindUp(m_pParent, DuiParentWalk::ThroughOpeners,
                                [](CDuiObject* object) { return object->MatchClassName(u"menu"); });
  return dynamic_cast<CDuiMenu*>(found);
}

// ---- state ---------------------------------------------------------------------------------------

void CMenuItem::SetState(int state) { m_nState = state; }

// Returns the state that holds afterwards, so a plain or disabled item just reports its old one.
// Any non-zero value is stored as 1. Unlike a click, this sends no message.
int CMenuItem::SetCheck(int checked) {
  if (!m_bSelect) return m_bChecked;
  if (m_bIsDisable) return m_bChecked;
  const bool changed = (checked != 0) != (m_bChecked != 0);
  m_bChecked = checked ? 1 : 0;
  m_nState = m_bChecked ? kChecked : kNormal;
  if (changed) {
    if (m_bChecked && !m_strGroup.IsEmpty()) UncheckGroup();
    UpdateControl(TRUE);
  }
  return m_bChecked;
}

// The mark is for plain items; check items and separators ignore the call. Both sides are compared
// as true or false, so two different non-zero values cause no redraw.
void CMenuItem::SetMarked(BOOL marked) {
  if (m_bSelect || m_bSeparator) return;
  if ((marked != FALSE) == (m_bMarked != FALSE)) return;
  m_bMarked = marked ? TRUE : FALSE;
  UpdateControl(TRUE);
}

// Reads the children of whichever kind of parent the item has: popup, dialog or control. Hidden
// and disabled items are skipped and keep their check. The caller sets its own check, since this
// item is left out.
void CMenuItem::UncheckGroup() {
  std::vector<CControlBase*> siblings;
  if (auto* popup = dynamic_cast<CDlgPopup*>(m_pParent)) siblings = popup->GetControls();
  else if (auto* dialog = dynamic_cast<CDlgBase*>(m_pParent)) siblings = dialog->GetBodyControls();
  else if (auto* control = dynamic_cast<CControlBase*>(m_pParent)) siblings = control->GetControls();
  for (CControlBase* sibling : siblings) {
    auto* item = dynamic_cast<CMenuItem*>(sibling);
    if (!item || item == this || !item->GetVisible() || item->GetDisable() || item->m_strGroup != m_strGroup)
      continue;
    item->m_bChecked = 0;
    item->m_nState = kNormal;
    item->UpdateControl(TRUE);
  }
}

void CMenuItem::SetControlDisable(BOOL disable) {
  if ((disable != FALSE) == (m_bIsDisable != FALSE)) return;
  m_bIsDisable = disable;
  // The look is rebuilt from the check, so a checked check item goes to kCheckedDisabled and
  // returns to kChecked. A hover look is dropped and comes back with the next mouse move.
  if (disable) m_nState = m_bSelect && m_bChecked ? kCheckedDisabled : kDisabled;
  else m_nState = m_bChecked ? kChecked : kNormal;
  if (m_hWnd) ::InvalidateRect(m_hWnd, m_rc, FALSE);
}

// The image is kept as a plain pointer and not freed here, so its owner must keep it alive as long
// as the item may draw. The colour is taken over only when there is no image.
void CMenuItem::SetHoverLook(Gdiplus::Image* image, CSize size, const CColor& color) {
  m_pHoverImage = image;
  m_sizeHover = size;
  if (!image) m_clrHover = color;
}

// The image is borrowed in the same way as the hover image. It holds two frames side by side, so
// size is that of the whole picture, not of one arrow.
void CMenuItem::SetArrowImage(Gdiplus::Image* image, CSize size) {
  m_pArrowImage = image;
  m_sizeArrow = size;
}

// ---- mouse ---------------------------------------------------------------------------------------

BOOL CMenuItem::OnControlMouseMove(UINT, CPoint point) {
  // While the button is down the pressed look stays, wherever the mouse goes, until the release
  // decides.
  if (m_bIsDisable || m_bDown) return FALSE;
  const int old = m_nState;
  // Opening the sub-menu runs window code that may delete this item, so it is checked before the
  // state is used again.
  const DuiWeakRef<CMenuItem> alive(this);
  if (m_rc.PtInRect(point)) {
    if (m_bSelect) {
      m_nState = m_bChecked ? kCheckedHover : kHover;
    } else {
      m_nState = kHover;
      if (m_bHasSubMenu) ShowSubMenu();
      if (!alive) return TRUE;
    }
  } else {
    CDuiMenu* menu = GetParentMenu();
    // The point is outside this item, so an item found there is a sibling. Moving into the
    // sub-menu or off the menu finds none and leaves the sub-menu open.
    if (CDuiMenu* sub = GetSubMenu(); sub && menu && menu->GetMenuItemAtPoint(point)) {
      // Moving onto a sibling closes the open sub-menu.
      sub->DetachOwner();
      sub->CloseWindow();
      sub->SetAutoClose(TRUE);
      ::SetForegroundWindow(sub->m_hWnd);
      // Cleared by hand, because a detached sub-menu no longer reports its end to this item.
      m_hSubMenu = nullptr;
      // ShowSubMenu switched this off for the parent menu, so it has to be switched on again here.
      menu->SetAutoClose(TRUE);
      ::SetForegroundWindow(menu->m_hWnd);
    }
    if (m_bSelect) m_nState = m_bChecked ? kChecked : kNormal;
    else m_nState = kNormal;
  }
  if (m_nState == old) return FALSE;
  UpdateControl();
  return TRUE;
}

BOOL CMenuItem::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !m_rc.PtInRect(point)) return FALSE;
  m_bDown = TRUE;
  if (m_bSelect) {
    // The look after the toggle; the toggle itself waits for the release.
    m_nState = m_bChecked ? kHover : kCheckedHover;
    UpdateControl();
    // Carries the check as it was before the click, since the toggle has not happened yet.
    SendMessage(kMenuCheckMessage, static_cast<WPARAM>(m_bChecked), 1);
  } else {
    // Plain items use kChecked as their pressed look, and RenderLooks gives it the same band as
    // the hover look.
    m_nState = kChecked;
    UpdateControl();
    SendMessage(CTRL_MSG_BUTTON_DOWN, 0, 0);
  }
  return TRUE;
}

BOOL CMenuItem::OnControlLButtonUp(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int old = m_nState;
  // Remembered before it is cleared: a release toggles the check only if the press began on this
  // item.
  const BOOL pressed = m_bDown;
  m_bDown = FALSE;
  if (!m_rc.PtInRect(point)) {
    if (m_bHasSubMenu) {
      if (CDuiMenu* menu = GetParentMenu()) {
        // Undoes the SetAutoClose(FALSE) that opening the sub-menu applied to the parent menu.
        menu->SetAutoClose(TRUE);
        ::SetForegroundWindow(menu->m_hWnd);
      }
    }
    m_nState = m_bChecked ? kChecked : kNormal;
  } else if (m_bSelect) {
    // Worked out before the toggle below, so an unchecked item without a group gets kCheckedHover
    // and then becomes checked.
    m_nState = m_bChecked ? kHover : kCheckedHover;
    if (pressed) {
      if (!m_strGroup.IsEmpty()) {
        // Inside a group a click can check an item but not uncheck it.
        m_bChecked = 1;
        UncheckGroup();
      } else {
        m_bChecked = m_bChecked ? 0 : 1;
      }
    }
  } else {
    m_nState = kHover;
  }
  if (m_nState == old) return FALSE;
  UpdateControl();
  // A pressed plain item goes from kChecked to kHover, which gets it past the test above. The
  // message is sent last, and no member is used after it.
  if (!m_bSelect && m_rc.PtInRect(point)) SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
  return TRUE;
}

// ---- sub-menu ------------------------------------------------------------------------------------

void CMenuItem::ShowSubMenu() {
  // Called on mouse moves over the item, so an open sub-menu must end it here.
  if (!m_bHasSubMenu || GetSubMenu()) return;
  auto* sub = new CDuiMenu(DuiSystem::Instance()->GetDefaultFont(u""), 14, 0);
  // Off while the menu loads and is placed, and switched on at the end once its window is shown.
  sub->SetAutoClose(FALSE);
  sub->SetOwnerControl(this);
  sub->SetRowHoverColor(m_clrHover);
  const CRect rect = m_rc;
  const int itemWidth = rect.Width();
  // The top right corner of the item, so that the menu opens beside it; turned into screen
  // coordinates when there is a parent menu.
  CPoint point(rect.right, rect.top);
  CDlgBase* dialog = GetParentDialog(TRUE);
  CDuiMenu* menu = GetParentMenu();
  HWND dialogWnd = dialog ? dialog->m_hWnd : nullptr;
  CString document;
  CString text;
  if (menu) {
    // The item's own file wins over the parent menu's document. The parent's text is used only
    // when both names are empty.
    document = !m_strSourceFile.IsEmpty() ? m_strSourceFile : menu->GetXmlName();
    text = menu->GetXmlText();
    // The parent must stay open while the new window appears.
    menu->SetAutoClose(FALSE);
    ::ClientToScreen(menu->m_hWnd, &point);
    sub->SetItemOverrides(menu->GetItemOverrides());
  }
  const DuiWeakRef<CMenuItem> alive(this);
  BOOL loaded = FALSE;
  if (!document.IsEmpty()) {
    loaded = sub->LoadXmlFile(document, dialogWnd, point.x, point.y, kDuiMenuCommandMessage, m_strName);
    if (loaded) {
      CRect window;
      ::GetWindowRect(sub->m_hWnd, &window);
      // Moves the menu to the item's other side. On a screen 1920 wide, with an item 200 wide
      // ending at 1800, a menu 180 wide would end at 1980; shifted by 380 it covers 1420 to 1600,
      // where the item begins.
      if (window.right > ::GetSystemMetrics(SM_CXSCREEN)) window.OffsetRect(-(window.Width() + itemWidth), 0);
      // Lines up the menu's bottom with the item's. On a screen 1080 high, an item at 1000 of
      // height 30 and a menu 200 high give a shift of 170, so the menu covers 830 to 1030.
      if (window.bottom > ::GetSystemMetrics(SM_CYSCREEN)) window.OffsetRect(0, -(window.Height() - rect.Height()));
      ::MoveWindow(sub->m_hWnd, window.left, window.top, window.Width(), window.Height(), TRUE);
    }
  } else if (!text.IsEmpty()) {
    loaded = sub->LoadXmlString(text, dialogWnd, point.x, point.y, kDuiMenuCommandMessage, m_strName);
    if (loaded) {
      CRect window;
      ::GetWindowRect(sub->m_hWnd, &window);
      // A menu built from text opens to the left unless the dialog uses the file tested below.
      // There it moves left only when the window's centre lies beyond the right end of the
      // monitor's work area.
      bool left = true;
      if (dialog && dialog->GetXmlFile() == kLiteMainDialogXml) {
        MONITORINFO info{};
        // GetMonitorInfoW needs the size filled in before the call.
        info.cbSize = sizeof(info);
        ::GetMonitorInfoW(::MonitorFromWindow(menu->m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
        left = info.rcWork.right < window.CenterPoint().x;
      }
      if (left) window.OffsetRect(-(window.Width() + itemWidth), 0);
      ::MoveWindow(sub->m_hWnd, window.left, window.top, window.Width(), window.Height(), TRUE);
    }
  }
  // Tested before alive, so a menu that failed to load is released even when the item has gone in
  // the meantime.
  if (!loaded || !sub->m_hWnd) {
    // Never shown: the item made it, so the item frees it.
    if (sub->m_hWnd) {
      // Detached first, as destroying the window would otherwise call back into the item.
      sub->DetachOwner();
      ::DestroyWindow(sub->m_hWnd);
    } else {
      delete sub;
    }
    // The item may have been deleted during loading, so its field is written only if it still
    // exists.
    if (alive) m_hSubMenu = nullptr;
    return;
  }
  if (!alive) return;
  m_hSubMenu = sub->m_hWnd;
  ::ShowWindow(sub->m_hWnd, SW_SHOW);
  // Looked up by handle instead of using sub, because showing a window runs its message handlers
  // and these may close it.
  if (CDuiMenu* open = GetSubMenu()) open->SetAutoClose(TRUE);
}

// ---- drawing -------------------------------------------------------------------------------------

void CMenuItem::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  if (width <= 0 || height <= 0) return;
  const int looks = m_bSeparator ? kSeparatorLooks : (m_bSelect ? kCheckLooks : kPlainLooks);
  if (!m_bUpdate) {
    UpdateMemDC(dc, width * looks, height);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    RenderLooks(dc, width, height, looks);
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  // A state without a look of its own falls back to look 0; a separator, with a single look, shows
  // that one whatever its state.
  const int shown = m_nState < looks ? m_nState : 0;
  ::BitBlt(dc, m_rc.left, m_rc.top, width, height, m_memDC, shown * width, 0, SRCCOPY);
}

// Fills the bitmap in layers: the background, the hover band and the pictures for each look, then
// the marks and finally the titles. The order matters because each layer covers the one before.
void CMenuItem::RenderLooks(CDC& dc, int width, int height, int looks) {
  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  Gdiplus::Image* image = m_pImage.get();
  const int imageWidth = m_sizeImage.cx;
  const int imageHeight = m_sizeImage.cy;
  int pictureWidth = imageWidth;
  if (image && !m_bSeparator) {
    // Width of one frame in the item's picture. An image 96 wide gives 48 when it serves as the
    // two-frame arrow of a sub-menu item, and 16 for a check item with its 6 looks. Otherwise
    // m_nImagePicCount divides it, and a count of 0 or less means one frame.
    if (m_bHasSubMenu && !m_pArrowImage) pictureWidth = imageWidth / 2;
    else if (m_bSelect) pictureWidth = imageWidth / kCheckLooks;
    else pictureWidth = m_nImagePicCount > 0 ? imageWidth / m_nImagePicCount : imageWidth;
  }
  const bool plain = !m_bSelect && !m_bSeparator;
  auto hovered = [&](int look) { return look == kHover || look == kCheckedHover || (plain && look == kChecked); };

  for (int look = 0; look < looks; ++look) {
    // Each slot starts with a copy of what the target shows under the item, so areas without paint
    // look transparent.
    const int x = look * width;
    ::BitBlt(m_memDC, x, 0, width, height, dc, m_rc.left, m_rc.top, SRCCOPY);
    if (hovered(look)) {
      const Gdiplus::Rect band(x + m_nFrameWidth, 0, width - 2 * m_nFrameWidth, height);
      if (m_pHoverImage) {
        // The whole hover image is stretched to the band.
        graphics.DrawImage(m_pHoverImage, band, 0, 0, m_sizeHover.cx, m_sizeHover.cy, Gdiplus::UnitPixel);
      } else {
        Gdiplus::SolidBrush brush(Gdiplus::Color(m_clrHover.GetColor()));
        graphics.FillRectangle(&brush, band);
      }
    }
    if (image && pictureWidth > 0) {
      if (m_bSeparator) {
        // The brush repeats the picture along the separator's width.
        Gdiplus::TextureBrush texture(image);
        graphics.FillRectangle(&texture, x, (height - imageHeight) / 2, width - 2 * m_nFrameWidth, imageHeight);
      } else if (m_bHasSubMenu && !m_pArrowImage) {
        // Even looks take the left half of the picture and odd looks the right half.
        graphics.DrawImage(image, Gdiplus::Rect(x + width - pictureWidth - kArrowMargin, (height - imageHeight) / 2,
                                                pictureWidth, imageHeight),
                           (look % 2) * pictureWidth, 0, pictureWidth, imageHeight, Gdiplus::UnitPixel);
      } else {
        int picture = look;
        // A picture with fewer frames than looks shows its first frame for the rest.
        if (!m_bSelect && look >= m_nImagePicCount) picture = 0;
        // Centred in the left column: with m_nLeft at 30 and a frame 16 wide, the picture starts 7
        // pixels in.
        int left = x + (m_nLeft - pictureWidth) / 2;
        if (m_bSelect && m_nTextOffset >= 0) left += m_nTextOffset;
        graphics.DrawImage(image, Gdiplus::Rect(left, (height - imageHeight) / 2, pictureWidth, imageHeight),
                           picture * pictureWidth, 0, pictureWidth, imageHeight, Gdiplus::UnitPixel);
      }
    }
    if (m_bHasSubMenu && m_pArrowImage) {
      const int arrowWidth = m_sizeArrow.cx / 2;
      graphics.DrawImage(m_pArrowImage,
                         Gdiplus::Rect(x + width - arrowWidth - kArrowMargin, (height - m_sizeArrow.cy) / 2,
                                       arrowWidth, m_sizeArrow.cy),
                         (look % 2) * arrowWidth, 0, arrowWidth, m_sizeArrow.cy, Gdiplus::UnitPixel);
    }
  }

  auto lookColour = [&](int look) -> DWORD {
    if (hovered(look)) return kHoverTextArgb;
    if (look == kDisabled) return m_clrDisable.GetColor();
    return m_clrText.GetColor();
  };
  // The tick takes the left column unless the item shows a picture there.
  const bool leftPicture = image && pictureWidth > 0 && !(m_bHasSubMenu && !m_pArrowImage);
  // A left picture would share the column with the tick, so the tick gives way. A picture used as
  // the arrow sits at the right and does not count.
  if (m_bMarked && plain && !leftPicture) {
    for (int look = 0; look < looks; ++look) DrawMark(graphics, look * width, height, lookColour(look));
  }

  if (m_strTitle.IsEmpty() || m_bSeparator) return;
  Gdiplus::FontFamily family(m_strFont.GetString());
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_fontStyle, Gdiplus::UnitPixel);
  graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
  Gdiplus::StringFormat format;
  const int h = GetHAlignFromFlags(m_uAlignment);
  const int v = GetVAlignFromFlags(m_uVAlignment);
  auto alignment = [](int a) {
    return a == 1 ? Gdiplus::StringAlignmentCenter : a == 2 ? Gdiplus::StringAlignmentFar : Gdiplus::StringAlignmentNear;
  };
  format.SetAlignment(alignment(h));
  format.SetLineAlignment(alignment(v));
  format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  // A negative m_nTextOffset means not set, and the text then starts after the left column. A
  // check item's text also clears its picture: offset 20 and a frame of 16 put it at 36.
  int textLeft = m_nTextOffset >= 0 ? m_nTextOffset : m_nLeft;
  if (m_bSelect && m_nTextOffset >= 0) textLeft += pictureWidth;
  for (int look = 0; look < looks; ++look) {
    Gdiplus::SolidBrush brush{Gdiplus::Color(lookColour(look))};
    // The box ends at the right edge of its own slot. With a width of 200 and text starting at 30,
    // look 2 gets 430 to 600.
    const Gdiplus::RectF box(static_cast<Gdiplus::REAL>(look * width + textLeft), 0.0f,
                             static_cast<Gdiplus::REAL>(width - textLeft), static_cast<Gdiplus::REAL>(height));
    graphics.DrawString(m_strTitle.GetString(), m_strTitle.GetLength(), &font, box, &format, &brush);
  }
}

// Draws the tick around the middle of the left column; y grows downwards. With x 0, m_nLeft 30 and
// height 24 the centre is (15, 12), and the line runs from (10, 12) down to about (13.3, 16) and
// up to (20, 8).
void CMenuItem::DrawMark(Gdiplus::Graphics& graphics, int x, int height, DWORD argb) {
  const float cx = static_cast<float>(x) + static_cast<float>(m_nLeft) / 2.0f;
  const float cy = static_cast<float>(height) / 2.0f;
  const Gdiplus::PointF tick[] = {
      {cx - kMarkHalfWidth, cy},
      {cx - kMarkHalfWidth / 3.0f, cy + kMarkHalfWidth * 0.8f},
      {cx + kMarkHalfWidth, cy - kMarkHalfWidth * 0.8f},
  };
  Gdiplus::Pen pen(Gdiplus::Color(argb), kMarkStroke);
  // Put back afterwards, because the caller goes on drawing with the same graphics object.
  const Gdiplus::SmoothingMode before = graphics.GetSmoothingMode();
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  graphics.DrawLines(&pen, tick, 3);
  graphics.SetSmoothingMode(before);
}
