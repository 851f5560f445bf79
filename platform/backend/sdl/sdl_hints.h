// The hints the SDL back end starts SDL with. Header-only and SDL-only, so
// that the start-up benchmark's bare-window floor sets SDL up exactly as the
// program does without linking the platform layer.
#pragma once

#include <SDL.h>

namespace platform::sdl {

inline void SetProgramHints() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Window surfaces straight through the X server, not through GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Compositions longer than SDL_TEXTEDITING's 32 bytes come whole.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
}

}  // namespace platform::sdl
