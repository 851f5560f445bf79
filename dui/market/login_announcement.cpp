/*
 * Builds the login announcement box from a fixed table of child controls, then lets XML restyle
 * those children by name or add others. The constructor creates the children, so they are in place
 * before Load or SetAttribute runs. Load handles the child elements first, then the box's own
 * attributes, and lays the box out last. The title area and the content pane are held by weak
 * references, and each use tests them first. The title height ties the two together as the bottom
 * of one and the top of the other.
 */
#include "dui/market/login_announcement.h"

#include <array>

#include "dui/controls/dui_scroll.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "dui/market/slider_pane.h"

namespace {

// With the default title height of 29 the separator's position becomes "0,28,-0,29", a strip one
// pixel high.
constexpr int kSeparatorTop = 28;
constexpr int kScrollArrowLength = 12;
constexpr int kScrollThumbInset = 4;

// The names LoadChildNode treats as built in. They have to match the names in kBuiltInChildren: a
// child missing here would not be restyled by its element, which would add a second control
// instead.
constexpr std::array<const char16_t*, 9> kBuiltInNames = {
    u"rect.frame", u"rect.bk",     u"text.title",         u"line.title",   u"text.date",
    u"panel.announcement", u"div.title_area", u"rect.title_color", u"line.sperate",
};

// One table row: the tag chooses the factory, the name is how the child is found later. The 20
// slots hold at most nine pairs and the ending null, and the slider pane's row already uses all
// nine.
struct BuiltInChild {
  const char16_t* name;
  const char16_t* tag;
  bool inTitleArea;
  // Attribute name and value pairs after the position; null ends them.
  const char16_t* attributes[20];
};

// The position texts take the title height, so they are made apart.
CString PositionOf(const CString& name, int titleHeight) {
  // Stays empty for a name without a branch, so a new table row needs one here too. At height 29
  // the title area gets "1,1,-1,29" and the pane "1,29,-1,-1", so the pane starts where the title
  // ends.
  CString pos;
  if (name == u"rect.frame") pos = u"0,0,-0,-0";
  else if (name == u"rect.bk") pos = u"1,1,-1,-1";
  else if (name == u"rect.title_color") pos.Format(u"0,0,-0,%d", titleHeight);
  else if (name == u"div.title_area") pos.Format(u"1,1,-1,%d", titleHeight);
  else if (name == u"text.title") pos = u"33,0,215,-0";
  else if (name == u"line.title") pos = u"215,8,216,-8";
  else if (name == u"text.date") pos = u"224,0,-0,-0";
  else if (name == u"line.sperate") pos.Format(u"0,%d,-0,%d", kSeparatorTop, titleHeight);
  else if (name == u"panel.announcement") pos.Format(u"1,%d,-1,-1", titleHeight);
  return pos;
}

// In creation (and so drawing) order.
const BuiltInChild kBuiltInChildren[] = {
    {u"rect.frame", u"rect", false, {u"response", u"0", nullptr}},
    {u"rect.bk", u"rect", false, {u"response", u"0", nullptr}},
    {u"rect.title_color", u"rect", false, {u"response", u"0", nullptr}},
    {u"div.title_area", u"div", false, {nullptr}},
    {u"text.title", u"text", true,
     {u"valign", u"middle", u"font", u"default", u"title", u"公告訊息", u"crtext", u"CC000000", nullptr}},
    {u"line.title", u"line", true, {u"color", u"596166", nullptr}},
    {u"text.date", u"text", true,
     {u"valign", u"middle", u"font", u"default", u"title", u"日期", u"crtext", u"CC000000", nullptr}},
    {u"line.sperate", u"line", false, {u"color", u"596166", u"direction", u"horizontal", nullptr}},
    {u"panel.announcement", u"slider_pane", false,
     {u"scroll", u"1", u"direction", u"vertical", u"fit-item-size", u"1", u"response", u"1", u"template-xml",
      u"sliderpane_announcemect", u"img-scroll", u"skin:IDB_SCROLL_V_LIGHT", u"arrow-up",
      u"skin:IDB_SCROLL_ARROW_UP_LIGHT", u"arrow-down", u"skin:IDB_SCROLL_ARROW_DOWN_LIGHT", u"scroll-width",
      u"12", nullptr}},
};

}  // namespace

CDuiLoginAnnouncement::CDuiLoginAnnouncement(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) {
  // Member initialisers have run by now, so the positions are made with the default title height.
  BuildChildren();
}

CDuiLoginAnnouncement::~CDuiLoginAnnouncement() = default;

void CDuiLoginAnnouncement::BuildChildren() {
  DuiSystem* dui = DuiSystem::Instance();
  // Order matters beyond drawing: "div.title_area" has to come before the rows marked inTitleArea,
  // which take it as their parent.
  for (const BuiltInChild& row : kBuiltInChildren) {
    CControlBase* parent = this;
    if (row.inTitleArea) {
      parent = m_pTitleArea.Get();
      if (!parent) continue;
    }
    CControlBase* child = dui->CreateControlByName(row.tag, m_hWnd, parent);
    if (!child) continue;
    child->SetAttribute(u"name", row.name, TRUE);
    child->SetAttribute(u"pos", PositionOf(row.name, m_nTitleHeight), TRUE);
    // Walks name and value pairs up to the null name; a row that starts with null sets nothing
    // more.
    for (int i = 0; row.attributes[i]; i += 2) child->SetAttribute(row.attributes[i], row.attributes[i + 1], TRUE);
    parent->AddControl(child);
    // The cast gives null when the factory made some other class, and the title's children are
    // then skipped like those of a missing title.
    if (CString(row.name) == u"div.title_area") m_pTitleArea = dynamic_cast<CDuiPanel*>(child);
    if (CString(row.name) == u"panel.announcement") m_pContentPane = dynamic_cast<CSliderPane*>(child);
  }
  // Waits until the loop is done, since the pane is the last row and needs its attributes before
  // its bars are adjusted.
  if (CSliderPane* pane = m_pContentPane.Get()) {
    pane->SetScrollBarsParam(kScrollArrowLength);
    if (CDuiScrollVertical* bar = pane->GetVScrollBar()) {
      bar->ThumbInset() = kScrollThumbInset;
      // The rectangle is unchanged; it is handed over again after the new inset has been stored.
      bar->SetControlRect(bar->GetRect());
    }
  }
}

BOOL CDuiLoginAnnouncement::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"announcement" || CDuiPanel::MatchClassName(name);
}
LPCWSTR CDuiLoginAnnouncement::GetClassName() { return u"announcement"; }
LPCWSTR CDuiLoginAnnouncement::GetBaseClassName() { return u"div"; }

HRESULT CDuiLoginAnnouncement::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiLoginAnnouncement;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"title_height",
       [](Self& self, const CString& text, BOOL loading) { return self.SetTitleHeight(text, loading); },
       DuiResult::Loading},
      {u"title_clr", [](Self& self, const CString& text, BOOL loading) { return self.SetTitleColor(text, loading); },
       DuiResult::Loading},
  };
  return DuiSetAttribute<CDuiPanel>(*this, kAttributes, name, value, loading);
}

// Read as a number and written back with "%d", so text after the digits
// cannot add items to the two positions.
HRESULT CDuiLoginAnnouncement::SetTitleHeight(const CString& value, BOOL loading) {
  // Text without leading digits reads as 0. For "40px" the height is 40, the title gets
  // "1,1,-1,40" and the pane "1,40,-1,-1". The number is kept even if both children are absent.
  m_nTitleHeight = _wtoi(value);
  CString pos;
  if (CDuiPanel* title = m_pTitleArea.Get()) {
    pos.Format(u"1,1,-1,%d", m_nTitleHeight);
    title->SetAttribute(u"pos", pos, loading);
  }
  if (CSliderPane* pane = m_pContentPane.Get()) {
    pos.Format(u"1,%d,-1,-1", m_nTitleHeight);
    pane->SetAttribute(u"pos", pos, loading);
  }
  return S_OK;
}

HRESULT CDuiLoginAnnouncement::SetTitleColor(const CString& value, BOOL loading) {
  // The text goes to both captions unparsed. A missing caption is passed over, and the result is
  // S_OK either way.
  for (const char16_t* name : {u"text.title", u"text.date"})
    if (CControlBase* text = GetControlByName(name)) text->SetAttribute(u"crtext", value, loading);
  return S_OK;
}

BOOL CDuiLoginAnnouncement::Load(const DuiXmlNode& node) {
  if (!node.IsValid()) return FALSE;
  // Children come before attributes, so a "title_height" on the box overrides a position that an
  // element gave the title area or the pane.
  DuiSystem::EnumXmlChildren(node, [this](const DuiXmlNode& child) { LoadChildNode(child); });
  for (DuiXmlAttribute attribute = node.FirstAttribute(); attribute.IsValid(); attribute = attribute.Next())
    SetAttribute(attribute.GetName(), attribute.GetValue(), TRUE);
  m_bLoaded = TRUE;
  // Runs once the children and attributes are final, so the layout sees both.
  OnPositionChange();
  return TRUE;
}

void CDuiLoginAnnouncement::LoadChildNode(const DuiXmlNode& node) {
  const CString name = node.Attribute(u"name").GetValue();
  // Just the names in the list lead to a restyle; an element named like a child added earlier
  // makes another control.
  for (const char16_t* builtIn : kBuiltInNames) {
    if (name != builtIn) continue;
    // A built-in child whose factory was missing is made from the element.
    if (CControlBase* child = GetControlByName(name)) {
      child->Load(node);
      return;
    }
    break;
  }
  CControlBase* control = DuiSystem::Instance()->CreateControlByName(node.GetName(), m_hWnd, this);
  // An unknown tag costs just this element; Load goes on with the next one.
  if (!control) {
    DuiSystem::LogEvent(4, u"CDuiLoginAnnouncement %s: no control for the element <%s>, skipped",
                        m_strName.GetString(), node.GetName().GetString());
    return;
  }
  // Loaded before it is added, so the control joins the box with its attributes already applied.
  control->Load(node);
  AddControl(control);
}
