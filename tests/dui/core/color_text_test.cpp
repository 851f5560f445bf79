// Colour text in every form, the colour table look-ups and scheme switches.
#include <gtest/gtest.h>

#include <climits>
#include <type_traits>

#include "dui/core/color_object.h"
#include "foundation/color_center.h"
#include "foundation/singleton_manager.h"

namespace {

// Checks how colour text turns into a colour and how table keys and ids resolve against the colour
// centre. That centre comes from GetService and is shared, so SetUp saves its scheme, selects
// scheme 1 and empties the three maps before a test fills them through Put. TearDown empties the
// maps again and puts the saved scheme back. Many tests read the same colour object twice, because
// the moment at which a key is looked up matters as much as the value found.
class ColorTable : public ::testing::Test {
 protected:
  void SetUp() override {
    center_ = GetService<CColorCenter>();
    saved_scheme_ = center_->m_nScheme;
    center_->m_nScheme = 1;
    center_->m_mapArgb.clear();
    center_->m_mapColorRef.clear();
    center_->m_mapColorText.clear();
  }
  void TearDown() override {
    center_->m_mapArgb.clear();
    center_->m_mapColorRef.clear();
    center_->m_mapColorText.clear();
    center_->m_nScheme = saved_scheme_;
  }
  // The two maps hold independent values, so the caller swaps red and blue by hand: 0xAARRGGBB in
  // the first, 0x00BBGGRR in the second. 0xFF123456 therefore pairs with 0x563412.
  void Put(int scheme, LPCWSTR key, DWORD argb, COLORREF ref) {
    center_->m_mapArgb[scheme][CString(key)] = argb;
    center_->m_mapColorRef[scheme][CString(key)] = ref;
  }
  std::shared_ptr<CColorCenter> center_;
  int saved_scheme_ = 1;
};

// Six hex digits get alpha FF, eight carry alpha first, and three or four comma parts work the
// same way in decimal. A decimal part keeps only its low byte: 256 becomes 00, 300 becomes 2C and
// -1 becomes FF. Missing parts are 0, so "1,2" has no blue.
TEST_F(ColorTable, FixedColourTextForms) {
  const struct {
    const char16_t* text;
    DWORD argb;
  } cases[] = {
      {u"FF0000", 0xFFFF0000},     {u"ff8040", 0xFFFF8040},  {u"80FF0000", 0x80FF0000},
      {u"255,0,0", 0xFFFF0000},    {u"128,255,0,0", 0x80FF0000}, {u"256,0,0", 0xFF000000},
      {u"0,0,1", 0xFF000001},      {u"F", 0xFF0F0000},       {u"GG0000", 0xFF000000},
      {u"1,2", 0xFF010200},        {u"-1,300,20", 0xFFFF2C14},
  };
  for (const auto& c : cases) {
    CColor color = ParseColor(CString(c.text));
    EXPECT_EQ(color.GetColor(), c.argb) << std::u16string(c.text).size();
  }
  // Empty text returns the fallback as it is, alpha 0x12 included.
  EXPECT_EQ(ParseColor(CString(), 0x12345678).GetColor(), 0x12345678u);
}

TEST_F(ColorTable, ColorRefTextIsHexOnly) {
  EXPECT_EQ(ParseColorRef(CString(u"FF0000")).GetColor(), 0x0000FFu);
  EXPECT_EQ(ParseColorRef(CString(u"102030")).GetColor(), 0x302010u);
  EXPECT_EQ(ParseColorRef(CString()).GetColor(), 0u);
  EXPECT_EQ(ParseColorRef(CString(u"zz")).GetColor(), 0u);
}

// The second argument limits how many characters are read; each digit shifts the result left by
// four bits.
TEST_F(ColorTable, HexPairs) {
  EXPECT_EQ(HexPairToInt(u"fF", 2), 255);
  EXPECT_EQ(HexPairToInt(u"A", 2), 10);  // the end stops early
  EXPECT_EQ(HexPairToInt(u"1x", 2), 0);  // any other character gives 0
  EXPECT_EQ(HexPairToInt(nullptr, 2), 0);
  // Eight digits fill all 32 bits; past 0x7FFFFFFF the bits stay as they
  // are (the sanitizer build shows an overflow on the way there).
  EXPECT_EQ(HexPairToInt(u"7fffffff", 8), 0x7FFFFFFF);
  EXPECT_EQ(HexPairToInt(u"80000000", 8), INT_MIN);
  EXPECT_EQ(HexPairToInt(u"FFFFFFFF", 8), -1);
  EXPECT_EQ(HexPairToInt(u"123456789", 9), 0x23456789);  // a ninth digit pushes the first out
  EXPECT_EQ(ParseHexColor(CString(u"80FF0000")), 0x80FF0000u);
}

// Both colours keep their key, so the objects parsed under scheme 1 give the scheme 2 values
// without being parsed again.
TEST_F(ColorTable, KeyFollowsTheSchemeAtTheNextRead) {
  Put(1, u"up", 0xFFFF0000, 0x0000FF);
  Put(2, u"up", 0xFF00FF00, 0x00FF00);
  CColor argb = ParseColor(CString(u"key:up"));
  CColorRef ref = ParseColorRef(CString(u"key:up"));
  EXPECT_EQ(argb.GetColor(), 0xFFFF0000u);
  EXPECT_EQ(ref.GetColor(), 0x0000FFu);
  center_->m_nScheme = 2;
  EXPECT_EQ(argb.GetColor(), 0xFF00FF00u);
  EXPECT_EQ(ref.GetColor(), 0x00FF00u);
}

// Ids have no map of their own: 5 is looked up under the key "5", whether it comes from "id:5" or
// FromTableId.
TEST_F(ColorTable, IdResolvesThroughItsDecimalText) {
  Put(1, u"5", 0xFF123456, 0x563412);
  EXPECT_EQ(ParseColor(CString(u"id:5")).GetColor(), 0xFF123456u);
  EXPECT_EQ(ParseColorRef(CString(u"id:5")).GetColor(), 0x563412u);
  EXPECT_EQ(CColor::FromTableId(5).GetColor(), 0xFF123456u);
  EXPECT_EQ(CColorRef::FromTableId(5).GetColor(), 0x563412u);
}

// A literal such as 0x00808080 is an int: it must neither pass for a table
// id nor compile as one.
static_assert(!std::is_constructible_v<CColor, int> && !std::is_constructible_v<CColorRef, int>);
// Narrower integers are tested apart from int, since they too could convert silently to an
// unsigned colour value.
static_assert(!std::is_constructible_v<CColor, short> && !std::is_constructible_v<CColorRef, char>);

// The table holds a row for this number on purpose: taken as an id, 0x00808080 would come back as
// 0xFF123456.
TEST_F(ColorTable, AlphaBelowHalfIsAFixedColourNotAnId) {
  Put(1, u"8421504", 0xFF123456, 0x563412);  // 0x00808080 as decimal text
  const CColor argb(0x00808080u);
  EXPECT_EQ(argb.GetId(), 0);
  EXPECT_EQ(CColor(argb).GetColor(), 0x00808080u);
  EXPECT_EQ(CColorRef(0x00808080u).GetColor(), 0x00808080u);
}

// A key absent from the scheme maps falls back to the text table, then to black. "FF000080" ends
// with its alpha, so it reads as 0x80FF0000, and the COLORREF form drops the alpha.
TEST_F(ColorTable, MissingKeysReadTheTextTableOrBlack) {
  center_->m_mapColorText[CString(u"warn")] = CString(u"FF000080");  // RRGGBBAA
  EXPECT_EQ(ParseColor(CString(u"key:warn")).GetColor(), 0x80FF0000u);
  EXPECT_EQ(ParseColorRef(CString(u"key:warn")).GetColor(), 0x0000FFu);
  EXPECT_EQ(ParseColor(CString(u"key:nothing")).GetColor(), 0xFF000000u);
  EXPECT_EQ(ParseColorRef(CString(u"key:nothing")).GetColor(), 0u);
  // Table text with alpha last: 80FF0000 is alpha 0, red 0x80, green 0xFF.
  EXPECT_EQ(CColorCenter::ParseTableColor(CString(u"80FF0000")), 0x0080FF00u);
}

TEST_F(ColorTable, ReferencesCountOnlyAtTheStart) {
  Put(1, u"x", 0xFF010203, 0x030201);
  // Neither is a table reference: both read as hexadecimal text.
  EXPECT_EQ(ParseColor(CString(u"abkey:x")).GetKey(), CString());
  EXPECT_EQ(ParseColor(CString(u"00id:5")).GetId(), 0);
  EXPECT_EQ(ParseColorRef(CString(u"zkey:x")).GetKey(), CString());
  EXPECT_EQ(ParseColor(CString(u"key:x")).GetKey(), CString(u"x"));
}

// A resolved value is kept while the scheme stays the same, so a replaced row goes unnoticed until
// Resolve(TRUE) forces a new look-up.
TEST_F(ColorTable, ReloadWithoutSchemeChangeKeepsResolvedValues) {
  Put(1, u"k", 0xFF111111, 0x111111);
  CColor color(CString(u"k"));
  EXPECT_EQ(color.GetColor(), 0xFF111111u);
  Put(1, u"k", 0xFF222222, 0x222222);
  EXPECT_EQ(color.GetColor(), 0xFF111111u);
  color.Resolve(TRUE);
  EXPECT_EQ(color.GetColor(), 0xFF222222u);
}

// For a keyed colour the result comes from the COLORREF map, 0x332211, and is not converted from
// the ARGB value 0xFF111111. A fixed colour is converted: 0x80102030 loses its alpha and becomes
// 0x302010.
TEST_F(ColorTable, ColorRefFromEntry) {
  Put(1, u"k", 0xFF111111, 0x332211);
  EXPECT_EQ(MakeColorRefFromEntry(CColor(CString(u"k"))).GetColor(), 0x332211u);
  EXPECT_EQ(MakeColorRefFromEntry(CColor(0x80102030u)).GetColor(), 0x302010u);
  CColor copy;
  copy = CColor(CString(u"k"));
  EXPECT_EQ(copy.GetKey(), CString(u"k"));
}

}  // namespace
