// The schedule of a clock that runs fast (real and simulated time mapped
// both ways across changes of rate and midnight), the variable that gives
// it, and processes that share its origin.
#include "platform/base/clock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/base/clock_schedule.h"
#include "tests/platform/support/child_process.h"

namespace {

using platform::ClockSchedule;
using platform::kNanosecondsPerSecond;

constexpr std::int64_t kSecond = kNanosecondsPerSecond;
constexpr std::int64_t kHour = 3600 * kSecond;
constexpr std::int64_t kTaipei = 8 * kHour;
// 2024-06-03 07:50:00 in Taipei (UTC+8), nanoseconds since 1970.
constexpr std::int64_t kStart = 1717372200LL * kSecond;
// Rounding inside the mapping: well under a microsecond at these rates.
constexpr double kSlack = 1000;

std::int64_t At(int hour, int minute) { return (hour * 3600LL + minute * 60LL) * kSecond; }

// The trading day the day test runs: 60 from 00:00, 600 through the quiet
// hours from 15:10, 60 again from 23:50.
ClockSchedule TradingDay(std::int64_t origin = 5 * kSecond) {
  return ClockSchedule(origin, kStart, kTaipei, {{At(0, 0), 60}, {At(15, 10), 600}, {At(23, 50), 60}});
}

struct MappingCase {
  const char* moment;
  std::int64_t simulated;  // since the start (07:50)
  std::int64_t real;       // since the origin
};

TEST(ClockSchedule, MapsBothWaysAcrossRateChangesAndMidnight) {
  const ClockSchedule schedule = TradingDay();
  const MappingCase cases[] = {
      {"07:50, the start", 0, 0},
      {"07:50:30", 30 * kSecond, kSecond / 2},
      {"07:40, before the start", -600 * kSecond, -10 * kSecond},
      {"15:10, 7 h 20 min at 60", 26400 * kSecond, 440 * kSecond},
      {"15:20, 10 min at 600", 27000 * kSecond, 441 * kSecond},
      {"23:50, 8 h 40 min at 600", 57600 * kSecond, 492 * kSecond},
      {"00:00, midnight at 60", 58200 * kSecond, 502 * kSecond},
      {"00:30 the next day", 60000 * kSecond, 532 * kSecond},
      {"07:50 the next day, a whole day", 86400 * kSecond, 972 * kSecond},
      {"15:20 the next day", (86400 + 27000) * kSecond, (972 + 441) * kSecond},
  };
  for (const MappingCase& c : cases) {
    EXPECT_NEAR(schedule.SimulatedSince(c.real), c.simulated, kSlack * 600) << c.moment;
    EXPECT_NEAR(schedule.RealSince(c.simulated), c.real, kSlack) << c.moment;
  }
}

TEST(ClockSchedule, CalendarTimeCrossesMidnightIntoTheNextDay) {
  const ClockSchedule schedule = TradingDay();
  // 2024-06-04 00:00 in Taipei is 2024-06-03 16:00 UTC.
  const std::int64_t midnight = 1717430400LL * kSecond;
  EXPECT_EQ(schedule.StartNs() + schedule.SimulatedSince(502 * kSecond), midnight);
  EXPECT_LT(schedule.StartNs() + schedule.SimulatedSince(502 * kSecond - 1), midnight);
}

TEST(ClockSchedule, TheLastRateOfTheDayCarriesOverMidnight) {
  // 10 from 06:00, 100 from 18:00 until 06:00 the next morning; the start is
  // at 17:00 UTC+0.
  const std::int64_t start = 17 * kHour;
  const ClockSchedule schedule(0, start, 0, {{At(18, 0), 100}, {At(6, 0), 10}});
  const MappingCase cases[] = {
      {"18:00, an hour at 10", kHour, 360 * kSecond},
      {"00:00, six hours at 100", 7 * kHour, 360 * kSecond + 216 * kSecond},
      {"06:00, twelve hours at 100", 13 * kHour, 360 * kSecond + 432 * kSecond},
      {"07:00, an hour at 10 again", 14 * kHour, 360 * kSecond + 432 * kSecond + 360 * kSecond},
  };
  for (const MappingCase& c : cases) {
    EXPECT_NEAR(schedule.SimulatedSince(c.real), c.simulated, kSlack * 100) << c.moment;
    EXPECT_NEAR(schedule.RealSince(c.simulated), c.real, kSlack) << c.moment;
  }
}

TEST(ClockSchedule, RealTimeThatGoesOnNeverMovesTheClockBack) {
  const ClockSchedule schedule = TradingDay();
  std::int64_t last = schedule.SimulatedSince(-kSecond);
  // Millisecond steps over the whole first day, its changes of rate and its
  // midnight included.
  for (std::int64_t real = 0; real < 1000 * kSecond; real += kSecond / 1000) {
    const std::int64_t simulated = schedule.SimulatedSince(real);
    ASSERT_GE(simulated, last) << real;
    last = simulated;
  }
}

class ClockVariable : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    if (zone) oldZone_ = zone;
    hadZone_ = zone != nullptr;
    setenv("TZ", "Asia/Taipei", 1);
    tzset();
  }
  void TearDown() override {
    if (hadZone_) setenv("TZ", oldZone_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool hadZone_ = false;
  std::string oldZone_;
};

TEST_F(ClockVariable, ReadsStartOriginAndRates) {
  std::string error;
  const auto day = ClockSchedule::Parse("start=2024-06-03T07:50 origin=5000000000 rate=60 15:10=600  23:50=60", 1, 2,
                                        error);
  ASSERT_TRUE(day) << error;
  EXPECT_EQ(day->OriginNs(), 5 * kSecond);
  EXPECT_EQ(day->StartNs(), kStart);
  EXPECT_NEAR(day->RealSince(57600 * kSecond), 492 * kSecond, kSlack);

  // Without an origin the clock starts now; without a start, at the real
  // calendar time; without rates, at real speed; seconds may be given.
  const auto plain = ClockSchedule::Parse("", 7, 11, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->OriginNs(), 7);
  EXPECT_EQ(plain->StartNs(), 11);
  EXPECT_EQ(plain->SimulatedSince(3 * kSecond), 3 * kSecond);
  const auto withSeconds = ClockSchedule::Parse("start=2024-06-03T07:50:30", 0, 0, error);
  ASSERT_TRUE(withSeconds) << error;
  EXPECT_EQ(withSeconds->StartNs(), kStart + 30 * kSecond);
}

TEST_F(ClockVariable, RefusesWhatItDoesNotUnderstand) {
  const char* refused[] = {
      "rate=0",       "rate=0.5",          "rate=20000",           "rate=fast",
      "rate=60x",     "speed=60",          "24:00=60",             "07:60=60",
      "7:50=60",      "rate=60 00:00=70",  "start=2024-06-31T07:50", "start=2024-6-3T07:50",
      "start=2024-06-03 07:50", "origin=-5", "origin=12x",         "start=",
  };
  for (const char* text : refused) {
    std::string error;
    EXPECT_FALSE(ClockSchedule::Parse(text, 0, 0, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// What a second process reads, run with the given PLATFORM_CLOCK.
struct Reading {
  std::int64_t steady = 0;
  std::int64_t calendar = 0;
};

bool ReadInChild(const std::string& variable, Reading& reading) {
  setenv(platform::kClockVariable, variable.c_str(), 1);
  pid_t pid = 0;
  int out = -1;
  const bool started = platform::testing::SpawnWithPipedOutput("platform_child_clock_reader", {}, pid, out);
  unsetenv(platform::kClockVariable);
  if (!started) return false;
  char text[128] = {};
  const ssize_t n = ::read(out, text, sizeof text - 1);
  ::close(out);
  int status = 0;
  ::waitpid(pid, &status, 0);
  long long steady = 0;
  long long calendar = 0;
  if (n <= 0 || std::sscanf(text, "%lld %lld", &steady, &calendar) != 2) return false;
  reading = Reading{steady, calendar};
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::int64_t MonotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * kSecond + ts.tv_nsec;
}

TEST_F(ClockVariable, AProcessStartedLaterOnTheSameOriginReadsTheSameTime) {
  // The origin two seconds ago: two minutes of simulated time have passed.
  const std::int64_t origin = MonotonicNow() - 2 * kSecond;
  const std::string variable = "start=2024-06-03T07:50 rate=60 origin=" + std::to_string(origin);
  std::string error;
  const auto schedule = ClockSchedule::Parse(variable, 0, 0, error);
  ASSERT_TRUE(schedule) << error;

  std::int64_t previous = 0;
  for (int child = 0; child < 2; ++child) {
    const std::int64_t before = MonotonicNow();
    Reading reading;
    ASSERT_TRUE(ReadInChild(variable, reading)) << child;
    const std::int64_t after = MonotonicNow();
    // Whenever the child read it, its time lies between what the schedule
    // gives for the moments around its run.
    const std::int64_t earliest = schedule->SimulatedSince(before - origin);
    const std::int64_t latest = schedule->SimulatedSince(after - origin);
    EXPECT_GE(reading.calendar, schedule->StartNs() + earliest) << child;
    EXPECT_LE(reading.calendar, schedule->StartNs() + latest) << child;
    EXPECT_GE(reading.steady, origin + earliest) << child;
    EXPECT_LE(reading.steady, origin + latest) << child;
    EXPECT_GT(reading.calendar, previous) << child;
    previous = reading.calendar;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST(ProcessClock, WithoutTheVariableIsTheSystemClock) {
  ASSERT_EQ(std::getenv(platform::kClockVariable), nullptr);
  EXPECT_FALSE(platform::ClockIsScheduled());
  const std::int64_t before = MonotonicNow();
  const std::int64_t now = platform::Clock::now().time_since_epoch().count();
  EXPECT_LE(before, now);
  EXPECT_LE(now, MonotonicNow());
  const auto when = platform::Clock::now() + std::chrono::seconds(3);
  EXPECT_EQ(platform::RealInstant(when).time_since_epoch().count(), when.time_since_epoch().count());
}

}  // namespace
