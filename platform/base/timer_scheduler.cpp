#include "platform/base/timer_scheduler.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/threads.h"

namespace platform {

struct TimerScheduler::State {
  struct Timer {
    Clock::time_point due;
    std::chrono::milliseconds period;
    std::shared_ptr<Callback> callback;
  };

  std::mutex lock;
  std::condition_variable changed;  // timers changed, or a callback ended
  std::map<std::uint64_t, Timer> timers;
  std::uint64_t running = 0;
  std::vector<std::function<void()>> whenRunningDone;
  bool started = false;
  bool quit = false;
  bool exited = false;
  // Joinable until the scheduler lets it go (its destructor detaches it) or
  // the exit joins it.
  std::thread thread;
  std::thread::id threadId;
  const char* threadName = "";

  void Loop();
  void StartLocked(const std::shared_ptr<State>& self);
  // Waits for a running callback until the real instant `deadline` at most.
  void Stop(std::chrono::steady_clock::time_point deadline);
  // The thread, for the one who lets it go or joins it; empty afterwards.
  std::thread TakeThread();
};

namespace {

// Every scheduler alive; leaked so the exit hook can reach them.
struct Registry {
  std::mutex lock;
  std::vector<std::weak_ptr<TimerScheduler::State>> states;
};
Registry& Schedulers() {
  static auto* registry = new Registry;
  return *registry;
}

struct ExitStopper {
  ~ExitStopper() { TimerScheduler::StopAll(); }
};

}  // namespace

void TimerScheduler::State::StartLocked(const std::shared_ptr<State>& self) {
  if (started) return;
  started = true;
  // The thread holds the state, so a thread that outlives its scheduler
  // (a callback that would not return) touches nothing freed.
  thread = std::thread([self] {
    pthread_setname_np(pthread_self(), self->threadName);
    self->Loop();
  });
  threadId = thread.get_id();
}

void TimerScheduler::State::Loop() {
  std::unique_lock guard(lock);
  while (!quit) {
    auto next = std::min_element(timers.begin(), timers.end(), [](const auto& a, const auto& b) {
      return a.second.due < b.second.due;
    });
    if (next == timers.end()) {
      changed.wait(guard);
      continue;
    }
    const auto now = Clock::now();
    if (next->second.due > now) {
      // The real instant of the due time, so that the timer fires when the
      // program's clock reaches it, whatever its rate.
      changed.wait_until(guard, RealInstant(next->second.due));
      continue;
    }
    const std::uint64_t id = next->first;
    const std::shared_ptr<Callback> callback = next->second.callback;
    if (next->second.period.count() == 0) {
      timers.erase(next);
    } else {
      // Every period gets its call, a late one as soon as it can: callers
      // count the calls (a clock that adds a second for each), and a
      // callback that ran long, or a thread that was held up, must not make
      // them lose any.
      next->second.due += next->second.period;
    }
    running = id;
    guard.unlock();
    (*callback)();
    guard.lock();
    running = 0;
    auto done = std::move(whenRunningDone);
    whenRunningDone.clear();
    changed.notify_all();
    if (!done.empty()) {
      guard.unlock();
      for (auto& f : done) f();
      guard.lock();
    }
  }
  exited = true;
  changed.notify_all();
}

void TimerScheduler::State::Stop(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock guard(lock);
  timers.clear();
  quit = true;
  changed.notify_all();
  if (!started || std::this_thread::get_id() == threadId) return;
  changed.wait_until(guard, deadline, [this] { return exited; });
}

std::thread TimerScheduler::State::TakeThread() {
  std::lock_guard guard(lock);
  return std::move(thread);
}

TimerScheduler::TimerScheduler(const char* threadName) : state_(std::make_shared<State>()) {
  state_->threadName = threadName;
  static ExitStopper stopper;
  auto& registry = Schedulers();
  std::lock_guard guard(registry.lock);
  std::erase_if(registry.states, [](const auto& weak) { return weak.expired(); });
  registry.states.push_back(state_);
}

// Never blocks: a queue deleted without waiting must not wait here either.
// A callback still running finishes on the detached thread.
TimerScheduler::~TimerScheduler() {
  state_->Stop(std::chrono::steady_clock::time_point::min());
  if (std::thread thread = state_->TakeThread(); thread.joinable()) thread.detach();
}

void TimerScheduler::StopAll() {
  std::vector<std::shared_ptr<State>> states;
  {
    auto& registry = Schedulers();
    std::lock_guard guard(registry.lock);
    for (auto& weak : registry.states) {
      if (auto state = weak.lock()) states.push_back(std::move(state));
    }
  }
  // One deadline for all, so several stuck callbacks do not add up.
  for (auto& state : states) state->Stop(std::chrono::steady_clock::time_point::min());
  const auto deadline = TerminateJoinDeadline();
  for (auto& state : states) {
    state->Stop(deadline);
    bool exited = false;
    {
      std::lock_guard guard(state->lock);
      exited = state->exited;
    }
    std::thread thread = state->TakeThread();
    if (!thread.joinable()) continue;
    // A thread past its loop is joined: its end, with the clean-up of what
    // libraries keep for it (OpenSSL's state), is over before the exit goes
    // on to the libraries' own clean-up, which frees what every thread still
    // keeps; run at the same time, the two freed the same state twice. One
    // held up in a callback is left to run.
    if (exited && thread.get_id() != std::this_thread::get_id()) {
      thread.join();
    } else {
      thread.detach();
    }
  }
}

void TimerScheduler::Add(std::uint64_t id, std::chrono::milliseconds due,
                         std::chrono::milliseconds period, Callback callback) {
  std::lock_guard guard(state_->lock);
  if (state_->quit) return;
  state_->timers[id] =
      State::Timer{Clock::now() + due, period, std::make_shared<Callback>(std::move(callback))};
  state_->StartLocked(state_);
  state_->changed.notify_all();
}

bool TimerScheduler::Change(std::uint64_t id, std::chrono::milliseconds due,
                            std::chrono::milliseconds period) {
  std::lock_guard guard(state_->lock);
  auto it = state_->timers.find(id);
  if (it == state_->timers.end()) return false;
  it->second.due = Clock::now() + due;
  it->second.period = period;
  state_->changed.notify_all();
  return true;
}

TimerScheduler::CancelResult TimerScheduler::Cancel(std::uint64_t id, bool wait,
                                                    std::function<void()> whenDone) {
  std::unique_lock guard(state_->lock);
  const bool listed = state_->timers.erase(id) > 0;
  if (state_->running != id) return listed ? CancelResult::kIdle : CancelResult::kNotFound;
  if (wait && !OnSchedulerThread()) {
    state_->changed.wait(guard, [&] { return state_->running != id; });
    return CancelResult::kIdle;
  }
  if (whenDone) state_->whenRunningDone.push_back(std::move(whenDone));
  return CancelResult::kRunning;
}

bool TimerScheduler::CancelAll(bool wait, std::function<void()> whenDone) {
  std::unique_lock guard(state_->lock);
  state_->timers.clear();
  if (state_->running == 0) return true;
  if (wait && !OnSchedulerThread()) {
    state_->changed.wait(guard, [&] { return state_->running == 0; });
    return true;
  }
  if (whenDone) state_->whenRunningDone.push_back(std::move(whenDone));
  return false;
}

bool TimerScheduler::OnSchedulerThread() const {
  return state_->started && std::this_thread::get_id() == state_->threadId;
}

}  // namespace platform
