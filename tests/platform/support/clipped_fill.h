// A drawing kept to a rectangle by the window DC's clip, as a paint keeps to
// what it repaints: what the clip leaves is what the back end learns was
// drawn.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace platform::testing {

// Fills `r` of `w`'s window DC with `rgb` (0xRRGGBB), clipped to `r`.
inline void FillClipped(HWND w, RECT r, std::uint32_t rgb) {
  HDC dc = GetWindowDC(w);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  ReleaseDC(w, dc);
}

}  // namespace platform::testing
