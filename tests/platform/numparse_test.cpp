/*
 * Feeds tables of text to the UTF-16 number parsers and compares the values, then checks number
 * formatting and the wide string functions against fixed results. A row pairs an input with its
 * expected result, and one loop sends it through one or more functions, so a new case is usually
 * one new row. The parsing tests also pin down clamping, errno and where parsing stops. State
 * shared through the process, errno and the locale, is set just before use or put back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <string>

#include "platform/base/wstring.h"

namespace {

struct IntCase {
  const char16_t* text;
  // Wide enough for the 64-bit rows, so the int and 64-bit tables can share this type.
  long long value;
};

TEST(NumParse, WtoiFollowsTheWindowsCrt) {
  const IntCase cases[] = {
      {u" 12ab", 12},
      {u"\t\r\n 7", 7},
      {u"\u30008", 8},  // ideographic space counts as white space
      {u"-0", 0},
      {u"+7", 7},
      {u"-15", -15},
      {u"", 0},
      {u"abc", 0},
      {u"- 5", 0},
      {u"+-5", 0},
      {u"0x1A", 0},
      {u"007", 7},
      {u"1 2", 1},
      {u"2147483647", INT_MAX},
      {u"2147483648", INT_MAX},
      {u"-2147483648", INT_MIN},
      {u"-99999999999999999999", INT_MIN},
      {u"１２", 0},  // full-width digits are not digits here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_wtoi(c.text), c.value) << std::u16string(c.text).size();
    // On 64-bit Linux a plain long could hold 2147483648, but that row expects INT_MAX, as with
    // the 32-bit long of Windows.
    EXPECT_EQ(_wtol(c.text), c.value);
    // The narrow form follows the same rules on the same (ASCII) text.
    const std::u16string wide(c.text);
    // Rows with wider characters are skipped because narrowing would change them: U+3000 would be
    // cut to a zero byte and end the string.
    if (std::all_of(wide.begin(), wide.end(), [](char16_t ch) { return ch < 0x80; })) {
      const std::string narrow(wide.begin(), wide.end());
      EXPECT_EQ(platform::Atoi(narrow.c_str()), c.value) << narrow;
    }
  }
  EXPECT_EQ(_wtoi(nullptr), 0);
  EXPECT_EQ(platform::Atoi(nullptr), 0);
  EXPECT_EQ(platform::Atoi(" 12\xA4\xA4"), 12);  // a CP950 byte ends the number
  errno = 0;
  _wtoi(u"99999999999");
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  // This is -2^32, whose low 32 bits are zero, so a result of INT_MIN shows clamping and not
  // wrapping.
  EXPECT_EQ(platform::Atoi("-4294967296"), INT_MIN);
  EXPECT_EQ(errno, ERANGE);
  // A success does not reset errno, so the ERANGE from the call before must be cleared to show
  // that INT_MAX itself is in range.
  errno = 0;
  EXPECT_EQ(platform::Atoi("2147483647"), INT_MAX);
  EXPECT_EQ(errno, 0);
}

TEST(NumParse, Wtoi64AndStrtol) {
  const IntCase cases64[] = {
      {u"9223372036854775807", LLONG_MAX},
      {u"9223372036854775808", LLONG_MAX},
      {u"-9223372036854775808", LLONG_MIN},
      {u" -123456789012x", -123456789012LL},
      {u"", 0},
  };
  for (const auto& c : cases64) EXPECT_EQ(_wtoi64(c.text), c.value);
  EXPECT_EQ(_atoi64(" -123456789012x"), -123456789012LL);
  EXPECT_EQ(_atoi64("99999999999999999999"), LLONG_MAX);

  struct EndCase {
    const char16_t* text;
    int base;
    long long value;
    // Code units from the start of the text to the end pointer, leading spaces included: "  0x1Fz"
    // gives 2 + 4 = 6. "0x" gives 1, since without a hex digit only the "0" is a number. When
    // nothing is parsed, as in "  ", the end pointer goes back to the start.
    int consumed;
  };
  const EndCase ends[] = {
      {u"  0x1Fz", 0, 31, 6},  {u"0x", 0, 0, 1},    {u"0x", 16, 0, 1},   {u"017", 0, 15, 3},
      {u"-12", 10, -12, 3},    {u"zz", 36, 1295, 2}, {u"x", 10, 0, 0},    {u"  ", 10, 0, 0},
      {u"99999999999", 10, INT32_MAX, 11},
  };
  for (const auto& c : ends) {
    WCHAR* end = nullptr;
    EXPECT_EQ(wcstol(c.text, &end, c.base), c.value) << c.consumed;
    EXPECT_EQ(end - c.text, c.consumed);
  }
  WCHAR* end = nullptr;
  // The minus sign is accepted and the value negated in 32 bits, even where long has 64.
  EXPECT_EQ(wcstoul(u"-1", &end, 10), 0xFFFFFFFFu);
  EXPECT_EQ(_wcstoi64(u"7fffffffffffffff", &end, 16), LLONG_MAX);
  EXPECT_EQ(_wcstoui64(u"18446744073709551615", &end, 10), ULLONG_MAX);
  EXPECT_EQ(wcstol(u"12", &end, 1), 0);  // invalid base
}

TEST(NumParse, WtofIgnoresTheProcessLocale) {
  struct FloatCase {
    const char16_t* text;
    double value;
  };
  const FloatCase cases[] = {
      {u"3.5", 3.5},    {u"  -2.25e2xyz", -225.0}, {u"1,5", 1.0}, {u"", 0.0},
      {u"abc", 0.0},    {u".5", 0.5},              {u"+1e-3", 0.001},
      {u"12.30元", 12.3},
  };
  // A locale with a decimal comma must not change the result.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(_wtof(c.text), c.value);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_TRUE(std::isinf(_wtof(u"inf")));
  EXPECT_EQ(_wtof(nullptr), 0.0);
}

TEST(NumParse, StrToIntW) {
  // Overflow differs from _wtoi here: 4294967297 is 2^32 + 1 and gives 1, not INT_MAX.
  const IntCase cases[] = {
      {u"123", 123}, {u"-45", -45}, {u"  9x", 9}, {u"", 0}, {u"x9", 0}, {u"0x10", 0},
      {u"4294967297", 1},  // wraps like shlwapi
  };
  for (const auto& c : cases) EXPECT_EQ(StrToIntW(c.text), c.value);
}

TEST(NumParse, NumbersToText) {
  WCHAR buf[70];
  EXPECT_EQ(std::u16string(_itow(-123, buf, 10)), u"-123");
  // Only base 10 writes a minus sign; other bases show the 32-bit two's complement pattern, eight
  // digits for -1.
  EXPECT_EQ(std::u16string(_itow(-1, buf, 16)), u"ffffffff");
  EXPECT_EQ(std::u16string(_itow(INT_MIN, buf, 10)), u"-2147483648");
  EXPECT_EQ(std::u16string(_ltow(255, buf, 2)), u"11111111");
  EXPECT_EQ(std::u16string(_i64tow(LLONG_MIN, buf, 10)), u"-9223372036854775808");
  EXPECT_EQ(std::u16string(_ui64tow(ULLONG_MAX, buf, 16)), u"ffffffffffffffff");

  // "123" and its NUL fill the buffer exactly. "1234" needs five units, and the failure must leave
  // an empty string, not the first digits.
  WCHAR small[4];
  EXPECT_EQ(_itow_s(123, small, 4, 10), 0);
  EXPECT_EQ(std::u16string(small), u"123");
  EXPECT_EQ(_itow_s(1234, small, 4, 10), ERANGE);
  EXPECT_EQ(small[0], u'\0');
  EXPECT_EQ(_itow_s(1, small, 4, 1), EINVAL);
  EXPECT_EQ(_itow_s(1, nullptr, 4, 10), EINVAL);
}

TEST(NumParse, WideStringFunctions) {
  WCHAR buf[16];
  EXPECT_EQ(lstrlenW(u"中文ab"), 4);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  lstrcpyW(buf, u"abc");
  lstrcatW(buf, u"def");
  EXPECT_EQ(std::u16string(buf), u"abcdef");
  lstrcpynW(buf, u"123456", 4);
  EXPECT_EQ(std::u16string(buf), u"123");
  EXPECT_EQ(lstrcpyW(nullptr, u"x"), nullptr);

  struct Cmp {
    const char16_t* a;
    const char16_t* b;
    int lstrcmp;
    int lstrcmpi;
  };
  // The order is that of words, not of code units: "a" comes before "B" although B has the smaller
  // code, and case decides only between otherwise equal texts, lower case first.
  const Cmp cmps[] = {
      {u"abc", u"abc", 0, 0},   {u"a", u"B", -1, -1},  {u"a", u"A", -1, 0},
      {u"B", u"a", 1, 1},       {u"1", u"a", -1, -1},  {u"_", u"1", -1, -1},
      {u"ab", u"abc", -1, -1},  {u"中", u"文", -1, -1}, {u"ÄB", u"äb", 1, 0},
  };
  for (const auto& c : cmps) {
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.lstrcmp) << std::u16string(c.a).size();
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.lstrcmpi);
    // Swapping the arguments must flip the sign, or sorting with this function would be
    // inconsistent.
    EXPECT_EQ(lstrcmpW(c.b, c.a), -c.lstrcmp);
  }
  EXPECT_EQ(lstrcmpW(nullptr, u"a"), -1);
  EXPECT_EQ(lstrcmpiW(nullptr, nullptr), 0);

  EXPECT_EQ(_wcsicmp(u"Hello", u"hELLO"), 0);
  EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
  // "e" (0x65) is above "^" (0x5E), but "E" (0x45) is below it, so folding to upper case would
  // turn the sign around.
  EXPECT_GT(_wcsicmp(u"ABCDE", u"ABCD^"), 0);  // folded to lower case, then compared
  EXPECT_EQ(_wcsnicmp(u"ABCx", u"abcy", 3), 0);
  EXPECT_EQ(_wcsicmp(nullptr, u"a"), _NLSCMPERROR);
  EXPECT_EQ(platform::ToLowerChar(u'Ω'), u'ω');
  EXPECT_EQ(platform::ToUpperChar(u'ｚ'), u'Ｚ');
  EXPECT_EQ(platform::ToUpperChar(u'中'), u'中');
}

}  // namespace
