// Where the pointer is on the screen while none of the program's windows
// hears of it.
//
// The display tells a window of the program where the pointer is only while
// the pointer is over it (or held by it through a press); over another
// program's window, the desktop or the taskbar the window system's position
// would stay where the pointer was last seen, and GetCursorPos would say so.
// The display still sends SDL its raw motion for the whole screen (XInput,
// which SDL asks for on the root window): once the pointer moved with no
// window of the program told where it went, the display is asked, over a
// connection of the back end's own, when the program next asks where the
// pointer is. A pointer at rest, or moving over the program's windows, costs
// no round trip, however often the program asks (every message posted reads
// the position); moving elsewhere, one per question at most.
//
// Where the desktop is not X11 the windows' pointer events tell all there is;
// where its server has no XInput, the display is asked once, when the
// program first asks, and the windows' pointer events tell the rest.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/backend/sdl/sdl_display.h"
#include "platform/base/wintypes.h"

union SDL_Event;

// The back end's own, like the rest of it (see sdl_backend_impl.h).
#pragma GCC visibility push(hidden)

namespace platform::sdl {

class PointerQuery {
 public:
  // SDL thread, once SDL is set up on X11: from now on the display may be
  // asked (a connection made while SDL sets itself up could cost it its
  // own, see ReadSoleMonitor).
  void Enable();
  // SDL thread, in SDL's event filter: what a system event tells of the
  // pointer.
  void Note(const SDL_Event& event);
  // Any thread: where the pointer is, when the display knows better than
  // the pointer events the program's windows were given; false when those
  // stand.
  bool Position(POINT& screen);
  // Any thread: the display is not asked again.
  void Close();

 private:
  std::atomic<bool> enabled_{false};
  // The pointer may have moved where no window of the program was told (or
  // it was never asked): the next Position asks the display.
  std::atomic<bool> moved_{true};
  // Pointer events the program's windows were given, counted: a question
  // that one overtook tells older news.
  std::atomic<std::uint64_t> placed_{0};
  int xinput_ = kXInputUnknown;  // SDL thread only (see DisplayPointerNews)

  std::mutex mu_;  // one question at a time
  HeldDisplay display_;  // under mu_
  bool opened_ = false;  // under mu_: tried once, whatever came of it
  bool closed_ = false;  // under mu_
};

}  // namespace platform::sdl

#pragma GCC visibility pop
