/*
 * Tells from the kernel's per-thread files whether a thread is blocked and in which system call,
 * and polls that until the thread waits or is done.
 */
#include "tests/foundation/support/thread_probe.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport {

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

ThreadWait WaitOfThread(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string first;
  // A file that cannot be read, as when the thread has ended, also counts as running, so a caller
  // that polls needs done to stop.
  if (!(file >> first) || first == "running") return ThreadWait::kRunning;
  long number = -1;
  std::istringstream(first) >> number;
  if (number == SYS_futex) return ThreadWait::kLockWait;
  if (number == SYS_openat) return ThreadWait::kOpenWait;
  return ThreadWait::kOther;
}

ThreadWait UntilThreadWaits(pid_t tid, const std::atomic<bool>& done) {
  for (;;) {
    if (done.load()) return ThreadWait::kRunning;
    const ThreadWait wait = WaitOfThread(tid);
    // Other waits, such as a sleep, do not end the loop.
    if (wait == ThreadWait::kLockWait || wait == ThreadWait::kOpenWait) return wait;
    std::this_thread::yield();
  }
}

}  // namespace testsupport
