// The pixels a window draws into. Every top-level window owns one surface the
// size of its window rectangle; child windows draw into their top-level
// ancestor's surface through an origin and a clip. Internal to the platform
// layer: the drawing layer (GetDC/GetWindowDC) and the back ends use it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/wintypes.h"

namespace platform {

struct WindowPaintTarget {
  // ARGB32, premultiplied alpha, one little-endian 0xAARRGGBB per uint32.
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  // Where (0,0) of the requested area (client or whole window) lies on the
  // surface, in surface pixels.
  POINT origin{0, 0};
  // What of the area may be drawn, in surface coordinates: the area itself
  // intersected with every ancestor's client area and the surface. Empty
  // (left >= right or top >= bottom) when nothing is visible.
  RECT clip{0, 0, 0, 0};
  // Parts of `clip` the window may not draw on, in surface coordinates:
  // with WS_CLIPCHILDREN its visible children, with WS_CLIPSIBLINGS (child
  // windows only) the visible siblings above it. Children share their
  // top-level ancestor's surface, so without this a parent's paint would
  // overwrite what its children drew. WS_EX_TRANSPARENT windows are not cut
  // out: they show what lies beneath them.
  std::vector<RECT> excluded;
  // Slot for the drawing layer, one per window (not per surface); the window
  // system never reads it and clears nothing but resets it to null when the
  // window is destroyed (after calling the cleanup hook below).
  void** drawingSlot = nullptr;
  // Bumped by MarkWindowSurfaceChanged; the back end compares it to tell that
  // something was drawn since it last presented.
  std::uint64_t changeCounter = 0;
  // The top-level window that owns the surface.
  HWND topLevel = nullptr;
};

// False (and `out` untouched) for an invalid window. The pointer stays valid
// until the top-level window is resized or destroyed; take a fresh target for
// each paint, on the window's thread.
bool GetWindowPaintTarget(HWND hwnd, bool clientArea, WindowPaintTarget& out);

// The surfaces' pixels are shared between the threads that draw into them
// (GDI calls on window DCs, made on any thread) and a back end's own thread,
// which composes them for the screen. One lock guards them all: a drawing
// call holds it from the moment it takes a window's surface until it has
// marked the window drawn, and a reader holds it while it reads the pixels
// (WithLiveSurfaces, and SnapshotTopLevels with copies), so no picture shows
// a call half done. It is recursive (a drawing call may make another) and is
// taken before the window system's own lock, never while holding it; nothing
// done under it sends a message or waits for another thread.
void LockWindowSurfaces();
void UnlockWindowSurfaces();

class WindowSurfacesLock {
 public:
  WindowSurfacesLock() { LockWindowSurfaces(); }
  ~WindowSurfacesLock() { UnlockWindowSurfaces(); }
  WindowSurfacesLock(const WindowSurfacesLock&) = delete;
  WindowSurfacesLock& operator=(const WindowSurfacesLock&) = delete;
};

// The drawing layer calls this when it has drawn into the window's surface
// (ReleaseDC, or a flush); it bumps the top-level window's change counter,
// adds `surfaceRect` (what may have changed, in the top-level window's
// surface pixels; null: the whole surface) to its damage and tells the back
// end.
void MarkWindowSurfaceChanged(HWND hwnd, const RECT* surfaceRect = nullptr);
// The same for several rectangles at once (a clip region's).
void MarkWindowSurfaceChanged(HWND hwnd, std::span<const RECT> surfaceRects);

// For the back end that shows the surfaces: the rectangles of the top-level
// window's surface drawn since the last call (surface pixels), and none left
// behind. A resize counts as drawing all of it. The list is short: more
// rectangles than a few come as their bounding box.
std::vector<RECT> TakeWindowSurfaceDamage(HWND topLevel);

// Called with a window's drawing slot value when the window is destroyed, so
// the drawing layer can free what it keeps there. One hook per process; set it
// once at start-up (null clears it).
using DrawingSlotCleanup = void (*)(HWND hwnd, void* slotValue);
void SetDrawingSlotCleanup(DrawingSlotCleanup cleanup);

// The change counter of a top-level window's surface (0 for an invalid
// window). For the back ends and tests.
std::uint64_t GetWindowSurfaceChangeCounter(HWND hwnd);

}  // namespace platform
