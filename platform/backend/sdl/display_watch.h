// The watch the SDL back end keeps on its display while the program starts.
//
// Xlib waits for the display's answers without a limit of its own: an X
// server that stops answering after the program connected (a stopped
// server, a forwarded connection whose far end sleeps) holds whatever
// thread asks it something, and a start held there shows nothing and says
// nothing. While the program starts, the watch asks the display a round
// trip of its own now and then, over a connection of its own, and awaits
// each answer with a deadline: a display that does not answer within it
// ends the watch with onSilent, once. Once the program's start is over, the
// watch ends (AskToEnd) and the display is waited for as any X client waits for
// it: a stopped server that goes on again (SIGCONT) finds the program where
// it left it. The connection stays, for Answers.
//
// Threads: Start, AskToEnd and Stop on any one thread at a time; Answers on any
// thread; the watch runs on a thread of its own, which onSilent is called
// on. The thread holds what it uses itself, so a watch left behind by Stop
// outlives this object safely.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/backend/sdl/sdl_display.h"

#pragma GCC visibility push(hidden)

namespace platform::sdl {

class DisplayWatch {
 public:
  DisplayWatch() = default;
  ~DisplayWatch() { Stop(std::chrono::seconds(2)); }
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;

  // Watches the display over `display` (closed when the watch ends):
  // round trips `every` apart, each awaited for `limit`. False, with
  // nothing started and `display` closed, when it cannot start.
  bool Start(HeldDisplay display, std::chrono::milliseconds limit, std::chrono::milliseconds every,
             std::function<void()> onSilent);
  // Asks the watch to end, without waiting for it; a round trip it awaits
  // is not waited for further.
  void AskToEnd();
  // Ends the watch and waits for its thread within `bound`; a thread that
  // has not ended by then is left to end by itself.
  void Stop(std::chrono::milliseconds bound);
  // Whether the display answers now, waiting `within` at most: false when
  // the watch's round trip has waited longer than that, else a round trip
  // of the caller's own over the watch's connection (beside the watch's,
  // while it runs). True when there is no connection to ask over, and when
  // it broke (the loss is the back end's to tell).
  bool Answers(std::chrono::milliseconds within);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace platform::sdl

#pragma GCC visibility pop
