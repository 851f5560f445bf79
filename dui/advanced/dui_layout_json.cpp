// The split layout's part of the saved window layout: the size of every
// pane, and each pane's own layout inside the pane's entry.
#include <string>

#include "dui/advanced/dui_layout.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/dui_layout_json.h"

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
    entry.AddMember("name", DuiJsonText(pane->GetName(), allocator), allocator);
    entry.AddMember("pos", DuiJsonText(pos, allocator), allocator);
    pane->SaveToJson(entry, allocator);
    divisions.PushBack(entry, allocator);
  }
  rapidjson::Value own(rapidjson::kObjectType);
  own.AddMember("layout-div", divisions, allocator);
  DuiJsonPutOwn(value, m_strName, own, allocator);
}

void CDuiLayout::LoadFromJson(const rapidjson::Value& value) {
  const rapidjson::Value* own = DuiJsonFindOwn(value, m_strName);
  if (!own) return;
  const auto list = own->FindMember("layout-div");
  if (list == own->MemberEnd() || !list->value.IsArray()) return;
  const auto entries = list->value.GetArray();

  for (const rapidjson::Value& entry : entries) {
    if (!entry.IsObject()) continue;
    CString paneName;
    CString pos;
    DuiJsonReadText(entry, "name", paneName);
    // A size that is not text is no size: the pane keeps its own (an
    // empty text still gives 0).
    if (!DuiJsonReadText(entry, "pos", pos)) continue;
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
    DuiJsonReadText(entry, "name", paneName);
    for (const LayoutDivision& division : m_vecDivision) {
      CDuiPanel* pane = division.pane;
      if (pane && pane->GetName() == paneName) pane->LoadFromJson(entry);
    }
  }
}
