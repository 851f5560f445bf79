// The back buffer a window's paint draws into before one copy to the window:
// a memory DC with a bitmap at least as large as the client area.
//
// The windows of a thread share one: only one of them paints at a time. It
// is kept across paints and made anew only when a window larger than it
// paints (then as large as both in each direction) or when the window it was
// last made for goes. A buffer of every window's own held a second copy of
// each open dialog's client area for as long as the dialog lived; one made
// and dropped on every paint churns a window-sized block through the
// allocator each time. What a paint leaves outside its update rectangle is
// not kept for it: a paint fills its update rectangle before it draws and
// copies only that rectangle to the window. A paint that runs while another
// one draws (a window updated from inside a paint) gets a buffer of its own
// for that paint.
#pragma once

#include <memory>

#include "platform/mfc/cdc.h"
#include "platform/mfc/geometry.h"

class CBackBuffer {
 public:
  // The buffer for one paint of `window`'s client area of `size`,
  // compatible with `screen` (the paint's DC).
  CBackBuffer(HWND window, CDC& screen, CSize size);
  ~CBackBuffer();
  CBackBuffer(const CBackBuffer&) = delete;
  CBackBuffer& operator=(const CBackBuffer&) = delete;

  // Null when a bitmap of that size cannot be made.
  CDC* DC() const { return m_dc; }

  // `window` is going: the thread's buffer, when it was last made for that
  // window's size, is freed.
  static void WindowGone(HWND window);

  struct Bitmap;

 private:
  CDC* m_dc = nullptr;
  bool m_shared = false;
  std::unique_ptr<Bitmap> m_own;
};
