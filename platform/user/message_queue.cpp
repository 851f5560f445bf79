// Per-thread message queues: posting, retrieval with filters, generated
// WM_PAINT / WM_TIMER, dispatch, and waits that wake for messages. Sends
// across threads are in cross_thread_send.cpp.
#include "platform/user/message_queue.h"

#include <time.h>

#include <chrono>

#include "platform/base/clock.h"
#include "platform/base/lasterror.h"
#include "platform/user/backend.h"
#include "platform/user/input.h"
#include "platform/user/queued_pointer_input.h"
#include "platform/user/user_internal.h"
#include "platform/user/wait_source_round.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {

// A thread's windows go away with the thread, without messages: nothing of
// the thread is left to handle them.
void DropThreadState(const std::shared_ptr<Queue>& q) {
  std::vector<HWND> topLevels;
  std::vector<std::pair<HWND, void*>> slots;
  {
    auto& s = S();
    std::lock_guard lock(s.mu);
    q->alive = false;
    for (auto& sm : q->sent) {
      sm->done = true;
      sm->failed = true;
      if (sm->sender) sm->sender->wake.notify_all();
    }
    q->sent.clear();
    q->posted.clear();
    q->input.clear();
    q->pointerEvents = 0;
    q->timers.clear();
    q->paintWindows.clear();
    std::vector<HWND> mine;
    for (auto& [h, w] : s.windows)
      if (w->threadId == q->threadId && !w->destroyed) mine.push_back(h);
    for (HWND h : mine) {
      auto w = s.windows[h];
      if (!w->parent && !w->messageOnly) topLevels.push_back(h);
      if (w->drawingSlot) slots.emplace_back(h, w->drawingSlot);
      w->destroyed = true;
    }
    for (HWND h : mine) {
      auto w = s.windows[h];
      if (w->parent) {
        auto pit = s.windows.find(w->parent);
        if (pit != s.windows.end()) std::erase(pit->second->children, h);
      }
      std::erase(s.topLevels, h);
      if (s.active == h) s.active = nullptr;
      if (s.focus == h) s.focus = nullptr;
      if (s.capture == h) s.capture = nullptr;
      s.windows.erase(h);
    }
    s.queues.erase(q->threadId);
  }
  for (auto& [h, slot] : slots) RunDrawingSlotCleanup(h, slot);
  for (HWND h : topLevels) {
    InputWindowDestroyed(h);
    NotifyTopLevelDestroyed(h);
  }
}

// Set when the thread's queue is being dropped. A plain bool has no
// destructor, so exit handlers that run after the thread's other thread_local
// objects are gone (atexit, static destructors, later thread_local
// destructors) can still read it and find that there is no queue any more.
// These are reached on every pass of a message loop: initial-exec, so that
// reaching them is an offset from the thread pointer and not a call into the
// dynamic loader (the library is loaded with the program, never opened
// later).
[[gnu::tls_model("initial-exec")]] thread_local bool t_queueGone = false;
// The queue once made, for the passes: a plain pointer needs no check on
// first use. The holder below has a destructor, and the compiler reaches
// such a thread_local through a guard of its own, which it looks up through
// the dynamic loader whatever model the variable asks for.
[[gnu::tls_model("initial-exec")]] thread_local const std::shared_ptr<Queue>* t_queueMade = nullptr;

struct QueueHolder {
  std::shared_ptr<Queue> queue;
  ~QueueHolder() {
    t_queueGone = true;
    t_queueMade = nullptr;
    if (queue) DropThreadState(queue);
  }
};
[[gnu::tls_model("initial-exec")]] thread_local QueueHolder t_queue;

bool MatchesFilterLocked(const MSG& m, HWND filter, UINT min, UINT max) {
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
    if (m.hwnd) return false;
  } else if (filter) {
    if (m.hwnd != filter) {
      auto w = FindLocked(m.hwnd);
      bool child = false;
      while (w && w->parent) {
        if (w->parent == filter) {
          child = true;
          break;
        }
        w = FindLocked(w->parent);
      }
      if (!child) return false;
    }
  }
  if (min || max) {
    if (min <= max) {
      if (m.message < min || m.message > max) return false;
    } else if (m.message < min && m.message > max) {
      return false;
    }
  }
  return true;
}

// Whether a press of the key `vk` waits in the input queue ahead of `at`.
bool KeyPressQueuedBefore(const std::deque<QueuedMessage>& input, std::deque<QueuedMessage>::const_iterator at,
                          WPARAM vk) {
  for (auto it = input.begin(); it != at; ++it) {
    const MSG& m = it->msg;
    if ((m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m.wParam == vk) return true;
  }
  return false;
}

bool RangeHas(UINT msg, UINT min, UINT max) {
  if (!min && !max) return true;
  if (min <= max) return msg >= min && msg <= max;
  return msg >= min || msg <= max;
}

void FillTimeAndPos(MSG& m) {
  m.time = static_cast<DWORD>(NowMs());
  POINT pt{0, 0};
  GetCursorPos(&pt);
  m.pt = pt;
}

// One pass over the queue. `remove` as PM_REMOVE; `qs` the PM_QS_ mask (0 =
// everything). `lock` (on State::mu, not held on entry) is held when the
// pass returns false, so that a caller that goes to sleep decides it on what
// this pass saw; `now` is then the window clock the pass read.
bool PeekCore(const std::shared_ptr<Queue>& q, MSG* out, HWND filter, UINT min, UINT max, bool remove,
              UINT qs, std::unique_lock<std::mutex>& lock, std::uint64_t& now) {
  const bool wantSent = !qs || (qs & QS_SENDMESSAGE);
  const bool wantPosted = !qs || (qs & QS_POSTMESSAGE);
  const bool wantInput = !qs || (qs & QS_INPUT);
  const bool wantPaint = !qs || (qs & QS_PAINT);
  const bool wantTimer = !qs || (qs & QS_TIMER);
  // The flag is looked at here, so that a pass with no send waiting (most
  // of them) does not call out for it.
  if (wantSent && q->sentPending.load(std::memory_order_acquire)) ProcessPendingSends(q);
  RunWaitStepHook(kWaitStepSendsLooked);
  if (ThreadHasWaitSources()) {
    WaitSourceRound lookOnly(nullptr);
  }
  lock.lock();
  // One reading of the clock serves the whole pass.
  const std::uint64_t real = RealMs();
  q->lastCheckRealMs = real;
  now = NowMsAt(real);
  q->newBits = 0;
  // The first pointer event still to route that the pass came to: routed
  // then, as its thread comes to it, after the input before it was taken.
  std::shared_ptr<const PointerEvent> unrouted;
  auto take = [&](std::deque<QueuedMessage>& d) -> bool {
    for (auto it = d.begin(); it != d.end();) {
      // Nothing that came after it overtakes it (nor, while its thread
      // routes one, any other: a message loop in one of the routing's
      // handlers leaves them for later).
      if (it->pointer) {
        if (!q->routingPointer) unrouted = it->pointer;
        return false;
      }
      const MSG m = RoutedInputLocked(*it, q->threadId);
      // Dropped whatever the filter: it is no message of any window. A
      // release whose press still waits ahead of it goes where that press
      // goes.
      if (&d == &q->input && IsStrayKeyReleaseLocked(m) && !KeyPressQueuedBefore(d, it, m.wParam)) {
        ApplyKeyMessageLocked(m);
        it = d.erase(it);
        continue;
      }
      if (!MatchesFilterLocked(m, filter, min, max)) {
        ++it;
        continue;
      }
      *out = m;
      q->lastExtraInfo = it->extraInfo;
      if (remove) d.erase(it);
      q->lastMsg = *out;
      return true;
    }
    return false;
  };
  if (wantPosted && take(q->posted)) {
    lock.unlock();
    return true;
  }
  if (wantPosted && q->quit) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0, 0, {0, 0}};
    out->time = static_cast<DWORD>(now);
    if (remove) q->quit = false;
    q->lastMsg = *out;
    lock.unlock();
    return true;
  }
  if (wantInput && take(q->input)) {
    if (remove) ApplyKeyMessageLocked(*out);
    lock.unlock();
    return true;
  }
  if (unrouted) {
    lock.unlock();
    RouteQueuedPointerEvent(q, unrouted);
    return PeekCore(q, out, filter, min, max, remove, qs, lock, now);
  }
  if (wantInput && RangeHas(WM_MOUSEHOVER, min, max)) {
    MSG hover{};
    if (HoverDueLocked(q->threadId, now, hover) && MatchesFilterLocked(hover, filter, min, max)) {
      *out = hover;
      q->lastMsg = *out;
      lock.unlock();
      return true;
    }
  }
  if (wantPaint && RangeHas(WM_PAINT, min, max)) {
    HWND paint = nullptr;
    if (FindPaintWindowLocked(*q, filter, paint)) {
      *out = MSG{paint, WM_PAINT, 0, 0, static_cast<DWORD>(now), {0, 0}};
      q->lastMsg = *out;
      lock.unlock();
      return true;
    }
  }
  if (wantTimer && RangeHas(WM_TIMER, min, max)) {
    if (NextDueTimerLocked(*q, filter, now, *out, remove)) {
      q->lastMsg = *out;
      lock.unlock();
      return true;
    }
  }
  return false;
}

// How long a thread waiting for messages may sleep before a timer or a hover
// becomes due (real milliseconds; INFINITE when nothing is scheduled). With a
// GetMessage filter, only what the filter lets through counts: a due timer
// the caller will not take must not wake it over and over.
DWORD SleepBudgetLocked(const Queue& q, std::uint64_t now, HWND filter = nullptr, UINT min = 0, UINT max = 0) {
  std::uint64_t due = RangeHas(WM_TIMER, min, max) ? EarliestTimerLocked(q, filter) : UINT64_MAX;
  if (RangeHas(WM_MOUSEHOVER, min, max)) due = std::min(due, HoverDeadlineLocked(q.threadId));
  if (due == UINT64_MAX) return INFINITE;
  if (due <= now) return 0;
  return static_cast<DWORD>(std::min<std::uint64_t>(due - now, 0x7FFFFFFF));
}

bool ValidFilterLocked(HWND filter) {
  if (!filter || filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return true;
  return FindLocked(filter) != nullptr;
}

bool ValidFilter(HWND filter) {
  // No window to look up: the loops of the program pass no filter, and
  // every pass comes here.
  if (!filter || filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return true;
  std::lock_guard lock(S().mu);
  return ValidFilterLocked(filter);
}

std::atomic<std::uint64_t> g_getMessageEmptyPasses{0};

}  // namespace

void SetNoQueueError() { SetLastError(ERROR_INVALID_THREAD_ID); }

std::atomic<WaitStepHook> g_waitStepHook{nullptr};

std::uint64_t GetMessageEmptyPasses() { return g_getMessageEmptyPasses.load(); }

std::uint64_t RealMs() {
  // The clock of std::chrono::steady_clock, read without the detour over
  // libstdc++: every pass of a message loop reads it once. Real time: it
  // tells how long a thread has not looked at its queue (a hung thread),
  // which a clock that runs fast must not make shorter.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

namespace {

// The first call of the thread, and every call once its queue is gone.
[[gnu::noinline]] const std::shared_ptr<Queue>& MakeThisQueue() {
  // Never destroyed: exit handlers may still ask after the statics are gone.
  static const auto* const kNone = new std::shared_ptr<Queue>;
  if (t_queueGone) return *kNone;
  if (!t_queue.queue) {
    auto q = std::make_shared<Queue>(CurrentThreadId());
    q->lastCheckRealMs = RealMs();
    std::lock_guard lock(S().mu);
    S().queues[q->threadId] = q;
    t_queue.queue = q;
  }
  t_queueMade = &t_queue.queue;
  return t_queue.queue;
}

}  // namespace

const std::shared_ptr<Queue>& ThisQueue() {
  if (const std::shared_ptr<Queue>* made = t_queueMade) return *made;
  return MakeThisQueue();
}

std::shared_ptr<Queue> QueueOfLocked(DWORD threadId) {
  auto& qs = S().queues;
  auto it = qs.find(threadId);
  return it == qs.end() ? nullptr : it->second;
}

UINT Queue::ContentBitsLocked() const {
  UINT bits = 0;
  if (!posted.empty() || quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (auto& m : input) bits |= m.kind;
  if (!sent.empty()) bits |= QS_SENDMESSAGE;
  HWND paint;
  if (FindPaintWindowLocked(*this, nullptr, paint)) bits |= QS_PAINT;
  if (EarliestTimerLocked(*this) <= NowMs()) bits |= QS_TIMER;
  return bits;
}

bool Queue::IsSignaledLocked(DWORD) const {
  std::lock_guard lock(S().mu);
  if (!alive) return false;
  UINT bits = waitInputAvailable ? ContentBitsLocked() : newBits;
  if (EarliestTimerLocked(*this) <= NowMs()) bits |= QS_TIMER;
  if (!sent.empty()) bits |= QS_SENDMESSAGE;
  return (bits & waitMask) != 0;
}

void WakeLocked(Queue& q, UINT bits) {
  q.newBits |= bits;
  q.wake.notify_all();
}

void WakeWaitersIfNeeded(const std::shared_ptr<Queue>& q) {
  if (q && q->inMsgWait.load()) {
    // Taking the wait lock orders this change before the waiter's next check,
    // so the notification cannot fall between its check and its sleep.
    { std::lock_guard sync(WaitLock()); }
    NotifyWaiters();
  }
}

void PostLocked(Queue& q, const MSG& msg, UINT kind, bool front) {
  auto& d = (kind == QS_POSTMESSAGE) ? q.posted : q.input;
  if (front)
    d.push_front(QueuedMessage{msg, kind});
  else
    d.push_back(QueuedMessage{msg, kind});
  WakeLocked(q, kind == QS_POSTMESSAGE ? (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE) : kind);
}

void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT kind, ULONG_PTR extraInfo,
               const InputRoute& route) {
  MSG m{hwnd, msg, wParam, lParam, 0, {0, 0}};
  FillTimeAndPos(m);
  // Where the pointer was at the event, not where it went since: the event
  // may be routed a while after it came.
  if (route.kind == InputRoute::Kind::Pointer) m.pt = route.screen;
  std::shared_ptr<Queue> q;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w) return;
    q = QueueOfLocked(w->threadId);
    if (!q) return;
    QueuedMessage queued{m, kind, extraInfo, route};
    q->input.insert(InputInsertPointLocked(*q), std::move(queued));
    WakeLocked(*q, kind);
  }
  WakeWaitersIfNeeded(q);
}

std::vector<HWND> BroadcastTargets() {
  std::vector<HWND> out;
  std::lock_guard lock(S().mu);
  for (HWND h : S().topLevels) {
    auto w = FindLocked(h);
    if (w && !w->messageOnly) out.push_back(h);
  }
  return out;
}

}  // namespace platform::user

using namespace platform::user;

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageW(CurrentThreadId(), msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : BroadcastTargets()) PostMessageW(h, msg, wParam, lParam);
    if (IsRegisteredMessage(msg)) BroadcastToOtherProcesses(msg, wParam, lParam, false, 0, 0, nullptr);
    return TRUE;
  }
  MSG m{hwnd, msg, wParam, lParam, 0, {0, 0}};
  FillTimeAndPos(m);
  std::shared_ptr<Queue> q;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w || w->handle == S().desktop) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    q = QueueOfLocked(w->threadId);
    if (!q || !q->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    PostLocked(*q, m, QS_POSTMESSAGE);
  }
  WakeWaitersIfNeeded(q);
  return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (threadId == CurrentThreadId()) ThisQueue();
  MSG m{nullptr, msg, wParam, lParam, 0, {0, 0}};
  FillTimeAndPos(m);
  std::shared_ptr<Queue> q;
  {
    std::lock_guard lock(S().mu);
    q = QueueOfLocked(threadId);
    if (!q || !q->alive) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return FALSE;
    }
    PostLocked(*q, m, QS_POSTMESSAGE);
  }
  WakeWaitersIfNeeded(q);
  return TRUE;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!ValidFilter(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  const auto& q = ThisQueue();
  if (!q) {
    SetNoQueueError();
    return -1;
  }
  for (;;) {
    std::unique_lock lock(S().mu, std::defer_lock);
    std::uint64_t now = 0;
    if (PeekCore(q, msg, hwnd, filterMin, filterMax, true, 0, lock, now)) return msg->message != WM_QUIT;
    g_getMessageEmptyPasses.fetch_add(1);
    if (!ValidFilterLocked(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
    if (!ThreadHasWaitSources()) {
      // The pass found nothing under the lock still held: only a send that
      // came after its look at the sends, or a due time, can be missed by a
      // sleep decided now, and whatever arrives later wakes the sleep.
      if (!q->sent.empty() || PointerRoutingDueLocked(*q)) continue;
      const DWORD budget = SleepBudgetLocked(*q, now, hwnd, filterMin, filterMax);
      if (budget == 0) continue;
      ++q->idleWaits;
      q->waitingForMessages = true;
      q->wake.wait_for(lock, budget);
      q->waitingForMessages = false;
      continue;
    }
    // Sources are prepared and handed to the poller without the lock (they
    // run outside code), and dispatched after it is let go.
    lock.unlock();
    WaitSourceRound sources(q);
    std::unique_lock relock(S().mu);  // declared after the round: let go before it dispatches
    if (q->newBits || !q->sent.empty() || PointerRoutingDueLocked(*q) || sources.Ready()) continue;
    const DWORD budget = sources.Cap(SleepBudgetLocked(*q, NowMs(), hwnd, filterMin, filterMax));
    if (budget == 0) continue;
    ++q->idleWaits;
    q->waitingForMessages = true;
    q->wake.wait_for(relock, budget);
    q->waitingForMessages = false;
  }
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ValidFilter(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const auto& q = ThisQueue();
  if (!q) {
    SetNoQueueError();
    return FALSE;
  }
  std::unique_lock lock(S().mu, std::defer_lock);
  std::uint64_t now = 0;
  return PeekCore(q, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, removeFlags >> 16, lock, now)
             ? TRUE
             : FALSE;
}

BOOL WaitMessage() {
  const auto& q = ThisQueue();
  if (!q) {
    SetNoQueueError();
    return FALSE;
  }
  for (;;) {
    ProcessPendingSends(q);
    WaitSourceRound sources(q);
    std::unique_lock lock(S().mu);
    if (q->newBits & ~static_cast<UINT>(QS_SENDMESSAGE)) return TRUE;
    if (!q->sent.empty() || sources.Ready()) continue;
    const DWORD budget = SleepBudgetLocked(*q, NowMs());
    if (budget == 0) return TRUE;
    q->waitingForMessages = true;
    q->wake.wait_for(lock, sources.Cap(budget));
    q->waitingForMessages = false;
  }
}

void PostQuitMessage(int exitCode) {
  const auto& q = ThisQueue();
  if (!q) return;
  std::lock_guard lock(S().mu);
  q->quit = true;
  q->quitCode = exitCode;
  WakeLocked(*q, QS_POSTMESSAGE);
}

DWORD GetQueueStatus(UINT flags) {
  const auto& q = ThisQueue();
  if (!q) return 0;
  std::lock_guard lock(S().mu);
  const UINT now = q->ContentBitsLocked() & flags;
  const UINT fresh = q->newBits & flags;
  q->newBits &= ~flags;
  return static_cast<DWORD>(MAKELONG(fresh, now));
}

LPARAM GetMessageExtraInfo() {
  const auto& q = ThisQueue();
  if (!q) return 0;
  std::lock_guard lock(S().mu);
  return static_cast<LPARAM>(q->lastExtraInfo);
}

LPARAM SetMessageExtraInfo(LPARAM value) {
  const auto& q = ThisQueue();
  if (!q) return 0;
  std::lock_guard lock(S().mu);
  const auto old = static_cast<LPARAM>(q->lastExtraInfo);
  q->lastExtraInfo = static_cast<ULONG_PTR>(value);
  return old;
}

DWORD GetMessageTime() {
  const auto& q = ThisQueue();
  return q ? q->lastMsg.time : 0;
}

DWORD GetMessagePos() {
  const auto& q = ThisQueue();
  if (!q) return 0;
  const POINT pt = q->lastMsg.pt;
  return static_cast<DWORD>(MAKELONG(pt.x, pt.y));
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a TIMERPROC this thread registered is called: a posted WM_TIMER
    // with an arbitrary lParam must not become a call to an arbitrary address.
    const auto& q = ThisQueue();
    TIMERPROC proc = nullptr;
    if (q) {
      std::lock_guard lock(S().mu);
      for (auto& t : q->timers) {
        if (t.hwnd == msg->hwnd && t.id == msg->wParam &&
            reinterpret_cast<LPARAM>(t.proc) == msg->lParam) {
          proc = t.proc;
          break;
        }
      }
    }
    // The time the tick was taken from the queue, as GetMessageTime gives it.
    if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  std::shared_ptr<Window> w;
  {
    std::lock_guard lock(S().mu);
    w = FindLocked(msg->hwnd);
  }
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!IsOwnThread(*w)) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return 0;
  }
  return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
  if (count >= MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<platform::Waitable>> objects;
  objects.reserve(count + 1);
  for (DWORD i = 0; i < count; ++i) {
    auto o = platform::LookupHandleAs<platform::Waitable>(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(o));
  }
  const auto& q = ThisQueue();
  if (!q) {
    SetNoQueueError();
    return WAIT_FAILED;
  }
  {
    std::lock_guard lock(S().mu);
    q->waitMask = wakeMask;
    q->waitInputAvailable = (flags & MWMO_INPUTAVAILABLE) != 0;
  }
  q->inMsgWait = true;
  objects.push_back(q);
  const bool waitAll = (flags & MWMO_WAITALL) != 0;
  const auto start = platform::Clock::now();
  DWORD result;
  for (;;) {
    DWORD slice = milliseconds;
    if (milliseconds != INFINITE) {
      const auto spent = static_cast<DWORD>(
          std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::now() - start).count());
      slice = spent >= milliseconds ? 0 : milliseconds - spent;
    }
    // A ready source ends the wait early; its round dispatches and the wait
    // goes on. A wait for all objects does not take the source's signal (it
    // would have to be ready as well) and only stops at its time-outs.
    WaitSourceRound sources(q);
    std::vector<std::shared_ptr<platform::Waitable>> waitOn = objects;
    if (sources.Active() && !waitAll) waitOn.push_back(sources.ReadyObject());
    DWORD budget;
    {
      std::lock_guard lock(S().mu);
      budget = sources.Cap((wakeMask & QS_TIMER) ? SleepBudgetLocked(*q, NowMs()) : INFINITE);
    }
    const bool limitedByTimer = budget != INFINITE && (slice == INFINITE || budget < slice);
    result = platform::WaitForWaitables(waitOn, waitAll, limitedByTimer ? budget + 1 : slice);
    if (result == WAIT_OBJECT_0 + objects.size() && waitOn.size() > objects.size()) continue;
    if (result == WAIT_TIMEOUT && limitedByTimer) continue;
    break;
  }
  q->inMsgWait = false;
  {
    std::lock_guard lock(S().mu);
    q->waitMask = 0;
    q->waitInputAvailable = false;
  }
  return result;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask) {
  return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}
