/*
 * Turns calendar dates into serial day numbers and back, shifts them by days or months, and
 * supplies the Chinese texts for dates. The conversions rest on one count of days from 0001-01-01,
 * which also yields the weekday. Day steps go through the day number and back, while month steps
 * work on a running month index and clamp the day. Nothing here changes shared state, and the day
 * count does not check its input, so callers validate dates first.
 */
#include "platform/comctl/calendar_date.h"

#include "platform/base/systime.h"

namespace platform::comctl {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Guards the table index; a month outside 1 to 12 has no days.
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

namespace {
// Days from 0001-01-01 (proleptic Gregorian) to the date.
long DaysFromEpoch(int y, int m, int d) {
  // Whole years before y, plus their leap days. For 1601-01-01 this is 584000 + 400 - 16 + 4 =
  // 584388.
  long days = 365L * (y - 1) + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400;
  for (int i = 1; i < m; ++i) days += DaysInMonth(y, i);
  return days + d - 1;
}
// Subtracted by DayNumber so that 1601-01-01 becomes day 0.
const long kFirstDay = DaysFromEpoch(kMinYear, 1, 1);
}  // namespace

int DayOfWeek(int year, int month, int day) {
  // 0001-01-01 was a Monday.
  return static_cast<int>((DaysFromEpoch(year, month, day) + 1) % 7);
}

bool IsValidDate(const SYSTEMTIME& st) {
  return st.wYear >= kMinYear && st.wYear <= kMaxYear && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth);
}

bool IsValidDateTime(const SYSTEMTIME& st) {
  return IsValidDate(st) && st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

long DayNumber(const SYSTEMTIME& st) { return DaysFromEpoch(st.wYear, st.wMonth, st.wDay) - kFirstDay; }

// Expects days >= 0; AddDays checks the range before calling. The time fields stay zero.
SYSTEMTIME FromDayNumber(long days) {
  SYSTEMTIME st{};
  int y = kMinYear;
  // 1601 opens a 400-year Gregorian cycle, so each block of 146097 days has the same leap pattern
  // and can be skipped whole.
  long left = days;
  // Whole 400-year cycles first, then years.
  y += static_cast<int>(left / 146097) * 400;
  left %= 146097;
  // At most 399 years remain after the modulo, which bounds this loop.
  for (;;) {
    const int len = IsLeapYear(y) ? 366 : 365;
    if (left < len) break;
    left -= len;
    ++y;
  }
  // left is now the zero-based day of the year. In a common year 59 loses 31, then 28, and ends as
  // 0 in month 3: March 1.
  int m = 1;
  while (left >= DaysInMonth(y, m)) left -= DaysInMonth(y, m++);
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(left + 1);
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(y, m, st.wDay));
  return st;
}

SYSTEMTIME AddDays(const SYSTEMTIME& st, long days) {
  const long n = DayNumber(st) + days;
  SYSTEMTIME last{};
  last.wYear = kMaxYear;
  last.wMonth = 12;
  last.wDay = 31;
  // Past either end of the range the input comes back unchanged, not clamped to the last valid
  // day.
  if (n < 0 || n > DayNumber(last)) return st;
  SYSTEMTIME out = FromDayNumber(n);
  // FromDayNumber leaves the time at zero, so it is copied over from the input.
  out.wHour = st.wHour;
  out.wMinute = st.wMinute;
  out.wSecond = st.wSecond;
  out.wMilliseconds = st.wMilliseconds;
  return out;
}

SYSTEMTIME AddMonths(const SYSTEMTIME& st, int months) {
  // Months counted from year 0, so year borders need no special case: January 2023 minus 1 is
  // 24275, which splits into year 2022 and remainder 11, December.
  const long index = static_cast<long>(st.wYear) * 12 + (st.wMonth - 1) + months;
  const long year = index / 12;
  if (index < 0 || year < kMinYear || year > kMaxYear) return st;
  SYSTEMTIME out = st;
  out.wYear = static_cast<WORD>(year);
  out.wMonth = static_cast<WORD>(index % 12 + 1);
  const int len = DaysInMonth(out.wYear, out.wMonth);
  // January 31 plus one month becomes February 28 or 29. The original day is not remembered, so a
  // further month gives March 28 or 29.
  if (out.wDay > len) out.wDay = static_cast<WORD>(len);
  out.wDayOfWeek = static_cast<WORD>(DayOfWeek(out.wYear, out.wMonth, out.wDay));
  return out;
}

bool SameDate(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

SYSTEMTIME DateOnly(const SYSTEMTIME& st) {
  SYSTEMTIME out{};
  out.wYear = st.wYear;
  out.wMonth = st.wMonth;
  out.wDay = st.wDay;
  // The weekday of an invalid date stays 0, which reads the same as Sunday.
  if (IsValidDate(out)) out.wDayOfWeek = static_cast<WORD>(DayOfWeek(out.wYear, out.wMonth, out.wDay));
  return out;
}

SYSTEMTIME LocalToday() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return DateOnly(now);
}

// Negative values print as 0. minDigits pads but never cuts: (5, 2) gives "05" and (2023, 2) gives
// "2023".
std::u16string Number(int value, int minDigits) {
  std::u16string digits;
  unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
  // Runs at least once so that zero still yields a digit.
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v);
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), u'0');
  return digits;
}

std::u16string MonthTitle(int year, int month) { return Number(year, 1) + u"年" + Number(month, 1) + u"月"; }

const char16_t* WeekdayHead(int d) {
  static const char16_t* kHeads[7] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};
  // The second modulo brings negative days into range: -1 becomes 6, Saturday.
  return kHeads[((d % 7) + 7) % 7];
}

const char16_t* WeekdayShortName(int d) {
  static const char16_t* kNames[7] = {u"週日", u"週一", u"週二", u"週三", u"週四", u"週五", u"週六"};
  return kNames[((d % 7) + 7) % 7];
}

const char16_t* WeekdayLongName(int d) {
  static const char16_t* kNames[7] = {u"星期日", u"星期一", u"星期二", u"星期三",
                                      u"星期四", u"星期五", u"星期六"};
  return kNames[((d % 7) + 7) % 7];
}

const char16_t* MonthName(int month) {
  static const char16_t* kNames[12] = {u"一月", u"二月", u"三月", u"四月",   u"五月",   u"六月",
                                       u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
  // A month out of range gives an empty string, never null.
  return month >= 1 && month <= 12 ? kNames[month - 1] : u"";
}

const char16_t* AmPmDesignator(bool pm) { return pm ? u"下午" : u"上午"; }

std::u16string ShortDate(const SYSTEMTIME& st) {
  return Number(st.wYear, 1) + u"/" + Number(st.wMonth, 1) + u"/" + Number(st.wDay, 1);
}

}  // namespace platform::comctl
