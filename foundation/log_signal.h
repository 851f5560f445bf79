// A condition variable for the log's threads that hands a woken thread a
// free lock. glibc's condition variable takes the mutex back on waking as
// if another thread waited for it, so the woken thread's next unlock makes
// a system call; a lone line meets that twice (the writer woken for it, the
// caller in Flush woken when it is written), which is as much as writing
// the line to one file.
//
// A Linux futex on a counter: a waiter reads the counter under the caller's
// lock, lets the lock go and sleeps while the counter still holds what it
// read; Notify changes the counter and wakes the sleepers. As with
// std::condition_variable, the state a waiter tests is changed under the
// lock, and Notify is called after that, with the lock held or let go.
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
    while (!ready()) Sleep(lock, nullptr);
  }
  // Waits until `ready()`, at most until `deadline`; answers `ready()`.
  template <typename Ready>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, Deadline deadline, Ready ready) {
    while (!ready()) {
      if (std::chrono::steady_clock::now() >= deadline) return ready();
      Sleep(lock, &deadline);
    }
    return true;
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
  // caller that spun instead kept a writer woken on its own processor from
  // running until the spin ended; one that slept had to be woken again,
  // which on a processor gone idle costs as much as the writer's own
  // wake-up.)
  template <typename Ready>
  bool YieldThenWaitFor(std::unique_lock<std::mutex>& lock, std::chrono::microseconds yielding,
                        std::chrono::milliseconds limit, Ready ready) {
    if (ready()) return true;
    const Deadline stopYielding = std::chrono::steady_clock::now() + yielding;
    while (Yield(lock, stopYielding)) {
      if (ready()) return true;
    }
    return WaitFor(lock, limit, ready);
  }
  // Wakes every waiter; no system call when none sleeps.
  void NotifyAll();

 private:
  // Lets `lock` go, sleeps until a Notify (or the deadline, or a signal)
  // and takes `lock` again.
  void Sleep(std::unique_lock<std::mutex>& lock, const Deadline* deadline);

  // Lets `lock` go, yields the processor until a Notify or `until`, and
  // takes `lock` again. False when `until` has passed.
  bool Yield(std::unique_lock<std::mutex>& lock, Deadline until);

  std::atomic<std::uint32_t> counter_{0};
  std::atomic<std::uint32_t> sleepers_{0};  // changed under the caller's lock
};
