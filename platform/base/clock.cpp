#include "platform/base/clock.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/base/clock_schedule.h"

namespace platform {

namespace {

std::int64_t ReadNs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNanosecondsPerSecond + ts.tv_nsec;
}

timespec ToTimespec(std::int64_t ns) {
  const std::int64_t seconds = ns >= 0 ? ns / kNanosecondsPerSecond : -((-ns - 1) / kNanosecondsPerSecond) - 1;
  return timespec{static_cast<std::time_t>(seconds), static_cast<long>(ns - seconds * kNanosecondsPerSecond)};
}

// Waits longer than this (a year of simulated time) are not mapped: they
// end never, as far as any run can tell, and the mapping stays in range.
constexpr std::int64_t kFarNs = 366 * kNanosecondsPerDay;

// Read before any other static object of the library is made, so that no
// time is read under the real clock and then under the schedule.
struct ProcessClock {
  ProcessClock() {
    const char* text = std::getenv(kClockVariable);
    if (!text || !*text) return;
    std::string error;
    schedule = ClockSchedule::Parse(text, ReadNs(CLOCK_MONOTONIC), ReadNs(CLOCK_REALTIME), error);
    if (!schedule) std::fprintf(stderr, "%s ignored, the real clock is used: %s\n", kClockVariable, error.c_str());
    else source = text;
  }
  std::optional<ClockSchedule> schedule;
  std::string source;
};

[[gnu::init_priority(101)]] ProcessClock g_processClock;

const ClockSchedule* Scheduled() {
  return g_processClock.schedule ? &*g_processClock.schedule : nullptr;
}

// Simulated time since the origin now.
std::int64_t SimulatedNow(const ClockSchedule& schedule) {
  return schedule.SimulatedSince(ReadNs(CLOCK_MONOTONIC) - schedule.OriginNs());
}

}  // namespace

Clock::time_point Clock::now() noexcept {
  const ClockSchedule* schedule = Scheduled();
  if (!schedule) [[likely]]
    return time_point(duration(ReadNs(CLOCK_MONOTONIC)));
  return time_point(duration(schedule->OriginNs() + SimulatedNow(*schedule)));
}

bool ClockIsScheduled() { return Scheduled() != nullptr; }

std::string ClockScheduleText() { return g_processClock.source; }

timespec CalendarNow() {
  const ClockSchedule* schedule = Scheduled();
  if (!schedule) [[likely]] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
  }
  return ToTimespec(schedule->StartNs() + SimulatedNow(*schedule));
}

std::chrono::steady_clock::time_point RealInstant(Clock::time_point when) {
  using Steady = std::chrono::steady_clock;
  const ClockSchedule* schedule = Scheduled();
  const std::int64_t ns = when.time_since_epoch().count();
  if (!schedule) [[likely]]
    return Steady::time_point(std::chrono::nanoseconds(ns));
  const std::int64_t simulated = ns - schedule->OriginNs();
  // Compared with now rather than the origin, so that a deadline far ahead
  // is still recognised in a run that goes on for years.
  const std::int64_t ahead = simulated - SimulatedNow(*schedule);
  if (ahead > kFarNs) return Steady::time_point::max();
  if (ahead < -kFarNs) return Steady::time_point::min();
  return Steady::time_point(std::chrono::nanoseconds(schedule->OriginNs() + schedule->RealSince(simulated)));
}

std::chrono::steady_clock::time_point RealInstantAfter(DWORD milliseconds) {
  if (milliseconds == INFINITE) return std::chrono::steady_clock::time_point::max();
  return RealInstant(Clock::now() + std::chrono::milliseconds(milliseconds));
}

Clock::duration ClockWaitTraits::to_wait_duration(const Clock::duration& d) {
  if (!Scheduled()) return d;
  // Asio asks with the time left to the expiry; a wait it caps (it wakes at
  // least every five minutes) needs no mapping beyond a day.
  const Clock::duration left = std::min<Clock::duration>(d, std::chrono::hours(24));
  return RealInstant(Clock::now() + left) - std::chrono::steady_clock::now();
}

Clock::duration ClockWaitTraits::to_wait_duration(const Clock::time_point& t) {
  return to_wait_duration(t - Clock::now());
}

}  // namespace platform
