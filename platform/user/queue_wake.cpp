#include "platform/user/queue_wake.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/base/clock.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {

// The word is a plain 32-bit integer under its atomic wrapper, which the
// kernel compares and sleeps on.
std::uint32_t* Address(std::atomic<std::uint32_t>& word) { return reinterpret_cast<std::uint32_t*>(&word); }

}  // namespace

void QueueWake::notify_all() {
  // The bump comes before the look at the sleepers, and a sleeper counts
  // itself before it compares the word (both sequentially consistent): a
  // sleeper either is counted here or finds the word changed and does not
  // sleep.
  word_.fetch_add(1);
  if (sleepers_.load() == 0) return;
  syscall(SYS_futex, Address(word_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

std::cv_status QueueWake::Sleep(std::unique_lock<std::mutex>& lock,
                                const std::chrono::steady_clock::time_point* deadline) {
  // Read under the lock: every change the caller saw came before this value.
  const std::uint32_t seen = word_.load();
  sleepers_.fetch_add(1);
  lock.unlock();
  RunWaitStepHook(kWaitStepGoingToSleep);
  timespec until{};
  if (deadline) {
    // steady_clock is CLOCK_MONOTONIC, the futex's clock without
    // FUTEX_CLOCK_REALTIME. An absolute deadline, so that a wake for
    // nothing does not start the time over.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline->time_since_epoch()).count();
    until.tv_sec = static_cast<time_t>(ns / 1000000000);
    until.tv_nsec = static_cast<long>(ns % 1000000000);
  }
  const long result = syscall(SYS_futex, Address(word_), FUTEX_WAIT_BITSET_PRIVATE, seen, deadline ? &until : nullptr,
                              nullptr, FUTEX_BITSET_MATCH_ANY);
  const bool timedOut = result != 0 && errno == ETIMEDOUT;
  sleepers_.fetch_sub(1);
  lock.lock();
  return timedOut ? std::cv_status::timeout : std::cv_status::no_timeout;
}

std::cv_status QueueWake::wait_for(std::unique_lock<std::mutex>& lock, DWORD ms) {
  if (ms == INFINITE) return Sleep(lock, nullptr);
  // The real instant at which the program's clock has moved `ms` on.
  const auto deadline = RealInstantAfter(ms);
  return Sleep(lock, &deadline);
}

std::cv_status QueueWake::wait_until(std::unique_lock<std::mutex>& lock,
                                     std::chrono::steady_clock::time_point deadline) {
  if (std::chrono::steady_clock::now() >= deadline) return std::cv_status::timeout;
  Sleep(lock, &deadline);
  return std::chrono::steady_clock::now() >= deadline ? std::cv_status::timeout : std::cv_status::no_timeout;
}

}  // namespace platform::user
