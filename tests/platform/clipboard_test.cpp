// The clipboard on the headless back end: who may open it, text formats
// converted from one another, ownership of the data handles, bad calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/base/globalmem.h"
#include "platform/base/lasterror.h"
#include "platform/user/clipboard.h"
#include "platform/user/user.h"

namespace {

// Wide and Narrow copy a string with its terminating zero into a movable global block, and
// ReadWide and ReadNarrow copy such a block back into a string the tests can compare. The
// clipboard is state that the tests share, and its contents can be set, read or emptied only by
// the thread that has it open. A block that SetClipboardData accepts belongs to the clipboard from
// then on, so the tests free only one that was refused.
HGLOBAL Wide(const std::u16string& text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(char16_t));
  GlobalUnlock(h);
  return h;
}

HGLOBAL Narrow(const std::string& text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  return h;
}

// When the lock gives null, the result is an empty string, so a missing format fails the
// comparison rather than crashing the test.
std::u16string ReadWide(HANDLE h) {
  auto* p = static_cast<const char16_t*>(GlobalLock(h));
  std::u16string s = p ? p : u"";
  GlobalUnlock(h);
  return s;
}

std::string ReadNarrow(HANDLE h) {
  auto* p = static_cast<const char*>(GlobalLock(h));
  std::string s = p ? p : "";
  GlobalUnlock(h);
  return s;
}

class Clipboard : public ::testing::Test {
 protected:
  // A failed ASSERT leaves the test early with the clipboard still open; closing here lets the
  // next test start from a closed one. If it is already closed, the call fails and the result is
  // ignored.
  void TearDown() override { CloseClipboard(); }
};

TEST_F(Clipboard, UnicodeTextRoundTripsAndConvertsToTheAnsiCodePage) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL h = Wide(u"台積電 2330");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
  ASSERT_TRUE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  // Only CF_UNICODETEXT was set; CF_TEXT counts as available because it can be converted from it.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(ReadWide(GetClipboardData(CF_UNICODETEXT)), u"台積電 2330");
  // Code page 950 bytes of the same text.
  EXPECT_EQ(ReadNarrow(GetClipboardData(CF_TEXT)), "\xA5\x78\xBF\x6E\xB9\x71 2330");
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, AnsiTextIsReadAsUnicode) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_NE(SetClipboardData(CF_TEXT, Narrow("\xA5\x78 ok")), nullptr);
  EXPECT_EQ(ReadWide(GetClipboardData(CF_UNICODETEXT)), u"台 ok");
  // New text replaces what was derived from the old.
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, Wide(u"new")), nullptr);
  EXPECT_EQ(ReadNarrow(GetClipboardData(CF_TEXT)), "new");
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST_F(Clipboard, OneThreadAtATimeAndOnlyWhileOpen) {
  SetLastError(0);
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  HGLOBAL h = Wide(u"x");
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), nullptr);
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  GlobalFree(h);  // refused, so still ours

  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(OpenClipboard(nullptr));  // again on the same thread
  BOOL otherOpened = TRUE;
  DWORD otherError = 0;
  // The last error belongs to the calling thread, so it is read inside the lambda.
  std::thread([&] {
    otherOpened = OpenClipboard(nullptr);
    otherError = GetLastError();
  }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);
  ASSERT_TRUE(CloseClipboard());

  SetLastError(0);
  EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(0x7777)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
