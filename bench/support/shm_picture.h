// A picture the X server shares (MIT-SHM), put onto a drawable as the SDL
// back end puts a window's picture: a request per rectangle, no round trip.
// The floors of a present use it (present_floor.h, session_bare_switches.cpp).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>
#include <cstdint>

namespace bench {

class ShmPicture {
 public:
  // width x height 32-bit xRGB pixels on `display`'s default screen, whose
  // depth must be 24; no picture (ok() false) otherwise.
  ShmPicture(Display* display, int width, int height) : display_(display), width_(width), height_(height) {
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
    XSync(display_, False);
    attached_ = true;
  }
  ~ShmPicture() {
    if (attached_) XShmDetach(display_, &segment_);
    if (segment_.shmaddr) shmdt(segment_.shmaddr);
    if (image_) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  ShmPicture(const ShmPicture&) = delete;
  ShmPicture& operator=(const ShmPicture&) = delete;

  bool ok() const { return attached_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Row after row, width() pixels each.
  std::uint32_t* pixels() { return reinterpret_cast<std::uint32_t*>(image_->data); }

  // The rectangle put at the same place on `drawable`, without waiting.
  void Put(Drawable drawable, GC gc, int x, int y, int width, int height) {
    XShmPutImage(display_, drawable, gc, image_, x, y, x, y, width, height, False);
  }

 private:
  Display* display_;
  int width_, height_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
};

}  // namespace bench
