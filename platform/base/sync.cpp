/*
 * Implements Windows-style locks and waitable objects over pthreads, C++ atomics and the
 * platform's handles. Critical sections and reader/writer locks work directly in the caller's
 * storage, while events, mutexes and semaphores are shared objects reached through handles. A
 * handle call looks up its object, changes the state under WaitLock(), and after dropping that
 * lock calls NotifyWaiters() if the change can let a wait finish. Methods whose names end in
 * Locked expect WaitLock() to be held already. Named events and semaphores sit in a process-wide
 * map of weak pointers; named mutexes come from OpenSharedMutex.
 */
#include "platform/base/sync.h"

#include <pthread.h>

#include <atomic>
#include <map>
#include <new>
#include <vector>

#include "platform/base/lasterror.h"

// ---------------------------------------------------------------------------
// Critical sections

static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::opaque));
// The native mutex is built inside opaque, which is declared alignas(8), so a platform with a
// stricter mutex must fail to compile here.
static_assert(alignof(pthread_mutex_t) <= 8);

namespace {
pthread_mutex_t* NativeMutex(LPCRITICAL_SECTION section) {
  // The mutex was created by placement new over a byte array; launder makes the pointer to those
  // bytes valid for reaching it.
  return std::launder(reinterpret_cast<pthread_mutex_t*>(section->opaque));
}
}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  if (!section) return;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // The owner may enter again without blocking, and each enter then needs its own leave. A default
  // mutex would not promise this.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(new (section->opaque) pthread_mutex_t, &attr);
  pthread_mutexattr_destroy(&attr);
}

// The spin count is ignored because pthread_mutex_lock decides by itself how to wait. The result
// is FALSE only for a null section.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
  InitializeCriticalSection(section);
  return section ? TRUE : FALSE;
}

BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION section, DWORD, DWORD) {
  return InitializeCriticalSectionAndSpinCount(section, 0);
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  if (section) pthread_mutex_lock(NativeMutex(section));
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  // Succeeds at once for the thread that already owns the section and adds a level, which a later
  // leave must undo.
  return section && pthread_mutex_trylock(NativeMutex(section)) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  // A recursive pthread mutex refuses an unlock by a thread that does not
  // own it, so a stray Leave cannot release another thread's lock.
  if (section) pthread_mutex_unlock(NativeMutex(section));
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  // No thread may hold or wait for the section at this point; destroying a locked pthread mutex is
  // undefined.
  if (section) pthread_mutex_destroy(NativeMutex(section));
}

// ---------------------------------------------------------------------------
// Slim reader/writer locks: one 32-bit word holding the reader count, a
// writer bit and a writer-waiting bit that keeps new readers out so writers
// are not starved. Sleepers wait on the word itself.

namespace {

// The three masks split the word without overlap: 0x40000002 means two readers inside and a writer
// waiting, 0x80000000 means one writer inside.
constexpr std::uint32_t kWriter = 0x80000000u;
constexpr std::uint32_t kWriterWaiting = 0x40000000u;
constexpr std::uint32_t kReaderMask = 0x3FFFFFFFu;

// The state stays a plain integer so that SRWLOCK_INIT can set it statically; concurrent access to
// it goes through this atomic view.
std::atomic_ref<std::uint32_t> Word(PSRWLOCK lock) { return std::atomic_ref<std::uint32_t>(lock->state); }

}  // namespace

void InitializeSRWLock(PSRWLOCK lock) {
  if (!lock) return;
  // These are plain writes, so the lock must be initialised before another thread can reach it.
  lock->state = 0;
  lock->reserved = 0;
}

BOOLEAN TryAcquireSRWLockExclusive(PSRWLOCK lock) {
  auto word = Word(lock);
  std::uint32_t s = word.load(std::memory_order_relaxed);
  // A word with only the waiting bit counts as free: 0x40000000 passes, 0x40000001 (one reader)
  // does not. A failed exchange reloads s, so the loop tests the new value. Success stores kWriter
  // alone and drops the waiting bit; writers still asleep are woken by the exclusive release.
  while ((s & ~kWriterWaiting) == 0) {
    if (word.compare_exchange_weak(s, kWriter, std::memory_order_acquire)) return TRUE;
  }
  return FALSE;
}

void AcquireSRWLockExclusive(PSRWLOCK lock) {
  auto word = Word(lock);
  for (;;) {
    std::uint32_t s = word.load(std::memory_order_relaxed);
    if ((s & ~kWriterWaiting) == 0) {
      if (word.compare_exchange_weak(s, kWriter, std::memory_order_acquire)) return;
      continue;
    }
    // The bit must be in the word before sleeping, as the last reader wakes sleepers only when it
    // sees it. With two readers the word goes from 2 to 0x40000002. After a failed exchange the
    // word may have changed, so everything is judged afresh.
    if (!(s & kWriterWaiting) &&
        !word.compare_exchange_weak(s, s | kWriterWaiting, std::memory_order_relaxed)) {
      continue;
    }
    // Sleeps only while the word still equals this value, so a release that slips in just before
    // the call is not missed.
    word.wait(s | kWriterWaiting, std::memory_order_relaxed);
  }
}

BOOLEAN TryAcquireSRWLockShared(PSRWLOCK lock) {
  auto word = Word(lock);
  std::uint32_t s = word.load(std::memory_order_relaxed);
  while (!(s & (kWriter | kWriterWaiting))) {
    if (word.compare_exchange_weak(s, s + 1, std::memory_order_acquire)) return TRUE;
  }
  return FALSE;
}

void AcquireSRWLockShared(PSRWLOCK lock) {
  auto word = Word(lock);
  for (;;) {
    std::uint32_t s = word.load(std::memory_order_relaxed);
    // A waiting writer keeps out new readers even while older ones are inside. A thread that asks
    // for shared access twice can therefore block behind a writer that waits for its first hold.
    if (!(s & (kWriter | kWriterWaiting))) {
      if (word.compare_exchange_weak(s, s + 1, std::memory_order_acquire)) return;
      continue;
    }
    word.wait(s, std::memory_order_relaxed);
  }
}

void ReleaseSRWLockExclusive(PSRWLOCK lock) {
  auto word = Word(lock);
  // Waiting writers set their bit again when they retry.
  word.store(0, std::memory_order_release);
  // Readers and writers sleep on the same word, so all are woken and compete again.
  word.notify_all();
}

void ReleaseSRWLockShared(PSRWLOCK lock) {
  auto word = Word(lock);
  // fetch_sub returns the old value, hence the second subtraction. From 0x40000001 the result is
  // 0x40000000: the last reader left and a writer waits, so sleepers are woken. From 0x40000002
  // one reader remains and nobody is. Waking a single sleeper could pick a reader, which would
  // only go back to sleep.
  const std::uint32_t after = word.fetch_sub(1, std::memory_order_release) - 1;
  if ((after & kReaderMask) == 0 && (after & kWriterWaiting)) word.notify_all();
}

// ---------------------------------------------------------------------------
// Kernel objects

namespace platform {

namespace {

class EventObject final : public Waitable {
 public:
  EventObject(bool manual, bool signaled) : manual_(manual), signaled_(signaled) {}
  bool IsSignaledLocked(DWORD) const override { return signaled_; }
  void AcquireLocked(DWORD) override {
    // A successful wait uses up an auto-reset event, so one set lets one wait through. A
    // manual-reset event stays signalled until it is reset.
    if (!manual_) signaled_ = false;
  }
  void SetLocked(bool signaled) { signaled_ = signaled; }

 private:
  const bool manual_;
  bool signaled_;
};

class SemaphoreObject final : public Waitable {
 public:
  SemaphoreObject(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}
  bool IsSignaledLocked(DWORD) const override { return count_ > 0; }
  void AcquireLocked(DWORD) override { --count_; }
  bool ReleaseLocked(LONG n, LONG* previous) {
    // Compares with the room left instead of adding first, so a large n cannot overflow. With a
    // maximum of 5 and a count of 3, releasing 2 succeeds and releasing 3 changes nothing, not
    // even *previous.
    if (n <= 0 || n > maximum_ - count_) return false;
    if (previous) *previous = count_;
    count_ += n;
    return true;
  }

 private:
  LONG count_;
  const LONG maximum_;
};

// The mutex without a name, used inside this process. owner_ is 0 exactly when count_ is 0; waits
// by the owner succeed at once and raise count_.
class LocalMutex final : public MutexObjectBase {
 public:
  bool IsSignaledLocked(DWORD threadId) const override {
    return owner_ == 0 || owner_ == threadId;
  }
  void AcquireLocked(DWORD threadId) override {
    if (owner_ == threadId) {
      ++count_;
      return;
    }
    owner_ = threadId;
    count_ = 1;
    abandoned_ = false;
    NoteOwnedLocked();
  }
  // AcquireLocked clears the flag, so a wait that wants to report abandonment has to ask before it
  // acquires.
  bool AbandonedLocked() const override { return owner_ == 0 && abandoned_; }
  bool ReleaseLocked(DWORD threadId) override {
    if (owner_ != threadId || count_ == 0) return false;
    if (--count_ == 0) owner_ = 0;
    return true;
  }
  void AbandonIfOwnedLocked(DWORD threadId) override {
    if (owner_ != threadId) return;
    owner_ = 0;
    count_ = 0;
    abandoned_ = true;
  }

 private:
  DWORD owner_ = 0;
  DWORD count_ = 0;
  bool abandoned_ = false;
};

// Mutexes the current thread owns, so that its end can abandon them.
struct OwnedMutexes {
  DWORD threadId = 0;
  // Weak pointers, so that this list does not keep a mutex alive once its handles are gone.
  std::vector<std::weak_ptr<MutexObjectBase>> mutexes;
  void AbandonLocked() {
    for (auto& weak : mutexes) {
      // An entry may be stale: AbandonIfOwnedLocked leaves alone a mutex that this thread has
      // released or that another thread owns now.
      if (auto mutex = weak.lock()) mutex->AbandonIfOwnedLocked(threadId);
    }
    mutexes.clear();
  }
  ~OwnedMutexes() {
    {
      std::lock_guard lock(WaitLock());
      AbandonLocked();
    }
    // Runs after the inner scope has dropped WaitLock(). If AbandonOwnedMutexesLocked already ran
    // on this thread and nothing was acquired since, the list was empty and no state changed.
    NotifyWaiters();
  }
};
thread_local OwnedMutexes t_owned;

// In-process names of events and semaphores.
std::mutex g_namesLock;
std::map<std::u16string, std::weak_ptr<Waitable>>& LocalNames() {
  // Allocated once and not destroyed, so threads still running during process exit can use the
  // map.
  static auto* names = new std::map<std::u16string, std::weak_ptr<Waitable>>;
  return *names;
}

// Finds the live object of `name` or creates it with `make`. Returns null
// with ERROR_INVALID_HANDLE when the name belongs to another kind of object.
template <class T, class Make>
HANDLE CreateNamedLocal(LPCWSTR rawName, Make make) {
  if (!rawName || !*rawName) {
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(make());
  }
  const std::u16string name = KernelObjectName(rawName);
  std::lock_guard guard(g_namesLock);
  auto& names = LocalNames();
  // Entries do not keep objects alive. Clearing the expired ones stops the map from growing and
  // frees their names for any kind of object.
  std::erase_if(names, [](const auto& entry) { return entry.second.expired(); });
  if (auto existing = names[name].lock()) {
    auto typed = std::dynamic_pointer_cast<T>(existing);
    if (!typed) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    HANDLE handle = RegisterHandle(typed);
    // Set after RegisterHandle so that this code is what the caller reads. The existing object
    // keeps its state; the arguments captured in make are not used.
    SetLastError(ERROR_ALREADY_EXISTS);
    return handle;
  }
  std::shared_ptr<T> object = make();
  names[name] = object;
  SetLastError(ERROR_SUCCESS);
  return RegisterHandle(object);
}

template <class T>
HANDLE OpenNamedLocal(LPCWSTR rawName) {
  if (!rawName || !*rawName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard guard(g_namesLock);
  auto& names = LocalNames();
  auto it = names.find(KernelObjectName(rawName));
  std::shared_ptr<Waitable> existing = it == names.end() ? nullptr : it->second.lock();
  if (!existing) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  auto typed = std::dynamic_pointer_cast<T>(existing);
  if (!typed) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return RegisterHandle(typed);
}

}  // namespace

void MutexObjectBase::NoteOwnedLocked() {
  t_owned.threadId = CurrentThreadId();
  auto& list = t_owned.mutexes;
  std::erase_if(list, [](const auto& weak) { return weak.expired(); });
  // Must run on the thread that takes ownership, as the list is thread-local. weak_from_this works
  // only if a shared_ptr already owns the mutex.
  list.push_back(weak_from_this());
}

void AbandonOwnedMutexesLocked() { t_owned.AbandonLocked(); }

std::u16string KernelObjectName(LPCWSTR name) {
  std::u16string text = name ? name : u"";
  // Removes one prefix at most, matching case: "Global\Work" and "Local\Work" both become "Work",
  // so they name the same object.
  for (std::u16string_view prefix : {u"Global\\", u"Local\\"}) {
    if (text.starts_with(prefix)) return text.substr(prefix.size());
  }
  return text;
}

}  // namespace platform

using platform::LookupHandleAs;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  return platform::CreateNamedLocal<platform::EventObject>(name, [&] {
    return std::make_shared<platform::EventObject>(manualReset != FALSE, initialState != FALSE);
  });
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
  return platform::OpenNamedLocal<platform::EventObject>(name);
}

namespace {
BOOL SetEventState(HANDLE handle, bool signaled) {
  auto event = LookupHandleAs<platform::EventObject>(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(platform::WaitLock());
    event->SetLocked(signaled);
  }
  // A reset cannot satisfy a wait, so only setting the event wakes the waiters.
  if (signaled) platform::NotifyWaiters();
  return TRUE;
}
}  // namespace

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
  std::shared_ptr<platform::MutexObjectBase> mutex;
  bool existed = false;
  if (name && *name) {
    DWORD error = ERROR_SUCCESS;
    // The initial-owner request is settled inside this call, because only there is it known
    // whether the mutex is new.
    mutex = platform::OpenSharedMutex(platform::KernelObjectName(name), true, initialOwner != FALSE,
                                      existed, error);
    if (!mutex) {
      SetLastError(error);
      return nullptr;
    }
  } else {
    mutex = std::make_shared<platform::LocalMutex>();
    if (initialOwner) {
      std::lock_guard lock(platform::WaitLock());
      mutex->AcquireLocked(platform::CurrentThreadId());
    }
  }
  HANDLE handle = platform::RegisterHandle(mutex);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  DWORD error = ERROR_SUCCESS;
  auto mutex = platform::OpenSharedMutex(platform::KernelObjectName(name), false, false, existed,
                                         error);
  if (!mutex) {
    SetLastError(error);
    return nullptr;
  }
  return platform::RegisterHandle(mutex);
}

BOOL ReleaseMutex(HANDLE handle) {
  auto mutex = LookupHandleAs<platform::MutexObjectBase>(handle);
  if (!mutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  bool released;
  {
    std::lock_guard lock(platform::WaitLock());
    released = mutex->ReleaseLocked(platform::CurrentThreadId());
  }
  if (!released) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  platform::NotifyWaiters();
  return TRUE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
  // Establishes 0 <= count <= maximum, which the subtraction in SemaphoreObject::ReleaseLocked
  // relies on.
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return platform::CreateNamedLocal<platform::SemaphoreObject>(name, [&] {
    return std::make_shared<platform::SemaphoreObject>(initialCount, maximumCount);
  });
}

BOOL ReleaseSemaphore(HANDLE handle, LONG releaseCount, LONG* previousCount) {
  auto semaphore = LookupHandleAs<platform::SemaphoreObject>(handle);
  if (!semaphore) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // ReleaseLocked would refuse such a count too, but its false could not be told apart from a full
  // semaphore.
  if (releaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool released;
  {
    std::lock_guard lock(platform::WaitLock());
    released = semaphore->ReleaseLocked(releaseCount, previousCount);
  }
  if (!released) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  platform::NotifyWaiters();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Strong references keep the objects alive for the whole wait, even if another thread closes a
  // handle meanwhile. One bad handle fails the call before any object is waited on or acquired.
  std::vector<std::shared_ptr<platform::Waitable>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto object = LookupHandleAs<platform::Waitable>(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  return platform::WaitForWaitables(objects, waitAll != FALSE, milliseconds);
}
