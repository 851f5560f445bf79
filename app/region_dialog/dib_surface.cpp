/*
 * Creates and releases a 32-bit bitmap that GDI draws on through a memory DC while callers reach
 * its pixels directly.
 */
#include "app/region_dialog/dib_surface.h"

#include "platform/gdi/gdi.h"

DibSurface32::DibSurface32(int width, int height) {
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // The negative height puts row 0 first, so pixel (x, y) is Pixels()[y * Width() + x].
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  bitmap_ = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  if (!bitmap_) return;
  dc_ = ::CreateCompatibleDC(nullptr);
  if (dc_) old_ = ::SelectObject(dc_, bitmap_);
  width_ = width;
  height_ = height;
}

DibSurface32::~DibSurface32() {
  if (dc_) {
    if (old_) ::SelectObject(dc_, old_);
    ::DeleteDC(dc_);
  }
  if (bitmap_) ::DeleteObject(bitmap_);
}
