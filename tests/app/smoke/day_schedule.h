// The day walk's schedule: the clock the walk shares with the client and the
// local platform peer (the fields of PLATFORM_CLOCK after its start), and
// the rate it runs at each time of day, which the checks' allowances follow.
//
// The clock starts a few simulated minutes before 07:59 at a slow rate, so
// that the sign-in goes at about a user's pace (the login's waits and
// time-outs are simulated time), and the real time it may take does not
// depend on the rate the day runs at. From 07:59 the day runs at 60, and at
// kQuietHoursRate through the quiet hours from 15:10 to 23:50: the whole
// day in under ten minutes of wall time.
#pragma once

#include <cstdint>
#include <string>

namespace smoke {

// The main window must be up by 07:59, so that the hourly usage check
// starts before 08:00 and the walk's first turn, at 08:00, finds it.
inline constexpr int kSignInByHour = 7, kSignInByMinute = 59;
// From the start to 07:59 the clock runs at kSignInRate: 30 real seconds
// for a plain build, more than twice the 13.7 s a sign-in took beside other
// work at a load of 24; a sanitizer build, which starts the client about
// three times as slowly, starts two simulated minutes earlier (60 real s).
inline constexpr double kSignInRate = 4;
#if defined(WALK_SANITIZER_BUILD)
inline constexpr int kDayStartHour = 7, kDayStartMinute = 55;
#else
inline constexpr int kDayStartHour = 7, kDayStartMinute = 57;
#endif

// The rate through the quiet hours, 15:10 to 23:50: a turn there (a page,
// the member centre) must fit in its quarter hour, which at 600 is 1.5 real
// seconds. A sanitizer build, whose UI work takes about three times as
// long (a turn 1.1 real seconds beside other work), runs them at 200.
#if defined(WALK_SANITIZER_BUILD)
inline constexpr double kQuietHoursRate = 200;
#else
inline constexpr double kQuietHoursRate = 600;
#endif

// "rate=60 07:57=4 07:59=60 15:10=600 23:50=60"
std::string DayRatesText();
// The clock's rate at the local time `localMs` (walk_clock.h's scale).
double DayRateAt(std::int64_t localMs);
// The first time after `localMs` at which the rate changes.
std::int64_t NextRateChange(std::int64_t localMs);
// The real milliseconds the clock takes from the start to 07:59.
std::int64_t SignInAllowanceRealMs();

}  // namespace smoke
