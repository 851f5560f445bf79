// The pointer held for the window a press went to, until the last button
// is up, without waiting for the display.
//
// A window that takes a press must hear the drag that follows wherever the
// pointer goes, and the release, also outside it (a splitter, a scroll bar's
// thumb, a window dragged by its caption). The display's own grab of a press
// does not do it for SDL's windows: SDL asks for XInput's motion events on
// them, and the display then sends neither motion outside the window nor the
// release there. SDL's grab of its own does, but SDL waits for the display
// after it at each press (two round trips) and at each release (one), and
// the program hears of a release only after that wait. This grab is asked
// for and given back without waiting; SDL's is turned off where it is
// available (Available).
//
// SDL thread only. Every call does nothing (Available answers false) where
// the desktop is not X11.
#pragma once

union SDL_Event;

// The back end's own, like the rest of it (see sdl_backend_impl.h).
#pragma GCC visibility push(hidden)

namespace platform::sdl {

class PressGrab {
 public:
  // Whether the grab can be asked for without waiting: SDL shows its
  // windows on an X display. Call once SDL is set up; where false, SDL's
  // own grab is to stay on.
  static bool Available();
  // Call in SDL's event filter for each system event, before SDL takes the
  // event in: the first button pressed grabs the pointer for the window it
  // went to, the release of the last one lets it go: the grab is sent at
  // once, the letting go by SendLetGo.
  void GrabOrLetGo(const SDL_Event& event);
  // Sends the letting go that GrabOrLetGo asked for to the display; call
  // once the round's events are handed on, so that the program hears of the
  // release first, and before the thread sleeps.
  void SendLetGo();

 private:
  bool held_ = false;
  void* watched_ = nullptr;  // the display (Xlib's) whose news of entries is sifted
  void* unsent_ = nullptr;  // the connection (xcb's) with a letting go to send
};

}  // namespace platform::sdl

#pragma GCC visibility pop
