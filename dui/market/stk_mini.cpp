/*
 * Keeps the settings of a quote strip and a table of which elements it shows, and leaves the
 * building of the elements to a panel handler. Setting "inittyps" marks the named elements in
 * m_mapElement and then asks the parent dialog to attach the handler. The remaining attributes
 * only store values that the getters hand out.
 */
#include "dui/market/stk_mini.h"

#include "dui/core/dlg_base.h"
#include "foundation/singleton_manager.h"
#include "foundation/user_setting.h"
#include "platform/base/wstring.h"

namespace {

struct ElementName {
  const char16_t* name;
  int id;
};
constexpr ElementName kElementNames[] = {
    {u"addbtn", 0}, {u"infobtn", 2}, {u"updntxt", 5}, {u"volumetxt", 6},
    {u"bigger", 7}, {u"totaltxt", 8}, {u"timetxt", 9},
};
constexpr int kBiggerId = 7;

// Without the settings service the answer is no.
bool LargeNotesAllowed() {
  const auto settings = GetService<CUserSetting>();
  return settings && settings->m_nLargeNoteD == 1;
}

}  // namespace

// Id 7 has no entry at the start. It appears only when EnableElement accepts "bigger", so a reader
// of the map must be ready for it to be absent.
CDuiStkMini::CDuiStkMini(HWND hWnd, CDuiObject* parent)
    : CDuiPanel(hWnd, parent), m_mapElement{{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 0}, {6, 0}, {8, 0}, {9, 0}} {}

CDuiStkMini::~CDuiStkMini() = default;

// Answers from its own list of names without asking the base class; a null name matches nothing.
BOOL CDuiStkMini::MatchClassName(LPCWSTR name) {
  if (!name) return FALSE;
  const std::u16string_view text = DuiClassName(name);
  return text == u"stkmini" || text == u"div" || text == u"controlfont" || text == u"control";
}
LPCWSTR CDuiStkMini::GetClassName() { return u"stkmini"; }
LPCWSTR CDuiStkMini::GetBaseClassName() { return u"div"; }

HRESULT CDuiStkMini::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiStkMini;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"inittyps", [](Self& self, const CString& text, BOOL loading) { return self.SetInitTypes(text, loading); },
       DuiResult::Loading},
      {u"shares", [](Self& self, const CString& text, BOOL) { self.m_nShares = StrToIntW(text); }, DuiResult::One},
      {u"id_response", [](Self& self, const CString& text, BOOL) { self.m_nIdResponse = StrToIntW(text); },
       DuiResult::Zero},
      {u"win_bigger", [](Self& self, const CString& text, BOOL) { self.m_nWinBigger = StrToIntW(text); },
       DuiResult::One},
      {u"stkmini_font", DuiExpandedTextField<&Self::m_strFont>, DuiResult::One},
      {u"editid_width", [](Self& self, const CString& text, BOOL) { self.m_nEditIdWidth = StrToIntW(text); },
       DuiResult::One},
  };
  return DuiSetAttribute<CDuiPanel>(*this, kAttributes, name, value, loading);
}

HRESULT CDuiStkMini::SetInitTypes(const CString& value, BOOL) {
  // The result of EnableElement is ignored, so an unknown word is passed over and the rest still
  // count. The words "addbtn" and "timetxt" set ids 0 and 9 to 1.
  DuiForEachBarWord(value, [this](const CString& word) { EnableElement(word); });
  // The handler builds the strip from the table, so it comes after it.
  if (CDlgBase* dialog = GetParentDialog(TRUE)) dialog->AttachPanelHandler(this, kHandlerName);
  return S_OK;
}

bool CDuiStkMini::EnableElement(const CString& name) {
  if (name == u"all") {
    // Changes existing entries only, so "all" does not bring in id 7.
    for (auto& [id, shown] : m_mapElement) shown = 1;
    return true;
  }
  for (const ElementName& element : kElementNames) {
    if (name != element.name) continue;
    // The name is known, so the answer is true although nothing is marked.
    if (element.id == kBiggerId && !LargeNotesAllowed()) return true;
    m_mapElement[element.id] = 1;
    return true;
  }
  return false;
}
