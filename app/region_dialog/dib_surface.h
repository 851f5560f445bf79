// A top-down 32-bit DIB section selected into a memory DC of its own, whose
// pixels (premultiplied 0xAARRGGBB, row by row from the top) can be read and
// changed in place. Everything is released with the object.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

class DibSurface32 {
 public:
  // An empty size (or a failed allocation) gives an invalid surface.
  DibSurface32(int width, int height);
  ~DibSurface32();
  DibSurface32(const DibSurface32&) = delete;
  DibSurface32& operator=(const DibSurface32&) = delete;

  bool Valid() const { return bitmap_ && dc_ && bits_; }
  HDC Dc() const { return dc_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t* Pixels() const { return static_cast<std::uint32_t*>(bits_); }

 private:
  int width_ = 0;
  int height_ = 0;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};
