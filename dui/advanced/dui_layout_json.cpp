// The split layout's part of the saved window layout: the size of every
// pane, and each pane's own layout inside the pane's entry.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

#include "dui/advanced/dui_layout.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/dui_layout_json.h"
#include "dui/core/dui_system.h"

namespace {

// A stored share of the layout: a number from none of it to all of it.
bool IsShare(double percent) { return std::isfinite(percent) && percent >= 0 && percent <= 100; }

// One or more ASCII digits and nothing else.
bool AllDigits(std::u16string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Pixels as the layout writes them ("%d"): ASCII digits after an optional
// minus, and nothing else. False for any other text (empty, blanks, a unit,
// a plus), which is no size at all. Numbers beyond the int range come out
// as its limits, which no pane takes.
bool ReadPixels(const CString& text, int& pixels) {
  const bool minus = !text.IsEmpty() && text[0] == u'-';
  const std::u16string_view digits = text.View().substr(minus ? 1 : 0);
  if (!AllDigits(digits)) return false;
  long long value = 0;
  for (const char16_t c : digits) value = std::min(value * 10 + (c - u'0'), static_cast<long long>(INT_MAX) + 1);
  if (minus) value = -value;
  pixels = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
  return true;
}

// A share as the layout writes it ("%f%%", "40.000000%"): ASCII digits,
// maybe a decimal point and more digits, then "%". False for any other text
// (no digits, blanks, a sign, an exponent, "nan", "inf"), which is no share
// at all.
bool ReadShare(const CString& text, double& percent) {
  std::u16string_view number = text.View();
  if (number.empty() || number.back() != u'%') return false;
  number.remove_suffix(1);
  const std::size_t point = number.find(u'.');
  if (!AllDigits(number.substr(0, point))) return false;
  if (point != std::u16string_view::npos && !AllDigits(number.substr(point + 1))) return false;
  percent = _wtof(text.Left(text.GetLength() - 1));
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
    // A size that is not text is no size: the pane keeps its own.
    if (!DuiJsonReadText(entry, "pos", pos)) continue;
    for (LayoutDivision& division : m_vecDivision) {
      CDuiPanel* pane = division.pane;
      if (!pane || pane->GetName() != paneName) continue;
      double percent = 0;
      int pixels = 0;
      const bool share = ReadShare(pos, percent);
      const bool whole = !share && ReadPixels(pos, pixels);
      if (share && IsShare(percent)) {
        division.position = DuiPositionItem{DuiPositionItem::Percent, FALSE, percent};
        division.pixelPosition = -1;
      } else if (whole && pixels >= 0 && pixels <= LongestPane()) {
        division.pixelPosition = pixels;
      } else {
        // "-1" stands for the skin's size; any other value out of range,
        // or text that is no number, gets it too, since a collapsed or
        // vanished pane would be saved back and shown so at every start.
        if (!whole || pixels != -1)
          DuiSystem::LogEvent(4, u"CDuiLayout %s: the stored size \"%s\" of %s is out of range; the skin's size is used",
                              m_strName.GetString(), pos.GetString(), paneName.GetString());
        division.position = division.skinPosition;
        division.pixelPosition = -1;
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
