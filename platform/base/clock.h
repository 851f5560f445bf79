// The program's clock. Every time the program reads goes through it: tick
// counts, calendar time (GetLocalTime and friends), message times, window
// timers, timer queues, multimedia timers, waits with time-outs and Sleep,
// and the timers of Boost.Asio (ClockWaitTraits below). So one schedule can
// run the whole program fast, a trading day in minutes for a test, and move
// all of these alike, in the same order and count as in real time.
//
// Without PLATFORM_CLOCK in the environment this is the system's clock:
// steady time is CLOCK_MONOTONIC, calendar time CLOCK_REALTIME, at the cost
// of one predictable branch. PLATFORM_CLOCK, read once when the platform
// library loads, is a list of fields separated by spaces:
//
//   start=YYYY-MM-DDTHH:MM[:SS]  the local time at the origin (default: the
//                                real time then)
//   origin=N                     the origin, CLOCK_MONOTONIC in nanoseconds
//                                (default: when the variable is read);
//                                processes given the same variable read the
//                                same time, so that a restarted client and
//                                the local platform peer agree with the first
//   rate=R                       the rate from 00:00 on (default 1)
//   HH:MM=R                      the rate from that simulated time of day on
//
// A rate is the simulated seconds that pass in a real one (clock_schedule.h
// gives the bounds and how changes carry over midnight). For example a day
// from 07:50 at 60, with the quiet hours at 600:
//
//   PLATFORM_CLOCK="start=2024-06-03T07:50 rate=60 15:10=600 23:50=60"
//
// A variable that is not understood is reported on standard error and the
// real clock is used.
//
// The variable is honoured in every build, so that a test runs the program
// as it ships. It can do no harm beyond changing the program's own notion of
// time: certificates are checked by OpenSSL against the system's clock,
// file times are the kernel's, and whoever sets a program's environment can
// already load code into it. A program that keeps a made-up time says so
// when it starts (the client: app/startup/clock_notice.h), so that a
// variable left set in a shell does not go unseen.
//
// What stays real: deadlines of network input and output (a socket time-out
// measures the peer, which runs in real time), bounds on the tries sent to
// servers (they live in real time), and the bounds of shutdown (how long an
// exit waits for threads). Each says so where it is chosen.
//
// The schedule is applied here, in the program's own time functions and
// waits, rather than by a library that intercepts the C library's clock
// calls (libfaketime and the like): a wait must end at the real instant
// the schedule gives, and such interposition does not reach the time-outs
// the kernel measures itself (futex waits, condition-variable waits on the
// monotonic clock), which would then run in real time or not end at all.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/base/wintypes.h"

namespace platform {

inline constexpr const char* kClockVariable = "PLATFORM_CLOCK";

// A steady clock in the std::chrono sense. Its epoch is CLOCK_MONOTONIC's;
// under a schedule it equals CLOCK_MONOTONIC at the origin and runs at the
// schedule's rates from there.
struct Clock {
  using rep = std::int64_t;
  using period = std::nano;
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept;
};

// Whether PLATFORM_CLOCK gave a schedule, and the text that gave it (empty
// when none did).
bool ClockIsScheduled();
std::string ClockScheduleText();

// The calendar time now (CLOCK_REALTIME's form: since 1970 UTC).
timespec CalendarNow();

// The real instant, on std::chrono::steady_clock (the clock that condition
// variables, futexes and poll measure), at which the program's clock
// reaches `when`. Waits compute it once, at their start.
std::chrono::steady_clock::time_point RealInstant(Clock::time_point when);
// The same for `milliseconds` from now; INFINITE gives time_point::max().
std::chrono::steady_clock::time_point RealInstantAfter(DWORD milliseconds);

// Waits on `wake` until `ready()` (tested under `lock`) or the program's
// clock reaches `deadline`; answers `ready()`.
template <typename Ready>
bool WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, Clock::time_point deadline,
               Ready ready) {
  return wake.wait_until(lock, RealInstant(deadline), ready);
}
template <typename Ready>
bool WaitFor(std::condition_variable& wake, std::unique_lock<std::mutex>& lock, Clock::duration limit, Ready ready) {
  return WaitUntil(wake, lock, Clock::now() + limit, ready);
}

// Boost.Asio's WaitTraits for basic_waitable_timer<Clock, ClockWaitTraits>:
// the reactor sleeps the real time until the program's clock reaches the
// timer's expiry. (Without them Asio would sleep the simulated duration in
// real time.)
struct ClockWaitTraits {
  static Clock::duration to_wait_duration(const Clock::duration& d);
  static Clock::duration to_wait_duration(const Clock::time_point& t);
};

}  // namespace platform
