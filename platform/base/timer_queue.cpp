/*
 * Puts the timer queue calls on top of TimerScheduler, with one scheduler inside each queue
 * object. Creating a timer registers an object that shares ownership of its queue, and the value
 * of the timer's handle becomes its key in the scheduler. Changes and deletes find the object
 * again through that handle and meet at its changeLock, so a late change cannot revive a timer
 * that is being deleted. A delete therefore marks the object first and cancels in the scheduler
 * afterwards.
 */
#include "platform/base/timer_queue.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/base/kernel_object.h"
#include "platform/base/lasterror.h"
#include "platform/base/sync.h"
#include "platform/base/timer_scheduler.h"

namespace platform {
namespace {

class TimerQueueObject final : public KernelObject {
 public:
  TimerScheduler scheduler{"timer queue"};
  // Guards `timers` alone; the scheduler has its own lock.
  std::mutex lock;
  std::vector<HANDLE> timers;  // handles of the timers still to be deleted
};

class QueueTimerObject final : public KernelObject {
 public:
  QueueTimerObject(std::shared_ptr<TimerQueueObject> owner, WAITORTIMERCALLBACK cb, PVOID param)
      : queue(std::move(owner)), callback(cb), parameter(param) {}
  // Shared, so the scheduler outlives the queue's handle for as long as a call still holds one of
  // its timers.
  const std::shared_ptr<TimerQueueObject> queue;
  const WAITORTIMERCALLBACK callback;
  const PVOID parameter;
  // Held while the timer is changed. Set, under it, once a delete started:
  // a change that found the timer just before must not arm it again.
  std::mutex changeLock;
  bool deleting = false;
};

std::atomic<void (*)()> g_changeHook{nullptr};

// Marks the timer as going away. After this returns no change re-arms it.
void MarkDeleting(QueueTimerObject& object) {
  std::lock_guard guard(object.changeLock);
  object.deleting = true;
}

// The pointer is leaked on purpose: no static destructor takes the queue away from code that still
// uses timers during the exit.
std::shared_ptr<TimerQueueObject> DefaultQueue() {
  static auto* queue = new std::shared_ptr<TimerQueueObject>(std::make_shared<TimerQueueObject>());
  return *queue;
}

// Null handle: the default queue. A handle that is not a queue gives a null pointer, which callers
// must tell apart from that.
std::shared_ptr<TimerQueueObject> QueueOf(HANDLE handle) {
  return handle ? LookupHandleAs<TimerQueueObject>(handle) : DefaultQueue();
}

// A timer is found only together with its own queue. An invalid queue handle gives null here,
// which matches no timer, since none is created without a queue.
std::shared_ptr<QueueTimerObject> FindTimer(HANDLE timerQueue, HANDLE timer) {
  auto object = LookupHandleAs<QueueTimerObject>(timer);
  if (!object || object->queue != QueueOf(timerQueue)) return nullptr;
  return object;
}

std::uint64_t TimerKey(HANDLE timer) { return reinterpret_cast<std::uintptr_t>(timer); }

// The lambda copies the function and its parameter instead of referring to the object, so a
// callback still running after the delete does not depend on the object's lifetime.
void Arm(HANDLE timer, const QueueTimerObject& object, DWORD dueTime, DWORD period) {
  auto callback = object.callback;
  auto parameter = object.parameter;
  object.queue->scheduler.Add(TimerKey(timer), std::chrono::milliseconds(dueTime),
                              std::chrono::milliseconds(period),
                              [callback, parameter] { callback(parameter, TRUE); });
}

// An event handle given as completion event is set once no callback runs.
std::function<void()> SignalLater(HANDLE event) {
  if (!event || event == INVALID_HANDLE_VALUE) return {};
  return [event] { SetEvent(event); };
}

}  // namespace

void SetTimerChangeHookForTesting(void (*hook)()) { g_changeHook = hook; }

}  // namespace platform

using platform::TimerScheduler;

HANDLE CreateTimerQueue() {
  return platform::RegisterHandle(std::make_shared<platform::TimerQueueObject>());
}

BOOL CreateTimerQueueTimer(PHANDLE newTimer, HANDLE timerQueue, WAITORTIMERCALLBACK callback,
                           PVOID parameter, DWORD dueTime, DWORD period, ULONG flags) {
  if (!newTimer || !callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto queue = platform::QueueOf(timerQueue);
  if (!queue) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // With a due time of 100 and a period of 50 the calls fall due at 100, 150, 200 ms and so on;
  // this flag leaves just the one at 100.
  if (flags & WT_EXECUTEONLYONCE) period = 0;
  auto object = std::make_shared<platform::QueueTimerObject>(queue, callback, parameter);
  HANDLE timer = platform::RegisterHandle(object);
  {
    std::lock_guard guard(queue->lock);
    queue->timers.push_back(timer);
  }
  // Stored before the first tick, so a callback may already use it.
  *newTimer = timer;
  platform::Arm(timer, *object, dueTime, period);
  return TRUE;
}

BOOL ChangeTimerQueueTimer(HANDLE timerQueue, HANDLE timer, ULONG dueTime, ULONG period) {
  auto object = platform::FindTimer(timerQueue, timer);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (auto hook = platform::g_changeHook.load()) hook();
  std::lock_guard guard(object->changeLock);
  if (object->deleting) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The scheduler drops a one-shot timer before it runs the callback, so Change no longer finds
  // it. Holding changeLock across both calls keeps a delete from slipping in between.
  if (!object->queue->scheduler.Change(platform::TimerKey(timer), std::chrono::milliseconds(dueTime),
                                       std::chrono::milliseconds(period))) {
    // A one-shot timer that already fired is armed again.
    platform::Arm(timer, *object, dueTime, period);
  }
  return TRUE;
}

BOOL DeleteTimerQueueTimer(HANDLE timerQueue, HANDLE timer, HANDLE completionEvent) {
  auto object = platform::FindTimer(timerQueue, timer);
  if (!object || !platform::UnregisterHandle(timer)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Waits for a change already under way, whose arming the Cancel below then removes; a later
  // change sees the mark and fails.
  platform::MarkDeleting(*object);
  {
    std::lock_guard guard(object->queue->lock);
    std::erase(object->queue->timers, timer);
  }
  const bool wait = completionEvent == INVALID_HANDLE_VALUE;
  const auto result = object->queue->scheduler.Cancel(platform::TimerKey(timer), wait,
                                                      platform::SignalLater(completionEvent));
  // Still running, either because the caller did not ask to wait or because it is that very
  // callback. With an event the scheduler thread signals it later, so the call counts as a
  // success.
  if (result == TimerScheduler::CancelResult::kRunning) {
    if (!completionEvent) {
      SetLastError(ERROR_IO_PENDING);
      return FALSE;
    }
    return TRUE;
  }
  // Nothing was running, so the scheduler dropped the function from SignalLater uncalled and the
  // event has to be set here.
  if (completionEvent && completionEvent != INVALID_HANDLE_VALUE) SetEvent(completionEvent);
  return TRUE;
}

BOOL DeleteTimerQueueEx(HANDLE timerQueue, HANDLE completionEvent) {
  // The default queue cannot be deleted: a null handle ends in ERROR_INVALID_HANDLE.
  auto queue = timerQueue ? platform::LookupHandleAs<platform::TimerQueueObject>(timerQueue)
                          : nullptr;
  if (!queue || !platform::UnregisterHandle(timerQueue)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::vector<HANDLE> timers;
  {
    std::lock_guard guard(queue->lock);
    timers.swap(queue->timers);
  }
  // Each timer is marked before CancelAll, or a concurrent change could arm one again after the
  // queue was emptied. The lookup must precede UnregisterHandle, and finds nothing for a timer
  // deleted meanwhile.
  for (HANDLE timer : timers) {
    if (auto object = platform::LookupHandleAs<platform::QueueTimerObject>(timer)) platform::MarkDeleting(*object);
    platform::UnregisterHandle(timer);
  }
  const bool wait = completionEvent == INVALID_HANDLE_VALUE;
  const bool idle = queue->scheduler.CancelAll(wait, platform::SignalLater(completionEvent));
  if (idle && completionEvent && completionEvent != INVALID_HANDLE_VALUE) SetEvent(completionEvent);
  return TRUE;
}

BOOL DeleteTimerQueue(HANDLE timerQueue) { return DeleteTimerQueueEx(timerQueue, nullptr); }
