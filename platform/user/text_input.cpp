// Whether the focus window takes typed text, and where its caret is: the
// back end turns the desktop's text input (and its input method) on only
// while the focus asks for characters (DLGC_WANTCHARS), so windows that read
// raw keys keep their shortcuts, and opens the candidate list at the caret.
#include <mutex>

#include "platform/user/backend.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {

struct TextInput {
  HWND focus = nullptr;
  bool wanted = false;
  RECT caret{0, 0, 0, 0};  // client coordinates of `focus`
};

std::mutex& TextInputMutex() {
  static std::mutex m;
  return m;
}
TextInput& T() {
  static TextInput state;
  return state;
}

void Report(const TextInput& t) {
  RECT screen{0, 0, 0, 0};
  if (t.focus && !RectEmpty(t.caret)) {
    POINT tl{t.caret.left, t.caret.top}, br{t.caret.right, t.caret.bottom};
    ClientToScreen(t.focus, &tl);
    ClientToScreen(t.focus, &br);
    screen = RECT{tl.x, tl.y, br.x, br.y};
  }
  Backend().TextInputChanged(t.focus, t.wanted, screen);
}

}  // namespace

void TextInputFocusChanged(HWND focus) {
  const bool wanted = focus && (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) != 0;
  TextInput now;
  {
    std::lock_guard lock(TextInputMutex());
    TextInput& t = T();
    if (t.focus == focus && t.wanted == wanted) return;
    if (t.focus != focus) t.caret = RECT{0, 0, 0, 0};
    t.focus = focus;
    t.wanted = wanted;
    now = t;
  }
  Report(now);
}

void TextInputCaretMoved(HWND hwnd, const RECT& client) {
  TextInput now;
  {
    std::lock_guard lock(TextInputMutex());
    TextInput& t = T();
    if (t.focus != hwnd) return;
    t.caret = client;
    if (!t.wanted) return;
    now = t;
  }
  Report(now);
}

void TextInputWindowDestroyed(HWND hwnd) {
  {
    std::lock_guard lock(TextInputMutex());
    TextInput& t = T();
    if (t.focus != hwnd) return;
    t = TextInput{};
  }
  Backend().TextInputChanged(nullptr, false, RECT{0, 0, 0, 0});
}

}  // namespace platform::user
