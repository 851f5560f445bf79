#include "platform/base/mmtimer.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/base/handles.h"
#include "platform/base/sync.h"

namespace {

using namespace std::chrono_literals;

// Polls `done` until it holds or a generous bound passes.
template <class Pred>
bool Eventually(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

struct Ticks {
  std::atomic<int> calls{0};
  std::atomic<int> killAt{0};  // timeKillEvent from inside the callback at this call
  std::atomic<UINT> id{0};
  std::atomic<bool> inside{false};
  std::atomic<bool> overlapped{false};
  std::atomic<int> lingerMs{0};
  std::atomic<UINT> seenId{0};
  std::atomic<MMRESULT> killResult{0xFFFF};
};

void CALLBACK OnTick(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* t = reinterpret_cast<Ticks*>(user);
  if (t->inside.exchange(true)) t->overlapped = true;
  t->seenId = id;
  const int n = ++t->calls;
  if (t->killAt != 0 && n == t->killAt) t->killResult = timeKillEvent(id);
  if (t->lingerMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(t->lingerMs.load()));
  t->inside = false;
}

TEST(MultimediaTimer, OneShotFiresOnceAndIsFreed) {
  Ticks t;
  const UINT id = timeSetEvent(1, 1, OnTick, reinterpret_cast<DWORD_PTR>(&t), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(Eventually([&] { return t.calls == 1; }));
  EXPECT_EQ(t.seenId.load(), id);
  EXPECT_TRUE(Eventually([&] { return timeKillEvent(id) == MMSYSERR_INVALPARAM; }));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(t.calls.load(), 1);
}

TEST(MultimediaTimer, PeriodicFiresRepeatedlyOnOneThreadWithoutOverlap) {
  Ticks t;
  const UINT id = timeSetEvent(2, 1, OnTick, reinterpret_cast<DWORD_PTR>(&t),
                               TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(Eventually([&] { return t.calls >= 10; }));
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_NOERROR);
  EXPECT_FALSE(t.overlapped);
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(MultimediaTimer, KillFromInsideTheCallbackStopsIt) {
  Ticks t;
  t.killAt = 3;
  const UINT id = timeSetEvent(1, 1, OnTick, reinterpret_cast<DWORD_PTR>(&t), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(Eventually([&] { return t.calls >= 3 && !t.inside; }));
  EXPECT_EQ(t.killResult.load(), MMSYSERR_NOERROR);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(t.calls.load(), 3);
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(MultimediaTimer, KillFromOutsideWaitsForARunningCallbackAndNoneFollows) {
  Ticks t;
  t.lingerMs = 30;
  const UINT id = timeSetEvent(1, 1, OnTick, reinterpret_cast<DWORD_PTR>(&t), TIME_PERIODIC);
  ASSERT_TRUE(Eventually([&] { return t.inside.load(); }));
  EXPECT_EQ(timeKillEvent(id), MMSYSERR_NOERROR);
  EXPECT_FALSE(t.inside);
  const int calls = t.calls;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(t.calls.load(), calls);
}

TEST(MultimediaTimer, TimersAreIndependentAndEventsCanBeSet) {
  Ticks a;
  Ticks b;
  const UINT ia = timeSetEvent(1, 1, OnTick, reinterpret_cast<DWORD_PTR>(&a), TIME_PERIODIC);
  const UINT ib = timeSetEvent(1, 1, OnTick, reinterpret_cast<DWORD_PTR>(&b), TIME_PERIODIC);
  EXPECT_NE(ia, ib);
  EXPECT_EQ(timeKillEvent(ia), MMSYSERR_NOERROR);
  EXPECT_TRUE(Eventually([&] { return b.calls >= 3; }));
  EXPECT_EQ(timeKillEvent(ib), MMSYSERR_NOERROR);

  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const UINT ie = timeSetEvent(2, 1, reinterpret_cast<LPTIMECALLBACK>(event), 0,
                               TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(ie, 0u);
  EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
  CloseHandle(event);
}

TEST(MultimediaTimer, BadArgumentsAreRefused) {
  Ticks t;
  const auto user = reinterpret_cast<DWORD_PTR>(&t);
  EXPECT_EQ(timeSetEvent(10, 1, nullptr, user, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(0, 1, OnTick, user, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeSetEvent(1000001, 1, OnTick, user, TIME_ONESHOT), 0u);
  EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(timeKillEvent(0xFFFFFFF0u), MMSYSERR_INVALPARAM);

  TIMECAPS caps{};
  EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), TIMERR_NOCANDO);
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
  EXPECT_EQ(t.calls.load(), 0);
}

// What a library keeps per thread (OpenSSL's state, glib's), with a
// clean-up that runs when the thread ends and takes a while.
pthread_key_t g_perThreadKey;
std::atomic<bool> g_perThreadCleanedUp{false};
void CleanUpPerThread(void*) {
  // Long enough for an exit that does not wait for the thread's end to get
  // past it first; an exit that waits passes at any speed.
  std::this_thread::sleep_for(50ms);
  g_perThreadCleanedUp = true;
}
void CALLBACK KeepSomethingPerThread(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  pthread_setspecific(g_perThreadKey, &g_perThreadKey);
  SetEvent(reinterpret_cast<HANDLE>(user));
}
// As a library's own exit clean-up, which frees what every thread still
// keeps: the timer thread's clean-up must be over by then.
void LibraryCleanUpAtExit() {
  if (!g_perThreadCleanedUp) ::_exit(3);
}

// The exit stops the timer thread and waits for its end, the clean-up of
// what libraries keep for it included, before the exit handlers of the
// libraries set up before the first timer run (OpenSSL's, set up by a
// login's TLS connection before the login's timer): run at the same time,
// both freed the thread's OpenSSL state.
TEST(MultimediaTimer, TheExitWaitsForTheTimerThreadsEndBeforeLibrariesCleanUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(LibraryCleanUpAtExit);
        pthread_key_create(&g_perThreadKey, CleanUpPerThread);
        HANDLE ran = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        timeSetEvent(1, 1, KeepSomethingPerThread, reinterpret_cast<DWORD_PTR>(ran), TIME_ONESHOT);
        if (WaitForSingleObject(ran, 10000) != WAIT_OBJECT_0) ::_exit(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
