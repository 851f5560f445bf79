// The client as it ships, on a clock that runs at 60 (a simulated minute in
// a real second) shared with the local platform peer: signed in as the demo
// member, its main window's second timer ("WM_TIMER_SEC", seen by the quote
// module) fires once a simulated second, the daily clear-time check fires
// once, at the clear time the run folder's settings give, and both platform
// connections' heartbeats reach the peer every 10 simulated seconds. Skips
// when Xvfb or XTest is missing.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/clock_schedule.h"
#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr const char* kZone = "Asia/Taipei";
constexpr std::int64_t kZoneOffsetMs = 8 * 3600 * 1000;  // Taipei keeps no summer time
constexpr const char* kStart = "2025-06-02T07:50";       // a Monday
constexpr double kRate = 60;
constexpr std::int64_t kMinuteMs = 60 * 1000;
// The second timer's id as the main window hands it to the quote module.
constexpr const char* kSecondTimerCall = "quote TQDlg_OnTimer 1147";

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Local wall-clock fields as milliseconds, counted as if they were UTC: the
// one scale the log, the module's notes and the peer's record share.
std::optional<std::int64_t> LocalMs(int year, int month, int day, int hour, int minute, int second, int ms) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  const time_t t = timegm(&tm);
  if (t == static_cast<time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t) * 1000 + ms;
}

// "YYYY-MM-DD HH:MM:SS.mmm <rest>" (the module's notes, the peer's record).
struct StampedLine {
  std::int64_t ms = 0;
  std::string rest;
};
std::vector<StampedLine> StampedLines(const std::string& text) {
  std::vector<StampedLine> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    int y, mo, d, h, mi, s, ms, used = 0;
    if (std::sscanf(line.c_str(), "%d-%d-%d %d:%d:%d.%d %n", &y, &mo, &d, &h, &mi, &s, &ms, &used) != 7) continue;
    if (auto at = LocalMs(y, mo, d, h, mi, s, ms)) lines.push_back({*at, line.substr(used)});
  }
  return lines;
}

// The log's lines holding `text`, by their stamps ("YYYY/MM/DD HH:MM:SS mmm = M = text").
std::vector<std::int64_t> LogStamps(const std::string& log, const std::string& text) {
  std::vector<std::int64_t> stamps;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    int y, mo, d, h, mi, s, ms;
    if (line.find(text) == std::string::npos) continue;
    if (std::sscanf(line.c_str(), "%d/%d/%d %d:%d:%d %d", &y, &mo, &d, &h, &mi, &s, &ms) != 7) continue;
    if (auto at = LocalMs(y, mo, d, h, mi, s, ms)) stamps.push_back(*at);
  }
  return stamps;
}

// The main window's log: the quote module writes it, as UTF-8, to
// "Log\RIDuzaz_<date>.log" of the program folder.
std::string MainWindowLog(const fs::path& program) {
  std::string text;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(program / "Log", error))
    if (entry.path().filename().string().rfind("RIDuzaz_", 0) == 0) text += smoke::ReadFile(entry.path());
  return text;
}

std::string ClockText(std::int64_t localMs) {
  const std::int64_t secondOfDay = (localMs / 1000) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(secondOfDay / 3600),
                static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
  return text;
}

class ClockWalk : public smoke::ClientWalk {
 protected:
  void SetUp() override {
    smoke::ClientWalk::SetUp();
    if (IsSkipped()) return;
    // The walk reads the schedule as the client and the peer do, in their
    // zone.
    const char* zone = std::getenv("TZ");
    if (zone) oldZone_ = zone;
    hadZone_ = zone != nullptr;
    setenv("TZ", kZone, 1);
    tzset();
    variable_ = std::string("start=") + kStart + " rate=60 origin=" + std::to_string(MonotonicNs());
    std::string error;
    auto schedule = platform::ClockSchedule::Parse(variable_, 0, 0, error);
    ASSERT_TRUE(schedule) << error;
    schedule_.emplace(*schedule);
  }
  void TearDown() override {
    if (hadZone_) setenv("TZ", oldZone_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

  // The simulated local time now, on the scale of LocalMs.
  std::int64_t SimulatedNowMs() const {
    const std::int64_t ns = schedule_->StartNs() + schedule_->SimulatedSince(MonotonicNs() - schedule_->OriginNs());
    return ns / 1000000 + kZoneOffsetMs;
  }
  // Waits, in real time, until the simulated clock reaches `localMs`.
  void WaitUntilSimulated(std::int64_t localMs) {
    smoke::WaitFor([&] { return SimulatedNowMs() >= localMs; },
                   std::chrono::milliseconds(static_cast<std::int64_t>((localMs - SimulatedNowMs()) / kRate) + 5000));
  }

  smoke::WalkSetup OnTheClock() {
    smoke::WalkSetup setup;
    setup.environment = {"PLATFORM_CLOCK=" + variable_, std::string("TZ=") + kZone};
    // The shipped quote module, with notes of the calls the shell makes
    // into it.
    setup.beforeClient = [](smoke::LocalRun& run) {
      fs::copy_file(smoke::BinFolder() / "libwalk_journal_quote.so", run.Program() / "SYS" / "DLL" / "libRIDuzaz.so",
                    fs::copy_options::overwrite_existing);
    };
    return setup;
  }

  std::string variable_;
  std::optional<platform::ClockSchedule> schedule_;

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

TEST_F(ClockWalk, SecondTimerClearTimeAndHeartbeatsKeepTheirSimulatedTimes) {
  if (!StartWalk("tq_smoke_clock", OnTheClock())) return;
  // The clear time: the first whole minute three simulated minutes after the
  // sign-in is sent (three real seconds for the main window to come), with
  // the least spread there is (Random_CT 6: up to 5 seconds).
  std::int64_t clearMinute = 0;
  SignInToMain("clock", [&] {
    clearMinute = (SimulatedNowMs() / kMinuteMs + 4) * kMinuteMs;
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
  const std::string log = MainWindowLog(Run().Program());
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
