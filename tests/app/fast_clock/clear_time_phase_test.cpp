// The main window's clear-time tick on a clock that runs at 10, on the
// application's timer queue as the program runs it: after a server time
// (message 0x50C's text, milliseconds included) the tick falls on the
// server's whole seconds, each tick telling the main window the second it
// begins; a later server time, ahead of the first, moves the ticks to its
// own whole seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "app/main/main_clock.h"
#include "app/main/main_links.h"
#include "app/main/main_state.h"
#include "app/main/main_testing.h"
#include "platform/base/clock.h"
#include "platform/base/timer_queue.h"
#include "platform/testing/scheduled_clock.h"
#include "platform/user/user.h"

namespace {

constexpr const char* kClock = "rate=10";
constexpr std::int64_t kDayMs = 24 * 3600 * 1000;
constexpr std::size_t kTicksPerServerTime = 5;
// The server time is applied while its milliseconds lie in this range, so
// that a tick armed for a whole second after it (not for what is left of
// the second) comes this late, and one armed for the milliseconds
// themselves comes before its second.
constexpr int kApplyFromMs = 350, kApplyToMs = 450;
// The earliest of a server time's ticks reaches the main window this late
// at most: the timer thread's and the window thread's wake-ups, 25 real
// milliseconds at this rate (ten times what a machine at load 25 showed).
constexpr std::int64_t kWakeAllowanceMs = 250;

// The program's local time now, in milliseconds, counted as if it were UTC.
std::int64_t LocalMsNow() {
  const timespec now = platform::CalendarNow();
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return (static_cast<std::int64_t>(now.tv_sec) + local.tm_gmtoff) * 1000 + now.tv_nsec / 1000000;
}

// 0x50C's text (yyyyMMddHHmmssSSS) of such a time.
CString ServerTimeText(std::int64_t localMs) {
  const time_t seconds = static_cast<time_t>(localMs / 1000);
  std::tm t{};
  gmtime_r(&seconds, &t);
  CString text;
  text.Format(u"%04d%02d%02d%02d%02d%02d%03d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
              t.tm_sec, static_cast<int>(localMs % 1000));
  return text;
}

struct Tick {
  std::int64_t receivedMs;  // local, as LocalMsNow
  int second;               // of the day, from the text the tick sent
};

std::vector<Tick>& Ticks() {
  static std::vector<Tick> ticks;
  return ticks;
}

// The main window as the tick sees it: it keeps what each tick tells it.
class TickWindow {
 public:
  TickWindow() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == kMsgClockText) {
        const auto* text = reinterpret_cast<const char16_t*>(w);
        const int second = ((text[0] - u'0') * 10 + (text[1] - u'0')) * 3600 +
                           ((text[3] - u'0') * 10 + (text[4] - u'0')) * 60 + (text[6] - u'0') * 10 + (text[7] - u'0');
        Ticks().push_back({LocalMsNow(), second});
        return 0;
      }
      return ::DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = u"ClearTimePhaseWindow";
    ::RegisterClassExW(&wc);
    hwnd_ = ::CreateWindowExW(0, u"ClearTimePhaseWindow", u"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
    MainState().mainWindow = hwnd_;
  }
  ~TickWindow() {
    MainState().mainWindow = nullptr;
    ::DestroyWindow(hwnd_);
  }
  TickWindow(const TickWindow&) = delete;
  TickWindow& operator=(const TickWindow&) = delete;

 private:
  HWND hwnd_ = nullptr;
};

// Serves the tick's messages until `done` holds; false after a real `limit`.
template <typename Done>
bool PumpUntil(Done done, std::chrono::milliseconds limit) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  }
  return true;
}
void PumpFor(std::chrono::milliseconds limit) {
  PumpUntil([] { return false; }, limit);
}

TEST(FastClockClearTime, TicksFallOnTheWholeSecondsOfEachServerTime) {
  maintest::ResetMainStateForTesting();
  HANDLE queue = ::CreateTimerQueue();
  ASSERT_NE(queue, nullptr);
  HANDLE tickTimer = nullptr;
  MainWindowLinks links;
  links.timerQueue = &queue;
  links.timerQueueTimer = &tickTimer;
  SetMainWindowLinks(links);
  {
    const TickWindow window;
    // The server's clock against the program's: the same, then half a
    // second ahead. The second server time is applied half a second away
    // from the first one's ticks, so no tick of the first runs meanwhile.
    for (const std::int64_t serverAheadMs : {0, 500}) {
      SCOPED_TRACE("server ahead by " + std::to_string(serverAheadMs) + " ms");
      auto serverMs = [&] { return LocalMsNow() + serverAheadMs; };
      ASSERT_TRUE(PumpUntil(
          [&] {
            const std::int64_t ms = serverMs() % 1000;
            return ms >= kApplyFromMs && ms < kApplyToMs;
          },
          std::chrono::seconds(5)));
      Ticks().clear();
      ASSERT_TRUE(ApplyServerTimeText(ServerTimeText(serverMs())));
      ASSERT_TRUE(PumpUntil([] { return Ticks().size() >= kTicksPerServerTime; }, std::chrono::seconds(20)))
          << Ticks().size() << " ticks";

      std::int64_t earliest = kDayMs;
      for (std::size_t i = 0; i < Ticks().size(); ++i) {
        const Tick& tick = Ticks()[i];
        // How long after the whole server second it names the tick came.
        std::int64_t late = ((tick.receivedMs + serverAheadMs) % kDayMs - tick.second * 1000LL + kDayMs) % kDayMs;
        if (late > kDayMs / 2) late -= kDayMs;
        EXPECT_GE(late, 0) << "tick " << i << " came before its second " << tick.second;
        earliest = std::min(earliest, late);
        if (i > 0) {
          EXPECT_EQ(tick.second, (Ticks()[i - 1].second + 1) % 86400) << "tick " << i;
        }
      }
      EXPECT_LT(earliest, kWakeAllowanceMs) << "the ticks are off the server's whole seconds";
    }
    StopClearTimeTick();
    // No tick may wait on the window while the queue is deleted below.
    MainState().mainWindow = nullptr;
    PumpFor(std::chrono::milliseconds(50));
  }
  ::DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE);
  SetMainWindowLinks({});
  maintest::ResetMainStateForTesting();
}

}  // namespace

int main(int argc, char** argv) {
  platform::testing::RunOnClock(argv, kClock);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
