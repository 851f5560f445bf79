/*
 * Turns stamped text and a simulated clock into numbers on one scale: milliseconds of local
 * wall-clock time, counted as if it were UTC. The parsers build such values through LocalMs, and
 * the text functions turn them back into fields. WalkClock ties a schedule to the monotonic clock
 * at construction and computes simulated time from what has elapsed since. Its error() should be
 * checked before waiting on it, since without a schedule NowMs stays at 0.
 */
#include "tests/app/smoke/walk_clock.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/app/smoke/local_run.h"

namespace smoke {

namespace fs = std::filesystem;

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::optional<std::int64_t> LocalMs(int year, int month, int day, int hour, int minute, int second, int ms) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  const time_t t = timegm(&tm);
  if (t == static_cast<time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t) * 1000 + ms;
}

namespace {
// The zone offset is already in the number, so gmtime_r reads the fields back without a second
// shift. The division drops the milliseconds.
std::tm Fields(std::int64_t localMs) {
  const time_t seconds = static_cast<time_t>(localMs / 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return tm;
}
}  // namespace

std::string ClockText(std::int64_t localMs) {
  const std::tm tm = Fields(localMs);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string DateTimeText(std::int64_t localMs) {
  const std::tm tm = Fields(localMs);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::string DayText(std::int64_t localMs) {
  const std::tm tm = Fields(localMs);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

std::vector<StampedLine> StampedLines(const std::string& text) {
  std::vector<StampedLine> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    int y, mo, d, h, mi, s, ms, used = 0;
    // %n is not counted among the 7 conversions; it stores the offset just past the stamp and the
    // blanks after it, where the rest of the line begins.
    if (std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d.%d %n", &y, &mo, &d, &h, &mi, &s, &ms, &used) != 7) continue;
    if (auto at = LocalMs(y, mo, d, h, mi, s, ms)) lines.push_back({*at, line.substr(used)});
  }
  return lines;
}

std::vector<std::int64_t> LogStamps(const std::string& log, const std::string& text) {
  std::vector<std::int64_t> stamps;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    int y, mo, d, h, mi, s, ms;
    if (line.find(text) == std::string::npos) continue;
    if (std::sscanf(line.c_str(), "%d/%d/%d %d:%d:%d %d", &y, &mo, &d, &h, &mi, &s, &ms) != 7) continue;
    if (auto at = LocalMs(y, mo, d, h, mi, s, ms)) stamps.push_back(*at);
  }
  return stamps;
}

std::string MainWindowLog(const fs::path& program) {
  std::vector<fs::path> days;
  std::error_code error;
  // With the error_code overload a missing Log folder yields no entries instead of throwing, so
  // the result is an empty string.
  for (const auto& entry : fs::directory_iterator(program / "Log", error))
    if (entry.path().filename().string().rfind("RIDuzaz_", 0) == 0) days.push_back(entry.path());
  // Directory order is unspecified; the names share a prefix, so sorting lets the date part
  // decide.
  std::sort(days.begin(), days.end());
  std::string text;
  for (const fs::path& day : days) text += ReadFile(day);
  return text;
}

WalkClock::WalkClock(const std::string& start, const std::string& rates) {
  const char* zone = std::getenv("TZ");
  hadZone_ = zone != nullptr;
  // Copied before setenv, which may invalidate the pointer getenv returned.
  if (zone) oldZone_ = zone;
  setenv("TZ", kWalkZone, 1);
  tzset();
  variable_ = "start=" + start + " " + rates + " origin=" + std::to_string(MonotonicNs());
  if (auto schedule = platform::ClockSchedule::Parse(variable_, 0, 0, error_)) schedule_.emplace(*schedule);
  else if (error_.empty()) error_ = "not understood: " + variable_;
}

// TZ belongs to the whole process, so clocks whose lifetimes overlap must end in reverse order.
// hadZone_ keeps an unset TZ apart from an empty one.
WalkClock::~WalkClock() {
  if (hadZone_) setenv("TZ", oldZone_.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

std::vector<std::string> WalkClock::Environment() const {
  return {"PLATFORM_CLOCK=" + variable_, std::string("TZ=") + kWalkZone};
}

std::int64_t WalkClock::NowMs() const {
  if (!schedule_) return 0;
  // The sum is in UTC nanoseconds; the return adds the eight hours, so 01:00 UTC reads as 09:00.
  const std::int64_t ns = schedule_->StartNs() + schedule_->SimulatedSince(MonotonicNs() - schedule_->OriginNs());
  return ns / 1000000 + kWalkZoneOffsetMs;
}

std::chrono::milliseconds WalkClock::RealUntil(std::int64_t localMs) const {
  if (!schedule_) return std::chrono::milliseconds(0);
  const std::int64_t simulatedNs = (localMs - kWalkZoneOffsetMs) * 1000000 - schedule_->StartNs();
  const std::int64_t realNs = schedule_->OriginNs() + schedule_->RealSince(simulatedNs) - MonotonicNs();
  // Adding 1 makes up for the truncated division: 2,500,000 ns gives 3 ms, not 2.
  return std::chrono::milliseconds(realNs > 0 ? realNs / 1000000 + 1 : 0);
}

void WalkClock::WaitUntil(std::int64_t localMs) const {
  // The loop below covers whatever simulated time is still left after this sleep.
  std::this_thread::sleep_for(RealUntil(localMs));
  while (NowMs() < localMs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace smoke
