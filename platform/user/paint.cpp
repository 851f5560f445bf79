// The painting protocol: update rectangles, generated WM_PAINT,
// BeginPaint/EndPaint over the drawing layer's window DCs, and the window
// surfaces the drawing layer paints into.
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/base/lasterror.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/paint_counts.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"
#include "platform/user/window_composition.h"
#include "platform/user/window_surface.h"

namespace platform::user {

bool PaintInTreeLocked(const Window& w, bool top) {
  if (!top && !(w.style & WS_VISIBLE)) return false;
  if (!RectEmpty(w.update) || w.paintsUnderway > 0) return true;
  for (HWND c : w.children)
    if (auto child = FindLocked(c); child && PaintInTreeLocked(*child, false)) return true;
  return false;
}

namespace {

constexpr int kMaxSurfaceSide = 16384;

RECT ClientBoundsLocked(const Window& w) {
  return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

bool PaintableLocked(const Window& w) { return !RectEmpty(w.update) || w.internalPaint; }

bool SearchPaintLocked(const Window& w, DWORD threadId, HWND filter, bool underFilter, HWND& out) {
  if (!(w.style & WS_VISIBLE)) return false;
  const bool inFilter = underFilter || !filter || w.handle == filter;
  if (inFilter && w.threadId == threadId && PaintableLocked(w)) {
    out = w.handle;
    return true;
  }
  for (HWND c : w.children) {
    auto cw = FindLocked(c);
    if (cw && SearchPaintLocked(*cw, threadId, filter, inFilter, out)) return true;
  }
  return false;
}

std::atomic<DrawingSlotCleanup> g_slotCleanup{nullptr};

// Damage rectangles kept per surface before they are merged into one.
constexpr size_t kMaxDamageRects = 8;
// Rectangles kept apart in a window's update area before they are merged
// into one. A paint draws and copies only its update area, so two
// invalidations far apart (a button at the top of a window, a panel below)
// stay two rather than the box around both, which had the paint draw
// everything between them again.
constexpr size_t kMaxUpdateParts = 8;

// Adds `r` to a short list of rectangles that stands for their union: a
// rectangle inside a listed one adds nothing, listed ones inside it go,
// and past `limit` the list becomes its bounding box.
void AddKeptRect(std::vector<RECT>& list, const RECT& r, size_t limit) {
  auto inside = [](const RECT& a, const RECT& b) {
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
  };
  for (const RECT& d : list)
    if (inside(r, d)) return;
  std::erase_if(list, [&](const RECT& d) { return inside(d, r); });
  list.push_back(r);
  if (list.size() <= limit) return;
  RECT all = list.front();
  for (const RECT& d : list) all = Union(all, d);
  list.assign(1, all);
}

// Adds `r` (surface pixels) to the surface's damage.
void AddDamageLocked(Window& w, RECT r) {
  r = Intersect(r, RECT{0, 0, w.surfaceWidth, w.surfaceHeight});
  if (!RectEmpty(r)) AddKeptRect(w.damage, r, kMaxDamageRects);
}

// The top-level window of `hwnd` changed where `addDamage` says (called
// with it under the lock); its handle, null when it has none. The back end
// is to be told after.
template <typename AddDamage>
HWND MarkChangedLocked(HWND hwnd, AddDamage&& addDamage) {
  const HWND top = TopLevelOfLocked(hwnd);
  auto t = FindLocked(top);
  if (!t) return nullptr;
  ++t->changeCounter;
  t->paintedSinceSized = true;
  addDamage(*t);
  return top;
}

// A validated rectangle takes off a side of an update rectangle only where
// it covers that whole side.
RECT ShrinkBy(RECT u, const RECT& v) {
  if (v.left <= u.left && v.right >= u.right) {
    if (v.top <= u.top && v.bottom > u.top) u.top = v.bottom;
    if (v.bottom >= u.bottom && v.top < u.bottom) u.bottom = v.top;
  }
  if (v.top <= u.top && v.bottom >= u.bottom) {
    if (v.left <= u.left && v.right > u.left) u.left = v.right;
    if (v.right >= u.right && v.left < u.right) u.right = v.left;
  }
  return u;
}

// The region of `rects` (null for none), for the caller to delete.
HRGN RegionOf(const std::vector<RECT>& rects) {
  if (rects.empty()) return nullptr;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : rects) {
    HRGN part = CreateRectRgnIndirect(&r);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  return region;
}

// The pixels of a paint's update area `parts` (client coordinates) that
// its DC may draw on, for the paint counts.
std::uint64_t PaintablePixels(HWND hwnd, const std::vector<RECT>& parts) {
  platform::WindowPaintTarget target;
  if (!platform::GetWindowPaintTarget(hwnd, true, target)) return 0;
  HRGN area = RegionOf(parts);
  if (!area) return 0;
  OffsetRgn(area, target.origin.x, target.origin.y);
  HRGN cut = CreateRectRgnIndirect(&target.clip);
  CombineRgn(area, area, cut, RGN_AND);
  for (const RECT& r : target.excluded) {
    SetRectRgn(cut, r.left, r.top, r.right, r.bottom);
    CombineRgn(area, area, cut, RGN_DIFF);
  }
  DeleteObject(cut);
  std::vector<RECT> rects;
  RegionRects(area, rects);
  DeleteObject(area);
  std::uint64_t pixels = 0;
  for (const RECT& r : rects)
    pixels += static_cast<std::uint64_t>(r.right - r.left) * static_cast<std::uint64_t>(r.bottom - r.top);
  return pixels;
}

}  // namespace

bool RegionRects(HRGN region, std::vector<RECT>& out) {
  out.clear();
  const DWORD size = region ? GetRegionData(region, 0, nullptr) : 0;
  if (size < sizeof(RGNDATAHEADER)) return false;
  std::vector<std::uint8_t> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(region, size, data) != size) return false;
  const DWORD count = std::min<DWORD>(data->rdh.nCount, (size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
  out.resize(count);
  if (count) std::memcpy(out.data(), buffer.data() + sizeof(RGNDATAHEADER), count * sizeof(RECT));
  return true;
}

void InvalidateLocked(Window& w, const RECT* clientRect, bool erase, bool children) {
  const RECT bounds = ClientBoundsLocked(w);
  const RECT r = clientRect ? Intersect(*clientRect, bounds) : bounds;
  if (RectEmpty(r)) return;
  const bool was = PaintableLocked(w);
  AddKeptRect(w.updateParts, r, kMaxUpdateParts);
  w.update = Union(w.update, r);
  if (erase) w.updateErase = true;
  SyncPaintListLocked(w);
  if (!was) {
    if (auto q = QueueOfLocked(w.threadId)) WakeLocked(*q, QS_PAINT);
  }
  if (!children) return;
  for (HWND c : w.children) {
    auto cw = FindLocked(c);
    if (!cw || !(cw->style & WS_VISIBLE)) continue;
    const RECT childClient = Offset(cw->client, cw->rect.left, cw->rect.top);
    RECT part = Intersect(r, childClient);
    if (RectEmpty(part)) continue;
    part = Offset(part, -childClient.left, -childClient.top);
    InvalidateLocked(*cw, &part, erase, !(cw->style & WS_CLIPCHILDREN) || true);
  }
}

bool FindPaintWindowLocked(const Queue& q, HWND filter, HWND& out) {
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return false;
  // Every pass of an idle loop ends here: nothing of the thread's is
  // invalid, or only hidden windows are, which keep their update areas
  // until they are shown. A window the search below can find is visible,
  // its parents too, and listed.
  if (q.paintAllHidden && q.paintAllHiddenAt == S().shownEpoch) return false;
  if (std::none_of(q.paintWindows.begin(), q.paintWindows.end(),
                   [](const Window* w) { return VisibleLocked(*w); })) {
    q.paintAllHidden = true;
    q.paintAllHiddenAt = S().shownEpoch;
    return false;
  }
  for (HWND h : S().topLevels) {
    auto w = FindLocked(h);
    if (w && SearchPaintLocked(*w, q.threadId, filter, false, out)) return true;
  }
  return false;
}

void SyncPaintListLocked(Window& w) {
  const bool wants = !w.destroyed && PaintableLocked(w);
  if (wants == w.paintListed) return;
  // A window lives no longer than its thread's queue.
  auto q = QueueOfLocked(w.threadId);
  if (!q) return;
  w.paintListed = wants;
  if (wants) {
    q->paintWindows.push_back(&w);
    q->paintAllHidden = false;
  }
  else std::erase(q->paintWindows, &w);
}

void ResizeSurfaceLocked(Window& w) {
  const int width = std::clamp<int>(w.rect.right - w.rect.left, 0, kMaxSurfaceSide);
  const int height = std::clamp<int>(w.rect.bottom - w.rect.top, 0, kMaxSurfaceSide);
  if (width == w.surfaceWidth && height == w.surfaceHeight) return;
  // Zero without a fill (see window_surface_pixels.h). A surface nothing
  // drew into is zero too: copying it would only touch both surfaces'
  // pages, as a window made at one size and sized at once before it shows.
  SurfacePixels pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  const int keepW = w.surfaceMayHoldPicture ? std::min(width, w.surfaceWidth) : 0;
  const int keepH = w.surfaceMayHoldPicture ? std::min(height, w.surfaceHeight) : 0;
  for (int y = 0; y < keepH; ++y)
    std::memcpy(&pixels[static_cast<size_t>(y) * width], &w.pixels[static_cast<size_t>(y) * w.surfaceWidth],
                static_cast<size_t>(keepW) * sizeof(std::uint32_t));
  w.pixels.swap(pixels);
  w.surfaceWidth = width;
  w.surfaceHeight = height;
  ++w.changeCounter;
  w.paintedSinceSized = false;
  w.surfaceMayHoldPicture = keepW > 0 && keepH > 0;
  w.damage.assign(1, RECT{0, 0, width, height});
}

void RunDrawingSlotCleanup(HWND hwnd, void* slot) {
  if (auto fn = g_slotCleanup.load()) fn(hwnd, slot);
}

void DefPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
}

}  // namespace platform::user

using namespace platform::user;

namespace platform {

bool GetWindowPaintTarget(HWND hwnd, bool clientArea, WindowPaintTarget& out) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w || hwnd == S().desktop) return false;
  auto top = FindLocked(TopLevelOfLocked(hwnd));
  if (!top) return false;
  // Everything in the top-level window's coordinates (surface pixels).
  const POINT topOrigin = WindowOriginScreenLocked(*top);
  const POINT winOrigin = WindowOriginScreenLocked(*w);
  POINT origin{winOrigin.x - topOrigin.x, winOrigin.y - topOrigin.y};
  RECT area{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left), origin.y + (w->rect.bottom - w->rect.top)};
  if (clientArea) {
    origin.x += w->client.left;
    origin.y += w->client.top;
    area = RECT{origin.x, origin.y, origin.x + (w->client.right - w->client.left),
                origin.y + (w->client.bottom - w->client.top)};
  }
  // A window's client area in the top-level window's coordinates.
  auto clientRect = [&](const Window& o) {
    const POINT co = ClientOriginScreenLocked(o);
    const LONG x = co.x - topOrigin.x, y = co.y - topOrigin.y;
    return RECT{x, y, x + (o.client.right - o.client.left), y + (o.client.bottom - o.client.top)};
  };
  RECT clip = Intersect(area, RECT{0, 0, top->surfaceWidth, top->surfaceHeight});
  for (auto a = w->parent ? FindLocked(w->parent) : nullptr; a; a = a->parent ? FindLocked(a->parent) : nullptr)
    clip = Intersect(clip, clientRect(*a));
  auto windowRect = [&](const Window& o) {
    const POINT so = WindowOriginScreenLocked(o);
    const LONG x = so.x - topOrigin.x, y = so.y - topOrigin.y;
    return RECT{x, y, x + (o.rect.right - o.rect.left), y + (o.rect.bottom - o.rect.top)};
  };
  auto exclude = [&](HWND h, const RECT& within) {
    auto o = FindLocked(h);
    if (!o || !(o->style & WS_VISIBLE) || (o->exStyle & WS_EX_TRANSPARENT)) return;
    const RECT r = Intersect(Intersect(windowRect(*o), clip), within);
    if (!RectEmpty(r)) out.excluded.push_back(r);
  };
  out.excluded.clear();
  if (w->style & WS_CLIPCHILDREN) {
    // A child shows only inside its parent's client area: the frame of a
    // window DC stays drawable where a child not yet laid out after a
    // resize reaches over it.
    const RECT client = clientRect(*w);
    for (HWND c : w->children) exclude(c, client);
  }
  if (w->parent && (w->style & WS_CLIPSIBLINGS)) {
    if (auto p = FindLocked(w->parent))
      for (HWND s : p->children) {
        if (s == hwnd) break;  // children run topmost first
        exclude(s, clip);
      }
  }
  out.pixels = top->pixels.empty() ? nullptr : top->pixels.data();
  if (out.pixels) top->surfaceMayHoldPicture = true;
  out.width = top->surfaceWidth;
  out.height = top->surfaceHeight;
  out.stride = top->surfaceWidth * 4;
  out.origin = origin;
  out.clip = clip;
  out.drawingSlot = &w->drawingSlot;
  out.changeCounter = top->changeCounter;
  out.topLevel = top->handle;
  return true;
}

namespace {

// Drawing inside a paint (between BeginPaint and EndPaint, a drawing call
// at a time) is told to the back end by the paint's EndPaint, once: a pass
// of many windows and many calls each is one word to it.
template <typename AddDamage>
void MarkChanged(HWND hwnd, AddDamage&& addDamage) {
  HWND top;
  bool inPaint = false;
  {
    std::lock_guard lock(S().mu);
    top = MarkChangedLocked(hwnd, addDamage);
    if (auto w = FindLocked(hwnd); w && w->paintsUnderway > 0) {
      inPaint = true;
      w->drawnInPaint = true;
    }
  }
  if (top && !inPaint) NotifyPresent(top);
}

}  // namespace

void MarkWindowSurfaceChanged(HWND hwnd, const RECT* surfaceRect) {
  MarkChanged(hwnd, [&](auto& t) {
    AddDamageLocked(t, surfaceRect ? *surfaceRect : RECT{0, 0, t.surfaceWidth, t.surfaceHeight});
  });
}

void MarkWindowSurfaceChanged(HWND hwnd, std::span<const RECT> surfaceRects) {
  MarkChanged(hwnd, [&](auto& t) {
    for (const RECT& r : surfaceRects) AddDamageLocked(t, r);
  });
}

bool PaintToCome(HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  return w && (!RectEmpty(w->update) || w->paintsUnderway > 0);
}

std::vector<RECT> TakeWindowSurfaceDamage(HWND topLevel) {
  std::vector<RECT> out;
  std::lock_guard lock(S().mu);
  if (auto t = FindLocked(topLevel)) out.swap(t->damage);
  return out;
}

void SetDrawingSlotCleanup(DrawingSlotCleanup cleanup) { g_slotCleanup = cleanup; }

std::uint64_t GetWindowSurfaceChangeCounter(HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto t = FindLocked(TopLevelOfLocked(hwnd));
  return t ? t->changeCounter : 0;
}

}  // namespace platform

namespace {

bool InvalidateCommon(HWND hwnd, const RECT* rect, bool erase, int childMode /*-1 no, 0 auto, 1 all*/) {
  std::lock_guard lock(S().mu);
  if (!hwnd || hwnd == S().desktop) {
    for (HWND h : S().topLevels) {
      auto w = FindLocked(h);
      if (w) InvalidateLocked(*w, nullptr, erase, true);
    }
    return true;
  }
  auto w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const bool children = childMode > 0 || (childMode == 0 && !(w->style & WS_CLIPCHILDREN));
  InvalidateLocked(*w, rect, erase, children);
  return true;
}

void ValidateLocked(Window& w, const RECT* rect, bool children) {
  if (!rect) {
    w.updateParts.clear();
    w.update = RECT{0, 0, 0, 0};
    w.updateErase = false;
  } else if (!RectEmpty(w.update)) {
    RECT box{0, 0, 0, 0};
    std::erase_if(w.updateParts, [&](RECT& part) {
      part = ShrinkBy(part, *rect);
      if (RectEmpty(part)) return true;
      box = Union(box, part);
      return false;
    });
    if (RectEmpty(box)) w.updateErase = false;
    w.update = box;
  }
  SyncPaintListLocked(w);
  if (!children) return;
  for (HWND c : w.children) {
    auto cw = FindLocked(c);
    if (!cw) continue;
    if (!rect) {
      ValidateLocked(*cw, nullptr, true);
    } else {
      const RECT cc = Offset(cw->client, cw->rect.left, cw->rect.top);
      RECT part = Intersect(*rect, cc);
      if (RectEmpty(part)) continue;
      part = Offset(part, -cc.left, -cc.top);
      ValidateLocked(*cw, &part, true);
    }
  }
}

RECT RegionBox(HRGN region) {
  RECT box{0, 0, 0, 0};
  if (region) GetRgnBox(region, &box);
  return box;
}

void UpdateNow(HWND hwnd, bool children) {
  bool paint = false;
  bool nc = false;
  std::vector<HWND> kids;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w || !VisibleLocked(*w)) return;
    paint = PaintableLocked(*w);
    nc = w->ncPaintPending;
    w->ncPaintPending = false;
    if (children) kids = w->children;
  }
  if (nc) CallProc(hwnd, WM_NCPAINT, 1, 0);
  if (paint) CallProc(hwnd, WM_PAINT, 0, 0);
  for (HWND c : kids) UpdateNow(c, true);
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  return InvalidateCommon(hwnd, rect, erase != FALSE, 0) ? TRUE : FALSE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  if (!region) return InvalidateRect(hwnd, nullptr, erase);
  std::vector<RECT> rects;
  RegionRects(region, rects);
  if (rects.empty()) {
    const RECT none{0, 0, 0, 0};
    return InvalidateCommon(hwnd, &none, erase != FALSE, 0) ? TRUE : FALSE;
  }
  for (const RECT& r : rects)
    if (!InvalidateCommon(hwnd, &r, erase != FALSE, 0)) return FALSE;
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::unique_lock lock(S().mu);
  if (!hwnd) {
    for (HWND h : S().topLevels) {
      auto w = FindLocked(h);
      if (w) ValidateLocked(*w, nullptr, true);
    }
    return TRUE;
  }
  auto w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ValidateLocked(*w, rect, !(w->style & WS_CLIPCHILDREN));
  w->internalPaint = false;
  SyncPaintListLocked(*w);
  const bool firstPicture = TopLevelOfLocked(hwnd) == hwnd && !w->paintedSinceSized;
  if (firstPicture) w->paintedSinceSized = true;
  lock.unlock();
  // A back end may be waiting for it to map the window.
  if (firstPicture) NotifyPresent(hwnd);
  return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
  if (!region) return ValidateRect(hwnd, nullptr);
  const RECT box = RegionBox(region);
  return ValidateRect(hwnd, &box);
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL) {
  std::vector<RECT> parts;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w || !region) {
      SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
      return ERROR;
    }
    parts = w->updateParts;
  }
  SetRectRgn(region, 0, 0, 0, 0);
  if (HRGN update = RegionOf(parts)) {
    CombineRgn(region, update, nullptr, RGN_COPY);
    DeleteObject(update);
  }
  RECT box;
  return GetRgnBox(region, &box);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (rect) *rect = RectEmpty(w->update) ? RECT{0, 0, 0, 0} : w->update;
  return RectEmpty(w->update) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!Get(hwnd)) return FALSE;
  bool ok = false;
  RunOnWindowThread(hwnd, [hwnd] {
    UpdateNow(hwnd, true);
    return LRESULT{1};
  }, &ok);
  return ok ? TRUE : FALSE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  if (hwnd && !Get(hwnd)) return FALSE;
  RECT box;
  const RECT* area = rect;
  if (region) {
    box = RegionBox(region);
    area = &box;
  }
  const int childMode = (flags & RDW_ALLCHILDREN) ? 1 : (flags & RDW_NOCHILDREN) ? -1 : 0;
  if (flags & RDW_INVALIDATE) InvalidateCommon(hwnd, area, (flags & RDW_ERASE) != 0, childMode);
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (w) {
      if (flags & RDW_VALIDATE) {
        bool children = childMode > 0 || (childMode == 0 && !(w->style & WS_CLIPCHILDREN));
        ValidateLocked(*w, area, children);
      }
      if (flags & RDW_NOERASE) w->updateErase = false;
      if (flags & RDW_INTERNALPAINT) {
        if (!w->internalPaint)
          if (auto q = QueueOfLocked(w->threadId)) WakeLocked(*q, QS_PAINT);
        w->internalPaint = true;
      }
      if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
      if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE)) w->ncPaintPending = true;
      SyncPaintListLocked(*w);
    }
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
    if (!hwnd) {
      std::vector<HWND> tops;
      {
        std::lock_guard lock(S().mu);
        tops = S().topLevels;
      }
      for (HWND h : tops) UpdateWindow(h);
    } else {
      RunOnWindowThread(hwnd, [hwnd, childMode] {
        UpdateNow(hwnd, childMode >= 0);
        return LRESULT{1};
      });
    }
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::memset(paint, 0, sizeof *paint);
  RECT rc;
  std::vector<RECT> parts;
  bool erase, nc;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    rc = RectEmpty(w->update) ? RECT{0, 0, 0, 0} : w->update;
    parts.swap(w->updateParts);
    erase = w->updateErase;
    nc = w->ncPaintPending;
    w->ncPaintPending = false;
    w->update = RECT{0, 0, 0, 0};
    w->updateErase = false;
    w->internalPaint = false;
    SyncPaintListLocked(*w);
  }
  if (nc) CallProc(hwnd, WM_NCPAINT, 1, 0);
  HDC dc = GetDC(hwnd);
  if (!dc) return nullptr;
  {
    std::lock_guard lock(S().mu);
    if (auto w = FindLocked(hwnd)) ++w->paintsUnderway;
  }
  // Outside WM_PAINT the rectangle is empty and so is what may be drawn;
  // an update area of several rectangles is drawn in them alone.
  IntersectClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
  if (parts.size() > 1) {
    HRGN update = RegionOf(parts);
    ExtSelectClipRgn(dc, update, RGN_AND);
    DeleteObject(update);
  }
  if (platform::testing::PaintCounting() && !RectEmpty(rc))
    platform::testing::CountRepainted(PaintablePixels(hwnd, parts.size() > 1 ? parts : std::vector<RECT>{rc}));
  paint->hdc = dc;
  paint->rcPaint = rc;
  paint->fErase = FALSE;
  if (erase) paint->fErase = CallProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  // What the paint drew, its drawing calls marked as they drew: a paint
  // that copies back what its window already shows changes nothing there.
  if (paint->hdc) ReleaseDC(hwnd, paint->hdc);
  CaretWindowPainted(hwnd, paint->rcPaint);
  bool firstPicture = false;
  HWND drawnIn = nullptr;
  HWND passEnded = nullptr;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    // A paint that BeginPaint refused was never counted.
    if (w && paint->hdc && w->paintsUnderway > 0) {
      if (std::exchange(w->drawnInPaint, false)) drawnIn = TopLevelOfLocked(hwnd);
      --w->paintsUnderway;
      const HWND topLevel = TopLevelOfLocked(hwnd);
      auto top = FindLocked(topLevel);
      if (top && !PaintInTreeLocked(*top, true)) passEnded = topLevel;
    }
    firstPicture = w && TopLevelOfLocked(hwnd) == hwnd && !w->paintedSinceSized;
    if (firstPicture) w->paintedSinceSized = true;
  }
  // One word to the back end for the drawing and the pass's end: a back end
  // that waits for the pass presents it now, and need not hear of each of
  // its steps.
  if (drawnIn) {
    NotifyPaintDrawn(drawnIn, drawnIn == passEnded);
    if (passEnded && passEnded != drawnIn) NotifyPaintPassEnded(passEnded);
  } else if (passEnded) {
    NotifyPaintPassEnded(passEnded);
  }
  // A back end may be waiting for it to map the window.
  if (firstPicture) NotifyPresent(hwnd);
  return TRUE;
}

BOOL LockWindowUpdate(HWND) { return TRUE; }

int GetWindowRgn(HWND hwnd, HRGN region) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w || !w->region || !region) return ERROR;
  return CombineRgn(region, w->region, nullptr, RGN_COPY);
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  HRGN old = nullptr;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    old = w->region;
    w->region = region;
    ++w->regionSerial;
    if (redraw) InvalidateLocked(*w, nullptr, true, true);
  }
  // The window owns the region it was given: the previous one is ours to free.
  if (old && old != region) DeleteObject(old);
  NotifyTopLevelChanged(hwnd);
  return 1;
}

namespace {

// A layered window under the lock, or null with the error a caller of the
// layered-window calls expects.
std::shared_ptr<Window> FindLayeredLocked(HWND hwnd) {
  auto w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!(w->exStyle & WS_EX_LAYERED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w;
}

}  // namespace

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  {
    std::lock_guard lock(S().mu);
    auto w = FindLayeredLocked(hwnd);
    if (!w) return FALSE;
    w->layeredKey = key;
    w->layeredAlpha = alpha;
    w->layeredFlags = flags;
    w->layeredAlphaFormat = 0;
    ++w->changeCounter;
  }
  NotifyTopLevelChanged(hwnd);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w || !(w->exStyle & WS_EX_LAYERED)) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (key) *key = w->layeredKey;
  if (alpha) *alpha = w->layeredAlpha;
  if (flags) *flags = w->layeredFlags;
  return TRUE;
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* dstPoint, SIZE* size, HDC src, POINT* srcPoint, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags) {
  {
    std::lock_guard lock(S().mu);
    auto w = FindLayeredLocked(hwnd);
    if (!w) return FALSE;
    w->layeredKey = key;
    if (blend) w->layeredAlpha = blend->SourceConstantAlpha;
    w->layeredFlags = (flags & ULW_COLORKEY ? LWA_COLORKEY : 0) | (flags & ULW_ALPHA ? LWA_ALPHA : 0);
    // The blend function counts only with ULW_ALPHA; ULW_OPAQUE shows the
    // picture as it is.
    w->layeredAlphaFormat = (blend && (flags & ULW_ALPHA)) ? blend->AlphaFormat : 0;
  }
  if (dstPoint || size) {
    RECT r;
    GetWindowRect(hwnd, &r);
    const int x = dstPoint ? dstPoint->x : r.left, y = dstPoint ? dstPoint->y : r.top;
    const int cx = size ? size->cx : r.right - r.left, cy = size ? size->cy : r.bottom - r.top;
    SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (src) {
    // The layered window's picture is the source DC's pixels, copied into
    // the window's own surface.
    HDC dc = GetWindowDC(hwnd);
    if (dc) {
      RECT r;
      GetWindowRect(hwnd, &r);
      const POINT sp = srcPoint ? *srcPoint : POINT{0, 0};
      BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, src, sp.x, sp.y, SRCCOPY);
      ReleaseDC(hwnd, dc);
    }
  }
  platform::MarkWindowSurfaceChanged(hwnd);
  return TRUE;
}
