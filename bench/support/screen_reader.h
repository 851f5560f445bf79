// Reading the screen of an X display through shared memory (MIT-SHM), for
// the benchmarks that watch the client under Xvfb: a plain XGetImage of a
// 520 x 300 window moves 600 kB through the X socket, 4 to 12 ms of the X
// server's and the reader's time on the two cores the measured program runs
// on, spent on every poll.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/app/smoke/x_session.h"

namespace bench {

// Reads screen rectangles into one shared-memory image, grown as needed;
// falls back to the session's plain read where the display has no MIT-SHM.
class ScreenReader {
 public:
  ScreenReader(smoke::XSession& x, const std::string& display) : x_(x), display_(XOpenDisplay(display.c_str())) {
    shm_ = display_ && XShmQueryExtension(display_);
  }
  ~ScreenReader() {
    Release();
    if (display_) XCloseDisplay(display_);
  }
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  // The mean brightness of the rectangle over black, as XSession::Coverage.
  double Coverage(int x, int y, int width, int height) {
    const std::uint32_t* pixels = Read(x, y, width, height);
    if (!pixels) return x_.Coverage(x, y, width, height);
    double sum = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
      sum += ((pixels[i] >> 16) & 0xFF) + ((pixels[i] >> 8) & 0xFF) + (pixels[i] & 0xFF);
    return sum / (3.0 * 255.0 * width * height);
  }

  // The rectangle's pixels (0x..RRGGBB, rows of `width`), valid until the
  // next read; null where the display has no MIT-SHM or the read failed.
  const std::uint32_t* Read(int x, int y, int width, int height) {
    if (!shm_ || !Reserve(width, height)) return nullptr;
    image_->width = width;
    image_->height = height;
    image_->bytes_per_line = width * 4;
    if (!XShmGetImage(display_, DefaultRootWindow(display_), image_, x, y, AllPlanes)) return nullptr;
    return reinterpret_cast<const std::uint32_t*>(image_->data);
  }

 private:
  // A 32-bit image of at least width x height pixels.
  bool Reserve(int width, int height) {
    if (image_ && capacity_ >= static_cast<std::size_t>(width) * height) return true;
    Release();
    const int screen = DefaultScreen(display_);
    if (DefaultDepth(display_, screen) != 24) return false;
    image_ = XShmCreateImage(display_, DefaultVisual(display_, screen), 24, ZPixmap, nullptr, &segment_, width, height);
    if (!image_ || image_->bits_per_pixel != 32) return ReleaseFalse();
    capacity_ = static_cast<std::size_t>(width) * height;
    segment_.shmid = shmget(IPC_PRIVATE, capacity_ * 4, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return ReleaseFalse();
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    // Removed now, freed once both sides have let go of it.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
      segment_.shmaddr = image_->data = nullptr;
      return ReleaseFalse();
    }
    segment_.readOnly = False;
    if (!XShmAttach(display_, &segment_)) return ReleaseFalse();
    XSync(display_, False);
    attached_ = true;
    return true;
  }
  bool ReleaseFalse() {
    Release();
    return false;
  }
  void Release() {
    if (attached_) XShmDetach(display_, &segment_);
    attached_ = false;
    if (segment_.shmaddr) shmdt(segment_.shmaddr);
    segment_.shmaddr = nullptr;
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
    image_ = nullptr;
    capacity_ = 0;
  }

  smoke::XSession& x_;
  Display* display_;
  bool shm_ = false;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  std::size_t capacity_ = 0;
  bool attached_ = false;
};

}  // namespace bench
