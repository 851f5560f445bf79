/*
 * Interprets date-time pictures such as "yyyy/M/d" for display and editing. ParsePicture splits a
 * picture into literal and field segments, and SegmentText renders each one from a SYSTEMTIME.
 * StepField and TypeDigits change the one field a segment stands for and hand back a new time,
 * leaving the input alone. Both finish by clamping the day to the month, so an edit of month or
 * year cannot leave a date like February 31.
 */
#include "platform/comctl/date_format.h"

#include <algorithm>

#include "platform/comctl/calendar_date.h"
#include "platform/comctl/commctrl.h"

namespace platform::comctl {
namespace {

// A picture letter and the longest run of it that forms one field.
struct Element {
  char16_t letter;
  int maxRun;
};
// Letters are case-sensitive: M is month, m is minute. A longer run splits, so "HHH" becomes HH
// followed by H.
constexpr Element kElements[] = {{u'd', 4}, {u'M', 4}, {u'y', 5}, {u'h', 2}, {u'H', 2},
                                 {u'm', 2}, {u's', 2}, {u't', 2}};

FieldKind KindOf(char16_t letter, int run) {
  switch (letter) {
    case u'd': return run <= 2 ? FieldKind::Day : FieldKind::DayName;
    case u'M': return run <= 2 ? FieldKind::Month : FieldKind::MonthName;
    case u'y': return FieldKind::Year;
    case u'h': return FieldKind::Hour12;
    case u'H': return FieldKind::Hour24;
    case u'm': return FieldKind::Minute;
    case u's': return FieldKind::Second;
    // Only 't' gets here, as ParsePicture passes no letter outside kElements.
    default: return FieldKind::AmPm;
  }
}

void AddLiteral(std::vector<Segment>& out, std::u16string_view text) {
  if (text.empty()) return;
  // Neighbouring literals are merged, so plain characters added one at a time end up in a single
  // segment.
  if (!out.empty() && out.back().kind == FieldKind::Literal) {
    out.back().text.append(text);
    return;
  }
  // kind is not set here, so a new Segment has to start out as Literal.
  Segment s;
  s.text.assign(text);
  out.push_back(std::move(s));
}

// Brings value into low..high by going round. The inner % can be negative, hence the added span:
// Wrap(0, 1, 12) gives 12 and Wrap(13, 1, 12) gives 1.
int Wrap(int value, int low, int high) {
  const int span = high - low + 1;
  return ((value - low) % span + span) % span + low;
}

SYSTEMTIME ClampDay(SYSTEMTIME st) {
  const int len = DaysInMonth(st.wYear, st.wMonth);
  if (st.wDay > len) st.wDay = static_cast<WORD>(len);
  // Month and year edits change the weekday even when the day itself stays.
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(st.wYear, st.wMonth, st.wDay));
  return st;
}

// The range a numeric field's typed value must fall in.
void FieldRange(const Segment& s, const SYSTEMTIME& st, int& low, int& high) {
  switch (s.kind) {
    case FieldKind::Day:
    // The upper limit follows the month now set, so 31 is refused while April is shown.
    case FieldKind::DayName: low = 1, high = DaysInMonth(st.wYear, st.wMonth); break;
    case FieldKind::Month:
    case FieldKind::MonthName: low = 1, high = 12; break;
    case FieldKind::Year: low = kMinYear, high = kMaxYear; break;
    case FieldKind::Hour12: low = 1, high = 12; break;
    case FieldKind::Hour24: low = 0, high = 23; break;
    case FieldKind::Minute:
    case FieldKind::Second: low = 0, high = 59; break;
    // An empty range marks fields that take no digits; TypeDigits tests for high < low.
    default: low = 1, high = 0; break;
  }
}

}  // namespace

std::u16string DefaultPicture(DWORD style) {
  // DTS_TIMEFORMAT shares its low bit with DTS_UPDOWN: the century format
  // (which has no such bit) is told apart first.
  if ((style & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT) return u"yyyy/M/d";
  // Both bits of 0x0009 are required, so DTS_UPDOWN alone still falls through to a date format.
  if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) return u"tt hh:mm:ss";
  if (style & DTS_LONGDATEFORMAT) return u"yyyy'年'M'月'd'日'";
  return u"yyyy/M/d";
}

std::vector<Segment> ParsePicture(std::u16string_view p) {
  std::vector<Segment> out;
  size_t i = 0;
  while (i < p.size()) {
    const char16_t c = p[i];
    if (c == u'\'') {
      if (i + 1 < p.size() && p[i + 1] == u'\'') {  // '' outside quotes: one quote
        AddLiteral(out, u"'");
        i += 2;
        continue;
      }
      // Quoted text; '' inside is one quote.
      std::u16string text;
      size_t j = i + 1;
      for (; j < p.size(); ++j) {
        if (p[j] == u'\'') {
          if (j + 1 < p.size() && p[j + 1] == u'\'') {
            text.push_back(u'\'');
            ++j;
            continue;
          }
          break;
        }
        text.push_back(p[j]);
      }
      AddLiteral(out, text);
      // A quote left open runs to the end of the picture; j then equals p.size(), and min keeps i
      // from passing it.
      i = std::min(j + 1, p.size());
      continue;
    }
    const Element* element = nullptr;
    for (const Element& e : kElements)
      if (e.letter == c) element = &e;
    if (!element) {
      AddLiteral(out, p.substr(i, 1));
      ++i;
      continue;
    }
    // c matched an element, so run ends at 1 or more and i moves forward.
    int run = 0;
    while (i + run < p.size() && p[i + run] == c && run < element->maxRun) ++run;
    Segment s;
    s.kind = KindOf(c, run);
    s.letters = run;
    out.push_back(std::move(s));
    i += static_cast<size_t>(run);
  }
  return out;
}

std::u16string SegmentText(const Segment& s, const SYSTEMTIME& st) {
  // Two or more letters pad to two digits: 5 shows as "5" for d and "05" for dd.
  const int width = s.letters >= 2 ? 2 : 1;
  switch (s.kind) {
    case FieldKind::Literal: return s.text;
    case FieldKind::Day: return Number(st.wDay, width);
    case FieldKind::DayName:
      // The weekday is worked out from the date, so a stale wDayOfWeek does no harm.
      return s.letters == 3 ? WeekdayShortName(DayOfWeek(st.wYear, st.wMonth, st.wDay))
                            : WeekdayLongName(DayOfWeek(st.wYear, st.wMonth, st.wDay));
    case FieldKind::Month: return Number(st.wMonth, width);
    case FieldKind::MonthName: return MonthName(st.wMonth);
    case FieldKind::Year:
      // For 2023, y gives "3", yy gives "23", and three or more letters give "2023".
      if (s.letters == 1) return Number(st.wYear % 10, 1);
      if (s.letters == 2) return Number(st.wYear % 100, 2);
      return Number(st.wYear, 1);
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    case FieldKind::Hour12: return Number(st.wHour % 12 == 0 ? 12 : st.wHour % 12, width);
    case FieldKind::Hour24: return Number(st.wHour, width);
    case FieldKind::Minute: return Number(st.wMinute, width);
    case FieldKind::Second: return Number(st.wSecond, width);
    case FieldKind::AmPm: {
      std::u16string name = AmPmDesignator(st.wHour >= 12);
      // A single t keeps just the first character, 上 or 下.
      return s.letters == 1 ? name.substr(0, 1) : name;
    }
  }
  return {};
}

// Steps one field without carrying into its neighbours: minute 59 plus 1 becomes 0 and the hour
// stays.
SYSTEMTIME StepField(const Segment& s, const SYSTEMTIME& st, int delta) {
  SYSTEMTIME out = st;
  switch (s.kind) {
    case FieldKind::Day:
    case FieldKind::DayName:
      out.wDay = static_cast<WORD>(Wrap(st.wDay + delta, 1, DaysInMonth(st.wYear, st.wMonth)));
      break;
    case FieldKind::Month:
    case FieldKind::MonthName: out.wMonth = static_cast<WORD>(Wrap(st.wMonth + delta, 1, 12)); break;
    // The year stops at the ends of the range instead of going round.
    case FieldKind::Year: out.wYear = static_cast<WORD>(std::clamp(st.wYear + delta, kMinYear, kMaxYear)); break;
    case FieldKind::Hour12:
    // The 12-hour field steps through all 24 hours, so going from 11 to 12 also switches the half
    // of the day.
    case FieldKind::Hour24: out.wHour = static_cast<WORD>(Wrap(st.wHour + delta, 0, 23)); break;
    case FieldKind::Minute: out.wMinute = static_cast<WORD>(Wrap(st.wMinute + delta, 0, 59)); break;
    case FieldKind::Second: out.wSecond = static_cast<WORD>(Wrap(st.wSecond + delta, 0, 59)); break;
    // There are two states, so delta's size and sign do not matter.
    case FieldKind::AmPm: out.wHour = static_cast<WORD>((st.wHour + 12) % 24); break;
    case FieldKind::Literal: break;
  }
  return ClampDay(out);
}

// digits is everything typed into the field so far, not just the newest key. applied tells whether
// the returned time took the value, and done whether the entry is finished; an entry can be done
// without being applied.
SYSTEMTIME TypeDigits(const Segment& s, const SYSTEMTIME& st, std::u16string_view digits, bool& applied,
                      bool& done) {
  applied = false;
  done = true;
  int low = 0, high = 0;
  FieldRange(s, st, low, high);
  if (high < low || digits.empty()) return st;
  long value = 0;
  // Expects characters '0' to '9' only, and few of them; neither is checked here.
  for (char16_t d : digits) value = value * 10 + (d - u'0');
  // Other fields are done when one more digit could not fit. For a month, "1" waits because 10 is
  // within 12, while "2" is done because 20 is not.
  const bool isYear = s.kind == FieldKind::Year;
  // A year counts once all four digits are in.
  done = isYear ? digits.size() >= 4 : value * 10 > high;
  if (isYear && digits.size() < 4) return st;
  // A value out of range leaves the time as it was: year 1500 is done but not applied.
  if (value < low || value > high) return st;
  SYSTEMTIME out = st;
  switch (s.kind) {
    case FieldKind::Day:
    case FieldKind::DayName: out.wDay = static_cast<WORD>(value); break;
    case FieldKind::Month:
    case FieldKind::MonthName: out.wMonth = static_cast<WORD>(value); break;
    case FieldKind::Year: out.wYear = static_cast<WORD>(value); break;
    // Keeps the current half of the day: 3 typed in the afternoon gives 15, and 12 typed in the
    // morning gives 0.
    case FieldKind::Hour12: out.wHour = static_cast<WORD>(value % 12 + (st.wHour >= 12 ? 12 : 0)); break;
    case FieldKind::Hour24: out.wHour = static_cast<WORD>(value); break;
    case FieldKind::Minute: out.wMinute = static_cast<WORD>(value); break;
    case FieldKind::Second: out.wSecond = static_cast<WORD>(value); break;
    default: return st;
  }
  applied = true;
  // Typing month 2 on the 31st moves the day to 28 or 29.
  return ClampDay(out);
}

}  // namespace platform::comctl
