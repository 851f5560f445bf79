// Typing through the SDL back end into an edit control, with SDL events
// pushed as the desktop would send them: key downs followed by their text,
// input-method compositions and their results, and text input switched on
// only over windows that ask for characters. Skipped without Xvfb.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/backend/sdl/sdl_backend.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"
#include "platform/testing/xvfb.h"

// SDL talks to D-Bus (input methods, screen saver); libdbus keeps a block for
// the life of the process that the leak checker would otherwise report. This
// replaces the drawing layer's list, so fontconfig's caches (the edit draws
// text) are named again.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace {

// The back end's SDL, the one the platform library loaded.
template <typename F>
F SdlFunction(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// Events added in one go, so the back end sees a key and its text together
// as the desktop delivers them.
bool Push(std::vector<SDL_Event> events) {
  static auto peep = SdlFunction<int (*)(SDL_Event*, int, SDL_eventaction, Uint32, Uint32)>("SDL_PeepEvents");
  return peep && peep(events.data(), static_cast<int>(events.size()), SDL_ADDEVENT, 0, 0) ==
                     static_cast<int>(events.size());
}

class SdlTextInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (platform::testing::StartXvfb().empty()) return;
    setenv("PLATFORM_BACKEND", "sdl", 1);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"SdlTextInputTop";
    RegisterClassExW(&wc);
  }
  void SetUp() override {
    if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(platform::testing::StartXvfb().empty()) << "Xvfb did not start";
    ASSERT_TRUE(platform::sdl::IsActive()) << "the sdl back end did not start";
    top_ = CreateWindowExW(0, u"SdlTextInputTop", u"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 120, nullptr, nullptr,
                           nullptr, nullptr);
    edit_ = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 280, 24, top_, nullptr,
                            nullptr, nullptr);
    SetFocus(edit_);
    Settle();
    id_ = platform::sdl::WindowIdOf(top_);
    ASSERT_NE(id_, 0u);
  }
  void TearDown() override {
    if (top_) DestroyWindow(top_);
    platform::testing::PumpUntilIdle();
  }
  static void Settle() {
    ASSERT_TRUE(platform::sdl::Flush());
    platform::testing::PumpUntilIdle();
  }
  SDL_Event Key(SDL_Keycode sym, SDL_Scancode scan, bool down = true) const {
    SDL_Event k{};
    k.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    k.key.windowID = id_;
    k.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    k.key.keysym.sym = sym;
    k.key.keysym.scancode = scan;
    return k;
  }
  SDL_Event Text(const char* utf8) const {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = id_;
    std::strncpy(t.text.text, utf8, sizeof t.text.text - 1);
    return t;
  }
  SDL_Event Editing(const char* utf8, int start) const {
    SDL_Event t{};
    t.type = SDL_TEXTEDITING;
    t.edit.windowID = id_;
    std::strncpy(t.edit.text, utf8, sizeof t.edit.text - 1);
    t.edit.start = start;
    return t;
  }
  SDL_Event EditingLong(const std::string& utf8, int start) const {
    static auto alloc = SdlFunction<void* (*)(size_t)>("SDL_malloc");
    SDL_Event t{};
    t.type = SDL_TEXTEDITING_EXT;
    t.editExt.windowID = id_;
    t.editExt.text = static_cast<char*>(alloc(utf8.size() + 1));  // the back end frees it
    std::memcpy(t.editExt.text, utf8.c_str(), utf8.size() + 1);
    t.editExt.start = start;
    return t;
  }
  std::u16string EditText() const {
    WCHAR buf[256] = {};
    GetWindowTextW(edit_, buf, 256);
    return buf;
  }

  HWND top_ = nullptr;
  HWND edit_ = nullptr;
  Uint32 id_ = 0;
};

TEST_F(SdlTextInput, KeysWithTheirTextTypeEachCharacterOnce) {
  ASSERT_TRUE(Push({Key(SDLK_a, SDL_SCANCODE_A), Text("a"), Key(SDLK_a, SDL_SCANCODE_A, false)}));
  // The keys a US table also knows.
  ASSERT_TRUE(Push({Key(SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON), Text(";")}));
  ASSERT_TRUE(Push({Key(SDLK_SLASH, SDL_SCANCODE_SLASH), Text("/")}));
  ASSERT_TRUE(Push({Key(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE), Text("`")}));
  ASSERT_TRUE(Push({Key(SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET), Text("[")}));
  ASSERT_TRUE(Push({Key(SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH), Text("\\")}));
  ASSERT_TRUE(Push({Key(SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET), Text("]")}));
  ASSERT_TRUE(Push({Key(SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE), Text("'")}));
  // A French layout: the "2" key types "é", the "1" key "&".
  ASSERT_TRUE(Push({Key(0xE9, SDL_SCANCODE_2), Text("\xC3\xA9")}));
  ASSERT_TRUE(Push({Key(SDLK_AMPERSAND, SDL_SCANCODE_1), Text("&")}));
  // A German "ö", on the key of the US ";".
  ASSERT_TRUE(Push({Key(0xF6, SDL_SCANCODE_SEMICOLON), Text("\xC3\xB6")}));
  Settle();
  EXPECT_EQ(EditText(), u"a;/`[\\]'é&ö");
  // Keys without text are translated here: Backspace deletes one.
  ASSERT_TRUE(Push({Key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE)}));
  Settle();
  EXPECT_EQ(EditText(), u"a;/`[\\]'é&");
}

TEST_F(SdlTextInput, KeypadFollowsNumLock) {
  SDL_Event five = Key(SDLK_KP_5, SDL_SCANCODE_KP_5);
  five.key.keysym.mod = KMOD_NUM;
  ASSERT_TRUE(Push({five, Text("5")}));
  SDL_Event home = Key(SDLK_KP_7, SDL_SCANCODE_KP_7);  // Num Lock off: Home
  ASSERT_TRUE(Push({home}));
  ASSERT_TRUE(Push({Key(SDLK_1, SDL_SCANCODE_1), Text("1")}));
  Settle();
  EXPECT_EQ(EditText(), u"15");
}

TEST_F(SdlTextInput, CompositionsPutChineseInTheEdit) {
  ASSERT_TRUE(Push({Editing("\xE3\x84\x8A\xE3\x84\x9E", 2)}));  // ㄊㄞ
  Settle();
  EXPECT_EQ(EditText(), u"");
  ASSERT_TRUE(Push({Text("\xE5\x8F\xB0")}));  // 台
  Settle();
  EXPECT_EQ(EditText(), u"台");
  // A composition over SDL_TEXTEDITING's 32 bytes comes whole.
  const std::string longText = "\xE5\x8F\xB0\xE7\x81\xA3\xE8\xAD\x89\xE5\x88\xB8\xE4\xBA\xA4\xE6\x98\x93"
                               "\xE6\x89\x80\xE9\x9B\x86\xE4\xB8\xAD\xE5\xB8\x82\xE5\xA0\xB4";  // 台灣證券交易所集中市場
  ASSERT_GT(longText.size(), 32u);
  ASSERT_TRUE(Push({EditingLong(longText, 11)}));
  Settle();
  EXPECT_EQ(EditText(), u"台");
  // Its result comes in pieces of at most 32 bytes.
  ASSERT_TRUE(Push({Text(longText.substr(0, 30).c_str()), Text(longText.substr(30).c_str())}));
  Settle();
  EXPECT_EQ(EditText(), u"台台灣證券交易所集中市場");
}

TEST_F(SdlTextInput, TextInputIsOnOnlyOverWindowsThatAskForCharacters) {
  EXPECT_TRUE(platform::sdl::TextInputActive());
  // A skinned window reads raw keys (no DLGC_WANTCHARS): its shortcuts must
  // not go to the input method.
  SetFocus(top_);
  Settle();
  EXPECT_FALSE(platform::sdl::TextInputActive());
  SetFocus(edit_);
  Settle();
  EXPECT_TRUE(platform::sdl::TextInputActive());
  DestroyWindow(edit_);
  edit_ = nullptr;
  Settle();
  EXPECT_FALSE(platform::sdl::TextInputActive());
}

}  // namespace
