/*
 * Holds the clock rates of the simulated day in one table, from which come the text form, the rate
 * at a moment, the next change and the real time allowed for the sign-in.
 */
#include "tests/app/smoke/day_schedule.h"

#include <cstdio>

namespace smoke {

namespace {

struct RateFrom {
  int hour, minute;
  double rate;
};
// Must stay in ascending order and start at 0:00: DayRateAt takes the last entry reached, and
// DayRatesText writes the first without a time.
constexpr RateFrom kRates[] = {{0, 0, 60},
                               {kDayStartHour, kDayStartMinute, kSignInRate},
                               {kSignInByHour, kSignInByMinute, 60},
                               {15, 10, kQuietHoursRate},
                               {23, 50, 60}};

constexpr std::int64_t kMinuteMs = 60 * 1000;
constexpr std::int64_t kDayMs = 24 * 60 * kMinuteMs;

}  // namespace

std::string DayRatesText() {
  std::string text;
  for (const RateFrom& r : kRates) {
    char field[32];
    if (r.hour == 0 && r.minute == 0) std::snprintf(field, sizeof field, "rate=%g", r.rate);
    else std::snprintf(field, sizeof field, " %02d:%02d=%g", r.hour, r.minute, r.rate);
    text += field;
  }
  return text;
}

double DayRateAt(std::int64_t localMs) {
  // The second remainder keeps times before the scale's zero in range: -1 becomes 86399999, the
  // day's last millisecond.
  const std::int64_t timeOfDay = ((localMs % kDayMs) + kDayMs) % kDayMs;
  double rate = kRates[0].rate;
  for (const RateFrom& r : kRates)
    if (timeOfDay >= (r.hour * 60 + r.minute) * kMinuteMs) rate = r.rate;
  return rate;
}

std::int64_t NextRateChange(std::int64_t localMs) {
  const std::int64_t midnight = localMs - (((localMs % kDayMs) + kDayMs) % kDayMs);
  for (std::int64_t day = midnight;; day += kDayMs)
    for (const RateFrom& r : kRates) {
      const std::int64_t at = day + (r.hour * 60 + r.minute) * kMinuteMs;
      // Comparing with the millisecond before skips entries that change nothing, such as midnight,
      // where 60 follows 60. The loop has no other end, so the table needs two different rates.
      if (at > localMs && DayRateAt(at) != DayRateAt(at - 1)) return at;
    }
}

std::int64_t SignInAllowanceRealMs() {
  const int minutes = (kSignInByHour * 60 + kSignInByMinute) - (kDayStartHour * 60 + kDayStartMinute);
  // Simulated time divided by the rate is real time: ten minutes at a rate of 20 would be 30000
  // ms.
  return static_cast<std::int64_t>(minutes * kMinuteMs / kSignInRate);
}

}  // namespace smoke
