/*
 * Checks the conversions between multibyte text and UTF-16, both through the Windows-style calls
 * and through the two platform helpers built for the same job. A shared table of byte and wide
 * text pairs drives the round trips in both directions, and the later tests cover lengths, short
 * buffers, unmappable characters, malformed input and bad parameters. Where a test checks an error
 * code, it sets the last error to 0 first, so a value left over from an earlier call cannot
 * satisfy it. The expected bytes rest on the default code page being 950, which one of the tests
 * pins down.
 */
#include "platform/base/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/lasterror.h"

namespace {

// One pair of equal texts: narrow holds the bytes in codePage and wide the same text in UTF-16.
// Both directions are checked, so a row must be lossless each way.
struct RoundTrip {
  UINT codePage;
  std::string narrow;
  std::u16string wide;
};

// Lengths differ between the two sides. The four Big5 bytes of the third row are two UTF-16 units,
// while the four UTF-8 bytes of U+1F600 also become two units, because that character needs a
// surrogate pair.
const RoundTrip kRoundTrips[] = {
    {CP_ACP, "", u""},
    {CP_ACP, "ABC 123", u"ABC 123"},
    {CP_ACP, "\xa4\xa4\xa4\xe5", u"中文"},
    {CP_THREAD_ACP, "\xa5\x78\xbf\x6e\xb9\x71", u"台積電"},
    {950, "2330 \xc3\xd2\xa8\xe9 \xb6\x52\xbd\xe6", u"2330 證券 買賣"},
    {950, "\xa3\xe1", u"€"},
    {CP_UTF8, "\xe4\xb8\xad\xe6\x96\x87", u"中文"},
    {CP_UTF8, "\xf0\x9f\x98\x80", u"\U0001F600"},
    {1252, "caf\xe9", u"café"},
};

// Uses the two-step pattern for each direction: a call with a null buffer and size 0 returns the
// length needed, then a second call fills a buffer of just that length. With an explicit source
// length no terminator is counted or written.
TEST(CodePage, RoundTripsThroughTheApi) {
  for (const auto& c : kRoundTrips) {
    SCOPED_TRACE(c.narrow);
    // The empty row stays in the table for HelpersRoundTrip, where empty text must convert to
    // empty text.
    if (c.narrow.empty()) continue;  // zero length is an invalid parameter
    const int n = static_cast<int>(c.narrow.size());
    const int wideLen = MultiByteToWideChar(c.codePage, 0, c.narrow.data(), n, nullptr, 0);
    // A fatal check, because the length is cast to size_t and sizes the buffer below.
    ASSERT_EQ(wideLen, static_cast<int>(c.wide.size()));
    std::u16string wide(static_cast<size_t>(wideLen), u'\0');
    ASSERT_EQ(MultiByteToWideChar(c.codePage, 0, c.narrow.data(), n, wide.data(), wideLen), wideLen);
    EXPECT_EQ(wide, c.wide);

    const int m = static_cast<int>(c.wide.size());
    const int narrowLen =
        WideCharToMultiByte(c.codePage, 0, c.wide.data(), m, nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(narrowLen, n);
    std::string narrow(static_cast<size_t>(narrowLen), '\0');
    ASSERT_EQ(WideCharToMultiByte(c.codePage, 0, c.wide.data(), m, narrow.data(), narrowLen,
                                  nullptr, nullptr),
              n);
    EXPECT_EQ(narrow, c.narrow);
  }
}

// Runs the whole table, the empty row included, through the helpers, which hide the size query and
// the buffer handling from the caller.
TEST(CodePage, HelpersRoundTrip) {
  for (const auto& c : kRoundTrips) {
    EXPECT_EQ(platform::AnsiToWide(c.narrow, c.codePage), c.wide);
    EXPECT_EQ(platform::WideToAnsi(c.wide, c.codePage), c.narrow);
  }
}

// A length of -1 means the source ends at its null, and that null becomes part of the result. Two
// Big5 characters give 2 + 1 = 3 wide units, and back again 2 * 2 + 1 = 5 bytes.
TEST(CodePage, MinusOneLengthCountsAndWritesTheTerminator) {
  const char* big5 = "\xa4\xa4\xa4\xe5";
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, big5, -1, nullptr, 0), 3);
  char16_t wide[8];
  // The fill leaves no zero in the buffer, so the string read back below can end after two
  // characters only if the call wrote the terminator.
  std::fill(std::begin(wide), std::end(wide), u'x');
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, big5, -1, wide, 8), 3);
  EXPECT_EQ(std::u16string(wide), u"中文");

  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"中文", -1, nullptr, 0, nullptr, nullptr), 5);
  char narrow[8];
  std::fill(std::begin(narrow), std::end(narrow), 'x');
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"中文", -1, narrow, 8, nullptr, nullptr), 5);
  EXPECT_STREQ(narrow, big5);
}

// Both buffers have room for the text but not for its terminator: two units where three are
// needed, and four bytes where five are needed. The call must return 0 and not a shortened count.
TEST(CodePage, ShortBufferFailsWithInsufficientBuffer) {
  char16_t wide[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\xa4\xa4\xa4\xe5", -1, wide, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  char narrow[4];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"中文", -1, narrow, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

struct Unmappable {
  std::u16string wide;
  std::string expected;
};

// Characters missing from the target code page turn into a default character, and the call reports
// through its last argument that this happened.
TEST(CodePage, UnmappableCharactersBecomeTheDefaultChar) {
  // Replacement goes by character, not by UTF-16 unit. In the last row the pair for U+1F4C8 yields
  // a single question mark, so four units become 2 + 1 + 2 = 5 bytes.
  const Unmappable cases[] = {
      {u"A한B", "A?B"},                   // Hangul is not in Big5
      {u"\U0001F600", "?"},               // a surrogate pair is one character
      {u"x\xD800y", "x?y"},               // lone surrogate
      {u"\xDC00", "?"},
      {u"中\U0001F4C8文", "\xa4\xa4?\xa4\xe5"},
  };
  for (const auto& c : cases) {
    // Reset for each case, so a TRUE left by the case before cannot pass the check.
    BOOL used = FALSE;
    char out[32] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, c.wide.data(), static_cast<int>(c.wide.size()),
                                      out, sizeof out, nullptr, &used);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.expected);
    EXPECT_TRUE(used);
  }
  // Starts as TRUE here, since the call must clear the flag when nothing was replaced.
  BOOL used = TRUE;
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"ok", 2, out, 8, nullptr, &used), 2);
  EXPECT_FALSE(used);

  // A caller's default character, and the size query sets the flag too.
  used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a한", 2, nullptr, 0, "*", &used), 2);
  EXPECT_TRUE(used);
  // The same text with a real buffer and no flag pointer: the caller may leave the flag out and
  // still choose the default character.
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a한", 2, out, 8, "*", nullptr), 2);
  EXPECT_EQ(std::string(out, 2), "a*");
}

// Without flags a malformed byte is replaced, by a question mark in code page 950 and by U+FFFD in
// UTF-8. With MB_ERR_INVALID_CHARS the same bytes make the whole call fail.
TEST(CodePage, InvalidInputIsReplacedOrRefused) {
  struct Case {
    UINT codePage;
    std::string bytes;
    std::u16string lenient;
  };
  // The literals are split after \xff because b is a hex digit and would otherwise be read as part
  // of the escape.
  const Case cases[] = {
      {950, "a\xff" "b", u"a?b"},
      {950, "a\xa4", u"a?"},            // lead byte cut off at the end
      {CP_UTF8, "a\xff" "b", u"a\uFFFDb"},
      {CP_UTF8, "a\x80", u"a\uFFFD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const int n = static_cast<int>(c.bytes.size());
    char16_t out[16];
    const int len = MultiByteToWideChar(c.codePage, 0, c.bytes.data(), n, out, 16);
    // A failed call returns 0, and the guard also keeps a negative result from turning into a huge
    // size_t.
    EXPECT_EQ(std::u16string(out, static_cast<size_t>(len > 0 ? len : 0)), c.lenient);

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, c.bytes.data(), n, out, 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    SetLastError(0);
    // The strict flag applies to the size query as well, so a caller learns of bad input before
    // allocating a buffer.
    EXPECT_EQ(MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, c.bytes.data(), n, nullptr, 0),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  }

  char out[16];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xD800", 2, out, 16, nullptr,
                                nullptr),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  // One byte for the letter and three for U+FFFD in UTF-8, which stands in for the lone surrogate.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\xD800", 2, out, 16, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(out, 4), "a\xef\xbf\xbd");
}

// Collects the results of many bad calls first and then checks them in one loop. The lambdas keep
// the setup, the call and the reading of the last error together.
TEST(CodePage, BadParametersFailWithWindowsErrors) {
  char16_t wide[4];
  char narrow[4];
  BOOL used;
  struct Case {
    const char* what;
    int result;
    DWORD error;
  };
  // The error is read directly after the call, before another call can change it. The source text
  // doubles as the label in failure messages, and gtest prints a null label as (null).
  auto mb = [&](UINT cp, DWORD flags, const char* s, int n, char16_t* out, int size) {
    SetLastError(0);
    const int r = MultiByteToWideChar(cp, flags, s, n, out, size);
    return Case{s, r, GetLastError()};
  };
  auto wc = [&](UINT cp, DWORD flags, const char16_t* s, int n, char* out, int size,
                const char* def, BOOL* usedDef) {
    SetLastError(0);
    const int r = WideCharToMultiByte(cp, flags, s, n, out, size, def, usedDef);
    return Case{"wc", r, GetLastError()};
  };
  // Bad sources, lengths, destinations and code pages. The two UTF-8 rows with a default character
  // or a flag pointer are refused too, since those arguments do not apply to UTF-8.
  const Case cases[] = {
      mb(CP_ACP, 0, nullptr, 3, wide, 4),
      mb(CP_ACP, 0, "abc", 0, wide, 4),
      mb(CP_ACP, 0, "abc", -2, wide, 4),
      mb(CP_ACP, 0, "abc", 3, nullptr, 4),
      mb(CP_ACP, 0, "abc", 3, wide, -1),
      mb(12345, 0, "abc", 3, wide, 4),
      wc(CP_ACP, 0, nullptr, 3, narrow, 4, nullptr, nullptr),
      wc(CP_ACP, 0, u"abc", 0, narrow, 4, nullptr, nullptr),
      wc(CP_ACP, 0, u"abc", 3, nullptr, 4, nullptr, nullptr),
      wc(CP_UTF8, 0, u"abc", 3, narrow, 4, "?", nullptr),
      wc(CP_UTF8, 0, u"abc", 3, narrow, 4, nullptr, &used),
      wc(12345, 0, u"abc", 3, narrow, 4, nullptr, nullptr),
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, 0) << c.what;
    EXPECT_EQ(c.error, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
  // A flag that does not fit the code page has its own error code, ERROR_INVALID_FLAGS, distinct
  // from the bad arguments above.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, wide, 4), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, u"abc", 3, narrow, 4, nullptr,
                                nullptr),
            0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

// 0xA4 opens a two-byte character in code page 950. UTF-8 has no double-byte lead bytes in this
// sense, even though 0xE4 starts a three-byte sequence there.
TEST(CodePage, AnsiCodePageIs950) {
  EXPECT_EQ(GetACP(), 950u);
  EXPECT_TRUE(IsValidCodePage(950));
  EXPECT_TRUE(IsValidCodePage(CP_UTF8));
  EXPECT_FALSE(IsValidCodePage(4242));
  EXPECT_TRUE(IsDBCSLeadByte(0xA4));
  EXPECT_FALSE(IsDBCSLeadByte('A'));
  EXPECT_FALSE(IsDBCSLeadByteEx(CP_UTF8, 0xE4));
}

// Eight threads convert in both directions 500 times each, including a trailing 0xFF that has to
// come out as a question mark.
TEST(CodePage, ConvertsConcurrentlyFromManyThreads) {
  std::vector<std::thread> threads;
  // Sized before the threads start and indexed by thread number, so no two threads write the same
  // slot and no lock is needed. The main thread reads the counts after joining them all.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    // The index is captured by value because the loop changes it while the threads run.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 500; ++i) {
        if (platform::WideToAnsi(u"台積電 2330") != "\xa5\x78\xbf\x6e\xb9\x71 2330" ||
            platform::AnsiToWide("\xa4\xa4\xa4\xe5\xff") != u"中文?") {
          ++failures[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
