#include "foundation/log_signal.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

void LogSignal::NotifyAll() {
  counter_.fetch_add(1, std::memory_order_seq_cst);
  // A waiter counts itself a sleeper before the futex reads the counter, so
  // one that this load does not see finds the counter changed and does not
  // sleep.
  if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
  ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&counter_), FUTEX_WAKE_PRIVATE, INT_MAX,
            nullptr, nullptr, 0);
}

void LogSignal::Sleep(std::unique_lock<std::mutex>* lock, std::uint32_t seen, const Deadline* deadline) {
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  if (lock) lock->unlock();
  timespec until{};
  if (deadline) {
    // steady_clock is CLOCK_MONOTONIC, the futex's clock without
    // FUTEX_CLOCK_REALTIME.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline->time_since_epoch()).count();
    until.tv_sec = static_cast<time_t>(ns / 1000000000);
    until.tv_nsec = static_cast<long>(ns % 1000000000);
  }
  // An absolute deadline, so that a wake-up for nothing does not start the
  // time over. Any return (woken, timed out, interrupted, the counter
  // already changed) sends the caller back to its test.
  ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&counter_), FUTEX_WAIT_BITSET_PRIVATE, seen,
            deadline ? &until : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
  if (lock) lock->lock();
  sleepers_.fetch_sub(1, std::memory_order_seq_cst);
}

bool LogSignal::Yield(std::unique_lock<std::mutex>& lock, std::uint32_t seen, Deadline until) {
  lock.unlock();
  bool inTime = true;
  while (counter_.load(std::memory_order_acquire) == seen) {
    sched_yield();
    if (counter_.load(std::memory_order_acquire) != seen) break;
    if (std::chrono::steady_clock::now() >= until) {
      inTime = false;
      break;
    }
  }
  lock.lock();
  return inTime;
}
