// Keys to characters: ToUnicode's US table, and TranslateMessage on top of
// it (including keys whose text the desktop types itself).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/ui_test_support.h"
#include "platform/user/input_injection.h"
#include "platform/user/user.h"

namespace {

enum Mods : unsigned { kNone = 0, kShift = 1, kCaps = 2, kCtrl = 4, kNum = 8, kAlt = 16 };

std::u16string Translate(UINT vk, unsigned mods) {
  BYTE keys[256] = {};
  if (mods & kShift) keys[VK_SHIFT] = 0x80;
  if (mods & kCtrl) keys[VK_CONTROL] = 0x80;
  if (mods & kAlt) keys[VK_MENU] = 0x80;
  if (mods & kCaps) keys[VK_CAPITAL] = 0x01;
  if (mods & kNum) keys[VK_NUMLOCK] = 0x01;
  WCHAR out[4] = {u'#', u'#', u'#', u'#'};
  const int n = ToUnicode(vk, 0x1E, keys, out, 4, 0);
  if (n <= 0) return u"";
  EXPECT_EQ(out[n], 0) << "terminated";
  return std::u16string(out, static_cast<size_t>(n));
}

TEST(ToUnicode, UsLayoutTable) {
  struct Case {
    UINT vk;
    unsigned mods;
    const char16_t* text;
  };
  const Case cases[] = {
      // Letters: Shift and Caps Lock cancel each other; Ctrl makes 1-26.
      {'A', kNone, u"a"}, {'A', kShift, u"A"}, {'A', kCaps, u"A"}, {'A', kShift | kCaps, u"a"},
      {'A', kCtrl, u"\x01"}, {'Z', kCtrl | kShift, u"\x1A"}, {'Q', kAlt, u"q"}, {'Q', kCtrl | kAlt, u""},
      // Digits by Shift only; Caps Lock leaves them; Ctrl gives nothing.
      {'1', kNone, u"1"}, {'1', kShift, u"!"}, {'2', kShift, u"@"}, {'0', kShift, u")"}, {'9', kCaps, u"9"},
      {'5', kCtrl, u""},
      // Every OEM key, both halves.
      {VK_OEM_1, kNone, u";"}, {VK_OEM_1, kShift, u":"}, {VK_OEM_PLUS, kNone, u"="}, {VK_OEM_PLUS, kShift, u"+"},
      {VK_OEM_COMMA, kNone, u","}, {VK_OEM_COMMA, kShift, u"<"}, {VK_OEM_MINUS, kNone, u"-"},
      {VK_OEM_MINUS, kShift, u"_"}, {VK_OEM_PERIOD, kNone, u"."}, {VK_OEM_PERIOD, kShift, u">"},
      {VK_OEM_2, kNone, u"/"}, {VK_OEM_2, kShift, u"?"}, {VK_OEM_3, kNone, u"`"}, {VK_OEM_3, kShift, u"~"},
      {VK_OEM_4, kNone, u"["}, {VK_OEM_4, kShift, u"{"}, {VK_OEM_5, kNone, u"\\"}, {VK_OEM_5, kShift, u"|"},
      {VK_OEM_6, kNone, u"]"}, {VK_OEM_6, kShift, u"}"}, {VK_OEM_7, kNone, u"'"}, {VK_OEM_7, kShift, u"\""},
      {VK_OEM_102, kNone, u"\\"}, {VK_OEM_1, kCaps, u";"},
      // Ctrl+[ \ ] are the three control characters after 26.
      {VK_OEM_4, kCtrl, u"\x1B"}, {VK_OEM_5, kCtrl, u"\x1C"}, {VK_OEM_6, kCtrl, u"\x1D"}, {VK_OEM_1, kCtrl, u""},
      // The keypad: digits and point with Num Lock, operators always.
      {VK_NUMPAD0, kNum, u"0"}, {VK_NUMPAD7, kNum, u"7"}, {VK_NUMPAD7, kNone, u""}, {VK_DECIMAL, kNum, u"."},
      {VK_DECIMAL, kNone, u""}, {VK_MULTIPLY, kNone, u"*"}, {VK_ADD, kNum, u"+"}, {VK_SUBTRACT, kNone, u"-"},
      {VK_DIVIDE, kNone, u"/"},
      // Editing keys.
      {VK_SPACE, kNone, u" "}, {VK_SPACE, kShift, u" "}, {VK_RETURN, kNone, u"\r"}, {VK_RETURN, kCtrl, u"\n"},
      {VK_TAB, kNone, u"\t"}, {VK_TAB, kShift, u"\t"}, {VK_TAB, kCtrl, u""}, {VK_BACK, kNone, u"\b"},
      {VK_BACK, kCtrl, u"\x7F"}, {VK_ESCAPE, kNone, u"\x1B"},
      // Keys without characters.
      {VK_LEFT, kNone, u""}, {VK_F1, kShift, u""}, {VK_SHIFT, kShift, u""}, {VK_DELETE, kNone, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Translate(c.vk, c.mods), std::u16string(c.text)) << "vk " << std::hex << c.vk << " mods " << c.mods;
  }
}

TEST(ToUnicode, BadArgumentsGiveNothing) {
  BYTE keys[256] = {};
  WCHAR out[2] = {};
  EXPECT_EQ(ToUnicode('A', 0x1E, nullptr, out, 2, 0), 0);
  EXPECT_EQ(ToUnicode('A', 0x1E, keys, nullptr, 2, 0), 0);
  EXPECT_EQ(ToUnicode('A', 0x1E, keys, out, 0, 0), 0);
  EXPECT_EQ(ToUnicode(0x1234, 0x1E, keys, out, 2, 0), 0);
  EXPECT_EQ(ToUnicode('A', 0x801E, keys, out, 2, 0), 0);  // released
  // One unit of room: the character without the terminator.
  EXPECT_EQ(ToUnicodeEx('A', 0x1E, keys, out, 1, 0, GetKeyboardLayout(0)), 1);
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(GetKeyboardLayout(0)) & 0xFFFF, 0x0409u);
}

// The characters a window receives for keys pressed through the queue.
std::vector<std::pair<UINT, WPARAM>> g_chars;
LRESULT CharProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR || msg == WM_SYSCHAR || msg == WM_KEYDOWN) g_chars.emplace_back(msg, wParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class TranslateKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CharProc;
    wc.lpszClassName = u"KeyboardTestWindow";
    RegisterClassExW(&wc);
    platform::testing::ResetInput();
    hwnd_ = CreateWindowExW(0, u"KeyboardTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                            nullptr, nullptr);
    SetFocus(hwnd_);
    platform::testing::PumpUntilIdle();
    g_chars.clear();
  }
  void TearDown() override {
    DestroyWindow(hwnd_);
    platform::testing::ResetInput();
  }
  HWND hwnd_ = nullptr;
};

TEST_F(TranslateKeys, KeyDownsBecomeCharactersAfterTheirKey) {
  platform::testing::KeyDown(VK_SHIFT);
  platform::testing::KeyPress(VK_OEM_2);
  platform::testing::KeyUp(VK_SHIFT);
  platform::testing::KeyDown(VK_MENU);
  platform::testing::KeyPress('F');
  platform::testing::KeyUp(VK_MENU);
  platform::testing::PumpUntilIdle();
  const std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, VK_OEM_2}, {WM_CHAR, u'?'}, {WM_SYSCHAR, u'f'}};
  EXPECT_EQ(g_chars, want);
}

TEST_F(TranslateKeys, KeyMarkedAsTypedByTheDesktopGetsOnlyItsText) {
  // A French layout's "2" key types "é": the key down says so, and the text
  // follows it, once.
  platform::InjectKey('2', true, platform::kKeyTextFollows);
  platform::InjectText(u"é");
  platform::InjectKey('2', false);
  platform::testing::KeyPress('2');
  platform::testing::PumpUntilIdle();
  const std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_KEYDOWN, '2'}, {WM_CHAR, u'é'}, {WM_KEYDOWN, '2'}, {WM_CHAR, u'2'}};
  EXPECT_EQ(g_chars, want);
}

}  // namespace
