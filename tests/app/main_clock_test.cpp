// The main window's clocks: the daily clear time, the server time of
// message 0x50C and its answer to 0x52D (UTC+8 whatever the machine's time
// zone), and the tick's carry and clear-time trigger.
#include "app/main/main_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>

#include "app/main/main_state.h"
#include "app/main/main_testing.h"
#include "platform/base/ini.h"
#include "platform/base/timer_queue.h"
#include "tests/app/support/main_window_scene.h"
#include "platform/testing/test_names.h"
#include "platform/testing/time_zone.h"

namespace {

// timegm reads the fields as UTC, where mktime would use the machine's zone, so expected values
// stay the same under ScopedTimeZone. The year counts from 1900 and the month from 0: December
// 2026 becomes 126 and 11.
std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&fields));
}

// Copies the clock under its lock, so that hour, minute and second belong to one update.
ClockTime Clock() {
  std::lock_guard lock(MainState().clockLock);
  return MainState().clock;
}

// The server time has a lock of its own, so this and Clock() are two separate snapshots; a test
// that compares exact values across a tick stops the timer first.
std::int64_t ServerTime() {
  std::lock_guard lock(MainState().serverTimeLock);
  return MainState().serverTime;
}

class ClockTest : public ::testing::Test {
 protected:
  ClockTest() { maintest::ResetMainStateForTesting(); }
  ~ClockTest() override {
    // The timer goes first: a tick still running would change the state while it is being reset.
    StopClearTimeTick();
    maintest::SetNowForTesting({});
    maintest::ResetMainStateForTesting();
  }
};

TEST_F(ClockTest, OnlySeventeenDigitsSetTheClock) {
  apptest::MainWindowScene scene({"", ""});
  // Sixteen digits, eighteen, seventeen characters with a letter at the end, and nothing: each is
  // refused whole, leaving the clock untouched and no timer started.
  for (const char16_t* text : {u"2026121309300012", u"202612130930001234", u"2026121309300012x", u""}) {
    EXPECT_FALSE(ApplyServerTimeText(text));
    EXPECT_EQ(Clock(), ClockTime{});
    EXPECT_FALSE(MainState().serverTimeKnown);
    EXPECT_EQ(*scene.Links().timerQueueTimer, nullptr);
  }
  // Year, month, day, hour, minute, second and three digits of milliseconds. 09:30:05.123 in UTC+8
  // is 01:30:05 UTC; the 123 ms do not enter the seconds but shorten the wait for the first tick
  // to 877 ms.
  ASSERT_TRUE(ApplyServerTimeText(u"20261213093005123"));
  EXPECT_EQ(Clock(), (ClockTime{9, 30, 5}));
  EXPECT_EQ(ServerTime(), UtcSeconds(2026, 12, 13, 1, 30, 5));
  // The first tick falls on the next whole server second.
  EXPECT_EQ(maintest::LastTickDueForTesting(), 1000u - 123u);
  EXPECT_NE(*scene.Links().timerQueueTimer, nullptr);
}

TEST_F(ClockTest, ServerTimeIsTaipeiTimeInEveryZone) {
  for (const char* zone : {"UTC", "Asia/Taipei", "America/New_York"}) {
    const platform::testing::ScopedTimeZone tz(zone);
    // Without this the second zone would still hold the first one's server time, and the check of
    // the time before any server time would prove nothing.
    maintest::ResetMainStateForTesting();
    const std::int64_t now = UtcSeconds(2026, 12, 13, 1, 30, 0);
    // Captured by copy, since the function stays set after this pass's variable is gone.
    maintest::SetNowForTesting([now] { return now; });
    // Before any server time: now.
    EXPECT_EQ(CurrentServerTime(), now) << zone;
    // 09:30 in UTC+8 is the fixed now, 01:30 UTC. Read in the machine's zone, the same text would
    // give 09:30 UTC under "UTC" and 14:30 UTC under "America/New_York".
    ASSERT_TRUE(ApplyServerTimeText(u"20261213093000000"));
    EXPECT_EQ(CurrentServerTime(), now) << zone;
    StopClearTimeTick();
  }
}

struct CarryCase {
  const char16_t* text;
  ClockTime after;
  const char16_t* shown;  // the clock text the main window is told
};

// A main window that keeps the clock text of the last tick.
class ClockTextWindow {
 public:
  ClockTextWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // A window procedure is a plain function pointer, so the lambda can capture nothing and leaves
    // the text in the static Shown(). The text is copied while the message is handled, so the
    // sender's buffer is not needed afterwards.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == kMsgClockText) Shown() = reinterpret_cast<const char16_t*>(w);
      return ::DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = u"ClockTextWindow";
    ::RegisterClassExW(&wc);
    hwnd_ = ::CreateWindowExW(0, u"ClockTextWindow", u"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
    // The text is shared by all cases of a run; a leftover from the one before could pass for this
    // tick's.
    Shown().clear();
    MainState().mainWindow = hwnd_;
  }
  ~ClockTextWindow() {
    // Taken out of the main state before it is destroyed, so that no later tick finds a dead
    // handle there.
    MainState().mainWindow = nullptr;
    ::DestroyWindow(hwnd_);
  }
  // A copy would destroy the same window a second time.
  ClockTextWindow(const ClockTextWindow&) = delete;
  ClockTextWindow& operator=(const ClockTextWindow&) = delete;
  static std::u16string& Shown() {
    static std::u16string shown;
    return shown;
  }

 private:
  HWND hwnd_ = nullptr;
};

class TickCarryTest : public ClockTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(TickCarryTest, TheTickCarriesSecondsMinutesAndHours) {
  const ClockTextWindow window;
  ASSERT_TRUE(ApplyServerTimeText(GetParam().text));
  // A valid text starts the timer. With it stopped, the call below is the only tick between the
  // two readings.
  StopClearTimeTick();
  const std::int64_t before = ServerTime();
  ClearTimeTick(nullptr, TRUE);
  EXPECT_EQ(Clock(), GetParam().after);
  // The server time does not wrap with the clock: from 23:59:59 it still gains one second.
  EXPECT_EQ(ServerTime(), before + 1);
  // No messages are pumped here, so the tick must have delivered the text before it returned.
  EXPECT_EQ(ClockTextWindow::Shown(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Carry, TickCarryTest,
                         ::testing::Values(CarryCase{u"20261213093005000", {9, 30, 6}, u"09:30:06"},
                                           CarryCase{u"20261213105959000", {11, 0, 0}, u"11:00:00"},
                                           CarryCase{u"20261213175909000", {17, 59, 10}, u"17:59:10"},
                                           CarryCase{u"20261213235959000", {0, 0, 0}, u"00:00:00"}),
                         [](const auto& info) { return platform::testing::TestNameOf(info.param.text); });

// clearTime is the hour times 100 plus the minute, so 820 is 8:20. randomCt is the spread asked
// for in seconds, spread the one really used, and random the number that picks a second within it.
struct ClearCase {
  int clearTime;
  int randomCt;
  unsigned random;
  ClockTime expected;
  int spread;
};

class ClearTimeTest : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ClearTimeTest, ClearTimeFallsBackAndSpreads) {
  const ClearCase& c = GetParam();
  const ClearTimeSetting setting = ComputeClearTime(c.clearTime, c.randomCt, c.random);
  EXPECT_EQ(setting.time, c.expected);
  EXPECT_EQ(setting.randomSpread, c.spread);
}

// The number's remainder by the spread is added as seconds. A spread of 5 or 1 gives 180 instead,
// so 200 leaves 20 and 17:30 becomes 17:30:20. For 1775 the minute 75 falls back to 20, then 61
// seconds make 17:21:01.
INSTANTIATE_TEST_SUITE_P(
    Table, ClearTimeTest,
    ::testing::Values(ClearCase{820, 180, 0, {8, 20, 0}, 180},
                      // An hour of 24 falls back to 8, a minute of 60 to 20.
                      ClearCase{2460, 180, 0, {8, 20, 0}, 180}, ClearCase{1775, 180, 61, {17, 21, 1}, 180},
                      ClearCase{1730, 180, 179, {17, 32, 59}, 180}, ClearCase{1730, 5, 200, {17, 30, 20}, 180},
                      ClearCase{1730, 1, 60, {17, 31, 0}, 180}, ClearCase{1730, 600, 599, {17, 39, 59}, 600},
                      // The spread's minutes carry into the hour.
                      ClearCase{2359, 180, 179, {0, 1, 59}, 180}, ClearCase{1259, 180, 60, {13, 0, 0}, 180}),
    [](const auto& info) {
      // Test names must be unique within the suite, and 1730 appears in several rows, so all three
      // inputs go into the name.
      const ClearCase& c = info.param;
      return "at" + std::to_string(c.clearTime) + "_spread" + std::to_string(c.randomCt) + "_random" +
             std::to_string(c.random);
    });

TEST(ClearTime, SeventeenThirtyStaysWithinThreeMinutesForAnySeed) {
  // The fixed seed gives the same 500 numbers on every run. Remainders run from 0 to 179, hence
  // the bounds 17:30:00 and 17:32:59.
  std::mt19937 generator(20261213);
  for (int i = 0; i < 500; ++i) {
    const ClockTime t = ComputeClearTime(1730, 180, generator()).time;
    EXPECT_EQ(t.hour, 17);
    EXPECT_GE(t.minute * 60 + t.second, 30 * 60);
    EXPECT_LE(t.minute * 60 + t.second, 32 * 60 + 59);
  }
}

TEST_F(ClockTest, TheClearTimeTickStartsTheReloadOnTheMainWindow) {
  apptest::MainWindowScene scene({"probe_quote", ""});
  int reloads = 0;
  // Only counts the calls; the function it receives is never called, so no reload reports its end
  // in this test.
  scene.Links().reloadProducts = [&](std::function<void(bool)>) { ++reloads; };
  scene.ApplyLinks();
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ApplyServerTimeText(u"20261213082000000"));
  StopClearTimeTick();
  // Set directly, without the random spread, so the moment is exact: from 8:20:00 the first tick
  // reaches 8:20:01 and the second 8:20:02.
  MainState().clearHour = 8;
  MainState().clearMinute = 20;
  MainState().clearSecond = 2;
  ClearTimeTick(nullptr, TRUE);
  // Pumped before the zero check too, so that a reload wrongly queued by the first tick would be
  // counted.
  apptest::PumpMain();
  EXPECT_EQ(reloads, 0);
  ClearTimeTick(nullptr, TRUE);
  apptest::PumpMain();
  EXPECT_EQ(reloads, 1);
  // The tick told the window the time (0x50D reached the quote module).
  bool clock = false;
  // The journal writes the message number in decimal: 0x50D is 1293.
  for (const auto& line : apptest::JournalLines()) clock |= line.find("TQDlg_DefWindowProc(1293") != std::string::npos;
  EXPECT_TRUE(clock);
}

// The analytics take the main window's time without a message: the number
// its answer to 0x52D gives, and none while there is no main window.
TEST_F(ClockTest, AnalyticsTakeTheMainWindowsTimeWithoutAMessage) {
  std::int64_t seconds = 0;
  EXPECT_FALSE(MainWindowTimeForAnalytics(seconds));
  apptest::MainWindowScene scene({"probe_quote", ""});
  scene.ApplyLinks();
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ApplyServerTimeText(u"20261213082000000"));
  // A tick between the two questions would make their answers differ by a second.
  StopClearTimeTick();
  std::int64_t answered = 0;
  ::SendMessageW(main->GetSafeHwnd(), kMsgAskServerTime, reinterpret_cast<WPARAM>(&answered), 0);
  ASSERT_TRUE(MainWindowTimeForAnalytics(seconds));
  EXPECT_EQ(seconds, answered);
  EXPECT_EQ(seconds, UtcSeconds(2026, 12, 13, 0, 20, 0));
}

TEST_F(ClockTest, ATickWithoutAMainWindowOnlyAdvancesTheClocks) {
  ASSERT_TRUE(ApplyServerTimeText(u"20261213082001000"));
  StopClearTimeTick();
  MainState().clearHour = 8;
  MainState().clearMinute = 20;
  MainState().clearSecond = 2;
  // This tick lands exactly on the clear time, so the trigger is met while there is no window to
  // tell.
  ClearTimeTick(nullptr, TRUE);
  EXPECT_EQ(Clock(), (ClockTime{8, 20, 2}));
}

TEST_F(ClockTest, TheSettingsGiveTheClearTime) {
  apptest::MainWindowScene scene({"", ""});
  scene.Folder().Write("SYS/SET/SystemSetting.ini", "[MOSA]\r\nClearTime=1730\r\nRandom_CT=3\r\n");
  // The random part is not fixed here, so the minute is checked as a range: 0 to 179 seconds after
  // 17:30 leave it between 30 and 32. The raw value stays 1730, without the spread.
  const ClearTimeSetting setting = LoadClearTime();
  EXPECT_EQ(setting.rawClearTime, 1730);
  EXPECT_EQ(setting.randomSpread, 180);
  EXPECT_EQ(MainState().clearHour.load(), 17);
  EXPECT_GE(MainState().clearMinute.load(), 30);
  EXPECT_LE(MainState().clearMinute.load(), 32);
}

}  // namespace
