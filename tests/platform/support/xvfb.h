// A private Xvfb for the tests of the SDL back end: started on a display
// number it picks itself, stopped at exit.
#pragma once

#include <string>

namespace platform::testing {

bool XvfbInstalled();
// Starts Xvfb (once per process) and points DISPLAY at it; the display name,
// "" when it cannot start. Stopped when the process exits, after the back
// end's own exit handler has let go of it.
std::string StartXvfb();

}  // namespace platform::testing
