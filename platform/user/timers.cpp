// Window and windowless timers. A timer belongs to the thread that set it;
// WM_TIMER is generated from the timer list when that thread's queue has
// nothing else to give, at most once per period, never queued up.
//
// A timer keeps its phase: the next expiry is a period after the one just
// delivered or, when the thread fell a whole period behind, the first of
// its phase after the delivery. The periods it missed get no tick of their
// own, and a thread that was held up does not shift its timers against the
// clock and each other. Timers of one thread with the same period share
// their expiries where that costs little (see SharedDueLocked): every
// skinned dialog runs its own short tick, and a thread woken once for all
// of them instead of once for each stays idle in between.
#include "platform/user/timers.h"

#include "platform/base/lasterror.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

// The expiry for `self` at `due` or, when timers of the queue with the same
// period expire within the share window after `due`, the latest of those
// expiries: from then on they fall due together. Taking the latest, not the
// nearest, lets groups of timers that already share their expiries merge.
std::uint64_t SharedDueLocked(const Queue& q, const Timer* self, UINT period, std::uint64_t due) {
  if (period == 0) return due;
  std::uint64_t wait = 0;
  for (const Timer& t : q.timers) {
    if (&t == self || t.period != period) continue;
    // The other timer's first expiry at or after `due`: t.due plus or minus
    // whole periods.
    const std::uint64_t until = t.due >= due ? (t.due - due) % period : (period - (due - t.due) % period) % period;
    if (until <= kTimerShareWindowMs) wait = std::max(wait, until);
  }
  return due + wait;
}

// Whether a GetMessage/PeekMessage window filter lets the timer's WM_TIMER through.
bool PassesFilterLocked(const Timer& t, HWND filter) {
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return !t.hwnd;
  if (!filter || t.hwnd == filter) return true;
  for (auto w = FindLocked(t.hwnd); w && w->parent; w = FindLocked(w->parent))
    if (w->parent == filter) return true;
  return false;
}

}  // namespace

bool NextDueTimerLocked(Queue& q, HWND filter, std::uint64_t now, MSG& out, bool remove) {
  Timer* best = nullptr;
  for (auto& t : q.timers) {
    if (t.due > now) continue;
    if (!PassesFilterLocked(t, filter)) continue;
    if (!best || t.due < best->due) best = &t;
  }
  if (!best) return false;
  out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now),
            {0, 0}};
  if (remove) {
    std::uint64_t next = best->due + best->period;
    if (next <= now) next += ((now - next) / best->period + 1) * best->period;
    best->due = SharedDueLocked(q, best, best->period, next);
  }
  return true;
}

std::uint64_t EarliestTimerLocked(const Queue& q) {
  std::uint64_t due = UINT64_MAX;
  for (auto& t : q.timers) due = std::min(due, t.due);
  return due;
}

std::uint64_t EarliestTimerLocked(const Queue& q, HWND filter) {
  std::uint64_t due = UINT64_MAX;
  for (auto& t : q.timers)
    if (PassesFilterLocked(t, filter)) due = std::min(due, t.due);
  return due;
}

void KillWindowTimersLocked(Queue& q, HWND hwnd) {
  std::erase_if(q.timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

}  // namespace platform::user

using namespace platform::user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  auto q = ThisQueue();
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return 0;
  }
  auto& s = S();
  std::lock_guard lock(s.mu);
  if (hwnd) {
    auto w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // Timers are delivered on the thread that owns the window.
    if (w->threadId != q->threadId) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  if (elapseMs < USER_TIMER_MINIMUM) elapseMs = USER_TIMER_MINIMUM;
  if (elapseMs > USER_TIMER_MAXIMUM) elapseMs = USER_TIMER_MAXIMUM;
  const std::uint64_t now = NowMs();
  if (hwnd) {
    for (auto& t : q->timers) {
      if (t.hwnd == hwnd && t.id == id) {
        t.period = elapseMs;
        t.proc = proc;
        t.due = SharedDueLocked(*q, &t, elapseMs, now + elapseMs);
        return id ? id : 1;
      }
    }
    q->timers.push_back(Timer{hwnd, id, elapseMs, proc, SharedDueLocked(*q, nullptr, elapseMs, now + elapseMs)});
    return id ? id : 1;
  }
  if (id) {
    for (auto& t : q->timers) {
      if (!t.hwnd && t.id == id) {
        t.period = elapseMs;
        t.proc = proc;
        t.due = SharedDueLocked(*q, &t, elapseMs, now + elapseMs);
        return id;
      }
    }
  }
  // A fresh id for a windowless timer, unique across the process's threads.
  UINT_PTR newId;
  for (;;) {
    newId = s.nextTimerId++;
    if (s.nextTimerId == 0 || s.nextTimerId > 0xFFFFFF) s.nextTimerId = 0x7F00;
    bool used = false;
    for (auto& [tid, other] : s.queues)
      for (auto& t : other->timers)
        if (!t.hwnd && t.id == newId) used = true;
    if (!used) break;
  }
  q->timers.push_back(Timer{nullptr, newId, elapseMs, proc, SharedDueLocked(*q, nullptr, elapseMs, now + elapseMs)});
  return newId;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto q = ThisQueue();
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  std::lock_guard lock(S().mu);
  if (hwnd && !FindLocked(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const auto before = q->timers.size();
  std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (q->timers.size() == before) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A WM_TIMER of this timer that was posted but not yet retrieved goes too.
  std::erase_if(q->posted, [&](const QueuedMessage& m) {
    return m.msg.message == WM_TIMER && m.msg.hwnd == hwnd && m.msg.wParam == id;
  });
  return TRUE;
}
