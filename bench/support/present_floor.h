// The floor of a present: the rows a switch changed copied once into a
// picture the X server shares (MIT-SHM) and put from there, as the SDL back
// end puts a window's picture, onto a pixmap of the window's size on the
// same display (a pixmap, so that nothing covers the window the benchmark
// watches). What it costs this thread (its CPU time: the copy and the
// requests, not the server's work or the wait for it) is what a present of
// those rows cannot go below.
#pragma once

#include <X11/Xlib.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/shm_picture.h"

namespace bench {

class PresentFloor {
 public:
  PresentFloor(const std::string& display, int width, int height)
      : display_(XOpenDisplay(display.c_str())), width_(width), height_(height) {
    if (!display_) return;
    picture_ = std::make_unique<ShmPicture>(display_, width, height);
    if (!picture_->ok()) return;
    pixmap_ = XCreatePixmap(display_, DefaultRootWindow(display_), width, height, 24);
    gc_ = XCreateGC(display_, pixmap_, 0, nullptr);
    XSync(display_, False);
  }
  ~PresentFloor() {
    if (gc_) XFreeGC(display_, gc_);
    if (pixmap_) XFreePixmap(display_, pixmap_);
    picture_.reset();
    if (display_) XCloseDisplay(display_);
  }
  PresentFloor(const PresentFloor&) = delete;
  PresentFloor& operator=(const PresentFloor&) = delete;

  bool ok() const { return pixmap_ != 0; }

  // The runs of rows of `picture` (width x height, 0x..RRGGBB) in which it
  // differs from `before`, each a first row and an end row.
  std::vector<std::pair<int, int>> ChangedRuns(const std::vector<std::uint32_t>& picture,
                                               const std::vector<std::uint32_t>& before) const {
    std::vector<std::pair<int, int>> runs;
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * width_;
      if (std::memcmp(&picture[at], &before[at], rowBytes) == 0) continue;
      if (!runs.empty() && runs.back().second == y)
        runs.back().second = y + 1;
      else
        runs.emplace_back(y, y + 1);
    }
    return runs;
  }

  // Those rows of `picture` copied and put, a request per run; this
  // thread's CPU seconds for it.
  double Present(const std::vector<std::uint32_t>& picture, const std::vector<std::pair<int, int>>& runs) {
    if (!ok()) return 0;
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    const double start = ThreadSeconds();
    for (const auto& [first, end] : runs) {
      const std::size_t at = static_cast<std::size_t>(first) * width_;
      std::memcpy(picture_->pixels() + at, &picture[at], rowBytes * static_cast<std::size_t>(end - first));
      picture_->Put(pixmap_, gc_, 0, first, width_, end - first);
    }
    XSync(display_, False);
    return ThreadSeconds() - start;
  }

 private:
  static double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }

  Display* display_;
  int width_, height_;
  std::unique_ptr<ShmPicture> picture_;
  Pixmap pixmap_ = 0;
  GC gc_ = nullptr;
};

}  // namespace bench
