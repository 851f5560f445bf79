// The day walk's checks: what each timed duty of the client must have done
// over the day, read from what the day left (day_evidence.h) and what the
// walk saw on the way, each as a row of expected and seen times and counts.
// A row that does not hold is a test failure.
//
//   clear time     the check fires once, at ClearTime (820) plus its spread
//                  (below Random_CT, 180 s): "AP自發清盤" once, then one
//                  product reload (a tree list request and "更新多筆下單商品
//                  成功"); the server clock ticks once a simulated second and
//                  agrees with the peer's at the end within a second
//   usage record   "LoginTime" at the sign-in, "EndTime" once on every
//                  whole hour, within the minute's check after it (later
//                  only in a slow moment), the 15:00 report once with the
//                  day's period and
//                  its retry (the peer refuses the first send) at most three
//                  times, nothing but 14:00's "EndTime" from 13:30 to 15:00;
//                  after the restart the record the day left sent once
//   main timers    "WM_TIMER_SEC" once a simulated second over the quiet
//                  stretches at 60, "WM_TIMER_GET_LAST_NEWS" once per 59 s;
//                  never a burst of ticks (bunched after a slow moment)
//   slow moments   stretches without a second tick (a turn of the walk at
//                  600 holds the client up for simulated minutes): reported,
//                  and the gaps and the hour checks they hold up excused
//   midnight       the log's message and error files of each day hold that
//                  day's lines only, each line once, none cut; the error
//                  file exactly the day's E, F, W, e and w lines; the
//                  analytics event file a JSON array holding every event
//                  the peer received
//   connections    heartbeats every 10 s on both platform connections, no
//                  gap beyond a period and what a thread's wait for a
//                  processor makes of it at the rate (at 60, two beats
//                  missed are beyond) but the peer's quarter hour away;
//                  the waits between attempts meanwhile 1 s within a pass
//                  and 3 s longer at each pass; no request twice; one
//                  telemetry session all day, data on its 30 s tick, its
//                  end at the exit
//   resources      the same or less at 23:00 as at 09:00; no file in the
//                  program folder but the new day's files; no crash, no
//                  window but the main window, nothing on the terminal
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/app/smoke/day_evidence.h"
#include "tests/app/smoke/process_sample.h"

namespace smoke {

// One quarter hour's turn of the walk.
struct DayAction {
  std::int64_t at = 0, done = 0;
  int page = 0;
  bool opened = false, closed = false;
};

struct DaySample {
  std::string label;
  std::int64_t at = 0;
  ProcessSample process;
  std::vector<std::string> files;  // below the program folder
};

// What the walk saw as the day went.
struct DaySeen {
  struct Usage {
    std::int64_t at;
    UseTimeNotes notes;
  };
  std::vector<Usage> usage;                  // each change of [UseTime]
  std::vector<std::int64_t> noteFileChanges;  // each change of UpdateNote.ini
  std::set<std::string> titles;              // of the windows shown
  std::vector<DaySample> samples;
  std::vector<DayAction> actions;
  std::vector<std::int64_t> skippedActions;
  std::int64_t mainShown = 0, peerGone = 0, peerBack = 0, firstEnd = 0, restarted = 0, secondEnd = 0;
  std::string firstClientOutput;
  long long wallSeconds = 0;
};

struct DayFiles {
  std::filesystem::path program;
  std::int64_t day = 0;  // midnight that starts the walk's day
  std::vector<PeerEntry> peerRecord;
  std::vector<StampedLine> notes;
  std::string mainWindowLog;
  std::string secondClientOutput;
  std::string clockVariable;  // PLATFORM_CLOCK as the clients were given it
};

class DaySummary {
 public:
  // A row; a failure of the test when `ok` is false.
  void Add(const std::string& duty, const std::string& expected, const std::string& seen, bool ok);
  std::string Text(const std::string& day, const DaySeen& seen) const;

 private:
  struct Row {
    std::string duty, expected, seen;
    bool ok;
  };
  std::vector<Row> rows_;
};

void CheckTheDay(const DayFiles& files, const DaySeen& seen, DaySummary& summary);

}  // namespace smoke
