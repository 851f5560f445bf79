// The panel's content from files (its own XML file and the main window's
// split pages) and its layout JSON.
#include <algorithm>
#include <memory>
#include <vector>

#include "dui/controls/dui_panel.h"
#include "dui/controls/nested_skin_files.h"
#include "dui/core/dui_delete_later.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_layout_json.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "foundation/behavior_analysis.h"
#include "foundation/singleton_manager.h"
#include "platform/user/user.h"

namespace {

// The top-level "div", else the root element's "div" child.
DuiXmlNode FindDiv(const DuiXmlDocument& document) {
  const DuiXmlNode top = document.Child(u"div");
  return top.IsValid() ? top : document.Child(u"root").Child(u"div");
}

// An attribute value in double quotes: markup characters stay text.
CString Escaped(const CString& text) {
  // One pass over the source, appending to a new string, so the ampersand of an inserted entity is
  // never escaped again: a<b&c becomes a&lt;b&amp;c.
  CString out;
  for (int i = 0; i < text.GetLength(); ++i) {
    switch (text[i]) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&apos;"; break;
      default: out += text[i];
    }
  }
  return out;
}

// Compared with the handler's own name in FirstSplitTabHandler. The tab text built in
// LoadSplitPage spells the same name in its handler attribute, so the two must change together.
constexpr char16_t kSplitTabHandler[] = u"DuiHandlerSplitTab";

}  // namespace

// Fails for an empty name, for nesting that is too deep and for a file that cannot be read.
// Otherwise the answer depends only on loading (1 or 0), even when the file has no "div".
HRESULT CDuiPanel::LoadXml(const CString& file, BOOL loading) {
  if (file.IsEmpty()) return E_FAIL;
  if (NestedContentFileScope::Full()) {
    DuiSystem::LogEvent(4, u"CDuiPanel::LoadXml %s refused, content files nested too deep", file.GetString());
    return E_FAIL;
  }
  // Lives until the return, so it spans Load, where children with an "xml" attribute can bring in
  // further content files.
  NestedContentFileScope scope;
  DuiXmlDocument document;
  if (!DuiSystem::Instance()->LoadXmlFile(document, file)) {
    DuiSystem::LogEvent(4, u"CDuiPanel::LoadXml %s failed", file.GetString());
    return E_FAIL;
  }
  m_strXmlFile = file;
  const DuiXmlNode div = FindDiv(document);
  if (div.IsValid()) Load(div);
  return loading ? 1 : 0;
}

BOOL CDuiPanel::LoadXmlFile(const CString& file) {
  if (NestedContentFileScope::Full()) {
    DuiSystem::LogEvent(4, u"CDuiPanel::LoadXmlFile %s refused, content files nested too deep", file.GetString());
    return FALSE;
  }
  NestedContentFileScope scope;
  DuiXmlDocument document;
  if (file.IsEmpty() || !DuiSystem::Instance()->LoadXmlFile(document, file)) {
    DuiSystem::LogEvent(4, u"CDuiPanel::LoadXmlFile %s failed", file.GetString());
    return FALSE;
  }
  return LoadFromDocument(document, file);
}

BOOL CDuiPanel::LoadFromDocument(DuiXmlDocument& document, const CString& file) {
  const DuiXmlNode div = FindDiv(document);
  if (!div.IsValid()) {
    DuiSystem::LogEvent(4, u"CDuiPanel::LoadXmlFile %s failed, not found div node", file.GetString());
    return FALSE;
  }
  // SaveToJson writes this name as "xml". For a split page it is the page's file, not the wrapper
  // text that was parsed.
  m_strXmlFile = file == u"layout_split_01_trade" ? CString(u"layout_split_01") : file;
  if (!Load(div)) {
    DuiSystem::LogEvent(4, u"CDuiPanel::LoadXmlFile %s failed, load div node fail", file.GetString());
    return FALSE;
  }
  return TRUE;
}

// The mode matters only to swap panels; others load the file as their own content.
int CDuiPanel::LoadXmlFile(const CString& file, const CString& mode) {
  if (!m_bSwap) return LoadXmlFile(file);
  return LoadSplitPage(file, mode);
}

// The search ends at the first "div" child: if that one has no handler, or a different one, the
// answer is null and later children are not tried.
CDuiHandler* CDuiPanel::FirstSplitTabHandler() {
  for (CControlBase* child : m_vecControl) {
    if (!child->MatchClassName(u"div")) continue;
    CDuiHandler* handler = child->GetDuiHandler();
    return handler && handler->GetHandlerName() == kSplitTabHandler ? handler : nullptr;
  }
  return nullptr;
}

void CDuiPanel::DropHandlerLater() {
  CDuiHandler* handler = m_pDuiHandler;
  if (!handler) return;
  m_pDuiHandler = nullptr;
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  // Out of the runtime's list now (it gets no more messages), freed once the
  // call that may be running it has returned.
  if (dui && dui->DetachDuiHandler(handler)) DuiFreeOnNextPass(handler, [handler] { delete handler; });
}

void CDuiPanel::ClearForSplitPage() {
  DropHandlerLater();
  // The children from the last one down to the third; the bars stay.
  while (m_vecControl.size() > 2) {
    // Taking the last entry keeps the bars at indexes 0 and 1. With five children, the fifth,
    // fourth and third go. The loop ends only because RemoveControl shortens the list.
    CControlBase* child = m_vecControl.back();
    RemoveControl(child);
  }
  m_bLoaded = FALSE;
}

// Wraps the page in a small XML text that refers to it by its "xml" attribute, then loads that
// text as this panel's content. In "tab" mode a tab handler already present takes the page
// instead, and the current content stays.
int CDuiPanel::LoadSplitPage(const CString& file, const CString& mode) {
  CString title;
  {
    // The page is read here only for its title; a file that fails to load leaves the title empty
    // and the default applies.
    DuiXmlDocument page;
    if (DuiSystem::Instance()->LoadXmlFile(page, file)) title = FindDiv(page).Attribute(u"title").GetValue();
  }
  if (title.IsEmpty()) title = kDefaultPageTitle;

  if (mode == u"tab") {
    if (CDuiHandler* tabs = FirstSplitTabHandler()) {
      // The page handler may drop itself (or this panel) on the new page.
      const DuiWeakRef<CDuiHandler> alive(tabs);
      tabs->AddSplitPage(file);
      if (alive) tabs->OnSplitPageEvent(5);
      return TRUE;
    }
  }

  CString text = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  if (mode == u"tab") {
    // The outer "div" becomes this panel, which makes the "div" with the handler its direct child,
    // where FirstSplitTabHandler looks. The page's title goes on the tab; the outer title is the
    // default one.
    text += CString(u"<div title=\"") + Escaped(kDefaultPageTitle) +
            u"\"><div pos=\"0,0,-0,-0\" handler=\"DuiHandlerSplitTab\">"
            u"<functabctrl name=\"split.tab.controls\" tabbtnpos=\"-15,3\" font=\"bold\" crtext=\"FFFFFF\" "
            u"crhover=\"FFFFFF\" crpush=\"FFFFFF\" animate=\"0\" pos=\"0,0,-0,-0\" "
            u"img-tabbtn=\"skin:IDB_TAB_ICON_CLOSE\">"
            u"<tab name=\"split.tab.control.1\" image=\"skin:IDB_TAB_EDIT\" title=\"" +
            Escaped(title) +
            u"\" pos=\"0,25,-0,-0\" active=\"true\"><rect pos=\"0,0,-0,-0\" color=\"5B6164\"/>"
            u"<div pos=\"1,1,-1,-1\" xml=\"" +
            Escaped(file) +
            u"\"/></tab></functabctrl>"
            u"<imgbtn name=\"split.tab.add.btn\" pos=\"90,2,109,21\" skin=\"IDB_TAB_ADD\" showfocus=\"0\" "
            u"show=\"1\"/></div></div>";
  } else {
    text += CString(u"<div title=\"") + Escaped(title) + u"\"><div name=\"split.view.panel\" pos=\"0,0,-0,-0\" xml=\"" +
            Escaped(file) + u"\"/></div>";
    // Any other mode, an empty one included, gives 4. The event is recorded before the page is
    // loaded, so it does not tell whether loading succeeded.
    const int code = mode == u"dosplitpage" ? 5 : mode == u"clickbtn" ? 0 : 4;
    if (auto recorder = GetSingletonManager()->m_pBehaviorAnalysis)
      recorder->RecordSplitPageEvent(title, file, code, m_strName);
  }

  // Must come before the load, so that the search for the tab handler below meets the new page's
  // "div" and not the old one.
  ClearForSplitPage();
  DuiXmlDocument document;
  if (!document.LoadString(text)) {
    DuiSystem::LogEvent(4, u"CDuiPanel::LoadXmlFile %s failed", file.GetString());
    return FALSE;
  }
  if (!LoadFromDocument(document, file)) return FALSE;
  // The rectangle is unchanged; setting it again lays out the children just loaded.
  SetControlRect(m_rc);
  if (mode == u"tab" && DuiSystem::IsSwitchOn(u"behavioranalysis")) {
    if (CDuiHandler* tabs = FirstSplitTabHandler()) tabs->OnSplitPageEvent(5);
  }
  return TRUE;
}

// A hidden panel writes nothing, and neither do its children through it.
void CDuiPanel::SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) {
  if (!m_bIsVisible || !value.IsObject()) return;
  rapidjson::Value object(rapidjson::kObjectType);
  object.AddMember("xml", DuiJsonText(m_strXmlFile, allocator), allocator);
  // Goes over a snapshot of weak references, so a child deleted during the loop reads as null and
  // is skipped.
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl))
    if (child) child->SaveToJson(object, allocator);
  if (CDuiHandler* handler = m_pDuiHandler) {
    rapidjson::Value state;
    handler->SaveToJson(state, allocator);
    // The state starts as JSON null, so a handler that stores no object adds no "handler" member.
    if (state.IsObject()) object.AddMember("handler", state, allocator);
  }
  DuiJsonPutOwn(value, m_strName, object, allocator);
}

// Without an entry for this panel everything stays as it is. The saved "xml" is not read here, so
// no file is loaded again.
void CDuiPanel::LoadFromJson(const rapidjson::Value& value) {
  const rapidjson::Value* found = DuiJsonFindOwn(value, m_strName);
  if (!found) return;
  const rapidjson::Value& object = *found;
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl))
    if (child) child->LoadFromJson(object);
  // The handler's turn comes after the children, so it finds their state already restored.
  if (CDuiHandler* handler = m_pDuiHandler) {
    const auto state = object.FindMember("handler");
    if (state != object.MemberEnd() && state->value.IsObject()) handler->LoadFromJson(state->value);
  }
}
