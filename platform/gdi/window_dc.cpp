// Window DCs draw straight into the top-level window's surface. The target
// (pixels, origin, visible area less the child windows it must not cover) is
// fetched again before every drawing call, so a DC kept across a resize or
// past the window's death never writes through a stale pointer: it just draws
// nothing once the window is gone. Each drawing call holds the surfaces' lock
// (DrawingLock) from fetching the target until it has marked the window
// drawn, so a back end composing on its own thread sees every call whole.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <span>

#include "platform/base/lasterror.h"
#include "platform/gdi/draw_internal.h"
#include "platform/user/window_surface.h"

namespace platform::gdi {

DeviceContext* NewDC(DeviceContext::Kind kind);  // dc.cpp

void RefreshWindowSurface(DeviceContext* dc) {
  WindowPaintTarget target;
  if (!dc->hwnd || !GetWindowPaintTarget(dc->hwnd, dc->clientArea, target) || !target.pixels || target.width <= 0 ||
      target.height <= 0) {
    if (dc->surface) {
      if (dc->cr) cairo_destroy(dc->cr);
      cairo_surface_destroy(dc->surface);
      dc->cr = nullptr;
      dc->surface = nullptr;
    }
    dc->windowPixels = nullptr;
    dc->visible = RECT{0, 0, 0, 0};
    dc->excluded.clear();
    return;
  }
  bool same = dc->surface && dc->windowPixels == target.pixels && dc->surfaceWidth == target.width &&
              dc->surfaceHeight == target.height &&
              cairo_image_surface_get_stride(dc->surface) == target.stride;
  if (!same) {
    if (dc->cr) cairo_destroy(dc->cr);
    if (dc->surface) cairo_surface_destroy(dc->surface);
    dc->surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.pixels),
                                                      CAIRO_FORMAT_ARGB32, target.width, target.height, target.stride);
    dc->cr = cairo_create(dc->surface);
    dc->windowPixels = target.pixels;
    dc->surfaceWidth = target.width;
    dc->surfaceHeight = target.height;
  }
  dc->surfaceOrigin = target.origin;
  dc->visible = target.clip;
  dc->excluded.swap(target.excluded);
}

namespace {

// A clip of more rectangles than this is marked as its extents.
constexpr int kMaxMarkedClipRects = 8;

RECT CutTo(const RECT& r, const cairo_rectangle_int_t& e, POINT origin) {
  const LONG x = e.x + origin.x, y = e.y + origin.y;
  return RECT{std::max<LONG>(r.left, x), std::max<LONG>(r.top, y), std::min<LONG>(r.right, x + e.width),
              std::min<LONG>(r.bottom, y + e.height)};
}

}  // namespace

// Everything a window DC may have drawn, in surface pixels: its visible
// area cut to its clip region (a paint's update area may be several
// rectangles apart). The back end composes again only what drawing calls
// marked.
void MarkDrawn(const DeviceContext* dc) {
  std::array<RECT, kMaxMarkedClipRects> drawn;
  size_t n = 0;
  auto add = [&](const RECT& r) {
    if (r.left < r.right && r.top < r.bottom) drawn[n++] = r;
  };
  const int count = dc->state.clip ? cairo_region_num_rectangles(dc->state.clip) : 0;
  if (!dc->state.clip) {
    add(dc->visible);
  } else if (count <= kMaxMarkedClipRects) {
    for (int i = 0; i < count; ++i) {
      cairo_rectangle_int_t e;
      cairo_region_get_rectangle(dc->state.clip, i, &e);
      add(CutTo(dc->visible, e, dc->surfaceOrigin));
    }
  } else {
    cairo_rectangle_int_t e;
    cairo_region_get_extents(dc->state.clip, &e);
    add(CutTo(dc->visible, e, dc->surfaceOrigin));
  }
  if (n > 0) MarkWindowSurfaceChanged(dc->hwnd, std::span<const RECT>(drawn.data(), n));
}

void FinishDC(DeviceContext* dc) {
  if (dc->surface) cairo_surface_flush(dc->surface);
  if (dc->kind == DeviceContext::Kind::Window && dc->hwnd) MarkDrawn(dc);
}

void FinishWindowDC(DeviceContext* dc, std::span<const RECT> changed) {
  if (dc->surface) cairo_surface_flush(dc->surface);
  if (dc->hwnd) MarkWindowSurfaceChanged(dc->hwnd, changed);
}

namespace {

HDC NewWindowDC(HWND hwnd, bool clientArea) {
  WindowPaintTarget target;
  if (hwnd && !GetWindowPaintTarget(hwnd, clientArea, target)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  DeviceContext* dc = NewDC(hwnd ? DeviceContext::Kind::Window : DeviceContext::Kind::Display);
  dc->hwnd = hwnd;
  dc->clientArea = clientArea;
  if (hwnd) {
    RefreshWindowSurface(dc);
  } else {
    // The screen: nothing here shows it, so it is a surface that can be
    // measured and blitted from (black) but keeps nothing drawn on it.
    dc->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    dc->cr = cairo_create(dc->surface);
    dc->surfaceWidth = 1;
    dc->surfaceHeight = 1;
    dc->visible = RECT{0, 0, 0, 0};
  }
  return static_cast<HDC>(RegisterObject(dc));
}

}  // namespace

}  // namespace platform::gdi

namespace gdi = platform::gdi;

HDC GetDC(HWND hwnd) { return gdi::NewWindowDC(hwnd, true); }

HDC GetWindowDC(HWND hwnd) { return gdi::NewWindowDC(hwnd, false); }

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD) {
  HDC hdc = GetDC(hwnd);
  if (hdc && clip) SelectClipRgn(hdc, clip);
  return hdc;
}

HDC CreateDCW(LPCWSTR driver, LPCWSTR, LPCWSTR, const void*) {
  // Only the display ("DISPLAY") exists.
  if (driver) {
    std::u16string_view name(driver);
    if (name != u"DISPLAY" && name != u"display") {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  return gdi::NewWindowDC(nullptr, false);
}

int ReleaseDC(HWND, HDC hdc) {
  gdi::DeviceContext* dc = gdi::LookupDC(hdc);
  if (!dc || dc->kind == gdi::DeviceContext::Kind::Memory) return 0;
  // Nothing to mark: each drawing call marked what it may have drawn. A DC
  // taken and given back without drawing (an erase that draws nothing) leaves
  // the window as it was, so a back end waiting for its first paint goes on
  // waiting.
  gdi::DestroyObject(dc);
  return 1;
}

HWND WindowFromDC(HDC hdc) {
  gdi::DeviceContext* dc = gdi::LookupDC(hdc);
  return dc ? dc->hwnd : nullptr;
}
