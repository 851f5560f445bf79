/*
 * Parses the text of a clock schedule and maps real time to simulated time and back. The
 * constructor turns the rate changes into a table of one simulated day, each stretch with its real
 * begin, and both directions look a time up in that table after splitting off whole days. The
 * public conversions count from the origin, while the table works from local midnights, so each
 * shifts by the start on the way in and out. Nothing changes after construction.
 */
#include "platform/base/clock_schedule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

namespace platform {

namespace {

// Rounds towards minus infinity, where C++ division rounds towards zero: one nanosecond before
// 1970 is day -1, not day 0, which keeps the time of day left over from it in [0, one day).
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Digits only, the whole text.
bool ReadInt(std::string_view text, std::int64_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reads a leading minus into a signed type, so signs are refused here; a number too
  // large for 64 bits comes back as an error.
  return error == std::errc() && end == text.data() + text.size() && text.front() != '-' && text.front() != '+';
}

bool ReadRate(std::string_view text, double& rate) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(rate) &&
         rate >= kSlowestClockRate && rate <= kFastestClockRate;
}

// Two digits of `text` at `at` in [0, `largest`].
bool ReadField(std::string_view text, std::size_t at, int largest, int& value) {
  std::int64_t read = 0;
  if (at + 2 > text.size() || !ReadInt(text.substr(at, 2), read) || read > largest) return false;
  value = static_cast<int>(read);
  return true;
}

// "HH:MM" as nanoseconds after midnight.
bool ReadTimeOfDay(std::string_view text, std::int64_t& timeOfDay) {
  int hour = 0;
  int minute = 0;
  if (text.size() != 5 || text[2] != ':' || !ReadField(text, 0, 23, hour) || !ReadField(text, 3, 59, minute))
    return false;
  timeOfDay = (hour * 3600LL + minute * 60LL) * kNanosecondsPerSecond;
  return true;
}

// "YYYY-MM-DDTHH:MM[:SS]" of local time as a time_t; mktime settles which
// zone offset was in force then.
bool ReadLocalStart(std::string_view text, std::time_t& start) {
  std::int64_t year = 0;
  std::tm tm{};
  if (text.size() != 16 && text.size() != 19) return false;
  if (!ReadInt(text.substr(0, 4), year) || text[4] != '-' || !ReadField(text, 5, 12, tm.tm_mon) || text[7] != '-' ||
      !ReadField(text, 8, 31, tm.tm_mday) || text[10] != 'T' || !ReadField(text, 11, 23, tm.tm_hour) ||
      text[13] != ':' || !ReadField(text, 14, 59, tm.tm_min))
    return false;
  if (text.size() == 19 && (text[16] != ':' || !ReadField(text, 17, 59, tm.tm_sec))) return false;
  // ReadField bounds its number only from above, so month 00 and day 00 get this far and are
  // refused here.
  if (year < 1970 || year > 9999 || tm.tm_mon < 1 || tm.tm_mday < 1) return false;
  tm.tm_year = static_cast<int>(year) - 1900;
  tm.tm_mon -= 1;
  tm.tm_isdst = -1;
  // Kept from before the call, since mktime rewrites tm with the normalised date.
  const int day = tm.tm_mday;
  start = std::mktime(&tm);
  // mktime moves a day that the month does not have (31 June) into the next.
  return start != static_cast<std::time_t>(-1) && tm.tm_mday == day;
}

// Local time minus UTC at the given instant, in nanoseconds, positive east of Greenwich; 0, which
// is UTC, when the instant cannot be converted.
std::int64_t ZoneOffsetAt(std::int64_t calendarNs) {
  const auto seconds = static_cast<std::time_t>(FloorDiv(calendarNs, kNanosecondsPerSecond));
  std::tm tm{};
  if (!localtime_r(&seconds, &tm)) return 0;
  return static_cast<std::int64_t>(tm.tm_gmtoff) * kNanosecondsPerSecond;
}

}  // namespace

ClockSchedule::ClockSchedule(std::int64_t originNs, std::int64_t startNs, std::int64_t zoneOffsetNs,
                             std::vector<RateChange> changes)
    : originNs_(originNs), startNs_(startNs), startLocal_(startNs + zoneOffsetNs) {
  // The lookups search by bisection and each segment ends where the next begins, so the changes
  // must be in order of time of day.
  std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.timeOfDay < b.timeOfDay; });
  // Before the day's first change the last one's rate still holds.
  if (changes.front().timeOfDay > 0) segments_.push_back(Segment{0, 0, changes.back().rate});
  for (const RateChange& change : changes) segments_.push_back(Segment{change.timeOfDay, 0, change.rate});
  std::int64_t real = 0;
  // Fills in where each segment begins in real time. With rate=60 15:10=600 23:50=60, the stretch
  // to 15:10 takes 54600 / 60 = 910 s, the one to 23:50 takes 31200 / 600 = 52 s and the last 600
  // / 60 = 10 s, so the segments begin at 0, 910 and 962 s and the day lasts 972 s.
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    segments_[i].realBegin = real;
    const std::int64_t end = i + 1 < segments_.size() ? segments_[i + 1].simulatedBegin : kNanosecondsPerDay;
    real += std::llround(static_cast<double>(end - segments_[i].simulatedBegin) / segments_[i].rate);
  }
  realDay_ = real;
  // Must come last: RealOfLocal reads the finished segments and realDay_.
  startReal_ = RealOfLocal(startLocal_);
}

// Finds the segment that holds the time of day and adds the real time spent inside it. In the
// example of the constructor, 15:20 is 600 s into the second segment: 910 + 600 / 600 = 911 s
// after midnight.
std::int64_t ClockSchedule::RealOfLocal(std::int64_t local) const {
  const std::int64_t day = FloorDiv(local, kNanosecondsPerDay);
  const std::int64_t timeOfDay = local - day * kNanosecondsPerDay;
  auto next = std::upper_bound(segments_.begin(), segments_.end(), timeOfDay,
                               [](std::int64_t t, const Segment& s) { return t < s.simulatedBegin; });
  // There is a segment before `next` in every case, since the first one begins at 0 and the time
  // of day is not negative.
  const Segment& segment = *(next - 1);
  const std::int64_t realEnd = next == segments_.end() ? realDay_ : next->realBegin;
  const std::int64_t real = segment.realBegin +
                            std::llround(static_cast<double>(timeOfDay - segment.simulatedBegin) / segment.rate);
  // Rounding is held to the segment's end, so that a later simulated time never maps to an earlier
  // real one.
  return day * realDay_ + std::min(real, realEnd);
}

// The inverse of RealOfLocal, searching the same segments by their real begin. Real time is whole
// nanoseconds, so a round trip can be off by about half the rate: some 5000 simulated nanoseconds
// at rate 10000.
std::int64_t ClockSchedule::LocalOfReal(std::int64_t real) const {
  const std::int64_t day = FloorDiv(real, realDay_);
  const std::int64_t realOfDay = real - day * realDay_;
  auto next = std::upper_bound(segments_.begin(), segments_.end(), realOfDay,
                               [](std::int64_t t, const Segment& s) { return t < s.realBegin; });
  const Segment& segment = *(next - 1);
  const std::int64_t simulatedEnd = next == segments_.end() ? kNanosecondsPerDay : next->simulatedBegin;
  const std::int64_t timeOfDay =
      segment.simulatedBegin + std::llround(static_cast<double>(realOfDay - segment.realBegin) * segment.rate);
  return day * kNanosecondsPerDay + std::min(timeOfDay, simulatedEnd);
}

std::int64_t ClockSchedule::SimulatedSince(std::int64_t realSinceOrigin) const {
  return LocalOfReal(startReal_ + realSinceOrigin) - startLocal_;
}

std::int64_t ClockSchedule::RealSince(std::int64_t simulatedSinceOrigin) const {
  return RealOfLocal(startLocal_ + simulatedSinceOrigin) - startReal_;
}

std::optional<ClockSchedule> ClockSchedule::Parse(std::string_view text, std::int64_t nowNs,
                                                  std::int64_t realCalendarNs, std::string& error) {
  std::int64_t origin = nowNs;
  std::optional<std::int64_t> start;
  std::vector<RateChange> changes;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    // For the last field find gives npos, which min turns into the end of the text.
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view field = text.substr(at, end - at);
    at = end;
    const std::size_t equals = field.find('=');
    // A field without an equals sign becomes a key with an empty value, which each of the value
    // readers refuses.
    const std::string_view key = field.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1);
    RateChange change{};
    if (key == "start") {
      std::time_t seconds = 0;
      if (!ReadLocalStart(value, seconds)) {
        error = "start is not YYYY-MM-DDTHH:MM[:SS]: " + std::string(field);
        return std::nullopt;
      }
      start = static_cast<std::int64_t>(seconds) * kNanosecondsPerSecond;
    } else if (key == "origin") {
      if (!ReadInt(value, origin)) {
        error = "origin is not a count of nanoseconds: " + std::string(field);
        return std::nullopt;
      }
    } else if ((key == "rate" || ReadTimeOfDay(key, change.timeOfDay)) && ReadRate(value, change.rate)) {
      const bool repeated = std::any_of(changes.begin(), changes.end(),
                                        [&](const RateChange& c) { return c.timeOfDay == change.timeOfDay; });
      if (repeated) {
        error = "a time of day is given twice: " + std::string(field);
        return std::nullopt;
      }
      changes.push_back(change);
    } else {
      error = "not a field of the clock (start=, origin=, rate=, HH:MM=, rates 1 to 10000): " + std::string(field);
      return std::nullopt;
    }
  }
  // The constructor needs at least one change; a text with only start= or origin= gives a shifted
  // clock at real speed.
  if (changes.empty()) changes.push_back(RateChange{0, 1});
  const std::int64_t startNs = start.value_or(realCalendarNs);
  return ClockSchedule(origin, startNs, ZoneOffsetAt(startNs), std::move(changes));
}

}  // namespace platform
