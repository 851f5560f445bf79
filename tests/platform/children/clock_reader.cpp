// Second process for the clock tests: writes what the program's clock reads
// in this process (its PLATFORM_CLOCK), "<steady ns> <calendar ns>".
#include <cstdio>

#include "platform/base/clock.h"

int main() {
  const long long steady = platform::Clock::now().time_since_epoch().count();
  const timespec calendar = platform::CalendarNow();
  std::printf("%lld %lld\n", steady, static_cast<long long>(calendar.tv_sec) * 1000000000LL + calendar.tv_nsec);
  return 0;
}
