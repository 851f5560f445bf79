// Openbox, the window manager of a real desktop (a Debian package that
// scripts/setup installs), as the tests run it on a private Xvfb: it decides
// the input focus and the active window itself, frames the windows it
// manages, keeps a transient window above the window it belongs to and
// closes its active window on Alt+F4, as desktops do. It runs with a
// configuration of the tests' own, so that no user's or system's file
// changes what it does.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform::testing {

bool OpenboxInstalled();

// How to run openbox for a test: the command (program first) and the
// variables ("NAME=value") to run it with, beside DISPLAY. Writes the
// configuration into `folder` (made when missing), which also serves as
// openbox's home, settings and cache folders.
struct OpenboxRun {
  std::vector<std::string> command;
  std::vector<std::string> environment;
};
OpenboxRun PrepareOpenbox(const std::string& folder);

// Awaits a window manager managing the screen of `display`: it names
// itself on the root window (EWMH _NET_SUPPORTING_WM_CHECK) and answers a
// request; while `starting` answers true (the manager's process runs) and
// at most `limit`. True once it does.
bool AwaitWindowManager(const std::string& display, const std::function<bool()>& starting,
                        std::chrono::milliseconds limit);

// Awaits the window manager of `display` answering a request made now
// (see AwaitWindowManager): it has taken in all that reached it before (a
// window mapped, the focus it gave it). False when it does not answer
// within `limit`.
bool AwaitManagerCaughtUp(const std::string& display, std::chrono::milliseconds limit);

// Starts openbox (once per process) on the display StartXvfb started and
// awaits it managing the screen; it ends once the process has ended. False
// when it is not installed, there is no display or it did not get there.
bool StartOpenbox();

}  // namespace platform::testing
