// The day walk's checks: what each timed duty of the client must have done
// over the day, read from what the day left (day_evidence.h) and what the
// walk saw on the way, each as a row of expected and seen times and counts.
// A row that does not hold is a test failure. Counts are taken over the
// quiet stretches (from 10 s after one turn of the walk to the next, the
// peer there, no slow moment, one rate of the clock) against the period
// the duty has; an allowance is named with the reason for it.
//
//   slow moments   stretches without a second tick (a busy machine holds
//                  the UI thread up): four an hour at most outside the
//                  walk's turns, all together a hundredth of the day's real
//                  time; the duties they hold up are excused
//   clear time     the check fires once, at ClearTime (820) plus its spread
//                  (below Random_CT, 180 s): "AP自發清盤" once, then one
//                  product reload (a tree list request and "更新多筆下單商品
//                  成功"); the server clock ticks once a simulated second
//                  and agrees with the peer's at the end within a second
//   usage record   "LoginTime" at the sign-in, "EndTime" once on every
//                  whole hour, within the minute's check after it (later
//                  only in a slow moment), the 15:00 report once with the
//                  day's period and its retries (the peer refuses the first
//                  send) 10 s apart, at most three; nothing but 14:00's
//                  "EndTime" from 13:30 to 15:00; the day's last report
//                  from 15:00's "EndTime"; after the restart the record the
//                  day left sent once
//   main timers    "WM_TIMER_SEC" once a simulated second, and
//                  "WM_TIMER_GET_LAST_NEWS" once per 59 s, over the quiet
//                  stretches; never a burst of ticks (bunched after a slow
//                  moment)
//   midnight       the log's message and error files of each day hold that
//                  day's lines only, each line once, none cut; the error
//                  file exactly the day's E, F, W, e and w lines; the
//                  analytics event file a JSON array holding events of both
//                  days, each of which the peer got
//   connections    heartbeats every 10 s on both platform connections
//                  through every quiet stretch; the waits between attempts
//                  while the peer is away 1 s within a pass and 3 s longer
//                  at each pass; no request twice; one telemetry session
//                  all day, the events of each view a turn shows sent on
//                  its 30 s tick, its end at the exit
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
  // Real milliseconds (a steady clock) at the main window and at the end.
  std::int64_t mainShownRealMs = 0, firstEndRealMs = 0;
  std::string firstClientOutput;
  long long signInRealMs = 0;  // from the client's start to its main window
  // The machine's 1-minute load average at each turn, and its processors.
  std::vector<double> loads;
  unsigned processors = 0;
  // Whether the median load of the turns was above the processors.
  bool MachineBusierThanItsProcessors() const;
  std::string LoadText() const;  // "min 3.1, median 20.4, max 31.0 on 8 processors"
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
