/*
 * Keeps a wall clock that follows the server's time and works out the daily moment at which the
 * products are reloaded. ApplyServerTimeText parses a time text, stores the clock and the server
 * time in the process state and arms a periodic timer. The timer's callback, ClearTimeTick,
 * advances both on a timer thread, shows the clock in the main window and compares it with the
 * clear time that LoadClearTime stored. CurrentServerTime falls back on the local time until a
 * server time has been applied.
 */
#include "app/main/main_clock.h"

#include <functional>
#include <random>

#include "api/local_environment.h"
#include "app/main/main_links.h"
#include "app/main/main_testing.h"
#include "dui/core/dui_system.h"
#include "net/ba_socket_manager.h"
#include "platform/base/ini.h"
#include "platform/base/systime.h"
#include "platform/base/timer_queue.h"
#include "platform/user/messages.h"

namespace {

// An empty function stands for the real clock; tests put their own in through the returned
// reference.
std::function<std::int64_t()>& NowSource() {
  static std::function<std::int64_t()> now;
  return now;
}

std::int64_t NowSeconds() {
  if (NowSource()) return NowSource()();
  return _time64(nullptr);
}

// Milliseconds to the first tick as last armed, 1 to 1000; kept for the tests to read.
std::atomic<DWORD> g_lastTickDue{0};

// The caller must have checked length and digits, as nothing is tested here. In 20240315093005250,
// Digits(text, 8, 2) gives 9.
int Digits(const CString& text, int first, int count) {
  int value = 0;
  for (int i = first; i < first + count; ++i) value = value * 10 + (text[i] - u'0');
  return value;
}

// An empty text passes too; the caller's length test rules that out.
bool AllDigits(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  return true;
}

// The telemetry session belongs to the run: the first server time makes it,
// a later one only re-synchronises the clock (a second session would empty
// the day's event file the first one writes).
void StartTelemetryOnce(const CString& date) {
  MainProcessState& state = MainState();
  if (state.telemetryMade || !DuiSystem::IsSwitchOn(u"behavioranalysis")) return;
  // Set before the attempt, so a session that failed to start is not tried again at the next
  // server time.
  state.telemetryMade = true;
  try {
    CreateBASocketManager(date)->StartBehaviorAnalysis();
  } catch (const std::exception&) {
    MainLog(u"behavior analysis session failed to start", u'E');
  }
}

}  // namespace

ClearTimeSetting ComputeClearTime(int clearTime, int randomCt, unsigned random) {
  ClearTimeSetting setting;
  setting.rawClearTime = clearTime;
  int hour = clearTime / 100;
  int minute = clearTime % 100;
  // Signs survive the division: -130 gives hour -1 and minute -30, and both fall back, to 8:20.
  if (hour < 0 || hour > 23) hour = 8;
  if (minute < 0 || minute > 59) minute = 20;
  // The spread is at least 6 from here on, so the modulo below cannot divide by zero.
  setting.randomSpread = randomCt <= 5 ? 180 : randomCt;
  const int spread = static_cast<int>(random % static_cast<unsigned>(setting.randomSpread));
  // With 2359, a spread of 180 and random 150, minute 59 + 2 = 61 carries into the next day:
  // 00:01:30.
  minute += spread / 60;
  // The minutes carry into the hour, so that a late clear time still
  // matches the clock.
  hour = (hour + minute / 60) % 24;
  minute %= 60;
  setting.time = ClockTime{hour, minute, spread % 60};
  return setting;
}

ClearTimeSetting LoadClearTime() {
  const CString path = HomeFilePath(u"SYS\\SET\\SystemSetting.ini");
  const int raw = static_cast<int>(GetPrivateProfileIntW(u"MOSA", u"ClearTime", 820, path));
  const int randomCt = static_cast<int>(GetPrivateProfileIntW(u"MOSA", u"Random_CT", 180, path));
  std::mt19937 generator(static_cast<unsigned>(NowSeconds()));
  const ClearTimeSetting setting = ComputeClearTime(raw, randomCt, generator());
  CString line;
  line.Format(u"參數ClearTime:%d Random_CT:%d", raw, setting.randomSpread);
  MainLog(line, u'M');
  line.Format(u"清盤斷線時間:%02d:%02d:%02d", setting.time.hour, setting.time.minute, setting.time.second);
  MainLog(line, u'M');
  MainProcessState& state = MainState();
  // Kept as separate atomics, which the tick reads on its own thread without a lock.
  state.clearHour = setting.time.hour;
  state.clearMinute = setting.time.minute;
  state.clearSecond = setting.time.second;
  return setting;
}

std::int64_t TaipeiFieldsToSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // timegm takes the fields as UTC, so the eight hours come off afterwards: 1970-01-01 08:00:00 in
  // Taipei gives 0.
  return static_cast<std::int64_t>(timegm(&fields)) - kTaipeiOffsetSeconds;
}

void StopClearTimeTick() {
  const MainWindowLinks& links = GetMainWindowLinks();
  if (!links.timerQueue || !links.timerQueueTimer || !*links.timerQueueTimer) return;
  DeleteTimerQueueTimer(*links.timerQueue, *links.timerQueueTimer, nullptr);
  *links.timerQueueTimer = nullptr;
}

bool ApplyServerTimeText(const CString& text) {
  constexpr int kLength = 17;
  if (text.GetLength() != kLength || !AllDigits(text)) return false;
  // The old timer has to go first; two of them would each advance the clock every second.
  StopClearTimeTick();
  MainProcessState& state = MainState();
  {
    std::lock_guard clock(state.clockLock);
    state.clock = ClockTime{Digits(text, 8, 2), Digits(text, 10, 2), Digits(text, 12, 2)};
    // Taken inside the clock lock, the same order as in ResetMainStateForTesting; the tick holds
    // one lock at a time.
    std::lock_guard server(state.serverTimeLock);
    state.serverTime = TaipeiFieldsToSeconds(Digits(text, 0, 4), Digits(text, 4, 2), Digits(text, 6, 2),
                                             state.clock.hour, state.clock.minute, state.clock.second);
    state.serverTimeKnown = true;
  }
  // The rest of the current second: 250 ms gives 750, and 0 gives a full 1000.
  const DWORD due = 1000 - static_cast<DWORD>(Digits(text, 14, 3));
  g_lastTickDue = due;
  const MainWindowLinks& links = GetMainWindowLinks();
  if (links.timerQueue && *links.timerQueue && links.timerQueueTimer) {
    HANDLE timer = nullptr;
    if (CreateTimerQueueTimer(&timer, *links.timerQueue, &ClearTimeTick, nullptr, due, 1000, WT_EXECUTEDEFAULT))
      *links.timerQueueTimer = timer;
  }
  StartTelemetryOnce(text.Left(8));
  return true;
}

std::int64_t CurrentServerTime() {
  MainProcessState& state = MainState();
  std::lock_guard server(state.serverTimeLock);
  return state.serverTimeKnown ? state.serverTime : NowSeconds();
}

bool MainWindowTimeForAnalytics(std::int64_t& seconds) {
  // Without a window `seconds` keeps its old value.
  if (MainState().mainWindow.load() == nullptr) return false;
  seconds = CurrentServerTime();
  return true;
}

void CALLBACK ClearTimeTick(PVOID, BOOLEAN) {
  MainProcessState& state = MainState();
  ClockTime now;
  {
    std::lock_guard clock(state.clockLock);
    ClockTime& c = state.clock;
    if (++c.second >= 60) {
      c.second = 0;
      if (++c.minute >= 60) {
        c.minute = 0;
        if (++c.hour >= 24) c.hour = 0;
      }
    }
    // Copied out so that the send below runs without the lock: it waits for the UI thread, which
    // may itself want the lock in ApplyServerTimeText.
    now = c;
  }
  // Only the handle crosses to this thread: a window that went fails the
  // send, and the dialog object is never touched here.
  if (HWND window = state.mainWindow.load()) {
    // Written in place, not formatted into a string: the text lives for the
    // send only, and this runs every second of the session.
    WCHAR text[] = u"00:00:00";
    const int parts[] = {now.hour, now.minute, now.second};
    for (int i = 0; i < 3; ++i) {
      text[i * 3] = static_cast<WCHAR>(u'0' + parts[i] / 10);
      text[i * 3 + 1] = static_cast<WCHAR>(u'0' + parts[i] % 10);
    }
    std::tm fields{};
    fields.tm_sec = now.second;
    fields.tm_min = now.minute;
    fields.tm_hour = now.hour;
    ::SendMessageW(window, kMsgClockText, reinterpret_cast<WPARAM>(text),
                   reinterpret_cast<LPARAM>(&fields));
  }
  {
    std::lock_guard server(state.serverTimeLock);
    ++state.serverTime;
  }
  // Tested for equality on the copy, so it holds for a single tick as the clock passes the clear
  // time.
  if (now == ClockTime{state.clearHour.load(), state.clearMinute.load(), state.clearSecond.load()}) {
    MainLog(u"AP自發清盤", u'M');
    // The reload belongs to the UI thread: the main window starts it.
    if (HWND window = state.mainWindow.load()) ::PostMessageW(window, kMsgClearTimeReload, 0, 0);
  }
}

namespace maintest {
void SetNowForTesting(std::function<std::int64_t()> now) { NowSource() = std::move(now); }
DWORD LastTickDueForTesting() { return g_lastTickDue.load(); }
void ResetMainStateForTesting() {
  MainProcessState& state = MainState();
  {
    std::lock_guard clock(state.clockLock);
    state.clock = ClockTime{};
    std::lock_guard server(state.serverTimeLock);
    state.serverTime = 0;
    state.serverTimeKnown = false;
  }
  state.clearHour = 8;
  state.clearMinute = 20;
  state.clearSecond = 0;
  state.securitiesTicks.clear();
  state.futuresTicks.clear();
  state.optionsTicks.clear();
  state.restartRequested = false;
  state.productReloadPending = false;
  state.orderBarOpen = false;
  state.searchEdit = nullptr;
  state.codeControl = nullptr;
  for (CString& text : state.orderTexts) text.Empty();
  // The session is stopped before its flag is cleared, so the next server time can start a new
  // one.
  StopBehaviorAnalysis();
  state.telemetryMade = false;
  g_lastTickDue = 0;
}
}  // namespace maintest
