// The client as it ships, on a clock that runs at 60 (a simulated minute in
// a real second; 20 in a sanitizer build) shared with the local platform
// peer: signed in as the demo member, its main window's second timer
// ("WM_TIMER_SEC", seen by the quote module) fires once a simulated second,
// the daily clear-time check fires once, at the clear time the run folder's
// settings give, and both platform connections' heartbeats reach the peer
// every 10 simulated seconds. Skips when Xvfb or XTest is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_clock.h"
#include "tests/app/smoke/walk_fixture.h"

namespace {

namespace fs = std::filesystem;
using smoke::ClockText;
using smoke::StampedLine;
using smoke::StampedLines;
using smoke::LogStamps;
using std::chrono::seconds;

constexpr const char* kStart = "2025-06-02T07:50";  // a Monday
constexpr std::int64_t kMinuteMs = 60 * 1000;
// Window timers and the heartbeat keep their phase: a tick that a thread
// held up delivers late is followed by the next one on time, a short gap
// after it, and a window timer gives a period it missed no tick of its own
// (platform/user/timers.cpp). On a loaded machine a thread is held up for
// tens of real milliseconds, several simulated seconds at 60, so a period
// is judged by the middle of its gaps, and the second timer's lost periods
// by a bound: a sixth of the minute.
constexpr std::size_t kLostSecondsAllowed = 10;
// The middle gap lies this close to its period; a period a fifth longer or
// shorter is the fault to catch.
constexpr std::int64_t kSecondGapToleranceMs = 100;
constexpr std::int64_t kHeartbeatGapToleranceMs = 1000;
// The clear-time check logs after its tick has told the main window the
// time and waited for the answer, which a held-up UI thread gives late: up
// to a real 80 ms at 60. A clear in another minute is the fault to catch.
constexpr std::int64_t kClearLogAllowanceMs = 5000;
// The second timer's id as the main window hands it to the quote module.
constexpr const char* kSecondTimerCall = "quote TQDlg_OnTimer 1147";
// A sanitizer build runs the client several times slower: its UI thread,
// held up for tens of milliseconds, would miss whole periods of the second
// timer at 60 (a sixtieth of a real second each), as any late window
// thread does. The clock runs a third as fast there, so that the client has
// the same share of each simulated second.
#if defined(WALK_SANITIZER_BUILD)
constexpr const char* kRate = "rate=20";
#else
constexpr const char* kRate = "rate=60";
#endif

// The middle of the gaps between `times` (in order); 0 for fewer than two.
std::int64_t MiddleGap(const std::vector<std::int64_t>& times) {
  std::vector<std::int64_t> gaps;
  for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  if (gaps.empty()) return 0;
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  return gaps[gaps.size() / 2];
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

  smoke::WalkSetup OnTheClock() {
    smoke::WalkSetup setup;
    setup.environment = clock_->Environment();
    setup.beforeClient = smoke::InstallJournalQuoteModule;
    return setup;
  }

  std::unique_ptr<smoke::WalkClock> clock_;
};

TEST_F(ClockWalk, SecondTimerClearTimeAndHeartbeatsKeepTheirSimulatedTimes) {
  if (!StartWalk("tq_smoke_clock", OnTheClock())) return;
  // The clear time: the first whole minute seven simulated minutes after the
  // sign-in is sent (seven real seconds for the main window to come: about
  // three on a loaded machine, up to five in a sanitizer build), with the
  // least spread there is (Random_CT 6: up to 5 seconds).
  std::int64_t clearMinute = 0;
  SignInToMain("clock", [&] {
    clearMinute = (SimulatedNowMs() / kMinuteMs + 8) * kMinuteMs;
    const std::string hhmm = ClockText(clearMinute).substr(0, 2) + ClockText(clearMinute).substr(3, 2);
    std::ofstream(Run().Program() / "SYS" / "SET" / "SystemSetting.ini")
        << "[MOSA]\r\nClearTime=" << std::stoi(hhmm) << "\r\nRandom_CT=6\r\n";
  });
  if (HasFatalFailure()) return;
  const std::int64_t mainShown = SimulatedNowMs();
  ASSERT_LT(mainShown, clearMinute) << "the main window came after the clear time " << ClockText(clearMinute);

  // A simulated minute of the main window left alone, and the clear time
  // passed by ten seconds.
  const std::int64_t countFrom = mainShown + 10000;
  const std::int64_t countTo = countFrom + kMinuteMs;
  WaitUntilSimulated(std::max(countTo, clearMinute + 15000) + 2000);
  Shot(X(), "clock_1_after_the_clear_time");

  // WM_TIMER_SEC: once a simulated second, never more, few lost.
  std::vector<std::int64_t> ticks;
  for (const StampedLine& line : StampedLines(smoke::ReadFile(Run().Program() / "module_calls.txt")))
    if (line.rest == kSecondTimerCall && line.ms >= countFrom && line.ms < countTo) ticks.push_back(line.ms);
  EXPECT_LE(ticks.size(), 61u) << "more ticks than seconds";
  EXPECT_GE(ticks.size(), 60 - kLostSecondsAllowed) << "second timer periods lost";
  EXPECT_NEAR(MiddleGap(ticks), 1000, kSecondGapToleranceMs) << "the second timer's period";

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
  for (const StampedLine& line : StampedLines(Run().PeerRecord())) {
    int connection = 0, api = 0, version = 0;
    if (std::sscanf(line.rest.c_str(), "request %d %d %d", &connection, &api, &version) == 3 && api == 2 &&
        version == 1 && line.ms >= countFrom && line.ms < countTo)
      beats[connection].push_back(line.ms);
  }
  int connectionsThroughTheMinute = 0;
  for (const auto& [connection, times] : beats) {
    EXPECT_GE(times.size(), 5u) << "connection " << connection;
    EXPECT_LE(times.size(), 6u) << "connection " << connection;
    connectionsThroughTheMinute += times.size() >= 5;
    EXPECT_NEAR(MiddleGap(times), 10000, kHeartbeatGapToleranceMs) << "connection " << connection;
  }
  EXPECT_EQ(connectionsThroughTheMinute, 2) << Run().PeerRecord();
}

}  // namespace
