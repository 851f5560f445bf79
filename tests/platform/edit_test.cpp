// The edit control on the headless back end: real keys, mouse and input
// method through the queue, notifications and colours asked of the parent,
// pixels read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/globalmem.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/clipboard.h"
#include "platform/user/user.h"

namespace t = platform::testing;

namespace {

constexpr int kEditId = 100;
// Notification codes in order of arrival. Make clears the list, so a test sees what happens after
// its control is set up.
std::vector<WORD> g_notices;
std::vector<UINT> g_colourAsks;
// While this is null the parent leaves colours to the default procedure. When it is set,
// g_textColour applies as well.
HBRUSH g_brush = nullptr;
COLORREF g_textColour = 0;

// Plays the parent's part: it logs the edit's notifications and colour requests and can answer the
// latter with a test brush. Tests therefore see what a real owner window would receive.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      // The low word carries the control's id and the high word the notification code.
      if (LOWORD(wParam) == kEditId) g_notices.push_back(HIWORD(wParam));
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      g_colourAsks.push_back(msg);
      if (g_brush) {
        // The device context belongs to the edit that is about to paint. Text colour and
        // background mode are set on it, and the returned brush fills the background.
        SetTextColor(reinterpret_cast<HDC>(wParam), g_textColour);
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(g_brush);
      }
      break;
    case WM_ERASEBKGND: return 1;
    // Validating ends the paint request. Otherwise WM_PAINT would keep coming and the queue would
    // not become idle.
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Images for inspection are placed beside the test program, wherever that was built.
std::string BuildFolderFile(const std::string& name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

enum Mod : unsigned { kNoMod = 0, kShift = 1, kCtrl = 2 };

class EditControl : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, since the window class must exist before SetUp
  // creates the parent.
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = u"EditTestParent";
    RegisterClassExW(&wc);
  }
  void SetUp() override {
    // The logs and brush are globals shared by the suite, so leftovers from the previous test are
    // dropped before new windows can send messages.
    t::ResetInput();
    g_notices.clear();
    g_colourAsks.clear();
    g_brush = nullptr;
    parent_ = CreateWindowExW(0, u"EditTestParent", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 420, 320, nullptr, nullptr,
                              nullptr, nullptr);
    // A negative height asks for a character height of 16 pixels, not a cell height.
    font_ = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
  }
  void TearDown() override {
    // Destroying the parent also destroys its child edits. That has to come before the font is
    // deleted, because the edits use it without owning it.
    DestroyWindow(parent_);
    DeleteObject(font_);
    if (g_brush) DeleteObject(g_brush);
    g_brush = nullptr;
    t::PumpUntilIdle();
    t::ResetInput();
  }
  // Creates a focused edit with the test font. The queue is drained before the log is cleared, so
  // notifications from creation and focus do not count in the test.
  HWND Make(DWORD style, const char16_t* text = u"", RECT r = RECT{10, 10, 250, 34}) {
    HWND e = CreateWindowExW(0, u"Edit", text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)),
                             nullptr, nullptr);
    EXPECT_NE(e, nullptr);
    SendMessageW(e, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    SetFocus(e);
    t::PumpUntilIdle();
    g_notices.clear();
    return e;
  }
  static std::u16string Text(HWND e) {
    // One extra place is needed for the terminator. The string is then cut to the number of
    // characters actually copied.
    std::u16string s(static_cast<size_t>(GetWindowTextLengthW(e)) + 1, u'\0');
    s.resize(static_cast<size_t>(GetWindowTextW(e, s.data(), static_cast<int>(s.size()))));
    return s;
  }
  // The selection is fetched through pointers, because the message's return value packs both ends
  // into 16 bits apiece and cannot express large positions.
  static std::pair<DWORD, DWORD> Sel(HWND e) {
    DWORD a = 0, b = 0;
    SendMessageW(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
  }
  // Holds the modifiers down around the key press and releases them in reverse order. Messages are
  // pumped at the end, so the caller can check the result at once.
  static void Key(UINT vk, unsigned mods = kNoMod) {
    if (mods & kCtrl) t::KeyDown(VK_CONTROL);
    if (mods & kShift) t::KeyDown(VK_SHIFT);
    t::KeyPress(vk);
    if (mods & kShift) t::KeyUp(VK_SHIFT);
    if (mods & kCtrl) t::KeyUp(VK_CONTROL);
    t::PumpUntilIdle();
  }
  static void Type(const std::u16string& text) {
    t::TypeText(text);
    t::PumpUntilIdle();
  }
  static void SetClipboardText(const std::u16string& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The size is in bytes and includes the terminating zero. After SetClipboardData the memory
    // belongs to the clipboard, so it is not freed here.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
  }
  static std::u16string ClipboardText() {
    std::u16string out;
    if (!OpenClipboard(nullptr)) return out;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
      // The text is copied while the clipboard is open, since the handle remains the clipboard's
      // property. If opening fails or no text is there, the result is empty.
      out = static_cast<const char16_t*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }
  int Count(WORD code) const {
    int n = 0;
    // A comparison adds 1 for a match and 0 otherwise.
    for (WORD c : g_notices) n += c == code;
    return n;
  }

  t::FrozenClock clock_;
  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
};

// ---- typing and moving ------------------------------------------------------

struct Step {
  // The kind decides which fields count: vk and mods for a key, text for typed characters.
  enum Kind { kKey, kText } kind;
  UINT vk;
  unsigned mods;
  const char16_t* text;
};
Step K(UINT vk, unsigned mods = kNoMod) { return Step{Step::kKey, vk, mods, nullptr}; }
Step T(const char16_t* text) { return Step{Step::kText, 0, 0, text}; }

TEST_F(EditControl, KeysEditAndMoveByCharacterAndWord) {
  // A row is played into a fresh edit, and then both text and selection are compared. Equal start
  // and end mean a plain caret at that position.
  struct Case {
    const char* what;
    const char16_t* start;
    std::vector<Step> steps;
    const char16_t* text;
    DWORD selStart, selEnd;
  };
  // Positions count UTF-16 units: a at 0, the pair at 1 and 2, b at 3, end at 4. From the end, two
  // steps left stop at 3 and then 1, never at 2.
  const char16_t* emoji = u"a\U0001F600b";  // a, a pair, b
  // Word moves stop at the start of a word. In "one two three" Ctrl+Left goes from 13 to 8 and
  // then 4, and typing one character there leaves the caret at 5.
  const Case cases[] = {
      {"typing", u"", {T(u"abc")}, u"abc", 3, 3},
      {"backspace", u"", {T(u"abc"), K(VK_BACK)}, u"ab", 2, 2},
      {"insert in the middle", u"", {T(u"ac"), K(VK_LEFT), T(u"b")}, u"abc", 2, 2},
      {"home and end", u"", {T(u"bc"), K(VK_HOME), T(u"a"), K(VK_END), T(u"d")}, u"abcd", 4, 4},
      {"delete", u"", {T(u"abc"), K(VK_HOME), K(VK_DELETE)}, u"bc", 0, 0},
      {"shift selects, typing replaces", u"", {T(u"abcd"), K(VK_LEFT, kShift), K(VK_LEFT, kShift), T(u"X")},
       u"abX", 3, 3},
      {"left collapses a selection", u"", {T(u"abcd"), K(VK_LEFT, kShift), K(VK_LEFT, kShift), K(VK_LEFT)},
       u"abcd", 2, 2},
      {"ctrl+a then type", u"", {T(u"abc"), K('A', kCtrl), T(u"z")}, u"z", 1, 1},
      {"word left and right", u"", {T(u"one two three"), K(VK_LEFT, kCtrl), K(VK_LEFT, kCtrl), T(u"_")},
       u"one _two three", 5, 5},
      {"word right", u"", {T(u"one two"), K(VK_HOME), K(VK_RIGHT, kCtrl)}, u"one two", 4, 4},
      {"ctrl+shift+left selects a word", u"", {T(u"one two"), K(VK_LEFT, kCtrl | kShift)}, u"one two", 4, 7},
      {"ctrl+backspace deletes a word", u"", {T(u"one two"), K(VK_BACK, kCtrl)}, u"one ", 4, 4},
      {"ctrl+delete deletes a word", u"", {T(u"one two"), K(VK_HOME), K(VK_DELETE, kCtrl)}, u"two", 0, 0},
      {"a pair is one step left", u"", {T(emoji), K(VK_LEFT), K(VK_LEFT)}, emoji, 1, 1},
      {"backspace takes the whole pair", u"", {T(emoji), K(VK_LEFT), K(VK_BACK)}, u"ab", 1, 1},
      {"shift+right selects the whole pair", u"", {T(emoji), K(VK_HOME), K(VK_RIGHT), K(VK_RIGHT, kShift)}, emoji,
       1, 3},
      {"control characters are not text", u"", {T(u"a\x02\x1b\tb")}, u"ab", 2, 2},
      {"enter does nothing in a single line", u"", {T(u"a"), K(VK_RETURN), T(u"b")}, u"ab", 2, 2},
      {"keypad digits with num lock", u"", {K(VK_NUMLOCK), K(VK_NUMPAD4), K(VK_DECIMAL), K(VK_NUMPAD2)}, u"4.2", 3, 3},
      {"oem keys type", u"", {K(VK_OEM_1), K(VK_OEM_4), K(VK_OEM_7, kShift), K(VK_OEM_2)}, u";[\"/", 4, 4},
  };
  for (const Case& c : cases) {
    HWND e = Make(ES_AUTOHSCROLL, c.start);
    for (const Step& s : c.steps) {
      if (s.kind == Step::kKey)
        Key(s.vk, s.mods);
      else
        Type(s.text);
    }
    EXPECT_EQ(Text(e), std::u16string(c.text)) << c.what;
    EXPECT_EQ(Sel(e), std::make_pair(c.selStart, c.selEnd)) << c.what;
    DestroyWindow(e);
    // Key state must not pass from row to row: the keypad row presses Num Lock.
    t::ResetInput();
  }
}

TEST_F(EditControl, MultilineLinesAndMoves) {
  HWND e = Make(ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, u"", RECT{10, 10, 250, 200});
  // A typed CR is stored as CR LF. The lines therefore start at 0, 7 and 20, with the breaks at 5
  // and 18.
  Type(u"first\rsecond line\rthird");
  EXPECT_EQ(Text(e), u"first\r\nsecond line\r\nthird");
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 1, 0), 7);
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 3, 0), -1);
  // This message takes a character position, not a line number: position 8 lies in "second line",
  // which is 11 long.
  EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 8, 0), 11);
  EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, 20, 0), 2);
  // Up keeps the column where it can.
  Key(VK_UP);
  // The value -1 asks for the line that holds the caret.
  EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
  Key(VK_HOME);
  // The anchor stays at 7, where Home put it, and the caret moves to 0, the start of the first
  // line.
  Key(VK_UP, kShift);
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{7}));
  // Down moves from the caret; Backspace at a line's start joins the
  // lines, CR LF at once.
  Key(VK_DOWN);
  Key(VK_HOME);
  Key(VK_BACK);
  EXPECT_EQ(Text(e), u"firstsecond line\r\nthird");
  WCHAR line[32] = {};
  // The first element tells the control how much room there is. It copies the line without a
  // terminator, so the length 16, 5 plus 11, is given when comparing.
  line[0] = 31;
  EXPECT_EQ(SendMessageW(e, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 16);
  EXPECT_EQ(std::u16string(line, 16), u"firstsecond line");
  // A lone LF typed (Ctrl+Enter) is a line break too.
  Key(VK_RETURN, kCtrl);
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
}

TEST_F(EditControl, MultilineWrapsWordsAtItsWidth) {
  HWND e = Make(ES_MULTILINE, u"", RECT{10, 10, 130, 200});
  Type(u"aaaa bbbb cccc dddd eeee ffff");
  EXPECT_GT(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 1);
  // Lines break after a blank, never inside a word.
  const LRESULT second = SendMessageW(e, EM_LINEINDEX, 1, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(Text(e)[static_cast<size_t>(second) - 1], u' ');
}

// ---- mouse ------------------------------------------------------------------

TEST_F(EditControl, MouseSelectsByDragAndWordByDoubleClick) {
  HWND e = Make(ES_AUTOHSCROLL, u"alpha beta gamma");
  // Gives the client x of a character. Adding 1 to it below puts the mouse just inside that
  // character instead of on its edge.
  auto xOf = [&](WPARAM i) { return static_cast<int>(LOWORD(SendMessageW(e, EM_POSFROMCHAR, i, 0))); };
  // Position 6 is the b of "beta" and 10 is just after the word, so the drag selects exactly that
  // word.
  t::MouseDown(e, POINT{xOf(6) + 1, 8});
  t::MouseMove(e, POINT{xOf(10) + 1, 8});
  t::MouseUp(e, POINT{xOf(10) + 1, 8});
  t::PumpUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{6}, DWORD{10}));
  // Shift+click extends from the anchor.
  t::KeyDown(VK_SHIFT);
  t::Click(e, POINT{xOf(16), 8});
  t::KeyUp(VK_SHIFT);
  t::PumpUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{6}, DWORD{16}));
  // Lets the double-click time run out, so the earlier Shift+click is not counted together with
  // the next click.
  t::AdvanceTime(1000);
  // Two clicks at one place with no time passing make a double click. It selects "alpha", 0 to 5,
  // without the following blank.
  t::Click(e, POINT{xOf(2), 8});
  t::Click(e, POINT{xOf(2), 8});
  t::PumpUntilIdle();
  EXPECT_EQ(Sel(e), std::make_pair(DWORD{0}, DWORD{5}));
  // A capture left behind would keep sending mouse input to the edit after the button is up.
  EXPECT_EQ(GetCapture(), nullptr);
}

// ---- clipboard and undo -----------------------------------------------------

TEST_F(EditControl, ClipboardAndOneLevelOfUndo) {
  HWND e = Make(ES_AUTOHSCROLL);
  Type(u"hello world");
  // Ctrl+Shift+Left from the end selects "world", which is first copied and then cut. The blank
  // before it remains.
  Key(VK_LEFT, kCtrl | kShift);
  Key('C', kCtrl);
  EXPECT_EQ(ClipboardText(), u"world");
  Key('X', kCtrl);
  EXPECT_EQ(Text(e), u"hello ");
  Key(VK_HOME);
  Key('V', kCtrl);
  EXPECT_EQ(Text(e), u"worldhello ");
  EXPECT_TRUE(SendMessageW(e, EM_CANUNDO, 0, 0));
  Key('Z', kCtrl);
  EXPECT_EQ(Text(e), u"hello ");
  // Undoing the undo redoes.
  Key('Z', kCtrl);
  EXPECT_EQ(Text(e), u"worldhello ");
  // A single-line paste stops at the first line break.
  SetClipboardText(u"one\r\ntwo");
  SendMessageW(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
  // Setting the whole text discards the undo state.
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
  SendMessageW(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), u"one");
  // Typing joins one undo step.
  Type(u"xyz");
  SendMessageW(e, WM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), u"one");
  // A change that cannot be undone leaves nothing to undo.
  Type(u"more text");
  SendMessageW(e, EM_SETSEL, 0, -1);
  // FALSE in the first parameter marks the replacement as not undoable, and the typing before it
  // cannot be undone any more either.
  SendMessageW(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"x"));
  EXPECT_FALSE(SendMessageW(e, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessageW(e, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(e), u"x");
}

TEST_F(EditControl, PasteKeepsLinesInAMultilineEdit) {
  HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL, u"", RECT{10, 10, 250, 200});
  // The lone LF must grow to CR LF, while the existing CR LF must not be doubled.
  SetClipboardText(u"one\ntwo\r\nthree");
  Key('V', kCtrl);
  EXPECT_EQ(Text(e), u"one\r\ntwo\r\nthree");
}

// ---- limits and styles ------------------------------------------------------

TEST_F(EditControl, LimitReadOnlyNumberAndPassword) {
  {
    HWND e = Make(ES_AUTOHSCROLL);
    // Six characters are typed against a limit of 5, so the last is refused and a single
    // EN_MAXTEXT is sent.
    SendMessageW(e, EM_LIMITTEXT, 5, 0);
    Type(u"abcdef");
    EXPECT_EQ(Text(e), u"abcde");
    EXPECT_EQ(Count(EN_MAXTEXT), 1);
    SetClipboardText(u"123");
    // The two keys select the d at position 3. Replacing it leaves four characters and room for
    // one, so the first digit of "123" goes in.
    Key(VK_LEFT);
    Key(VK_LEFT, kShift);
    Key('V', kCtrl);
    EXPECT_EQ(Text(e), u"abc1e");
    // WM_SETTEXT is not limited.
    SetWindowTextW(e, u"0123456789");
    EXPECT_EQ(Text(e), u"0123456789");
    DestroyWindow(e);
  }
  {
    HWND e = Make(ES_AUTOHSCROLL | ES_READONLY, u"fixed");
    // Changes are refused, but selecting and copying still work: Ctrl+X leaves the text alone and
    // Ctrl+C fills the clipboard.
    Type(u"x");
    Key(VK_BACK);
    Key('A', kCtrl);
    Key('X', kCtrl);
    Key('C', kCtrl);
    EXPECT_EQ(Text(e), u"fixed");
    EXPECT_EQ(ClipboardText(), u"fixed");
    EXPECT_FALSE(SendMessageW(e, EM_UNDO, 0, 0));
    DestroyWindow(e);
  }
  {
    HWND e = Make(ES_AUTOHSCROLL | ES_NUMBER);
    // Letters are dropped from typing and from the pasted text alike, so 1, 2 and 3 remain.
    Type(u"a1b2");
    SetClipboardText(u"x3y");
    Key('V', kCtrl);
    EXPECT_EQ(Text(e), u"123");
    DestroyWindow(e);
  }
  {
    HWND e = Make(ES_AUTOHSCROLL | ES_PASSWORD);
    EXPECT_EQ(SendMessageW(e, EM_GETPASSWORDCHAR, 0, 0), u'*');
    // A known text is put on the clipboard first. If copy or cut let the password out, it would no
    // longer be there.
    SetClipboardText(u"before");
    Type(u"secret");
    Key('A', kCtrl);
    Key('C', kCtrl);
    Key('X', kCtrl);
    EXPECT_EQ(ClipboardText(), u"before");
    EXPECT_EQ(Text(e), u"secret");
    DestroyWindow(e);
  }
}

TEST_F(EditControl, SingleLineWithoutAutoScrollStopsAtItsWidth) {
  // With no ES_AUTOHSCROLL the text cannot scroll, so characters that no longer fit in the 50
  // pixels are refused and reported as EN_MAXTEXT.
  HWND e = Make(0, u"", RECT{10, 10, 60, 34});
  Type(u"WWWWWWWWWWWWWWWW");
  const std::u16string text = Text(e);
  EXPECT_LT(text.size(), 16u);
  EXPECT_GT(text.size(), 0u);
  EXPECT_GE(Count(EN_MAXTEXT), 1);
}

// ---- notifications ----------------------------------------------------------

TEST_F(EditControl, ChangeNotificationsInOrderAndCount) {
  HWND e = Make(ES_AUTOHSCROLL);
  Type(u"abc");
  // One pair per typed character, with EN_UPDATE first. A paste or a set text below gives one pair
  // however long the text is.
  EXPECT_EQ(g_notices, (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
  g_notices.clear();
  SetClipboardText(u"paste");
  Key('V', kCtrl);
  EXPECT_EQ(g_notices, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
  g_notices.clear();
  SetWindowTextW(e, u"set");
  EXPECT_EQ(g_notices, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
  // Moves change nothing.
  g_notices.clear();
  Key(VK_LEFT);
  Key(VK_HOME, kShift);
  EXPECT_TRUE(g_notices.empty());

  // This edit has the same id as the first, so the parent logs both together. Make also moves the
  // focus here, which is why the later SetFocus yields a loss followed by a gain.
  HWND multi = Make(ES_MULTILINE, u"", RECT{10, 40, 250, 200});
  SetWindowTextW(multi, u"set");
  EXPECT_EQ(Count(EN_CHANGE), 0);  // multiline: not for WM_SETTEXT
  // Focus moves tell the parent.
  SetFocus(e);
  EXPECT_EQ(g_notices, (std::vector<WORD>{EN_KILLFOCUS, EN_SETFOCUS}));
}

// ---- positions --------------------------------------------------------------

TEST_F(EditControl, PositionsOnMixedChineseText) {
  HWND e = Make(ES_AUTOHSCROLL, u"台積電ABC2330");
  int lastX = -1;
  // The text has 10 characters, and position 10, just after the last, is valid too. Position 11 is
  // refused with -1 further down.
  for (WPARAM i = 0; i <= 10; ++i) {
    const LRESULT p = SendMessageW(e, EM_POSFROMCHAR, i, 0);
    ASSERT_NE(p, -1) << i;
    // Coordinates are signed 16-bit values, so the cast keeps a negative one from becoming a large
    // positive number.
    const int x = static_cast<short>(LOWORD(p));
    EXPECT_GT(x, lastX) << i;
    if (i > 0 && i <= 10) {
      // The point just left of a character's start is still the one before.
      const LRESULT back = SendMessageW(e, EM_CHARFROMPOS, 0, MAKELPARAM(x + 1, 5));
      EXPECT_EQ(LOWORD(back), i) << i;
    }
    lastX = x;
  }
  // A Chinese character is wider than a Latin letter.
  const int cjk = LOWORD(SendMessageW(e, EM_POSFROMCHAR, 1, 0)) - LOWORD(SendMessageW(e, EM_POSFROMCHAR, 0, 0));
  const int latin = LOWORD(SendMessageW(e, EM_POSFROMCHAR, 4, 0)) - LOWORD(SendMessageW(e, EM_POSFROMCHAR, 3, 0));
  EXPECT_GT(cjk, latin);
  EXPECT_EQ(SendMessageW(e, EM_POSFROMCHAR, 11, 0), -1);
  // Far right and far left.
  EXPECT_EQ(LOWORD(SendMessageW(e, EM_CHARFROMPOS, 0, MAKELPARAM(2000, 5))), 10);
  EXPECT_EQ(LOWORD(SendMessageW(e, EM_CHARFROMPOS, 0, MAKELPARAM(0, 5))), 0);
}

// ---- multiline scroll bar ---------------------------------------------------

TEST_F(EditControl, MultilineScrollBarFollowsTheText) {
  std::u16string text;
  // Fifty lines that end in a break plus "last" make 51 lines, so the bar's range runs from 0 to
  // 50.
  for (int i = 0; i < 50; ++i) text += u"line " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"\r\n";
  text += u"last";
  HWND e = Make(ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, text.c_str(), RECT{10, 10, 250, 130});
  RECT client;
  GetClientRect(e, &client);
  // The bar takes its width from the client area, not from the window.
  EXPECT_EQ(client.right, 240 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 50);
  EXPECT_GT(si.nPage, 2u);
  EXPECT_EQ(si.nPos, 0);
  // Ctrl+End scrolls to the caret.
  Key(VK_END, kCtrl);
  GetScrollInfo(e, SB_VERT, &si);
  // The last position is the one that puts the final line at the bottom of the page. With a page
  // of 6, for example, it would be 51 - 6 = 45.
  EXPECT_EQ(si.nPos, 51 - static_cast<int>(si.nPage));
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), si.nPos);
  // A click on the bar's up arrow scrolls one line.
  RECT w;
  GetWindowRect(e, &w);
  // The bar lies outside the client area, so the click is given in screen coordinates. si keeps
  // the position from before, and the next checks count back from it: 1, then 3 more for the
  // wheel.
  t::ClickScreen(POINT{w.right - 5, w.top + 5});
  t::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), si.nPos - 1);
  // The wheel scrolls three lines.
  t::Wheel(e, POINT{20, 20}, WHEEL_DELTA);
  t::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), si.nPos - 4);
  // Dragging the thumb to the top shows the first line.
  GetScrollInfo(e, SB_VERT, &si);
  const int arrow = GetSystemMetrics(SM_CYVSCROLL);
  // Works out where the thumb is: the track is the bar without its two arrows, the thumb takes the
  // page's share of it but at least 8 pixels, and the position is scaled over the remaining
  // travel. The grab point is the thumb's middle.
  const int track = (w.bottom - w.top) - 2 * arrow;
  const int thumb = std::max(8, track * static_cast<int>(si.nPage) / (si.nMax - si.nMin + 1));
  const int travel = si.nMax - static_cast<int>(si.nPage) + 1 - si.nMin;
  const POINT grab{w.right - 8, w.top + arrow + (track - thumb) * si.nPos / travel + thumb / 2};
  platform::InjectMouseButton(platform::MouseButton::Left, true, grab);
  platform::InjectMouseMove(POINT{grab.x, grab.y - 20});
  // The pointer goes beyond the track's upper end, where the thumb has to stop at the first line.
  platform::InjectMouseMove(POINT{grab.x, w.top});
  platform::InjectMouseButton(platform::MouseButton::Left, false, POINT{grab.x, w.top});
  t::PumpUntilIdle();
  EXPECT_EQ(SendMessageW(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), 0);
  EXPECT_EQ(GetCapture(), nullptr);
  // The bar is drawn beside the text: its thumb at the top of the track.
  t::PixelImage whole;
  ASSERT_TRUE(t::ReadWindowPixels(e, false, whole));
  EXPECT_TRUE(t::WritePng(whole, BuildFolderFile("edit_multiline_scroll_bar.png")));
  const int barX = whole.width - GetSystemMetrics(SM_CXVSCROLL) / 2;
  // Just below the upper arrow is the thumb, and just above the lower arrow is bare track.
  EXPECT_EQ(whole.ColorAt(barX, arrow + 2), RGB(0xCD, 0xCD, 0xCD));
  EXPECT_EQ(whole.ColorAt(barX, whole.height - arrow - 2), RGB(0xF0, 0xF0, 0xF0));
  // Hiding the bar gives its room back to the text.
  ShowScrollBar(e, SB_VERT, FALSE);
  GetClientRect(e, &client);
  EXPECT_EQ(client.right, 240);
}

// ---- input method -----------------------------------------------------------

TEST_F(EditControl, CompositionIsShownThenItsResultBecomesText) {
  HWND e = Make(ES_AUTOHSCROLL, u"", RECT{10, 10, 250, 40});
  Type(u"股票");
  // Cleared after the first typing, so the counts below concern the composition alone.
  g_notices.clear();
  // The end of the two existing characters, where the composition begins to be drawn.
  const int x0 = static_cast<short>(LOWORD(SendMessageW(e, EM_POSFROMCHAR, 2, 0)));
  // The cursor value 3 stands after the composition's three characters. Until it is committed the
  // text is unchanged and no change is reported.
  t::ImeCompose(u"ㄊㄞˊ", 3);
  t::PumpUntilIdle();
  EXPECT_EQ(Text(e), u"股票");
  EXPECT_EQ(Count(EN_CHANGE), 0);
  // The caret stands at the composition's cursor, past its text.
  POINT caret{};
  ASSERT_TRUE(GetCaretPos(&caret));
  EXPECT_GT(caret.x, x0 + 20);
  EXPECT_TRUE(t::WriteWindowPng(e, BuildFolderFile("edit_composition.png")));
  // Underlined: a run of text-coloured pixels along the line's bottom.
  t::PixelImage img;
  ASSERT_TRUE(t::ReadWindowPixels(e, true, img));
  int dark = 0;
  for (int y = img.height / 2; y < img.height; ++y)
    for (int x = x0; x < caret.x; ++x) dark += img.ColorAt(x, y) == RGB(0, 0, 0);
  // An underline puts at least one dark pixel in nearly every column between the start and the
  // caret. Two columns are allowed to be missing.
  EXPECT_GE(dark, caret.x - x0 - 2);
  t::ImeCommit(u"台");
  t::PumpUntilIdle();
  EXPECT_EQ(Text(e), u"股票台");
  EXPECT_EQ(Count(EN_CHANGE), 1);
  // A composition over 32 bytes, then a cancelled one.
  const std::u16string longComposition = u"台灣證券交易所集中市場加權股價指數期貨";
  t::ImeCompose(longComposition, static_cast<int>(longComposition.size()));
  t::ImeCommit(longComposition);
  t::ImeCompose(u"ㄅ", 1);
  // An empty composition cancels the one before it, so nothing of it may reach the text.
  t::ImeCompose(u"", 0);
  t::PumpUntilIdle();
  EXPECT_EQ(Text(e), u"股票台" + longComposition);
}

// ---- colours and pixels -----------------------------------------------------

TEST_F(EditControl, ColoursComeFromTheParent) {
  // Set before the edit exists, so its first painting already gets these colours. TearDown deletes
  // the brush.
  g_brush = CreateSolidBrush(RGB(200, 0, 0));
  g_textColour = RGB(0, 0, 255);
  HWND e = Make(ES_AUTOHSCROLL, u"WWW");
  UpdateWindow(e);
  ASSERT_FALSE(g_colourAsks.empty());
  EXPECT_EQ(g_colourAsks.back(), static_cast<UINT>(WM_CTLCOLOREDIT));
  t::PixelImage img;
  ASSERT_TRUE(t::ReadWindowPixels(e, true, img));
  EXPECT_EQ(img.ColorAt(img.width - 3, img.height - 3), RGB(200, 0, 0));
  // A COLORREF keeps blue in its high byte and red in its low one. Limits at half strength accept
  // smoothed letter edges, where the blue text blends into the red background.
  int blue = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < 40; ++x) blue += (img.ColorAt(x, y) & 0xFF0000) > 0x800000 && (img.ColorAt(x, y) & 0xFF) < 0x80;
  EXPECT_GT(blue, 10);
  // Read-only and disabled edits ask for the static colours.
  g_colourAsks.clear();
  SendMessageW(e, EM_SETREADONLY, TRUE, 0);
  UpdateWindow(e);
  ASSERT_FALSE(g_colourAsks.empty());
  EXPECT_EQ(g_colourAsks.back(), static_cast<UINT>(WM_CTLCOLORSTATIC));
  // Made editable again first, so the static colour request that follows can be due to the
  // disabled state alone.
  SendMessageW(e, EM_SETREADONLY, FALSE, 0);
  g_colourAsks.clear();
  EnableWindow(e, FALSE);
  UpdateWindow(e);
  ASSERT_FALSE(g_colourAsks.empty());
  EXPECT_EQ(g_colourAsks.back(), static_cast<UINT>(WM_CTLCOLORSTATIC));
}

TEST_F(EditControl, PasswordMaskIsOneStarPerCharacterOnScreen) {
  // The text has four UTF-16 units but three characters, so the picture must equal that of three
  // plain stars. The rectangles have the same size to allow a direct comparison.
  HWND masked = Make(ES_AUTOHSCROLL | ES_PASSWORD, u"a\U0001F600b", RECT{10, 10, 250, 34});
  HWND plain = Make(ES_AUTOHSCROLL, u"***", RECT{10, 50, 250, 74});
  // Takes the focus away from both, so that no caret shows up in one picture.
  SetFocus(parent_);
  UpdateWindow(masked);
  UpdateWindow(plain);
  t::PixelImage a, b;
  ASSERT_TRUE(t::ReadWindowPixels(masked, true, a));
  ASSERT_TRUE(t::ReadWindowPixels(plain, true, b));
  EXPECT_EQ(a.pixels, b.pixels);
}

TEST_F(EditControl, SelectionAndCaretOnScreen) {
  HWND e = Make(ES_AUTOHSCROLL, u"select me");
  // Selects "me". One pixel right of its start must be highlighted, and three pixels left, in the
  // blank, must not.
  SendMessageW(e, EM_SETSEL, 7, 9);
  UpdateWindow(e);
  t::PixelImage img;
  ASSERT_TRUE(t::ReadWindowPixels(e, true, img));
  const int x7 = static_cast<short>(LOWORD(SendMessageW(e, EM_POSFROMCHAR, 7, 0)));
  EXPECT_EQ(img.ColorAt(x7 + 1, 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_NE(img.ColorAt(x7 - 3, 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_TRUE(t::WriteWindowPng(e, BuildFolderFile("edit_selection.png")));
  // The caret blinks on the window system's clock.
  SendMessageW(e, EM_SETSEL, 2, 2);
  t::PumpUntilIdle();
  const int x2 = static_cast<short>(LOWORD(SendMessageW(e, EM_POSFROMCHAR, 2, 0)));
  ASSERT_TRUE(t::ReadWindowPixels(e, true, img));
  EXPECT_EQ(img.ColorAt(x2, 2), RGB(0, 0, 0));
  EXPECT_TRUE(t::WriteWindowPng(e, BuildFolderFile("edit_caret.png")));
  // One blink period hides the caret and a second one shows it again, so the same pixel turns
  // white and then black.
  t::AdvanceTimeAndPump(GetCaretBlinkTime());
  ASSERT_TRUE(t::ReadWindowPixels(e, true, img));
  EXPECT_EQ(img.ColorAt(x2, 2), RGB(255, 255, 255));
  t::AdvanceTimeAndPump(GetCaretBlinkTime());
  ASSERT_TRUE(t::ReadWindowPixels(e, true, img));
  EXPECT_EQ(img.ColorAt(x2, 2), RGB(0, 0, 0));
  // No caret once the focus has gone.
  SetFocus(parent_);
  t::PumpUntilIdle();
  ASSERT_TRUE(t::ReadWindowPixels(e, true, img));
  EXPECT_EQ(img.ColorAt(x2, 2), RGB(255, 255, 255));
}

TEST_F(EditControl, AlignmentAndHiddenSelectionFollowTheStyles) {
  // Measures where the first letter lands for a style. The text is short against a width of 240
  // pixels, which makes the distances of 50 safe to expect.
  auto firstX = [&](DWORD style) {
    HWND e = Make(style, u"abc");
    const int x = static_cast<short>(LOWORD(SendMessageW(e, EM_POSFROMCHAR, 0, 0)));
    DestroyWindow(e);
    return x;
  };
  const int left = firstX(ES_LEFT), center = firstX(ES_CENTER), right = firstX(ES_RIGHT);
  EXPECT_LT(left, 5);
  EXPECT_GT(center, left + 50);
  EXPECT_GT(right, center + 50);

  // Without the focus a selection shows only with ES_NOHIDESEL.
  for (const bool keep : {false, true}) {
    HWND e = Make(ES_AUTOHSCROLL | (keep ? ES_NOHIDESEL : 0), u"selected");
    // Selects the whole text while the edit has the focus, then gives the focus away.
    SendMessageW(e, EM_SETSEL, 0, -1);
    SetFocus(parent_);
    t::PumpUntilIdle();
    t::PixelImage img;
    ASSERT_TRUE(t::ReadWindowPixels(e, true, img));
    // More than 20 highlighted pixels count as a visible selection, and that must be so exactly
    // when the style is set.
    EXPECT_EQ(img.CountColor(GetSysColor(COLOR_HIGHLIGHT), RECT{0, 0, img.width, img.height}) > 20, keep);
    DestroyWindow(e);
  }
}

// ---- dialogs ----------------------------------------------------------------

TEST_F(EditControl, DialogCodesByStyle) {
  struct Case {
    DWORD style;
    UINT key;
    bool wantsAll;
  };
  const Case cases[] = {
      {ES_AUTOHSCROLL, VK_RETURN, false},
      {ES_MULTILINE, VK_RETURN, false},
      {ES_MULTILINE | ES_WANTRETURN, VK_RETURN, true},
      {ES_MULTILINE | ES_WANTRETURN, VK_ESCAPE, false},
      {ES_MULTILINE, VK_TAB, true},
  };
  for (const Case& c : cases) {
    HWND e = Make(c.style);
    // The dialog manager passes the pending key message along with its question, so the answer can
    // depend on the key. A multiline edit wants Tab, and Enter just with ES_WANTRETURN, but leaves
    // Escape to the dialog.
    MSG m{e, WM_KEYDOWN, c.key, 0, 0, {0, 0}};
    const LRESULT code = SendMessageW(e, WM_GETDLGCODE, c.key, reinterpret_cast<LPARAM>(&m));
    EXPECT_TRUE(code & DLGC_WANTCHARS);
    EXPECT_EQ((code & DLGC_WANTALLKEYS) != 0, c.wantsAll) << std::hex << c.style << " key " << c.key;
    DestroyWindow(e);
  }
}

TEST_F(EditControl, EnterReachesAMultilineWantReturnEditInADialog) {
  HWND e = Make(ES_MULTILINE | ES_WANTRETURN, u"", RECT{10, 10, 250, 200});
  Type(u"a");
  // The dialog's loop: the dialog manager sees the key first.
  t::KeyPress(VK_RETURN);
  MSG m;
  // Translating and dispatching are for messages the dialog manager did not take. Doing both to
  // one message would handle the key twice.
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessageW(parent_, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  Type(u"b");
  EXPECT_EQ(Text(e), u"a\r\nb");
  // The Enter must not have closed the dialog's window.
  EXPECT_TRUE(IsWindow(parent_));
}

// ---- bad input --------------------------------------------------------------

TEST_F(EditControl, BadInputGivesWindowsResults) {
  HWND e = Make(ES_AUTOHSCROLL, u"abc\U0001F600");
  struct Range {
    WPARAM start;
    LPARAM end;
    DWORD a, b;
  };
  // The text is five units long, with the pair at 3 and 4. Ends are reported in ascending order: a
  // start of -5 becomes 5, and with an end of 1 the result is 1 to 5.
  const Range sels[] = {
      {0, -1, 0, 5},          // all
      {2, 100, 2, 5},         // end clamped
      {100, 200, 5, 5},       // both clamped
      {4, 5, 3, 5},           // inside the pair: moved to its start
      {static_cast<WPARAM>(-5), 1, 1, 5},  // negative start: the end
  };
  for (const Range& s : sels) {
    SendMessageW(e, EM_SETSEL, s.start, s.end);
    EXPECT_EQ(Sel(e), std::make_pair(s.a, s.b)) << s.start << "," << s.end;
  }
  SendMessageW(e, EM_SETSEL, 1, 3);
  SendMessageW(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);  // deselects
  EXPECT_EQ(Sel(e).first, Sel(e).second);
  // A null text pointer empties the edit, and the null replacement after it is accepted as well.
  SendMessageW(e, WM_SETTEXT, 0, 0);
  EXPECT_EQ(Text(e), u"");
  SendMessageW(e, EM_REPLACESEL, TRUE, 0);
  EXPECT_EQ(SendMessageW(e, EM_GETLINE, 5, 0), 0);
  EXPECT_EQ(SendMessageW(e, WM_GETTEXT, 0, 0), 0);
  // A huge text is taken whole by WM_SETTEXT.
  const std::u16string huge(200000, u'x');
  SetWindowTextW(e, huge.c_str());
  EXPECT_EQ(GetWindowTextLengthW(e), 200000);
  DestroyWindow(e);
  // Messages to a destroyed window return 0 instead of reaching its old state.
  EXPECT_EQ(SendMessageW(e, EM_GETSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(e, WM_CHAR, u'a', 0), 0);
}

}  // namespace
