#include "platform/base/threads.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <span>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/kernel_object.h"
#include "platform/base/lasterror.h"
#include "platform/base/sync.h"
#include "platform/base/utf.h"

namespace platform {

namespace {

const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

class ThreadObject final : public Waitable {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD id, bool suspended)
      : routine_(routine), parameter_(parameter), id_(id), suspendCount_(suspended ? 1 : 0) {}

  bool IsSignaledLocked(DWORD) const override { return finished_; }
  // Finished, or parked in a wait without a time limit.
  bool SettledLocked() const { return finished_ || ParkedLocked(); }
  void SetUnboundedWaitLocked(std::span<const std::shared_ptr<Waitable>> objects, bool waitAll) {
    waitObjects_ = objects;
    waitAll_ = waitAll;
  }

  DWORD id() const { return id_; }
  bool stopRequested() const { return stop_.load(std::memory_order_acquire); }

  void Run() {
    {
      std::unique_lock lock(gate_);
      wake_.wait(lock, [this] { return suspendCount_ == 0 || cancelled_; });
      if (cancelled_) {
        Finish(0);
        return;
      }
    }
    Finish(routine_(parameter_));
  }

  DWORD Resume() {
    std::lock_guard lock(gate_);
    const DWORD previous = suspendCount_;
    if (suspendCount_ > 0 && --suspendCount_ == 0) wake_.notify_all();
    return previous;
  }

  // Asks the thread to end; a thread that never started will not start.
  void RequestStop() {
    stop_.store(true, std::memory_order_release);
    std::lock_guard lock(gate_);
    if (suspendCount_ > 0) cancelled_ = true;
    wake_.notify_all();
  }

  // Returns true when stop was requested while sleeping.
  bool SleepFor(DWORD milliseconds) {
    std::unique_lock lock(gate_);
    auto stopped = [this] { return stop_.load(std::memory_order_acquire); };
    if (milliseconds == INFINITE) {
      wake_.wait(lock, stopped);
      return true;
    }
    return wake_.wait_until(lock, RealInstantAfter(milliseconds), stopped);
  }

  // Both under WaitLock().
  bool finishedLocked() const { return finished_; }
  DWORD exitCodeLocked() const { return finished_ ? exitCode_ : STILL_ACTIVE; }
  // The thread was terminated: its handle reports `code` whenever it ends,
  // and at once when `now` (it outlived the bounded wait).
  void MarkTerminatedLocked(DWORD code, bool now) {
    if (finished_) return;
    terminated_ = true;
    terminateCode_ = code;
    if (now) {
      finished_ = true;
      exitCode_ = code;
    }
  }

 private:
  // In a wait without a time limit that nothing can satisfy yet. A thread
  // whose event was set is not parked, though it may not have woken: it was
  // handed work that it has yet to do.
  bool ParkedLocked() const {
    if (waitObjects_.empty()) return false;
    const auto ready = [this](const std::shared_ptr<Waitable>& o) { return o->IsSignaledLocked(id_); };
    if (!waitAll_) return std::none_of(waitObjects_.begin(), waitObjects_.end(), ready);
    if (std::all_of(waitObjects_.begin(), waitObjects_.end(), ready)) return false;
    // As the waiting thread does: give back what the look reserved.
    for (const auto& o : waitObjects_) o->NotTakenLocked();
    return true;
  }

  void Finish(DWORD code) {
    {
      std::lock_guard lock(WaitLock());
      // As on Windows, the handle is signalled only after the thread's
      // mutexes are abandoned (thread-local destructors would come later).
      AbandonOwnedMutexesLocked();
      if (!finished_) {
        finished_ = true;
        exitCode_ = terminated_ ? terminateCode_ : code;
      }
    }
    NotifyWaiters();
  }

  const LPTHREAD_START_ROUTINE routine_;
  const LPVOID parameter_;
  const DWORD id_;
  std::atomic<bool> stop_{false};

  std::mutex gate_;
  std::condition_variable wake_;
  DWORD suspendCount_;
  bool cancelled_ = false;

  bool finished_ = false;
  // The objects of the wait without a time limit the thread is in, if any.
  std::span<const std::shared_ptr<Waitable>> waitObjects_;
  bool waitAll_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
  bool terminated_ = false;
  DWORD terminateCode_ = 0;
};

thread_local ThreadObject* t_currentThread = nullptr;

// Threads still running. Leaked, so a thread ending during process exit can
// still remove itself.
struct LiveThreads {
  std::mutex lock;
  std::vector<std::shared_ptr<ThreadObject>> threads;
};
LiveThreads& Live() {
  static auto* live = new LiveThreads;
  return *live;
}

// Set once the process exit has begun: from then on a thread that enters or
// leaves a wait without a time limit wakes the exit, which may be waiting
// for it (or, when it took an object another thread waits for, for that
// one).
std::atomic<bool> g_exiting{false};

// What the exit waits for: the thread's end, or its parking in a wait
// without a time limit, from which no stop request can call it back.
class ThreadSettled final : public Waitable {
 public:
  explicit ThreadSettled(std::shared_ptr<ThreadObject> thread) : thread_(std::move(thread)) {}
  bool IsSignaledLocked(DWORD) const override { return thread_->SettledLocked(); }

 private:
  const std::shared_ptr<ThreadObject> thread_;
};

// At process exit every thread still running is asked to stop and given a
// bounded time to do so; static objects are destroyed after that. A thread
// parked in a wait without a time limit (a worker waiting for its next task)
// is not waited for: waiting would only delay the exit by the whole bound.
// One whose wait was satisfied but that has not woken yet is waited for:
// it has a task to do.
struct ExitReaper {
  ~ExitReaper() {
    ReapThreads();
    std::vector<void (*)()> callbacks;
    {
      std::lock_guard guard(lock);
      callbacks.swap(afterThreads);
    }
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it) (*it)();
  }

  void ReapThreads() {
    std::vector<std::shared_ptr<ThreadObject>> threads;
    {
      std::lock_guard guard(Live().lock);
      threads = Live().threads;
    }
    g_exiting.store(true);
    for (auto& thread : threads) thread->RequestStop();
    const auto deadline = TerminateJoinDeadline();
    for (auto& thread : threads) {
      if (thread->id() == CurrentThreadId()) continue;
      const std::shared_ptr<Waitable> settled = std::make_shared<ThreadSettled>(thread);
      WaitForWaitablesUntil(std::span(&settled, 1), false, deadline);
    }
  }

  std::mutex lock;
  std::vector<void (*)()> afterThreads;  // RunAfterThreadsAtExit's callbacks
};

// Made by the first thread or the first exit callback, so that it is
// destroyed after everything made later.
ExitReaper& Reaper() {
  static ExitReaper reaper;
  return reaper;
}

void* ThreadEntry(void* argument) {
  std::shared_ptr<ThreadObject> self(std::move(*static_cast<std::shared_ptr<ThreadObject>*>(argument)));
  delete static_cast<std::shared_ptr<ThreadObject>*>(argument);
  AdoptThreadId(self->id());
  t_currentThread = self.get();
  self->Run();
  t_currentThread = nullptr;
  {
    std::lock_guard guard(Live().lock);
    std::erase(Live().threads, self);
  }
  return nullptr;
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle) {
  return LookupHandleAs<ThreadObject>(handle);
}

}  // namespace

bool StopRequested() { return t_currentThread && t_currentThread->stopRequested(); }

void RunAfterThreadsAtExit(void (*callback)()) {
  if (!callback) return;
  ExitReaper& reaper = Reaper();
  std::lock_guard guard(reaper.lock);
  reaper.afterThreads.push_back(callback);
}

bool RunAsBackgroundWorker() {
  const sched_param param{};
  return pthread_setschedparam(pthread_self(), SCHED_BATCH, &param) == 0;
}

void NoteUnboundedWaitLocked(std::span<const std::shared_ptr<Waitable>> objects, bool waitAll) {
  if (!t_currentThread) return;
  t_currentThread->SetUnboundedWaitLocked(objects, waitAll);
  if (g_exiting.load()) NotifyWaiters();
}

}  // namespace platform

using platform::ThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  if (!startAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  platform::Reaper();

  const DWORD id = platform::AllocateThreadId();
  auto thread = std::make_shared<ThreadObject>(startAddress, parameter, id,
                                               (creationFlags & CREATE_SUSPENDED) != 0);
  {
    std::lock_guard guard(platform::Live().lock);
    platform::Live().threads.push_back(thread);
  }
  HANDLE handle = platform::RegisterHandle(thread);

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // Windows stack sizes are often small hints; only ever grow the default.
  size_t defaultSize = 0;
  pthread_attr_getstacksize(&attr, &defaultSize);
  if (stackSize > defaultSize) pthread_attr_setstacksize(&attr, stackSize);
  pthread_t native;
  auto* argument = new std::shared_ptr<ThreadObject>(thread);
  const int rc = pthread_create(&native, &attr, platform::ThreadEntry, argument);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete argument;
    {
      std::lock_guard guard(platform::Live().lock);
      std::erase(platform::Live().threads, thread);
    }
    platform::UnregisterHandle(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = id;
  return handle;
}

std::uintptr_t _beginthreadex(void* security, unsigned stackSize,
                              unsigned(__stdcall* startAddress)(void*), void* argList,
                              unsigned initFlag, unsigned* threadAddress) {
  DWORD id = 0;
  HANDLE handle = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stackSize, startAddress,
                               argList, initFlag, &id);
  if (handle && threadAddress) *threadAddress = id;
  return reinterpret_cast<std::uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE handle) {
  if (handle == platform::kCurrentThreadPseudo) return 0;
  auto thread = platform::LookupThread(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  return thread->Resume();
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (handle == platform::kCurrentThreadPseudo) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto thread = platform::LookupThread(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(platform::WaitLock());
  *exitCode = thread->exitCodeLocked();
  return TRUE;
}

BOOL TerminateThread(HANDLE handle, DWORD exitCode) {
  auto thread = platform::LookupThread(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(platform::WaitLock());
    if (thread->finishedLocked()) return TRUE;
    thread->MarkTerminatedLocked(exitCode, false);
  }
  thread->RequestStop();
  if (thread->id() == platform::CurrentThreadId()) return TRUE;

  const std::shared_ptr<platform::Waitable> waitable = thread;
  if (platform::WaitForWaitablesUntil(std::span(&waitable, 1), false, platform::TerminateJoinDeadline()) ==
      WAIT_TIMEOUT) {
    // It ignored the request: leave it running on its own, detached, and
    // report it ended so that callers waiting for it do not hang.
    {
      std::lock_guard lock(platform::WaitLock());
      thread->MarkTerminatedLocked(exitCode, true);
    }
    platform::NotifyWaiters();
  }
  return TRUE;
}

BOOL SetThreadPriority(HANDLE handle, int) {
  // Accepted and ignored: raising priorities needs privileges on Linux.
  if (handle == platform::kCurrentThreadPseudo || platform::LookupThread(handle)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

int GetThreadPriority(HANDLE handle) {
  if (handle == platform::kCurrentThreadPseudo || platform::LookupThread(handle))
    return THREAD_PRIORITY_NORMAL;
  SetLastError(ERROR_INVALID_HANDLE);
  return THREAD_PRIORITY_ERROR_RETURN;
}

DWORD GetThreadId(HANDLE handle) {
  if (handle == platform::kCurrentThreadPseudo) return platform::CurrentThreadId();
  auto thread = platform::LookupThread(handle);
  if (!thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return thread->id();
}

DWORD GetCurrentThreadId() { return platform::CurrentThreadId(); }

HANDLE GetCurrentThread() { return platform::kCurrentThreadPseudo; }

HRESULT SetThreadDescription(HANDLE thread, LPCWSTR description) {
  if (!description) return E_INVALIDARG;
  if (thread != platform::kCurrentThreadPseudo) return E_NOTIMPL;
  // The kernel keeps 15 bytes and a terminator: the name is cut there, at
  // the start of a character.
  std::string name = platform::Utf16ToUtf8(description);
  if (name.size() > 15) {
    size_t keep = 15;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name.resize(keep);
  }
  return pthread_setname_np(pthread_self(), name.c_str()) == 0 ? S_OK : E_FAIL;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (platform::t_currentThread) {
    platform::t_currentThread->SleepFor(milliseconds);
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_until(platform::RealInstantAfter(milliseconds));
}

BOOL SwitchToThread() {
  sched_yield();
  return TRUE;
}
