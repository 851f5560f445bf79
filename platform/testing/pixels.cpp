/*
 * Copies drawn pixels out of a DC or a window into a PixelImage, and writes such images as PNG
 * files. The two readers find the surface and the area wanted, and CopyArea cuts that area to the
 * surface and packs its rows. The DC and window PNG helpers chain a read and a write, and fail
 * when either does.
 */
#include "platform/testing/pixels.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/draw_internal.h"
#include "platform/user/window_surface.h"

namespace platform::testing {
namespace {

void CopyArea(const std::uint8_t* data, int stride, int surfaceWidth, int surfaceHeight, RECT area, PixelImage& out) {
  area.left = std::max<LONG>(area.left, 0);
  area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, surfaceWidth);
  area.bottom = std::min<LONG>(area.bottom, surfaceHeight);
  // An area wholly outside the surface gives an empty image, not a negative size. Left -3 and
  // right 10 on a surface 8 wide give a width of 8.
  out.width = std::max<LONG>(0, area.right - area.left);
  out.height = std::max<LONG>(0, area.bottom - area.top);
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y) {
    // The stride is in bytes, so the row is found before the cast to pixels; the signed product
    // lets a negative stride step backwards.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(area.top + y) * stride);
    std::copy(row + area.left, row + area.left + out.width, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
  }
}

}  // namespace

int PixelImage::CountColor(COLORREF color, const RECT& area) const {
  int n = 0;
  // Cut to the image because ColorAt does not check its coordinates; right and bottom are
  // excluded.
  for (int y = std::max<LONG>(0, area.top); y < std::min<LONG>(height, area.bottom); ++y)
    for (int x = std::max<LONG>(0, area.left); x < std::min<LONG>(width, area.right); ++x)
      if (ColorAt(x, y) == color) ++n;
  return n;
}

bool ReadDcPixels(HDC hdc, PixelImage& out) {
  gdi::DcDrawing drawing;
  if (!gdi::BeginDcDrawing(hdc, drawing)) return false;
  gdi::EndDcDrawing(hdc);
  gdi::DeviceContext* dc = gdi::LookupDC(hdc);
  // A DC with no surface counts as read, with an empty image; only a DC that is not found fails.
  if (!dc || !dc->surface) {
    out = PixelImage{};
    return dc != nullptr;
  }
  gdi::SurfacePixels px;
  if (!gdi::AccessSurface(dc->surface, px)) return false;
  RECT area{dc->surfaceOrigin.x, dc->surfaceOrigin.y, dc->visible.right, dc->visible.bottom};
  // A memory DC gives its whole bitmap, whatever its visible area.
  if (dc->kind == gdi::DeviceContext::Kind::Memory) area = RECT{0, 0, px.width, px.height};
  // Negative strides (bottom-up DIB sections) walk from row 0 as well.
  CopyArea(px.data, px.stride, px.width, px.height, area, out);
  return true;
}

bool ReadWindowPixels(HWND hwnd, bool clientArea, PixelImage& out) {
  WindowPaintTarget target;
  if (!GetWindowPaintTarget(hwnd, clientArea, target) || !target.pixels) return false;
  RECT area{target.origin.x, target.origin.y, target.clip.right, target.clip.bottom};
  CopyArea(reinterpret_cast<const std::uint8_t*>(target.pixels), target.stride, target.width, target.height, area, out);
  return true;
}

bool WritePng(const PixelImage& image, const std::string& path) {
  // An empty image has no first pixel for the row copy to point at.
  if (image.width <= 0 || image.height <= 0) return false;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  cairo_surface_flush(s);
  auto* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  // Copied row by row because cairo chooses its own stride, while the image's rows are packed.
  // Both hold premultiplied 32-bit ARGB, so no pixel needs converting.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride, &image.pixels[static_cast<size_t>(y) * image.width],
                static_cast<size_t>(image.width) * 4);
  // Cairo must be told that its pixels were changed directly, before it reads them for the PNG.
  cairo_surface_mark_dirty(s);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

bool WriteDcPng(HDC hdc, const std::string& path) {
  PixelImage image;
  return ReadDcPixels(hdc, image) && WritePng(image, path);
}

bool WriteWindowPng(HWND hwnd, const std::string& path) {
  PixelImage image;
  return ReadWindowPixels(hwnd, true, image) && WritePng(image, path);
}

}  // namespace platform::testing
