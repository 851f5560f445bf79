#include "platform/user/window_composition.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/gdi/gdi.h"
#include "platform/user/user_internal.h"
#include "platform/user/window_surface.h"

namespace platform {

namespace {

using user::S;
using user::Window;

// Region rectangles are read under the window system's lock (GDI's own
// lock nests inside it, as in GetWindowRgn): SetWindowRgn frees the region
// it replaces once it has let go of that lock, so a region handle taken
// under the lock and read after it may already be freed memory.
void ReadRegion(HRGN region, TopLevelSnapshot& out) {
  // A region deleted behind our back reads as none (the whole window shows).
  out.hasRegion = user::RegionRects(region, out.region);
}

void FillLocked(const Window& w, bool withPixels, TopLevelSnapshot& out) {
  out.hwnd = w.handle;
  out.rect = w.rect;
  out.style = w.style;
  out.exStyle = w.exStyle;
  out.visible = (w.style & WS_VISIBLE) != 0;
  out.minimized = (w.style & WS_MINIMIZE) != 0 || w.leavingMinimized;
  out.owner = w.owner;
  out.title = w.text;
  out.layered = (w.exStyle & WS_EX_LAYERED) != 0;
  out.layeredKey = w.layeredKey;
  out.layeredAlpha = w.layeredAlpha;
  out.layeredFlags = w.layeredFlags;
  out.layeredAlphaFormat = w.layeredAlphaFormat;
  out.changeCounter = w.changeCounter;
  out.paintedSinceSized = w.paintedSinceSized;
  const auto queue = user::QueueOfLocked(w.threadId);
  out.threadIdleWaits = queue ? queue->idleWaits : 0;
  ReadRegion(w.region, out);
  out.surfaceWidth = out.surfaceHeight = 0;
  out.pixels.clear();
  if (withPixels && out.OnScreen()) {
    out.surfaceWidth = w.surfaceWidth;
    out.surfaceHeight = w.surfaceHeight;
    out.pixels.assign(w.pixels.begin(), w.pixels.end());
  }
}

}  // namespace

std::vector<TopLevelSnapshot> SnapshotTopLevels(bool withPixels) {
  std::vector<TopLevelSnapshot> out;
  std::optional<WindowSurfacesLock> surfaces;
  if (withPixels) surfaces.emplace();
  std::lock_guard lock(S().mu);
  out.reserve(S().topLevels.size());
  for (HWND hwnd : S().topLevels) {
    auto w = user::FindLocked(hwnd);
    if (!w || w->messageOnly) continue;
    out.emplace_back();
    FillLocked(*w, withPixels, out.back());
  }
  return out;
}

void WithLiveSurfaces(std::vector<TopLevelSnapshot>& windows, const std::function<void()>& fn) {
  {
    WindowSurfacesLock surfaces;
    std::lock_guard lock(S().mu);
    for (TopLevelSnapshot& t : windows) {
      t.live = nullptr;
      t.surfaceWidth = t.surfaceHeight = 0;
      auto w = t.OnScreen() ? user::FindLocked(t.hwnd) : nullptr;
      if (!w || w->pixels.empty()) continue;
      t.live = w->pixels.data();
      t.surfaceWidth = w->surfaceWidth;
      t.surfaceHeight = w->surfaceHeight;
    }
    fn();
  }
  for (TopLevelSnapshot& t : windows) {
    t.live = nullptr;
    t.surfaceWidth = t.surfaceHeight = 0;
  }
}

bool SnapshotTopLevel(HWND hwnd, bool withPixels, TopLevelSnapshot& out) {
  std::optional<WindowSurfacesLock> surfaces;
  if (withPixels) surfaces.emplace();
  std::lock_guard lock(S().mu);
  auto w = user::FindLocked(hwnd);
  if (!w || w->parent || w->messageOnly) return false;
  FillLocked(*w, withPixels, out);
  return true;
}

}  // namespace platform
