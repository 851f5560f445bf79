// The split layout's part of the saved window layout: the size of every
// pane, and each pane's own layout inside the pane's entry.
#include <string>

#include "dui/advanced/dui_layout.h"
#include "dui/controls/dui_panel.h"
#include "platform/base/codepage.h"

namespace {

std::string Narrow(const CString& text) { return platform::WideToAnsi(text.View(), CP_THREAD_ACP); }

rapidjson::Value NarrowValue(const CString& text, DuiJsonAllocator& allocator) {
  const std::string narrow = Narrow(text);
  return rapidjson::Value(narrow.c_str(), static_cast<rapidjson::SizeType>(narrow.size()), allocator);
}

// A string member as wide text; false (and empty text) when it is missing
// or not a string.
bool TextMember(const rapidjson::Value& object, const char* name, CString& text) {
  text.Empty();
  const auto member = object.FindMember(name);
  if (member == object.MemberEnd() || !member->value.IsString()) return false;
  text = CString(platform::AnsiToWide(
      std::string_view(member->value.GetString(), member->value.GetStringLength()), CP_THREAD_ACP));
  return true;
}

}  // namespace

void CDuiLayout::SaveToJson(rapidjson::Value& value, DuiJsonAllocator& allocator) {
  if (!m_bIsVisible || !value.IsObject()) return;
  rapidjson::Value divisions(rapidjson::kArrayType);
  for (const LayoutDivision& division : m_vecDivision) {
    CDuiPanel* pane = division.pane;
    if (!pane) continue;
    CString pos;
    if (division.position.kind == DuiPositionItem::Percent) pos.Format(u"%f%%", division.position.number);
    else pos.Format(u"%d", division.pixelPosition);
    rapidjson::Value entry(rapidjson::kObjectType);
    entry.AddMember("name", NarrowValue(pane->GetName(), allocator), allocator);
    entry.AddMember("pos", NarrowValue(pos, allocator), allocator);
    pane->SaveToJson(entry, allocator);
    divisions.PushBack(entry, allocator);
  }
  rapidjson::Value own(rapidjson::kObjectType);
  own.AddMember("layout-div", divisions, allocator);
  rapidjson::Value key = NarrowValue(m_strName, allocator);
  if (value.HasMember(key)) value.RemoveMember(key);
  value.AddMember(key, own, allocator);
}

void CDuiLayout::LoadFromJson(const rapidjson::Value& value) {
  if (!value.IsObject()) return;
  const std::string name = Narrow(m_strName);
  const auto member = value.FindMember(rapidjson::Value(rapidjson::StringRef(name.c_str(), name.size())));
  if (member == value.MemberEnd() || !member->value.IsObject()) return;
  const auto list = member->value.FindMember("layout-div");
  if (list == member->value.MemberEnd() || !list->value.IsArray()) return;
  const auto entries = list->value.GetArray();

  for (const rapidjson::Value& entry : entries) {
    if (!entry.IsObject()) continue;
    CString paneName;
    CString pos;
    TextMember(entry, "name", paneName);
    // A size that is not text is no size: the pane keeps its own (an
    // empty text still gives 0).
    if (!TextMember(entry, "pos", pos)) continue;
    for (LayoutDivision& division : m_vecDivision) {
      CDuiPanel* pane = division.pane;
      if (!pane || pane->GetName() != paneName) continue;
      if (!pos.IsEmpty() && pos[pos.GetLength() - 1] == u'%') {
        division.position = DuiPositionItem{DuiPositionItem::Percent, FALSE, _wtof(pos.Left(pos.GetLength() - 1))};
        division.pixelPosition = -1;
      } else {
        // "-1" gives the skin's size back.
        division.pixelPosition = _wtoi(pos);
      }
    }
  }
  SetRect(m_rc);
  for (const rapidjson::Value& entry : entries) {
    if (!entry.IsObject()) continue;
    CString paneName;
    TextMember(entry, "name", paneName);
    for (const LayoutDivision& division : m_vecDivision) {
      CDuiPanel* pane = division.pane;
      if (pane && pane->GetName() == paneName) pane->LoadFromJson(entry);
    }
  }
}
