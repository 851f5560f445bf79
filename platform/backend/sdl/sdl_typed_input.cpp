#include "platform/backend/sdl/sdl_typed_input.h"

#include <SDL.h>

#include "platform/backend/sdl/sdl_keys.h"
#include "platform/base/utf.h"
#include "platform/user/input_injection.h"
#include "platform/user/user.h"

namespace platform::sdl {

namespace {

// Where a drop lands: the pointer, on the desktop.
POINT PointerOnScreen() {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  return POINT{x, y};
}

}  // namespace

void TypedInput::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const Uint16 mod = e.key.keysym.mod;
      const UINT vk =
          VirtualKeyFor(e.key.keysym.sym, static_cast<int>(e.key.keysym.scancode), (mod & KMOD_NUM) != 0);
      // The desktop's lock state, except on the lock keys themselves, whose
      // own press toggles it as on Windows.
      if (vk != VK_CAPITAL && vk != VK_NUMLOCK) InjectLockKeys((mod & KMOD_CAPS) != 0, (mod & KMOD_NUM) != 0);
      if (!vk) break;
      // The desktop types this key's text itself (layout, dead keys): the
      // key down is marked so that TranslateMessage adds nothing, and the
      // text event that follows becomes its WM_CHAR.
      const bool textFollows = e.type == SDL_KEYDOWN && NextEventIsText();
      InjectKey(vk, e.type == SDL_KEYDOWN, textFollows ? kKeyTextFollows : 0);
      break;
    }
    case SDL_TEXTEDITING:
      Compose(e.edit.text, e.edit.start);
      break;
    case SDL_TEXTEDITING_EXT:
      Compose(e.editExt.text, e.editExt.start);
      SDL_free(e.editExt.text);
      break;
    case SDL_TEXTINPUT: {
      std::u16string text;
      if (!TryUtf8ToUtf16(e.text.text, text) || text.empty()) break;
      if (composing_) {
        composing_ = false;
        InjectImeResult(text);
      } else {
        InjectText(text);
      }
      break;
    }
    case SDL_DROPBEGIN:
      dropping_ = true;
      dropped_.clear();
      break;
    case SDL_DROPFILE: {
      std::u16string path;
      if (e.drop.file && TryUtf8ToUtf16(e.drop.file, path)) dropped_.push_back(path);
      SDL_free(e.drop.file);
      if (!dropping_) {
        InjectDropFiles(PointerOnScreen(), dropped_);
        dropped_.clear();
      }
      break;
    }
    case SDL_DROPTEXT:
      SDL_free(e.drop.file);
      break;
    case SDL_DROPCOMPLETE:
      if (!dropped_.empty()) InjectDropFiles(PointerOnScreen(), dropped_);
      dropping_ = false;
      dropped_.clear();
      break;
    default: break;
  }
}

bool TypedInput::NextEventIsText() {
  SDL_Event next;
  return SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT;
}

void TypedInput::Compose(const char* utf8, int start) {
  std::u16string text;
  if (!utf8 || !TryUtf8ToUtf16(utf8, text)) return;
  if (text.empty() && !composing_) return;
  composing_ = !text.empty();
  int cursor = 0;
  for (int points = 0; cursor < static_cast<int>(text.size()) && points < start; ++points)
    cursor += (text[static_cast<size_t>(cursor)] >= 0xD800 && text[static_cast<size_t>(cursor)] < 0xDC00) ? 2 : 1;
  InjectImeComposition(text, cursor);
}

}  // namespace platform::sdl
