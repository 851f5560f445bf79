/*
 * Builds a popup menu out of an XML document or text, lays its items out in a column, and closes
 * it together with the menus above and below it. Both load entries store the parent, point and
 * close message, then pass through LoadRoot to Load, which reads the node, creates the window if
 * there is none, adds the legacy items and runs LayoutItems. The control list is the shared state:
 * the constructor puts the scroll bar in slot 0, LayoutItems gives the items their unscrolled
 * places, and DrawPopupBackground moves them by the scroll position on painting. A click arrives
 * in OnMessage, which reports it and then closes the cascade. Whole cascades are closed through a
 * list of window handles, because a menu object may be gone before its turn comes.
 */
#include "dui/advanced/dui_menu.h"

#include <algorithm>

#include "dui/advanced/menu_item.h"
#include "dui/advanced/shape_controls.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/dlg_base.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "dui/core/parent_walk.h"

namespace {

// Legacy "item" elements get ids from here on, in document order.
constexpr UINT kFirstLegacyItemId = 100;
constexpr DWORD kLegacySeparatorArgb = 0xFEE3E5E6;
// The vertical step of a separator, whatever "sep-height" says.
constexpr int kSeparatorStep = 4;

// Goes by the class name, not by a cast. A control that passes is cast statically to CMenuItem all
// through the code below, so no other class may answer to "menuitem".
bool IsMenuItem(CControlBase* control) { return control->MatchClassName(u"menuitem"); }

// Closes the menus of `windows` that are still there, in that order. None
// of them re-arms or activates another on the way.
void CloseMenus(const std::vector<HWND>& windows) {
  // Each handle is turned back into a menu just before use. Closing one menu, or the handler that
  // ran before, may have ended others of the list; those give no CDuiMenu here and are passed
  // over.
  for (HWND hwnd : windows) {
    if (auto* menu = dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(hwnd))) {
      menu->SetAutoClose(FALSE);
      menu->CloseWindow();
    }
  }
}

}  // namespace

CDuiMenu::CDuiMenu(const CString& fontName, int fontSize, int fontStyle)
    : m_strFont(fontName), m_nFontWidth(fontSize), m_nFontStyle(fontStyle) {
  // The scroll bar must be the first entry of the control list: InsertItem counts its positions
  // from the entry behind it.
  m_pScroll = new CDuiScrollVertical(nullptr, this);
  m_pScroll->SetVisible(TRUE);
  m_vecControl.push_back(m_pScroll);
}

CDuiMenu::~CDuiMenu() = default;

// A menu answers to "popup" as well as to its own name. GetParentMenu depends on the "menu" answer
// to recognise a menu on its way up.
BOOL CDuiMenu::MatchClassName(LPCWSTR name) {
  const std::u16string_view text = DuiClassName(name);
  return text == u"menu" || text == u"popup";
}
LPCWSTR CDuiMenu::GetClassName() { return u"menu"; }

// Replaces the image and its size together, and only after a successful load, so a bad source
// leaves the former pair in place. The menu owns the image; items are handed the bare pointer by
// LayoutItems, so a new image reaches them with the next layout.
HRESULT CDuiMenu::SetMenuImage(const CString& text, std::unique_ptr<Gdiplus::Image>& image, CSize& size) {
  Gdiplus::Image* loaded = nullptr;
  if (!DuiLoadPopupImage(text, m_bImageUseECM, loaded)) return E_FAIL;
  image.reset(loaded);
  size = CSize(static_cast<int>(loaded->GetWidth()), static_cast<int>(loaded->GetHeight()));
  return S_OK;
}

HRESULT CDuiMenu::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  static constexpr DuiAttribute<CDuiMenu> kAttributes[] = {
      {u"title", DuiExpandedTextField<&CDuiMenu::m_strTitle>, DuiResult::Zero},
      {u"font", DuiExpandedTextField<&CDuiMenu::m_strFont>, DuiResult::Zero},
      {u"fontwidth", DuiIntField<&CDuiMenu::m_nFontWidth>, DuiResult::Zero},
      {u"item-height", DuiIntField<&CDuiMenu::m_nItemHeight>, DuiResult::Zero},
      {u"frame-width", DuiIntField<&CDuiMenu::m_nFrameWidth>, DuiResult::Zero},
      {u"top-height", DuiIntField<&CDuiMenu::m_nTopHeight>, DuiResult::Zero},
      {u"bottom-height", DuiIntField<&CDuiMenu::m_nBottomHeight>, DuiResult::Zero},
      {u"left", DuiIntField<&CDuiMenu::m_nLeft>, DuiResult::Zero},
      {u"sep-height", DuiIntField<&CDuiMenu::m_nSepHeight>, DuiResult::Zero},
      {u"crrowhover", [](CDuiMenu& self, const CString& text, BOOL) { self.m_clrRowHover = ParseColor(text); },
       DuiResult::Zero},
      {u"img-rowhover",
       [](CDuiMenu& self, const CString& text, BOOL) {
         return self.SetMenuImage(text, self.m_pRowHoverImage, self.m_sizeRowHover);
       },
       DuiResult::Zero},
      {u"img-popuparrow",
       [](CDuiMenu& self, const CString& text, BOOL) {
         return self.SetMenuImage(text, self.m_pArrowImage, self.m_sizeArrow);
       },
       DuiResult::Zero},
      {u"max-height", DuiIntField<&CDuiMenu::m_nMaxHeight>, DuiResult::Zero},
      {u"img-scroll",
       [](CDuiMenu& self, const CString& text, BOOL) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         CString source = text;
         // A "skin:" text is looked up first, and what the skin returns is then read like a value
         // written directly: either a file or a resource number.
         if (text.Find(u"skin:") == 0) {
           source = DuiSystem::Instance()->GetSkin(text);
           if (source.IsEmpty()) return E_FAIL;
         }
         BOOL ok = FALSE;
         // The dot decides between the two kinds of source. "bar.png" is loaded as a file; "205"
         // has no dot and becomes resource 205, tried as a PNG and, if that fails, as a BMP.
         if (source.Find(u'.') < 0) {
           const UINT id = static_cast<UINT>(_wtoi(source));
           ok = self.m_pScroll->SetImageFromResource(id, u"PNG") || self.m_pScroll->SetImageFromResource(id, u"BMP");
         } else {
           ok = self.m_pScroll->SetImageFromFile(source);
         }
         return ok ? S_OK : E_FAIL;
       },
       DuiResult::Zero},
      {u"crback", DuiSetColorField<&CDuiMenu::m_clrBack, &CDuiMenu::m_bBackSet>, DuiResult::Zero},
      {u"crtext", [](CDuiMenu& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); },
       DuiResult::Zero},
  };
  return DuiSetAttribute<CDlgPopup>(*this, kAttributes, name, value, loading);
}

// ---- loading ------------------------------------------------------------------------------------

void CDuiMenu::ApplyAttributes(const DuiXmlNode& node) {
  // The results are not looked at, so one attribute that is refused does not keep the following
  // ones from being applied.
  for (DuiXmlAttribute attribute = node.FirstAttribute(); attribute.IsValid(); attribute = attribute.Next())
    SetAttribute(attribute.GetName(), attribute.GetValue(), TRUE);
}

int CDuiMenu::LoadXmlFile(const CString& name, HWND parent, int x, int y, UINT closeMessage,
                          const CString& itemName) {
  // These three are stored before anything is parsed because Load takes no such arguments: it
  // reads them from the members when it creates the window.
  m_hParentWnd = parent;
  m_point = CPoint(x, y);
  m_uMessageID = closeMessage;
  DuiXmlDocument document;
  if (!DuiSystem::Instance()->LoadXmlFile(document, name)) return 0;
  // Kept only for a document that could be loaded. IncludeMenuFile names the menu by it in the
  // log.
  m_strXmlName = name;
  return LoadRoot(document.Child(u"menu"), itemName);
}

int CDuiMenu::LoadXmlString(const CString& text, HWND parent, int x, int y, UINT closeMessage,
                            const CString& itemName) {
  m_hParentWnd = parent;
  m_point = CPoint(x, y);
  m_uMessageID = closeMessage;
  DuiXmlDocument document;
  if (!document.LoadString(text)) return 0;
  m_strXmlText = text;
  return LoadRoot(document.Child(u"menu"), itemName);
}

// Without an item name the root itself is the menu. With one, the named element is loaded in its
// place, and since Load is then given that element only, the root's attributes (font, item height,
// colours) have to be applied here beforehand.
int CDuiMenu::LoadRoot(const DuiXmlNode& root, const CString& itemName) {
  if (!root.IsValid()) return 0;
  if (itemName.IsEmpty()) return Load(root) ? 1 : 0;
  ApplyAttributes(root);
  return LoadItemNodeByName(root, itemName);
}

// Searches depth first: an element is compared before its descendants, and those before its next
// sibling. The match is loaded as if it were a menu root, so its children become the items. The
// result 0 covers both an element that was not found and one whose load failed.
int CDuiMenu::LoadItemNodeByName(const DuiXmlNode& node, const CString& itemName) {
  for (DuiXmlNode child = node.FirstChild(); child.IsValid(); child = child.NextSiblingAny()) {
    if (child.GetName().IsEmpty()) continue;
    if (child.Attribute(u"name").GetValue() == itemName) return Load(child) ? 1 : 0;
    if (const int found = LoadItemNodeByName(child, itemName)) return found;
  }
  return 0;
}

BOOL CDuiMenu::Load(const DuiXmlNode& node) {
  if (!node.IsValid()) return FALSE;
  if (!CDlgPopup::Load(node)) return FALSE;
  // A width above 0 replaces the menu's own; otherwise the present one stays, and AddMenuItem may
  // still widen it for a long title.
  if (m_nWidth > 0) m_nMenuWidth = m_nWidth;
  const int width = m_nMenuWidth;
  // Load can run again on a menu that already has its window, when an included file names a single
  // element; the window is then kept. The height passed here is provisional: the width is used for
  // it until LayoutItems has added up the rows.
  if (!m_hWnd && !Create(m_hParentWnd, m_point.x, m_point.y, m_point.x + width, m_point.y + width, m_uMessageID))
    return FALSE;
  // Legacy items come after the creation because their constructors are given the window handle.
  AddLegacyItems(node);
  LayoutItems();
  // Set last. Until then IsLeaving holds, so AutoClose and OnSubMenuGone leave a half-loaded menu
  // alone.
  m_bOpen = 1;
  return TRUE;
}

// Handles only direct children called "item". Commands are numbered as they come and separators
// use up no number: command, separator, command get the ids 100, -1 and 101.
void CDuiMenu::AddLegacyItems(const DuiXmlNode& node) {
  UINT nextId = kFirstLegacyItemId;
  for (DuiXmlNode item = node.FirstChild(); item.IsValid(); item = item.NextSiblingAny()) {
    if (item.GetName() != u"item") continue;
    if (item.Attribute(u"type").GetValue() == u"separator") {
      // The id -1 is what tells LayoutItems that this rectangle is a separator and takes a step in
      // the column.
      auto* separator = new CRectangle(m_hWnd, this, static_cast<UINT>(-1), CRect(), TRUE, FALSE, FALSE,
                                       kLegacySeparatorArgb);
      InsertItem(separator, 0);
      continue;
    }
    CString title = item.Attribute(u"title").GetValue();
    DuiExpandText(title);
    const CString image = item.Attribute(u"image").GetValue();
    // An image without a dot is a resource number and goes to the integer overload. An empty one
    // takes the text overload, which then sets no image.
    if (!image.IsEmpty() && image.Find(u'.') < 0) AddMenuItem(title, nextId, _wtoi(image), 0);
    else AddMenuItem(title, nextId, image, 0);
    ++nextId;
  }
}

void CDuiMenu::IncludeMenuFile(const CString& file, const CString& itemName) {
  // An item of the file that names the file again (or a ring of files)
  // would include without end.
  for (const CString& open : m_vecIncluding)
    if (open.CompareNoCase(file) == 0) {
      DuiSystem::LogEvent(2, u"Menu %s: \"%s\" includes itself", m_strXmlName.GetString(), file.GetString());
      return;
    }
  // The list holds only the includes in progress, as a stack. If a.xml includes b.xml and that
  // names a.xml, the list is a, b and the third request is refused; the same file twice in a row
  // is fine, since the first entry has been removed by then.
  m_vecIncluding.push_back(file);
  IncludeMenuDocument(file, itemName);
  m_vecIncluding.pop_back();
}

void CDuiMenu::IncludeMenuDocument(const CString& file, const CString& itemName) {
  DuiXmlDocument document;
  if (!DuiSystem::Instance()->LoadXmlFile(document, file)) return;
  const DuiXmlNode root = document.Child(u"menu");
  if (!root.IsValid()) return;
  // A single named element brings its root's attributes into this menu. When the whole file is
  // included, the root's attributes are not applied and the children take on the look this menu
  // already has.
  if (!itemName.IsEmpty()) {
    ApplyAttributes(root);
    LoadItemNodeByName(root, itemName);
    return;
  }
  for (DuiXmlNode child = root.FirstChild(); child.IsValid(); child = child.NextSiblingAny()) {
    if (child.GetName().IsEmpty()) continue;
    // The source file is set after the item's own load, so an included
    // item does not include the file again.
    if (auto* item = dynamic_cast<CMenuItem*>(CreateChildFromXml(child))) item->SetSourceFile(file);
  }
}

// Index 0 means directly behind the scroll bar. With the list bar, A, B, index 0 gives bar, X, A,
// B, and index 2 (position 3, the end) gives bar, A, B, X. A negative index or one past the end
// appends. The result is the length of the whole list, scroll bar included.
int CDuiMenu::InsertItem(CControlBase* item, int index) {
  const size_t position = static_cast<size_t>(index) + 1;
  if (index >= 0 && position <= m_vecControl.size()) m_vecControl.insert(m_vecControl.begin() + position, item);
  else m_vecControl.push_back(item);
  return static_cast<int>(m_vecControl.size());
}

int CDuiMenu::AddMenuItem(const CString& title, UINT id, const CString& image, int index) {
  Gdiplus::FontFamily family(m_strFont.GetString());
  // The font size is given in pixels so that the measured width can be compared directly with the
  // menu width.
  Gdiplus::Font font(&family, static_cast<Gdiplus::REAL>(m_nFontWidth), m_nFontStyle, Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentNear);
  format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  const int textWidth = title.IsEmpty() ? 0 : MeasureTextBounds(font, &format, title).cx;
  // The text has the width less the left column and 4 pixels of margin. With a width of 113 and a
  // left column of 30 that is 79; a title 100 pixels wide raises the menu width to 134. The width
  // only grows here, so a shorter title added later does not shrink it.
  if (m_nMenuWidth - m_nLeft - 4 < textWidth) m_nMenuWidth = textWidth + m_nLeft + 4;
  auto* item = new CMenuItem(m_hWnd, this, id, CRect(), title, m_strFont, m_nFontWidth, m_nFontStyle);
  if (!image.IsEmpty()) item->SetImage(image, FALSE);
  InsertItem(item, index);
  LayoutItems();
  return static_cast<int>(m_vecControl.size());
}

// The empty CString picks the text overload, which inserts the item without an image. The item is
// then looked up again by its id, so the id should be unique within the menu. An image resource of
// -1 means no image.
int CDuiMenu::AddMenuItem(const CString& title, UINT id, int imageResource, int index) {
  const int count = AddMenuItem(title, id, CString(), index);
  if (imageResource != -1) {
    if (auto* item = dynamic_cast<CMenuItem*>(GetControlById(id)))
      item->SetImageFromResource(static_cast<UINT>(imageResource), u"PNG");
  }
  return count;
}

void CDuiMenu::OnWindowCreated(const CRect& client) {
  CDlgPopup::OnWindowCreated(client);
  // Records are applied in order, so a later one for the same name goes on top of an earlier one.
  // A name without a control is skipped.
  for (const MenuItemOverride& record : m_vecOverride) {
    CControlBase* control = GetControlByName(record.name);
    if (!control) continue;
    auto* item = dynamic_cast<CMenuItem*>(control);
    if (!record.title.IsEmpty()) {
      if (auto* font = dynamic_cast<CControlBaseFont*>(control)) font->SetTitle(record.title);
    }
    // Visibility and disabling work in one direction only: the default values leave the control as
    // the document made it, and cannot show a hidden item or enable a disabled one.
    if (record.visible == 0) control->SetVisible(FALSE);
    if (record.disabled != 0) control->SetDisable(TRUE);
    if (record.check != -1 && item) {
      if (item->IsCheckItem()) item->SetCheck(record.check);
      else item->SetMarked(record.check != 0);
    }
  }
  // Laid out once more because hidden items give up their rows and the window becomes shorter.
  LayoutItems();
}

// ---- layout and drawing -------------------------------------------------------------------------

void CDuiMenu::LayoutItems() {
  // Adds up the rows from the top. With the default measures, a command, a separator and a command
  // take y from 2 to 32, 36 and 66, and the bottom space makes the content 68 high. With a
  // "max-height" of 50 the window is 50 high and scrolls.
  const int width = m_nMenuWidth;
  int y = TopSpace();
  for (CControlBase* control : m_vecControl) {
    if (!IsMenuItem(control)) {
      // Of the controls that are no menu items, only separators (id -1) take part in the column.
      // The others do not move y; they are placed from their own position text at the end.
      if (control->GetID() == static_cast<UINT>(-1)) {
        control->SetRect(CRect(m_nLeft + 4, y + 1, width - 9, y + 2));
        y += kSeparatorStep;
      }
      continue;
    }
    auto* item = static_cast<CMenuItem*>(control);
    item->SetFrameWidth(m_nFrameWidth);
    item->SetTextColor(m_clrText);
    if (!item->GetVisible()) {
      // A hidden item takes no step, and its empty rectangle can contain no point, so
      // GetMenuItemAtPoint does not find it.
      item->SetRect(CRect(0, 0, 0, 0));
    } else if (item->IsSeparator()) {
      item->SetRect(CRect(m_nLeft + 1, y + 1, width - 1, y + 2));
      y += kSeparatorStep;
    } else {
      item->SetRect(CRect(2, y, width - 2, y + m_nItemHeight));
      y += m_nItemHeight;
      item->SetLeftColumn(m_nLeft);
      item->SetHoverLook(m_pRowHoverImage.get(), m_sizeRowHover, m_clrRowHover);
      if (m_pArrowImage) item->SetArrowImage(m_pArrowImage.get(), m_sizeArrow);
    }
  }
  y += BottomSpace();
  m_nContentHeight = y;
  // A "max-height" of 0 means no limit.
  const bool scrolling = m_nMaxHeight > 0 && m_nMaxHeight < m_nContentHeight;
  const int windowHeight = scrolling ? m_nMaxHeight : m_nContentHeight;
  if (m_hWnd)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, windowHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_rc = CRect(0, 0, width, windowHeight);
  // The visible items are narrowed so that the bar does not cover them. At a width of 113 and a
  // bar width of 8 they end at 103 and the bar runs from 104 to 112.
  if (scrolling) {
    for (CControlBase* control : m_vecControl) {
      if (!IsMenuItem(control) || !control->GetVisible()) continue;
      CRect rect = control->GetRect();
      rect.right = width - m_nScrollWidth - 2;
      control->SetRect(rect);
    }
    m_pScroll->SetRect(CRect(width - 1 - m_nScrollWidth, 1, width - 1, m_nMaxHeight - 1));
  }
  m_pScroll->SetVisible(scrolling ? TRUE : FALSE);
  // The bar's range is the full content height, not the hidden part, so its position is no pixel
  // offset; DrawPopupBackground converts it.
  m_pScroll->SetScrollMaxRange(m_nContentHeight);
  for (CControlBase* control : m_vecControl) {
    if (IsMenuItem(control) || control->GetID() == static_cast<UINT>(-1) || control == m_pScroll) continue;
    control->SetPosition(control->GetPosText(), FALSE);
  }
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CDuiMenu::DrawPopupBackground(CDC& dc, const CRect& client) {
  const int range = m_pScroll->GetScrollMaxRange();
  // Scales the bar position to the part of the content that does not fit. With content 300, client
  // height 200, range 300 and position 150, the offset is 100 * 150 / 300 = 50 pixels. The test
  // for a range above 0 keeps the division from meeting a zero.
  const int offset = range > 0 ? (m_nContentHeight - client.Height()) * m_pScroll->GetScrollCurrentPos() / range : 0;
  CMenuItem* first = nullptr;
  for (CControlBase* control : m_vecControl) {
    if (IsMenuItem(control) && control->GetVisible()) {
      first = static_cast<CMenuItem*>(control);
      break;
    }
  }
  if (first) {
    // LayoutItems puts a separator one pixel below its row's start, so the expected top of a
    // leading separator is one more.
    const int start = TopSpace() + (first->IsSeparator() ? 1 : 0);
    // The shift is measured from where the first visible item stands now, so repeated painting
    // does not add up. At offset 50 and start 2 an item at 2 gives a shift of 50 and moves to -48;
    // the next paint finds -48 + 50 - 2 = 0 and moves nothing. After a new layout the same sum
    // restores the scrolled place.
    const int shift = first->GetRect().top + offset - start;
    if (shift != 0) {
      for (CControlBase* control : m_vecControl) {
        if (!IsMenuItem(control) || !control->GetVisible()) continue;
        CRect rect = control->GetRect();
        rect.OffsetRect(0, -shift);
        control->SetRect(rect);
      }
    }
  }
  if (m_bBackSet) {
    // The colour is stored as ARGB while FillSolidRect takes a COLORREF, so the channels are taken
    // apart and put together again without the alpha.
    const DWORD argb = m_clrBack.GetColor();
    dc.FillSolidRect(client, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
  }
}

LRESULT CDuiMenu::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A click on a menu whose sub-menu is open (on the item that opened it,
  // say) leaves the activation with the sub-menu, which would otherwise
  // close on losing it.
  if (msg == WM_MOUSEACTIVATE && HasOpenSubMenu()) return MA_NOACTIVATE;
  // About to leave the screen: the activation goes back first.
  if (msg == WM_WINDOWPOSCHANGING && lParam && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_HIDEWINDOW) &&
      ::IsWindowVisible(m_hWnd))
    HandBackActivation();
  if (msg == WM_MOUSEWHEEL && m_pScroll->GetVisible()) {
    // The high word is signed: turning the wheel away from the user gives a positive delta, which
    // moves towards the top. From position 50, one notch of 120 gives -70, which is clamped to 0.
    // The upper bound is kept at 0 or more because std::clamp needs ordered bounds.
    const short delta = static_cast<short>(HIWORD(wParam));
    const int range = m_pScroll->GetScrollMaxRange();
    const int position = std::clamp(m_pScroll->GetScrollCurrentPos() - delta, 0, std::max(range, 0));
    m_pScroll->SetScrollCurrentPos(position);
    m_pScroll->UpdateControl(TRUE);
    InvalidateControls();
  }
  return CDlgPopup::WindowProc(msg, wParam, lParam);
}

// ---- choices and closing ------------------------------------------------------------------------

BOOL CDuiMenu::HasHoveredItem() {
  for (CControlBase* control : m_vecControl) {
    if (!IsMenuItem(control)) continue;
    const int state = static_cast<CMenuItem*>(control)->GetState();
    if (state == CMenuItem::kHover || state == CMenuItem::kCheckedHover) return TRUE;
  }
  return FALSE;
}

BOOL CDuiMenu::HasOpenSubMenu() {
  for (CControlBase* control : m_vecControl) {
    if (!IsMenuItem(control)) continue;
    const HWND sub = static_cast<CMenuItem*>(control)->GetSubMenuWindow();
    // The handle alone is not enough, as the window it names may already have been destroyed.
    if (sub && ::IsWindow(sub)) return TRUE;
  }
  return FALSE;
}

// Starts at the control that opened this menu and walks up through the openers. The result is null
// for a menu that no other menu opened; callers treat that one as the outermost.
CDuiMenu* CDuiMenu::GetParentMenu() {
  CDuiObject* found = DuiFindUp(GetOwnerControl(), DuiParentWalk::ThroughOpeners,
                                [](CDuiObject* object) { return object->MatchClassName(u"menu"); });
  return dynamic_cast<CDuiMenu*>(found);
}

CMenuItem* CDuiMenu::GetMenuItemAtPoint(CPoint point) {
  for (CControlBase* control : m_vecControl)
    if (IsMenuItem(control) && control->GetRect().PtInRect(point)) return static_cast<CMenuItem*>(control);
  return nullptr;
}

std::vector<HWND> CDuiMenu::GetCascadeWindows() {
  CDuiMenu* root = this;
  // The climb ends at the outermost menu, and also on coming back to this one or after the step
  // limit, so a ring of owners cannot hold it forever.
  for (int steps = 0; steps < kDuiMaxParentWalk; ++steps) {
    CDuiMenu* up = root->GetParentMenu();
    if (!up || up == this) break;
    root = up;
  }
  // Outermost first, each menu before the sub-menus under it; reversed
  // below, so that each closes before the menu it came from.
  std::vector<HWND> windows;
  std::vector<CDuiMenu*> pending{root};
  // The pending list is a stack. If A has the sub-menus B and C, and B has D, the windows are
  // collected as A, C, B, D and returned as D, B, C, A. A window already collected is skipped, so
  // nothing is listed or followed twice.
  while (!pending.empty() && windows.size() < static_cast<size_t>(kDuiMaxParentWalk)) {
    CDuiMenu* menu = pending.back();
    pending.pop_back();
    if (!menu->m_hWnd || std::find(windows.begin(), windows.end(), menu->m_hWnd) != windows.end()) continue;
    windows.push_back(menu->m_hWnd);
    for (CControlBase* control : menu->m_vecControl) {
      if (!IsMenuItem(control)) continue;
      if (CDuiMenu* sub = static_cast<CMenuItem*>(control)->GetSubMenu()) pending.push_back(sub);
    }
  }
  // A sub-menu whose item has let go of it still closes with its cascade.
  if (m_hWnd && std::find(windows.begin(), windows.end(), m_hWnd) == windows.end()) windows.push_back(m_hWnd);
  std::reverse(windows.begin(), windows.end());
  return windows;
}

bool CDuiMenu::IsLeaving() const {
  // This also holds for a menu that is still loading or has not been shown yet, not just for one
  // that is closing.
  return !m_hWnd || !::IsWindow(m_hWnd) || !m_bOpen || m_bClosing || !::IsWindowVisible(m_hWnd);
}

void CDuiMenu::HandBackActivation() {
  // Only the menu that has the activation can pass it on. If another window is in front already,
  // the menu above must not be pulled before it.
  if (::GetForegroundWindow() != m_hWnd) return;
  CDuiMenu* parent = GetParentMenu();
  if (!parent) return;
  // Going: its own deactivation closes nothing.
  SetAutoClose(FALSE);
  parent->OnSubMenuGone();
}

void CDuiMenu::OnSubMenuGone() {
  if (IsLeaving()) return;
  SetAutoClose(TRUE);
  ::SetForegroundWindow(m_hWnd);
}

LRESULT CDuiMenu::OnMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages other than a click and a check change end here and are not passed to the base class.
  if (msg != CTRL_MSG_BUTTON_UP && msg != kMenuCheckMessage) return 0;
  CControlBase* control = GetControlById(id);
  if (!control) return 0;
  const auto* item = dynamic_cast<CMenuItem*>(control);
  const bool opensSubMenu = item && item->HasSubMenu();
  // A choice ends the whole cascade, so its menus are taken now: the
  // handler may close or delete this menu before it returns.
  const bool choice = msg == CTRL_MSG_BUTTON_UP && !opensSubMenu;
  // The list stays empty for a check change and for an item that opens a sub-menu, so the
  // CloseMenus call below then closes nothing.
  const std::vector<HWND> cascade = choice ? GetCascadeWindows() : std::vector<HWND>();
  // A control with an action has it queued as a task for the system object; without one, the
  // message goes the usual way through the base class.
  if (!control->GetAction().IsEmpty()) {
    CDlgBase* dialog = control->GetParentDialog(TRUE);
    DuiSystem::Instance()->AddDuiActionTask(id, msg, wParam, lParam, control->GetName(), control->GetAction(),
                                            dialog ? static_cast<CDuiObject*>(dialog) : nullptr);
  } else {
    CDlgPopup::OnMessage(id, msg, wParam, lParam);
  }
  // Only the local list is used from here on, because this menu may have been deleted by the
  // handler.
  CloseMenus(cascade);
  return 0;
}

BOOL CDuiMenu::OnPopupKeyDown(UINT key, UINT repeat, UINT flags) {
  if (key != VK_ESCAPE) return CDlgPopup::OnPopupKeyDown(key, repeat, flags);
  // Escape steps back one level: a sub-menu closes and the menu it came
  // from takes the keys again (and closes on its next deactivation); a
  // menu of its own closes.
  CDuiMenu* parent = GetParentMenu();
  SetAutoClose(FALSE);
  // The item and the menu above are both found through the owner control, so they are fetched
  // before DetachOwner cuts that link.
  if (auto* item = dynamic_cast<CMenuItem*>(GetOwnerControl())) item->ForgetSubMenu();
  DetachOwner();
  CloseWindow();
  if (parent && parent->m_hWnd) {
    parent->SetAutoClose(TRUE);
    ::SetForegroundWindow(parent->m_hWnd);
  }
  return TRUE;
}

BOOL CDuiMenu::AutoClose() {
  // A menu on its way out loses the activation as it goes; what its end
  // means for the menu it came from is settled there (OnSubMenuGone).
  if (IsLeaving()) return TRUE;
  // The window taking the activation is the foreground window by the time
  // this one hears that it lost it. Outside the cascade (another window of
  // the program, or none: the desktop took it) the whole cascade closes, as
  // a press outside every menu closes it.
  const HWND taker = ::GetForegroundWindow();
  const std::vector<HWND> cascade = GetCascadeWindows();
  // If A opened B and a window outside takes the activation, B closes and then A. If A takes it, A
  // is in the list, so only B closes and A is armed again.
  if (!taker || std::find(cascade.begin(), cascade.end(), taker) == cascade.end()) {
    CloseMenus(cascade);
    return TRUE;
  }
  // A menu of the cascade took it: this one closes alone. The menu it came
  // from is armed again and activated, unless the mouse is on one of its
  // items (which may be opening another sub-menu); when it took the
  // activation itself it is armed in any case, as it has no other way to
  // learn that it is alone.
  if (CDuiMenu* parent = GetParentMenu();
      parent && !parent->GetAutoClose() && (taker == parent->m_hWnd || !parent->HasHoveredItem())) {
    parent->SetAutoClose(TRUE);
    ::SetForegroundWindow(parent->m_hWnd);
  }
  // As with Escape, the item lets go of this menu before the owner link is cut and the window
  // closes.
  if (auto* item = dynamic_cast<CMenuItem*>(GetOwnerControl())) item->ForgetSubMenu();
  DetachOwner();
  CloseWindow();
  return TRUE;
}
