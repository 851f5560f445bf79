/*
 * Turns colour text into colour objects and keeps their values in step with the colour centre's
 * scheme. A colour is either a plain value or a reference by key or table id, and GetColor
 * resolves it again when the centre's scheme differs from the one noted last. CColor holds ARGB
 * and CColorRef a COLORREF, with red in the low byte. Each looks in its own table first and falls
 * back to parsing the colour text stored under the key.
 */
#include "dui/core/color_object.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dui/core/control_message.h"
#include "foundation/color_center.h"
#include "foundation/singleton_manager.h"
#include "platform/base/wstring.h"

namespace {

int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Two hex digits at `first`; past the end of the text reads as 0.
int PairAt(const CString& text, int first) {
  if (first >= text.GetLength()) return 0;
  return HexPairToInt(text.GetString() + first, 2);
}

CString TextOf(const CColorCenter& center, const CString& key) {
  const auto it = center.m_mapColorText.find(key);
  return it != center.m_mapColorText.end() ? it->second : CString(u"000000");
}

// Writes out only on a hit. Resolve passes its own value here and uses the result to decide
// whether the text has to be parsed.
template <typename Table>
bool Lookup(const Table& table, int scheme, const CString& key, DWORD& out) {
  const auto entries = table.find(scheme);
  if (entries == table.end()) return false;
  const auto it = entries->second.find(key);
  if (it == entries->second.end()) return false;
  out = static_cast<DWORD>(it->second);
  return true;
}

}  // namespace

int HexPairToInt(LPCWSTR text, int count) {
  if (!text) return 0;
  // Unsigned, so eight digits from 0x80000000 up keep their bits instead of
  // overflowing; the int result is those 32 bits.
  std::uint32_t value = 0;
  // The end of the text just stops the loop, but one bad digit makes the whole result 0: with a
  // count of 2, "F" gives 15 and "1G" gives 0.
  for (int i = 0; i < count && text[i] != 0; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return 0;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return static_cast<int>(value);
}

CColorObject::~CColorObject() = default;

DWORD CColorObject::GetColor() {
  Resolve(FALSE);
  return m_dwValue;
}

CString CColorObject::LookupKey() const {
  // A key wins over an id. An id is looked up under its decimal text, so id 12 and the key "12"
  // name the same entry.
  if (!m_strKey.IsEmpty()) return m_strKey;
  if (m_nId == 0) return CString();
  CString text;
  text.Format(u"%d", m_nId);
  return text;
}

CColor::CColor() : CColorObject(CString(), 0, 0xFFFFFFFFu) {}
CColor::CColor(DWORD argb) : CColorObject(CString(), 0, argb) {}
CColor::CColor(const CString& key) : CColorObject(key, 0, 0xFF000000u) { Resolve(TRUE); }
CColor::CColor(TableId id) : CColorObject(CString(), id.id, 0xFF000000u) { Resolve(TRUE); }
CColor CColor::FromTableId(int id) { return CColor(TableId{id}); }
CColor::~CColor() = default;

void CColor::Resolve(BOOL force) {
  auto center = GetService<CColorCenter>();
  if (!force && center->m_nScheme == m_nScheme) return;
  const CString key = LookupKey();
  if (!key.IsEmpty()) {
    if (!Lookup(center->m_mapArgb, center->m_nScheme, key, m_dwValue))
      m_dwValue = CColorCenter::ParseTableColor(TextOf(*center, key));
  }
  // Noted for plain colours too: they have no key and keep their value, and the next unforced call
  // returns early.
  m_nScheme = center->m_nScheme;
}

CColorRef::CColorRef() : CColorObject(CString(), 0, 0xFFFFFFu) {}
CColorRef::CColorRef(COLORREF color) : CColorObject(CString(), 0, color) {}
CColorRef::CColorRef(const CString& key) : CColorObject(key, 0, 0) { Resolve(TRUE); }
CColorRef::CColorRef(TableId id) : CColorObject(CString(), id.id, 0) { Resolve(TRUE); }
CColorRef CColorRef::FromTableId(int id) { return CColorRef(TableId{id}); }
CColorRef::~CColorRef() = default;

void CColorRef::Resolve(BOOL force) {
  auto center = GetService<CColorCenter>();
  if (!force && center->m_nScheme == m_nScheme) return;
  const CString key = LookupKey();
  if (!key.IsEmpty()) {
    if (!Lookup(center->m_mapColorRef, center->m_nScheme, key, m_dwValue))
      m_dwValue = CColorCenter::ParseTableColorRef(TextOf(*center, key));
  }
  m_nScheme = center->m_nScheme;
}

CColorRef MakeColorRefFromEntry(const CColor& color) {
  // A reference is passed on as a reference, so the new colour still follows the scheme instead of
  // freezing today's value.
  if (!color.GetKey().IsEmpty()) return CColorRef(color.GetKey());
  if (color.GetId() != 0) return CColorRef::FromTableId(color.GetId());
  const DWORD argb = color.GetValue();
  // Drops the alpha and swaps the byte order: 0xFF2786E6 becomes 0x00E68627.
  return CColorRef(static_cast<COLORREF>(RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF)));
}

DWORD ParseHexColor(const CString& text) {
  // Only a length of exactly eight is read with alpha. Any other length is read as red, green and
  // blue from the start, opaque, with missing pairs as 0: "FF80" gives 0xFFFF8000.
  if (text.GetLength() == 8) {
    return (static_cast<DWORD>(PairAt(text, 0)) << 24) | (static_cast<DWORD>(PairAt(text, 2)) << 16) |
           (static_cast<DWORD>(PairAt(text, 4)) << 8) | static_cast<DWORD>(PairAt(text, 6));
  }
  return 0xFF000000u | (static_cast<DWORD>(PairAt(text, 0)) << 16) | (static_cast<DWORD>(PairAt(text, 2)) << 8) |
         static_cast<DWORD>(PairAt(text, 4));
}

CString HexColorText(DWORD argb) {
  CString text;
  // The padding to eight digits matters: ParseHexColor takes the first pair as alpha only at that
  // length.
  text.Format(u"%08X", static_cast<unsigned>(argb));
  return text;
}

// "id:" and "key:" count only at the start of the text: a colour name that
// merely contains them elsewhere must not be read as a table reference.
CColor ParseColor(const CString& text, DWORD defaultArgb) {
  if (text.IsEmpty()) return CColor(defaultArgb);
  CString rest;
  if (DuiTakePrefix(text, u"id:", rest)) return CColor::FromTableId(_wtoi(rest));
  if (DuiTakePrefix(text, u"key:", rest)) return CColor(rest);
  // Tested after the prefixes, so a key may itself contain a comma.
  if (text.Find(u',') < 0) return CColor(ParseHexColor(text));

  std::vector<DWORD> parts;
  int start = 0;
  // The end of the text counts as a last comma, and the "<=" lets a trailing comma yield one more
  // part, read as 0: "1,2," gives 1, 2 and 0.
  while (start <= text.GetLength()) {
    int comma = text.Find(u',', start);
    if (comma < 0) comma = text.GetLength();
    // The mask keeps the low byte rather than clamping, so 256 becomes 0.
    parts.push_back(static_cast<DWORD>(_wtoi(text.Mid(start, comma - start))) & 0xFF);
    start = comma + 1;
  }
  // Two parts are filled up to three, so "10,20" gives 0xFF0A1400. From four parts on the first is
  // the alpha, and parts after the fourth are ignored.
  parts.resize(std::max<std::size_t>(parts.size(), 3), 0);
  if (parts.size() >= 4) return CColor((parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3]);
  return CColor(0xFF000000u | (parts[0] << 16) | (parts[1] << 8) | parts[2]);
}

CColorRef ParseColorRef(const CString& text) {
  CString rest;
  if (DuiTakePrefix(text, u"id:", rest)) return CColorRef::FromTableId(_wtoi(rest));
  if (DuiTakePrefix(text, u"key:", rest)) return CColorRef(rest);
  // Missing pairs read as 0, so empty text gives black; there is no default to pass as in
  // ParseColor.
  return CColorRef(static_cast<COLORREF>(RGB(PairAt(text, 0), PairAt(text, 2), PairAt(text, 4))));
}
