#include "platform/testing/scheduled_clock.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/clock.h"

namespace platform::testing {

void RunOnClock(char** argv, const char* schedule) {
  const char* current = std::getenv(kClockVariable);
  if (current && std::strcmp(current, schedule) == 0) return;
  ::setenv(kClockVariable, schedule, 1);
  ::execv("/proc/self/exe", argv);
  std::fprintf(stderr, "cannot start the test again on the clock %s: %s\n", schedule, std::strerror(errno));
}

}  // namespace platform::testing
