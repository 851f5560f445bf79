// Lets a test see where another thread of the process is stopped, so that a
// race can be set up in a fixed order instead of hoped for with sleeps.
#pragma once

#include <sys/types.h>

#include <atomic>

namespace testsupport {

// The kernel id of the calling thread.
pid_t CurrentThreadId();

// Where a thread is while it waits in the kernel.
enum class ThreadWait { kRunning, kLockWait, kOpenWait, kOther };

// Reads /proc/self/task/<tid>/syscall: kLockWait for a futex wait (a
// contended mutex or condition variable), kOpenWait for an open that
// blocks (a FIFO without a writer), kRunning while it runs.
ThreadWait WaitOfThread(pid_t tid);

// Spins until the thread `tid` blocks on a lock or in an open (the kind is
// returned) or `done` turns true (kRunning).
ThreadWait UntilThreadWaits(pid_t tid, const std::atomic<bool>& done);

}  // namespace testsupport
