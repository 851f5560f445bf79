// The day walk's rows of the client's sessions with the platform: the
// analytics event file, the two platform connections and the telemetry
// session.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>

#include "tests/app/smoke/day_check_rules.h"
#include "tests/app/smoke/local_run.h"

namespace smoke::day {

namespace fs = std::filesystem;

std::vector<Checker::Event> Checker::ReceivedEvents() const {
  std::vector<Event> events;
  for (const PeerEntry& e : files.peerRecord) {
    if (e.kind != "telemetry" || e.what != "session_d" || !FirstRun(e.ms)) continue;
    std::istringstream each(DetailValue(e.detail, "each"));
    for (std::string item; std::getline(each, item, ',');) {
      const std::size_t at = item.rfind('@');
      if (at == std::string::npos) continue;
      events.push_back({item.substr(0, at), std::atoll(item.c_str() + at + 1), e.ms});
    }
  }
  return events;
}

void Checker::AnalyticsFile() {
  const fs::path log = files.program / "Log";
  // The analytics event file of the session, named by its first day.
  const std::string json = ReadFile(log / (Day(0) + ".json"));
  rapidjson::Document doc;
  doc.Parse(json.c_str(), json.size());
  // Events carry the main window's time: seconds since 1970 UTC.
  const std::int64_t midnightSeconds = (files.day + 24 * kHourMs) / kSecondMs - kZoneOffsetSeconds;
  const bool array = !doc.HasParseError() && doc.IsArray() && doc.Size() > 0 && doc[0].IsObject() &&
                     doc[0].ObjectEmpty();
  std::vector<Event> written;
  std::int64_t begun = 0;
  std::size_t before = 0, after = 0;
  if (array)
    for (const auto& entry : doc.GetArray()) {
      if (!entry.IsObject()) continue;
      const auto type = entry.FindMember("session_type");
      if (type != entry.MemberEnd() && type->value.IsString() && std::string(type->value.GetString()) == "session_b" &&
          entry.HasMember("log") && entry["log"].IsObject() && entry["log"].HasMember("time") &&
          entry["log"]["time"].IsInt64())
        begun = entry["log"]["time"].GetInt64();
      if (type != entry.MemberEnd() || !entry.HasMember("time") || !entry["time"].IsInt64()) continue;
      Event event;
      for (const char* name : {"wnd", "key"})
        if (entry.HasMember(name) && entry[name].IsString()) event.code += entry[name].GetString();
      event.time = entry["time"].GetInt64();
      (event.time < midnightSeconds ? before : after) += 1;
      written.push_back(event);
    }
  // The file opens with the session, so the peer may have got events the
  // main window recorded before it (its first page); none other.
  std::vector<Event> received = ReceivedEvents();
  std::sort(written.begin(), written.end());
  std::sort(received.begin(), received.end());
  std::vector<Event> unsent, unwritten;
  std::set_difference(written.begin(), written.end(), received.begin(), received.end(), std::back_inserter(unsent));
  std::set_difference(received.begin(), received.end(), written.begin(), written.end(),
                      std::back_inserter(unwritten));
  const std::size_t earlier = static_cast<std::size_t>(
      std::count_if(unwritten.begin(), unwritten.end(), [&](const Event& e) { return begun != 0 && e.time <= begun; }));
  summary.Add("analytics event file " + Day(0) + ".json",
              "a JSON array [{}, ...] holding events of both days, each of which the peer got, and every other "
              "event the peer got recorded before the session began",
              std::string(array ? "an array" : "not an array") + ", " + Count(written.size()) + " events (" +
                  Count(before) + " before midnight, " + Count(after) + " after), " + Count(unsent.size()) +
                  " of them not sent" + (unsent.empty() ? "" : " (first " + unsent[0].code + ")") + "; the peer got " +
                  Count(received.size()) + ", " + Count(unwritten.size()) + " not in the file, " + Count(earlier) +
                  " of them before the session began",
              array && before > 0 && after > 0 && unsent.empty() && earlier == unwritten.size());
}

void Checker::Connections() {
  std::map<int, std::vector<std::int64_t>> beats;
  std::map<std::pair<int, int>, int> sequences;
  std::size_t twice = 0;
  for (const PeerEntry& e : files.peerRecord) {
    if (e.kind != "request" || !FirstRun(e.ms)) continue;
    if (e.api == kHeartbeatApi) beats[e.connection].push_back(e.ms);
    if (e.api != kKeyStepApi && ++sequences[{e.connection, e.sequence}] > 1) ++twice;
  }
  // Each connection's heartbeats over the quiet stretches it lived
  // through, at each rate. Each beat arms the next when the io thread
  // that runs the timer wakes, so the period grows by that wake-up: a
  // real millisecond is 0.06 s (0.6%) at 60 and 0.6 s (6%) at 600. The
  // share allowed below the count lets a loaded machine wake it 8 real
  // ms late on average at 60 (5%) and 4 ms at 600 (25%; 4.7% short was
  // seen at a load of 24); a beat missed in two (20 s) stays beyond both.
  struct Beats {
    PieceCount at60, quietHours;
  };
  std::map<int, Beats> perConnection;
  std::size_t withoutTwo = 0;
  for (const Piece& p : quiet) {
    std::size_t live = 0;
    for (const auto& [connection, times] : beats) {
      const std::size_t n = Within(times, p.from, p.to).size();
      if (n == 0) continue;
      ++live;
      PieceCount& count = p.rate == kQuietHoursRate ? perConnection[connection].quietHours : perConnection[connection].at60;
      ++count.pieces;
      count.wanted += static_cast<double>(p.to - p.from) / kHeartbeatMs;
      count.seen += n;
    }
    // A piece shorter than two periods (one cut by slow moments) may hold
    // no beat of a connection that lives.
    withoutTwo += live != 2 && p.to - p.from >= 2 * kHeartbeatMs;
  }
  std::size_t total = 0, short60 = 0, shortQuiet = 0;
  std::string perText;
  for (const auto& [connection, times] : beats) {
    total += times.size();
    const Beats& b = perConnection[connection];
    short60 += b.at60.pieces > 0 && !b.at60.Within(1, 0.05);
    shortQuiet += b.quietHours.pieces > 0 && !b.quietHours.Within(1, 0.25);
    perText += "\n        #" + std::to_string(connection) + " " + ClockText(times.front()) + "-" +
               ClockText(times.back()) + ": at 60 " + b.at60.Text() + "; " + AtQuietRate() + " " + b.quietHours.Text();
  }
  summary.Add("heartbeats",
              "every 10 s on both connections through every quiet stretch: at 60 5% short at most, " + AtQuietRate() + " 25%",
              Count(total) + " on " + Count(beats.size()) + " connections; " + Count(withoutTwo) +
                  " stretch(es) without two connections beating" + perText,
              !beats.empty() && withoutTwo == 0 && short60 == 0 && shortQuiet == 0);
  summary.Add("requests", "none sent twice", Count(twice) + " sequence(s) seen twice", twice == 0);

  // Away for a quarter hour: each manager's attempts, each wait 3 s
  // longer than the last, back with the first attempt after the peer is.
  const LogDayFile msg = ReadLogDayFile(files.program / "Log" / (Day(0) + "_msg.LOG"));
  for (const char* manager : {"VRFTcpManager", "KESTOTcpManager"}) {
    // The wait after a failed attempt, from its failure to the next
    // attempt: 1 s while servers of the pass remain, else 3 s per pass
    // so far, each long wait 3 s longer than the one before.
    std::vector<std::int64_t> attempts, shortWaits, longWaits;
    const std::string attempt = std::string("[") + manager + "]Conneect to IP:";
    const std::string failure = std::string("[") + manager + "]Connect failed.";
    std::int64_t failed = 0;
    std::size_t failedAfterBack = 0;
    std::string waits;
    for (const LogLine& line : msg.lines) {
      if (line.ms < seen.peerGone || line.ms >= seen.peerBack + 5 * kMinuteMs) continue;
      if (line.text.find(failure) == 0) {
        failed = line.ms;
        failedAfterBack += line.ms >= seen.peerBack;
      }
      if (line.text.find(attempt) != 0) continue;
      attempts.push_back(line.ms);
      if (failed == 0) continue;
      const std::int64_t wait = line.ms - failed;
      waits += (waits.empty() ? "" : " ") + Seconds(wait).substr(0, Seconds(wait).size() - 2);
      // Long waits grow 3 s a pass from a line that held-up sleeps only
      // raise, so the lowest of them so far tells when the next one is
      // due: one well below that is a short wait whose sleep was held up
      // (a long wait held up does not move the line).
      std::int64_t lowestOffset = 0;
      for (std::size_t k = 0; k < longWaits.size(); ++k) {
        const std::int64_t offset = longWaits[k] - static_cast<std::int64_t>(k) * kPassStepMs;
        lowestOffset = k == 0 ? offset : std::min(lowestOffset, offset);
      }
      const std::int64_t nextLongDue = lowestOffset + static_cast<std::int64_t>(longWaits.size()) * kPassStepMs;
      const bool isLong = wait >= kPassStepMs - kWaitSpreadMs / 3 &&
                          (longWaits.empty() || wait > nextLongDue - kWaitSpreadMs);
      (isLong ? longWaits : shortWaits).push_back(wait);
      failed = 0;
    }
    // A wait is a run of 1 s sleeps: it never ends early, but a busy
    // machine holds a sleep up now and then (a real 60 ms is 3.6 s at
    // 60). So the long waits lie on one line rising 3 s a wait, within
    // a second and a half, but for a quarter of them that lie later,
    // within the scheduling allowance; none lies below it.
    std::vector<std::int64_t> offsets;
    for (std::size_t k = 0; k < longWaits.size(); ++k)
      offsets.push_back(longWaits[k] - static_cast<std::int64_t>(k) * kPassStepMs);
    std::vector<std::int64_t> sorted = offsets;
    std::sort(sorted.begin(), sorted.end());
    const std::int64_t line = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    const std::int64_t allowance = kSchedulingAllowanceRealMs * Rate(seen.peerGone);
    std::size_t below = 0, late = 0, beyond = 0;
    for (std::int64_t offset : offsets) {
      below += offset < line - kWaitSpreadMs;
      late += offset > line + kWaitSpreadMs;
      beyond += offset > line + allowance;
    }
    for (std::int64_t wait : shortWaits) beyond += wait < kSecondMs || wait > kSecondMs + allowance;
    const bool growing = longWaits.size() >= 3 && below == 0 && beyond == 0 && late * 4 <= longWaits.size();
    std::int64_t back = 0;
    for (const PeerEntry& e : files.peerRecord)
      if (e.kind == "request" && e.api == kKeyStepApi && e.ms >= seen.peerBack && back == 0 &&
          (attempts.empty() || e.ms >= attempts.back() - kLatencyMs))
        back = e.ms;
    // The walk notes the peer back once it said so; an attempt in that
    // moment may already find it. No attempt fails after it.
    std::size_t afterBack = 0;
    for (std::int64_t t : attempts) afterBack += t >= seen.peerBack;
    summary.Add(std::string(manager) + " while the peer was away",
                "waits of 1 s within a pass, 3 s longer at each new pass; back at the first attempt after " +
                    ClockText(seen.peerBack),
                Count(attempts.size()) + " attempts, waits " + waits + " s (" + Count(late) +
                    " of the long ones later than their step, " + Count(below) + " below it, " + Count(beyond) +
                    " beyond the allowance); " + Count(afterBack) + " attempt(s) after the peer was back, " +
                    Count(failedAfterBack) + " failed; key step at " + (back ? ClockText(back) : "none"),
                growing && failedAfterBack == 0 && back != 0);
  }
}

void Checker::Telemetry() {
  // One session through the day: the quarter hour away held no message,
  // so no connect failed.
  std::vector<std::int64_t> data;
  std::size_t auths = 0, begins = 0, ends = 0;
  for (const PeerEntry& e : files.peerRecord) {
    if (e.kind != "telemetry" || e.ms < seen.mainShown - 10 * kMinuteMs || e.ms >= seen.restarted) continue;
    if (e.what == "session_d") data.push_back(e.ms);
    auths += e.what == "auth";
    begins += e.what == "session_b";
    ends += e.what == "session_e" && e.ms >= seen.firstEnd;
  }
  summary.Add("telemetry session", "one authentication and begin, its end at the exit",
              Count(auths) + " auth, " + Count(begins) + " begin, " + Count(data.size()) + " data, " + Count(ends) +
                  " end",
              auths == 1 && begins == 1 && ends == 1);

  // The quote module records each view a turn's page shows, with the
  // main window's time: the server clock, which the clear-time tick moves
  // on only once the UI thread has taken its second, so it lags behind
  // the program's clock while that thread is busy (a slow moment: minutes
  // at 600). An event of the view's page code from the ten minutes before
  // the view is its own (the turns are a quarter hour apart). The session
  // takes what was recorded on its 30 s tick. So each view's event reaches
  // the peer within a tick (and the scheduling allowance at the rate) of
  // the view, and data messages never come sooner than a tick after each
  // other (less that allowance: at 600 it is larger than a tick).
  const std::vector<Event> received = ReceivedEvents();
  std::size_t views = 0, unsent = 0, heldUp = 0, early = 0;
  std::string firstUnsent;
  for (const StampedLine& note : files.notes) {
    if (note.rest.rfind("quote TQDlg_GetView ", 0) != 0 || !FirstRun(note.ms) || note.ms < seen.mainShown ||
        (note.ms >= seen.peerGone && note.ms < seen.peerBack))
      continue;
    std::string code;
    for (const auto& [type, page] : kViewPageCodes)
      if (note.rest.find(std::string("\"") + type + "\"") != std::string::npos) code = page;
    if (code.empty()) continue;
    ++views;
    const std::int64_t allowance = kSchedulingAllowanceRealMs * Rate(note.ms);
    const std::int64_t latest = note.ms + kTelemetryTickMs + allowance;
    const auto sentBy = [&](std::int64_t by) {
      return std::any_of(received.begin(), received.end(), [&](const Event& e) {
        // The event's time is in whole seconds.
        const std::int64_t at = EventLocalMs(e.time);
        return e.code == code && at > note.ms - 10 * kMinuteMs && at <= note.ms + kSecondMs &&
               e.received >= note.ms && e.received <= by;
      });
    };
    if (sentBy(latest)) continue;
    // A slow moment holds up the view's record and the tick alike: such a
    // view's event may come later, but it comes.
    if (Overlaps(slow, note.ms, latest) && sentBy(seen.firstEnd)) {
      ++heldUp;
      continue;
    }
    if (unsent++ == 0) firstUnsent = " (first " + code + " at " + ClockText(note.ms) + ")";
  }
  for (std::size_t i = 1; i < data.size(); ++i)
    early += data[i] - data[i - 1] < kTelemetryTickMs - kSchedulingAllowanceRealMs * Rate(data[i]);
  summary.Add("telemetry data on the 30 s tick",
              "each view a turn shows, with its page code, sent within a tick and the scheduling allowance (later "
              "only in a slow moment, for a quarter of them at most); no data message sooner than a tick after the "
              "one before",
              Count(views) + " views, " + Count(unsent) + " not sent so" + firstUnsent + ", " + Count(heldUp) +
                  " later in a slow moment; " + Count(data.size()) + " data messages, " + Count(early) + " sooner",
              views > 0 && unsent == 0 && heldUp * 4 <= views && early == 0);
}

}  // namespace smoke::day
