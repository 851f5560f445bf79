// For tests of the SDL back end: what they may change of it before the
// back end is made (the first platform::Backend() call).
#pragma once

#include <chrono>

namespace platform::sdl::testing {

// How long the back end waits for an answer of the display while the
// program starts: its first answer, and each of the start's watch (see
// display_watch.h). The program's own bound is ten seconds.
void SetDisplayAnswerLimit(std::chrono::milliseconds limit);

}  // namespace platform::sdl::testing
