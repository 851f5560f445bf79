// Critical sections, slim reader/writer locks, events, mutexes, semaphores
// and the waits on kernel handles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/kernel_object.h"
#include "platform/base/wintypes.h"

// A recursive lock owned by one thread at a time. The storage holds the
// native mutex in place, so a CRITICAL_SECTION needs no allocation and must
// not be copied or moved once initialised (as on Windows).
struct CRITICAL_SECTION {
  alignas(8) unsigned char opaque[48];
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION section, DWORD spinCount, DWORD flags);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Statically initialisable with SRWLOCK_INIT; needs no clean-up. Not
// recursive: a thread that acquires it twice deadlocks, as on Windows.
struct SRWLOCK {
  std::uint32_t state;
  std::uint32_t reserved;
};
using PSRWLOCK = SRWLOCK*;
#define SRWLOCK_INIT {0, 0}

void InitializeSRWLock(PSRWLOCK lock);
void AcquireSRWLockExclusive(PSRWLOCK lock);
void AcquireSRWLockShared(PSRWLOCK lock);
void ReleaseSRWLockExclusive(PSRWLOCK lock);
void ReleaseSRWLockShared(PSRWLOCK lock);
BOOLEAN TryAcquireSRWLockExclusive(PSRWLOCK lock);
BOOLEAN TryAcquireSRWLockShared(PSRWLOCK lock);

#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x001F0003u
#define MUTEX_MODIFY_STATE 0x0001u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define SEMAPHORE_MODIFY_STATE 0x0002u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u

// Events. Names are process-local; they share one namespace with the
// in-process names of mutexes and semaphores.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCWSTR name);
HANDLE OpenEventW(DWORD access, BOOL inheritHandle, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Mutexes. A named mutex is shared by every process of the same user
// ("Global\" and "Local\" alike) through a lock file in the per-user runtime
// folder; an owner that ends without releasing leaves it abandoned.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
HANDLE OpenMutexW(DWORD access, BOOL inheritHandle, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Semaphores (names are process-local).
HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                        LPCWSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds);

namespace platform {

// What in-process and cross-process mutexes have in common: ownership by a
// thread, counted recursively, and abandonment when the owner ends.
class MutexObjectBase : public Waitable, public std::enable_shared_from_this<MutexObjectBase> {
 public:
  // Drops one level of ownership; false when `threadId` is not the owner.
  virtual bool ReleaseLocked(DWORD threadId) = 0;
  // The owning thread `threadId` ended without releasing.
  virtual void AbandonIfOwnedLocked(DWORD threadId) = 0;

 protected:
  // Call when `threadId` becomes the owner, so that the thread's end
  // abandons the mutex if it still holds it.
  void NoteOwnedLocked();
};

// Opens (create == false) or creates the cross-process mutex of `name`, the
// "Global\"/"Local\" prefix already removed. `existed` tells whether any
// process had it open. Null with `error` set on failure.
std::shared_ptr<MutexObjectBase> OpenSharedMutex(const std::u16string& name, bool create,
                                                 bool initialOwner, bool& existed, DWORD& error);

// Abandons every mutex the calling thread still owns. A thread started by
// CreateThread calls it as it ends, before its handle is signalled, so that
// whoever waited for the thread finds the mutexes abandoned already.
void AbandonOwnedMutexesLocked();

// Removes the "Global\" or "Local\" prefix of a kernel object name.
std::u16string KernelObjectName(LPCWSTR name);

}  // namespace platform
