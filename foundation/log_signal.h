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
  using Deadline = std::chrono::steady_clock::time_point;

  // Waits, without a time limit, until `ready()` (tested under `lock`).
  template <typename Ready>
  void Wait(std::unique_lock<std::mutex>& lock, Ready ready) {
    while (!ready()) Sleep(lock, nullptr);
  }
  // Waits until `ready()`, at most `limit`; answers `ready()`.
  template <typename Ready>
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit, Ready ready) {
    const Deadline deadline = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
      if (std::chrono::steady_clock::now() >= deadline) return ready();
      Sleep(lock, &deadline);
    }
    return true;
  }
  // As WaitFor, but watches the counter without sleeping for up to `spin`
  // first. A caller waiting for the writer to finish one line waits about
  // as long as the writer takes to write it; sleeping instead adds a
  // scheduler wake-up to that, which costs more than the write itself.
  template <typename Ready>
  bool SpinThenWaitFor(std::unique_lock<std::mutex>& lock, std::chrono::microseconds spin,
                       std::chrono::milliseconds limit, Ready ready) {
    if (ready()) return true;
    Watch(lock, spin);
    return WaitFor(lock, limit, ready);
  }
  // Wakes every waiter; no system call when none sleeps.
  void NotifyAll();

 private:
  // Lets `lock` go, sleeps until a Notify (or the deadline, or a signal)
  // and takes `lock` again.
  void Sleep(std::unique_lock<std::mutex>& lock, const Deadline* deadline);

  // Lets `lock` go, watches for a Notify for at most `spin` and takes
  // `lock` again. Watches nothing with a single processor: the thread it
  // waits for cannot run meanwhile.
  void Watch(std::unique_lock<std::mutex>& lock, std::chrono::microseconds spin);

  std::atomic<std::uint32_t> counter_{0};
  std::atomic<std::uint32_t> sleepers_{0};  // changed under the caller's lock
};
