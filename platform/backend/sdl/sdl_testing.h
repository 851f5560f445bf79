// For tests of the SDL back end: what they may change of it before the
// back end is made (the first platform::Backend() call), and what they may
// read of it.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform::sdl::testing {

// How long the back end waits for an answer of the display while the
// program starts: its first answer, and each of the start's watch (see
// display_watch.h). The program's own bound is ten seconds.
void SetDisplayAnswerLimit(std::chrono::milliseconds limit);

// How many times the SDL thread's wait for work has ended: woken by the
// program, by what the display sent or by a time limit. Unlike the thread's
// sleeps, it leaves out the waits for the display's answers and for locks,
// which a busy machine multiplies.
std::uint64_t SdlThreadWaitsEnded();

}  // namespace platform::sdl::testing
