/*
 * Combines an edit with cancel and search buttons and decides when typed text becomes a search.
 * The edit's click, key, focus and text messages drive it, and searches leave through
 * CallDuiHandler as CTRL_MSG_SEARCH. The default text is real content of the edit, so it is
 * compared with the title to tell whether the user has typed anything. Attributes are collected in
 * members while loading and reach the children in OnInit. The alert box reuses all this but treats
 * Enter and the cancel button differently.
 */
#include "dui/market/search_box.h"

#include "dui/advanced/shape_controls.h"
#include "dui/controls/dui_button.h"
#include "dui/controls/dui_edit.h"
#include "dui/core/color_object.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "platform/base/wstring.h"

namespace {

constexpr char16_t kBackName[] = u"search_box.bk";
constexpr char16_t kEditName[] = u"search_box.edit";
constexpr char16_t kCancelName[] = u"search_box.cancel_btn";
constexpr char16_t kDivideName[] = u"search_box.divide";
constexpr char16_t kSearchName[] = u"search_box.search_btn";
// The names Load checks to tell a built-in child from one the skin adds; a new built-in row must
// be listed here too, or the skin would create a second child.
constexpr const char16_t* kChildNames[] = {kBackName, kEditName, kCancelName, kDivideName, kSearchName};

constexpr WPARAM kEnterKey = 13;

}  // namespace

CDuiSearchBox::CDuiSearchBox(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) { BuildChildren(); }
CDuiSearchBox::~CDuiSearchBox() = default;

void CDuiSearchBox::BuildChildren() {
  DuiSystem* dui = DuiSystem::Instance();
  struct Row {
    const char16_t* name;
    const char16_t* tag;
    const char16_t* pos;
    // Name and value pairs, four at most. A null name ends a shorter list.
    const char16_t* attributes[8];
  };
  // The edit's "duimsg" names the key, text and focus messages that OnEditMessage acts on. The
  // edit ends at -79, where the cancel button starts, so the two positions must change together.
  // The cancel button starts hidden until UpdateCancelButton shows it.
  const Row rows[] = {
      {kBackName, u"rect", u"0,0,-0,-0", {u"response", u"0", u"frame-width", u"1", nullptr}},
      {kEditName, u"edit", u"%3.3,0,-79,-0", {u"duimsg", u"keydown|edittextchange|focuschange", nullptr}},
      {kCancelName, u"button", u"-79,%38,-65,%63",
       {u"skin", u"IDB_ICON_CLOSE", u"showfocus", u"0", u"img_frame_side", u"0", u"show", u"0"}},
      {kDivideName, u"rect", u"-49,%32,-48,%68", {u"response", u"0", nullptr}},
      {kSearchName, u"button", u"-32,%38,-17,%63",
       {u"skin", u"IDB_BT_SEARCH", u"showfocus", u"0", u"img_frame_side", u"0", nullptr}},
  };
  for (const Row& row : rows) {
    CControlBase* child = dui->CreateControlByName(row.tag, m_hWnd, this);
    if (!child) continue;
    child->SetAttribute(u"name", row.name, TRUE);
    child->SetAttribute(u"pos", row.pos, TRUE);
    // The bound is needed as well as the null test: the cancel button's row fills all eight places
    // and has no null at its end.
    for (size_t i = 0; i + 1 < std::size(row.attributes) && row.attributes[i]; i += 2)
      child->SetAttribute(row.attributes[i], row.attributes[i + 1], TRUE);
    AddControl(child);
    // Only the children used while running get a typed reference; OnInit finds the background and
    // the divider by name.
    const CString name(row.name);
    if (name == kEditName) m_pEdit = dynamic_cast<CDuiEdit*>(child);
    else if (name == kCancelName) m_pBtnCancel = dynamic_cast<CDuiButton*>(child);
    else if (name == kSearchName) m_pBtnSearch = dynamic_cast<CDuiButton*>(child);
  }
}

BOOL CDuiSearchBox::MatchClassName(LPCWSTR name) {
  if (!name) return FALSE;
  const std::u16string_view text = DuiClassName(name);
  return text == u"search_box" || text == u"controlfont" || text == u"control";
}
LPCWSTR CDuiSearchBox::GetClassName() { return u"search_box"; }
LPCWSTR CDuiSearchBox::GetBaseClassName() { return u"controlfont"; }

HRESULT CDuiSearchBox::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiSearchBox;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"crframe", [](Self& self, const CString& text, BOOL) { self.m_clrFrame = ParseColor(text).GetColor(); },
       DuiResult::Zero},
      {u"crback",
       [](Self& self, const CString& text, BOOL loading) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         self.m_clrBack = ParseColor(text).GetColor();
         // While loading, the colour is only stored, since OnInit passes it to the edit. A later
         // change has to be passed on here.
         if (CDuiEdit* edit = self.m_pEdit.Get(); edit && !loading) edit->SetBackColor(self.m_clrBack);
         return S_OK;
       },
       DuiResult::Zero},
      {u"crtext",
       [](Self& self, const CString& text, BOOL loading) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         self.m_clrText = ParseColor(text).GetColor();
         if (CDuiEdit* edit = self.m_pEdit.Get(); edit && !loading)
           edit->SetAttribute(u"crtext", HexColorText(self.m_clrText), FALSE);
         return S_OK;
       },
       DuiResult::Zero},
      {u"default_txt", DuiExpandedTextField<&Self::m_strDefaultText>, DuiResult::Zero},
      {u"auto_search", [](Self& self, const CString& text, BOOL) { self.m_nAutoSearch = StrToIntW(text); },
       DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

// The expanded name is kept for the edit, which receives it in OnInit; the base class is given the
// name as it was written.
HRESULT CDuiSearchBox::SetFontByName(const CString& name, BOOL loading) {
  CString expanded = name;
  DuiExpandText(expanded);
  m_strFontName = expanded;
  return CControlBaseFont::SetFontByName(name, loading);
}

BOOL CDuiSearchBox::Load(const DuiXmlNode& node) {
  if (!node.IsValid()) return FALSE;
  DuiSystem::EnumXmlChildren(node, [this](const DuiXmlNode& child) {
    const CString name = child.Attribute(u"name").GetValue();
    for (const char16_t* builtIn : kChildNames) {
      if (name != builtIn) continue;
      // If the built-in child is absent, the search goes on and the element is created below as an
      // added child.
      if (CControlBase* existing = GetControlByName(name)) {
        existing->Load(child);
        return;
      }
    }
    CControlBase* control = DuiSystem::Instance()->CreateControlByName(child.GetName(), m_hWnd, this);
    if (!control) return;
    control->Load(child);
    AddControl(control);
  });
  return CControlBaseFont::Load(node);
}

BOOL CDuiSearchBox::OnInit() {
  if (auto* back = dynamic_cast<CRectangle*>(GetControlByName(kBackName))) {
    back->SetAttribute(u"color", HexColorText(m_clrBack), TRUE);
    back->SetFrameColor(HexColorText(m_clrFrame), 1);
  }
  if (CDuiEdit* edit = m_pEdit.Get()) {
    edit->SetAttribute(u"crtext", HexColorText(m_clrText), TRUE);
    CString back;
    // Drops the alpha byte and writes six hex digits, so 0xFF1A2125 becomes "1a2125".
    back.Format(u"%02x%02x%02x", (m_clrBack >> 16) & 0xFF, (m_clrBack >> 8) & 0xFF, m_clrBack & 0xFF);
    edit->SetAttribute(u"crback", back, TRUE);
    // Puts the default text in as the title, the state that HasOwnText and the click handling
    // compare against.
    edit->SetTitle(m_strDefaultText);
    if (!m_strFontName.IsEmpty()) edit->SetAttribute(u"font", m_strFontName, TRUE);
  }
  if (CControlBase* divide = GetControlByName(kDivideName)) divide->SetAttribute(u"color", HexColorText(m_clrFrame), TRUE);
  OnPositionChange();
  return TRUE;
}

void CDuiSearchBox::SetTitle(const CString& title) {
  if (CDuiEdit* edit = m_pEdit.Get()) edit->SetTitle(title);
}

// ---- searching -------------------------------------------------------------------

bool CDuiSearchBox::HasOwnText() {
  CDuiEdit* edit = m_pEdit.Get();
  if (!edit) return false;
  const CString text = edit->GetTitle();
  // Typing exactly the default text counts as typing nothing, because the two cannot be told
  // apart.
  return !text.IsEmpty() && text != m_strDefaultText;
}

// A search is sent even when there is no text of the user's own; the handler then receives an
// empty string and never the default text.
void CDuiSearchBox::DoSearch() {
  CDuiEdit* edit = m_pEdit.Get();
  const CString text = edit && HasOwnText() ? edit->GetTitle() : CString();
  // The pointer belongs to the local string, so the handler must copy the text if it needs it
  // after the call returns.
  CallDuiHandler(CTRL_MSG_SEARCH, 0, reinterpret_cast<LPARAM>(text.GetString()));
}

void CDuiSearchBox::AutoSearch() {
  CDuiEdit* edit = m_pEdit.Get();
  // -1 turns searching while typing off. Other values are the least length that searches: with 2,
  // "a" sends nothing and "ab" does, while with 0 clearing the field sends an empty search.
  if (m_nAutoSearch == -1 || !edit) return;
  const CString text = edit->GetTitle();
  if (text != m_strDefaultText && text.GetLength() >= m_nAutoSearch) DoSearch();
}

void CDuiSearchBox::RestoreDefaultText() {
  CDuiEdit* edit = m_pEdit.Get();
  if (edit && edit->GetTitle().IsEmpty()) edit->SetTitle(m_strDefaultText);
}

void CDuiSearchBox::UpdateCancelButton() {
  if (CDuiButton* cancel = m_pBtnCancel.Get()) {
    const BOOL show = HasOwnText();
    // The visibility is set only when it changes, since this runs after each text change.
    if (cancel->GetVisible() != show) cancel->SetVisible(show);
  }
}

// ---- messages ----------------------------------------------------------------------

LRESULT CDuiSearchBox::OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandleControlMessage(id, msg, wParam, lParam);
}

LRESULT CDuiSearchBox::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  CDuiEdit* edit = m_pEdit.Get();
  CDuiButton* cancel = m_pBtnCancel.Get();
  CDuiButton* search = m_pBtnSearch.Get();
  // Messages from the three known children end here with 0 and do not reach the base class; each
  // child's own handler is called by the branch that deals with it.
  if (edit && id == edit->GetID()) {
    OnEditMessage(msg, wParam, lParam);
    return 0;
  }
  if (cancel && id == cancel->GetID()) {
    OnCancelMessage(msg, wParam, lParam);
    return 0;
  }
  if (search && id == search->GetID()) {
    // The search handler may destroy the button, for example by closing the panel, so the button
    // is looked up again before its own handler is called.
    const DuiWeakRef<CDuiButton> button(search);
    if (msg == CTRL_MSG_BUTTON_UP) DoSearch();
    if (CDuiButton* alive = button.Get()) alive->CallDuiHandler(msg, wParam, lParam);
    return 0;
  }
  if (id != m_uID) {
    // A child the skin added: its own handling, under its own name.
    for (CControlBase* child : m_vecControl)
      if (child->GetID() == id) return child->HandleControlMessage(id, msg, wParam, lParam);
  }
  return CControlBaseFont::HandleControlMessage(id, msg, wParam, lParam);
}

void CDuiSearchBox::OnEditMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  CDuiEdit* edit = m_pEdit.Get();
  if (!edit) return;
  // Searching below can destroy the edit. Its own handler is called last, after the box has
  // reacted, and only if the edit still exists.
  const DuiWeakRef<CDuiEdit> ref(edit);
  switch (msg) {
    case CTRL_MSG_EDIT_CLICK:
      // Clears the default text on a click so that typing starts in an empty field. Text the user
      // typed is left alone.
      if (edit->GetTitle() == m_strDefaultText) edit->SetTitle(CString());
      break;
    case MSG_KEY_DOWN:
      if (wParam == kEnterKey) {
        // Restoring first does not alter the search, as DoSearch sends an empty string for the
        // default text. The alert box turns the restoring off, so its field stays empty after
        // Enter.
        if (m_bRestoreOnEnter) RestoreDefaultText();
        DoSearch();
      }
      break;
    case MSG_FOCUS_CHANGE:
      // Zero is treated as the focus leaving, when an empty field gets its default text back.
      if (wParam == 0) RestoreDefaultText();
      break;
    case CTRL_MSG_EDIT_TEXT_CHANGE: {
      // The automatic search runs outside handlers that may destroy the whole box, so it is tested
      // before the cancel button is updated.
      const DuiWeakRef<CDuiSearchBox> self(this);
      AutoSearch();
      if (self) UpdateCancelButton();
      break;
    }
    default: break;
  }
  if (CDuiEdit* alive = ref.Get()) alive->CallDuiHandler(msg, wParam, lParam);
}

void CDuiSearchBox::OnCancelMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  CDuiButton* cancel = m_pBtnCancel.Get();
  if (!cancel) return;
  const DuiWeakRef<CDuiButton> ref(cancel);
  // Clears on the button's release, and only if CancelClears agrees. The button's own handler is
  // called in either case, so the owner can give the click another meaning.
  if (msg == CTRL_MSG_BUTTON_UP && CancelClears()) {
    if (CDuiEdit* edit = m_pEdit.Get()) edit->SetTitle(CString());
    cancel->SetState(CDuiButton::Normal);
  }
  if (CDuiButton* alive = ref.Get()) alive->CallDuiHandler(msg, wParam, lParam);
}

LRESULT CDuiSearchBox::InvalidateRect(LPCRECT, BOOL update, CControlBase* control) {
  if (update && control) control->SetUpdate(FALSE);
  // The rectangle asked for is ignored and the whole box is redrawn, whichever child changed.
  RedrawRect(m_rc, TRUE);
  return 1;
}

// ---- the alert box -------------------------------------------------------------------

CDuiAlertSearchBox::CDuiAlertSearchBox(HWND hWnd, CDuiObject* parent) : CDuiSearchBox(hWnd, parent) {
  m_bRestoreOnEnter = false;
  if (CDuiButton* cancel = m_pBtnCancel.Get()) {
    cancel->SetAttribute(u"duimsg", u"mousemove", TRUE);
    // The base constructor has already built the button, so this records the image it starts with.
    // CancelClears later compares against it.
    m_strCloseImage = cancel->GetImageName();
  }
}

CDuiAlertSearchBox::~CDuiAlertSearchBox() = default;

BOOL CDuiAlertSearchBox::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"alert_searchbox" || CDuiSearchBox::MatchClassName(name);
}
LPCWSTR CDuiAlertSearchBox::GetClassName() { return u"alert_searchbox"; }
LPCWSTR CDuiAlertSearchBox::GetBaseClassName() { return u"search_box"; }

HRESULT CDuiAlertSearchBox::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiAlertSearchBox;
  // Names not listed here go on to the search box's table, so the alert box takes those attributes
  // too.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"cralertframe",
       [](Self& self, const CString& text, BOOL) { self.m_clrAlertFrame = ParseColor(text).GetColor(); },
       DuiResult::Zero},
      {u"alertskin", DuiExpandedTextField<&Self::m_strAlertSkin>, DuiResult::Zero},
  };
  return DuiSetAttribute<CDuiSearchBox>(*this, kAttributes, name, value, loading);
}

bool CDuiAlertSearchBox::CancelClears() {
  CDuiButton* cancel = m_pBtnCancel.Get();
  // The image decides what a click means: once the button shows a different one, pressing it no
  // longer empties the field. Without a button the answer is false.
  return cancel && cancel->GetImageName() == m_strCloseImage;
}
