#include "app/login/stage_call.h"

#include <map>
#include <mutex>
#include <utility>

#include "api/request_conventions.h"
#include "platform/base/mmtimer.h"

namespace {

// A started call that its callback has not claimed yet. The timer's user
// value is the ticket number, never a pointer, so a call taken back by
// Cancel leaves the callback nothing to dereference.
struct PendingCall {
  std::shared_ptr<StageCallState> state;
  StageWork work = nullptr;
};

std::mutex& PendingLock() {
  static auto* lock = new std::mutex;
  return *lock;
}
std::map<std::uint64_t, PendingCall>& Pending() {
  static auto* pending = new std::map<std::uint64_t, PendingCall>;
  return *pending;
}
std::uint64_t g_nextTicket = 1;  // under PendingLock

bool Claim(std::uint64_t ticket, PendingCall& out) {
  std::lock_guard guard(PendingLock());
  const auto it = Pending().find(ticket);
  if (it == Pending().end()) return false;
  out = std::move(it->second);
  Pending().erase(it);
  return true;
}

void CALLBACK RunStageCall(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  PendingCall call;
  if (!Claim(static_cast<std::uint64_t>(user), call) || !call.work) return;
  std::vector<CString> inputs;
  {
    std::shared_lock read(call.state->lock);
    inputs = call.state->texts;
  }
  std::vector<CString> outputs;
  const bool ok = call.work(inputs, outputs);
  std::unique_lock write(call.state->lock);
  call.state->result = ok ? kStageSucceeded : kStageFailed;
  call.state->texts = std::move(outputs);
}

std::atomic<int> g_attemptLimit{7};

}  // namespace

StageCall::StageCall() : state_(std::make_shared<StageCallState>()) {}

StageCall::~StageCall() { Cancel(); }

StageSnapshot StageCall::Read() const {
  std::shared_lock read(state_->lock);
  return StageSnapshot{state_->result, state_->texts};
}

void StageCall::Reset() {
  std::unique_lock write(state_->lock);
  state_->result = kStageIdle;
  std::vector<CString>().swap(state_->texts);
}

void StageCall::Start(std::vector<CString> inputs, StageWork work) {
  {
    std::unique_lock write(state_->lock);
    state_->result = kStageRunning;
    state_->texts = std::move(inputs);
  }
  std::uint64_t ticket = 0;
  {
    std::lock_guard guard(PendingLock());
    ticket = g_nextTicket++;
    Pending()[ticket] = PendingCall{state_, work};
  }
  ticket_ = ticket;
  timerId_ = timeSetEvent(1, 1, &RunStageCall, static_cast<DWORD_PTR>(ticket),
                          TIME_ONESHOT | TIME_CALLBACK_FUNCTION);
  if (timerId_ != 0) return;
  PendingCall dropped;
  Claim(ticket, dropped);
  ticket_ = 0;
  std::unique_lock write(state_->lock);
  state_->result = kStageFailed;
  state_->texts.clear();
}

void StageCall::Cancel() {
  if (ticket_ == 0) return;
  PendingCall taken;
  const bool notStarted = Claim(ticket_, taken);
  ticket_ = 0;
  if (notStarted) {
    // A callback that fired meanwhile finds no call and returns at once, so
    // this kill waits for nothing long.
    timeKillEvent(timerId_);
  } else {
    state_->cancelled = true;
  }
  timerId_ = 0;
}

void StageCall::Drop() {
  Cancel();
  // The call let go keeps the old record; only it still writes there.
  state_ = std::make_shared<StageCallState>();
}

int ComputeLoginAttemptLimit() {
  const CVRFSocketManager* manager = GetKESTOTcpManager();
  if (!manager) return 7;
  return static_cast<int>(manager->GetServerCount()) * manager->GetRetryLimit() + 1;
}

void SetLoginAttemptLimit(int limit) { g_attemptLimit = limit; }
int GetLoginAttemptLimit() { return g_attemptLimit; }
