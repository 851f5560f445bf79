#include "platform/base/utf.h"

#include <gtest/gtest.h>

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

}  // namespace
