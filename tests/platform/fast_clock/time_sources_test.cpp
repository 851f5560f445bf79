// Every time source of the platform layer on a clock that runs at 60 (a
// simulated minute in a real second): tick counts and calendar time move
// together at that rate; window, multimedia and timer-queue timers keep
// their count and order over a simulated minute; waits with time-outs,
// Sleep and MsgWaitForMultipleObjects end at their simulated time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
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

// How long the calling thread has waited for a CPU since it started, as the
// kernel counts it (the second field of its schedstat), in simulated
// milliseconds; 0 where the kernel does not count it. A thread of a loaded
// machine may wait a real 20 ms or more, which at the rate is longer than a
// timer period of this test: a firing that late is the machine's, not the
// timer's.
double HeldMs() {
  std::ifstream stat("/proc/thread-self/schedstat");
  std::uint64_t ranNs = 0, waitedNs = 0;
  if (!(stat >> ranNs >> waitedNs)) return 0;
  return static_cast<double>(waitedNs) / 1e6 * kRate;
}

// The firings of one source, stamped with the tick count, from the thread
// that runs its callbacks and read by the test's thread while they go on.
class FiringLog {
 public:
  struct Firing {
    ULONGLONG tick;
    double heldMs;  // HeldMs of the firing's thread, read at or before...
    ULONGLONG heldRead;  // ...this tick count
    pid_t thread;
  };

  void Note(ULONGLONG tick) {
    const std::size_t n = count_.load(std::memory_order_relaxed);
    if (n == firings_.size()) return;
    const double held = HeldMs();
    firings_[n] = Firing{tick, held, GetTickCount64(), gettid()};
    count_.store(n + 1, std::memory_order_release);
  }
  std::size_t Count() const { return count_.load(std::memory_order_acquire); }
  std::vector<Firing> Taken() const { return {firings_.begin(), firings_.begin() + Count()}; }

 private:
  // Several times the firings of any source in the test's minute.
  std::array<Firing, 256> firings_{};
  std::atomic<std::size_t> count_{0};
};

struct Source {
  const char* name;
  ULONGLONG period;
  // A window timer's ticks are never queued up: a thread held up past a
  // whole period gets one tick for the periods it missed. The others call
  // once for every period.
  bool coalesces;
  FiringLog log;
  ULONGLONG setAt = 0;  // the tick count at which the timer was set
};

Source* g_window = nullptr;
ULONGLONG g_endTick = 0;

LRESULT CALLBACK TimerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == 1) {
    // The moment the tick was taken from the queue, not the later one at
    // which it reaches the window (the message time is the tick count's
    // lower 32 bits).
    const ULONGLONG now = GetTickCount64();
    g_window->log.Note(now - static_cast<DWORD>(static_cast<DWORD>(now) - GetMessageTime()));
    if (GetTickCount64() >= g_endTick) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void CALLBACK MultimediaTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  reinterpret_cast<Source*>(user)->log.Note(GetTickCount64());
}
void CALLBACK QueueTick(PVOID source, BOOLEAN) { static_cast<Source*>(source)->log.Note(GetTickCount64()); }

// Sets a timer with `set` (undone by `unset`) within one tick of the clock,
// so that its expiries fall on whole ticks from `setAt`, then returns
// whether `set` did.
bool SetWithinOneTick(Source& source, const std::function<bool()>& set, const std::function<void()>& unset) {
  for (;;) {
    const ULONGLONG before = GetTickCount64();
    if (!set()) return false;
    if (GetTickCount64() == before) {
      source.setAt = before;
      return true;
    }
    unset();
  }
}

// Walks the firings of one source through its periods: none early, every
// period of the minute served, by a firing of its own or (for a window
// timer) by the late one that took its place, and the firings on time as a
// rule: the median firing less than a quarter period late beyond the time
// its thread waited for a CPU. Single firings are not held to it: on a
// loaded virtual machine a sleeping thread is now and then woken a period
// late (a real 20 ms and more) without the kernel counting a wait for a CPU -
// a plain condition-variable wait there shows the same - while a timer that
// fires late by its own fault is late at every period.
void ExpectEveryPeriodServed(const Source& source, ULONGLONG minute) {
  const std::vector<FiringLog::Firing> seen = source.log.Taken();
  const ULONGLONG periods = minute / source.period;
  auto due = [&](ULONGLONG period) { return source.setAt + period * source.period; };
  // What the firing's thread had waited for a CPU by `tick`, as far as its
  // firings before `index` tell: at least this much, so the difference to a
  // later reading is at most what it waited since.
  auto heldBy = [&](std::size_t index, ULONGLONG tick) {
    for (std::size_t i = index; i-- > 0;)
      if (seen[i].thread == seen[index].thread && seen[i].heldRead <= tick) return seen[i].heldMs;
    return 0.0;
  };
  std::vector<double> lateness;  // beyond the thread's wait for a CPU
  std::string firings;
  ULONGLONG next = 1;  // the first period not served yet
  for (std::size_t i = 0; i < seen.size() && next <= periods; ++i) {
    const ULONGLONG tick = seen[i].tick;
    const ULONGLONG period = source.coalesces ? std::max(next, (tick - source.setAt) / source.period) : next;
    EXPECT_GE(tick, due(period)) << source.name << " firing " << i << " is early";
    const double held = seen[i].heldMs - heldBy(i, due(next));
    lateness.push_back(std::max(0.0, static_cast<double>(tick) - static_cast<double>(due(next)) - held));
    firings += " " + std::to_string(static_cast<long long>(tick - source.setAt)) + "-" +
               std::to_string(static_cast<long long>(held));
    next = period + 1;
  }
  EXPECT_GT(next, periods) << source.name << ": periods of the minute not served";
  ASSERT_FALSE(lateness.empty()) << source.name << " never fired";
  std::nth_element(lateness.begin(), lateness.begin() + lateness.size() / 2, lateness.end());
  EXPECT_LT(lateness[lateness.size() / 2], source.period / 4.0)
      << source.name << ": the median firing is late; firings (ms after the timer was set - ms its thread "
      << "waited for a CPU meanwhile):" << firings;
}

TEST(FastClock, TimersKeepTheirCountAndOrderOverASimulatedMinute) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = TimerWindowProc;
  wc.lpszClassName = u"FastClockTimerWindow";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND window = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);

  Source windowTimer{"window", 1000, true, {}};
  Source multimedia{"multimedia", 1500, false, {}};
  Source queue{"timer queue", 2500, false, {}};
  constexpr ULONGLONG kMinute = 60000;
  g_window = &windowTimer;
  const auto realStart = Real::now();
  ASSERT_TRUE(SetWithinOneTick(
      windowTimer, [&] { return SetTimer(window, 1, 1000, nullptr) == 1; }, [&] { KillTimer(window, 1); }));
  MMRESULT multimediaId = 0;
  ASSERT_TRUE(SetWithinOneTick(
      multimedia,
      [&] {
        multimediaId = timeSetEvent(1500, 1, MultimediaTick, reinterpret_cast<DWORD_PTR>(&multimedia), TIME_PERIODIC);
        return multimediaId != 0;
      },
      [&] { timeKillEvent(multimediaId); }));
  HANDLE queueTimer = nullptr;
  ASSERT_TRUE(SetWithinOneTick(
      queue,
      [&] { return CreateTimerQueueTimer(&queueTimer, nullptr, QueueTick, &queue, 2500, 2500, WT_EXECUTEDEFAULT); },
      [&] { DeleteTimerQueueTimer(nullptr, queueTimer, INVALID_HANDLE_VALUE); }));
  // The window timer's last tick after the minute ends the loop.
  g_endTick = windowTimer.setAt + kMinute;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  // The others' last periods of the minute, made up after a thread that
  // was held up.
  for (const Source* source : {&multimedia, &queue}) {
    while (source->log.Count() < kMinute / source->period && RealMsSince(realStart) < 10000.0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  timeKillEvent(multimediaId);
  DeleteTimerQueueTimer(nullptr, queueTimer, INVALID_HANDLE_VALUE);
  KillTimer(window, 1);
  DestroyWindow(window);
  g_window = nullptr;

  // A simulated minute took a real second, not a minute.
  EXPECT_LT(RealMsSince(realStart), 10000.0);
  // Each one in its own period, so the sources interleave as they would in
  // real time.
  for (const Source* source : {&windowTimer, &multimedia, &queue}) ExpectEveryPeriodServed(*source, kMinute);
}

struct WaitCase {
  const char* name;
  // Waits; answers how long threads other than the caller that the wait
  // depends on waited for a CPU meanwhile (HeldMs).
  std::function<double()> wait;
  DWORD simulatedMs;
};

TEST(FastClock, WaitsEndAtTheirSimulatedTime) {
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const WaitCase cases[] = {
      {"WaitForSingleObject",
       [&] {
         EXPECT_EQ(WaitForSingleObject(never, 6000), WAIT_TIMEOUT);
         return 0.0;
       },
       6000},
      {"WaitForMultipleObjects",
       [&] {
         HANDLE both[] = {never, never};
         EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 4500), WAIT_TIMEOUT);
         return 0.0;
       },
       4500},
      {"Sleep",
       [] {
         Sleep(6000);
         return 0.0;
       },
       6000},
      {"MsgWaitForMultipleObjects",
       [&] {
         EXPECT_EQ(MsgWaitForMultipleObjects(1, &never, FALSE, 3000, QS_ALLINPUT), WAIT_TIMEOUT);
         return 0.0;
       },
       3000},
      {"a thread that sleeps, waited for",
       [] {
         double sleeperHeld = 0;
         HANDLE thread = CreateThread(
             nullptr, 0,
             [](LPVOID held) -> DWORD {
               const double before = HeldMs();
               Sleep(5000);
               *static_cast<double*>(held) = HeldMs() - before;
               return 0;
             },
             &sleeperHeld, 0, nullptr);
         EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
         CloseHandle(thread);
         return sleeperHeld;
       },
       5000},
  };
  for (const WaitCase& c : cases) {
    const auto realStart = Real::now();
    const ULONGLONG start = GetTickCount64();
    const double heldBefore = HeldMs();
    const double othersHeld = c.wait();
    const ULONGLONG waited = GetTickCount64() - start;
    const double held = HeldMs() - heldBefore + othersHeld;
    // Never early; late by less than half a real second beyond the time the
    // waiting threads waited for a CPU. A loaded virtual machine wakes a
    // thread a real 100 ms late and more without the kernel counting a wait
    // for a CPU; a wait that kept real time instead would take sixty times
    // its simulated time.
    EXPECT_GE(waited, c.simulatedMs) << c.name;
    EXPECT_LT(static_cast<double>(waited), c.simulatedMs + kRate * 500 + held)
        << c.name << ", held up " << held << " ms";
    EXPECT_LT(RealMsSince(realStart), (c.simulatedMs + held) / kRate + 500) << c.name;
  }
  CloseHandle(never);
}

}  // namespace

int main(int argc, char** argv) {
  platform::testing::RunOnClock(argv, kClock);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
