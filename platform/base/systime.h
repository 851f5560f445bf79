// Clocks and calendar time, read from the program's clock (clock.h). Tick
// counts are time since boot, including suspend, as on Windows; FILETIME
// and SYSTEMTIME use the 1601 epoch.
#pragma once

#include "platform/base/wintypes.h"

DWORD GetTickCount();  // wraps after 49.7 days, as on Windows
ULONGLONG GetTickCount64();
DWORD timeGetTime();

void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);
void GetSystemTimeAsFileTime(LPFILETIME time);
// The C runtime's calendar time: seconds since 1970 UTC. (Its own type name,
// __time64_t, is glibc's macro here.)
std::int64_t _time64(std::int64_t* time);

// FALSE with ERROR_INVALID_PARAMETER for out-of-range fields (year 1601 to
// 30827); wDayOfWeek is ignored on input and computed on output.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// Use the zone offset in effect at the given instant (daylight saving
// included), so a past or future date converts correctly.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);

// Counts in units of 100 ns (frequency 10 MHz, as current Windows reports).
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
