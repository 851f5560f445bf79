/*
 * Lends a paint the thread's memory bitmap, or gives it one of its own while the shared one is
 * lent. The constructor sets the lent flag and the destructor clears it through the thread's own
 * storage, so a buffer must be destroyed on the thread that made it.
 */
#include "dui/core/back_buffer.h"

#include <algorithm>

struct CBackBuffer::Bitmap {
  CDC dc;
  CBitmap bitmap;
  CBitmap* old = nullptr;
  CSize size{0, 0};

  ~Bitmap() { Release(); }
  bool Made() const { return old != nullptr; }
  bool Make(CDC& screen, CSize wanted) {
    Release();
    if (!dc.CreateCompatibleDC(&screen)) return false;
    if (!bitmap.CreateCompatibleBitmap(&screen, wanted.cx, wanted.cy)) {
      dc.DeleteDC();
      return false;
    }
    old = dc.SelectObject(&bitmap);
    size = wanted;
    return true;
  }
  void Release() {
    // The first bitmap goes back in before the deletes, since GDI does not delete a bitmap still
    // selected into a DC.
    if (old) dc.SelectObject(old);
    old = nullptr;
    dc.DeleteDC();
    bitmap.DeleteObject();
    size = CSize(0, 0);
  }
};

namespace {

// The thread's buffer; windows belong to the thread that made them.
struct SharedBuffer {
  CBackBuffer::Bitmap buffer;
  HWND madeFor = nullptr;
  bool lent = false;
};

SharedBuffer& ThreadBuffer() {
  thread_local SharedBuffer shared;
  return shared;
}

}  // namespace

CBackBuffer::CBackBuffer(HWND window, CDC& screen, CSize size) {
  if (size.cx <= 0 || size.cy <= 0) return;
  SharedBuffer& shared = ThreadBuffer();
  if (shared.lent) {
    m_own = std::make_unique<Bitmap>();
    if (m_own->Make(screen, size)) m_dc = &m_own->dc;
    return;
  }
  Bitmap& buffer = shared.buffer;
  if (!buffer.Made() || buffer.size.cx < size.cx || buffer.size.cy < size.cy) {
    // An 800 x 600 buffer asked for 600 x 900 becomes 800 x 900, so both windows fit afterwards.
    const CSize grown(std::max(size.cx, buffer.size.cx), std::max(size.cy, buffer.size.cy));
    // Make drops the old bitmap before it tries, so after a failure no window may be left recorded
    // for it.
    shared.madeFor = nullptr;
    if (!buffer.Make(screen, grown)) return;
    shared.madeFor = window;
  }
  shared.lent = true;
  m_shared = true;
  m_dc = &buffer.dc;
}

CBackBuffer::~CBackBuffer() {
  if (m_shared) ThreadBuffer().lent = false;
}

void CBackBuffer::WindowGone(HWND window) {
  SharedBuffer& shared = ThreadBuffer();
  if (window == nullptr || shared.madeFor != window) return;
  shared.madeFor = nullptr;
  // A paint still drawing into it keeps it; the next window to outgrow it
  // makes it anew.
  if (!shared.lent) shared.buffer.Release();
}
