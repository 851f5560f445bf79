// How a thread sleeps until its queue changes. Internal to platform/user.
//
// A queue's thread waits under the window system's lock (State::mu) as it
// would on a condition variable, and every change of the queue wakes it. A
// condition variable hands the mutex back to the woken thread marked as
// contended, so every wake of an idle loop cost a second system call when
// the loop let the lock go. This wakes through one word instead: a wake
// bumps it, and a waiter sleeps only while the word still holds the value it
// read under the lock, so a wake that falls between the waiter's last look
// at the queue and its sleep ends the sleep at once. A wake with nobody
// asleep is no system call either.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/base/wintypes.h"

namespace platform::user {

class QueueWake {
 public:
  // Wakes every thread asleep in a wait below. Any thread, any lock.
  void notify_all();
  // Called with `lock` held (State::mu); lets it go for the sleep and takes
  // it again before returning. Waits may end early (on any wake, or for no
  // reason): callers look at the queue again.
  void wait(std::unique_lock<std::mutex>& lock) { Sleep(lock, nullptr); }
  // `ms` milliseconds of the program's clock (clock.h) at most; INFINITE
  // for no limit.
  std::cv_status wait_for(std::unique_lock<std::mutex>& lock, DWORD ms);
  // Until the real instant `deadline` at most.
  std::cv_status wait_until(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline);

 private:
  // Until a wake or `deadline` (none: no limit).
  std::cv_status Sleep(std::unique_lock<std::mutex>& lock, const std::chrono::steady_clock::time_point* deadline);

  std::atomic<std::uint32_t> word_{0};
  std::atomic<std::uint32_t> sleepers_{0};
};

}  // namespace platform::user
