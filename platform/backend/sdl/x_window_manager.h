// What the SDL back end tells the desktop's window manager, and asks the
// display about its windows' places, over Xlib where SDL has no call for
// it; kept apart so that Xlib's headers and macros reach no other file (see
// sdl_display.h). Every call does nothing (or answers false) where the
// desktop is not X11.
//
// A desktop's window manager frames the windows it manages (reparents them
// into windows of its own).
//
// SDL thread only.
#pragma once

#include "platform/base/wintypes.h"

struct SDL_Window;

// The back end's own, like the rest of it (see sdl_backend_impl.h).
#pragma GCC visibility push(hidden)

namespace platform::sdl {

// Where the display shows `window`'s top-left corner on the screen, read in
// one round trip; false when it cannot be read. SDL's own idea of it
// (SDL_WINDOWEVENT_MOVED, SDL_GetWindowPosition) can be off under a manager
// that frames windows: SDL adds the place of the window's parent at the
// time it reads a ConfigureNotify to the place the event gave relative to
// the parent at the time it was made, and a window placed while unmapped and
// then framed by the manager reads as placed twice as far from the screen's
// corner.
bool ScreenPlaceOf(SDL_Window* window, POINT& topLeft);

}  // namespace platform::sdl

#pragma GCC visibility pop
