// Waiting for the screen of an X display to change (the DAMAGE extension,
// on the root window), for the benchmarks that watch the client under
// Xvfb: they look at the screen once after each change instead of polling
// it. A poll that reads the main window every 2 ms keeps the X server
// copying and the reader comparing on the two cores the measured program
// runs on, and made the client's own painting half as slow again.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace bench {

class ScreenDamage {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ScreenDamage(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    int errorBase = 0;
    if (!display_ || !XDamageQueryExtension(display_, &eventBase_, &errorBase)) return;
    damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportNonEmpty);
    XSync(display_, False);
  }
  ~ScreenDamage() {
    if (damage_) XDamageDestroy(display_, damage_);
    if (display_) XCloseDisplay(display_);
  }
  ScreenDamage(const ScreenDamage&) = delete;
  ScreenDamage& operator=(const ScreenDamage&) = delete;

  bool ok() const { return damage_ != 0; }

  // Forgets what changed so far: the next Wait waits for a change to come.
  void Clear() {
    XDamageSubtract(display_, damage_, None, None);
    XSync(display_, False);
    XEvent event;
    while (XPending(display_)) XNextEvent(display_, &event);
  }

  // Waits until the screen changed since the last Clear or Wait; false
  // when `deadline` came first. What changed meanwhile counts as seen.
  bool Wait(Clock::time_point deadline) {
    for (;;) {
      bool changed = false;
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        changed = changed || event.type == eventBase_ + XDamageNotify;
      }
      if (changed) {
        XDamageSubtract(display_, damage_, None, None);
        XFlush(display_);
        return true;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
    }
  }

 private:
  Display* display_;
  int eventBase_ = 0;
  Damage damage_ = 0;
};

}  // namespace bench
