#include "tests/app/smoke/day_checks.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "tests/app/smoke/local_run.h"

namespace smoke {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSecondMs = 1000;
constexpr std::int64_t kMinuteMs = 60 * kSecondMs;
constexpr std::int64_t kHourMs = 60 * kMinuteMs;
constexpr std::int64_t kHeartbeatMs = 10 * kSecondMs;
constexpr std::int64_t kTelemetryTickMs = 30 * kSecondMs;
constexpr std::int64_t kNewsPeriodMs = 59 * kSecondMs;
constexpr std::int64_t kUsageCheckMs = 60 * kSecondMs;
// The timer queue's and the telemetry's real latency (a connection per
// message, a few real milliseconds) seen on the simulated clock at 600.
constexpr std::int64_t kLatencyMs = 3 * kSecondMs;
constexpr std::int64_t kZoneOffsetSeconds = 8 * 3600;
// The requests of the shell's platform connections.
constexpr int kKeyStepApi = 1, kHeartbeatApi = 2, kTreeListApi = 207, kUsageTimeApi = 127;

std::string Count(std::size_t n) { return std::to_string(n); }
std::string Seconds(std::int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000);
  return text;
}

std::vector<std::int64_t> Within(const std::vector<std::int64_t>& times, std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> out;
  for (std::int64_t t : times)
    if (t >= from && t < to) out.push_back(t);
  return out;
}

// Ticks bunched after a slow moment come one after another, as fast as
// the thread takes them: three within a tenth of a simulated second (a
// timer that keeps its phase never gives that; at 600 the stamps of ticks
// on time still scatter by up to a simulated second as the thread is
// scheduled).
constexpr std::int64_t kBurstMs = 100;
bool Bunched(const std::vector<std::int64_t>& ticks, std::int64_t* where) {
  for (std::size_t i = 2; i < ticks.size(); ++i)
    if (ticks[i] - ticks[i - 2] <= kBurstMs) {
      *where = ticks[i];
      return true;
    }
  return false;
}

std::int64_t LargestGap(const std::vector<std::int64_t>& times, std::int64_t* at = nullptr) {
  std::int64_t largest = 0;
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] - times[i - 1] > largest) {
      largest = times[i] - times[i - 1];
      if (at) *at = times[i - 1];
    }
  return largest;
}

// A stretch in which the client's UI thread gave no second tick for more
// than kSlowMomentMs: a slow moment (at 600 a real half second is five
// simulated minutes), through which every timer of the client is held up.
constexpr std::int64_t kSlowMomentMs = 20 * kSecondMs;
struct Stretch {
  std::int64_t from, to;
};
bool Overlaps(const std::vector<Stretch>& stretches, std::int64_t from, std::int64_t to) {
  for (const Stretch& s : stretches)
    if (s.from < to && from < s.to) return true;
  return false;
}
// The largest gap of `times` that no slow moment explains.
std::int64_t LargestUnexplainedGap(const std::vector<std::int64_t>& times, const std::vector<Stretch>& slow,
                                   std::int64_t* at = nullptr) {
  std::int64_t largest = 0;
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] - times[i - 1] > largest && !Overlaps(slow, times[i - 1], times[i])) {
      largest = times[i] - times[i - 1];
      if (at) *at = times[i - 1];
    }
  return largest;
}

// A thread of the client may wait this long for a processor on a loaded
// machine before it runs (two processors shared with the walk, the display,
// the peer and whatever else the machine runs: heartbeats were seen sent
// 10.9 simulated seconds late at 60 (182 real ms) at a load of 13, and
// 116 s late at 600 (193 real ms) while seven other builds ran); on the
// simulated clock that is the rate times as long: 18 s at 60, 180 s at
// 600.
constexpr std::int64_t kSchedulingAllowanceRealMs = 300;

struct Checker {
  const DayFiles& files;
  const DaySeen& seen;
  DaySummary& summary;
  std::vector<Stretch> slow;

  void FindSlowMoments() {
    const std::vector<std::int64_t> ticks =
        Within(NotedCalls(files.notes, "quote TQDlg_OnTimer 1147"), seen.mainShown, seen.firstEnd);
    std::int64_t longest = 0, longestAt = 0;
    for (std::size_t i = 1; i < ticks.size(); ++i)
      if (ticks[i] - ticks[i - 1] > kSlowMomentMs) {
        slow.push_back({ticks[i - 1], ticks[i]});
        if (ticks[i] - ticks[i - 1] > longest) {
          longest = ticks[i] - ticks[i - 1];
          longestAt = ticks[i - 1];
        }
      }
    summary.Add("slow moments (no second tick for 20 s)", "reported; the duties they hold up are excused",
                Count(slow.size()) + (slow.empty() ? "" : ", longest " + Seconds(longest) + " after " + ClockText(longestAt)),
                true);
  }

  std::int64_t At(int hour, int minute) const { return files.day + hour * kHourMs + minute * kMinuteMs; }
  // The clock's rate at `t` (kRates of the walk).
  std::int64_t Rate(std::int64_t t) const { return t >= At(15, 10) && t < At(23, 50) ? 600 : 60; }
  // Whether two of `times` lie further apart than `limit` plus the
  // scheduling allowance, outside the slow moments.
  bool GapBeyond(const std::vector<std::int64_t>& times, std::int64_t limit) const {
    for (std::size_t i = 1; i < times.size(); ++i)
      if (times[i] - times[i - 1] > limit + kSchedulingAllowanceRealMs * Rate(times[i - 1]) &&
          !Overlaps(slow, times[i - 1], times[i]))
        return true;
    return false;
  }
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

  void ClearTime() {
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

  void ServerClock() {
    // The clear-time tick sends the new clock text (0x50D) to the main
    // window, which the quote module sees.
    const std::vector<std::int64_t> ticks =
        Within(NotedCalls(files.notes, "quote TQDlg_DefWindowProc 1293,"), seen.mainShown, seen.firstEnd);
    if (ticks.size() >= 2) {
      const std::int64_t wanted = (ticks.back() - ticks.front()) / kSecondMs + 1;
      summary.Add("server clock ticks (0x50D)", Count(static_cast<std::size_t>(wanted)) + " (one a second)",
                  Count(ticks.size()),
                  std::llabs(static_cast<long long>(ticks.size()) - wanted) <= 2);
    } else {
      summary.Add("server clock ticks (0x50D)", "one a second", Count(ticks.size()), false);
    }
    // At the exit the main window's server time goes to the telemetry
    // session's end. The peer's clock is the program's: the last tick the
    // main window had before the exit read it; the session end reaches the
    // peer a moment later.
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
                      e.ms - lastTick < kLatencyMs + kSecondMs);
      return;
    }
    summary.Add("server clock at the end vs the peer's", "the session end carries it", "no session end", false);
  }

  void UsageRecord() {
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
    summary.Add("15:00 report's retries", "at most 3, every 10 s, ending once taken",
                Count(at15.empty() ? 0 : at15.size() - 1), at15.size() >= 2 && at15.size() <= 4);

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

  void MainTimers() {
    const std::vector<std::int64_t> seconds =
        Within(NotedCalls(files.notes, "quote TQDlg_OnTimer 1147"), seen.mainShown, seen.firstEnd);
    std::int64_t where = 0;
    const bool bunched = Bunched(seconds, &where);
    summary.Add("WM_TIMER_SEC never bunched", "no 3 ticks within 0.1 s",
                bunched ? "bunched at " + ClockText(where) : "none bunched in " + Count(seconds.size()), !bunched);
    // Over the quiet stretches (from 10 s after one turn to the next turn),
    // at 60 and at 600.
    std::size_t wanted60 = 0, seen60 = 0, wanted600 = 0, seen600 = 0;
    for (std::size_t i = 0; i + 1 < seen.actions.size(); ++i) {
      const std::int64_t from = seen.actions[i].done + 10 * kSecondMs, to = seen.actions[i + 1].at;
      if (to <= from || (from < seen.peerBack && to > seen.peerGone)) continue;
      const std::size_t wanted = static_cast<std::size_t>((to - from) / kSecondMs);
      const std::size_t got = Within(seconds, from, to).size();
      const bool fast = from >= At(15, 10) && to <= At(23, 50);
      (fast ? wanted600 : wanted60) += wanted;
      (fast ? seen600 : seen60) += got;
    }
    // At 60 a second is 17 real milliseconds: a pump later than that loses
    // the periods it missed (the window timers' rule), which a loaded
    // machine makes happen (2.5% at a load of 26). A timer that drifts (its
    // next expiry a period after a late tick) loses far more.
    summary.Add("WM_TIMER_SEC over quiet stretches at 60", Count(wanted60) + " (one a second, 5% lost at most)",
                Count(seen60), seen60 <= wanted60 + 30 && seen60 * 100 >= wanted60 * 95);
    // At 600 a second is 1.7 real milliseconds: a window timer whose thread
    // pumps later than that loses the periods it missed (the window
    // timers' rule), so the count says how busy the machine was; only
    // more than one a second would be a fault.
    summary.Add("WM_TIMER_SEC over quiet stretches at 600",
                Count(wanted600) + " at most (one a second; late pumps lose periods)", Count(seen600),
                seen600 <= wanted600 + 30 && seen600 * 2 >= wanted600);

    const std::vector<std::int64_t> news =
        Within(NotedCalls(files.notes, "quote TQDlg_OnTimer 1195"), seen.mainShown, seen.firstEnd);
    const bool newsBunched = Bunched(news, &where);
    const std::size_t newsWanted =
        news.empty() ? 0 : static_cast<std::size_t>((news.back() - news.front()) / kNewsPeriodMs) + 1;
    summary.Add("WM_TIMER_GET_LAST_NEWS", Count(newsWanted) + " (one per 59 s), never bunched, no gap of 2 periods",
                Count(news.size()) + ", largest gap outside slow moments " + Seconds(LargestUnexplainedGap(news, slow)) +
                    ", largest " + Seconds(LargestGap(news)) + (newsBunched ? ", bunched at " + ClockText(where) : ""),
                !newsBunched && news.size() <= newsWanted + 1 &&
                    !GapBeyond(news, 2 * kNewsPeriodMs));
  }

  void Midnight() {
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

    // The analytics event file of the session, named by its first day.
    const std::string json = ReadFile(log / (Day(0) + ".json"));
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    std::size_t events = 0, dataMessages = 0;
    const bool array = !doc.HasParseError() && doc.IsArray() && doc.Size() > 0 && doc[0].IsObject() &&
                       doc[0].ObjectEmpty();
    if (array)
      for (const auto& entry : doc.GetArray()) {
        if (!entry.IsObject()) continue;
        if (entry.HasMember("time") && !entry.HasMember("session_type")) ++events;
        const auto type = entry.FindMember("session_type");
        if (type != entry.MemberEnd() && type->value.IsString() && std::string(type->value.GetString()) == "session_d")
          ++dataMessages;
      }
    std::size_t received = 0, receivedMessages = 0;
    for (const PeerEntry& e : files.peerRecord)
      if (e.kind == "telemetry" && e.what == "session_d" && FirstRun(e.ms)) {
        ++receivedMessages;
        const std::string n = DetailValue(e.detail, "events");
        received += n.empty() ? 0 : std::stoul(n);
      }
    summary.Add("analytics event file " + Day(0) + ".json", "a JSON array [{}, ...] holding every event the peer got",
                std::string(array ? "an array" : "not an array") + ", " + Count(events) + " events in " +
                    Count(dataMessages) + " data messages; the peer got " + Count(received) + " in " +
                    Count(receivedMessages),
                array && events == received && dataMessages == receivedMessages);
  }

  void Connections() {
    std::map<int, std::vector<std::int64_t>> beats;
    std::map<std::pair<int, int>, int> sequences;
    std::size_t twice = 0;
    for (const PeerEntry& e : files.peerRecord) {
      if (e.kind != "request" || !FirstRun(e.ms)) continue;
      if (e.api == kHeartbeatApi) beats[e.connection].push_back(e.ms);
      if (e.api != kKeyStepApi && ++sequences[{e.connection, e.sequence}] > 1) ++twice;
    }
    std::size_t total = 0, beyond = 0;
    std::int64_t largest = 0, largestAt = 0;
    std::string perConnection;
    for (const auto& [connection, times] : beats) {
      total += times.size();
      std::int64_t at = 0;
      const std::int64_t gap = LargestUnexplainedGap(times, slow, &at);
      // Each heartbeat arms the next a period after it is sent, so a late
      // one makes a gap of a period and its wait. At 60 that passes one
      // beat missed (20 s) but not two (30 s); at 600 the wait is the
      // larger part, and only a run of beats missed shows.
      beyond += GapBeyond(times, kHeartbeatMs);
      if (gap > largest) {
        largest = gap;
        largestAt = at;
      }
      perConnection += " #" + std::to_string(connection) + ":" + Count(times.size()) + " " +
                       ClockText(times.front()) + "-" + ClockText(times.back());
    }
    summary.Add("heartbeats",
                "every 10 s on both connections, no gap beyond a period and the scheduling allowance outside slow "
                "moments",
                Count(total) + " on " + Count(beats.size()) + " connections," + perConnection +
                    "; largest gap outside slow moments " + Seconds(largest) + " after " + ClockText(largestAt),
                beats.size() == 4 && beyond == 0);
    summary.Add("requests", "none sent twice", Count(twice) + " sequence(s) seen twice", twice == 0);

    // Away for a quarter hour: each manager's attempts, each wait 3 s
    // longer than the last, back with the first attempt after the peer is.
    const LogDayFile msg = ReadLogDayFile(files.program / "Log" / (Day(0) + "_msg.LOG"));
    for (const char* manager : {"VRFTcpManager", "KESTOTcpManager"}) {
      std::vector<std::int64_t> attempts;
      const std::string attempt = std::string("[") + manager + "]Conneect to IP:";
      for (const LogLine& line : msg.lines)
        if (line.text.find(attempt) == 0 && line.ms >= seen.peerGone && line.ms < seen.peerBack + 5 * kMinuteMs)
          attempts.push_back(line.ms);
      // A wait of 1 s while servers of the pass remain, else 3 s per pass
      // so far: each long wait 3 s longer than the last.
      std::string waits;
      bool growing = attempts.size() >= 2;
      std::int64_t lastLong = 0;
      for (std::size_t i = 1; i < attempts.size(); ++i) {
        const std::int64_t wait = attempts[i] - attempts[i - 1];
        waits += (waits.empty() ? "" : " ") + std::to_string((wait + 500) / 1000);
        if (wait < 2 * kSecondMs) {
          growing = growing && wait >= kSecondMs - 500;
          continue;
        }
        if (lastLong != 0)
          growing = growing &&
                    std::llabs(static_cast<long long>(wait - std::min<std::int64_t>(lastLong + 3 * kSecondMs,
                                                                                     180 * kSecondMs))) <= 1500;
        lastLong = wait;
      }
      std::int64_t back = 0;
      for (const PeerEntry& e : files.peerRecord)
        if (e.kind == "request" && e.api == kKeyStepApi && e.ms >= seen.peerBack && back == 0 &&
            (attempts.empty() || e.ms >= attempts.back() - kLatencyMs))
          back = e.ms;
      std::size_t afterBack = 0;
      for (std::int64_t t : attempts) afterBack += t >= seen.peerBack;
      const bool firstAfter = afterBack == 1;
      summary.Add(std::string(manager) + " while the peer was away",
                  "waits of 1 s within a pass, 3 s longer at each new pass; back at the first attempt after " +
                      ClockText(seen.peerBack),
                  Count(attempts.size()) + " attempts, waits " + waits + " s; key step at " +
                      (back ? ClockText(back) : "none"),
                  growing && firstAfter && back != 0);
    }

    // Telemetry: one session through the day (the quarter hour away held
    // no message, so no connect failed), data messages on the tick's 30 s
    // and after a turn whose events wait, the session's end at the exit.
    std::vector<std::int64_t> data;
    std::size_t auths = 0, begins = 0, ends = 0;
    for (const PeerEntry& e : files.peerRecord) {
      if (e.kind != "telemetry" || e.ms < seen.mainShown - 10 * kMinuteMs || e.ms >= seen.restarted) continue;
      if (e.what == "session_d") data.push_back(e.ms);
      auths += e.what == "auth";
      begins += e.what == "session_b";
      ends += e.what == "session_e" && e.ms >= seen.firstEnd;
    }
    std::size_t offGrid = 0;
    for (std::int64_t t : data) {
      const std::int64_t phase = ((t - data.front()) % kTelemetryTickMs + kTelemetryTickMs) % kTelemetryTickMs;
      offGrid += std::min(phase, kTelemetryTickMs - phase) > kLatencyMs;
    }
    summary.Add("telemetry session", "one authentication and begin, data on the 30 s tick, its end at the exit",
                Count(auths) + " auth, " + Count(begins) + " begin, " + Count(data.size()) + " data (" +
                    Count(offGrid) + " off the tick), " + Count(ends) + " end",
                auths == 1 && begins == 1 && offGrid == 0 && ends == 1);
  }

  void Resources() {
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
    std::vector<std::string> added;
    const std::set<std::string> before(at9->files.begin(), at9->files.end());
    for (const DaySample& s : seen.samples)
      for (const std::string& f : s.files)
        if (!before.count(f) && std::find(added.begin(), added.end(), f) == added.end()) added.push_back(f);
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
};

}  // namespace

void DaySummary::Add(const std::string& duty, const std::string& expected, const std::string& seen, bool ok) {
  rows_.push_back({duty, expected, seen, ok});
  EXPECT_TRUE(ok) << duty << ": expected " << expected << "; seen " << seen;
}

std::string DaySummary::Text(const std::string& day, const DaySeen& seen) const {
  std::ostringstream out;
  out << "Day walk " << day << " 07:50 to 00:30 and a restart; wall time " << seen.wallSeconds << " s\n";
  out << "  main window " << DateTimeText(seen.mainShown) << ", peer away " << ClockText(seen.peerGone) << " to "
      << ClockText(seen.peerBack) << ", ended " << DateTimeText(seen.firstEnd) << ", restarted "
      << ClockText(seen.restarted) << "\n\n";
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
  out << "  (live timers are not counted: the program reports none; their threads are among the threads)\n";
  return out.str();
}

void CheckTheDay(const DayFiles& files, const DaySeen& seen, DaySummary& summary) {
  Checker check{files, seen, summary, {}};
  check.FindSlowMoments();
  check.ClearTime();
  check.ServerClock();
  check.UsageRecord();
  check.MainTimers();
  check.Midnight();
  check.Connections();
  check.Resources();
}

}  // namespace smoke
