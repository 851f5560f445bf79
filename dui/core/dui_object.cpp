/*
 * Holds what skin objects have in common (id, name, tag, rectangles) and the parsers for
 * positions, corners and hot keys in skin text. Ids come from one process-wide registry under one
 * mutex: NextObjectId and NextControlId only propose a number, and SetID holds it until the object
 * changes it or dies. Load feeds the XML attributes to SetAttribute, "pos" last, and then calls
 * OnInit. ParsePositionList splits position text into items, which PositionItemToPixel turns into
 * coordinates between two edges.
 */
#include "dui/core/dui_object.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "dui/core/dui_dpi.h"
#include "dui/core/dui_xml.h"
#include "platform/base/wstring.h"

namespace {

// Ids held by live objects, with their counts (skins may repeat ids).
struct IdRegistry {
  // Guards the counts and both sequences. Hold, Drop and Take do not lock it themselves, so their
  // caller must.
  std::mutex mutex;
  std::unordered_map<UINT, int> live;
  UINT nextObject = kObjectFirst;
  UINT nextControl = kControlFirst;

  // Controls: 1000 upward, after 20000 again from 10000. Other objects
  // (dialogs, popups) count above that range.
  static constexpr UINT kControlFirst = 1000;
  // This id is handed out too; the sequence then goes on at 10000, so 1000 to 9999 are given only
  // on the first pass.
  static constexpr UINT kControlLast = 20000;
  static constexpr UINT kControlWrap = 10000;
  static constexpr UINT kObjectFirst = 20001;
  static constexpr UINT kObjectLast = 0x7FFFFFFF;

  void Hold(UINT id) {
    if (id != 0) ++live[id];
  }
  void Drop(UINT id) {
    if (id == 0) return;
    auto it = live.find(id);
    if (it != live.end() && --it->second <= 0) live.erase(it);
  }
  // The next id of a sequence that is not held; gives up after one full
  // round (every id of the range in use) and hands out the next one anyway.
  UINT Take(UINT& next, UINT first, UINT last, UINT wrap) {
    const std::uint64_t range = static_cast<std::uint64_t>(last) - first + 1;
    UINT id = next;
    for (std::uint64_t tries = 0; tries < range; ++tries) {
      id = next;
      // The sequence moves on although nothing is held yet, so two calls in a row give different
      // numbers even before SetID runs.
      next = next >= last ? wrap : next + 1;
      if (!live.contains(id)) break;
    }
    return id;
  }
};

IdRegistry& Registry() {
  static IdRegistry* registry = new IdRegistry;  // outlives static objects
  return *registry;
}

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Skin numbers are bounded so that integer conversion never overflows.
double BoundNumber(double value) {
  if (!std::isfinite(value)) return 0;
  return std::clamp(value, -1.0e7, 1.0e7);
}

int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

// Reads one item and returns the start of the next, or null after the last. "|-10,5" gives a
// centre item with farEdge set and number 10, and returns "5". Blanks are skipped only in front of
// the item, and whatever follows the number is passed over up to the comma, so "12px" reads as 12.
LPCWSTR ParsePositionItem(LPCWSTR text, DuiPositionItem& item) {
  item = DuiPositionItem{};
  if (!text) return nullptr;
  while (*text && IsBlank(*text)) ++text;
  if (*text == u'|') {
    item.kind = DuiPositionItem::Centre;
    ++text;
  } else if (*text == u'%') {
    item.kind = DuiPositionItem::Percent;
    ++text;
  }
  if (*text == u'-') {
    item.farEdge = TRUE;
    ++text;
  }
  // Only a plain decimal number: no sign (the far-edge mark took it), no
  // hexadecimal, infinity or nan forms that wcstod would also read.
  LPCWSTR p = text;
  double value = 0;
  while (*p >= u'0' && *p <= u'9') value = value * 10 + (*p++ - u'0');
  if (*p == u'.') {
    ++p;
    double scale = 0.1;
    while (*p >= u'0' && *p <= u'9') {
      value += (*p++ - u'0') * scale;
      scale /= 10;
    }
  }
  item.number = BoundNumber(value);
  while (*p && *p != u',') ++p;
  return *p == u',' ? p + 1 : nullptr;
}

// Returns how many items were filled; the others are left as they were, and a fifth item is
// ignored. An empty text still fills one item with the number 0, as does the end after a closing
// comma.
int ParsePositionList(const CString& text, DuiPositionItem items[4]) {
  int count = 0;
  LPCWSTR p = text.GetString();
  while (p && count < 4) p = ParsePositionItem(p, items[count++]);
  return count;
}

// Between the edges 100 and 300, "%50" gives 100 + 200 * 50 / 100 = 200 and "|-10" gives 100 - 10
// + 100 = 190. A plain "-10" gives 300 - 10 = 290 if DuiDpiScale leaves the 10 unchanged.
int PositionItemToPixel(const DuiPositionItem& item, int nearEdge, int farEdge) {
  const double number = BoundNumber(item.number);
  const std::int64_t span = static_cast<std::int64_t>(farEdge) - nearEdge;
  switch (item.kind) {
    case DuiPositionItem::Centre: {
      std::int64_t n = static_cast<std::int64_t>(number);
      if (item.farEdge) n = -n;
      return ClampToInt(nearEdge + n + span / 2);
    }
    case DuiPositionItem::Percent: {
      const std::int64_t value = nearEdge + static_cast<std::int64_t>(static_cast<double>(span) * number / 100.0);
      return ClampToInt(std::min<std::int64_t>(value, farEdge));
    }
    default: {
      int n = static_cast<int>(number);
      DuiDpiScale(n);
      return ClampToInt(item.farEdge ? static_cast<std::int64_t>(farEdge) - n : static_cast<std::int64_t>(nearEdge) + n);
    }
  }
}

// Adds one bit for each corner named: "topleft" and "bottomright" give 1 | 8 = 9. A repeated word
// changes nothing and an unknown one is ignored.
int ParseCornerFlags(const CString& text) {
  int flags = 0;
  DuiForEachBarWord(text, [&flags](const CString& word) {
    if (word == u"topleft") flags |= 1;
    else if (word == u"topright") flags |= 2;
    else if (word == u"bottomleft") flags |= 4;
    else if (word == u"bottomright") flags |= 8;
  });
  return flags;
}

// "Ctrl + F5" gives key 116 and modifier 0x11; case and the blanks around either word do not
// matter.
void ParseHotKey(const CString& text, UINT& key, UINT& modifier) {
  key = 0;
  modifier = 0;
  CString upper = text;
  upper.Trim();
  upper.MakeUpper();
  CString keyWord = upper;
  CString modifierWord;
  const int plus = upper.Find(u'+');
  if (plus >= 0) {
    modifierWord = upper.Left(plus);
    modifierWord.Trim();
    keyWord = upper.Mid(plus + 1);
    keyWord.Trim();
  }
  // Returns before the modifier is looked at, so "CTRL+" leaves both values 0.
  if (keyWord.IsEmpty()) return;

  // These are Windows virtual key codes, not bits, so at most one modifier is reported.
  if (modifierWord == u"CTRL") modifier = 0x11;
  else if (modifierWord == u"ALT") modifier = 0x12;
  else if (modifierWord == u"SHIFT") modifier = 0x10;

  static const struct {
    const char16_t* word;
    UINT code;
  } kKeys[] = {
      {u"RETURN", 13}, {u"ESC", 27},     {u"BACK", 8},      {u"TAB", 9},       {u"SPACE", 32},
      {u"PRIOR", 33},  {u"NEXT", 34},    {u"END", 35},      {u"HOME", 36},     {u"LEFT", 37},
      {u"UP", 38},     {u"RIGHT", 39},   {u"DOWN", 40},     {u"SELECT", 41},   {u"PRINT", 42},
      {u"INSERT", 45}, {u"DELETE", 46},  {u"F1", 112},      {u"F2", 113},      {u"F3", 114},
      {u"F4", 115},    {u"F5", 116},     {u"F6", 117},      {u"F7", 118},      {u"F8", 119},
      {u"F9", 120},    {u"F10", 121},    {u"F11", 122},     {u"F12", 123},
  };
  for (const auto& entry : kKeys) {
    if (keyWord == entry.word) {
      key = entry.code;
      return;
    }
  }
  // Letters and digits are their own virtual key codes: "A" gives 65.
  const WCHAR first = keyWord[0];
  if ((first >= u'0' && first <= u'9') || (first >= u'A' && first <= u'Z')) key = first;
}

CDuiObject::CDuiObject() : m_mapAttributes(10) {
  // NextObjectId has released the registry's mutex before SetID takes it; std::mutex is not
  // recursive, so the two must not nest.
  SetID(NextObjectId());
  RegisterAttributes();
}

CDuiObject::CDuiObject(NoAutomaticId) : m_mapAttributes(10) { RegisterAttributes(); }

CDuiObject::~CDuiObject() {
  RevokeWeakRefs();
  IdRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.Drop(m_uID);
}

void CDuiObject::SetID(UINT id) {
  IdRegistry& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.Drop(m_uID);
  m_uID = id;
  registry.Hold(id);
}

UINT CDuiObject::NextObjectId() {
  IdRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  return r.Take(r.nextObject, IdRegistry::kObjectFirst, IdRegistry::kObjectLast, IdRegistry::kObjectFirst);
}

UINT CDuiObject::NextControlId() {
  IdRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  return r.Take(r.nextControl, IdRegistry::kControlFirst, IdRegistry::kControlLast, IdRegistry::kControlWrap);
}

void CDuiObject::ResetIdCountersForTests() {
  IdRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  // Only the sequences start over; ids of live objects stay held, and Take skips them.
  r.nextObject = IdRegistry::kObjectFirst;
  r.nextControl = IdRegistry::kControlFirst;
}

BOOL CDuiObject::MatchClassName(LPCWSTR) { return FALSE; }
LPCWSTR CDuiObject::GetClassName() { return nullptr; }
LPCWSTR CDuiObject::GetBaseClassName() { return nullptr; }
void CDuiObject::SetTag(const CString& tag) { m_strTag = tag; }
CString CDuiObject::GetTag() { return m_strTag; }
LRESULT CDuiObject::OnBaseMessage(UINT, UINT, WPARAM, LPARAM) { return 0; }
LRESULT CDuiObject::InvalidateRect(LPCRECT, BOOL, CControlBase*) { return 0; }

HRESULT CDuiObject::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  static constexpr DuiAttribute<CDuiObject> kAttributes[] = {
      {u"id", [](CDuiObject& self, const CString& text, BOOL) { self.SetID(static_cast<UINT>(_wtoi(text))); },
       DuiResult::One},
      {u"name", DuiTextField<&CDuiObject::m_strName>, DuiResult::One},
  };
  return DuiApplyAttribute(*this, kAttributes, name, value, loading);
}

void CDuiObject::RegisterAttributes() {
  m_mapAttributes.SetAt(u"id", nullptr);
  m_mapAttributes.SetAt(u"name", nullptr);
}

BOOL CDuiObject::Load(const DuiXmlNode& node) {
  CString position;
  for (DuiXmlAttribute attribute = node.FirstAttribute(); attribute.IsValid(); attribute = attribute.Next()) {
    const CString name = attribute.GetName();
    if (name == u"pos") {
      position = attribute.GetValue();
      continue;
    }
    // The result is not looked at, so an attribute that is not accepted does not stop the load.
    SetAttribute(name, attribute.GetValue(), TRUE);
  }
  // Position last: it depends on "width", "height" and the rest.
  if (!position.IsEmpty()) SetAttribute(u"pos", position, TRUE);
  // Comes after the attributes, so initialisation can rely on the node's values being applied.
  OnInit();
  return TRUE;
}

BOOL CDuiObject::OnInit() { return TRUE; }
void CDuiObject::SetRect(const CRect& rect) { m_rc = rect; }
CRect CDuiObject::GetRect() { return m_rc; }
void CDuiObject::SetLayoutRect(const CRect& rect) { m_rcLayout = rect; }
CRect CDuiObject::GetLayoutRect() { return m_rcLayout; }
