/*
 * Runs multimedia timers on one scheduler that is created on first use and never destroyed.
 * timeSetEvent turns its arguments into a closure, which either sets an event or calls the
 * callback, and queues it under a fresh id; timeKillEvent cancels by that id. The period calls
 * only check their argument against the accepted delay range and change no state.
 */
#include "platform/base/mmtimer.h"

#include <atomic>

#include "platform/base/sync.h"
#include "platform/base/timer_scheduler.h"

namespace {

constexpr UINT kMinDelay = 1;
constexpr UINT kMaxDelay = 1000000;

platform::TimerScheduler& Scheduler() {
  static auto* scheduler = new platform::TimerScheduler("mm timer");
  return *scheduler;
}

// Ids count up and skip 0; a killed id is not handed out again for a long
// time, so a late timeKillEvent with an old id cannot kill a new timer.
std::atomic<UINT> g_nextId{1};

UINT NextId() {
  UINT id = g_nextId.fetch_add(1);
  while (id == 0) id = g_nextId.fetch_add(1);
  return id;
}

}  // namespace

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (!callback || delay < kMinDelay || delay > kMaxDelay || (flags & TIME_CALLBACK_EVENT_PULSE))
    return 0;
  const UINT id = NextId();
  const bool periodic = (flags & TIME_PERIODIC) != 0;
  platform::TimerScheduler::Callback run;
  if (flags & TIME_CALLBACK_EVENT_SET) {
    // In this mode the callback argument carries an event handle, so it must not be called, and
    // `user` is not used.
    HANDLE event = reinterpret_cast<HANDLE>(callback);
    run = [event] { SetEvent(event); };
  } else {
    run = [callback, id, user] { callback(id, 0, user, 0, 0); };
  }
  const std::chrono::milliseconds ms(delay);
  // A zero period marks a one-shot timer; a periodic one repeats at its first delay.
  Scheduler().Add(id, ms, periodic ? ms : std::chrono::milliseconds(0), std::move(run));
  return id;
}

MMRESULT timeKillEvent(UINT timerId) {
  if (timerId == 0) return MMSYSERR_INVALPARAM;
  const auto result = Scheduler().Cancel(timerId, true);
  return result == platform::TimerScheduler::CancelResult::kNotFound ? MMSYSERR_INVALPARAM
                                                                      : MMSYSERR_NOERROR;
}

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
  if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = kMinDelay;
  caps->wPeriodMax = kMaxDelay;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
  return period >= kMinDelay && period <= kMaxDelay ? TIMERR_NOERROR : TIMERR_NOCANDO;
}

MMRESULT timeEndPeriod(UINT period) { return timeBeginPeriod(period); }
