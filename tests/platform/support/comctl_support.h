// Shared by the common-control tests: dates as text and the point of a day
// shown by a month calendar.
#pragma once

#include <string>

#include "platform/comctl/commctrl.h"

namespace comctl_test {

SYSTEMTIME Day(int year, int month, int day);
// "2023-05-07".
std::string DateText(const SYSTEMTIME& st);
// A client point inside the cell of `date`, found through MCM_HITTEST;
// (-1, -1) when the calendar does not show it.
POINT CalendarDayPoint(HWND calendar, const SYSTEMTIME& date);
// A client point that hits `what` (MCHT_ code), or (-1, -1).
POINT CalendarHitPoint(HWND calendar, UINT what);

}  // namespace comctl_test
