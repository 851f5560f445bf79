// The floor of a present: the rows a switch changed copied once into a
// picture the X server shares (MIT-SHM) and put from there, as the SDL back
// end puts a window's picture, onto a pixmap of the window's size on the
// same display (a pixmap, so that nothing covers the window the benchmark
// watches). What it costs this thread (its CPU time: the copy and the
// requests, not the server's work or the wait for it) is what a present of
// those rows cannot go below.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class PresentFloor {
 public:
  PresentFloor(const std::string& display, int width, int height)
      : display_(XOpenDisplay(display.c_str())), width_(width), height_(height) {
    if (!display_ || !XShmQueryExtension(display_)) return;
    const int screen = DefaultScreen(display_);
    if (DefaultDepth(display_, screen) != 24) return;
    image_ = XShmCreateImage(display_, DefaultVisual(display_, screen), 24, ZPixmap, nullptr, &segment_, width,
                             height);
    if (!image_ || image_->bits_per_pixel != 32 || image_->bytes_per_line != width * 4) return;
    segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(width) * height * 4, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return;
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    // Removed now, freed once both sides have let go of it.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
      segment_.shmaddr = image_->data = nullptr;
      return;
    }
    segment_.readOnly = False;
    if (!XShmAttach(display_, &segment_)) return;
    attached_ = true;
    pixmap_ = XCreatePixmap(display_, DefaultRootWindow(display_), width, height, 24);
    gc_ = XCreateGC(display_, pixmap_, 0, nullptr);
    XSync(display_, False);
  }
  ~PresentFloor() {
    if (gc_) XFreeGC(display_, gc_);
    if (pixmap_) XFreePixmap(display_, pixmap_);
    if (attached_) XShmDetach(display_, &segment_);
    if (segment_.shmaddr) shmdt(segment_.shmaddr);
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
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
      std::memcpy(image_->data + at * 4, &picture[at], rowBytes * static_cast<std::size_t>(end - first));
      XShmPutImage(display_, pixmap_, gc_, image_, 0, first, 0, first, width_, end - first, False);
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
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
  Pixmap pixmap_ = 0;
  GC gc_ = nullptr;
};

}  // namespace bench
