// The schedule of a clock that runs fast: which simulated instant a real one
// is, and back. Internal to the platform layer (clock.h reads it from the
// environment); a plain value, so that it can be tested without a process
// that runs on it.
//
// Simulated time starts at `start` (calendar time) at the real instant
// `origin` and runs at rates that change at simulated times of day: a rate
// holds from its time of day until the next change, the day's last rate
// carries on past midnight into the next day's first change. Times of day
// are read in one zone offset, the one in force at the start. The mapping
// is a fixed function of the real time, so every process given the same
// schedule reads the same simulated time, and the real instant at which a
// simulated one falls is known in advance (a wait across a change of rate
// ends at the right simulated instant).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The project's bounds of a rate: a clock never runs slower than real time
// (a slower one serves no test), and at the fastest a day passes in under
// nine seconds; within them the mapping of a whole year stays inside 64 bits
// of nanoseconds.
inline constexpr double kSlowestClockRate = 1;
inline constexpr double kFastestClockRate = 10000;

inline constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
inline constexpr std::int64_t kNanosecondsPerDay = 86400 * kNanosecondsPerSecond;

class ClockSchedule {
 public:
  struct RateChange {
    std::int64_t timeOfDay;  // nanoseconds after midnight
    double rate;             // simulated seconds per real second
  };

  // `changes`: at least one, each time of day once, each rate within the
  // bounds above (Parse checks; this does not).
  ClockSchedule(std::int64_t originNs, std::int64_t startNs, std::int64_t zoneOffsetNs,
                std::vector<RateChange> changes);

  // Reads the text of PLATFORM_CLOCK (clock.h gives its form). `nowNs` is
  // the real steady time now (the origin when the text names none),
  // `realCalendarNs` the real calendar time now (the start when it names
  // none). Times of day in `start=` are local; the zone offset is the one
  // in force at the start. Null, with `error` saying why, when the text is
  // not understood.
  static std::optional<ClockSchedule> Parse(std::string_view text, std::int64_t nowNs,
                                            std::int64_t realCalendarNs, std::string& error);

  // The real steady instant at which the simulated time was `start`.
  std::int64_t OriginNs() const { return originNs_; }
  // The simulated calendar time at the origin, nanoseconds since 1970 UTC.
  std::int64_t StartNs() const { return startNs_; }

  // Simulated time passed since the origin when `realSinceOrigin` real time
  // has passed, and back. Both are monotonic; negative values are instants
  // before the origin.
  std::int64_t SimulatedSince(std::int64_t realSinceOrigin) const;
  std::int64_t RealSince(std::int64_t simulatedSinceOrigin) const;

 private:
  // Real time from a midnight of local simulated time to the instant
  // `local` (simulated local time, nanoseconds since 1970), counted from
  // the midnight of 1970-01-01; and back.
  std::int64_t RealOfLocal(std::int64_t local) const;
  std::int64_t LocalOfReal(std::int64_t real) const;

  // One stretch of a simulated day at one rate.
  struct Segment {
    std::int64_t simulatedBegin;  // time of day
    std::int64_t realBegin;       // real time from midnight to simulatedBegin
    double rate;
  };

  std::int64_t originNs_;
  std::int64_t startNs_;
  std::int64_t startLocal_;  // startNs_ in local time
  std::vector<Segment> segments_;
  std::int64_t realDay_ = kNanosecondsPerDay;  // real time of one simulated day
  std::int64_t startReal_ = 0;                 // RealOfLocal(startLocal_)
};

}  // namespace platform
