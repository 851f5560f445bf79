// SDL key codes to Windows virtual keys. Plain ints, so no SDL header spreads.
#pragma once

#include "platform/base/wintypes.h"

namespace platform::sdl {

// `keycode` is an SDL_Keycode, `scancode` an SDL_Scancode. 0 for keys that
// have no virtual key. The keypad's digits and point are navigation keys
// while Num Lock is off, as on Windows.
UINT VirtualKeyFor(int keycode, int scancode, bool numLock);

}  // namespace platform::sdl
