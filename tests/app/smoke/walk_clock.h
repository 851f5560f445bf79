// The program's clock as a walk shares it with the client and the local
// platform peer (PLATFORM_CLOCK, platform/base/clock.h): the walk reads the
// same schedule in the same zone, so it knows the simulated time now and
// when a simulated time will come; and the stamped lines the client and
// the peer leave (the quote module's call notes, the peer's record, the
// logs) read back on one scale.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/clock_schedule.h"

namespace smoke {

// Taipei keeps no summer time: one offset all year.
inline constexpr const char* kWalkZone = "Asia/Taipei";
inline constexpr std::int64_t kWalkZoneOffsetMs = 8 * 3600 * 1000;

std::int64_t MonotonicNs();

// Local wall-clock fields as milliseconds, counted as if they were UTC: the
// one scale the logs, the module's notes and the peer's record share.
std::optional<std::int64_t> LocalMs(int year, int month, int day, int hour, int minute, int second, int ms);
// "HH:MM:SS" of such a time; "YYYY-MM-DD HH:MM:SS" with the date.
std::string ClockText(std::int64_t localMs);
std::string DateTimeText(std::int64_t localMs);
// "YYYYMMDD" of such a time: the name of its day files.
std::string DayText(std::int64_t localMs);

// "YYYY-MM-DD HH:MM:SS.mmm <rest>" (the module's notes, the peer's record).
struct StampedLine {
  std::int64_t ms = 0;
  std::string rest;
};
std::vector<StampedLine> StampedLines(const std::string& text);

// The lines holding `text` of a log in the form "YYYY/MM/DD HH:MM:SS mmm =
// L = text", by their stamps.
std::vector<std::int64_t> LogStamps(const std::string& log, const std::string& text);

// The main window's log: the quote module writes it, as UTF-8, to
// "Log\RIDuzaz_<date>.log" of the program folder (every day's, in order).
std::string MainWindowLog(const std::filesystem::path& program);

// A schedule the walk, the client and the peer share, its origin now. The
// walk's process reads times in kWalkZone from construction until
// destruction (the variable TZ, put back as it was).
class WalkClock {
 public:
  // `start`: "YYYY-MM-DDTHH:MM"; `rates`: "rate=60 15:10=600 ..." (the
  // fields of PLATFORM_CLOCK after the start).
  WalkClock(const std::string& start, const std::string& rates);
  ~WalkClock();
  WalkClock(const WalkClock&) = delete;
  WalkClock& operator=(const WalkClock&) = delete;

  // Empty when the schedule was understood.
  const std::string& error() const { return error_; }
  // PLATFORM_CLOCK and TZ for the peer and the client.
  std::vector<std::string> Environment() const;
  // The value of PLATFORM_CLOCK.
  const std::string& Variable() const { return variable_; }

  // The simulated local time now, on the scale of LocalMs.
  std::int64_t NowMs() const;
  // The real time until the simulated clock reaches `localMs` (zero when
  // it has).
  std::chrono::milliseconds RealUntil(std::int64_t localMs) const;
  // Waits, in real time, until the simulated clock reaches `localMs`.
  void WaitUntil(std::int64_t localMs) const;

 private:
  std::string variable_, error_;
  std::optional<platform::ClockSchedule> schedule_;
  bool hadZone_ = false;
  std::string oldZone_;
};

}  // namespace smoke
