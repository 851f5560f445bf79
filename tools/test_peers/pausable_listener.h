// A peer's listening socket on 127.0.0.1 that can be taken down and put up
// again on the same port, as a server that is stopped and started again
// would be: while it is down a connect is refused, and the connections it
// accepted before are cut (each gets a FIN, so the client's next read ends).
//
// The serving thread calls Accept in its loop; Accept applies the state
// asked for with SetDown, so the listening descriptor is opened and closed
// on that thread only. Connections served on other threads are tracked by
// their descriptors while they are open, so that going down can cut them.
#pragma once

#include <condition_variable>
#include <mutex>
#include <set>

namespace peers {

class PausableListener {
 public:
  explicit PausableListener(int backlog);
  ~PausableListener();
  PausableListener(const PausableListener&) = delete;
  PausableListener& operator=(const PausableListener&) = delete;

  bool ok() const { return port_ != 0; }
  int Port() const { return port_; }

  // One connection accepted within `pollMs` (close-on-exec), or -1 when
  // none came or the listener is down (it then waits `pollMs`). Serving
  // thread only.
  int Accept(int pollMs);

  // Asks for the listener to go down (true) or up again (false) and waits,
  // at most `limitMs`, until the serving thread made it so. False when it
  // did not (the serving thread is gone, or the port was taken meanwhile).
  bool SetDown(bool down, int limitMs = 5000);

  // A connection served on its own thread: cut when the listener goes down
  // while it is tracked. The listener keeps its own descriptor of the
  // socket (the handle returned) until Untrack, so a connection may close
  // its descriptor at any time and a cut never reaches a socket that
  // reused the number.
  int Track(int fd);
  void Untrack(int handle);

 private:
  void ApplyLocked();

  const int backlog_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable applied_;
  int fd_ = -1;
  bool wantDown_ = false;
  bool down_ = false;
  bool failed_ = false;  // the port could not be listened on again
  std::set<int> connections_;
};

}  // namespace peers
