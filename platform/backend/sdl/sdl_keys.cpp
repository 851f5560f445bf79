/*
 * Turns an SDL key into a Windows virtual key in two passes, first by the character or function
 * the layout gives the key, then by its physical place. The order matters: a key whose keycode is
 * known follows the user's layout, and the scancode decides only for keycodes the first pass does
 * not name. Nothing is kept between calls, so the caller passes the Num Lock state each time.
 */
#include "platform/backend/sdl/sdl_keys.h"

#include <SDL.h>

#include "platform/user/input.h"

namespace platform::sdl {

namespace {

// The keypad without Num Lock: 0-9 then the point.
constexpr UINT kKeypadNavigation[] = {VK_INSERT, VK_END,  VK_DOWN, VK_NEXT,  VK_LEFT, VK_CLEAR,
                                      VK_RIGHT,  VK_HOME, VK_UP,   VK_PRIOR, VK_DELETE};

// Returns 0 for a key that is not a keypad digit or the point, which the caller takes as leave to
// go on; no key in the table is 0. With Num Lock off, keypad 7 gives index 7 and so VK_HOME; with
// it on, VK_NUMPAD7.
UINT KeypadKey(int keycode, bool numLock) {
  int index = -1;
  // SDL numbers the keypad 1 to 9 and then 0, so 0 needs a line of its own.
  if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) index = 1 + (keycode - SDLK_KP_1);
  if (keycode == SDLK_KP_0) index = 0;
  if (keycode == SDLK_KP_PERIOD) index = 10;
  if (index < 0) return 0;
  if (!numLock) return kKeypadNavigation[index];
  return index == 10 ? VK_DECIMAL : static_cast<UINT>(VK_NUMPAD0 + index);
}

}  // namespace

UINT VirtualKeyFor(int keycode, int scancode, bool numLock) {
  // SDL's letter keycodes are lower-case ASCII, while the virtual keys are the capitals: 'c' is 2
  // past 'a' and gives 'C'.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<UINT>('A' + (keycode - SDLK_a));
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return static_cast<UINT>(keycode);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return static_cast<UINT>(VK_F1 + (keycode - SDLK_F1));
  if (const UINT keypad = KeypadKey(keycode, numLock)) return keypad;
  switch (keycode) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    // The program sees the generic modifier keys, as in WM_KEYDOWN.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: break;
  }
  // Layouts whose letters are not Latin still have the keys where a US
  // keyboard has them; Windows gives those the Latin virtual keys.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return static_cast<UINT>('A' + (scancode - SDL_SCANCODE_A));
  // Reached when the digit row types something else: keycode '&' on the place of 1 gives '1'.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
    return static_cast<UINT>('1' + (scancode - SDL_SCANCODE_1));
  // SDL places 0 after 9, so the sum above would give ':' for it.
  if (scancode == SDL_SCANCODE_0) return '0';
  // Keys whose character differs from the US one keep the US key's place.
  switch (scancode) {
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    // The extra key of ISO keyboards, unless its keycode, such as a backslash, was matched in the
    // first pass.
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    default: return 0;
  }
}

}  // namespace platform::sdl
