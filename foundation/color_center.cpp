/*
 * Fills the colour maps from the colour query and turns table text into colour values. The
 * constructor runs the load, which parses both scheme texts of a row twice, once as a COLORREF and
 * once as an ARGB number. The outer map key is the scheme number, 1 or 2.
 */
#include "foundation/color_center.h"

#include "foundation/query_tables.h"
#include "foundation/singleton_manager.h"

namespace {

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Up to two hex digits from `first`; the end of the text stops early, any
// other character makes the pair 0.
int HexPair(std::u16string_view text, std::size_t first) {
  int value = 0;
  // A lone last digit counts as the low one: "F" gives 15, not 240.
  for (std::size_t i = first; i < first + 2 && i < text.size(); ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return 0;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

CColorCenter::CColorCenter() { LoadColors(); }

DWORD CColorCenter::ParseTableColor(const CString& text) {
  const std::u16string_view view = text.View();
  std::size_t i = 0;
  while (i < view.size() && (view[i] == u' ' || view[i] == u'\t')) ++i;
  std::uint64_t number = 0;
  for (; i < view.size() && HexValue(view[i]) >= 0; ++i) {
    number = number * 16 + static_cast<std::uint64_t>(HexValue(view[i]));
    // Clamping after each digit also keeps the 64-bit product from overflowing, however long the
    // text is.
    if (number > 0xFFFFFFFFu) number = 0xFFFFFFFFu;  // the stream saturates
  }
  const auto value = static_cast<DWORD>(number);
  // The alpha byte moves from the end to the top: "FF8040C0" becomes 0xC0FF8040. Other lengths
  // come out opaque: "FF8040" becomes 0xFFFF8040.
  if (view.size() == 8) return ((value & 0xFF) << 24) | (value >> 8);
  return 0xFF000000u | (value & 0x00FFFFFFu);
}

COLORREF CColorCenter::ParseTableColorRef(const CString& text) {
  const std::u16string_view view = text.View();
  if (view.empty()) return 0;
  return RGB(HexPair(view, 0), HexPair(view, 2), HexPair(view, 4));
}

void CColorCenter::LoadColors() {
  m_mapColorRef.clear();
  m_mapArgb.clear();
  auto query = GetService<dbquery::CDBQueryManager>()->GetColorQuery();
  // The maps are already cleared here, so without a query they stay empty.
  if (!query) return;
  for (const auto& [id, row] : query->m_mapRows) {
    CString idText;
    idText.Format(u"%u", id);
    for (const CString& key : {row.name, idText}) {
      m_mapColorRef[1].emplace(key, ParseTableColorRef(row.scheme1));
      m_mapColorRef[2].emplace(key, ParseTableColorRef(row.scheme2));
      m_mapArgb[1].emplace(key, ParseTableColor(row.scheme1));
      m_mapArgb[2].emplace(key, ParseTableColor(row.scheme2));
    }
  }
}
