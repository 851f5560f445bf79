// What a compositor needs to know about the top-level windows, read in one
// piece: placement, visibility, window region, layering and (optionally) a
// copy of the surface. Internal to the platform layer (compositor, back ends,
// screen tests).
#pragma once

#include <cstdint>
#include <functional>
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
  HWND owner = nullptr;    // the top-level window it belongs to (GW_OWNER)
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
  // The surface holds a picture made since it took its size (something was
  // drawn into it, or a paint of the window ended); until then it is blank.
  bool paintedSinceSized = false;
  // How often the window's thread has gone to sleep in GetMessage with
  // nothing to take (see Queue::idleWaits): once it has since the window was
  // shown, a window still unpainted has no paint to come.
  std::uint64_t threadIdleWaits = 0;
  // A paint of the window, or of a shown window in it, is to come or has not
  // ended: its surface does not hold all it will show yet.
  bool paintUnderway = false;
  // Which region of the window `region` holds (see Window::regionSerial).
  std::uint64_t regionSerial = 0;
  // Copy of the surface when asked for: premultiplied 0xAARRGGBB, row by row,
  // surfaceWidth * surfaceHeight values (may be smaller than the rectangle
  // while a resize is pending).
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  std::vector<std::uint32_t> pixels;
  // Or, inside WithLiveSurfaces only, the window's own surface (same layout,
  // surfaceWidth * surfaceHeight values), read in place.
  const std::uint32_t* live = nullptr;

  // Shown on screen: visible and not minimised.
  bool OnScreen() const { return visible && !minimized; }
  // The surface's pixels (copied or live); null when there are none.
  const std::uint32_t* Pixels() const {
    if (live) return live;
    const size_t count = static_cast<size_t>(surfaceWidth) * static_cast<size_t>(surfaceHeight);
    return count > 0 && pixels.size() >= count ? pixels.data() : nullptr;
  }
};

// Every top-level window (message-only windows excluded), topmost first.
// Surfaces are copied only when `withPixels` is set, and then only for windows
// that are on screen.
std::vector<TopLevelSnapshot> SnapshotTopLevels(bool withPixels);
// The same without pixels, into `tops` as a back end keeps it from one look
// to the next: what it holds is reused (titles, regions' rectangles, read
// again only when the window was given another region), and every window
// is looked up once, under one hold of the window system's lock.
void SnapshotTopLevels(std::vector<TopLevelSnapshot>& tops);

// Calls `fn` with the surfaces' lock (window_surface.h) and the window
// system's lock held and every on-screen window of `windows` (taken by
// SnapshotTopLevels(false)) pointing at its own surface: `live`,
// surfaceWidth and surfaceHeight are set for the call and cleared after it.
// A back end composes straight from the surfaces this way, with no copy of
// any window's pixels and no drawing call half done. `fn` must not call into
// the window system or GDI; a window destroyed since the snapshot has no
// surface.
void WithLiveSurfaces(std::vector<TopLevelSnapshot>& windows, const std::function<void()>& fn);

// Whether a paint of the window is still to come or has not ended: it has
// an update region, or a paint begun (BeginPaint) has not reached its
// EndPaint. Until then its surface does not hold all it will show.
bool PaintToCome(HWND hwnd);

// One top-level window; false for an invalid or child window.
bool SnapshotTopLevel(HWND hwnd, bool withPixels, TopLevelSnapshot& out);

}  // namespace platform
