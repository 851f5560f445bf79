// The SDL back end's view of the display connection, kept apart so that the
// desktop's own headers (Xlib's macros) reach no other file.
#pragma once

struct SDL_Window;

namespace platform::sdl {

// The file descriptor of the display connection that shows `window`, -1 when
// the desktop gives none (not X11). Call on the SDL thread.
int DisplayConnectionFd(SDL_Window* window);

}  // namespace platform::sdl
