// A private Xvfb for the tests that need an X server (the SDL back end, the
// web engine): started on a display number it picks itself, ended once the
// test process has ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform::testing {

bool XvfbInstalled();
// Starts Xvfb (once per process) and points DISPLAY at it; the display name,
// "" when it cannot start. Call it on the main thread: the server gets a
// termination signal when the thread that started it ends, so only after
// every thread of the process, a back end thread left behind at exit
// included, has let go of it. `extraArgs` go to the server as they are
// (e.g. "-extension", "MIT-SHM" for a server without shared memory); only
// the first call's count.
std::string StartXvfb(const std::vector<std::string>& extraArgs = {});

// An Xvfb of a test's own, beside StartXvfb's, for a test that treats the
// server as the desktop may: stops it (SIGSTOP: it takes connections and
// requests and answers none), lets it go on (SIGCONT), ends it. The server
// is ended with the object (see EndXServer), and when the test process
// ends.
class PrivateXvfb {
 public:
  PrivateXvfb();
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;
  // ":N"; "" when the server did not start.
  const std::string& display() const { return display_; }
  void Signal(int signal);

 private:
  int pid_ = 0;
  std::string display_;
};

// How long an X server is given to end by itself once asked to; a loaded
// machine's Xvfb ends within a fraction of it.
inline constexpr std::chrono::seconds kXServerEndWait{10};

// Ends the X server `pid` (a child of this process) that serves `display`
// (":N"): lets a stopped one go on, asks it to end (SIGTERM) and waits for it
// up to kXServerEndWait, kills it after that, and removes the lock file and
// the socket that a killed server leaves behind (one that ends by itself
// removes them): enough of those would fill the display numbers that later
// servers pick from. Nothing of another server that took the number since
// is touched.
void EndXServer(pid_t pid, const std::string& display);
// Only the last step: what a server `pid` that was killed left of `display`.
void RemoveXServerLeftovers(pid_t pid, const std::string& display);

// A display name (":N") where no X server answers: no server holds the
// number's lock file or socket. Taken from 5000 up, where servers that pick
// their own number (counting from 0, as StartXvfb's does) do not come.
std::string UnusedDisplayName();

}  // namespace platform::testing
