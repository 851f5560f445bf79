// The day walk's rows of the client's own duties: slow moments, the clear
// time, the server clock, the usage record, the main window's timers, the
// log's day files and the client's resources; and the summary.
#include "tests/app/smoke/day_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "platform/base/ini_temporary.h"
#include "tests/app/smoke/day_check_rules.h"
#include "tests/app/smoke/local_run.h"

namespace smoke {

namespace day {

namespace fs = std::filesystem;

void Checker::FindSlowMoments() {
  const std::vector<std::int64_t> ticks =
      Within(NotedCalls(files.notes, "quote TQDlg_OnTimer 1147"), seen.mainShown, seen.firstEnd);
  std::int64_t longest = 0, longestAt = 0, total = 0, totalReal = 0, longestReal = 0;
  std::size_t inTurns = 0;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    const std::int64_t gap = ticks[i] - ticks[i - 1];
    if (gap <= kSlowMomentMs) continue;
    slow.push_back({ticks[i - 1], ticks[i]});
    if (InTurn(ticks[i - 1], ticks[i])) ++inTurns;
    total += gap;
    const auto real = static_cast<std::int64_t>(static_cast<double>(gap) / DayRateAt(ticks[i - 1]));
    totalReal += real;
    longestReal = std::max(longestReal, real);
    if (gap > longest) {
      longest = gap;
      longestAt = ticks[i - 1];
    }
  }
  const std::size_t most = kMostSlowMomentsAnHour * static_cast<std::size_t>((seen.firstEnd - seen.mainShown) / kHourMs);
  const std::int64_t realDay = seen.firstEndRealMs - seen.mainShownRealMs;
  const std::size_t ownMoments = slow.size() - inTurns;
  const bool bounded = ownMoments <= most && totalReal * kSlowMomentsShareOfDay <= realDay;
  summary.Add(std::string("slow moments (no second tick for 20 s)") +
                  (!bounded && seen.MachineBusierThanItsProcessors() && longestReal <= kBusyMachineHoldUpRealMs
                       ? ": the walk's set-up, on a machine busier than its processors"
                       : ""),
              "at most " + Count(most) + " (" + Count(kMostSlowMomentsAnHour) +
                  " an hour) outside the walk's turns, all together at most 1/" +
                  std::to_string(kSlowMomentsShareOfDay) + " of the real time the day took (" +
                  Seconds(realDay / kSlowMomentsShareOfDay) + "); the duties they hold up are excused",
              Count(ownMoments) + " outside the turns and " + Count(inTurns) + " in them, together " + Seconds(total) +
                  " (" + Seconds(totalReal) + " real)" +
                  (slow.empty() ? "" : ", longest " + Seconds(longest) + " after " + ClockText(longestAt) +
                                           ", longest in real time " + Seconds(longestReal)),
              bounded);
}

bool Checker::InTurn(std::int64_t from, std::int64_t to) const {
  for (const DayAction& action : seen.actions)
    if (from < action.done + kTurnSettleMs && action.at < to) return true;
  return false;
}

// From 10 s after one turn to the next, where the peer was there (and
// not in the quarter hour it came back in, while the connections come
// back), without the slow moments, cut where the rate changes.
void Checker::FindQuietStretches() {
  for (std::size_t i = 0; i + 1 < seen.actions.size(); ++i) {
    std::int64_t from = seen.actions[i].done + kTurnSettleMs;
    const std::int64_t to = seen.actions[i + 1].at;
    if (to <= from || (from < seen.peerBack + 15 * kMinuteMs && to > seen.peerGone)) continue;
    while (from < to) {
      std::int64_t end = std::min(to, NextRateChange(from));
      for (const Stretch& s : slow)
        if (s.from < end && s.to > from) end = std::max(from, s.from);
      if (end > from) quiet.push_back({from, end, DayRateAt(from)});
      from = end;
      for (const Stretch& s : slow)
        if (s.from <= from && s.to > from) from = s.to;
    }
  }
}

PieceCount Checker::CountOverQuiet(const std::vector<std::int64_t>& times, std::int64_t period, double rate) const {
  PieceCount count;
  for (const Piece& p : quiet) {
    if (rate != 0 && p.rate != rate) continue;
    ++count.pieces;
    count.wanted += static_cast<double>(p.to - p.from) / static_cast<double>(period);
    count.seen += Within(times, p.from, p.to).size();
  }
  return count;
}

void Checker::ClearTime() {
  const std::string log = files.mainWindowLog;
  const std::string kAnnounce = "清盤斷線時間:";
  const std::size_t at = log.find(kAnnounce);
  summary.Add("clear time settings logged", "參數ClearTime:820 Random_CT:180",
              log.find("參數ClearTime:820 Random_CT:180") != std::string::npos ? "logged" : "missing",
              log.find("參數ClearTime:820 Random_CT:180") != std::string::npos);
  if (at == std::string::npos) {
    summary.Add("clear time announced", "08:20:00-08:22:59", "no announcement", false);
    return;
  }
  const std::string text = log.substr(at + kAnnounce.size(), 8);
  int h = 0, m = 0, s = 0;
  std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s);
  const std::int64_t clear = At(h, m) + s * kSecondMs;
  summary.Add("clear time announced", "08:20:00-08:22:59 (820 + below 180 s)", text,
              clear >= At(8, 20) && clear < At(8, 23));
  const std::vector<std::int64_t> fired = LogTimes("AP自發清盤");
  std::string firedText;
  for (std::int64_t t : fired) firedText += (firedText.empty() ? "" : ", ") + ClockText(t);
  summary.Add("AP自發清盤", "once, at " + text, Count(fired.size()) + " at " + firedText,
              fired.size() == 1 && fired[0] >= clear && fired[0] < clear + kLatencyMs);
  std::vector<std::int64_t> treeLists;
  for (const PeerEntry& e : Requests(kTreeListApi))
    if (e.ms >= clear && e.ms < seen.firstEnd) treeLists.push_back(e.ms);
  const std::vector<std::int64_t> reloaded = Within(LogTimes("更新多筆下單商品成功"), clear, seen.firstEnd);
  summary.Add("product reload after the clear time", "once: a tree list request, then 更新多筆下單商品成功",
              Count(treeLists.size()) + " tree list(s)" +
                  (treeLists.empty() ? std::string() : " at " + ClockText(treeLists[0])) + ", " +
                  Count(reloaded.size()) + " reload(s) logged",
              treeLists.size() == 1 && treeLists[0] < clear + kMinuteMs && reloaded.size() == 1);
}

void Checker::ServerClock() {
  // The clear-time tick sends the new clock text (0x50D) to the main
  // window, which the quote module sees.
  // The tick runs on the timer queue and makes up the periods a busy
  // moment held up, so ticks held back by less than a slow moment at the
  // end of a stretch land beside it: that many a stretch, besides its
  // phase.
  const std::vector<std::int64_t> ticks =
      Within(NotedCalls(files.notes, "quote TQDlg_DefWindowProc 1293,"), seen.mainShown, seen.firstEnd);
  const PieceCount count = CountOverQuiet(ticks, kSecondMs);
  const double heldBack = 1 + static_cast<double>(kSlowMomentMs / kSecondMs);
  summary.Add("server clock ticks (0x50D) over quiet stretches",
              "one a second, within " + Seconds(kSlowMomentMs + kSecondMs) + " a stretch",
              count.Text(), count.pieces > 0 && count.Within(heldBack, 0));
  // At the exit the main window's server time goes to the telemetry
  // session's end. The peer's clock is the program's: the last tick the
  // main window had before the exit read it; the session end reaches the
  // peer a moment later: within a second and the scheduling allowance.
  for (const PeerEntry& e : files.peerRecord) {
    if (e.kind != "telemetry" || e.what != "session_e" || e.ms < seen.firstEnd || e.ms >= seen.restarted) continue;
    const std::string value = DetailValue(e.detail, "time");
    const std::int64_t server = value.empty() ? 0 : std::stoll(value);
    const std::vector<std::int64_t> before =
        Within(NotedCalls(files.notes, "quote TQDlg_DefWindowProc 1293,"), seen.mainShown, e.ms);
    const std::int64_t lastTick = before.empty() ? 0 : before.back();
    const std::int64_t clock = lastTick / kSecondMs - kZoneOffsetSeconds;
    summary.Add("server clock at the end vs the peer's", "within a second of the clock at the last tick",
                "server " + ClockText((server + kZoneOffsetSeconds) * kSecondMs) + ", last tick at " +
                    ClockText(lastTick) + ", the end reached the peer at " + ClockText(e.ms),
                lastTick != 0 && std::llabs(static_cast<long long>(server - clock)) <= 1 &&
                    e.ms - lastTick < kSecondMs + kSchedulingAllowanceRealMs * Rate(lastTick));
    return;
  }
  summary.Add("server clock at the end vs the peer's", "the session end carries it", "no session end", false);
}

void Checker::UsageRecord() {
  // "LoginTime" at the sign-in.
  std::string login;
  for (const DaySeen::Usage& u : seen.usage)
    if (!u.notes.loginTime.empty() && u.at < seen.firstEnd) {
      login = u.notes.loginTime;
      break;
    }
  const auto loginMs = UsageStampMs(login);
  summary.Add("LoginTime at the sign-in", "by " + ClockText(seen.mainShown), login.empty() ? "none" : login,
              loginMs && *loginMs <= seen.mainShown && *loginMs > seen.mainShown - 10 * kMinuteMs);

  // "EndTime" on every whole hour, once each. The check runs once a
  // minute and acts on minute 0, or on its first run in the hour when
  // that one came late: an hour's "EndTime" lies within a check period
  // (and a thread's wait for a processor) after the hour, or later only
  // in a slow moment that began by then.
  std::set<std::string> ends;
  for (const DaySeen::Usage& u : seen.usage)
    if (u.at < seen.firstEnd && !u.notes.endTime.empty()) ends.insert(u.notes.endTime);
  std::map<int, std::vector<std::string>> byHour;
  std::vector<std::string> wrong, missed;
  std::size_t late = 0;
  std::string seenHours;
  for (const std::string& e : ends) {
    seenHours += (seenHours.empty() ? "" : " ") + e.substr(11, 8);
    const auto ms = UsageStampMs(e);
    const int hour = ms ? static_cast<int>((*ms - files.day) / kHourMs) : -1;
    if (hour < 8 || hour > 24) {
      if (!ms || *ms < seen.firstEnd - kMinuteMs) wrong.push_back(e);  // but the end at 00:30
      continue;
    }
    const std::int64_t due = At(hour, 0);
    if (*ms <= HourCheckDue(hour)) {
      byHour[hour].push_back(e);
    } else if (Overlaps(slow, due, *ms)) {
      byHour[hour].push_back(e);
      ++late;
    } else if (hour != 24 || *ms < seen.firstEnd - kMinuteMs) {
      wrong.push_back(e);
    }
  }
  std::size_t twice = 0;
  for (int hour = 8; hour <= 24; ++hour) {
    if (byHour[hour].empty()) missed.push_back(DateTimeText(At(hour, 0)).substr(11, 5));
    twice += byHour[hour].size() > 1;
  }
  std::string missedText, wrongText;
  for (const std::string& m : missed) missedText += " " + m;
  for (const std::string& w : wrong) wrongText += " " + w;
  summary.Add("EndTime on every whole hour",
              "17 (08:00 to 00:00), each once, within a check period after the hour (later only in a slow moment)",
              Count(17 - missed.size()) + ": " + seenHours + "; " + Count(late) + " late in a slow moment" +
                  (missed.empty() ? "" : "; missed" + missedText) + (wrong.empty() ? "" : "; off the hour" + wrongText) +
                  (twice ? "; " + Count(twice) + " hour(s) twice" : ""),
              missed.empty() && wrong.empty() && twice == 0);

  // 13:30 to 15:00: the file changes once, for 14:00's "EndTime". The
  // walk sees a change when it next looks, which a turn of its own (the
  // one at 14:00) holds up; the value tells when it was written.
  const std::vector<std::int64_t> changes = Within(seen.noteFileChanges, At(13, 30), At(15, 0));
  std::vector<std::string> endsSeen;
  for (const DaySeen::Usage& u : seen.usage)
    if (u.at >= At(13, 30) && u.at < At(15, 0)) endsSeen.push_back(u.notes.endTime);
  std::string changeText;
  for (std::int64_t t : changes) changeText += (changeText.empty() ? "" : " ") + ClockText(t);
  for (const std::string& e : endsSeen) changeText += ", EndTime " + e;
  summary.Add("UpdateNote.ini 13:30-15:00", "one change, 14:00's EndTime",
              Count(changes.size()) + " change(s) seen at " + changeText,
              changes.size() == 1 && endsSeen.size() == 1 && byHour[14].size() == 1 &&
                  endsSeen[0] == byHour[14][0]);

  // The reports the peer received, with their answers.
  const std::vector<PeerEntry> reports = Requests(kUsageTimeApi);
  std::string all;
  for (std::size_t i = 0; i < reports.size(); ++i)
    all += "\n      #" + std::to_string(i + 1) + " " + DateTimeText(reports[i].ms) + reports[i].detail;
  std::vector<PeerEntry> at15;
  for (const PeerEntry& r : reports)
    if (r.ms >= At(15, 0) && r.ms < At(16, 0)) at15.push_back(r);
  const bool firstRefused = !at15.empty() && at15[0].detail.find(" refused") == 0;
  const std::string period15 = at15.empty() ? "" : DetailValue(at15[0].detail, "sdt") + " - " +
                                                       DetailValue(at15[0].detail, "edt");
  summary.Add("15:00 report", "refused once, then taken by the retry; the day's period " + login + " - 15:00's EndTime",
              Count(at15.size()) + " send(s), first " + (at15.empty() ? "none" : ClockText(at15[0].ms)) + ": " +
                  period15,
              firstRefused && at15.size() >= 2 && at15[1].detail.find(" taken") == 0 &&
                  DetailValue(at15[0].detail, "sdt") == login &&
                  byHour[15].size() == 1 && DetailValue(at15[0].detail, "edt") == byHour[15][0] &&
                  at15[1].detail == " taken" + at15[0].detail.substr(8));
  // The retry timer starts when the refusal comes back and keeps its
  // period: retry k comes k periods after the first send, plus the
  // scheduling allowance (the refusal's way back and the timer thread's
  // wake-up): 18 s at 60, short of a retry every 30 s.
  std::string spacing;
  bool spaced = at15.size() >= 2;
  const std::int64_t allowance = kSchedulingAllowanceRealMs * Rate(At(15, 0));
  for (std::size_t k = 1; k < at15.size(); ++k) {
    const std::int64_t after = at15[k].ms - at15[0].ms;
    const std::int64_t due = static_cast<std::int64_t>(k) * kRetryPeriodMs;
    spacing += (spacing.empty() ? "" : ", ") + Seconds(after);
    spaced = spaced && after >= due && after <= due + allowance;
  }
  summary.Add("15:00 report's retries",
              "at most 3, retry k k x 10 s after the first send (" + Seconds(allowance) +
                  " later at most), ending once taken",
              Count(at15.empty() ? 0 : at15.size() - 1) + (spacing.empty() ? "" : " at " + spacing + " after it"),
              spaced && at15.size() <= 4);

  // The day's end: the report of the day's last period is refused, so the
  // record stays for the next start, which sends it once.
  const PeerEntry* endReport = nullptr;
  for (const PeerEntry& r : reports)
    if (r.ms >= seen.firstEnd && r.ms < seen.restarted) endReport = &r;
  if (!endReport) {
    summary.Add("the day's last report", "sent at the end, refused", "none" + all, false);
    return;
  }
  const std::string sdt = DetailValue(endReport->detail, "sdt"), edt = DetailValue(endReport->detail, "edt");
  // The 15:00 report, taken by its retry, covered the day up to 15:00:
  // the period reported at the end starts where it ended.
  const std::string from15 = byHour[15].size() == 1 ? byHour[15][0] : std::string("(no 15:00 EndTime)");
  summary.Add("the day's last report", "from 15:00's EndTime " + from15 + " to the end",
              DateTimeText(endReport->ms) + endReport->detail, sdt == from15);
  std::size_t sentAgain = 0, taken = 0;
  for (const PeerEntry& r : reports) {
    if (r.ms < seen.restarted || r.ms >= seen.secondEnd) continue;
    if (DetailValue(r.detail, "sdt") == sdt && DetailValue(r.detail, "edt") == edt) {
      ++sentAgain;
      taken += r.detail.find(" taken") == 0;
    }
  }
  summary.Add("record the day left, after the restart", "sent once: " + sdt + " - " + edt,
              Count(sentAgain) + " send(s), " + Count(taken) + " taken; every report:" + all,
              sentAgain == 1 && taken == 1);
}

// The module's notes from two simulated seconds before `at` to one after,
// to the millisecond: what came with a bunch of ticks.
std::string Checker::NotesAround(std::int64_t at) const {
  std::string text;
  for (const StampedLine& line : files.notes) {
    if (line.ms < at - 2 * kSecondMs || line.ms > at + kSecondMs) continue;
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03lld", static_cast<long long>(line.ms % kSecondMs));
    text += "\n        " + ClockText(line.ms) + ms + " " + line.rest;
  }
  return text;
}

void Checker::MainTimers() {
  const std::vector<std::int64_t> seconds =
      Within(NotedCalls(files.notes, "quote TQDlg_OnTimer 1147"), seen.mainShown, seen.firstEnd);
  std::int64_t where = 0;
  const bool bunched = Bunched(seconds, kSecondMs, &where);
  summary.Add("WM_TIMER_SEC never bunched",
              "at most 2 ticks within 0.1 s, 3 only after 0.9 s without one (a tick held on its way), never 4",
              bunched ? "bunched at " + ClockText(where) + "; the module's calls around it:" + NotesAround(where)
                      : "none bunched in " + Count(seconds.size()),
              !bunched);
  // At 60 a second is 17 real milliseconds: a pump later than that loses
  // the periods it missed (the window timers' rule), which a loaded
  // machine makes happen (2.5% at a load of 26). A timer that drifts (its
  // next expiry a period after a late tick) loses far more.
  const PieceCount at60 = CountOverQuiet(seconds, kSecondMs, 60);
  summary.Add("WM_TIMER_SEC over quiet stretches at 60", "one a second, 5% lost at most", at60.Text(),
              at60.pieces > 0 && at60.Within(1, 0.05));
  // At 600 a second is 1.7 real milliseconds: a window timer whose thread
  // pumps later than that loses the periods it missed (the window
  // timers' rule), so the count says how busy the machine was; only
  // more than one a second, or fewer than one in two, would be a fault.
  const PieceCount quietHours = CountOverQuiet(seconds, kSecondMs, kQuietHoursRate);
  summary.Add("WM_TIMER_SEC over quiet stretches " + AtQuietRate(), "one a second at most (late pumps lose periods)",
              quietHours.Text(), quietHours.pieces > 0 && quietHours.Within(1, 0.5));

  // Its period is 59 s: 98 real milliseconds at 600, so a pump late
  // enough to lose one is a slow moment, which the stretches leave out.
  const std::vector<std::int64_t> news =
      Within(NotedCalls(files.notes, "quote TQDlg_OnTimer 1195"), seen.mainShown, seen.firstEnd);
  const bool newsBunched = Bunched(news, kNewsPeriodMs, &where);
  const PieceCount newsCount = CountOverQuiet(news, kNewsPeriodMs);
  summary.Add("WM_TIMER_GET_LAST_NEWS over quiet stretches", "one per 59 s, within a tick a stretch, never bunched",
              newsCount.Text() + (newsBunched ? ", bunched at " + ClockText(where) : ""),
              !newsBunched && newsCount.pieces > 0 && newsCount.Within(1, 0));
}

void Checker::LogDayFiles() {
  const fs::path log = files.program / "Log";
  std::map<std::string, LogDayFile> read;
  for (int offset : {0, 1})
    for (const char* kind : {"msg", "err"}) {
      const std::string name = Day(offset) + "_" + kind + ".LOG";
      read[name] = ReadLogDayFile(log / name);
    }
  std::size_t misfiled = 0, malformed = 0, marks = 0, lines = 0;
  std::string firstMisfiled;
  for (const auto& [name, file] : read) {
    malformed += file.malformed.size();
    marks += file.found && file.byteOrderMarks == 1;
    for (const LogLine& line : file.lines) {
      ++lines;
      if (DayText(line.ms) != name.substr(0, 8)) {
        if (firstMisfiled.empty()) firstMisfiled = name + ": " + line.whole;
        ++misfiled;
      }
    }
  }
  summary.Add("log day files", "4 files (2 days x msg, err), one FF FE each, no line cut",
              Count(marks) + " with one mark, " + Count(malformed) + " line(s) cut or unreadable",
              marks == 4 && malformed == 0);
  summary.Add("log lines in their day's files", "every line before midnight in the old day's, after it in the new",
              Count(misfiled) + " of " + Count(lines) + " in the other day's file " + firstMisfiled, misfiled == 0);
  std::size_t errorMismatch = 0, doubled = 0, dropNotes = 0;
  std::set<std::string> firstDay;
  for (int offset : {0, 1}) {
    const LogDayFile& msg = read[Day(offset) + "_msg.LOG"];
    const LogDayFile& err = read[Day(offset) + "_err.LOG"];
    std::vector<std::string> wanted, got;
    for (const LogLine& line : msg.lines) {
      if (std::string("EFWew").find(line.letter) != std::string::npos) wanted.push_back(line.whole);
      if (line.text.find("lines dropped") != std::string::npos) ++dropNotes;
      if (offset == 0) firstDay.insert(line.whole);
      else doubled += firstDay.count(line.whole);
    }
    for (const LogLine& line : err.lines) got.push_back(line.whole);
    errorMismatch += wanted != got;
  }
  summary.Add("error files", "exactly the day's E, F, W, e, w lines, in order", Count(errorMismatch) + " day(s) differ",
              errorMismatch == 0);
  summary.Add("log lines across midnight", "none in both days' files, none dropped",
              Count(doubled) + " in both, " + Count(dropNotes) + " drop note(s)", doubled == 0 && dropNotes == 0);
}

void Checker::Resources() {
  const DaySample* at9 = nullptr;
  const DaySample* at23 = nullptr;
  for (const DaySample& s : seen.samples) {
    if (s.label == "09:00") at9 = &s;
    if (s.label == "23:00") at23 = &s;
  }
  if (!at9 || !at23) {
    summary.Add("resources", "sampled at 09:00 and 23:00", "not sampled", false);
    return;
  }
  const ProcessSample& a = at9->process;
  const ProcessSample& b = at23->process;
  summary.Add("descriptors, threads at 23:00", "<= 09:00 (" + std::to_string(a.descriptors) + ", " +
                  std::to_string(a.threads) + ")",
              std::to_string(b.descriptors) + ", " + std::to_string(b.threads),
              b.descriptors <= a.descriptors && b.threads <= a.threads && a.descriptors > 0);
  summary.Add("X resources at 23:00", "<= 09:00 (" + std::to_string(a.xResources) + ")",
              std::to_string(b.xResources), b.xResources <= a.xResources);
  // The allocator keeps pages it was given back for the next burst; a
  // hundredth of the memory is noise of that kind, not growth.
  summary.Add("memory (RSS) at 23:00", "<= 09:00 (" + std::to_string(a.rssKb) + " kB, 1% allowed)",
              std::to_string(b.rssKb) + " kB", b.rssKb * 100 <= a.rssKb * 101);
  // A settings file is written to a temporary beside it and renamed
  // (platform/base/ini_temporary.h): a sample may catch that temporary in
  // flight, gone by the last sample. One still there was left behind.
  std::vector<std::string> added;
  const std::set<std::string> before(at9->files.begin(), at9->files.end());
  const std::set<std::string> last(seen.samples.back().files.begin(), seen.samples.back().files.end());
  for (const DaySample& s : seen.samples)
    for (const std::string& f : s.files) {
      const bool inFlight = platform::IsIniTemporaryName(fs::path(f).filename().string()) && !last.count(f);
      if (!before.count(f) && !inFlight && std::find(added.begin(), added.end(), f) == added.end()) added.push_back(f);
    }
  std::size_t notDayFiles = 0;
  std::string addedText;
  for (const std::string& f : added) {
    addedText += " " + f;
    notDayFiles += f.find(Day(1)) == std::string::npos;
  }
  summary.Add("files added to the program folder after 09:00", "only the new day's files",
              Count(added.size()) + ":" + addedText, notDayFiles == 0);
  std::string titles;
  std::size_t others = 0;
  for (const std::string& t : seen.titles) {
    titles += " \"" + t + "\"";
    others += t != "雲杉股市";
  }
  summary.Add("windows shown between the turns", "the main window only (no error box)", titles, others == 0);
  // Each run of the client says once that it keeps the walk's clock, and
  // nothing else.
  const std::string notice = "TQ: PLATFORM_CLOCK=\"" + files.clockVariable + "\" is in force";
  const auto noticeAlone = [&](const std::string& output) {
    return output.rfind(notice, 0) == 0 && output.find('\n') == output.size() - 1;
  };
  summary.Add("terminal output of the client", "one line each run: " + notice + " ...",
              "the day's: " + seen.firstClientOutput.substr(0, 2000) +
                  "; the restart's: " + files.secondClientOutput.substr(0, 2000),
              noticeAlone(seen.firstClientOutput) && noticeAlone(files.secondClientOutput));
  std::size_t opened = 0;
  for (const DayAction& a : seen.actions) opened += a.opened && a.closed;
  summary.Add("turns of the walk", "every quarter hour 08:00-00:15 (66): a page, the member centre opened and closed",
              Count(seen.actions.size()) + " done (" + Count(opened) + " opened and closed the member centre), " +
                  Count(seen.skippedActions.size()) + " skipped",
              seen.skippedActions.size() <= 6 && opened == seen.actions.size());
}

}  // namespace day

bool DaySeen::MachineBusierThanItsProcessors() const {
  std::vector<double> sorted = loads;
  std::sort(sorted.begin(), sorted.end());
  return !sorted.empty() && processors > 0 && sorted[sorted.size() / 2] > processors;
}

std::string DaySeen::LoadText() const {
  if (loads.empty()) return "not read";
  std::vector<double> sorted = loads;
  std::sort(sorted.begin(), sorted.end());
  char text[128];
  std::snprintf(text, sizeof text, "min %.1f, median %.1f, max %.1f on %u processors", sorted.front(),
                sorted[sorted.size() / 2], sorted.back(), processors);
  return text;
}

void DaySummary::Add(const std::string& duty, const std::string& expected, const std::string& seen, bool ok) {
  rows_.push_back({duty, expected, seen, ok});
  EXPECT_TRUE(ok) << duty << ": expected " << expected << "; seen " << seen;
}

std::string DaySummary::Text(const std::string& day, const DaySeen& seen) const {
  std::ostringstream out;
  out << "Day walk " << day << " on the clock \"" << DayRatesText() << "\" to 00:30 and a restart; wall time "
      << seen.wallSeconds << " s\n";
  out << "  main window " << DateTimeText(seen.mainShown) << " (" << day::Seconds(seen.signInRealMs)
      << " real after the client's start), peer away " << ClockText(seen.peerGone) << " to "
      << ClockText(seen.peerBack) << ", ended " << DateTimeText(seen.firstEnd) << ", restarted "
      << ClockText(seen.restarted) << "\n";
  out << "  the machine's load (1-minute average) at the turns: " << seen.LoadText() << "\n\n";
  for (const Row& r : rows_)
    out << (r.ok ? "  ok    " : "  FAIL  ") << r.duty << "\n        expected: " << r.expected
        << "\n        seen:     " << r.seen << "\n";
  out << "\n  resources     RSS kB   fds  threads  X resources (windows, pixmaps, GCs)  pixmap kB  files\n";
  for (const DaySample& s : seen.samples) {
    const ProcessSample& p = s.process;
    auto type = [&](const char* name) {
      const auto it = p.xByType.find(name);
      return it == p.xByType.end() ? 0 : it->second;
    };
    char line[256];
    std::snprintf(line, sizeof line, "  %-8s %10ld %5d %8d %12d (%d, %d, %d) %21ld %6zu\n", s.label.c_str(), p.rssKb,
                  p.descriptors, p.threads, p.xResources, type("WINDOW"), type("PIXMAP"), type("GC"), p.xPixmapKb,
                  s.files.size());
    out << line;
  }
  for (const DaySample& s : seen.samples) out << "  windows at " << s.label << ": " << WindowsText(s.process) << "\n";
  out << "  (live timers are not counted: the program reports none; their threads are among the threads)\n";
  return out.str();
}

void CheckTheDay(const DayFiles& files, const DaySeen& seen, DaySummary& summary) {
  day::Checker check{files, seen, summary, {}, {}};
  check.FindSlowMoments();
  check.FindQuietStretches();
  check.ClearTime();
  check.ServerClock();
  check.UsageRecord();
  check.MainTimers();
  check.LogDayFiles();
  check.AnalyticsFile();
  check.Connections();
  check.Telemetry();
  check.Resources();
}

}  // namespace smoke
