// The objects behind kernel HANDLEs (events, mutexes, semaphores, threads,
// files, mappings, timers) and the wait machinery they share. Internal to the
// platform layer: product code sees only HANDLE.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "platform/base/wintypes.h"

namespace platform {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// An object WaitForSingleObject/WaitForMultipleObjects can wait on. Its state
// is read and changed only while WaitLock() is held; a change that may
// satisfy a waiter must be followed by NotifyWaiters().
class Waitable : public KernelObject {
 public:
  virtual bool IsSignaledLocked(DWORD threadId) const = 0;
  // The wait was satisfied by this object: an auto-reset event resets, a
  // mutex becomes owned by `threadId`, a semaphore counts down.
  virtual void AcquireLocked(DWORD /*threadId*/) {}
  // True when the state lives outside this process (a named mutex held by
  // another process), so nothing here can notify: waiters poll it.
  virtual bool NeedsPolling() const { return false; }
  // True when the wait ended because the owner of this mutex died.
  virtual bool AbandonedLocked() const { return false; }
  // IsSignaledLocked answered true but the wait did not take the object (a
  // wait for all whose other objects were not ready): give back anything
  // that answer reserved, such as another process's chance at a lock.
  virtual void NotTakenLocked() {}
};

std::mutex& WaitLock();
// Wakes every waiter to re-check; callable with or without WaitLock() held.
void NotifyWaiters();

// Handle table. A closed or never-issued handle looks up as null, so stale
// handles are detected instead of dereferenced.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
bool UnregisterHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// The core of WaitForMultipleObjects, also used by MsgWaitForMultipleObjects
// (the caller adds its message queue as one more Waitable). Returns
// WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForWaitables(std::span<const std::shared_ptr<Waitable>> objects, bool waitAll,
                       DWORD milliseconds);
// The same until a real instant (none: no limit). `milliseconds` above are
// the program's clock (clock.h); this serves the bounds that stay real, such
// as how long the exit waits for threads.
DWORD WaitForWaitablesUntil(std::span<const std::shared_ptr<Waitable>> objects, bool waitAll,
                            std::optional<std::chrono::steady_clock::time_point> deadline);

// Told by WaitForWaitables, under WaitLock(), when the calling thread starts
// a wait without a time limit (the objects it waits for, and whether it
// waits for all of them; the span lives until the wait ends) and when that
// wait ends (an empty span). While the wait cannot be satisfied the thread
// is parked: it cannot notice a stop request, so the process exit does not
// wait for it. Once its objects are signalled it has work handed to it, even
// before it wakes, and the exit waits for it like for any running thread.
void NoteUnboundedWaitLocked(std::span<const std::shared_ptr<Waitable>> objects, bool waitAll);

// Thread ids of this layer: small numbers, never reused within a process, so
// ownership of a mutex never passes to a later thread by accident.
DWORD CurrentThreadId();
// CreateThread hands out the new thread's id before the thread runs; the
// thread adopts it as its first step.
DWORD AllocateThreadId();
void AdoptThreadId(DWORD id);

}  // namespace platform

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_ABANDONED WAIT_ABANDONED_0
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
