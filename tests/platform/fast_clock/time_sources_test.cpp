// Every time source of the platform layer on a clock that runs at 60 (a
// simulated minute in a real second): tick counts and calendar time move
// together at that rate; window, multimedia and timer-queue timers keep
// their count and order over a simulated minute; waits with time-outs,
// Sleep and MsgWaitForMultipleObjects end at their simulated time.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/handles.h"
#include "platform/base/mmtimer.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/base/threads.h"
#include "platform/base/timer_queue.h"
#include "platform/testing/scheduled_clock.h"
#include "platform/user/user.h"

namespace {

constexpr const char* kClock = "start=2024-06-03T09:00 rate=60";
constexpr double kRate = 60;

using Real = std::chrono::steady_clock;

double RealMsSince(Real::time_point start) {
  return std::chrono::duration<double, std::milli>(Real::now() - start).count();
}

std::int64_t CalendarMs() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  const std::int64_t ticks = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (ticks - 116444736000000000LL) / 10000;
}

TEST(FastClock, StartsAtItsStartAndMovesTicksAndCalendarTogetherAtTheRate) {
  ASSERT_TRUE(platform::ClockIsScheduled());
  std::tm start{};
  start.tm_year = 2024 - 1900;
  start.tm_mon = 5;
  start.tm_mday = 3;
  start.tm_hour = 9;
  start.tm_isdst = -1;
  const std::int64_t startMs = static_cast<std::int64_t>(std::mktime(&start)) * 1000;
  // The program has run for well under a real minute: under an hour of
  // simulated time.
  const std::int64_t calendar0 = CalendarMs();
  EXPECT_GE(calendar0, startMs);
  EXPECT_LT(calendar0, startMs + 3600 * 1000);

  const auto outer0 = Real::now();
  const ULONGLONG tick0 = GetTickCount64();
  const std::int64_t at0 = CalendarMs();
  const auto inner0 = Real::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto inner1 = Real::now();
  const ULONGLONG tick1 = GetTickCount64();
  const std::int64_t at1 = CalendarMs();
  const auto outer1 = Real::now();
  const double ticks = static_cast<double>(tick1 - tick0);
  const double inner = std::chrono::duration<double, std::milli>(inner1 - inner0).count();
  const double outer = std::chrono::duration<double, std::milli>(outer1 - outer0).count();
  // Whole milliseconds on both sides of each reading.
  EXPECT_GE(ticks, kRate * inner - 2);
  EXPECT_LE(ticks, kRate * outer + 2);
  EXPECT_NEAR(static_cast<double>(at1 - at0), ticks, 2 * kRate);
}

// Firings of each source, stamped with the tick count, over one simulated
// interval that starts for all of them at once.
class Firings {
 public:
  void Note(const std::string& source) {
    std::lock_guard lock(mutex_);
    seen_[source].push_back(GetTickCount64());
  }
  std::vector<ULONGLONG> Of(const std::string& source) {
    std::lock_guard lock(mutex_);
    return seen_[source];
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<ULONGLONG>> seen_;
};

Firings* g_firings = nullptr;
ULONGLONG g_endTick = 0;

LRESULT CALLBACK TimerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == 1) {
    g_firings->Note("window");
    if (GetTickCount64() >= g_endTick) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void CALLBACK MultimediaTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { g_firings->Note("multimedia"); }
void CALLBACK QueueTick(PVOID, BOOLEAN) { g_firings->Note("timer queue"); }

TEST(FastClock, TimersKeepTheirCountAndOrderOverASimulatedMinute) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = TimerWindowProc;
  wc.lpszClassName = u"FastClockTimerWindow";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND window = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);

  struct Source {
    const char* name;
    ULONGLONG period;
  };
  const Source sources[] = {{"window", 1000}, {"multimedia", 1500}, {"timer queue", 2500}};
  constexpr ULONGLONG kMinute = 60000;
  Firings firings;
  g_firings = &firings;
  const auto realStart = Real::now();
  const ULONGLONG start = GetTickCount64();
  // The window timer's last tick after the minute ends the loop.
  g_endTick = start + kMinute;
  ASSERT_EQ(SetTimer(window, 1, 1000, nullptr), 1u);
  const MMRESULT multimedia = timeSetEvent(1500, 1, MultimediaTick, 0, TIME_PERIODIC);
  ASSERT_NE(multimedia, 0u);
  HANDLE queueTimer = nullptr;
  ASSERT_TRUE(CreateTimerQueueTimer(&queueTimer, nullptr, QueueTick, nullptr, 2500, 2500, WT_EXECUTEDEFAULT));
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  timeKillEvent(multimedia);
  DeleteTimerQueueTimer(nullptr, queueTimer, INVALID_HANDLE_VALUE);
  KillTimer(window, 1);
  DestroyWindow(window);
  g_firings = nullptr;

  // A simulated minute took a real second, not a minute.
  EXPECT_LT(RealMsSince(realStart), 10000.0);
  for (const Source& source : sources) {
    std::vector<ULONGLONG> seen = firings.Of(source.name);
    std::erase_if(seen, [&](ULONGLONG t) { return t > start + kMinute; });
    const std::size_t expected = kMinute / source.period;
    // A firing late by up to a period may fall past the minute's end.
    EXPECT_LE(seen.size(), expected) << source.name;
    EXPECT_GE(seen.size() + 1, expected) << source.name;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      // Each one in its own period: never early, never a period late, so
      // the sources interleave as they would in real time.
      const ULONGLONG due = start + (i + 1) * source.period;
      EXPECT_GE(seen[i] + 1, due) << source.name << " firing " << i;
      EXPECT_LT(seen[i], due + source.period) << source.name << " firing " << i;
    }
  }
}

struct WaitCase {
  const char* name;
  std::function<void()> wait;
  DWORD simulatedMs;
};

TEST(FastClock, WaitsEndAtTheirSimulatedTime) {
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const WaitCase cases[] = {
      {"WaitForSingleObject", [&] { EXPECT_EQ(WaitForSingleObject(never, 6000), WAIT_TIMEOUT); }, 6000},
      {"WaitForMultipleObjects",
       [&] {
         HANDLE both[] = {never, never};
         EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 4500), WAIT_TIMEOUT);
       },
       4500},
      {"Sleep", [] { Sleep(6000); }, 6000},
      {"MsgWaitForMultipleObjects",
       [&] { EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 3000, QS_ALLINPUT), WAIT_TIMEOUT); }, 3000},
      {"a thread that sleeps, waited for",
       [] {
         HANDLE thread = CreateThread(
             nullptr, 0, [](LPVOID) -> DWORD {
               Sleep(5000);
               return 0;
             },
             nullptr, 0, nullptr);
         EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
         CloseHandle(thread);
       },
       5000},
  };
  for (const WaitCase& c : cases) {
    const auto realStart = Real::now();
    const ULONGLONG start = GetTickCount64();
    c.wait();
    const ULONGLONG waited = GetTickCount64() - start;
    // Never early; late by less than three simulated seconds (50 real ms).
    EXPECT_GE(waited, c.simulatedMs) << c.name;
    EXPECT_LT(waited, c.simulatedMs + 3000) << c.name;
    EXPECT_LT(RealMsSince(realStart), c.simulatedMs / kRate + 500) << c.name;
  }
  CloseHandle(never);
}

}  // namespace

int main(int argc, char** argv) {
  platform::testing::RunOnClock(argv, kClock);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
