// The hints the SDL back end starts SDL with. Header-only and SDL-only, so
// that the start-up benchmark's bare-window floor sets SDL up exactly as the
// program does without linking the platform layer.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <string>

namespace platform::sdl {

// The video drivers that show windows on the user's display: X11 where
// DISPLAY names one, Wayland where WAYLAND_DISPLAY does, in SDL's own order;
// "" where neither is named. Left to itself SDL falls back to drivers that
// show nothing (offscreen, dummy) or show on the console (KMSDRM), and
// SDL_VIDEODRIVER may name one of those: the program would run with windows
// nobody sees.
inline std::string DisplayVideoDrivers() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string drivers;
  if (x && *x) drivers = "x11";
  if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

inline void SetProgramHints() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Window surfaces straight through the X server, not through GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Compositions longer than SDL_TEXTEDITING's 32 bytes come whole.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  // Only drivers that show windows on the user's display, over what
  // SDL_VIDEODRIVER says. An empty list would let SDL try all of them: the
  // caller starts no SDL where DisplayVideoDrivers() is empty.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, DisplayVideoDrivers().c_str(), SDL_HINT_OVERRIDE);
}

}  // namespace platform::sdl
