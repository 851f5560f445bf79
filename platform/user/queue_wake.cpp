#include "platform/user/queue_wake.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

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

std::cv_status QueueWake::Sleep(std::unique_lock<std::mutex>& lock, DWORD ms) {
  // Read under the lock: every change the caller saw came before this value.
  const std::uint32_t seen = word_.load();
  sleepers_.fetch_add(1);
  lock.unlock();
  RunWaitStepHook(kWaitStepGoingToSleep);
  timespec limit{};
  if (ms != INFINITE) {
    limit.tv_sec = static_cast<time_t>(ms / 1000);
    limit.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  }
  const long result = syscall(SYS_futex, Address(word_), FUTEX_WAIT_PRIVATE, seen,
                              ms == INFINITE ? nullptr : &limit, nullptr, 0);
  const bool timedOut = result != 0 && errno == ETIMEDOUT;
  sleepers_.fetch_sub(1);
  lock.lock();
  return timedOut ? std::cv_status::timeout : std::cv_status::no_timeout;
}

std::cv_status QueueWake::wait_until(std::unique_lock<std::mutex>& lock,
                                     std::chrono::steady_clock::time_point deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return std::cv_status::timeout;
  // Rounded up, so that the sleep never ends before the deadline.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  Sleep(lock, ms >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms));
  return std::chrono::steady_clock::now() >= deadline ? std::cv_status::timeout : std::cv_status::no_timeout;
}

}  // namespace platform::user
