#include "platform/base/utf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Utf8Case {
  std::string utf8;
  std::u16string utf16;
};

TEST(Utf, RoundTripsAcrossPlanes) {
  const Utf8Case cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xe8\xa8\x8a\xe6\x81\xaf", u"訊息"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Utf16ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16);
  }
}

TEST(Utf, MalformedInputIsReplacedOrRefused) {
  const std::string bad[] = {"\xff", "\xe8\xa8", "\xc0\x80", "\xed\xa0\x80", "a\x80"};
  for (const auto& b : bad) {
    std::u16string out;
    EXPECT_FALSE(platform::TryUtf8ToUtf16(b, out)) << b;
    EXPECT_NE(platform::Utf8ToUtf16(b).find(u'\uFFFD'), std::u16string::npos) << b;
  }
  EXPECT_EQ(platform::Utf16ToUtf8(u"\xD800x"), "\xef\xbf\xbdx");
}

// Every malformed byte that cannot start a sequence, and every start byte
// whose sequence is cut, overlong, a surrogate or past U+10FFFF, becomes
// one U+FFFD, and decoding goes on at the next byte.
TEST(Utf, EachMalformedByteIsOneReplacement) {
  const Utf8Case cases[] = {
      {"\xff", u"\uFFFD"},
      {"\xe8\xa8", u"\uFFFD\uFFFD"},
      {"\xe8" "A", u"\uFFFDA"},
      {"\xc0\x80", u"\uFFFD\uFFFD"},
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xf0\x9f\x98", u"\uFFFD\uFFFD\uFFFD"},
      {"a\x80" "b", u"a\uFFFDb"},
      {"\xe8\xa8\x8a", u"訊"},
      {"\xf0\x9f\x98\x80!", u"\U0001F600!"},
      {"\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf", u"\u0080\u07FF\u0800\uFFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    std::u16string strict;
    const bool wellFormed = c.utf16.find(u'\uFFFD') == std::u16string::npos;
    EXPECT_EQ(platform::TryUtf8ToUtf16(c.utf8, strict), wellFormed) << c.utf8;
    if (wellFormed) {
      EXPECT_EQ(strict, c.utf16) << c.utf8;
    }
  }
}

// A surrogate without its partner (alone, at the end, or the pair the
// wrong way round) is written as U+FFFD; a pair as one 4-byte sequence.
TEST(Utf, SurrogatesToUtf8) {
  const Utf8Case cases[] = {
      {"\xef\xbf\xbd", u"\xDC00"},
      {"a\xef\xbf\xbd", u"a\xD800"},
      {"\xef\xbf\xbd\xef\xbf\xbd", u"\xDC00\xD800"},
      {"\xf0\x9f\x98\x80", u"\xD83D\xDE00"},
      {"\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf", u"\x7F\x80\x7FF\x800\xFFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
}

// Long ASCII runs are taken in blocks: a character beyond ASCII at any
// place around a block's edge, alone or with text behind it, is still
// converted where it stands.
TEST(Utf, NonAsciiAtEveryPlaceAroundTheAsciiBlocks) {
  for (std::size_t before = 0; before <= 34; ++before) {
    for (const char* after : {"", "z", "xyz0123456789abcdefghij"}) {
      const std::string ascii(before, 'a');
      const std::u16string wideAscii(before, u'a');
      const std::u16string wideAfter(after, after + std::strlen(after));
      for (const Utf8Case& middle : {Utf8Case{"\xe8\xa8\x8a", u"訊"}, Utf8Case{"\xc3\xa9", u"é"},
                                     Utf8Case{"\xf0\x9f\x98\x80", u"\U0001F600"}}) {
        const std::string utf8 = ascii + middle.utf8 + after;
        const std::u16string utf16 = wideAscii + middle.utf16 + wideAfter;
        EXPECT_EQ(platform::Utf8ToUtf16(utf8), utf16) << before << " " << after;
        EXPECT_EQ(platform::Utf16ToUtf8(utf16), utf8) << before << " " << after;
      }
      EXPECT_EQ(platform::Utf8ToUtf16(ascii + "\xff" + after), wideAscii + u"\uFFFD" + wideAfter);
      EXPECT_EQ(platform::Utf16ToUtf8(wideAscii + u"\xD800" + wideAfter), ascii + "\xef\xbf\xbd" + after);
      EXPECT_EQ(platform::Utf8ToUtf16(ascii + after), wideAscii + wideAfter);
      EXPECT_EQ(platform::Utf16ToUtf8(wideAscii + wideAfter), ascii + after);
    }
  }
}

// Text beyond ASCII throughout, and long after a long ASCII start: the
// output grows past the room first set aside for plain ASCII.
TEST(Utf, LongTextBeyondAscii) {
  std::string utf8;
  std::u16string utf16;
  for (int i = 0; i < 3000; ++i) {
    utf8 += "\xe8\xa8\x8a";
    utf16 += u"訊";
    if (i % 7 == 0) {
      utf8 += "\xf0\x9f\x98\x80";
      utf16 += u"\U0001F600";
    }
    if (i % 13 == 0) {
      utf8 += std::string(40, 'q');
      utf16 += std::u16string(40, u'q');
    }
  }
  for (const std::size_t asciiStart : {std::size_t{0}, std::size_t{5000}}) {
    const std::string eight = std::string(asciiStart, 'x') + utf8;
    const std::u16string sixteen = std::u16string(asciiStart, u'x') + utf16;
    EXPECT_EQ(platform::Utf16ToUtf8(sixteen), eight) << asciiStart;
    EXPECT_EQ(platform::Utf8ToUtf16(eight), sixteen) << asciiStart;
  }
}

}  // namespace
