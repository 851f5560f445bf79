/*
 * Restarts a test program under a chosen clock setting, and reduces a list of tick times to one
 * typical period.
 */
#include "platform/testing/scheduled_clock.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/clock.h"

namespace platform::testing {

void RunOnClock(char** argv, const char* schedule) {
  const char* current = std::getenv(kClockVariable);
  // The restarted run finds the variable already equal and returns here, which ends the chain of
  // restarts.
  if (current && std::strcmp(current, schedule) == 0) return;
  ::setenv(kClockVariable, schedule, 1);
  ::execv("/proc/self/exe", argv);
  std::fprintf(stderr, "cannot start the test again on the clock %s: %s\n", schedule, std::strerror(errno));
}

std::int64_t MiddleGap(const std::vector<std::int64_t>& times) {
  std::vector<std::int64_t> gaps;
  for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  if (gaps.empty()) return 0;
  // An even number of gaps takes the upper middle: times 0, 10, 30 give gaps 10 and 20, and the
  // result is 20.
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
  return gaps[gaps.size() / 2];
}

}  // namespace platform::testing
