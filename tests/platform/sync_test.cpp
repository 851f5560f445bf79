/*
 * Checks the Win32-style events, mutexes, semaphores, handles, locks and interlocked calls of the
 * platform layer by return value, last error and the state a call leaves behind. Most checks read
 * that state with a zero-timeout wait, which reports whether an object is signalled but also takes
 * an auto-reset event, a mutex or a semaphore count, so the order of the lines matters. Ownership
 * rules need a second thread, since an owner may always take its own lock again; such threads are
 * joined before the main thread goes on. The lock and interlocked tests share one helper that runs
 * a body from several threads at once and then compare a total.
 */
#include "platform/base/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/interlocked.h"
#include "platform/base/lasterror.h"

namespace {

// Wait results of a set of events after some were set, for wait-any and
// wait-all, and what the wait left behind (auto-reset events are consumed).
struct EventCase {
  const char* name;
  bool manual[2];
  bool set[2];
  BOOL waitAll;
  // For wait-any this is WAIT_OBJECT_0 plus the index of the event that satisfied the wait, so the
  // second event alone gives WAIT_OBJECT_0 + 1.
  DWORD expected;
  bool stillSet[2];
};

TEST(Events, WaitAnyAndAllConsumeOnlyAutoResetEventsThatSatisfiedTheWait) {
  const EventCase cases[] = {
      {"any, second set", {false, false}, {false, true}, FALSE, WAIT_OBJECT_0 + 1, {false, false}},
      {"any, both set: lowest index wins", {false, false}, {true, true}, FALSE, WAIT_OBJECT_0,
       {false, true}},
      {"any, manual stays set", {true, false}, {true, false}, FALSE, WAIT_OBJECT_0, {true, false}},
      {"any, none set", {false, false}, {false, false}, FALSE, WAIT_TIMEOUT, {false, false}},
      {"all, both set", {false, true}, {true, true}, TRUE, WAIT_OBJECT_0, {false, true}},
      // Wait-all takes nothing unless it can take everything.
      {"all, one set", {false, false}, {true, false}, TRUE, WAIT_TIMEOUT, {true, false}},
  };
  // Every row gets two fresh unnamed events, so nothing one row consumed can reach the next.
  for (const auto& c : cases) {
    HANDLE events[2];
    for (int i = 0; i < 2; ++i) {
      events[i] = CreateEventW(nullptr, c.manual[i], c.set[i], nullptr);
      ASSERT_NE(events[i], nullptr);
    }
    EXPECT_EQ(WaitForMultipleObjects(2, events, c.waitAll, 10), c.expected) << c.name;
    for (int i = 0; i < 2; ++i) {
      // This probe would itself consume an auto-reset event, so each event is probed once and then
      // closed. In the row where both are set, the wait took event 0, which now times out, while
      // event 1 is still signalled.
      const bool set = WaitForSingleObject(events[i], 0) == WAIT_OBJECT_0;
      EXPECT_EQ(set, c.stillSet[i]) << c.name << " event " << i;
      CloseHandle(events[i]);
    }
  }
}

// The setter sleeps first so that the main thread is most likely already blocked when the event is
// set. If the set came earlier the wait would still succeed, because an event stays set until a
// wait takes it.
TEST(Events, SetFromAnotherThreadWakesAnInfiniteWait) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::thread setter([event] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(event);
  });
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  setter.join();
  // The infinite wait consumed the auto-reset event, so a second wait finds nothing. Below, a set
  // followed by a reset must leave it unsignalled as well, without any wait in between.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(event));
  EXPECT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Events, NamesAreSharedInProcessAndKindsDoNotMix) {
  HANDLE first = CreateEventW(nullptr, TRUE, FALSE, u"Local\\sync-test-event");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // The Local and Global prefixes do not separate names here: the bare name finds the event made
  // with a prefix. Creation still succeeds, and only the last error tells the caller that the
  // object existed before.
  HANDLE second = CreateEventW(nullptr, TRUE, FALSE, u"sync-test-event");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE opened = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Global\\sync-test-event");
  ASSERT_NE(opened, nullptr);
  // Setting through one handle must show through the other two. The event is manual-reset, so the
  // first probe does not take the signal away from the second.
  SetEvent(first);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0);

  // All kinds of object share one set of names, so a semaphore cannot take a name an event holds.
  // The call returns null rather than a handle to the event.
  EXPECT_EQ(CreateSemaphoreW(nullptr, 1, 1, u"sync-test-event"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The name lives as long as some handle to the object is open. Once all three are closed,
  // opening it fails, which also shows that the refused semaphore left no reference behind.
  for (HANDLE h : {first, second, opened}) CloseHandle(h);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"sync-test-event"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Creating the mutex with initial ownership counts as the first acquisition and the wait as the
// second, so two releases are needed to free it. A third must fail with ERROR_NOT_OWNER.
TEST(Mutexes, OwnershipIsRecursiveAndOnlyTheOwnerReleases) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // owner count 2

  std::thread other([mutex] {
    EXPECT_EQ(WaitForSingleObject(mutex, 10), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  });
  other.join();

  // The count drops from 2 to 1, so another thread must still time out.
  EXPECT_TRUE(ReleaseMutex(mutex));
  std::thread stillOwned([mutex] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT); });
  stillOwned.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

  // Only a different thread can prove the mutex is free, since a wait by the former owner would
  // also succeed if it still held it.
  std::thread taker([mutex] {
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
  });
  taker.join();
  CloseHandle(mutex);
}

// The owning thread ends without releasing. The join makes sure it has ended before the main
// thread waits, so the result is an abandoned mutex and not an ordinary hand-over.
TEST(Mutexes, OwnerThreadEndingAbandonsTheMutex) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  std::thread owner([mutex] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); });
  owner.join();
  EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED);
  // The new owner holds it normally from now on.
  EXPECT_TRUE(ReleaseMutex(mutex));
  // The abandonment is reported once: WAIT_ABANDONED already gave ownership to the main thread,
  // and after its release a new wait returns plain WAIT_OBJECT_0.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST(Semaphores, CountAndMaximum) {
  // An initial count of 3 above a maximum of 2 is refused at creation.
  EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 3, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  // The count goes from 1 to 0 by the first wait, and releasing 3 brings it to the maximum of 3
  // while reporting the earlier 0. One more would make 4, so that release is refused whole.
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_EQ(previous, 0);  // untouched on failure
  CloseHandle(semaphore);
}

// The event is created signalled, so a wait that still reached the closed object would succeed
// instead of returning WAIT_FAILED.
TEST(Handles, BadAndStaleHandlesFailCleanly) {
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  ASSERT_TRUE(CloseHandle(event));

  // Clearing the last error first makes sure that the code read below was set by the failing call.
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(event));

  // A new object never gets the closed handle's value.
  HANDLE next = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  EXPECT_NE(next, event);

  for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE,
                     reinterpret_cast<HANDLE>(0x12345678)}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_FALSE(ReleaseMutex(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }

  // One stale handle fails the whole wait, although the first event is signalled and would satisfy
  // a wait-any by itself.
  HANDLE pair[2] = {next, event};
  EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Naming the same object twice is refused for wait-all, even though the event is signalled.
  HANDLE twice[2] = {next, next};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // One handle above MAXIMUM_WAIT_OBJECTS is too many, and a count of zero is refused too,
  // whatever the array holds.
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, next);
  EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(many.size()), many.data(), FALSE, 0),
            WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(0, pair, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(next);
}

constexpr int kThreads = 4;
constexpr int kRounds = 20000;

// Runs the body kThreads * kRounds times, 4 * 20000 = 80000 in all. The threads share one body by
// reference, which is valid because they are all joined before this returns.
template <class Body>
void RunContended(Body body) {
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&body] {
    for (int i = 0; i < kRounds; ++i) body();
  });
  for (auto& t : threads) t.join();
}

TEST(Locks, CriticalSectionIsRecursiveAndExcludesOthers) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  // A plain long on purpose: if two threads were ever inside the section together, increments
  // could be lost and the total would fall short of 80000.
  long counter = 0;
  RunContended([&] {
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    counter = counter + 1;
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
  });
  EXPECT_EQ(counter, kThreads * kRounds);

  EnterCriticalSection(&section);
  std::thread other([&] { EXPECT_FALSE(TryEnterCriticalSection(&section)); });
  other.join();
  // The owner gets in again where the other thread was refused, which makes two entries and so
  // needs the two leaves below before the section is deleted.
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
}

TEST(Locks, SrwLockWritersExcludeReadersShareAndWritersAreNotStarved) {
  SRWLOCK lock = SRWLOCK_INIT;
  long counter = 0;
  std::atomic<long> sum{0};
  RunContended([&] {
    AcquireSRWLockExclusive(&lock);
    counter = counter + 1;
    ReleaseSRWLockExclusive(&lock);
    AcquireSRWLockShared(&lock);
    // The thread has just added to the counter itself, so each shared read must see a value above
    // zero and the sum must reach the full number of rounds.
    sum += counter > 0 ? 1 : 0;
    ReleaseSRWLockShared(&lock);
  });
  EXPECT_EQ(counter, kThreads * kRounds);
  EXPECT_EQ(sum.load(), kThreads * kRounds);

  // This shared hold stays with the main thread until after the loop below; it is what keeps the
  // writer waiting.
  AcquireSRWLockShared(&lock);
  std::thread other([&] {
    EXPECT_TRUE(TryAcquireSRWLockShared(&lock));
    ReleaseSRWLockShared(&lock);
    EXPECT_FALSE(TryAcquireSRWLockExclusive(&lock));
  });
  other.join();
  // A writer waiting behind a reader keeps new readers out until it had
  // its turn.
  std::atomic<bool> writerDone{false};
  std::thread writer([&] {
    AcquireSRWLockExclusive(&lock);
    writerDone = true;
    ReleaseSRWLockExclusive(&lock);
  });
  // The loop ends only when a shared attempt fails, which with one reader holding the lock means
  // that the writer is queued. Each successful attempt is released at once, so just the first hold
  // is left to give up afterwards.
  while (TryAcquireSRWLockShared(&lock)) {
    ReleaseSRWLockShared(&lock);
    std::this_thread::yield();
  }
  ReleaseSRWLockShared(&lock);
  writer.join();
  EXPECT_TRUE(writerDone);
  EXPECT_TRUE(TryAcquireSRWLockExclusive(&lock));
  ReleaseSRWLockExclusive(&lock);
}

// Increment and decrement return the new value, the exchanges the old one. Traced: 5, 6, 5, then 9
// (returning 5), then 12 (returning 9). Comparing with 7 leaves 12, comparing with 12 stores 1.
TEST(Interlocked, ReturnValuesAndAtomicity) {
  LONG value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(value, 12);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
  EXPECT_EQ(value, 1);
  // Needs more than 32 bits, so an increment working on the low half alone would give a different
  // result.
  LONGLONG big = 0x100000000LL;
  EXPECT_EQ(InterlockedIncrement64(&big), 0x100000001LL);

  LONG shared = 0;
  RunContended([&] { InterlockedIncrement(&shared); });
  EXPECT_EQ(shared, kThreads * kRounds);
}

}  // namespace
