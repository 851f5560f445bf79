// The stage-call record: outcomes handed over from the multimedia-timer
// thread, a call taken back before it started, a handler that goes while
// its request runs (nothing waits, the late outcome lands in a record
// nobody reads), and the attempt limit.
#include "app/login/stage_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "api/request_conventions.h"
#include "net/kesto_tcp_manager.h"
#include "platform/base/mmtimer.h"
#include "tests/net/tcp_manager_test_support.h"

namespace {

// A gate the work functions wait at until the test opens it.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int entered = 0;
  int ran = 0;
  void Enter() {
    std::unique_lock lock(mutex);
    ++entered;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
  bool WaitEntered(int n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered >= n; });
  }
};
Gate* g_gate = nullptr;

bool Echo(const std::vector<CString>& inputs, std::vector<CString>& outputs) {
  outputs = inputs;
  outputs.push_back(u"done");
  return inputs.size() == 2;
}

bool Blocking(const std::vector<CString>&, std::vector<CString>& outputs) {
  g_gate->Enter();
  ++g_gate->ran;
  outputs = {u"late"};
  return true;
}

void CALLBACK HoldTimerThread(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { g_gate->Enter(); }
// Scheduled after the others, so it runs once the timer thread is done with
// every callback due before it.
void CALLBACK PassTimerThread(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { g_gate->Enter(); }

bool WaitResult(const StageCall& call, int result) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (call.Read().result != result) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(StageCall, OutcomesComeBackWithTheirTexts) {
  struct Row {
    std::vector<CString> inputs;
    int result;
  } rows[] = {{{u"a", u"b"}, kStageSucceeded}, {{u"a"}, kStageFailed}};
  for (const Row& row : rows) {
    StageCall call;
    call.Start(row.inputs, &Echo);
    ASSERT_TRUE(WaitResult(call, row.result));
    std::vector<CString> expected = row.inputs;
    expected.push_back(u"done");
    EXPECT_EQ(call.Read().texts, expected);
    call.Reset();
    EXPECT_EQ(call.Read().result, kStageIdle);
    EXPECT_TRUE(call.Read().texts.empty());
  }
}

TEST(StageCall, ACallNotStartedIsTakenBack) {
  Gate gate;
  g_gate = &gate;
  // The one multimedia-timer thread is busy, so the call cannot start.
  ASSERT_NE(timeSetEvent(1, 1, &HoldTimerThread, 0, TIME_ONESHOT), 0u);
  ASSERT_TRUE(gate.WaitEntered(1));
  auto call = std::make_unique<StageCall>();
  call->Start({}, &Blocking);
  EXPECT_EQ(call->Read().result, kStageRunning);
  call.reset();  // takes it back without waiting
  gate.Open();
  // The gate lives on this stack: wait until the timer thread has left it.
  // Once a callback scheduled now has entered, the holding callback has
  // returned, and the call, had it not been taken back, would have run.
  ASSERT_NE(timeSetEvent(1, 1, &PassTimerThread, 0, TIME_ONESHOT), 0u);
  ASSERT_TRUE(gate.WaitEntered(2));
  std::lock_guard lock(gate.mutex);
  EXPECT_EQ(gate.ran, 0);
  g_gate = nullptr;
}

TEST(StageCall, AHandlerThatGoesWhileItsRequestRunsDoesNotWait) {
  Gate gate;
  g_gate = &gate;
  auto call = std::make_unique<StageCall>();
  call->Start({}, &Blocking);
  ASSERT_TRUE(gate.WaitEntered(1));
  const std::shared_ptr<StageCallState> record = call->GetState();
  const auto before = std::chrono::steady_clock::now();
  call.reset();  // the request is still inside
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_TRUE(record->cancelled.load());
  gate.Open();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      std::shared_lock read(record->lock);
      if (record->result == kStageSucceeded) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), giveUp);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::shared_lock read(record->lock);
  EXPECT_EQ(record->texts, std::vector<CString>{CString(u"late")});
  g_gate = nullptr;
}

TEST(StageCall, AttemptLimitFollowsTheMemberCentreServers) {
  SetKESTOTcpManager(nullptr);
  EXPECT_EQ(ComputeLoginAttemptLimit(), 7);
  CKESTOTcpManager manager(tcptest::Config({1, 2, 3}));
  SetKESTOTcpManager(&manager);
  EXPECT_EQ(ComputeLoginAttemptLimit(), 3 * CVRFSocketManager::kRetryLimit + 1);
  SetKESTOTcpManager(nullptr);
}

}  // namespace
