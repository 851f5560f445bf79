#include "dui/advanced/dui_layout_cache.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/timers.h"

namespace dui_layout_cache {

namespace {

// The most bitmaps kept: two pages of the main window's layouts (a split
// page has at most five), so that leaving never holds more than a switch
// hands on.
constexpr size_t kMostKept = 10;

struct Kept {
  HBITMAP bitmap;
  CSize size;
};

long long Bytes(CSize size) { return 4LL * size.cx * size.cy; }

class Shelf {
 public:
  ~Shelf() {
    if (timer_) ::KillTimer(nullptr, timer_);
    Clear();
  }

  void Put(HBITMAP bitmap, CSize size) {
    if (kept_.size() == kMostKept) {
      ::DeleteObject(kept_.front().bitmap);
      kept_.erase(kept_.begin());
    }
    kept_.push_back(Kept{bitmap, size});
    // Counted from the last one left: a page's layouts go together.
    timer_ = ::SetTimer(nullptr, timer_, kKeptCacheMs, &Shelf::LetGo);
  }

  HBITMAP Take(CSize size) {
    // The last left first: the page that just went.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
      if (it->size != size) continue;
      const HBITMAP bitmap = it->bitmap;
      kept_.erase(std::next(it).base());
      return bitmap;
    }
    // None of its size: the caller makes one. As much as it will hold is
    // let go of first, the oldest first, so that a page and the one
    // before it are never held together in full.
    long long owed = Bytes(size);
    while (owed > 0 && !kept_.empty()) {
      owed -= Bytes(kept_.front().size);
      ::DeleteObject(kept_.front().bitmap);
      kept_.erase(kept_.begin());
    }
    return nullptr;
  }

  size_t Count() const { return kept_.size(); }

 private:
  void Clear() {
    for (const Kept& kept : kept_) ::DeleteObject(kept.bitmap);
    kept_.clear();
  }

  static void CALLBACK LetGo(HWND, UINT, UINT_PTR id, DWORD);

  std::vector<Kept> kept_;
  UINT_PTR timer_ = 0;
};

thread_local Shelf t_shelf;

void CALLBACK Shelf::LetGo(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  t_shelf.timer_ = 0;
  t_shelf.Clear();
}

}  // namespace

void Leave(CDC& memDC, CBitmap& bitmap, CBitmap*& old, CSize size) {
  if (!old || !bitmap.GetSafeHandle()) return;
  memDC.SelectObject(old);
  old = nullptr;
  t_shelf.Put(static_cast<HBITMAP>(bitmap.Detach()), size);
}

bool Take(CDC& dc, CDC& memDC, CBitmap& bitmap, CBitmap*& old, CSize& selectedSize, CSize size) {
  const HBITMAP kept = t_shelf.Take(size);
  if (!kept) return false;
  if (!memDC.m_hDC) memDC.CreateCompatibleDC(&dc);
  Leave(memDC, bitmap, old, selectedSize);
  bitmap.DeleteObject();
  bitmap.Attach(kept);
  old = memDC.SelectObject(&bitmap);
  selectedSize = size;
  return true;
}

size_t KeptCount() { return t_shelf.Count(); }

}  // namespace dui_layout_cache
