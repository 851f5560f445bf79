#include "platform/base/kernel_object.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <unordered_map>

#include "platform/base/clock.h"
#include "platform/base/lasterror.h"

namespace platform {

namespace {

// Handle values are multiples of 4 as on Windows and are never reused within
// a process, so a stale handle never silently reaches a newer object.
constexpr std::uintptr_t kFirstHandle = 0x1000;
constexpr std::uintptr_t kHandleStep = 4;

struct HandleTable {
  std::mutex lock;
  std::uintptr_t next = kFirstHandle;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
};

HandleTable& KernelHandles() {
  // Leaked on purpose: handles may be closed from static destructors of
  // other libraries after this one's statics are gone.
  static auto* table = new HandleTable;
  return *table;
}

std::condition_variable& WaitCondition() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

std::atomic<DWORD> g_nextThreadId{0x100};
thread_local DWORD t_threadId = 0;

// Objects whose state lives in another process are re-checked this often
// (real time: it paces the look at a lock file, not a duty of the program).
constexpr auto kPollInterval = std::chrono::milliseconds(1);

}  // namespace

std::mutex& WaitLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

void NotifyWaiters() { WaitCondition().notify_all(); }

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  if (!object) return nullptr;
  auto& table = KernelHandles();
  std::lock_guard guard(table.lock);
  const std::uintptr_t value = table.next;
  table.next += kHandleStep;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  if (value < kFirstHandle) return nullptr;
  auto& table = KernelHandles();
  std::lock_guard guard(table.lock);
  auto it = table.objects.find(value);
  return it == table.objects.end() ? nullptr : it->second;
}

bool UnregisterHandle(HANDLE handle) {
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  std::shared_ptr<KernelObject> released;
  {
    auto& table = KernelHandles();
    std::lock_guard guard(table.lock);
    auto it = table.objects.find(value);
    if (it == table.objects.end()) return false;
    released = std::move(it->second);
    table.objects.erase(it);
  }
  // The object may be destroyed here, outside the table lock, so that its
  // destructor may itself close or look up handles.
  released.reset();
  return true;
}

DWORD CurrentThreadId() {
  if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
  return t_threadId;
}

DWORD AllocateThreadId() { return g_nextThreadId.fetch_add(1); }

void AdoptThreadId(DWORD id) { t_threadId = id; }

DWORD WaitForWaitables(std::span<const std::shared_ptr<Waitable>> objects, bool waitAll,
                       DWORD milliseconds) {
  if (milliseconds == INFINITE) return WaitForWaitablesUntil(objects, waitAll, std::nullopt);
  return WaitForWaitablesUntil(objects, waitAll, RealInstantAfter(milliseconds));
}

DWORD WaitForWaitablesUntil(std::span<const std::shared_ptr<Waitable>> objects, bool waitAll,
                            std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (objects.empty() || objects.size() > MAXIMUM_WAIT_OBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  bool polling = false;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!objects[i]) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    polling = polling || objects[i]->NeedsPolling();
    // Waiting for all of a list that names one object twice cannot be
    // satisfied atomically; Windows refuses it.
    if (waitAll) {
      for (size_t j = 0; j < i; ++j) {
        if (objects[j] == objects[i]) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
      }
    }
  }

  const DWORD tid = CurrentThreadId();
  using Steady = std::chrono::steady_clock;
  const bool forever = !deadline;

  std::unique_lock lock(WaitLock());
  // Declared after the lock, so it ends while the lock is still held.
  struct UnboundedWaitNote {
    UnboundedWaitNote(bool on, std::span<const std::shared_ptr<Waitable>> objects, bool waitAll) : on(on) {
      if (on) NoteUnboundedWaitLocked(objects, waitAll);
    }
    ~UnboundedWaitNote() {
      if (on) NoteUnboundedWaitLocked({}, false);
    }
    const bool on;
  } note(forever, objects, waitAll);
  for (;;) {
    if (waitAll) {
      const bool all = std::all_of(objects.begin(), objects.end(),
                                   [tid](const auto& o) { return o->IsSignaledLocked(tid); });
      if (all) {
        DWORD result = WAIT_OBJECT_0;
        for (size_t i = 0; i < objects.size(); ++i) {
          if (result == WAIT_OBJECT_0 && objects[i]->AbandonedLocked())
            result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
          objects[i]->AcquireLocked(tid);
        }
        return result;
      }
      for (const auto& o : objects) o->NotTakenLocked();
    } else {
      for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsSignaledLocked(tid)) {
          const bool abandoned = objects[i]->AbandonedLocked();
          objects[i]->AcquireLocked(tid);
          return (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
        }
      }
    }

    if (!forever && Steady::now() >= *deadline) return WAIT_TIMEOUT;
    if (polling) {
      auto until = Steady::now() + kPollInterval;
      if (!forever) until = std::min(until, *deadline);
      WaitCondition().wait_until(lock, until);
    } else if (forever) {
      WaitCondition().wait(lock);
    } else {
      WaitCondition().wait_until(lock, *deadline);
    }
  }
}

}  // namespace platform
