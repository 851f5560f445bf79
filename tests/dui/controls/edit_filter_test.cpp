// The edit's typing filters as pure rules: the price rules at their limits,
// whole-character tests (Chinese characters whose low byte is a digit, a
// letter or "."; a surrogate pair as one character), the auction step, and
// insertions offered character by character as if typed.
#include "dui/controls/edit_filter.h"

#include <gtest/gtest.h>

#include "platform/base/utf.h"
#include "platform/user/user.h"

namespace {

std::string Narrow(const CString& text) { return platform::Utf16ToUtf8(text.View()); }

TEST(EditFilter, TypedCharacterTable) {
  const struct {
    const char* filter;
    const char16_t* text;
    int caret;
    char32_t ch;
    bool ctrl;
    bool accepted;
  } rows[] = {
      // "floatD"
      {"floatD", u"0", 1, U'1', false, false},       // nothing after a lone 0
      {"floatD", u"0", 1, U'.', false, false},
      {"floatD", u"12345", 5, U'.', false, true},    // "." at the end
      {"floatD", u"12345", 5, U'6', false, false},   // no sixth digit
      {"floatD", u"1234", 4, U'5', false, true},
      {"floatD", u"123456", 6, U'7', false, true},   // "not exactly 5 long", kept as it is
      {"floatD", u"1.25", 4, U'3', false, false},    // no third decimal
      {"floatD", u"1.2", 3, U'5', false, true},
      {"floatD", u"12345", 2, U'.', false, false},   // 3 characters would follow the "."
      {"floatD", u"123", 1, U'.', false, true},
      {"floatD", u"1.2", 1, U'.', false, false},     // one "." only
      {"floatD", u"1234.5", 2, U'9', false, true},   // before the "." while it stands below 5
      {"floatD", u"12345.5", 2, U'9', false, false},
      {"floatD", u"12", -1, U'3', false, false},     // typing over a selection
      {"floatD", u"", 0, U'a', false, false},
      {"floatD", u"12", 2, 8, false, true},          // Backspace is never filtered
      // "trade_price"
      {"trade_price", u"0", 1, U'.', false, true},   // no rule about 0
      {"trade_price", u"0.123", 5, U'4', false, true},
      {"trade_price", u"0.1234", 6, U'5', false, false},
      {"trade_price", u"1234", 0, U'.', false, true},
      {"trade_price", u"12345", 0, U'.', false, false},
      {"trade_price", u"12", -1, U'3', false, false},
      // "number"
      {"number", u"", 0, U'7', false, true},
      {"number", u"", 0, U'-', false, false},
      {"number", u"", 0, U'\x16', false, false},
      // "specialchar"
      {"specialchar", u"", 0, U'-', false, false},
      {"specialchar", u"", 0, U'-', true, true},     // anything while Ctrl is held
      {"specialchar", u"", 0, U'z', false, true},
      {"specialchar", u"", 0, U'9', false, true},
      // Whole characters: the low byte of these is "1", "A" and ".".
      {"number", u"", 0, U'\u4E31', false, false},
      {"floatD", u"1", 1, U'\u4E31', false, false},
      {"trade_price", u"1", 1, U'\u5C2E', false, false},
      {"specialchar", u"", 0, U'\u4E41', false, false},
      {"number", u"", 0, U'\uFF11', false, false},   // a full-width digit is not "0"-"9"
      {"specialchar", u"", 0, U'\U00020031', false, false},
  };
  for (const auto& row : rows) {
    const int filter = EditFilterFromName(CString(platform::Utf8ToUtf16(row.filter)));
    ASSERT_GT(filter, 0) << row.filter;
    EXPECT_EQ(EditFilterAccepts(filter, row.text, row.caret, row.ch, row.ctrl), row.accepted)
        << row.filter << " text " << Narrow(row.text) << " caret " << row.caret << " char " << static_cast<unsigned>(row.ch);
  }
  EXPECT_EQ(EditFilterFromName(u"Number"), -1);
  EXPECT_EQ(EditFilterFromName(u""), -1);
}

TEST(EditFilter, AuctionKinds) {
  const struct {
    const char16_t* kind;
    const char16_t* text;
    char32_t ch;
    bool accepted;
  } rows[] = {
      {u"float", u"", U'5', true},     {u"float", u"", U'.', true},      {u"float", u"1.", U'.', false},
      {u"float", u"", 8, true},        {u"float", u"", 16, true},        {u"float", u"", 22, false},
      {u"float", u"", U'a', false},    {u"float", u"", U'\u4E31', false}, {u"uint", u"", U'.', false},
      {u"uint", u"", U'0', true},      {u"uint", u"", 16, true},         {u"other", u"", U'a', true},
  };
  for (const auto& row : rows)
    EXPECT_EQ(AuctionKindAccepts(row.kind, row.text, row.ch), row.accepted)
        << Narrow(row.kind) << " " << static_cast<unsigned>(row.ch);
}

TEST(EditFilter, InsertionsAreOfferedCharacterByCharacter) {
  const struct {
    const char16_t* text;
    int selStart, selEnd;
    const char16_t* insert;
    const char* filter;
    const char16_t* auction;
    const char16_t* kept;
  } rows[] = {
      {u"", 0, 0, u"12.345", "floatD", u"", u"12.34"},           // the third decimal is dropped
      {u"", 0, 0, u"0.12345", "trade_price", u"", u"0.1234"},
      {u"", 0, 0, u"1\u4E312\u5C2E3", "floatD", u"", u"123"},    // Chinese units dropped, digits kept
      {u"", 0, 0, u"12345678", "floatD", u"", u"12345"},         // the length rule as the text grows
      {u"", 0, 0, u"00", "floatD", u"", u"0"},                   // nothing after a lone 0
      {u"99", 0, 2, u"5", "floatD", u"", u""},                   // over a selection: refused
      {u"99", 0, 2, u"5", "number", u"", u"5"},
      {u"", 0, 0, u"a-b_c9", "specialchar", u"", u"abc9"},
      {u"", 0, 0, u"x\U00020031y", "specialchar", u"", u"xy"},  // a pair is one character
      {u"", 0, 0, u"1.2.3", "", u"float", u"1.23"},              // the auction step comes first
      {u"", 0, 0, u"1.2a", "trade_price", u"uint", u"12"},
      {u"ab", 1, 1, u"\u4E2D\u6587", "", u"", u"\u4E2D\u6587"},  // no filter: all kept
  };
  for (const auto& row : rows) {
    const int filter = row.filter[0] ? EditFilterFromName(CString(platform::Utf8ToUtf16(row.filter))) : 0;
    EXPECT_EQ(Narrow(FilterInsertion(row.text, row.selStart, row.selEnd, row.insert, filter, row.auction, false)),
              Narrow(row.kept))
        << Narrow(row.insert) << " " << row.filter;
  }
}

TEST(EditFilter, FloatDGuardKeepsTheDotOfLongTexts) {
  const struct {
    UINT key;
    const char16_t* text;
    int selStart, selEnd;
    bool swallowed;
  } rows[] = {
      {VK_BACK, u"12345.6", 6, 6, true},    {VK_BACK, u"1234.56", 5, 5, true},
      {VK_BACK, u"123.45", 4, 4, false},    // 6 characters: not longer than 6
      {VK_BACK, u"12345.6", 7, 7, false},   {VK_BACK, u"12345.6", 5, 6, false},  // a selection
      {VK_DELETE, u"12345.6", 5, 5, true},  {VK_DELETE, u"12345.6", 6, 6, false},
      {VK_DELETE, u".123456", 0, 0, false}, // caret 0
      {'A', u"12345.6", 6, 6, false},
  };
  for (const auto& row : rows)
    EXPECT_EQ(FloatDKeyRemovesDot(row.key, row.text, row.selStart, row.selEnd), row.swallowed)
        << row.key << " " << Narrow(row.text) << " " << row.selStart;
}

}  // namespace
