/*
 * Finds points on a month calendar by asking the control itself: client points are sent through
 * MCM_HITTEST row by row until one meets the caller's condition, so the tests need not know the
 * layout.
 */
#include "tests/platform/support/comctl_support.h"

#include <cstdio>

#include "platform/user/user.h"

namespace comctl_test {

SYSTEMTIME Day(int year, int month, int day) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  return st;
}

std::string DateText(const SYSTEMTIME& st) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
  return text;
}

namespace {
template <typename Match>
POINT Scan(HWND calendar, Match match, int inset) {
  RECT rc{};
  GetClientRect(calendar, &rc);
  // Every cell and button is wider and taller than two pixels.
  for (int y = 0; y < rc.bottom; y += 2)
    for (int x = 0; x < rc.right; x += 2) {
      MCHITTESTINFO hit{};
      hit.cbSize = sizeof hit;
      hit.pt = POINT{x, y};
      SendMessageW(calendar, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      // The first hit lies at the target's top left edge, so the inset moves it inward: (40, 60)
      // with inset 3 gives (43, 63).
      if (match(hit)) return POINT{x + inset, y + inset};
    }
  return POINT{-1, -1};
}
}  // namespace

POINT CalendarDayPoint(HWND calendar, const SYSTEMTIME& date) {
  return Scan(
      calendar,
      [&](const MCHITTESTINFO& hit) {
        // The mask also accepts codes with further bits, such as days shown from a neighbouring
        // month.
        return (hit.uHit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE && DateText(hit.st) == DateText(date);
      },
      3);
}

POINT CalendarHitPoint(HWND calendar, UINT what) {
  return Scan(calendar, [&](const MCHITTESTINFO& hit) { return hit.uHit == what; }, 2);
}

}  // namespace comctl_test
