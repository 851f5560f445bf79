// Wait sources: descriptors and time-outs that a thread's message waits
// also wake for, so that an event loop of a library (GLib's main context
// behind the web and media modules) runs on the UI thread inside
// GetMessage, PeekMessage, WaitMessage, MsgWaitForMultipleObjects and every
// modal loop built on them, with no thread of its own.
//
// A round over the thread's sources: every source's Prepare, then (when the
// message function is about to sleep) a wait that ends for a message, for
// one of the prepared descriptors or at the shortest time-out, then every
// source's Dispatch with the descriptors' revents filled. PeekMessage runs a
// round that does not wait. Prepare and Dispatch always come in pairs, in
// that order, once per round, so they map onto GLib's prepare/query and
// check/dispatch. A Dispatch may run a nested message loop (a modal dialog
// opened from an engine's callback): that loop runs rounds of its own, so a
// source the outer round prepared may be prepared and dispatched again
// before the outer round dispatches it (pairs nest like brackets, as with
// GLib's nested main loops).
//
// Threads: a source belongs to the thread that added it and is called only
// there; add and remove it on that thread. While a round waits, a helper
// thread of this layer polls the descriptors (only polls: it never reads
// them) and wakes the waiting thread.
#pragma once

#include <poll.h>

#include <memory>
#include <vector>

namespace platform {

class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // Appends the descriptors to wait for (fd, events) to `fds` and returns
  // the longest the wait may last in milliseconds: 0 when something is due
  // now, -1 for no limit.
  virtual int Prepare(std::vector<pollfd>& fds) = 0;
  // Runs what became due. `fds` holds what Prepare appended, in the same
  // order, with revents filled (all zero when none became ready).
  virtual void Dispatch(const std::vector<pollfd>& fds) = 0;
};

// Adds a source to the calling thread's message waits; returns its id
// (never 0). The thread keeps a reference until RemoveWaitSource.
int AddWaitSource(std::shared_ptr<WaitSource> source);
// Takes the source out; a round already under way gives it no Dispatch.
// Unknown ids are ignored. Call on the thread that added it.
void RemoveWaitSource(int id);

}  // namespace platform
