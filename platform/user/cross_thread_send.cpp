// Sends across threads: a send to a window of another thread waits while
// that thread handles it, and each thread handles the sends made to it
// whenever it looks at its queue or waits for a reply of its own.
#include "platform/user/message_queue.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

#include "platform/base/lasterror.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

void PushSentLocked(Queue& q, std::shared_ptr<SentMessage> sm) {
  q.sent.push_back(std::move(sm));
  q.sentPending.store(true, std::memory_order_release);
  WakeLocked(q, QS_SENDMESSAGE);
}

void ProcessPendingSends(const std::shared_ptr<Queue>& q) {
  auto& s = S();
  if (!q->sentPending.load(std::memory_order_acquire)) return;
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard lock(s.mu);
      if (q->sent.empty()) {
        q->sentPending.store(false, std::memory_order_relaxed);
        return;
      }
      sm = q->sent.front();
      q->sent.pop_front();
      sm->started = true;
    }
    q->replyStack.push_back(sm);
    LRESULT result = 0;
    bool failed = false;
    if (sm->call) {
      result = sm->call();
    } else if (IsWindow(sm->hwnd)) {
      result = CallProc(sm->hwnd, sm->msg, sm->wParam, sm->lParam);
    } else {
      failed = true;
    }
    q->replyStack.pop_back();
    // What the record holds goes outside the lock: a call's captures may
    // take it as they go.
    const std::function<LRESULT()> call = std::exchange(sm->call, nullptr);
    std::shared_ptr<Queue> sender;
    {
      std::lock_guard lock(s.mu);
      if (!sm->done) {
        sm->result = result;
        sm->failed = failed;
        sm->done = true;
      }
      sender = std::move(sm->sender);
      // Let go before the sender can see `done`: it then finds the record
      // its own, to keep for its next send.
      sm.reset();
    }
    // Woken once the lock is let go: woken under it, the sender would
    // find the lock still held and sleep a second time on it. Its wait
    // reads `done` under the lock and sleeps on the wake word, so a wake
    // that comes after the unlock is not lost.
    if (sender) sender->wake.notify_all();
  }
}

namespace {

// The record of a send across threads, taken from what the sending thread
// kept of its last one and kept again when nobody else holds it: a thread
// that sends on a schedule (the clock's tick every second) does not
// allocate a record each time. A send made while another waits (a
// handler's, served meanwhile) finds none kept and makes its own.
class SentRecord {
 public:
  explicit SentRecord(Queue& sender) : sender_(sender), sm_(std::move(sender.spareSent)) {
    if (!sm_) sm_ = std::make_shared<SentMessage>();
  }
  ~SentRecord() {
    // Still held elsewhere: a receiver that has not let go of a send it
    // started (one this thread gave up waiting for, or one it answered
    // early with ReplyMessage). Its decrement released what it did with
    // the record; the fence orders that before this thread's next writes.
    if (sm_.use_count() != 1) return;
    std::atomic_thread_fence(std::memory_order_acquire);
    *sm_ = SentMessage{};  // also lets go of the sender's queue
    sender_.spareSent = std::move(sm_);
  }
  SentRecord(const SentRecord&) = delete;
  SentRecord& operator=(const SentRecord&) = delete;
  const std::shared_ptr<SentMessage>& get() const { return sm_; }

 private:
  Queue& sender_;
  std::shared_ptr<SentMessage> sm_;
};

// Sends to a window of another thread and waits, serving sends made to this
// thread meanwhile (unless SMTO_BLOCK). False on time-out, a hung target
// (SMTO_ABORTIFHUNG) or a window/thread that went away.
bool SendAcross(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::function<LRESULT()> call,
                UINT flags, UINT timeoutMs, LRESULT* result) {
  auto& s = S();
  const auto& me = ThisQueue();
  if (!me) {
    SetNoQueueError();
    return false;
  }
  const SentRecord record(*me);
  const std::shared_ptr<SentMessage>& sm = record.get();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  sm->call = std::move(call);
  sm->sender = me;
  std::shared_ptr<Queue> target;
  {
    std::lock_guard lock(s.mu);
    auto w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    target = QueueOfLocked(w->threadId);
    if (!target || !target->alive) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    if ((flags & SMTO_ABORTIFHUNG) && !target->waitingForMessages &&
        RealMs() - target->lastCheckRealMs > 5000) {
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
    PushSentLocked(*target, sm);
  }
  WakeWaitersIfNeeded(target);
  const bool timed = timeoutMs != INFINITE;
  // Real time, whatever the program's clock (clock.h): the time-out bounds
  // how long another thread takes to answer, as a socket time-out bounds a
  // peer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timed ? timeoutMs : 0);
  std::unique_lock lock(s.mu);
  me->waitingForMessages = true;
  while (!sm->done) {
    if (!(flags & SMTO_BLOCK) && !me->sent.empty()) {
      lock.unlock();
      ProcessPendingSends(me);
      lock.lock();
      continue;
    }
    if (timed) {
      if (me->wake.wait_until(lock, deadline) == std::cv_status::timeout && !sm->done) {
        if (!sm->started) std::erase(target->sent, sm);
        sm->abandoned = true;
        me->waitingForMessages = false;
        SetLastError(ERROR_TIMEOUT);
        return false;
      }
    } else {
      me->wake.wait(lock);
    }
  }
  me->waitingForMessages = false;
  if (sm->failed) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (result) *result = sm->result;
  return true;
}

}  // namespace

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const std::shared_ptr<Window> w = Get(hwnd);
  if (!w) return 0;
  if (IsOwnThread(*w)) return CallProc(hwnd, msg, wParam, lParam);
  LRESULT r = 0;
  SendAcross(hwnd, msg, wParam, lParam, nullptr, SMTO_NORMAL, INFINITE, &r);
  return r;
}

LRESULT RunOnWindowThread(HWND hwnd, const std::function<LRESULT()>& fn, bool* ok) {
  std::shared_ptr<Window> w;
  {
    std::lock_guard lock(S().mu);
    w = FindLocked(hwnd);
  }
  if (!w) {
    if (ok) *ok = false;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (IsOwnThread(*w)) {
    if (ok) *ok = true;
    return fn();
  }
  LRESULT r = 0;
  const bool sent = SendAcross(hwnd, WM_NULL, 0, 0, fn, SMTO_NORMAL, INFINITE, &r);
  if (ok) *ok = sent;
  return r;
}

}  // namespace platform::user

using namespace platform::user;

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    DWORD_PTR r = 0;
    SendMessageTimeoutW(hwnd, msg, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG, 5000, &r);
    return static_cast<LRESULT>(r);
  }
  return Send(hwnd, msg, wParam, lParam);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result) {
  if (hwnd == HWND_BROADCAST) {
    // The result is the first answer that is not 0: a message that one
    // window of the user's takes (answers 1) and every other one ignores
    // (answers 0) tells the sender that it was taken, whatever the order
    // the windows answered in.
    LRESULT taken = 0;
    for (HWND h : BroadcastTargets()) {
      LRESULT r = 0;
      std::shared_ptr<Window> w;
      {
        std::lock_guard lock(S().mu);
        w = FindLocked(h);
      }
      if (!w) continue;
      if (IsOwnThread(*w)) {
        r = CallProc(h, msg, wParam, lParam);
      } else if (!SendAcross(h, msg, wParam, lParam, nullptr, flags, timeoutMs, &r)) {
        continue;
      }
      if (!taken) taken = r;
    }
    if (IsRegisteredMessage(msg)) {
      DWORD_PTR remote = 0;
      if (BroadcastToOtherProcesses(msg, wParam, lParam, true, flags, timeoutMs, &remote) && !taken)
        taken = static_cast<LRESULT>(remote);
    }
    if (result) *result = static_cast<DWORD_PTR>(taken);
    return TRUE;
  }
  const std::shared_ptr<Window> w = Get(hwnd);
  if (!w) return 0;
  LRESULT r = 0;
  if (IsOwnThread(*w)) {
    r = CallProc(hwnd, msg, wParam, lParam);
  } else if (!SendAcross(hwnd, msg, wParam, lParam, nullptr, flags, timeoutMs, &r)) {
    return 0;
  }
  if (result) *result = static_cast<DWORD_PTR>(r);
  return TRUE;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : BroadcastTargets()) SendNotifyMessageW(h, msg, wParam, lParam);
    return TRUE;
  }
  std::shared_ptr<Window> w;
  std::shared_ptr<Queue> q;
  {
    std::lock_guard lock(S().mu);
    w = FindLocked(hwnd);
    if (w) q = QueueOfLocked(w->threadId);
  }
  if (!w || !q) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (IsOwnThread(*w)) {
    CallProc(hwnd, msg, wParam, lParam);
    return TRUE;
  }
  auto sm = std::make_shared<SentMessage>();
  sm->hwnd = hwnd;
  sm->msg = msg;
  sm->wParam = wParam;
  sm->lParam = lParam;
  {
    std::lock_guard lock(S().mu);
    PushSentLocked(*q, sm);
  }
  WakeWaitersIfNeeded(q);
  return TRUE;
}

BOOL InSendMessage() {
  const auto& q = ThisQueue();
  return (q && !q->replyStack.empty() && q->replyStack.back()->sender) ? TRUE : FALSE;
}

DWORD InSendMessageEx(LPVOID) {
  const auto& q = ThisQueue();
  if (!q || q->replyStack.empty()) return ISMEX_NOSEND;
  auto& top = q->replyStack.back();
  DWORD r = top->sender ? ISMEX_SEND : ISMEX_NOTIFY;
  std::lock_guard lock(S().mu);
  if (top->done) r |= ISMEX_REPLIED;
  return r;
}

BOOL ReplyMessage(LRESULT result) {
  const auto& q = ThisQueue();
  if (!q || q->replyStack.empty()) return FALSE;
  const std::shared_ptr<SentMessage> top = q->replyStack.back();
  {
    std::lock_guard lock(S().mu);
    if (top->done || !top->sender) return FALSE;
    top->result = result;
    top->done = true;
  }
  // After the unlock, as in ProcessPendingSends.
  top->sender->wake.notify_all();
  return TRUE;
}
