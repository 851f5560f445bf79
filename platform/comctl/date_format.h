// The picture of a date-time picker: Windows' picture elements (d dd ddd
// dddd, M MM MMM MMMM, y yy yyy yyyy, h hh H HH, m mm, s ss, t tt) and
// quoted text ('...', with '' for a quote); every other character is shown
// as it is, and so is an unterminated quote's rest. Runs longer than an
// element start the next one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

namespace platform::comctl {

enum class FieldKind { Literal, Day, DayName, Month, MonthName, Year, Hour12, Hour24, Minute, Second, AmPm };

struct Segment {
  FieldKind kind = FieldKind::Literal;
  int letters = 0;        // how many picture letters (the width asked for)
  std::u16string text;    // a literal's text
};

// The formats the picker falls back to (a null picture) by its style.
std::u16string DefaultPicture(DWORD style);
std::vector<Segment> ParsePicture(std::u16string_view picture);
std::u16string SegmentText(const Segment& segment, const SYSTEMTIME& st);
inline bool IsField(const Segment& segment) { return segment.kind != FieldKind::Literal; }

// Up/Down on a field: the value moved by one step, wrapping within the field
// (the year stops at the ends of the range); the day is clamped to the month.
SYSTEMTIME StepField(const Segment& segment, const SYSTEMTIME& st, int delta);
// Digits typed into a field, in order. Sets `applied` and returns the new
// value when the digits make a valid value for the field; `done` says no
// further digit can extend it (the next digit starts over).
SYSTEMTIME TypeDigits(const Segment& segment, const SYSTEMTIME& st, std::u16string_view digits, bool& applied,
                      bool& done);

}  // namespace platform::comctl
