// A condition variable for the log's threads that hands a woken thread a
// free lock. glibc's condition variable takes the mutex back on waking as
// if another thread waited for it, so the woken thread's next unlock makes
// a system call; a lone line meets that twice (the writer woken for it, the
// caller in Flush woken when it is written), which is as much as writing
// the line to one file.
//
// A Linux futex on a counter: a waiter reads the counter, then tests its
// state, and sleeps while the counter still holds what it read; Notify
// changes the counter and wakes the sleepers. Because the counter is read
// before the state is tested, a change made without any lock (the UI
// thread's lane, log_lane.h) is never missed either: a change the test did
// not see was made, and so notified, after the read. A waiter may hold a
// lock around its test (the lock is let go while it sleeps) or none.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

class LogSignal {
 public:
  // Real time, whatever the program's clock (platform/base/clock.h): a wait
  // here is for the writer's file work, which a clock that runs fast does
  // not hurry.
  using Deadline = std::chrono::steady_clock::time_point;

  // Waits, without a time limit, until `ready()` (tested under `lock`).
  template <typename Ready>
  void Wait(std::unique_lock<std::mutex>& lock, Ready ready) {
    for (;;) {
      const std::uint32_t seen = Seen();
      if (ready()) return;
      Sleep(&lock, seen, nullptr);
    }
  }
  // Waits until `ready()`, at most until `deadline`; answers `ready()`.
  template <typename Ready>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, Deadline deadline, Ready ready) {
    return WaitUntilWith(&lock, deadline, ready);
  }
  // The same for a waiter that holds no lock: `ready()` reads state that
  // its changers change without one.
  template <typename Ready>
  bool WaitUntilUnlocked(Deadline deadline, Ready ready) {
    return WaitUntilWith(nullptr, deadline, ready);
  }
  // Waits until `ready()`, at most `limit`; answers `ready()`.
  template <typename Ready>
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit, Ready ready) {
    if (ready()) return true;
    return WaitUntil(lock, std::chrono::steady_clock::now() + limit, ready);
  }
  // As WaitFor, but for up to `yielding` gives the processor away in turns
  // instead of sleeping. A caller waiting for the writer to finish a line
  // or two: where the writer was woken on the caller's own processor, the
  // first turn runs it; where it was woken on another one, the caller
  // watches, and needs no wake-up of its own when the line is written. (A
  // caller that spins keeps a writer woken on its own processor from
  // running until the spin ends; one that sleeps must be woken again, which
  // on a processor gone idle costs as much as the writer's own wake-up.)
  template <typename Ready>
  bool YieldThenWaitFor(std::unique_lock<std::mutex>& lock, std::chrono::microseconds yielding,
                        std::chrono::milliseconds limit, Ready ready) {
    const Deadline stopYielding = std::chrono::steady_clock::now() + yielding;
    for (;;) {
      const std::uint32_t seen = Seen();
      if (ready()) return true;
      if (!Yield(lock, seen, stopYielding)) break;
    }
    return WaitFor(lock, limit, ready);
  }
  // Wakes every waiter; no system call when none sleeps.
  void NotifyAll();

 private:
  template <typename Ready>
  bool WaitUntilWith(std::unique_lock<std::mutex>* lock, Deadline deadline, Ready ready) {
    for (;;) {
      const std::uint32_t seen = Seen();
      if (ready()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      Sleep(lock, seen, &deadline);
    }
  }

  std::uint32_t Seen() const { return counter_.load(std::memory_order_seq_cst); }

  // Lets `lock` (when given) go, sleeps while the counter still reads
  // `seen` (until a Notify, the deadline or a signal) and takes `lock`
  // again.
  void Sleep(std::unique_lock<std::mutex>* lock, std::uint32_t seen, const Deadline* deadline);

  // Lets `lock` go, yields the processor while the counter still reads
  // `seen`, at most until `until`, and takes `lock` again. False when
  // `until` has passed.
  bool Yield(std::unique_lock<std::mutex>& lock, std::uint32_t seen, Deadline until);

  std::atomic<std::uint32_t> counter_{0};
  std::atomic<std::uint32_t> sleepers_{0};
};
