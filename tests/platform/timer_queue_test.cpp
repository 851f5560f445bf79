/*
 * Checks that timer queue callbacks come on time, follow one another in due order and stop for
 * good once their timer or queue is deleted. Callbacks run outside the test thread and leave their
 * marks in atomics of a struct on the test's stack, which the test polls with Eventually. The
 * parameter is a raw pointer to that struct, so a test ends its timer, and any running callback,
 * before it returns. INVALID_HANDLE_VALUE asks a delete to wait for the callback, a null handle
 * does not wait, and an event is set when the callback has ended.
 */
#include "platform/base/timer_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"

namespace {

using namespace std::chrono_literals;

// Polls about once a millisecond and gives up after 10 s, so a broken timer fails the test instead
// of hanging it. The predicate runs on the test thread while callbacks write, hence the atomics it
// reads.
template <class Pred>
bool Eventually(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

struct Probe {
  std::atomic<int> calls{0};
  std::atomic<bool> inside{false};
  std::atomic<int> lingerMs{0};
  // Starts true and is only ever cleared, so one call with FALSE among many is still seen at the
  // end.
  std::atomic<bool> fired{true};
  // Deletes its own timer from inside the callback.
  HANDLE queue = nullptr;
  // Set after the timer exists, while callbacks may already run, so it is atomic; queue is written
  // before the timer is created and needs no such care.
  std::atomic<HANDLE> selfTimer{nullptr};
  // -1 means no delete was tried yet, which keeps it apart from both TRUE and FALSE.
  std::atomic<BOOL> selfDelete{-1};
};

// Raises inside first and drops it last, so inside == false after a delete shows that no call is
// under way. The count goes up before the linger: a test that sees the new count may still have
// the callback running.
void CALLBACK OnTimer(PVOID parameter, BOOLEAN fired) {
  auto* p = static_cast<Probe*>(parameter);
  p->inside = true;
  if (!fired) p->fired = false;
  ++p->calls;
  if (p->lingerMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(p->lingerMs.load()));
  // The exchange takes the handle out, so later calls find null and the timer is deleted from
  // inside only once.
  if (HANDLE self = p->selfTimer.exchange(nullptr))
    p->selfDelete = DeleteTimerQueueTimer(p->queue, self, INVALID_HANDLE_VALUE);
  p->inside = false;
}

class TimerQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    queue_ = CreateTimerQueue();
    ASSERT_NE(queue_, nullptr);
  }
  void TearDown() override {
    // Null when the test deleted the queue itself. The body's locals are gone by now, so this wait
    // cannot stand in for ending the timers in the test.
    if (queue_) {
      EXPECT_TRUE(DeleteTimerQueueEx(queue_, INVALID_HANDLE_VALUE));
    }
  }
  HANDLE queue_ = nullptr;
};

TEST_F(TimerQueueTest, PeriodicTimerFiresUntilDeleted) {
  Probe p;
  HANDLE timer = nullptr;
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue_, OnTimer, &p, 1, 2, WT_EXECUTEDEFAULT));
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(Eventually([&] { return p.calls >= 5; }));
  EXPECT_TRUE(p.fired);
  EXPECT_TRUE(DeleteTimerQueueTimer(queue_, timer, INVALID_HANDLE_VALUE));
  // The first delete ended the handle, so using it again is an error rather than a second success.
  EXPECT_FALSE(DeleteTimerQueueTimer(queue_, timer, INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// The first call runs ten periods long; the calls it held up follow it one
// after another, so that the twentieth comes when twenty periods passed, as
// a clock that counts the calls needs.
struct Overrun {
  std::atomic<int> calls{0};
  std::atomic<ULONGLONG> twentieth{0};
};

void CALLBACK OverrunOnce(PVOID parameter, BOOLEAN) {
  auto* o = static_cast<Overrun*>(parameter);
  // Keeps the value of this very increment, so the tests for call 1 and call 20 each match one
  // call.
  const int call = ++o->calls;
  if (call == 1) std::this_thread::sleep_for(200ms);
  if (call == 20) o->twentieth = GetTickCount64();
}

TEST_F(TimerQueueTest, ACallbackThatRunsLongCostsNoPeriod) {
  Overrun o;
  HANDLE timer = nullptr;
  const ULONGLONG start = GetTickCount64();
  // Call n is due at 20 * n ms. Call 1 starts at 20 and sleeps until 220; calls 2 to 11, due at 40
  // to 220, then follow at once, call 12 comes at 240 and call 20 at 400. If held-up periods were
  // dropped, call 2 would come at 240 and call 20 at 240 + 18 * 20 = 600.
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue_, OverrunOnce, &o, 20, 20, WT_EXECUTEDEFAULT));
  ASSERT_TRUE(Eventually([&] { return o.calls >= 20; }));
  // The count reaches 20 before the callback stores its time; waiting here makes sure that
  // twentieth is written before it is read below.
  EXPECT_TRUE(DeleteTimerQueueTimer(queue_, timer, INVALID_HANDLE_VALUE));
  // Due at 400 ms; with the held-up periods dropped it would come at 600.
  EXPECT_LT(o.twentieth - start, 500u);
}

TEST_F(TimerQueueTest, WaitingDeleteReturnsAfterTheRunningCallbackAndNoneStartsLater) {
  Probe p;
  p.lingerMs = 30;
  HANDLE timer = nullptr;
  // With a period of 1 ms and calls of 30 ms, further periods fall due while a call runs, and the
  // delete must drop those too.
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue_, OnTimer, &p, 0, 1, 0));
  ASSERT_TRUE(Eventually([&] { return p.inside.load(); }));
  EXPECT_TRUE(DeleteTimerQueueTimer(queue_, timer, INVALID_HANDLE_VALUE));
  EXPECT_FALSE(p.inside);
  const int calls = p.calls;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(p.calls.load(), calls);
}

TEST_F(TimerQueueTest, NonWaitingDeleteReportsARunningCallback) {
  Probe p;
  p.lingerMs = 30;
  HANDLE timer = nullptr;
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue_, OnTimer, &p, 0, 1, 0));
  ASSERT_TRUE(Eventually([&] { return p.inside.load(); }));
  // Cleared so that the code read below can only come from the delete.
  SetLastError(0);
  // FALSE with ERROR_IO_PENDING is no refusal: the timer is deleted, but a callback was still
  // running when the call returned.
  EXPECT_FALSE(DeleteTimerQueueTimer(queue_, timer, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  // Nothing waited for the callback yet, and it still uses p, so the test waits for its end
  // itself.
  ASSERT_TRUE(Eventually([&] { return !p.inside; }));
  const int calls = p.calls;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(p.calls.load(), calls);
}

TEST_F(TimerQueueTest, CompletionEventIsSetWhenTheCallbackEnds) {
  Probe p;
  p.lingerMs = 30;
  HANDLE timer = nullptr;
  // Starts unsignalled, so the wait below succeeds only when the delete's completion has set it.
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue_, OnTimer, &p, 0, 1, 0));
  ASSERT_TRUE(Eventually([&] { return p.inside.load(); }));
  EXPECT_TRUE(DeleteTimerQueueTimer(queue_, timer, done));
  EXPECT_EQ(WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
  EXPECT_FALSE(p.inside);
  CloseHandle(done);
}

TEST_F(TimerQueueTest, CallbackMayDeleteItsOwnTimerWithoutDeadlock) {
  Probe p;
  p.queue = queue_;
  HANDLE timer = nullptr;
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue_, OnTimer, &p, 1, 1, 0));
  // The handle is known only after creation, so the first calls may find null and merely count;
  // the 1 ms period brings a later call that finds it.
  p.selfTimer = timer;
  ASSERT_TRUE(Eventually([&] { return p.selfDelete.load() != -1; }));
  EXPECT_EQ(p.selfDelete.load(), TRUE);
  ASSERT_TRUE(Eventually([&] { return !p.inside; }));
  const int calls = p.calls;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(p.calls.load(), calls);
}

TEST_F(TimerQueueTest, OneShotAndChange) {
  Probe p;
  HANDLE timer = nullptr;
  // The flag wins over the period of 1 ms: 20 ms later the count is still 1.
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue_, OnTimer, &p, 1, 1, WT_EXECUTEONLYONCE));
  ASSERT_TRUE(Eventually([&] { return p.calls == 1; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(p.calls.load(), 1);
  // A fired one-shot can be armed again.
  EXPECT_TRUE(ChangeTimerQueueTimer(queue_, timer, 1, 0));
  EXPECT_TRUE(Eventually([&] { return p.calls == 2; }));
  // A long due time postpones the next call.
  EXPECT_TRUE(ChangeTimerQueueTimer(queue_, timer, 600000, 0));
  EXPECT_TRUE(DeleteTimerQueueTimer(queue_, timer, INVALID_HANDLE_VALUE));
}

// A change that found the timer just before another call deleted it must not
// arm it again: the hook deletes the timer in that gap.
struct ChangeRace {
  HANDLE queue = nullptr;
  HANDLE timer = nullptr;
  // Stays -1 if the hook never ran, so the test cannot pass without the race having happened.
  BOOL deleted = -1;
};
ChangeRace* g_race = nullptr;

TEST_F(TimerQueueTest, ChangeRacingDeleteDoesNotRearmTheTimer) {
  Probe victim, sentinel;
  HANDLE timer = nullptr, later = nullptr;
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue_, OnTimer, &victim, 600000, 0, 0));
  ChangeRace race{queue_, timer};
  g_race = &race;
  // The hook takes no argument and a lambda with captures does not convert to a function pointer,
  // so the race is reached through g_race.
  platform::SetTimerChangeHookForTesting(+[] {
    g_race->deleted = DeleteTimerQueueTimer(g_race->queue, g_race->timer, INVALID_HANDLE_VALUE);
  });
  SetLastError(0);
  const BOOL changed = ChangeTimerQueueTimer(queue_, timer, 0, 0);
  // Read before the hook is reset, as later calls might change the last error.
  const DWORD error = GetLastError();
  // The hook goes before g_race is nulled, since it dereferences g_race, and the test changes the
  // timer once more at its end.
  platform::SetTimerChangeHookForTesting(nullptr);
  g_race = nullptr;
  EXPECT_EQ(race.deleted, TRUE);
  EXPECT_FALSE(changed);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The queue runs its callbacks in due order: once the later sentinel ran, a
  // re-armed timer due at once would have run before it.
  // The sentinel's callback goes on after counting: the test must not end
  // (and take the probe off the stack) before it has returned.
  sentinel.lingerMs = 20;
  ASSERT_TRUE(CreateTimerQueueTimer(&later, queue_, OnTimer, &sentinel, 20, 0, 0));
  ASSERT_TRUE(Eventually([&] { return sentinel.calls == 1; }));
  EXPECT_TRUE(DeleteTimerQueueTimer(queue_, later, INVALID_HANDLE_VALUE));
  EXPECT_FALSE(sentinel.inside.load());
  EXPECT_EQ(victim.calls.load(), 0) << "the deleted timer fired";
  // A handle already dead at the start of the call gives ERROR_INVALID_HANDLE, unlike the
  // ERROR_INVALID_PARAMETER of a timer lost midway.
  EXPECT_FALSE(ChangeTimerQueueTimer(queue_, timer, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(TimerQueueTest, DeletingTheQueueStopsAllItsTimers) {
  Probe a;
  Probe b;
  HANDLE ta = nullptr;
  HANDLE tb = nullptr;
  ASSERT_TRUE(CreateTimerQueueTimer(&ta, queue_, OnTimer, &a, 0, 1, 0));
  ASSERT_TRUE(CreateTimerQueueTimer(&tb, queue_, OnTimer, &b, 0, 1, 0));
  ASSERT_TRUE(Eventually([&] { return a.calls > 2 && b.calls > 2; }));
  EXPECT_TRUE(DeleteTimerQueueEx(queue_, INVALID_HANDLE_VALUE));
  const int ca = a.calls;
  const int cb = b.calls;
  EXPECT_FALSE(a.inside || b.inside);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(a.calls.load(), ca);
  EXPECT_EQ(b.calls.load(), cb);
  // Its handles are gone with it.
  EXPECT_FALSE(DeleteTimerQueueTimer(queue_, ta, INVALID_HANDLE_VALUE));
  EXPECT_FALSE(DeleteTimerQueueEx(queue_, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Keeps TearDown from deleting the queue a second time, which would fail.
  queue_ = nullptr;
}

TEST(TimerQueue, DefaultQueueAndBadArguments) {
  Probe p;
  HANDLE timer = nullptr;
  // A null queue means the default queue, and the delete must name it by null as well.
  ASSERT_TRUE(CreateTimerQueueTimer(&timer, nullptr, OnTimer, &p, 1, 1, 0));
  EXPECT_TRUE(Eventually([&] { return p.calls >= 2; }));
  EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE));

  EXPECT_FALSE(CreateTimerQueueTimer(nullptr, nullptr, OnTimer, &p, 1, 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(CreateTimerQueueTimer(&timer, nullptr, nullptr, &p, 1, 1, 0));
  // A live handle of another kind: it must be refused as a queue and as a timer, not only null.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(CreateTimerQueueTimer(&timer, event, OnTimer, &p, 1, 1, 0));  // no queue
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(DeleteTimerQueueEx(event, nullptr));
  EXPECT_FALSE(ChangeTimerQueueTimer(nullptr, event, 1, 1));
  CloseHandle(event);
}

}  // namespace
