// One round over the calling thread's wait sources (wait_sources.h), as the
// message functions run it. Internal to platform/user.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/base/kernel_object.h"
#include "platform/base/wintypes.h"
#include "platform/user/wait_sources.h"

namespace platform::user {

struct Queue;
struct WaitSourceEntry;
struct WaitSourceSignal;

// How many wait sources the calling thread has (wait_sources.cpp keeps it).
// A plain initial-exec value: every pass of a message loop reads it, inline.
[[gnu::tls_model("initial-exec")]] extern thread_local std::size_t t_waitSourceCount;

// Whether the calling thread has wait sources: without any, a round is
// empty and a wait needs none.
inline bool ThreadHasWaitSources() { return t_waitSourceCount != 0; }

class WaitSourceRound {
 public:
  // Prepares every source of the thread. With `queue` the round may wait:
  // the descriptors are handed to the poller, which wakes that queue's
  // waits (its condition and MsgWaitForMultipleObjects) when one is ready.
  // Without it the round only looks (PeekMessage). Call without any lock
  // of the window system held: sources run outside code.
  explicit WaitSourceRound(const std::shared_ptr<Queue>& queue);
  // Stops the poller, fills revents and dispatches every source that is
  // still registered. Must also run without the window system's lock.
  ~WaitSourceRound();
  WaitSourceRound(const WaitSourceRound&) = delete;
  WaitSourceRound& operator=(const WaitSourceRound&) = delete;

  // True when the thread has sources (the other answers are trivial
  // otherwise).
  bool Active() const { return !entries_.empty(); }
  // A descriptor became ready or a source's time-out is 0 (read under the
  // window system's lock before sleeping on the queue's condition).
  bool Ready() const;
  // `budget` (milliseconds, INFINITE) cut to the sources' shortest time-out.
  // The sources count real milliseconds (GLib's clock) and the budget those
  // of the program's clock (clock.h): when that clock runs fast, a source's
  // time-out ends the wait early, which costs its engine a round for nothing.
  DWORD Cap(DWORD budget) const;
  // Signalled when the round is Ready(); for MsgWaitForMultipleObjects.
  std::shared_ptr<Waitable> ReadyObject() const;

 private:
  std::vector<std::shared_ptr<WaitSourceEntry>> entries_;
  std::vector<size_t> firstFd_;  // index into fds_ of each entry's first descriptor
  std::vector<pollfd> fds_;
  int timeoutMs_ = -1;
  std::shared_ptr<WaitSourceSignal> signal_;
  bool armed_ = false;
};

}  // namespace platform::user
