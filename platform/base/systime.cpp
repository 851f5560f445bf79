/*
 * Implements the Win32 time calls on top of the program's clock and the C library. Conversions
 * between FILETIME and calendar fields go through a signed count relative to 1970, in 100 ns ticks
 * that are split into seconds and a remainder, so dates back to 1601 are negative on the way.
 * Plain UTC conversions use the day arithmetic below, while those that need the local zone ask
 * localtime_r or mktime. The code keeps no mutable state of its own; failed conversions set the
 * last error and return FALSE.
 */
#include "platform/base/systime.h"

#include <ctime>

#include "platform/base/clock.h"
#include "platform/base/filetime.h"
#include "platform/base/lasterror.h"

namespace {

constexpr std::int64_t kTicksPerMillisecond = 10000;
constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end.
  y -= m <= 2;
  // Division truncates toward zero; subtracting 399 first makes it round down for negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 here, and (153 * month + 2) / 5 gives the days before it: April is 1, giving
  // 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years. 1970-01-01 gives era 4 and day 135080, together
  // 719468, so the result is 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days before dividing by 365. The last one matters on day 146096
  // of an era: without it the year would come out as 400 instead of 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be known to be 1 to 12, since it indexes the table directly.
unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::int64_t Nanoseconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void FromTm(const std::tm& tm, long nanoseconds, LPSYSTEMTIME out) {
  out->wYear = static_cast<WORD>(tm.tm_year + 1900);
  out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  out->wDay = static_cast<WORD>(tm.tm_mday);
  out->wHour = static_cast<WORD>(tm.tm_hour);
  out->wMinute = static_cast<WORD>(tm.tm_min);
  out->wSecond = static_cast<WORD>(tm.tm_sec);
  out->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

// Splits 100 ns ticks since 1970 into whole seconds (floored) and the rest.
void SplitTicks(std::int64_t ticks, std::int64_t& seconds, std::int64_t& rest) {
  seconds = ticks / kTicksPerSecond;
  rest = ticks % kTicksPerSecond;
  // The remainder must not be negative, as callers use it as a fraction of a second: -1 tick
  // becomes second -1 with 9999999 ticks left.
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
}

// A set top bit would make the value negative as a signed 64-bit number.
bool ValidFileTime(const FILETIME* ft) { return ft && (ft->dwHighDateTime & 0x80000000u) == 0; }

}  // namespace

ULONGLONG GetTickCount64() {
  // Counts the time the machine was suspended too, as on Windows; a
  // scheduled clock counts what it simulates.
  const std::int64_t ns = platform::ClockIsScheduled()
                              ? platform::Clock::now().time_since_epoch().count()
                              : Nanoseconds(CLOCK_BOOTTIME);
  return static_cast<ULONGLONG>(ns / 1000000);
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

DWORD timeGetTime() { return GetTickCount(); }

void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  const timespec ts = platform::CalendarNow();
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  FromTm(tm, ts.tv_nsec, time);
}

void GetSystemTime(LPSYSTEMTIME time) {
  if (!time) return;
  const timespec ts = platform::CalendarNow();
  std::tm tm{};
  gmtime_r(&ts.tv_sec, &tm);
  FromTm(tm, ts.tv_nsec, time);
}

void GetSystemTimeAsFileTime(LPFILETIME time) {
  if (!time) return;
  *time = platform::TimespecToFileTime(platform::CalendarNow());
}

std::int64_t _time64(std::int64_t* time) {
  const auto now = static_cast<std::int64_t>(platform::CalendarNow().tv_sec);
  if (time) *time = now;
  return now;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
  // The order matters: the month is checked before DaysInMonth uses it, and the pointers before
  // either is read.
  if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 ||
      st->wMonth > 12 || st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) ||
      st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
  const std::int64_t seconds =
      days * kSecondsPerDay + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
  *fileTime = platform::Int64ToFileTime(platform::kFileTimeUnixEpoch + seconds * kTicksPerSecond +
                                        st->wMilliseconds * kTicksPerMillisecond);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME st) {
  if (!ValidFileTime(fileTime) || !st) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::int64_t seconds = 0;
  std::int64_t rest = 0;
  SplitTicks(platform::FileTimeToInt64(*fileTime) - platform::kFileTimeUnixEpoch, seconds, rest);
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t secondOfDay = seconds % kSecondsPerDay;
  // Same rounding down as in SplitTicks: second -1 becomes day -1, second 86399, which is
  // 1969-12-31 23:59:59.
  if (secondOfDay < 0) {
    secondOfDay += kSecondsPerDay;
    --days;
  }
  std::int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(days, year, month, day);
  st->wYear = static_cast<WORD>(year);
  st->wMonth = static_cast<WORD>(month);
  st->wDay = static_cast<WORD>(day);
  // 1970-01-01 was a Thursday (4).
  st->wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);
  st->wHour = static_cast<WORD>(secondOfDay / 3600);
  st->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  st->wSecond = static_cast<WORD>(secondOfDay % 60);
  st->wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  if (!ValidFileTime(fileTime) || !localFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::int64_t ticks = platform::FileTimeToInt64(*fileTime);
  std::int64_t seconds = 0;
  std::int64_t rest = 0;
  SplitTicks(ticks - platform::kFileTimeUnixEpoch, seconds, rest);
  const auto t = static_cast<time_t>(seconds);
  std::tm tm{};
  // Only the zone offset, in seconds east of UTC, is taken from the result. Adding it to the
  // original ticks keeps the fraction of a second; at UTC+8 it adds 28800 seconds.
  if (!localtime_r(&t, &tm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *localFileTime = platform::Int64ToFileTime(ticks + tm.tm_gmtoff * kTicksPerSecond);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  if (!ValidFileTime(localFileTime) || !fileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The C library calls below work in whole seconds, so the remainder is set aside and added back
  // at the end.
  std::int64_t seconds = 0;
  std::int64_t rest = 0;
  SplitTicks(platform::FileTimeToInt64(*localFileTime) - platform::kFileTimeUnixEpoch, seconds,
             rest);
  // Read the wall-clock fields as if UTC, then let mktime find the instant
  // they name in the local zone.
  const auto wall = static_cast<time_t>(seconds);
  std::tm tm{};
  if (!gmtime_r(&wall, &tm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // gmtime_r leaves this at 0, which would make mktime read a summer time as standard time; -1
  // lets it decide from the zone's rules.
  tm.tm_isdst = -1;
  const time_t utc = mktime(&tm);
  if (utc == static_cast<time_t>(-1) && tm.tm_year != 69) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *fileTime = platform::Int64ToFileTime(platform::kFileTimeUnixEpoch +
                                        static_cast<std::int64_t>(utc) * kTicksPerSecond + rest);
  return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  if (!first || !second) return 0;
  // Compared as unsigned, so values with the top bit set, which the conversions reject, still sort
  // last.
  const auto a = static_cast<std::uint64_t>(platform::FileTimeToInt64(*first));
  const auto b = static_cast<std::uint64_t>(platform::FileTimeToInt64(*second));
  return a < b ? -1 : (a > b ? 1 : 0);
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (!counter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Nanoseconds to 100 ns units: 1 ms is 1000000 ns, or 10000 counts. The divisor must agree with
  // the rate QueryPerformanceFrequency reports.
  counter->QuadPart = platform::Clock::now().time_since_epoch().count() / 100;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = 10000000;
  return TRUE;
}
