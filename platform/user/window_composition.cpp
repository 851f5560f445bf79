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

// `queue`: the window's thread's queue, when the caller has it already.
void FillLocked(const Window& w, bool withPixels, TopLevelSnapshot& out, const user::Queue* queue = nullptr) {
  // A region the snapshot holds already is not read again.
  const bool regionKept = out.hwnd == w.handle && out.regionSerial == w.regionSerial;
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
  std::shared_ptr<user::Queue> found;
  if (!queue) {
    found = user::QueueOfLocked(w.threadId);
    queue = found.get();
  }
  out.threadIdleWaits = queue ? queue->idleWaits : 0;
  out.paintUnderway = user::PaintInTreeLocked(w, true);
  if (!regionKept) ReadRegion(w.region, out);
  out.regionSerial = w.regionSerial;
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

void SnapshotTopLevels(std::vector<TopLevelSnapshot>& tops) {
  std::lock_guard lock(S().mu);
  size_t count = 0;
  // The windows of one thread come together: its queue is looked up once.
  DWORD threadId = 0;
  std::shared_ptr<user::Queue> queue;
  for (HWND hwnd : S().topLevels) {
    const auto it = S().windows.find(hwnd);
    if (it == S().windows.end() || it->second->destroyed || it->second->messageOnly) continue;
    const Window& w = *it->second;
    if (!queue || w.threadId != threadId) {
      threadId = w.threadId;
      queue = user::QueueOfLocked(threadId);
    }
    if (count == tops.size()) tops.emplace_back();
    TopLevelSnapshot& out = tops[count++];
    // Kept in place where the same window was there before.
    if (out.hwnd != hwnd) {
      const auto was = std::find_if(tops.begin() + static_cast<std::ptrdiff_t>(count), tops.end(),
                                    [&](const TopLevelSnapshot& t) { return t.hwnd == hwnd; });
      if (was != tops.end()) std::swap(out, *was);
    }
    FillLocked(w, false, out, queue.get());
  }
  tops.resize(count);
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
