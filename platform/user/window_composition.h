// What a compositor needs to know about the top-level windows, read in one
// piece: placement, visibility, window region, layering and (optionally) a
// copy of the surface. Internal to the platform layer (compositor, back ends,
// screen tests).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace platform {

struct TopLevelSnapshot {
  HWND hwnd = nullptr;
  RECT rect{0, 0, 0, 0};  // window rectangle, screen coordinates
  DWORD style = 0;
  DWORD exStyle = 0;
  bool visible = false;    // WS_VISIBLE
  bool minimized = false;  // WS_MINIMIZE
  std::u16string title;
  // Window region (SetWindowRgn) as rectangles in window coordinates; only
  // meaningful when hasRegion is set. An empty list with hasRegion hides the
  // whole window, as an empty region does on Windows.
  bool hasRegion = false;
  std::vector<RECT> region;
  // Layering (WS_EX_LAYERED with SetLayeredWindowAttributes/UpdateLayeredWindow).
  bool layered = false;
  COLORREF layeredKey = 0;
  BYTE layeredAlpha = 255;
  DWORD layeredFlags = 0;  // LWA_ bits
  BYTE layeredAlphaFormat = 0;  // AC_SRC_ALPHA: per-pixel alpha
  std::uint64_t changeCounter = 0;
  // Copy of the surface when asked for: premultiplied 0xAARRGGBB, row by row,
  // surfaceWidth * surfaceHeight values (may be smaller than the rectangle
  // while a resize is pending).
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  std::vector<std::uint32_t> pixels;

  // Shown on screen: visible and not minimised.
  bool OnScreen() const { return visible && !minimized; }
};

// Every top-level window (message-only windows excluded), topmost first.
// Surfaces are copied only when `withPixels` is set, and then only for windows
// that are on screen.
std::vector<TopLevelSnapshot> SnapshotTopLevels(bool withPixels);

// One top-level window; false for an invalid or child window.
bool SnapshotTopLevel(HWND hwnd, bool withPixels, TopLevelSnapshot& out);

}  // namespace platform
