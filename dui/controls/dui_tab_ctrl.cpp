/*
 * Loads, lays out and switches the tabs of a tab control and passes input on to the selected page.
 * Each "tab" element becomes a page and a record in m_vecItem through one of three insert
 * functions, which all end in InsertItem. ApplySizeRule derives the current item size from the
 * control's rectangle and the tab count; LayoutHeaders turns it into the rectangles that the mouse
 * code hit-tests, so a changed size needs a layout after the rule. Clicks and saved layouts change
 * the selection through SetSelectItem, while RefreshTabs replaces a selected index that lies past
 * the last tab.
 */
#include "dui/controls/dui_tab_ctrl.h"

#include <algorithm>
#include <string>

#include "dui/controls/image_text.h"
#include "dui/controls/nested_skin_files.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_layout_json.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "dui/core/image_helpers.h"

namespace {

// Stands in for a frame count of 0 or below, and the strip's width is divided by it: a strip 90
// pixels wide then has frames of 30.
constexpr int kDefaultFrameCount = 3;

// "1" or "true".
bool IsOne(const CString& text) { return text == u"1" || text == u"true"; }
// Visible unless the text says otherwise: "1", "true" or empty.
bool IsShown(const CString& text) { return text.IsEmpty() || IsOne(text); }

// The fallback is for empty text alone. Text that is not a number goes through _wtoi and gives 0.
int ParseIntOr(const CString& text, int fallback) { return text.IsEmpty() ? fallback : _wtoi(text); }

}  // namespace

CDuiTabCtrl::CDuiTabCtrl(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  m_uAlignment = kDuiAlignCenter;
  m_uVAlignment = kDuiVAlignMiddle;
  SetImageCount(3);
}

CDuiTabCtrl::~CDuiTabCtrl() = default;

BOOL CDuiTabCtrl::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"tabctrl" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiTabCtrl::GetClassName() { return u"tabctrl"; }
LPCWSTR CDuiTabCtrl::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

// S_OK means that the picture is set, so the attribute handlers may read its size without a null
// check. A value that fails to resolve or load leaves the picture null.
HRESULT CDuiTabCtrl::LoadPicture(std::unique_ptr<Gdiplus::Image>& picture, const CString& value) {
  CString resolved;
  if (value.IsEmpty()) return E_FAIL;
  // The old picture of the kind goes before the new one loads.
  picture.reset();
  if (!ResolveImageText(value, resolved)) return E_FAIL;
  picture.reset(LoadImageText(resolved, m_bImageUseECM));
  return picture ? S_OK : E_FAIL;
}

HRESULT CDuiTabCtrl::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiTabCtrl;
  // The handlers capture nothing, which lets one static table serve every tab control; each
  // handler gets its control as self.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"tab-type",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // An unknown word fails and leaves the current type as it was.
         if (text == u"horizontal") self.m_nTabType = Horizontal;
         else if (text == u"vertical") self.m_nTabType = Vertical;
         else return E_FAIL;
         return S_OK;
       },
       DuiResult::Zero},
      {u"img-sep",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // The size goes to zero first, so that a failed load leaves no size of an earlier picture
         // behind for LayoutHeaders to reserve room for.
         self.m_sizeSeperator = CSize();
         if (self.LoadPicture(self.m_pImageSeperator, text) == E_FAIL) return E_FAIL;
         self.m_sizeSeperator = CSize(static_cast<int>(self.m_pImageSeperator->GetWidth()),
                                      static_cast<int>(self.m_pImageSeperator->GetHeight()));
         return S_OK;
       },
       DuiResult::Loading},
      {u"img-hover",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         self.m_sizeHover = CSize();
         if (self.LoadPicture(self.m_pImageHover, text) == E_FAIL) return E_FAIL;
         // The hover picture holds two frames side by side: a picture of 160 by 30 gives a frame
         // of 80 by 30. This frame is also the fallback for header sizes the skin leaves at 0.
         self.m_sizeHover = CSize(static_cast<int>(self.m_pImageHover->GetWidth()) / 2,
                                  static_cast<int>(self.m_pImageHover->GetHeight()));
         return S_OK;
       },
       DuiResult::Loading},
      {u"img-tabbtn",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         self.m_sizeTabBtn = CSize();
         if (self.LoadPicture(self.m_pImageTabBtn, text) == E_FAIL) return E_FAIL;
         // Four frames side by side: a picture 64 pixels wide gives a button 16 wide.
         self.m_sizeTabBtn = CSize(static_cast<int>(self.m_pImageTabBtn->GetWidth()) / 4,
                                   static_cast<int>(self.m_pImageTabBtn->GetHeight()));
         return S_OK;
       },
       DuiResult::Loading},
      {u"tabbtnpos",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         // LayoutHeaders uses the list only when it holds at least two entries, x and then y; with
         // fewer the button keeps its default corner.
         self.m_nTabBtnPosCount = ParsePositionList(text, self.m_posTabBtn);
         return S_OK;
       },
       DuiResult::Loading},
      {u"item-width", DuiIntField<&Self::m_nItemWidth>, DuiResult::One},
      {u"item-width-min", DuiIntField<&Self::m_nItemWidthMin>, DuiResult::One},
      {u"item-height", DuiIntField<&Self::m_nItemHeight>, DuiResult::One},
      {u"item-height-min", DuiIntField<&Self::m_nItemHeightMin>, DuiResult::One},
      {u"tab-height", DuiIntField<&Self::m_nTabHeight>, DuiResult::One},
      {u"tab-width", DuiIntField<&Self::m_nTabWidth>, DuiResult::One},
      {u"tab-left-pading", DuiIntField<&Self::m_nTabLeftPading>, DuiResult::One},
      {u"tab-right-pading", DuiIntField<&Self::m_nTabRightPading>, DuiResult::One},
      {u"tab-top-pading", DuiIntField<&Self::m_nTabTopPading>, DuiResult::One},
      {u"tab-bottom-pading", DuiIntField<&Self::m_nTabBottomPading>, DuiResult::One},
      {u"animate", DuiIntField<&Self::m_bAnimateChangeTab>, DuiResult::One},
      // Below 1 counts as 1, so that every slide ends.
      {u"animate-count", [](Self& self, const CString& text, BOOL) { self.m_nAnimateCount = std::max(1, _wtoi(text)); },
       DuiResult::One},
      {u"crtext", [](Self& self, const CString& text, BOOL) { self.m_clrText = ParseColor(text); }, DuiResult::One},
      {u"crhover", [](Self& self, const CString& text, BOOL) { self.m_clrTextHover = ParseColor(text); },
       DuiResult::One},
      {u"crpush", [](Self& self, const CString& text, BOOL) { self.m_clrTextDown = ParseColor(text); },
       DuiResult::One},
      {u"width-lt", DuiIntField<&Self::m_nWLT>, DuiResult::One},
      {u"height-lt", DuiIntField<&Self::m_nHLT>, DuiResult::One},
      {u"width-rb", DuiIntField<&Self::m_nWRB>, DuiResult::One},
      {u"height-rb", DuiIntField<&Self::m_nHRB>, DuiResult::One},
      {u"tabimg-mode",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text == u"normal") self.m_nImageMode = ModeNormal;
         else if (text == u"extrude") self.m_nImageMode = ModeExtrude;
         else if (text == u"mid") self.m_nImageMode = ModeMid;
         else return E_FAIL;
         return S_OK;
       },
       DuiResult::Zero},
      {u"tab-tip", DuiIntField<&Self::m_bTabTooltip>, DuiResult::One},
      {u"img-sep-width", DuiIntField<&Self::m_nSepWidth>, DuiResult::One},
      {u"space", DuiIntField<&Self::m_nSpace>, DuiResult::One},
      {u"focus", DuiIntField<&Self::m_bFocus>, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

// ---- pages ----------------------------------------------------------------------

void CDuiTabCtrl::ReplacePage(int index, CControlBase* page) {
  // The index must be valid, as it is not checked here. The new page takes the old one's place in
  // the child list, which keeps the order of the children. The record is changed last because the
  // search and ForgetChild still need the old pointer.
  DuiTabItem& item = m_vecItem[static_cast<size_t>(index)];
  auto it = std::find(m_vecControl.begin(), m_vecControl.end(), item.page);
  if (it != m_vecControl.end()) *it = page;
  else m_vecControl.push_back(page);
  DuiNoteControlTreeChanged();
  ForgetChild(item.page);
  item.page = page;
}

// ---- loading --------------------------------------------------------------------

void CDuiTabCtrl::ApplyHeaderStartSize() {
  // Sizes left at 0 are taken from one frame of the hover picture, so this has to run after the
  // attributes are read and before the first tab is inserted. With a frame of 80 by 30, no
  // tab-height and no item-width, a horizontal band starts 30 high with items 80 wide.
  if (m_nTabType == Horizontal) {
    if (m_pImageHover && m_nTabHeight == 0) m_nTabHeight = m_sizeHover.cy;
    m_nCurItemWidth = m_nItemWidth;
    m_nCurItemHeight = m_nItemHeight;
    if (m_pImageHover && m_nItemWidth == 0) m_nCurItemWidth = m_sizeHover.cx;
  } else {
    if (m_pImageHover && m_nTabWidth == 0) m_nTabWidth = m_sizeHover.cx;
    m_nCurItemWidth = m_nItemWidth;
    m_nCurItemHeight = m_nItemHeight;
    if (m_pImageHover && m_nItemHeight == 0) m_nCurItemHeight = m_sizeHover.cy;
  }
}

// Also runs for the root of a tab file, called from LoadTabFile with m_nTabFileDepth above 0. Tabs
// are then added to those already there, which is why count starts at the present number of tabs
// and not at 0.
BOOL CDuiTabCtrl::Load(const DuiXmlNode& node) {
  if (!node.IsValid()) return FALSE;
  CControlBaseFont::Load(node);
  ApplyHeaderStartSize();
  int count = GetTabCount();
  bool allVisible = true;
  DuiSystem::EnumXmlChildren(node, [&](const DuiXmlNode& child) { LoadTabsFromXml(child, count, allVisible); });
  if (m_nTabFileDepth == 0) {
    for (int i = 0; i < GetTabCount(); ++i)
      if (CControlBase* page = m_vecItem[static_cast<size_t>(i)].page) page->SetVisible(i == m_nSelectIndex);
    // InsertItem lays out each tab while it still counts as visible, since "visible" is applied
    // afterwards. This second layout takes back the room of the hidden tabs and also settles a
    // selection that was moved past the last tab.
    if (!allVisible) RefreshTabs();
    m_bInit = TRUE;
  }
  return TRUE;
}

// Chooses the kind of picture from the text. A dot means a file, even when img-index is given;
// other text without img-index is read as a resource number; img-index alone picks a frame of the
// control's shared strip. So "tab.png" loads a file, "205" loads resource 205, and img-index="2"
// with no image uses frame 2.
void CDuiTabCtrl::InsertFromElement(const DuiXmlNode& node, int id, const CString& name, const CString& title,
                                    CControlBase* page) {
  const CString action = node.Attribute(u"action").GetValue();
  const BOOL outlink = IsOne(node.Attribute(u"outlink").GetValue());
  CString image = node.Attribute(u"image").GetValue();
  const int imageIndex = ParseIntOr(node.Attribute(u"img-index").GetValue(), -1);
  const int frameCount = ParseIntOr(node.Attribute(u"img-count").GetValue(), -1);
  CString rest;
  // A "skin:" name is resolved before the tests below, so the text it stands for may itself be a
  // file name or a resource number.
  if (DuiTakePrefix(image, u"skin:", rest)) image = DuiSystem::Instance() ? DuiSystem::Instance()->GetSkin(rest) : CString();
  const int end = -1;
  if (image.Find(u'.') >= 0) {
    InsertTabImageFile(end, id, name, title, action, image, page, frameCount, outlink, 0);
  } else if (imageIndex == -1 && !image.IsEmpty()) {
    InsertTabImageResource(end, id, name, title, action, static_cast<UINT>(_wtoi(image)), page, frameCount, outlink, 0,
                           u"PNG");
  } else if (imageIndex == -1) {
    InsertTabImageFile(end, id, name, title, action, CString(), page, frameCount, outlink, 0);
  } else {
    InsertTabImageIndex(end, id, name, title, action, imageIndex, page, outlink, 0);
  }
}

// Works on the last record, which is right only because InsertFromElement appends. "visible" is
// preferred and "show" is read when it is empty; with neither, the tab is visible. count is the
// index of the tab just added.
void CDuiTabCtrl::ApplyVisibleAndActive(const DuiXmlNode& node, int count, bool& allVisible) {
  CString shown = node.Attribute(u"visible").GetValue();
  if (shown.IsEmpty()) shown = node.Attribute(u"show").GetValue();
  DuiTabItem& item = m_vecItem.back();
  item.visible = IsShown(shown);
  if (!item.visible) allVisible = false;
  if (node.Attribute(u"active").GetValue() == u"true") m_nSelectIndex = m_nHoverItem = GetTabCount() - 1;
  // The selection moves on from a hidden tab to the one that comes next. If tab 0 is hidden while
  // 0 is selected, the selection becomes 1; if tab 1 is hidden too, it becomes 2. When no further
  // tab follows, the index is past the end and RefreshTabs chooses another.
  if (!item.visible && m_nSelectIndex == count) m_nSelectIndex = m_nHoverItem = count + 1;
}

// Turns one child element into a tab, or into the tabs of a whole file. Elements with other names
// are skipped, and so is a tab whose name is already taken; tabs without a name do not clash,
// because FindTab does not match an empty name. Without an "id" the tab's position serves as its
// id.
void CDuiTabCtrl::LoadTabsFromXml(const DuiXmlNode& node, int& count, bool& allVisible) {
  if (node.GetName() != u"tab") return;
  const int id = ParseIntOr(node.Attribute(u"id").GetValue(), count);
  const CString name = node.Attribute(u"name").GetValue();
  if (FindTab(name) >= 0) return;
  const CString tabXml = node.Attribute(u"tabxml").GetValue();
  if (!tabXml.IsEmpty()) {
    LoadTabFile(tabXml);
    // The file may have added any number of tabs, so the count is read again. The element with
    // "tabxml" makes no tab of its own.
    count = GetTabCount();
    return;
  }
  CControlBase* page = CreateChildControl(u"div");
  if (!page) {
    DuiSystem::LogEvent(4, u"Tab control %s: no window for the page of tab %s", m_strName.GetString(),
                        name.GetString());
    return;
  }
  page->SetName(name);
  if (node.Attribute(u"scroll").GetValue() == u"1") page->SetAttribute(u"scroll", u"1", TRUE);
  AddControl(page);
  // The page is loaded from the "tab" element itself, so the element's attributes and children
  // serve both the page and the header. A "div" file is loaded on top of that.
  page->Load(node);
  const CString div = node.Attribute(u"div").GetValue();
  if (!div.IsEmpty()) page->LoadXmlFile(div, CString());
  // The header's title is read back from the page, so this has to follow the loads above. A page
  // type without a title gives an empty one.
  auto* titled = dynamic_cast<CControlBaseFont*>(page);
  InsertFromElement(node, id, name, titled ? titled->GetTitle() : CString(), page);
  ApplyVisibleAndActive(node, count, allVisible);
  ++count;
}

// Adds the tabs of a file to the present ones. It returns TRUE even when the file is missing or
// nested too deep; in those cases the tabs stay as they were and the selected page is shown again.
BOOL CDuiTabCtrl::LoadTabFile(const CString& file) {
  for (DuiTabItem& item : m_vecItem)
    if (item.page) item.page->SetVisible(FALSE);
  // A tab file may name further tab files, or itself. Without this limit, a file that names itself
  // would recurse through Load until the stack ran out.
  if (m_nTabFileDepth >= kMaxNestedSkinFileDepth) {
    DuiSystem::LogEvent(4, u"Tab control %s: tab files nested too deep at %s", m_strName.GetString(),
                        file.GetString());
  } else if (DuiSystem* system = DuiSystem::Instance()) {
    DuiXmlDocument document;
    if (system->LoadXmlFile(document, file)) {
      const DuiXmlNode root = document.Child(u"tabctrl");
      if (root.IsValid()) {
        // The depth must be raised for exactly the time of the load: Load reads it to leave page
        // display to this function, and nested calls read it for the limit above.
        ++m_nTabFileDepth;
        Load(root);
        --m_nTabFileDepth;
      }
    }
  }
  for (int i = 0; i < GetTabCount(); ++i)
    if (CControlBase* page = m_vecItem[static_cast<size_t>(i)].page) page->SetVisible(i == m_nSelectIndex);
  RefreshTabs();
  return TRUE;
}

// ---- insertion and layout -----------------------------------------------------

BOOL CDuiTabCtrl::InsertItem(int index, const DuiTabItem& item) {
  const bool wasEmpty = m_vecItem.empty();
  if (index < 0 || index > GetTabCount()) m_vecItem.push_back(item);
  else m_vecItem.insert(m_vecItem.begin() + index, item);
  if (!wasEmpty) m_vecRcSeperator.emplace_back();
  LayoutHeaders(true);
  if (m_nTabType == Horizontal) {
    const int before = m_nCurItemWidth;
    // The rule divides by the tab count, so it can run only after the tab is in the list. The
    // layout above used the old width, so a changed width needs a second pass.
    ApplySizeRule();
    if (before != m_nCurItemWidth) RefreshTabs();
  } else {
    // Passing the present values back in changes no setting; it runs the size rule for the new tab
    // count and refreshes when the height changes.
    SetItemHeight(m_nItemHeight, m_nItemHeightMin, TRUE);
  }
  UpdateControl(TRUE);
  return TRUE;
}

BOOL CDuiTabCtrl::InsertTabImageFile(int index, int id, const CString& name, const CString& title,
                                     const CString& action, const CString& picture, CControlBase* page,
                                     int frameCount, BOOL outlink, int width) {
  DuiTabItem item;
  item.id = id;
  item.name = name;
  item.title = title;
  item.action = action;
  item.page = page;
  item.outlink = outlink;
  // A count of 0 or below is the default: no division by it.
  item.frameCount = frameCount > 0 ? frameCount : kDefaultFrameCount;
  if (!picture.IsEmpty() && DuiSystem::Instance()) {
    Gdiplus::Image* image = nullptr;
    if (DuiSystem::Instance()->LoadImageFile(picture, image, m_bImageUseECM) && image) {
      // The record takes over the picture here, so it must not be deleted in this branch.
      item.image.reset(image);
      item.frameWidth = static_cast<int>(image->GetWidth()) / item.frameCount;
      item.frameHeight = static_cast<int>(image->GetHeight());
    } else {
      delete image;
    }
  }
  // The header's width is chosen in order: the caller's width, one frame of the tab's own picture,
  // one frame of the hover picture. With width 0, no picture and a hover frame of 80, the header
  // is 80 wide.
  int headerWidth = width ? width : item.frameWidth;
  if (headerWidth == 0) headerWidth = m_sizeHover.cx;
  // Only the width matters here. LayoutHeaders reads it as the tab's natural width and then sets
  // the real position.
  item.header = CRect(m_rc.left, m_rc.top, m_rc.left + headerWidth, m_rc.bottom);
  return InsertItem(index, item);
}

// The tab stores just a frame number and owns no picture; its frame size comes from the control's
// shared strip.
BOOL CDuiTabCtrl::InsertTabImageIndex(int index, int id, const CString& name, const CString& title,
                                      const CString& action, int imageIndex, CControlBase* page, BOOL outlink,
                                      int width) {
  DuiTabItem item;
  item.id = id;
  item.name = name;
  item.title = title;
  item.action = action;
  item.page = page;
  item.outlink = outlink;
  item.imageIndex = imageIndex;
  // The count is tested because it divides the strip's width. Without a strip the frame size stays
  // 0, and so does the header's width unless the caller gives one.
  if (Gdiplus::Image* strip = GetImage(); strip && m_nImagePicCount > 0) {
    item.frameWidth = static_cast<int>(strip->GetWidth()) / m_nImagePicCount;
    item.frameHeight = static_cast<int>(strip->GetHeight());
  }
  const int headerWidth = width ? width : item.frameWidth;
  item.header = CRect(m_rc.left, m_rc.top, m_rc.left + headerWidth, m_rc.bottom);
  return InsertItem(index, item);
}

BOOL CDuiTabCtrl::InsertTabImageResource(int index, int id, const CString& name, const CString& title,
                                         const CString& action, UINT resourceId, CControlBase* page, int frameCount,
                                         BOOL outlink, int width, LPCWSTR type) {
  DuiTabItem item;
  item.id = id;
  item.name = name;
  item.title = title;
  item.action = action;
  item.page = page;
  item.outlink = outlink;
  // The count is settled before the load, as the frame width below is divided by it.
  item.frameCount = frameCount > 0 ? frameCount : kDefaultFrameCount;
  Gdiplus::Image* image = nullptr;
  if (LoadImageFromResource(resourceId, type, m_bImageUseECM, image) && image) {
    item.image.reset(image);
    item.frameWidth = static_cast<int>(image->GetWidth()) / item.frameCount;
    item.frameHeight = static_cast<int>(image->GetHeight());
  } else {
    delete image;
  }
  const int headerWidth = width ? width : item.frameWidth;
  item.header = CRect(m_rc.left, m_rc.top, m_rc.left + headerWidth, m_rc.bottom);
  return InsertItem(index, item);
}

// Gives the first match. An empty name gives -1, so tabs without a name can be reached by index
// only.
int CDuiTabCtrl::FindTab(const CString& name) const {
  if (name.IsEmpty()) return -1;
  for (int i = 0; i < GetTabCount(); ++i)
    if (m_vecItem[static_cast<size_t>(i)].name == name) return i;
  return -1;
}

// Computes the current item size but moves no header; the caller has to lay out afterwards. Items
// shrink only when a minimum is set. In a control 500 wide without padding, 5 tabs have 100 each:
// an item-width of 120 shrinks to 100, but with a minimum of 110 it stays at 110 and the row
// becomes 550 wide. The early return for no tabs avoids a division by zero.
void CDuiTabCtrl::ApplySizeRule() {
  const int n = GetTabCount();
  if (n <= 0) return;
  if (m_nTabType == Horizontal) {
    m_nCurItemWidth = m_nItemWidth;
    if (m_nItemWidthMin > 0) {
      const int available = (m_rc.right - m_nTabRightPading - m_nTabLeftPading - m_rc.left) / n;
      if (available < m_nCurItemWidth) m_nCurItemWidth = available;
      if (available < m_nItemWidthMin) m_nCurItemWidth = m_nItemWidthMin;
    }
  } else {
    m_nCurItemHeight = m_nItemHeight;
    if (m_nItemHeightMin > 0) {
      const int available = (m_rc.bottom - m_nTabBottomPading - m_nTabTopPading - m_rc.top) / n;
      if (available < m_nCurItemHeight) m_nCurItemHeight = available;
      if (available < m_nItemHeightMin) m_nCurItemHeight = m_nItemHeightMin;
    }
  }
}

// Both values are stored for either tab type, but they take effect only in a horizontal band. With
// refresh FALSE the headers keep their old rectangles until the next layout.
void CDuiTabCtrl::SetItemWidth(int width, int minWidth, BOOL refresh) {
  m_nItemWidth = width;
  m_nItemWidthMin = minWidth;
  const int before = m_nCurItemWidth;
  if (m_nTabType == Horizontal) ApplySizeRule();
  if (before != m_nCurItemWidth && refresh) RefreshTabs();
}

// The vertical counterpart of SetItemWidth; in a horizontal band it stores the values and changes
// no layout.
void CDuiTabCtrl::SetItemHeight(int height, int minHeight, BOOL refresh) {
  m_nItemHeight = height;
  m_nItemHeightMin = minHeight;
  const int before = m_nCurItemHeight;
  if (m_nTabType == Vertical) ApplySizeRule();
  if (before != m_nCurItemHeight && refresh) RefreshTabs();
}

// Walks the tabs in order with a running x (horizontal) or y (vertical). With the control at 10, a
// left padding of 5, items of 80 and a separator of 2, the first header spans 15 to 95, the
// separator 95 to 97 and the next header starts at 97. resetButtons puts every tab button back to
// normal; a plain new layout keeps their states.
void CDuiTabCtrl::LayoutHeaders(bool resetButtons) {
  int x = m_rc.left + m_nTabLeftPading;
  int y = m_rc.top + m_nTabTopPading;
  const int count = GetTabCount();
  if (static_cast<int>(m_vecRcSeperator.size()) < count) m_vecRcSeperator.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    DuiTabItem& item = m_vecItem[static_cast<size_t>(i)];
    if (resetButtons) item.buttonState = 0;
    if (!item.visible) {
      // A hidden tab takes no room, and its empty rectangle fails every hit test. Its button
      // rectangle is not cleared, so code that tests buttons has to check visible as well.
      item.header = CRect();
      m_vecRcSeperator[static_cast<size_t>(i)] = CRect();
      continue;
    }
    const bool last = i == count - 1;
    // The width set by the last pass is carried into this one, which is how a tab keeps its own
    // width over repeated layouts.
    const int w = item.header.Width() ? item.header.Width() : item.frameWidth;
    const int h = item.frameHeight;
    if (m_nTabType == Horizontal) {
      // With neither item-width nor item-width-min each tab keeps its natural width, and
      // m_nCurItemWidth changes from tab to tab. It ends up as the width of the last visible one.
      if (m_nItemWidth == 0 && m_nItemWidthMin == 0) m_nCurItemWidth = w;
      // The first visible tab with a picture height fixes the band's height; later tabs do not
      // change it.
      if (m_nTabHeight == 0) m_nTabHeight = h;
      item.header = CRect(x, y, x + m_nCurItemWidth, y + m_nTabHeight);
      x += m_nCurItemWidth;
      if (!last) {
        // A separator picture takes precedence over m_nSpace; the two gaps are not added together.
        // Nothing follows the last tab.
        if (m_pImageSeperator) {
          m_vecRcSeperator[static_cast<size_t>(i)] = CRect(x, y, x + m_sizeSeperator.cx, y + m_sizeSeperator.cy);
          x += m_sizeSeperator.cx;
        } else if (m_nSpace > 0) {
          x += m_nSpace;
        }
      }
    } else {
      if (m_nCurItemHeight == 0) m_nCurItemHeight = h;
      if (m_nTabWidth == 0) m_nTabWidth = w;
      item.header = CRect(x, y, x + m_nTabWidth, y + m_nCurItemHeight);
      y += m_nCurItemHeight;
      if (!last) {
        if (m_pImageSeperator) {
          m_vecRcSeperator[static_cast<size_t>(i)] = CRect(x, y, x + m_sizeSeperator.cx, y + m_sizeSeperator.cy);
          y += m_sizeSeperator.cy;
        } else if (m_nSpace > 0) {
          y += m_nSpace;
        }
      }
    }
    if (m_pImageTabBtn) {
      // Button rectangles are kept relative to the control, unlike the headers, so the mouse code
      // adds m_rc's corner before it compares.
      const int hx = item.header.left - m_rc.left;
      const int hy = item.header.top - m_rc.top;
      const int W = item.header.Width();
      const int H = item.header.Height();
      const int bw = m_sizeTabBtn.cx, bh = m_sizeTabBtn.cy;
      if (m_nTabBtnPosCount < 2) {
        // The default place is 3 pixels in from the header's right edge and 6 below its top. In a
        // header 100 wide at x 0, a button 16 wide spans 81 to 97.
        item.button = CRect(hx + W - bw - 3, hy + 6, hx + W - 3, hy + 6 + bh);
      } else {
        const int bx = PositionItemToPixel(m_posTabBtn[0], 0, W);
        const int by = PositionItemToPixel(m_posTabBtn[1], 0, H);
        item.button = CRect(hx + bx, hy + by + 3, hx + bx + bw, hy + by + 3 + bh);
      }
    }
  }
}

// Sets every page's visibility from m_nSelectIndex; with -1 all pages are hidden. Tabs without a
// page are passed over, and the control takes the focus only if the selected tab has one.
void CDuiTabCtrl::ShowSelectedPage(BOOL focus) {
  for (int i = 0; i < GetTabCount(); ++i) {
    CControlBase* page = m_vecItem[static_cast<size_t>(i)].page;
    if (!page) continue;
    if (i == m_nSelectIndex) {
      page->SetVisible(TRUE);
      if (focus) SetWindowFocus();
    } else {
      page->SetVisible(FALSE);
    }
  }
}

void CDuiTabCtrl::RefreshTabs() {
  LayoutHeaders(false);
  const int count = GetTabCount();
  // After tabs are removed the selected index may lie past the end. The last visible tab that is
  // not an outlink takes over, since SetSelectItem does not select outlinks either; if there is
  // none, the selection is -1. A selection still in range is kept.
  if (m_nSelectIndex >= count) {
    m_nSelectIndex = -1;
    for (int i = count - 1; i >= 0; --i) {
      const DuiTabItem& item = m_vecItem[static_cast<size_t>(i)];
      if (item.visible && !item.outlink) {
        m_nSelectIndex = i;
        break;
      }
    }
  }
  if (m_nHoverItem >= count) m_nHoverItem = -1;
  ShowSelectedPage(m_bFocus);
  UpdateControl(TRUE);
}

void CDuiTabCtrl::SetControlRect(const CRect& rect) {
  // The rectangle must be stored first, as both the size rule and the layout read it.
  m_rc = rect;
  ApplySizeRule();
  LayoutHeaders(false);
  UpdateControl(TRUE);
}

// ---- removal ------------------------------------------------------------------

void CDuiTabCtrl::RemoveTabAt(int index) {
  // The page pointer is read before the record is erased, and the record goes before the page, so
  // that no tab points to the page while RemoveControl runs. Callers check the index.
  CControlBase* page = m_vecItem[static_cast<size_t>(index)].page;
  m_vecItem.erase(m_vecItem.begin() + index);
  if (page) RemoveControl(page);
}

void CDuiTabCtrl::RemoveTab(int index) {
  if (index < 0 || index >= GetTabCount()) return;
  RemoveTabAt(index);
  ApplySizeRule();
  RefreshTabs();
}

// An unknown name removes nothing, but the tabs are still laid out and refreshed.
void CDuiTabCtrl::RemoveTabByName(const CString& name) {
  const int index = FindTab(name);
  if (index >= 0) RemoveTabAt(index);
  ApplySizeRule();
  RefreshTabs();
}

// ---- selection ----------------------------------------------------------------

void CDuiTabCtrl::QueueAction(int index) {
  // Passes the tab's action to DuiSystem together with the tab index and this control's id, name
  // and parent. A tab without an action queues nothing.
  const CString& action = m_vecItem[static_cast<size_t>(index)].action;
  if (action.IsEmpty()) return;
  if (DuiSystem* system = DuiSystem::Instance())
    system->AddDuiActionTask(m_uID, CTRL_MSG_BUTTON_UP, static_cast<WPARAM>(index), 0, m_strName, action, m_pParent);
}

int CDuiTabCtrl::SelectTab(int index) { return SetSelectItem(index, TRUE); }

// Returns the index selected before the call, whether or not the selection changed. An index out
// of range, or that of the selected tab, does nothing at all: no action and no message.
int CDuiTabCtrl::SetSelectItem(int index, BOOL notify) {
  const int before = m_nSelectIndex;
  if (index == m_nSelectIndex || index < 0 || index >= GetTabCount()) return before;
  // A handler of the messages below may destroy this control. After each SendMessage the reference
  // is checked before a member is touched; the returned value is a local copy for the same reason.
  const DuiWeakRef<CDuiTabCtrl> alive(this);
  QueueAction(index);
  m_nHoverItem = -1;
  // An outlink tab runs its action and sends its message, but the selection and the visible page
  // stay as they are.
  if (!m_vecItem[static_cast<size_t>(index)].outlink) {
    m_nOldIndex = m_nSelectIndex;
    m_nSelectIndex = index;
    ClearTooltip();
    // SetTabTooltip ignores the tab it already serves, so the index is reset to let the next mouse
    // move set the tooltip again.
    m_nTipItem = -1;
    // Sent after the indexes change and before the pages do: a handler that asks for the selected
    // and previous tab gets the new values, while the old page is still the visible one.
    if (notify) SendMessage(CTRL_MSG_BUTTON_DOWN, static_cast<WPARAM>(index), 0);
    if (!alive) return before;
    ShowSelectedPage(m_bFocus);
    if (m_bAnimateChangeTab) {
      // Each change starts its slide from offset 0, even when an earlier slide is still running.
      m_nAnimateX = m_nAnimateY = 0;
      m_bRunTime = TRUE;
    }
  } else if (notify) {
    SendMessage(CTRL_MSG_BUTTON_DOWN, static_cast<WPARAM>(index), 0);
    if (!alive) return before;
  }
  UpdateControl(TRUE);
  return before;
}

// ---- mouse, keys, wheel ---------------------------------------------------------

void CDuiTabCtrl::UpdateTooltipFor(int index) {
  const DuiTabItem& item = m_vecItem[static_cast<size_t>(index)];
  CString text;
  // A clipped title goes before the page's own tooltip, since the header cannot show it in full.
  if (item.titleClipped) text = item.title;
  else if (item.page) text = item.page->GetTooltip();
  if (text.IsEmpty()) {
    if (m_nTipItem != -1) ClearTooltip();
    m_nTipItem = -1;
    return;
  }
  SetTabTooltip(index, text);
}

void CDuiTabCtrl::SetTabTooltip(int index, const CString& text) {
  // Returning early for the same tab keeps the tooltip from being set again on every mouse move
  // inside one header.
  if (index == m_nTipItem || index < 0 || index >= GetTabCount()) return;
  const DuiTabItem& item = m_vecItem[static_cast<size_t>(index)];
  const CString pageTip = item.page ? item.page->GetTooltip() : CString();
  if (item.titleClipped || !pageTip.IsEmpty()) SetTooltip(text, item.header, 0, FALSE);
  else ClearTooltip();
  m_nTipItem = index;
}

// Finds the hovered tab and button, and returns TRUE only when something changed and a repaint was
// asked for. The selected tab does not count as hovered, so over its header m_nHoverItem becomes
// -1.
BOOL CDuiTabCtrl::OnControlMouseMove(UINT, CPoint point) {
  const int oldHover = m_nHoverItem;
  bool buttonsChanged = false;
  const int count = GetTabCount();
  if (PtInControlRect(point)) {
    bool decided = false;
    if (m_nHoverItem >= 0 && m_nHoverItem < count) {
      // While the pointer stays in the same header there is nothing to redraw. For a tab that is
      // not selected, the tooltip is set here, on the first move after the one that made it the
      // hovered tab.
      if (m_vecItem[static_cast<size_t>(m_nHoverItem)].header.PtInRect(point)) {
        if (!m_bTabTooltip) return FALSE;
        UpdateTooltipFor(m_nHoverItem);
        return FALSE;
      }
      m_nHoverItem = -1;
    }
    if (m_nSelectIndex >= 0 && m_nSelectIndex < count &&
        m_vecItem[static_cast<size_t>(m_nSelectIndex)].header.PtInRect(point)) {
      m_nHoverItem = -1;
      if (m_bTabTooltip) UpdateTooltipFor(m_nSelectIndex);
      decided = true;
    }
    if (!decided) {
      for (int i = 0; i < count; ++i) {
        const DuiTabItem& item = m_vecItem[static_cast<size_t>(i)];
        if (item.visible && item.header.PtInRect(point)) {
          m_nHoverItem = i;
          break;
        }
      }
    }
    if (m_pImageTabBtn) {
      for (DuiTabItem& item : m_vecItem) {
        CRect button = item.button;
        button.OffsetRect(m_rc.left, m_rc.top);
        // The state is worked out afresh as normal or hover, so this also ends the pressed state
        // that a click left behind.
        const int state = (item.visible && button.PtInRect(point)) ? 1 : 0;
        if (state != item.buttonState) {
          item.buttonState = state;
          buttonsChanged = true;
        }
      }
    }
  } else {
    m_nHoverItem = -1;
    // With the tooltip index forgotten, coming back to the same tab sets its tooltip again.
    m_nTipItem = -1;
  }
  if (oldHover == m_nHoverItem && !buttonsChanged) return FALSE;
  UpdateControl();
  return TRUE;
}

BOOL CDuiTabCtrl::OnControlLButtonDown(UINT, CPoint point) {
  const int count = GetTabCount();
  // Buttons are tested before headers because they lie inside them; a press on a button must not
  // also select its tab.
  if (PtInControlRect(point) && m_pImageTabBtn) {
    for (int i = 0; i < count; ++i) {
      DuiTabItem& item = m_vecItem[static_cast<size_t>(i)];
      CRect button = item.button;
      button.OffsetRect(m_rc.left, m_rc.top);
      if (!item.visible || !button.PtInRect(point)) continue;
      item.buttonState = 2;
      UpdateControl();
      SendMessage(CTRL_MSG_TAB_BUTTON, static_cast<WPARAM>(i), 0);
      // Nothing after the message touches item or a member: a handler may remove the tab, as a
      // close button would, which leaves the reference invalid.
      return TRUE;
    }
  }
  // The click goes to the tab that the last mouse move found. The header is tested again because
  // the layout may have changed since then. The result is FALSE even when a tab was selected.
  if (m_nHoverItem >= 0 && m_nHoverItem < count && m_vecItem[static_cast<size_t>(m_nHoverItem)].header.PtInRect(point))
    SelectTab(m_nHoverItem);
  return FALSE;
}

CRect CDuiTabCtrl::HeaderBand() const {
  CRect band = m_rc;
  // The band is cut off at the control's own edge: with a tab-height of 30 in a control 20 high,
  // it is 20 high.
  if (m_nTabType == Horizontal) band.bottom = std::min<int>(band.bottom, band.top + m_nTabHeight);
  else band.right = std::min<int>(band.right, band.left + m_nTabWidth);
  return band;
}

BOOL CDuiTabCtrl::AcceptChildScroll(BOOL, CPoint point) {
  // Points outside the band, such as those over a page, are accepted without a look at the
  // headers.
  if (!HeaderBand().PtInRect(point)) return TRUE;
  for (const DuiTabItem& item : m_vecItem)
    if (item.visible && item.header.PtInRect(point)) return TRUE;
  return FALSE;
}

BOOL CDuiTabCtrl::OnControlScroll(BOOL vertical, UINT flags, CPoint point, int) {
  if (m_nSelectIndex < 0 || m_nSelectIndex >= GetTabCount()) return FALSE;
  const DuiTabItem& item = m_vecItem[static_cast<size_t>(m_nSelectIndex)];
  // The scroll is passed on only while the pointer is over the selected tab's header; the page
  // then scrolls as if the pointer were on it.
  if (!item.page || !item.header.PtInRect(point)) return FALSE;
  return item.page->OnScroll(vertical, flags, point);
}

BOOL CDuiTabCtrl::OnControlKeyDown(UINT key, UINT repeat, UINT modifier) {
  // Keys go to the selected tab's page. The index is checked first because it is -1 when no tab
  // can be selected.
  if (m_nSelectIndex < 0 || m_nSelectIndex >= GetTabCount()) return FALSE;
  CControlBase* page = m_vecItem[static_cast<size_t>(m_nSelectIndex)].page;
  return page ? page->OnKeyDown(key, repeat, modifier) : FALSE;
}

BOOL CDuiTabCtrl::OnControlKeyUp(UINT key, UINT repeat, UINT modifier) {
  if (m_nSelectIndex < 0 || m_nSelectIndex >= GetTabCount()) return FALSE;
  CControlBase* page = m_vecItem[static_cast<size_t>(m_nSelectIndex)].page;
  return page ? page->OnKeyUp(key, repeat, modifier) : FALSE;
}

// ---- visibility -----------------------------------------------------------------

void CDuiTabCtrl::SetControlVisible(BOOL visible) {
  // The base call comes first so that the loop below has the last word on the pages: showing the
  // control must bring up the selected page alone.
  CControlBaseFont::SetControlVisible(visible);
  for (int i = 0; i < GetTabCount(); ++i)
    if (CControlBase* page = m_vecItem[static_cast<size_t>(i)].page)
      page->SetControlVisible(visible && i == m_nSelectIndex);
}

void CDuiTabCtrl::SetControlWndVisible(BOOL) {
  // The argument is not used. Each child's window follows that child's own visible state, so the
  // pages of other tabs do not appear when windows are shown.
  for (CControlBase* child : m_vecControl) child->SetControlWndVisible(child->IsControlVisible());
}

void CDuiTabCtrl::NotifyHideWindows() { SetControlWndVisible(FALSE); }
void CDuiTabCtrl::NotifyShowWindows() { SetControlWndVisible(TRUE); }

// ---- layout JSON ----------------------------------------------------------------

void CDuiTabCtrl::SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) {
  // A hidden control writes nothing, so its selection is not recorded in that save.
  if (!IsControlVisible()) return;
  if (!value.IsObject()) value.SetObject();
  rapidjson::Value own(rapidjson::kObjectType);
  own.AddMember("select", m_nSelectIndex, allocator);
  // The children write into this control's own object, beside "select", and LoadFromJson hands
  // them the same object back.
  for (CControlBase* child : m_vecControl) child->SaveToJson(own, allocator);
  DuiJsonPutOwn(value, m_strName, own, allocator);
}

void CDuiTabCtrl::LoadFromJson(const rapidjson::Value& value) {
  const rapidjson::Value* found = DuiJsonFindOwn(value, m_strName);
  if (!found) return;
  const rapidjson::Value& own = *found;
  const auto select = own.FindMember("select");
  // Goes through SelectTab, so a restored selection runs the tab's action and notifies the parent
  // as a click does. An index that no longer fits the tabs is ignored there.
  if (select != own.MemberEnd() && select->value.IsInt()) SelectTab(select->value.GetInt());
  // Loading one child may destroy others, so the loop runs over a snapshot of weak references and
  // skips those that have gone.
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl))
    if (child) child->LoadFromJson(own);
}

BOOL CDuiTabCtrl::SetTabView(const CString&, int) { return TRUE; }
