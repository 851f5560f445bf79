// Dates as the calendar and the picker count them (proleptic Gregorian,
// years 1601 to 9999, the span SYSTEMTIME conversions accept), and the
// locale texts of Traditional Chinese (language 1028) they show.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

namespace platform::comctl {

constexpr int kMinYear = 1601;
constexpr int kMaxYear = 9999;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 0 = Sunday.
int DayOfWeek(int year, int month, int day);
// Year, month and day in range (the time fields are not looked at).
bool IsValidDate(const SYSTEMTIME& st);
// Date and time of day in range.
bool IsValidDateTime(const SYSTEMTIME& st);
// Day number (days since 1601-01-01) and back; wDayOfWeek is filled in.
long DayNumber(const SYSTEMTIME& st);
SYSTEMTIME FromDayNumber(long days);
// Moves by days or months (the day clamped to the new month's length),
// keeping the time; stays put when the result would leave the range.
SYSTEMTIME AddDays(const SYSTEMTIME& st, long days);
SYSTEMTIME AddMonths(const SYSTEMTIME& st, int months);
bool SameDate(const SYSTEMTIME& a, const SYSTEMTIME& b);
// The date with the time of day cleared and the weekday filled in.
SYSTEMTIME DateOnly(const SYSTEMTIME& st);
SYSTEMTIME LocalToday();

// Locale texts.
std::u16string MonthTitle(int year, int month);         // "2023年5月"
const char16_t* WeekdayHead(int dayOfWeek);             // "日" ... "六"
const char16_t* WeekdayShortName(int dayOfWeek);        // "週日" ...
const char16_t* WeekdayLongName(int dayOfWeek);         // "星期日" ...
const char16_t* MonthName(int month);                   // "一月" ...
const char16_t* AmPmDesignator(bool pm);                // "上午" / "下午"
std::u16string Number(int value, int minDigits);
std::u16string ShortDate(const SYSTEMTIME& st);         // "2023/5/7"

}  // namespace platform::comctl
