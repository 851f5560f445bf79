#include "platform/user/window_composition.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/gdi/gdi.h"
#include "platform/user/user_internal.h"

namespace platform {

namespace {

using user::S;
using user::Window;

void FillLocked(const Window& w, bool withPixels, TopLevelSnapshot& out, HRGN& region) {
  out.hwnd = w.handle;
  out.rect = w.rect;
  out.style = w.style;
  out.exStyle = w.exStyle;
  out.visible = (w.style & WS_VISIBLE) != 0;
  out.minimized = (w.style & WS_MINIMIZE) != 0;
  out.title = w.text;
  out.layered = (w.exStyle & WS_EX_LAYERED) != 0;
  out.layeredKey = w.layeredKey;
  out.layeredAlpha = w.layeredAlpha;
  out.layeredFlags = w.layeredFlags;
  out.layeredAlphaFormat = w.layeredAlphaFormat;
  out.changeCounter = w.changeCounter;
  region = w.region;
  out.surfaceWidth = out.surfaceHeight = 0;
  out.pixels.clear();
  if (withPixels && out.OnScreen()) {
    out.surfaceWidth = w.surfaceWidth;
    out.surfaceHeight = w.surfaceHeight;
    out.pixels = w.pixels;
  }
}

// Region rectangles are read outside the window system's lock: GDI has its own.
void ReadRegion(HRGN region, TopLevelSnapshot& out) {
  out.hasRegion = false;
  out.region.clear();
  if (!region) return;
  const DWORD size = GetRegionData(region, 0, nullptr);
  // A region deleted behind our back reads as none (the whole window shows).
  if (size < sizeof(RGNDATAHEADER)) return;
  std::vector<std::uint8_t> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(region, size, data) != size) return;
  const DWORD maxCount = static_cast<DWORD>((size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
  const DWORD count = std::min(data->rdh.nCount, maxCount);
  out.hasRegion = true;
  out.region.resize(count);
  if (count)
    std::memcpy(out.region.data(), buffer.data() + sizeof(RGNDATAHEADER), count * sizeof(RECT));
}

}  // namespace

std::vector<TopLevelSnapshot> SnapshotTopLevels(bool withPixels) {
  std::vector<TopLevelSnapshot> out;
  std::vector<HRGN> regions;
  {
    std::lock_guard lock(S().mu);
    out.reserve(S().topLevels.size());
    for (HWND hwnd : S().topLevels) {
      auto w = user::FindLocked(hwnd);
      if (!w || w->messageOnly) continue;
      out.emplace_back();
      regions.push_back(nullptr);
      FillLocked(*w, withPixels, out.back(), regions.back());
    }
  }
  for (size_t i = 0; i < out.size(); ++i) ReadRegion(regions[i], out[i]);
  return out;
}

void WithLiveSurfaces(std::vector<TopLevelSnapshot>& windows, const std::function<void()>& fn) {
  {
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
  HRGN region = nullptr;
  {
    std::lock_guard lock(S().mu);
    auto w = user::FindLocked(hwnd);
    if (!w || w->parent || w->messageOnly) return false;
    FillLocked(*w, withPixels, out, region);
  }
  ReadRegion(region, out);
  return true;
}

}  // namespace platform
