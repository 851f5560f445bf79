// Second process for the display-loss test: the SDL back end on the display
// DISPLAY names, with a handler of the back end's failure as the program
// has one. Prints "serving" once the back end serves, then "lost <why>"
// and ends with 3 when the back end fails; "not told" and ends with 0 when
// nothing came within 30 s, "not serving <why>" and 2 when it never served.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/backend/sdl/sdl_backend.h"
#include "platform/user/backend.h"

int main() {
  if (!platform::sdl::IsActive() || !platform::sdl::Flush()) {
    std::printf("not serving %s\n", platform::BackendFailure().c_str());
    return 2;
  }
  platform::OnBackendFailure([](const std::string& why) {
    std::printf("lost %s\n", why.c_str());
    std::fflush(stdout);
    std::_Exit(3);
  });
  std::printf("serving\n");
  std::fflush(stdout);
  for (int second = 0; second < 30; ++second) ::sleep(1);
  std::printf("not told\n");
  return 0;
}
