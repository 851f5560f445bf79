// Reading back what was drawn, for tests: a DC's or a window's pixels, and a
// PNG of them to look at when a test fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace platform::testing {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied 0xAARRGGBB, row by row from the top

  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // The colour as GetPixel reports it (alpha ignored).
  COLORREF ColorAt(int x, int y) const {
    std::uint32_t p = At(x, y);
    return static_cast<COLORREF>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
  }
  int CountColor(COLORREF color, const RECT& area) const;
};

// The device area of a DC: the selected bitmap of a memory DC, the client (or
// whole) area of a window DC as far as it is visible. False for a bad DC.
bool ReadDcPixels(HDC hdc, PixelImage& out);
// The window's area on its top-level surface. False for a bad window.
bool ReadWindowPixels(HWND hwnd, bool clientArea, PixelImage& out);

bool WritePng(const PixelImage& image, const std::string& path);
bool WriteDcPng(HDC hdc, const std::string& path);
bool WriteWindowPng(HWND hwnd, const std::string& path);

}  // namespace platform::testing
