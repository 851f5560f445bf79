// The stage-call pattern of the login and update dialogs: every network
// step runs as a 1 ms one-shot multimedia timer whose callback performs one
// request off the UI thread and leaves its outcome in a StageCallState; a
// framework timer of the handler copies the record on the UI thread and
// alone changes the UI.
//
// Lifetimes: the record is shared (shared_ptr) between the handler's
// StageCall and the callback that runs for it, so a callback that is still
// in its request when the handler goes writes into a record nobody reads
// any more. StageCall's destructor (and Cancel) never waits for a running
// request: a call whose callback has not started is taken back and its
// timer killed; one that runs is only marked cancelled.
//
// Threads: Start, Read, Reset, Cancel and Drop on the handler's thread (the UI
// thread); the work function on the multimedia-timer thread. At most one
// call runs per StageCall, because the handler starts one only from
// result 0.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

// Results of a stage call.
enum : int {
  kStageIdle = 0,
  kStageRunning = 999,
  kStageSucceeded = 1,
  kStageFailed = -1,
};

struct StageCallState {
  int result = kStageIdle;
  // The request's input texts while it runs, its output texts once done.
  std::vector<CString> texts;
  // Exclusive for every write of result or texts, shared for every read.
  mutable std::shared_mutex lock;
  // Set when the handler went; a late outcome is still written, never read.
  std::atomic<bool> cancelled{false};
};

// A copy of the record taken under its shared lock.
struct StageSnapshot {
  int result = kStageIdle;
  std::vector<CString> texts;
};

// One request: reads `inputs`, fills `outputs`, true on success. Runs on
// the multimedia-timer thread; it must not touch the handler.
using StageWork = bool (*)(const std::vector<CString>& inputs, std::vector<CString>& outputs);

class StageCall {
 public:
  StageCall();
  ~StageCall();
  StageCall(const StageCall&) = delete;
  StageCall& operator=(const StageCall&) = delete;

  StageSnapshot Read() const;
  // Result 0 and no texts (their storage released).
  void Reset();
  // Result 999 with `inputs`, then `work` on a 1 ms one-shot multimedia
  // timer. A timer that cannot be started leaves result -1 and no texts.
  void Start(std::vector<CString> inputs, StageWork work);
  // Takes back a call that has not started and kills its timer; a running
  // one is marked cancelled and left to finish on its own.
  void Cancel();
  // Cancel, and the handler turns to a new idle record: the outcome of the
  // call let go (or one not yet read) never reaches the next call's reader.
  void Drop();

  UINT GetTimerId() const { return timerId_; }
  std::shared_ptr<StageCallState> GetState() const { return state_; }

 private:
  std::shared_ptr<StageCallState> state_;
  UINT timerId_ = 0;
  std::uint64_t ticket_ = 0;  // of the last Start; 0 when none
};

// The process-wide number of times a retrying stage callback may send its
// request: (servers x per-server try limit) of the member-centre manager +
// 1, or 7 without one. Written by the login dialog's start before any
// callback runs.
int ComputeLoginAttemptLimit();
void SetLoginAttemptLimit(int limit);
int GetLoginAttemptLimit();

// How long a stage callback of the login or the update goes on sending a
// request that fails on the way (no reply, no connection), counted from
// its first try: three minutes of real time, whatever the program's clock
// (platform/base/clock.h). The tries go to the platform's servers, which
// live in real time: the window bounds the load one client puts on them,
// and a clock run fast must not shorten it.
inline constexpr std::chrono::milliseconds kStageTryWindow{180000};

// Calls `attempt` until it answers true (no further try wanted), at most
// `limit` times, and no more once kStageTryWindow has passed since the
// first call.
template <typename Attempt>
void TryWithinStageWindow(int limit, Attempt attempt) {
  const auto first = std::chrono::steady_clock::now();
  for (int calls = 1;; ++calls) {
    if (attempt() || calls >= limit) return;
    if (std::chrono::steady_clock::now() - first > kStageTryWindow) return;
  }
}
