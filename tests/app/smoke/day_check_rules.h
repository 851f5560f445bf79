// What the day walk's checks share (day_checks.cpp, day_session_checks.cpp):
// the periods of the client's duties and the allowances the rows take, the
// slow moments and quiet stretches of the day, and the checker that makes
// the rows. Internal to the day walk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/app/smoke/day_checks.h"
#include "tests/app/smoke/day_schedule.h"

namespace smoke::day {

inline constexpr std::int64_t kSecondMs = 1000;
inline constexpr std::int64_t kMinuteMs = 60 * kSecondMs;
inline constexpr std::int64_t kHourMs = 60 * kMinuteMs;
inline constexpr std::int64_t kHeartbeatMs = 10 * kSecondMs;
inline constexpr std::int64_t kTelemetryTickMs = 30 * kSecondMs;
inline constexpr std::int64_t kNewsPeriodMs = 59 * kSecondMs;
inline constexpr std::int64_t kUsageCheckMs = 60 * kSecondMs;
inline constexpr std::int64_t kRetryPeriodMs = 10 * kSecondMs;
// A platform connection's wait between attempts grows by this at each pass
// through its servers.
inline constexpr std::int64_t kPassStepMs = 3 * kSecondMs;
// How far a wait between attempts lies from its step on a machine that is
// not holding the sleeps up: the log's stamps, the failed attempt's end.
inline constexpr std::int64_t kWaitSpreadMs = 1500;
// The timer queue's and the telemetry's real latency (a connection per
// message, a few real milliseconds) seen on the simulated clock at 600.
inline constexpr std::int64_t kLatencyMs = 3 * kSecondMs;
inline constexpr std::int64_t kZoneOffsetSeconds = 8 * 3600;
// The page codes of the quote module's views ("myview" types) as its
// events carry them.
inline constexpr std::pair<const char*, const char*> kViewPageCodes[] = {
    {"quote_list", "0pc_v1201_c01"}, {"chart", "0pc_v1206"}, {"order_ticket", "0pc_v8801"}};
// The requests of the shell's platform connections.
inline constexpr int kKeyStepApi = 1, kHeartbeatApi = 2, kTreeListApi = 207, kUsageTimeApi = 127;

inline std::string Count(std::size_t n) { return std::to_string(n); }
// "at 600": the quiet hours' rate, as the rows name it.
inline std::string AtQuietRate() { return "at " + std::to_string(static_cast<int>(kQuietHoursRate)); }
inline std::string Seconds(std::int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000);
  return text;
}

inline std::vector<std::int64_t> Within(const std::vector<std::int64_t>& times, std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> out;
  for (std::int64_t t : times)
    if (t >= from && t < to) out.push_back(t);
  return out;
}

// A timer that keeps its phase gives at most three ticks close together
// after its thread was held up, and three only when the hold fell between
// taking a tick from the queue and the handler's call (the module stamps
// its notes at the call): that tick is noted late, then come the tick of
// the period missed and the one on time, and the first of the three ends
// a silence longer than a period less the burst. A timer that makes up
// every period its thread missed gives a burst of all of them: four or
// more within a tenth of a simulated second after a longer hold (at 600
// four periods are 7 real milliseconds, and the stamps of ticks on time
// still scatter by up to a simulated second as the thread is scheduled).
inline constexpr std::int64_t kBurstMs = 100;
inline bool Bunched(const std::vector<std::int64_t>& ticks, std::int64_t periodMs, std::int64_t* where) {
  for (std::size_t i = 2; i < ticks.size(); ++i) {
    if (ticks[i] - ticks[i - 2] > kBurstMs) continue;
    const bool four = i >= 3 && ticks[i] - ticks[i - 3] <= kBurstMs;
    const bool afterHold = i >= 3 && ticks[i - 2] - ticks[i - 3] > periodMs - kBurstMs;
    if (four || !afterHold) {
      *where = ticks[i];
      return true;
    }
  }
  return false;
}

// A stretch in which the client's UI thread gave no second tick for more
// than kSlowMomentMs: a slow moment (at 600 a real half second is five
// simulated minutes), through which every timer of the client is held up.
inline constexpr std::int64_t kSlowMomentMs = 20 * kSecondMs;
struct Stretch {
  std::int64_t from, to;
};
inline bool Overlaps(const std::vector<Stretch>& stretches, std::int64_t from, std::int64_t to) {
  for (const Stretch& s : stretches)
    if (s.from < to && from < s.to) return true;
  return false;
}

// A thread of the client may wait this long for a processor on a loaded
// machine before it runs (two processors shared with the walk, the display,
// the peer and whatever else the machine runs: heartbeats were seen sent
// 10.9 simulated seconds late at 60 (182 real ms) at a load of 13, and
// 116 s late at 600 (193 real ms) while seven other builds ran); on the
// simulated clock that is the rate times as long: 18 s at 60, 180 s at
// 600.
inline constexpr std::int64_t kSchedulingAllowanceRealMs = 300;

// Slow moments excuse what they hold up, so they are bounded. A slow
// moment is the client's UI thread held up, which a machine busy with other
// work does now and then for a tenth of a real second or three (at 600 that
// is up to three minutes; 32 such were seen at a load of 30 on 8
// processors, 4.4 real seconds together): four an hour at most outside the
// walk's turns, all of them together a hundredth of the real time the day
// took. In a turn the UI thread does what the walk asked of it (a page, the
// member centre), and at 600 a twentieth of a real second of that work is
// a slow moment: beside other CI runs (load 14 to 21 on 8 processors) 53,
// 59 and 68 were seen over the day, most of the turns at 600 among them.
// A client that stalls itself (a second's work on the UI thread each hour)
// goes beyond either bound. Beyond them on a machine busier than its
// processors, with no slow moment longer than such a machine holds a thread
// up (0.47 real s was seen at a load of 32), the walk's set-up failed.
inline constexpr std::size_t kMostSlowMomentsAnHour = 4;
inline constexpr std::int64_t kSlowMomentsShareOfDay = 100;  // 1/100
inline constexpr std::int64_t kBusyMachineHoldUpRealMs = 800;
// A turn of the walk lasts from its first input until this long after the
// walk saw it done: the UI thread is still answering it.
inline constexpr std::int64_t kTurnSettleMs = 10 * kSecondMs;

// A piece of a quiet stretch (no turn of the walk, the peer there, no slow
// moment) at one rate of the clock: what a periodic duty does in it is
// counted against its period.
struct Piece {
  std::int64_t from, to;
  double rate;
};
// Ticks of a period over pieces: `wanted` is the pieces' length over the
// period; a timer that keeps its period gives, in each piece, that to
// within one tick of phase.
struct PieceCount {
  double wanted = 0;
  std::size_t seen = 0, pieces = 0;
  std::string Text() const {
    char text[96];
    std::snprintf(text, sizeof text, "%zu of %.0f wanted in %zu stretches", seen, wanted, pieces);
    return text;
  }
  // Within `phase` ticks a piece of the length's count, and `share` of
  // the count below it.
  bool Within(double phase, double share) const {
    const double count = static_cast<double>(seen);
    return count <= wanted + phase * static_cast<double>(pieces) &&
           count >= wanted * (1 - share) - phase * static_cast<double>(pieces);
  }
};

struct Checker {
  const DayFiles& files;
  const DaySeen& seen;
  DaySummary& summary;
  std::vector<Stretch> slow;
  std::vector<Piece> quiet;

  // Rows, in the order of the summary (day_checks.cpp).
  void FindSlowMoments();
  // Whether [from, to) overlaps a turn of the walk (until kTurnSettleMs after it).
  bool InTurn(std::int64_t from, std::int64_t to) const;
  void FindQuietStretches();
  void ClearTime();
  void ServerClock();
  void UsageRecord();
  void MainTimers();
  std::string NotesAround(std::int64_t at) const;
  void LogDayFiles();
  void Resources();
  // (day_session_checks.cpp)
  void AnalyticsFile();
  void Connections();
  void Telemetry();

  // `times` over the quiet pieces at `rate` (0: at any rate) against
  // `period`.
  PieceCount CountOverQuiet(const std::vector<std::int64_t>& times, std::int64_t period, double rate = 0) const;

  std::int64_t At(int hour, int minute) const { return files.day + hour * kHourMs + minute * kMinuteMs; }
  // The clock's rate at `t`.
  std::int64_t Rate(std::int64_t t) const { return static_cast<std::int64_t>(DayRateAt(t)); }
  // The latest time the hourly usage check acts for `hour` outside a slow
  // moment: its run within the minute after the hour, and the wait.
  std::int64_t HourCheckDue(int hour) const {
    return At(hour, 0) + kUsageCheckMs + kSchedulingAllowanceRealMs * Rate(At(hour, 0));
  }
  std::string Day(int dayOffset) const { return DayText(files.day + dayOffset * 24 * kHourMs); }
  // The first run: from the sign-in to its end at 00:30.
  bool FirstRun(std::int64_t t) const { return t >= seen.mainShown - 10 * kMinuteMs && t < seen.firstEnd; }

  std::vector<PeerEntry> Requests(int api) const {
    std::vector<PeerEntry> out;
    for (const PeerEntry& e : files.peerRecord)
      if (e.kind == "request" && e.api == api) out.push_back(e);
    return out;
  }
  std::vector<std::int64_t> LogTimes(const std::string& text) const { return LogStamps(files.mainWindowLog, text); }

  // An analytics event: its page code (or the key of a named panel) and
  // its time, the main window's in seconds since 1970 UTC.
  struct Event {
    std::string code;
    std::int64_t time = 0;
    std::int64_t received = 0;  // when its data message reached the peer
    bool operator<(const Event& other) const { return std::tie(code, time) < std::tie(other.code, other.time); }
  };
  // The events of the first run's data messages, as the peer names them
  // ("each=0pc_v1201_c01@1797292803,...").
  std::vector<Event> ReceivedEvents() const;
  // The local time of an event's time, on the scale of the stamps.
  static std::int64_t EventLocalMs(std::int64_t seconds) { return (seconds + kZoneOffsetSeconds) * kSecondMs; }
};

}  // namespace smoke::day
