// How the bare SDL programs (the session benchmark's floors) wait for their
// next event: as the SDL back end sleeps, in a poll of the display's
// connection while SDL's queue is empty. SDL_WaitEvent would have SDL send a
// wake-up to a window of the program, over a connection of its own, for each
// event it takes in while it waits: work the back end does not do.
#pragma once

#include <SDL.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bench {

// True with `event` set; false once the program is to end, said on standard
// error after `program`: SDL's quit event (a signal, or a window closed), or
// a poll that failed (`failed` set).
inline bool NextBareEvent(int display, const char* program, SDL_Event& event, bool& failed) {
  pollfd connection{display, POLLIN, 0};
  // SDL reads the display in its poll of its queue.
  while (!SDL_PollEvent(&event)) {
    if (::poll(&connection, 1, -1) < 0 && errno != EINTR) {
      std::fprintf(stderr, "%s: poll: %s\n", program, std::strerror(errno));
      failed = true;
      return false;
    }
  }
  if (event.type != SDL_QUIT) return true;
  std::fprintf(stderr, "%s: SDL's quit event (a signal, or a window closed)\n", program);
  return false;
}

}  // namespace bench
