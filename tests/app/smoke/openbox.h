// Openbox on a walk's display, as the platform's tests run it
// (platform/testing/openbox.h): the window manager of a real desktop, which
// decides the input focus and the active window, frames the windows it
// manages and answers Alt+F4 with a close request to its active window. The
// walks' own small manager (x_session.h) decides none of that. It runs as a
// child process until destroyed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tests/app/smoke/child_process.h"

namespace smoke {

class Openbox {
 public:
  // Starts openbox on `display` and awaits it managing the screen (it names
  // itself on the root window, _NET_SUPPORTING_WM_CHECK). ok() is false
  // when it is not installed, or did not get there: Why() says which.
  explicit Openbox(const std::string& display);
  // Ends it; the windows it framed go back to the root window.
  ~Openbox();
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;

  bool ok() const { return ok_; }
  const std::string& Why() const { return why_; }
  // What openbox wrote on its terminal.
  std::string Log() const;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<ChildProcess> process_;
  bool ok_ = false;
  std::string why_;
};

}  // namespace smoke
