// Wait sources of the message waits, and the helper thread that polls a
// round's descriptors while the UI thread sleeps on its queue.
#include "platform/user/wait_sources.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/user/user_internal.h"
#include "platform/user/wait_source_round.h"

namespace platform::user {

struct WaitSourceEntry {
  int id = 0;
  std::shared_ptr<WaitSource> source;
  bool removed = false;  // no Dispatch after RemoveWaitSource
};

// Set by the poller when one of a round's descriptors became ready.
struct WaitSourceSignal : Waitable {
  std::atomic<bool> ready{false};
  bool IsSignaledLocked(DWORD) const override { return ready.load(); }
};

namespace {

// Polls the descriptors of the round its thread sleeps in. Armed by the
// round before the sleep and disarmed after it; it calls `onReady` at most
// once per arming, and never after Disarm returned.
class Poller {
 public:
  Poller() : interrupt_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_([this] { Run(); }) {}

  ~Poller() {
    {
      std::unique_lock lock(mu_);
      stop_ = true;
      armed_ = false;
      if (polling_) Interrupt();
    }
    wake_.notify_all();
    thread_.join();
    if (interrupt_ >= 0) close(interrupt_);
  }

  void Arm(const std::vector<pollfd>& fds, std::function<void()> onReady) {
    {
      std::lock_guard lock(mu_);
      fds_ = fds;
      onReady_ = std::move(onReady);
      armed_ = true;
      ++generation_;
    }
    wake_.notify_all();
  }

  void Disarm() {
    std::unique_lock lock(mu_);
    armed_ = false;
    if (!polling_) return;
    Interrupt();
    done_.wait(lock, [&] { return !polling_; });
  }

 private:
  void Interrupt() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(interrupt_, &one, sizeof(one));
  }

  void Run() {
    std::unique_lock lock(mu_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || armed_; });
      if (stop_) return;
      std::vector<pollfd> fds = fds_;
      fds.push_back(pollfd{interrupt_, POLLIN, 0});
      const std::uint64_t generation = generation_;
      polling_ = true;
      lock.unlock();
      const int n = poll(fds.data(), fds.size(), -1);
      bool ready = false;
      for (size_t i = 0; n > 0 && i + 1 < fds.size(); ++i) ready = ready || fds[i].revents != 0;
      std::uint64_t drained = 0;
      [[maybe_unused]] const ssize_t r = read(interrupt_, &drained, sizeof(drained));
      lock.lock();
      if (ready && armed_ && generation == generation_) {
        armed_ = false;
        const auto onReady = onReady_;
        lock.unlock();
        onReady();
        lock.lock();
      }
      polling_ = false;
      done_.notify_all();
    }
  }

  const int interrupt_;
  std::mutex mu_;
  std::condition_variable wake_;  // armed or stopping
  std::condition_variable done_;  // a poll pass ended
  std::vector<pollfd> fds_;
  std::function<void()> onReady_;
  std::uint64_t generation_ = 0;
  bool armed_ = false;
  bool polling_ = false;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

struct ThreadSources {
  std::vector<std::shared_ptr<WaitSourceEntry>> entries;
  std::unique_ptr<Poller> poller;
  int nextId = 1;
  ~ThreadSources();
};

// Plain flag, readable after the thread's other thread_local objects are
// gone (message calls made from late exit handlers).
// Initial-exec, as the queue's own thread-local objects: every pass of a
// message loop asks whether the thread has sources.
[[gnu::tls_model("initial-exec")]] thread_local bool t_sourcesGone = false;
[[gnu::tls_model("initial-exec")]] thread_local ThreadSources t_sources;

ThreadSources::~ThreadSources() {
  t_sourcesGone = true;
  t_waitSourceCount = 0;
}

}  // namespace

// How many entries t_sources holds: a plain count needs no check on first
// use, where t_sources, which has a destructor, is reached through a guard
// that the compiler looks up through the dynamic loader.
[[gnu::tls_model("initial-exec")]] thread_local std::size_t t_waitSourceCount = 0;

WaitSourceRound::WaitSourceRound(const std::shared_ptr<Queue>& queue) {
  if (!ThreadHasWaitSources()) return;
  entries_ = t_sources.entries;
  for (auto& e : entries_) {
    firstFd_.push_back(fds_.size());
    if (e->removed) continue;
    const int timeout = e->source->Prepare(fds_);
    if (timeout >= 0 && (timeoutMs_ < 0 || timeout < timeoutMs_)) timeoutMs_ = timeout;
  }
  firstFd_.push_back(fds_.size());
  signal_ = std::make_shared<WaitSourceSignal>();
  if (!queue || timeoutMs_ == 0 || fds_.empty() || t_sourcesGone) return;
  auto& sources = t_sources;
  if (!sources.poller) sources.poller = std::make_unique<Poller>();
  std::weak_ptr<Queue> weakQueue = queue;
  std::shared_ptr<WaitSourceSignal> signal = signal_;
  sources.poller->Arm(fds_, [weakQueue, signal] {
    // Set before taking the locks: a waiter that checks Ready() under them
    // either sees it or is already asleep when the notification comes.
    signal->ready = true;
    if (auto q = weakQueue.lock()) {
      std::lock_guard lock(S().mu);
      q->wake.notify_all();
    }
    { std::lock_guard sync(WaitLock()); }
    NotifyWaiters();
  });
  armed_ = true;
}

WaitSourceRound::~WaitSourceRound() {
  if (entries_.empty()) return;
  if (armed_ && !t_sourcesGone && t_sources.poller) t_sources.poller->Disarm();
  if (!fds_.empty()) {
    for (auto& f : fds_) f.revents = 0;
    poll(fds_.data(), fds_.size(), 0);
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->removed) continue;
    const std::vector<pollfd> mine(fds_.begin() + static_cast<std::ptrdiff_t>(firstFd_[i]),
                                   fds_.begin() + static_cast<std::ptrdiff_t>(firstFd_[i + 1]));
    entries_[i]->source->Dispatch(mine);
  }
}

bool WaitSourceRound::Ready() const { return signal_ && (timeoutMs_ == 0 || signal_->ready.load()); }

DWORD WaitSourceRound::Cap(DWORD budget) const {
  if (timeoutMs_ < 0) return budget;
  return std::min(budget, static_cast<DWORD>(timeoutMs_));
}

std::shared_ptr<Waitable> WaitSourceRound::ReadyObject() const { return signal_; }

}  // namespace platform::user

namespace platform {

int AddWaitSource(std::shared_ptr<WaitSource> source) {
  using namespace platform::user;
  if (!source || t_sourcesGone) return 0;
  auto entry = std::make_shared<WaitSourceEntry>();
  entry->id = t_sources.nextId++;
  entry->source = std::move(source);
  t_sources.entries.push_back(entry);
  t_waitSourceCount = t_sources.entries.size();
  return entry->id;
}

void RemoveWaitSource(int id) {
  using namespace platform::user;
  if (t_sourcesGone) return;
  auto& entries = t_sources.entries;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if ((*it)->id != id) continue;
    (*it)->removed = true;
    entries.erase(it);
    t_waitSourceCount = entries.size();
    return;
  }
}

}  // namespace platform
