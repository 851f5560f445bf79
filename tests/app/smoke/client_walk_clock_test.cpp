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

  // WM_TIMER_SEC: once a simulated second, none lost, none bunched.
  std::vector<std::int64_t> ticks;
  for (const StampedLine& line : StampedLines(smoke::ReadFile(Run().Program() / "module_calls.txt")))
    if (line.rest == kSecondTimerCall && line.ms >= countFrom && line.ms < countTo) ticks.push_back(line.ms);
  EXPECT_GE(ticks.size(), 59u);
  EXPECT_LE(ticks.size(), 61u);
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_GT(ticks[i] - ticks[i - 1], 500) << "second timer " << i << " at " << ClockText(ticks[i]);
    EXPECT_LT(ticks[i] - ticks[i - 1], 2000) << "second timer " << i << " at " << ClockText(ticks[i]);
  }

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
  EXPECT_LT(cleared[0], clearAt + 2000) << ClockText(cleared[0]) << " for " << clearText;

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
    for (std::size_t i = 1; i < times.size(); ++i) {
      EXPECT_GE(times[i] - times[i - 1], 9000) << "connection " << connection << " at " << ClockText(times[i]);
      EXPECT_LT(times[i] - times[i - 1], 11000) << "connection " << connection << " at " << ClockText(times[i]);
    }
  }
  EXPECT_EQ(connectionsThroughTheMinute, 2) << Run().PeerRecord();
}

}  // namespace
