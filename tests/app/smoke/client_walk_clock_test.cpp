// The client as it ships, on a clock that runs at 20 (a simulated minute in
// three real seconds) shared with the local platform
// peer, signed in as the demo member in the closing hours of a Monday
// afternoon (13:31 to 14:59): its main window's second timer
// ("WM_TIMER_SEC", seen by the quote module) fires once a simulated second,
// the daily clear-time check fires once, at the clear time the run folder's
// settings give, both platform connections' heartbeats reach the peer
// every 10 simulated seconds, the sign-in reports the period the last run
// left and opens no new one, and the telemetry session, whose every
// authentication the peer gives a deadline, ends at the first tick past
// each deadline and opens again before the next tick. Skips when Xvfb or
// XTest is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/scheduled_clock.h"
#include "tests/app/smoke/day_evidence.h"
#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_clock.h"
#include "tests/app/smoke/walk_fixture.h"

namespace {

namespace fs = std::filesystem;
using smoke::ClockText;
using smoke::LogStamps;
using smoke::PeerEntry;
using smoke::StampedLine;
using smoke::StampedLines;
using std::chrono::seconds;

// A Monday, a minute into the hours in which a sign-in opens no usage
// period; the sign-in comes a few simulated minutes later.
constexpr const char* kStart = "2025-06-02T13:32";
constexpr const char* kClosingHoursFrom = "13:31:00";
constexpr const char* kClosingHoursTo = "14:59:59";
constexpr std::int64_t kMinuteMs = 60 * 1000;
// Window timers and the heartbeat keep their phase: a tick that a thread
// held up delivers late is followed by the next one on time, a short gap
// after it, and a window timer gives a period it missed no tick of its own
// (platform/user/timers.cpp). On a loaded machine a thread is held up for
// tens of real milliseconds, a simulated second or more, so a period
// is judged by the middle of its gaps, and the second timer's lost periods
// by a bound: a sixth of the minute.
constexpr std::size_t kLostSecondsAllowed = 10;
// The middle gap lies this close to its period; a period a fifth longer or
// shorter is the fault to catch.
constexpr std::int64_t kSecondGapToleranceMs = 100;
constexpr std::int64_t kHeartbeatGapToleranceMs = 1000;
// The clear-time check logs after its tick has told the main window the
// time and waited for the answer, which a held-up UI thread gives late: up
// to a real 250 ms at 20. A clear in another minute is the fault to catch.
constexpr std::int64_t kClearLogAllowanceMs = 5000;
// The second timer's id as the main window hands it to the quote module.
constexpr const char* kSecondTimerCall = "quote TQDlg_OnTimer 1147";
// The simulated second is a twentieth of a real one. Beside busy loops five
// times the cores' number (2 walks and 8 loops on 2 cores), a thread is
// held up for a good part of a tenth of a second: at 60 that loses a third
// of the second timer's periods and puts a heartbeat or a renewal seconds
// late. A sanitizer build, several times slower, runs at 20 as well.
constexpr const char* kRate = "rate=20";
// The clear time is the first whole minute this long after the sign-in is
// sent: the main window reads it when it is built, and must be up before
// it. The main window comes about a simulated minute after the sign-in on a
// loaded machine; a sanitizer build at load 40 took up to eleven.
#if defined(WALK_SANITIZER_BUILD)
constexpr std::int64_t kClearAfterSignInMinutes = 20;
#else
constexpr std::int64_t kClearAfterSignInMinutes = 8;
#endif

// The period the last run left in the usage record, reported at the sign-in.
constexpr const char* kLeftLogin = "2025-05-30 09:00:00";
constexpr const char* kLeftEnd = "2025-05-30 13:30:00";

// The peer gives each telemetry authentication a deadline this long after
// it: not a multiple of the session's 30-second tick, so that the first
// tick past it comes well after it.
constexpr int kSessionSeconds = 75;
constexpr std::int64_t kTelemetryTickMs = 30 * 1000;
// A tick comes late by the telemetry thread's wake-up and by the main
// window's server clock, which a timer thread held up advances late: up to
// a real 250 ms. A tick missed whole (30 s) is the fault to catch.
constexpr std::int64_t kTickAllowanceMs = 5 * 1000;
// The peer writes its record every tenth of a real second: two simulated
// seconds. Lines younger than this may not be there yet.
constexpr std::int64_t kRecordLagMs = 10 * 1000;

// Seconds since 1970 (the telemetry's times) on the walk's scale.
std::int64_t WalkMs(long long epochSeconds) { return epochSeconds * 1000 + smoke::kWalkZoneOffsetMs; }

long long DetailNumber(const PeerEntry& entry, const char* key) {
  const std::string value = smoke::DetailValue(entry.detail, key);
  return value.empty() ? 0 : std::atoll(value.c_str());
}

class ClockWalk : public smoke::ClientWalk {
 protected:
  void SetUp() override {
    smoke::ClientWalk::SetUp();
    if (IsSkipped()) return;
    clock_ = std::make_unique<smoke::WalkClock>(kStart, kRate);
    ASSERT_EQ(clock_->error(), "");
  }
  void TearDown() override { clock_.reset(); }

  std::int64_t SimulatedNowMs() const { return clock_->NowMs(); }
  void WaitUntilSimulated(std::int64_t localMs) { clock_->WaitUntil(localMs); }
  // "HH:MM:SS" of the simulated day now, on the walk's scale.
  std::int64_t TodayAt(const std::string& clock) const {
    constexpr std::int64_t kDayMs = 24 * 60 * kMinuteMs;
    int h = 0, m = 0, s = 0;
    std::sscanf(clock.c_str(), "%d:%d:%d", &h, &m, &s);
    return SimulatedNowMs() / kDayMs * kDayMs + ((h * 60 + m) * 60 + s) * 1000;
  }

  smoke::WalkSetup OnTheClock() {
    smoke::WalkSetup setup;
    setup.environment = clock_->Environment();
    setup.peerArguments = {"--telemetry-deadline", std::to_string(kSessionSeconds)};
    setup.beforeClient = [](smoke::LocalRun& run) {
      smoke::InstallJournalQuoteModule(run);
      std::ofstream(run.Program() / "USER" / "UPDATE" / "UpdateNote.ini", std::ios::app)
          << "[UseTime]\r\nLoginTime=" << kLeftLogin << "\r\nEndTime=" << kLeftEnd << "\r\n";
    };
    return setup;
  }

  // The peer's record lines of `kind` ("request", "telemetry").
  std::vector<PeerEntry> Recorded(const std::string& kind) {
    std::vector<PeerEntry> entries;
    for (const PeerEntry& entry : smoke::ReadPeerRecord(Run().PeerRecord()))
      if (entry.kind == kind) entries.push_back(entry);
    return entries;
  }

  std::unique_ptr<smoke::WalkClock> clock_;
};

TEST_F(ClockWalk, TimedDutiesKeepTheirSimulatedTimes) {
  if (!StartWalk("tq_smoke_clock", OnTheClock())) return;
  // The clear time, with the least spread there is (Random_CT 6: up to 5
  // seconds).
  std::int64_t clearMinute = 0;
  SignInToMain("clock", [&] {
    clearMinute = (SimulatedNowMs() / kMinuteMs + kClearAfterSignInMinutes) * kMinuteMs;
    const std::string hhmm = ClockText(clearMinute).substr(0, 2) + ClockText(clearMinute).substr(3, 2);
    std::ofstream(Run().Program() / "SYS" / "SET" / "SystemSetting.ini")
        << "[MOSA]\r\nClearTime=" << std::stoi(hhmm) << "\r\nRandom_CT=6\r\n";
  });
  if (HasFatalFailure()) return;
  const std::int64_t mainShown = SimulatedNowMs();
  ASSERT_LT(mainShown, clearMinute) << "the walk's set-up: the main window came at " << ClockText(mainShown)
                                    << ", after the clear time " << ClockText(clearMinute);

  // The sign-in reported the period the last run left: the walk's set-up
  // holds only when that report came in the closing hours.
  auto usageReports = [&] {
    std::vector<PeerEntry> reports;
    for (const PeerEntry& entry : Recorded("request"))
      if (entry.api == 127) reports.push_back(entry);
    return reports;
  };
  std::vector<PeerEntry> reports;
  ASSERT_TRUE(smoke::WaitFor([&] { return !(reports = usageReports()).empty(); }, seconds(20)))
      << "no usage report after the sign-in\n" << Run().PeerRecord();
  ASSERT_GE(reports[0].ms, TodayAt(kClosingHoursFrom))
      << "the walk's set-up: the sign-in came at " << ClockText(reports[0].ms) << ", before the closing hours";
  ASSERT_LE(reports[0].ms, TodayAt(kClosingHoursTo))
      << "the walk's set-up: the sign-in came at " << ClockText(reports[0].ms) << ", after the closing hours";

  // The telemetry session's first authentication and the deadline it got.
  std::vector<PeerEntry> telemetry;
  ASSERT_TRUE(smoke::WaitFor([&] { return !(telemetry = Recorded("telemetry")).empty(); }, seconds(20)))
      << "no telemetry authentication\n" << Run().PeerLog();
  ASSERT_EQ(telemetry[0].what, "auth");
  const long long firstDeadline = DetailNumber(telemetry[0], "deadline");
  ASSERT_GT(firstDeadline, 0) << telemetry[0].detail;

  // A simulated minute of the main window left alone, the clear time passed
  // by ten seconds, and the first session's renewal due.
  const std::int64_t countFrom = mainShown + 10000;
  const std::int64_t countTo = countFrom + kMinuteMs;
  const std::int64_t firstRenewalDue = WalkMs(firstDeadline) + kTelemetryTickMs + kTickAllowanceMs;
  const std::int64_t walkEnd = std::max({countTo, clearMinute + 15000, firstRenewalDue + kRecordLagMs}) + 2000;
  WaitUntilSimulated(walkEnd);
  Shot(X(), "clock_1_after_the_clear_time");

  // WM_TIMER_SEC: once a simulated second, never more, few lost.
  std::vector<std::int64_t> ticks;
  for (const StampedLine& line : StampedLines(smoke::ReadFile(Run().Program() / "module_calls.txt")))
    if (line.rest == kSecondTimerCall && line.ms >= countFrom && line.ms < countTo) ticks.push_back(line.ms);
  EXPECT_LE(ticks.size(), 61u) << "more ticks than seconds";
  EXPECT_GE(ticks.size(), 60 - kLostSecondsAllowed) << "second timer periods lost";
  EXPECT_NEAR(platform::testing::MiddleGap(ticks), 1000, kSecondGapToleranceMs) << "the second timer's period";

  // The clear-time check: at the time the log announced, once.
  const std::string log = smoke::MainWindowLog(Run().Program());
  const std::size_t announced = log.find("清盤斷線時間:");
  ASSERT_NE(announced, std::string::npos) << log;
  const std::string clearText = log.substr(announced + std::string("清盤斷線時間:").size(), 8);
  EXPECT_EQ(clearText.substr(0, 6), ClockText(clearMinute).substr(0, 6)) << log;
  EXPECT_LT(std::stoi(clearText.substr(6, 2)), 6) << clearText;
  const std::vector<std::int64_t> cleared = LogStamps(log, "AP自發清盤");
  ASSERT_EQ(cleared.size(), 1u) << log;
  const std::int64_t clearAt = clearMinute + std::stoi(clearText.substr(6, 2)) * 1000;
  EXPECT_GE(cleared[0], clearAt - 1000) << ClockText(cleared[0]) << " for " << clearText;
  EXPECT_LT(cleared[0], clearAt + kClearLogAllowanceMs) << ClockText(cleared[0]) << " for " << clearText;

  // Heartbeats in the peer's record: every 10 simulated seconds over the
  // quiet minute on both platform connections. (While requests go out, a
  // heartbeat waits its turn behind their real round trips, each of which
  // takes a simulated second or more at this rate.)
  std::map<int, std::vector<std::int64_t>> beats;
  for (const PeerEntry& entry : Recorded("request"))
    if (entry.api == 2 && entry.version == 1 && entry.ms >= countFrom && entry.ms < countTo)
      beats[entry.connection].push_back(entry.ms);
  int connectionsThroughTheMinute = 0;
  for (const auto& [connection, times] : beats) {
    EXPECT_GE(times.size(), 5u) << "connection " << connection;
    EXPECT_LE(times.size(), 6u) << "connection " << connection;
    connectionsThroughTheMinute += times.size() >= 5;
    EXPECT_NEAR(platform::testing::MiddleGap(times), 10000, kHeartbeatGapToleranceMs) << "connection " << connection;
  }
  EXPECT_EQ(connectionsThroughTheMinute, 2) << Run().PeerRecord();

  // The usage record: the sign-in delivered the last run's period, and in
  // the closing hours it opened none of its own.
  reports = usageReports();
  ASSERT_EQ(reports.size(), 1u) << Run().PeerRecord();
  EXPECT_EQ(reports[0].detail, std::string(" taken sdt=") + kLeftLogin + " edt=" + kLeftEnd);
  const std::optional<smoke::UseTimeNotes> notes = smoke::ReadUseTimeNotes(Run().Program());
  ASSERT_TRUE(notes.has_value());
  EXPECT_EQ(notes->loginTime, "") << "a period opened at a sign-in at " << ClockText(reports[0].ms);

  // Telemetry: each session begins after its authentication; one whose
  // deadline the walk saw pass (by a tick and its allowance) ended at the
  // first tick past it, with the main window's time, and the next session
  // opened before the tick after that.
  telemetry = Recorded("telemetry");
  const std::int64_t seenUntil = walkEnd - kRecordLagMs;
  int renewals = 0;
  for (std::size_t i = 0; i < telemetry.size(); ++i) {
    if (telemetry[i].what != "auth") continue;
    SCOPED_TRACE("authentication at " + ClockText(telemetry[i].ms));
    const long long deadline = DetailNumber(telemetry[i], "deadline");
    ASSERT_GT(deadline, 0) << telemetry[i].detail;
    if (telemetry[i].ms < seenUntil) {
      ASSERT_LT(i + 1, telemetry.size()) << "no begin after the authentication";
      EXPECT_EQ(telemetry[i + 1].what, "session_b");
    }
    std::size_t next = i + 1;
    while (next < telemetry.size() && telemetry[next].what != "auth") ++next;
    std::vector<const PeerEntry*> ends;
    for (std::size_t j = i + 1; j < next; ++j)
      if (telemetry[j].what == "session_e") ends.push_back(&telemetry[j]);
    for (const PeerEntry* end : ends) {
      EXPECT_GT(DetailNumber(*end, "time"), deadline) << "an end at " << ClockText(end->ms) << " before the deadline";
      EXPECT_GE(end->ms, WalkMs(deadline)) << "an end before the deadline " << ClockText(WalkMs(deadline));
    }
    const std::int64_t due = WalkMs(deadline) + kTelemetryTickMs + kTickAllowanceMs;
    if (due > seenUntil) continue;
    ++renewals;
    ASSERT_EQ(ends.size(), 1u) << "the session whose deadline was " << ClockText(WalkMs(deadline))
                               << "\n" << Run().PeerRecord();
    EXPECT_LE(WalkMs(DetailNumber(*ends[0], "time")), due) << "ended at " << ClockText(ends[0]->ms);
    ASSERT_LT(next, telemetry.size()) << "no session after the end at " << ClockText(ends[0]->ms);
    EXPECT_LT(telemetry[next].ms, ends[0]->ms + kTelemetryTickMs)
        << "the next session opened at " << ClockText(telemetry[next].ms) << " after the end at "
        << ClockText(ends[0]->ms);
  }
  EXPECT_GE(renewals, 1) << Run().PeerRecord();
}

}  // namespace
