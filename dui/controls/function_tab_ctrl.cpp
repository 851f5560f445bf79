/*
 * Runs a tab control whose pages hold views that are built when needed and dropped when left.
 * m_vecTabView runs parallel to the tabs and keeps each view's markup, name and saved state, so a
 * page can be rebuilt from its record alone. Selecting a tab saves the state of the page being
 * left as JSON, puts an empty page in its place, loads the new view and then gives its state back.
 * Three fixed views are exempt: they are loaded at the start and stay loaded when another tab is
 * selected. Loading a view or sending a message can run code that deletes the control, so
 * SelectTab checks a weak reference after such steps.
 */
#include "dui/controls/function_tab_ctrl.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "dui/controls/xml_escape.h"
#include "dui/core/control_factory.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "foundation/json_text.h"
#include "foundation/window_page_code.h"
#include "platform/mfc/winapp.h"

namespace {

constexpr const char16_t* kMainOrder = u"view_main_order";
constexpr const char16_t* kStockQuery = u"view_stock_trade_query";
constexpr const char16_t* kFutureQuery = u"view_fo_trade_query";
constexpr const char16_t* kNewTabTitle = u"新分頁";
constexpr const char16_t* kEditPicture = u"skin:IDB_TAB_EDIT";
// Titles longer than this get a wider picture ("TabWidth_<length>").
constexpr int kShortTitle = 4;

// The page template of a view put into a tab: 25 pixels below the band, a
// frame colour over the whole page and the view inset by a pixel.
CString TabTemplate(const CString& picture, const CString& title, const CString& viewFile) {
  CString text = u"\t\t\t<?xml version=\"1.0\"?>\n \t\t\t<tab image=\"";
  text += EscapeXml(picture);
  text += u"\" title=\"";
  text += EscapeXml(title);
  text += u"\" pos=\"0, 25, -0, -0\">\n \t\t\t\t<rect pos=\"0,0,-0,-0\" color=\"5B6164\" />\n \t\t\t\t<div "
          u"pos=\"1,1,-1,-1\" xml=\"";
  text += EscapeXml(viewFile);
  text += u"\" />\n \t\t\t</tab>\n";
  return text;
}

}  // namespace

CFunctionTabCtrl::CFunctionTabCtrl(HWND hWnd, CDuiObject* parent) : CDuiTabCtrl(hWnd, parent) {}
CFunctionTabCtrl::~CFunctionTabCtrl() = default;

CControlBase* CFunctionTabCtrl::CheckAndNew(LPCWSTR tag, HWND hWnd, CDuiObject* parent) {
  return DuiCreateControl<CFunctionTabCtrl>(tag, hWnd, parent);
}

BOOL CFunctionTabCtrl::MatchClassName(LPCWSTR name) {
  if (DuiClassName(name) == u"functabctrl" || DuiClassName(name) == u"tabctrl") return TRUE;
  return CControlBaseFont::MatchClassName(name);
}
LPCWSTR CFunctionTabCtrl::GetClassName() { return u"functabctrl"; }
LPCWSTR CFunctionTabCtrl::GetBaseClassName() { return CDuiTabCtrl::GetClassNameStatic(); }

bool CFunctionTabCtrl::IsFixedView(const CString& name) {
  return name == kMainOrder || name == kStockQuery || name == kFutureQuery;
}

// ---- loading --------------------------------------------------------------------

BOOL CFunctionTabCtrl::Load(const DuiXmlNode& node) {
  if (!node.IsValid()) return FALSE;
  CControlBaseFont::Load(node);
  ApplyHeaderStartSize();
  int count = GetTabCount();
  bool allVisible = true;
  DuiSystem::EnumXmlChildren(node, [&](const DuiXmlNode& child) {
    if (child.GetName() != u"tab") return;
    const CString idText = child.Attribute(u"id").GetValue();
    // A tab without an id gets the running tab count as its id, so the first one in an empty
    // control gets 0.
    const int id = idText.IsEmpty() ? count : _wtoi(idText);
    const CString name = child.Attribute(u"name").GetValue();
    // A name that is already taken is skipped, so the first tab of that name wins.
    if (FindTab(name) >= 0) return;
    if (const CString tabXml = child.Attribute(u"tabxml").GetValue(); !tabXml.IsEmpty()) {
      // The tabs of the named file take the place of this element; the count is read again because
      // any number of them may have been added.
      LoadTabFile(tabXml);
      count = GetTabCount();
      return;
    }
    CControlBase* page = NewEmptyPage(name, child.Attribute(u"scroll").GetValue() == u"1");
    if (!page) {
      DuiSystem::LogEvent(4, u"Function tabs %s: no window for the page of tab %s", m_strName.GetString(),
                          name.GetString());
      return;
    }
    page->SetControlVisible(FALSE);
    AddControl(page);
    InsertFromElement(child, id, name, child.Attribute(u"title").GetValue(), page);
    DuiTabView view;
    view.tabText = child.ToText();
    view.viewName = child.Child(u"div").Attribute(u"xml").GetValue();
    // A record per tab, at the tab's index.
    m_vecTabView.resize(static_cast<size_t>(GetTabCount() - 1));
    m_vecTabView.push_back(view);
    ApplyVisibleAndActive(child, count, allVisible);
    ++count;
  });
  // While m_nTabFileDepth is not zero the call just adds tabs; views are loaded by the pass at
  // depth 0, when the selection among all tabs is known.
  if (m_nTabFileDepth == 0) {
    for (int i = 0; i < GetTabCount(); ++i) {
      CControlBase* page = GetItem(i).page;
      if (!page || !HasView(i)) continue;
      const CString viewName = m_vecTabView[static_cast<size_t>(i)].viewName;
      if (i == m_nSelectIndex) {
        LoadView(i, true);
        // The page is read from the item again after LoadView, because loading runs the view's own
        // code and the earlier pointer may be stale.
        if (CControlBase* loaded = GetItem(i).page) loaded->SetVisible(TRUE);
      } else {
        // Fixed views are loaded even when their tab is not selected, because SelectTab never
        // loads them. The others keep their empty page until they are selected. The main order
        // view starts hidden here, so the main window is told that it was left.
        if (IsFixedView(viewName)) {
          LoadView(i, true);
          if (viewName == kMainOrder) PostToMainWindow(kMainOrderLeft);
        }
        if (CControlBase* hidden = GetItem(i).page) hidden->SetVisible(FALSE);
      }
    }
    if (!allVisible) RefreshTabs();
    m_bInit = TRUE;
  }
  return TRUE;
}

// The page is not yet part of any tab: the caller has to add it or put it in with ReplacePage.
// Null when the "div" can't be created.
CControlBase* CFunctionTabCtrl::NewEmptyPage(const CString& name, bool scroll) {
  CControlBase* page = CreateChildControl(u"div");
  if (!page) return nullptr;
  page->SetName(name);
  if (scroll) page->SetAttribute(u"scroll", u"1", TRUE);
  return page;
}

void CFunctionTabCtrl::SetDialogTag(const CString& viewName) {
  if (CDlgBase* dialog = GetParentDialog(TRUE)) dialog->SetTag(GetViewPageCode(viewName, &DuiSystem::IsSwitchOn));
}

void CFunctionTabCtrl::PostToMainWindow(UINT message) {
  // Posted and not sent, so the main window acts after the current message and can't interrupt a
  // tab change halfway. The window check covers a main window that is already destroyed.
  if (CWnd* main = AfxGetMainWnd(); main && ::IsWindow(main->m_hWnd)) main->PostMessage(message, 0, 0);
}

void CFunctionTabCtrl::LoadView(int index, bool setTag) {
  if (!HasView(index)) return;
  DuiXmlDocument document;
  // The markup is parsed afresh on each load, so a change to tabText by SetTabView takes effect
  // the next time the tab is loaded.
  document.LoadString(m_vecTabView[static_cast<size_t>(index)].tabText);
  const DuiXmlNode element = document.Child(u"tab");
  if (!element.IsValid()) return;
  if (setTag) SetDialogTag(m_vecTabView[static_cast<size_t>(index)].viewName);
  if (CControlBase* page = GetItem(index).page) LoadPageContent(page, element, element.Attribute(u"div").GetValue());
}

// Fills a page from its tab element and then, when given, from a separate file. The page is taken
// out of its tab for that time and put back at the same index afterwards. ReplacePage therefore
// must not free the page it takes out: this method goes on using it, and ThrowPageAway and
// SetTabView free theirs themselves.
void CFunctionTabCtrl::LoadPageContent(CControlBase* page, const DuiXmlNode& element, const CString& file) {
  int index = -1;
  for (int i = 0; i < GetTabCount(); ++i)
    if (GetItem(i).page == page) index = i;
  // While the page loads, a hidden placeholder stands in its place, so that
  // nothing walking this control's children meets a half-loaded page.
  CControlBase* placeholder = index >= 0 ? CreateChildControl(u"div") : nullptr;
  if (placeholder) {
    placeholder->SetControlVisible(FALSE);
    ReplacePage(index, placeholder);
  }
  // Loading may delete the page; the second load and the return to the tab happen only if it still
  // exists.
  const DuiWeakRef<CControlBase> alive(page);
  page->Load(element);
  if (alive && !file.IsEmpty()) page->LoadXmlFile(file, CString());
  if (placeholder) {
    if (alive) ReplacePage(index, page);
    // The placeholder was created here and is freed here, whether or not the page came back.
    delete placeholder;
  }
}

// ---- view state -------------------------------------------------------------------

CDuiHandler* CFunctionTabCtrl::ViewHandler(CControlBase* page) {
  if (!page) return nullptr;
  // Takes the first direct child whose class name is exactly "div"; in a page made from
  // TabTemplate that skips the coloured rect and finds the view.
  for (CControlBase* child : page->GetControls())
    if (CString(child->GetClassName()) == u"div") return child->GetDuiHandler();
  return nullptr;
}

// Needs an index that has a record, which SelectTab checks before it calls ThrowPageAway. When the
// page holds no view handler, the state saved earlier stays.
void CFunctionTabCtrl::SaveViewState(int index) {
  CDuiHandler* handler = ViewHandler(GetItem(index).page);
  if (!handler) return;
  rapidjson::Document document;
  handler->SaveToJson(document, document.GetAllocator());
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  document.Accept(writer);
  // Stored with its length as UTF-8 bytes, the form in which RestoreViewState parses it again.
  m_vecTabView[static_cast<size_t>(index)].savedState.assign(buffer.GetString(), buffer.GetSize());
}

// Has to follow the loading of the page, since the handler belongs to the freshly built view. The
// handler is called even when nothing was saved; it then gets a null document.
void CFunctionTabCtrl::RestoreViewState(int index) {
  if (!HasView(index)) return;
  CDuiHandler* handler = ViewHandler(GetItem(index).page);
  if (!handler) return;
  // Empty or broken text gives a document without content.
  rapidjson::Document document;
  const std::string& saved = m_vecTabView[static_cast<size_t>(index)].savedState;
  ParseJsonText(document, saved);
  if (document.HasParseError()) document.SetNull();
  handler->LoadFromJson(document);
}

void CFunctionTabCtrl::ThrowPageAway(int index) {
  // The state is read from the living view, so it must be saved before the page is replaced.
  SaveViewState(index);
  DuiXmlDocument document;
  document.LoadString(m_vecTabView[static_cast<size_t>(index)].tabText);
  const DuiXmlNode element = document.Child(u"tab");
  CControlBase* fresh =
      NewEmptyPage(element.Attribute(u"name").GetValue(), element.Attribute(u"scroll").GetValue() == u"1");
  // Without a new page the old one stays in its tab, so the tab is never left without a page.
  if (!fresh) return;
  fresh->SetControlVisible(FALSE);
  CControlBase* old = GetItem(index).page;
  ReplacePage(index, fresh);
  // A button of the page's own view may be the one selecting another tab:
  // the page is detached now (every weak reference to it and to its
  // controls, the dialog's focus and mouse controls among them, reads null)
  // and freed with its view handler after the message turn.
  if (old) old->DeleteLater();
}

// ---- selection and removal --------------------------------------------------------

int CFunctionTabCtrl::SelectTab(int index) {
  const int before = m_nSelectIndex;
  if (index == m_nSelectIndex || index < 0 || index >= GetTabCount()) return before;
  const DuiWeakRef<CFunctionTabCtrl> alive(this);
  const bool outlink = GetItem(index).outlink;
  if (!outlink) {
    if (m_nSelectIndex >= 0 && m_nSelectIndex < GetTabCount() && HasView(m_nSelectIndex)) {
      const CString leaving = m_vecTabView[static_cast<size_t>(m_nSelectIndex)].viewName;
      // The main order view stays loaded and the main window is told; the two query views need
      // nothing; any other view is saved and dropped.
      if (leaving == kMainOrder) PostToMainWindow(kMainOrderLeft);
      else if (leaving != kStockQuery && leaving != kFutureQuery) ThrowPageAway(m_nSelectIndex);
    }
    if (HasView(index)) {
      const CString entering = m_vecTabView[static_cast<size_t>(index)].viewName;
      if (entering == kMainOrder) {
        PostToMainWindow(kMainOrderEntered);
      } else if (entering != kStockQuery && entering != kFutureQuery) {
        LoadView(index, true);
        if (!alive) return before;
        // m_nSelectIndex still names the old tab here, so code run by the loading or restoring
        // sees the old selection.
        RestoreViewState(index);
      }
    }
  }
  if (!alive) return before;
  QueueAction(index);
  m_nHoverItem = -1;
  if (outlink) {
    SendMessage(CTRL_MSG_BUTTON_DOWN, static_cast<WPARAM>(index), 0);
    if (!alive) return before;
  } else {
    m_nOldIndex = m_nSelectIndex;
    // Changed before the message goes out, so a handler that asks for the selection gets the new
    // tab, with the former one in m_nOldIndex.
    m_nSelectIndex = index;
    ClearTooltip();
    m_nTipItem = -1;
    SendMessage(CTRL_MSG_BUTTON_DOWN, static_cast<WPARAM>(index), 0);
    if (!alive) return before;
    ShowSelectedPage(TRUE);
    if (m_bAnimateChangeTab) {
      m_nAnimateX = m_nAnimateY = 0;
      m_bRunTime = TRUE;
    }
  }
  UpdateControl(TRUE);
  return before;
}

void CFunctionTabCtrl::RemoveTab(int index) {
  if (index < 0 || index >= GetTabCount()) return;
  // Both comparisons are made before the removal, while `index` still names the tab to be removed.
  const bool wasSelected = index == m_nSelectIndex;
  const bool wasBefore = index < m_nSelectIndex;
  RemoveTabAt(index);
  // Keeps the records in step with the tabs; otherwise each later tab would be rebuilt from its
  // neighbour's markup.
  if (HasView(index)) m_vecTabView.erase(m_vecTabView.begin() + index);
  int loaded = -1;
  if (wasSelected && GetTabCount() > 0) {
    // The following tab has moved into the removed one's place, so the same index is used unless
    // the last tab went: removing tab 2 of 3 leaves a count of 2 and gives t = 1.
    const int t = std::min(m_nSelectIndex, GetTabCount() - 1);
    if (HasView(t)) {
      DuiXmlDocument document;
      document.LoadString(m_vecTabView[static_cast<size_t>(t)].tabText);
      const DuiXmlNode element = document.Child(u"tab");
      if (element.IsValid() && GetItem(t).page) {
        LoadPageContent(GetItem(t).page, element, element.Attribute(u"div").GetValue());
        loaded = t;
      }
    }
  }
  // The selected tab moved one place to the left: with tab 2 selected, removing tab 0 makes it tab
  // 1.
  if (wasBefore) --m_nSelectIndex;
  ApplySizeRule();
  RefreshTabs();
  if (loaded >= 0) RestoreViewState(loaded);
}

// ---- views put into tabs ------------------------------------------------------------

BOOL CFunctionTabCtrl::SetTabView(const CString& viewFile, int index) {
  for (int i = 0; i < GetTabCount(); ++i)
    if (CControlBase* page = GetItem(i).page) page->SetVisible(FALSE);
  // An index outside the tabs leaves all pages hidden and changes no tab; the result is TRUE all
  // the same.
  if (index < 0 || index >= GetTabCount()) {
    RefreshTabs();
    return TRUE;
  }
  CString title = kNewTabTitle;
  if (DuiSystem* system = DuiSystem::Instance()) {
    DuiXmlDocument view;
    if (system->LoadXmlFile(view, viewFile)) {
      // The title comes from the view file's root "div"; a file that can't be loaded or has no
      // title leaves the default one.
      const CString viewTitle = view.Child(u"div").Attribute(u"title").GetValue();
      if (!viewTitle.IsEmpty()) title = viewTitle;
    }
  }
  m_vecItem[static_cast<size_t>(index)].title = title;
  CString picture = kEditPicture;
  if (title.GetLength() > kShortTitle) {
    CString key;
    // A title of 6 characters looks up "TabWidth_6"; when no such string exists, the standard
    // picture is kept.
    key.Format(u"%s_%d", u"TabWidth", title.GetLength());
    const CString wide = DuiSystem::Instance() ? DuiSystem::Instance()->GetString(key) : CString();
    if (!wide.IsEmpty()) picture.Format(u"skin:%s", wide.GetString());
  }
  if (HasView(index)) {
    // The record is rewritten along with the tab, so that the next LoadView builds this view and
    // not the former one.
    m_vecTabView[static_cast<size_t>(index)].tabText = TabTemplate(picture, title, viewFile);
    m_vecTabView[static_cast<size_t>(index)].viewName = viewFile;
  }
  CControlBase* fresh = NewEmptyPage(GetItem(index).name, false);
  if (!fresh) {
    RefreshTabs();
    return TRUE;
  }
  SetDialogTag(viewFile);
  // Only the selected tab gets its view now; any other receives the empty page and is filled by
  // SelectTab.
  if (index == m_nSelectIndex) {
    DuiXmlDocument document;
    document.LoadString(TabTemplate(picture, title, viewFile));
    const DuiXmlNode element = document.Child(u"tab");
    if (element.IsValid()) {
      fresh->Load(element);
      if (const CString file = element.Attribute(u"div").GetValue(); !file.IsEmpty()) fresh->LoadXmlFile(file, CString());
    }
  }
  CControlBase* old = GetItem(index).page;
  ReplacePage(index, fresh);
  if (title.GetLength() > kShortTitle) SetTabImage(index, picture);
  // Freed later and not at once, because the call may come from a control inside the old page.
  if (old) old->DeleteLater();
  RefreshTabs();
  return TRUE;
}

void CFunctionTabCtrl::SetTabImage(int index, const CString& picture) {
  if (index < 0 || index >= GetTabCount()) return;
  DuiTabItem& item = m_vecItem[static_cast<size_t>(index)];
  CString text = picture;
  CString rest;
  if (DuiTakePrefix(text, u"skin:", rest)) text = DuiSystem::Instance() ? DuiSystem::Instance()->GetSkin(rest) : CString();
  // The old picture and its sizes go first, so a picture that is missing or fails to load leaves
  // the tab with none and the width falls back to m_sizeHover.
  item.image.reset();
  item.frameWidth = item.frameHeight = 0;
  if (!text.IsEmpty() && DuiSystem::Instance()) {
    Gdiplus::Image* image = nullptr;
    if (DuiSystem::Instance()->LoadImageFile(text, image, m_bImageUseECM) && image) {
      // The item takes ownership of the loaded image; the other branch frees whatever a failed
      // load left, and deleting null does nothing.
      item.image.reset(image);
      // The picture holds its frames side by side: 120 pixels with 3 frames give 40 for each. The
      // lower bound of 1 prevents a division by zero.
      item.frameWidth = static_cast<int>(image->GetWidth()) / std::max(1, item.frameCount);
      item.frameHeight = static_cast<int>(image->GetHeight());
    } else {
      delete image;
    }
  }
  const int width = item.frameWidth ? item.frameWidth : m_sizeHover.cx;
  // Only this header's right edge moves; the headers after it are not shifted here, and SetTabView
  // calls RefreshTabs afterwards.
  item.header.right = item.header.left + width;
}
