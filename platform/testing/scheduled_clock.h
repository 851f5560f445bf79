// For test programs that run on a clock that runs fast: the platform
// library reads PLATFORM_CLOCK once, when it loads (platform/base/clock.h),
// so such a program sets it and starts itself again before its tests run.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::testing {

// Unless PLATFORM_CLOCK already reads `schedule`, sets it and replaces the
// process with a new run of the same program and arguments. Returns only
// when the clock is in force (or, with a message on standard error, when
// the program cannot be started again).
void RunOnClock(char** argv, const char* schedule);

// The middle (median) of the gaps between consecutive `times`: the period
// of a timer whose single ticks a held-up thread delivers late; 0 for fewer
// than two times.
std::int64_t MiddleGap(const std::vector<std::int64_t>& times);

}  // namespace platform::testing
