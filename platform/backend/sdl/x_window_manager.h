// What the SDL back end tells the desktop's window manager, and asks the
// display about its windows' places, over Xlib where SDL has no call for
// it; kept apart so that Xlib's headers and macros reach no other file (see
// sdl_display.h). Every call does nothing (or answers false) where the
// desktop is not X11.
//
// A desktop's window manager frames the windows it manages (reparents them
// into windows of its own), decides which window has the input focus, keeps
// an owned window above its owner when the owner is named to it, and calls
// one window active: the one its Alt+F4 closes. These calls keep it in line
// with the program's own window system: a window's owner is named to it, the
// window the program activates is the one the manager is asked to activate,
// and a window the program shows without activating asks not to be focused.
//
// SDL thread only.
#pragma once

#include <cstdint>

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

// Names `owner` the window `window` belongs to (ICCCM WM_TRANSIENT_FOR), as
// Windows keeps an owned window above its owner and with it; null: none.
void SetTransientFor(SDL_Window* window, SDL_Window* owner);

// Stacks `window` above the program's other windows without asking for the
// focus (SDL_RaiseWindow also asks the manager to activate it).
void RaiseWindow(SDL_Window* window);

// Whether a window manager runs that keeps an active window and takes
// requests to change it (it names itself, EWMH _NET_SUPPORTING_WM_CHECK, and
// lists _NET_ACTIVE_WINDOW among what it supports). Read from the display
// at each call, managers come and go: one round trip while the same manager
// runs (its answer is kept with the window it names itself by), a few for
// one not asked before. SDL thread only.
bool ManagerKeepsActiveWindow(SDL_Window* window);

// Asks the window manager to make `window` (mapped) its active window, as
// the program activated it; `time` is the display's time of the user's input
// that led to it (0 when unknown). The manager may refuse.
void AskToActivate(SDL_Window* window, std::uint32_t time);

// Asks the window manager not to give `window` the focus when it maps it
// next (EWMH _NET_WM_USER_TIME 0): the program shows it without activating
// it. SDL writes the time of the user's next input to it over this.
void AskNoFocusOnMap(SDL_Window* window);

}  // namespace platform::sdl

#pragma GCC visibility pop
