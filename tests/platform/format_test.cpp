/*
 * Checks printf-style formatting under Windows rules, for 16-bit and narrow text. The tests start
 * with the plain functions that return a string, go on to CString and a wrapper that forwards
 * packed arguments, and end with the C runtime calls that write into a caller's buffer. Arguments
 * carry their types along, so a mismatch between conversion and argument is converted or printed
 * as nothing instead of misreading memory.
 */
#include "platform/base/wformat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "platform/base/wstring.h"
#include "platform/mfc/cstring.h"

namespace {

using platform::FormatW;
using platform::FormatA;

// One finished result beside the text expected; got is computed while the table is being built.
struct Row {
  std::u16string got;
  std::u16string want;
};

TEST(Format, WindowsRulesForWideFormats) {
  // Typed null pointers, so that wide and narrow strings are both tried as null, next to a bare
  // nullptr.
  const char16_t* nullWide = nullptr;
  const char* nullNarrow = nullptr;
  const CString name(u"台積電");
  const CStringA ascii("2330");
  // Narrow integers wrap: 70000 as %hd is 70000 - 65536 = 4464, and 300 as %hhd is 300 - 256 = 44.
  // A negative width taken from an argument means left alignment in its absolute value, so -4
  // gives 7 and three spaces. The argument's own type decides how it is read: 2 under %.2f becomes
  // 2.00 and 2.9 under %d becomes 2. A missing argument prints nothing, an unknown conversion is
  // copied as written, and %n writes nothing but uses up its argument.
  const Row rows[] = {
      // Strings: %s wide, %S narrow (code page 950), h/l modifiers.
      {FormatW(u"[%s]", u"中文"), u"[中文]"},
      {FormatW(u"[%S]", "\xa4\xa4\xa4\xe5"), u"[中文]"},
      {FormatW(u"[%hs|%ls]", "ab", u"cd"), u"[ab|cd]"},
      {FormatW(u"%s=%s", name, ascii), u"台積電=2330"},
      {FormatW(u"[%5s|%-5s|%.2s|%5.1s]", u"ab", u"ab", u"abcd", u"xyz"), u"[   ab|ab   |ab|    x]"},
      {FormatW(u"%s|%S|%s", nullWide, nullNarrow, nullptr), u"(null)|(null)|(null)"},
      // A narrow string given to %s is converted, never read as wide.
      {FormatW(u"%s", "plain"), u"plain"},
      {FormatW(u"%S|%s", CW2A(u"中文"), CA2W("\xa4\xa4")), u"中文|中"},
      // Characters.
      {FormatW(u"%c%c%C", u'中', u'A', 'b'), u"中Ab"},
      {FormatW(u"[%3c]", u'x'), u"[  x]"},
      // Integers.
      {FormatW(u"%d|%i|%u", -42, 7, 42u), u"-42|7|42"},
      {FormatW(u"%02d:%02d:%03d", 9, 5, 7), u"09:05:007"},
      {FormatW(u"%04d/%02d/%02d", 2024, 1, 31), u"2024/01/31"},
      {FormatW(u"[%5d|%-5d|%+d|% d|%05d]", -3, 3, 3, 3, -3), u"[   -3|3    |+3| 3|-0003]"},
      {FormatW(u"%x|%X|%#x|%o|%#o", 255, 255, 255, 8, 8), u"ff|FF|0xff|10|010"},
      {FormatW(u"%ld|%lu", -1L, 4000000000UL), u"-1|4000000000"},
      {FormatW(u"%I64d|%lld|%I64u|%I64x", INT64_MIN, -5LL, UINT64_MAX, 0x1234567890abLL),
       u"-9223372036854775808|-5|18446744073709551615|1234567890ab"},
      {FormatW(u"%Iu|%zu|%Id", size_t{123}, size_t{456}, ptrdiff_t{-7}), u"123|456|-7"},
      {FormatW(u"%hd|%hu|%hhd", 70000, -1, 300), u"4464|65535|44"},
      // Without a 64-bit modifier Windows reads 32 bits; the next argument
      // still lines up.
      {FormatW(u"%d %s", 0x100000005LL, u"next"), u"5 next"},
      {FormatW(u"%u", -1), u"4294967295"},
      {FormatW(u"%*d|%-*d|%.*f", 4, 1, 3, 2, 2, 3.14159), u"   1|2  |3.14"},
      {FormatW(u"[%*d]", -4, 7), u"[7   ]"},
      // Floating point.
      {FormatW(u"%f|%.2f|%8.3f|%e|%g", 1.5, 2.345, -1.0, 12345.678, 0.0001),
       u"1.500000|2.35|  -1.000|1.234568e+04|0.0001"},
      {FormatW(u"%.2f|%d", 2, 2.9), u"2.00|2"},
      // Pointers print as 16 hex digits on 64-bit Windows.
      {FormatW(u"%p", reinterpret_cast<void*>(0xABCDEF)), u"0000000000ABCDEF"},
      // Percent, unknown conversions, missing arguments, stray '%'.
      {FormatW(u"100%%"), u"100%"},
      {FormatW(u"%y|%k", 1), u"%y|%k"},
      {FormatW(u"%d|%s|%d", 1), u"1||"},
      {FormatW(u"end%"), u"end%"},
      {FormatW(u"%n|%d", nullptr, 5), u"|5"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.got, r.want);
}

TEST(Format, NarrowFormatSwapsTheMeaningOfSAndC) {
  // In a narrow format the lower-case letters take narrow text and the capitals wide text, which
  // comes out in code page 950.
  EXPECT_EQ(FormatA("%s|%S|%c|%C", "ab", u"中文", 'x', u'文'), "ab|\xa4\xa4\xa4\xe5|x|\xa4\xe5");
  // The precision gives 3.1, and the zero flag then fills it to five characters.
  EXPECT_EQ(FormatA("%05.1f|%I64d|%s", 3.14159, -1LL, CStringA("z")), "003.1|-1|z");
}

TEST(Format, NullFormatAndHugeWidthsAreHarmless) {
  EXPECT_EQ(platform::FormatWide(nullptr, {}), u"");
  // Width is capped rather than exhausting memory.
  const std::u16string wide = FormatW(u"%999999999999d", 1);
  // The requested width exceeds 32 bits, so reading it must not overflow either. The single digit
  // is padded to exactly the cap.
  EXPECT_EQ(wide.size(), static_cast<size_t>(platform::kMaxFormatWidth));
}

TEST(Format, CStringFormatAndAppendFormat) {
  CString s;
  s.Format(u"%s\\%s_%s.LOG", u"C:\\App\\Log", u"20240131", u"msg");
  EXPECT_EQ(s, u"C:\\App\\Log\\20240131_msg.LOG");
  s.Format(u"%04d/%02d/%02d %02d:%02d:%02d %03d = %c = %s\r\n", 2024, 1, 31, 9, 5, 7, 12, u'E',
           u"text");
  EXPECT_EQ(s, u"2024/01/31 09:05:07 012 = E = text\r\n");

  // The string itself as an argument.
  CString self(u"ab");
  // The argument is the string being overwritten, so the result has to be complete before the old
  // text is released.
  self.Format(u"<%s>", self);
  EXPECT_EQ(self, u"<ab>");
  // The same holds for appending: the argument still reads as <ab> while <ab>1 is being added
  // behind it.
  self.AppendFormat(u"%s%d", self, 1);
  EXPECT_EQ(self, u"<ab><ab>1");

  CStringA a;
  a.Format("%02x", 0xAB);
  EXPECT_EQ(a, "ab");
}

// A logger-style wrapper forwards its own pack through the span form.
template <typename... Args>
std::u16string LogLine(const char16_t* fmt, const Args&... args) {
  // Held in a named variable because FormatV receives a view of the pack, which must live until
  // the call returns.
  const auto packed = platform::MakeFormatArgs(args...);
  CString line;
  line.FormatV(fmt, packed);
  return std::u16string(line.View());
}

TEST(Format, ForwardingThroughTheSpanForm) {
  EXPECT_EQ(LogLine(u" CreateThread:%s失敗!,Err=[%d]", u"LOG_Q", 8), u" CreateThread:LOG_Q失敗!,Err=[8]");
}

TEST(Format, PrintfFamilyBufferRules) {
  // Eight characters, so seven plus the terminator is the longest text that fits. The # filling
  // used below shows how far a call wrote.
  char16_t buf[8];

  // _snwprintf: fits with room -> terminated; exactly fills -> not
  // terminated; too long -> -1, cut, not terminated.
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(_snwprintf(buf, 8, u"%d", 123), 3);
  EXPECT_EQ(std::u16string(buf), u"123");
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(_snwprintf(buf, 4, u"%s", u"abcd"), 4);
  // The fifth character is still #, so no terminator was written past the count of 4.
  EXPECT_EQ(std::u16string(buf, 5), u"abcd#");
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(_snwprintf(buf, 4, u"%s", u"abcdef"), -1);
  EXPECT_EQ(std::u16string(buf, 5), u"abcd#");

  // swprintf_s: too small -> empty string and -1.
  EXPECT_EQ(swprintf_s(buf, 8, u"%s", u"1234567"), 7);
  EXPECT_EQ(std::u16string(buf), u"1234567");
  // Eight characters need nine places. This form takes the size from the array itself.
  EXPECT_EQ(swprintf_s(buf, u"%s", u"12345678"), -1);
  EXPECT_EQ(buf[0], u'\0');

  // _snwprintf_s with _TRUNCATE: what fits, terminated, -1.
  EXPECT_EQ(_snwprintf_s(buf, 8, _TRUNCATE, u"%s", u"123456789"), -1);
  EXPECT_EQ(std::u16string(buf), u"1234567");
  EXPECT_EQ(_snwprintf_s(buf, _TRUNCATE, u"%d", 42), 2);
  EXPECT_EQ(std::u16string(buf), u"42");
  // With an explicit count of 3 the text is cut there and, unlike _snwprintf, still terminated.
  EXPECT_EQ(_snwprintf_s(buf, 8, 3, u"%s", u"abcdef"), -1);
  EXPECT_EQ(std::u16string(buf), u"abc");

  // Larger than the 1024 characters wsprintfW may write, terminator included, so the cut at 1023
  // comes from that limit and not from the array.
  char16_t big[1100];
  const std::u16string longText(2000, u'x');
  EXPECT_EQ(wsprintfW(big, u"%s", longText.c_str()), 1023);
  EXPECT_EQ(platform::WStrLen(big), 1023u);
}

}  // namespace
