// No raw button events from the display for the SDL thread.
//
// SDL asks the display for XInput's raw events on the root window: motion,
// and each button pressed or let go anywhere on the desktop, in any
// program. It uses the buttons' only to mark its global pointer state as
// stale, and the back end reads only the position of that state, which
// raw motion marks stale as well. Each click, in this program or another,
// still woke the SDL thread for them, and a click made through XTEST
// (remote desktops, test tools) sends them apart from the click itself: one
// more wake for each press and each release. Raw motion stays: it tells the
// back end that the pointer moved where no window of the program hears of
// it (see sdl_pointer.h).
#pragma once

// The back end's own, like the rest of it (see sdl_backend_impl.h).
#pragma GCC visibility push(hidden)

namespace platform::sdl {

// Takes the raw button events out of what SDL asked for on `display` (a
// DisplayConnection); nothing when SDL asked for none or the desktop is not
// X11. One round trip; call on the SDL thread, once SDL is set up.
void HearNoRawButtons(void* display);

}  // namespace platform::sdl

#pragma GCC visibility pop
