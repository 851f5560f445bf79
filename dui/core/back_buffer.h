// A window's back buffer: a memory DC with a bitmap of the client area's
// size, into which a paint draws before one copy to the window. It is kept
// across paints and made anew only when the client size changes: a bitmap
// made and dropped on every paint churns a window-sized block through the
// allocator each time. What a paint leaves outside its update rectangle
// stays from earlier paints; a paint fills its update rectangle before it
// draws, so nothing of an earlier frame shows through.
#pragma once

#include "platform/mfc/cdc.h"
#include "platform/mfc/geometry.h"

class CBackBuffer {
 public:
  CBackBuffer() = default;
  ~CBackBuffer() { Release(); }
  CBackBuffer(const CBackBuffer&) = delete;
  CBackBuffer& operator=(const CBackBuffer&) = delete;

  // The buffer at `size`, compatible with `screen` (the paint's DC); null
  // when a bitmap of that size cannot be made.
  CDC* Prepare(CDC& screen, CSize size);
  // Frees the bitmap (the window is gone or will not paint for a while).
  void Release();
  CSize Size() const { return m_size; }

 private:
  CDC m_dc;
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
  CSize m_size{0, 0};
};
