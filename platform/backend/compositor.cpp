#include "platform/backend/compositor.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/mfc/geometry.h"
#include "platform/user/messages.h"
#include "platform/user/window_surface.h"

namespace platform {

namespace {

inline std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) {
  // Exact rounding of a*b/255.
  std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

std::uint32_t* Row(const ComposeTarget& target, int y) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target.pixels) +
                                          static_cast<std::ptrdiff_t>(y) * target.stride);
}

// The two row loops every present runs over most of its pixels, written in
// runs of eight so that the compiler turns them into vector stores without
// being asked for loop vectorisation (a run of a known length is
// straight-line code).
constexpr std::size_t kRun = 8;

void FillRow(std::uint32_t* __restrict to, std::size_t n, std::uint32_t value) {
  std::size_t i = 0;
  for (; i + kRun <= n; i += kRun)
    for (std::size_t k = 0; k < kRun; ++k) to[i + k] = value;
  for (; i < n; ++i) to[i] = value;
}

// Copies pixels with their alpha set, so that the picture stays opaque
// whatever the window's pixels carry.
void CopyOpaqueRow(std::uint32_t* __restrict to, const std::uint32_t* __restrict from, std::size_t n) {
  std::size_t i = 0;
  for (; i + kRun <= n; i += kRun)
    for (std::size_t k = 0; k < kRun; ++k) to[i + k] = 0xFF000000u | from[i + k];
  for (; i < n; ++i) to[i] = 0xFF000000u | from[i];
}

// Per-row coverage of a window region: spans [x0, x1) in window coordinates.
struct Span {
  LONG x0, x1;
};

void RegionSpans(const std::vector<RECT>& region, LONG y, std::vector<Span>& out) {
  out.clear();
  for (const RECT& r : region)
    if (y >= r.top && y < r.bottom && r.left < r.right) out.push_back({r.left, r.right});
}

// A window whose every pixel shows as it is: no constant alpha below 255,
// no colour key, no per-pixel alpha (a normal window's pixels count as
// opaque whatever alpha they carry).
bool Opaque(const TopLevelSnapshot& w) {
  if (!w.layered) return true;
  const bool constAlpha = (w.layeredFlags & LWA_ALPHA) && w.layeredAlpha != 255;
  return !constAlpha && !(w.layeredFlags & LWA_COLORKEY) && !(w.layeredAlphaFormat & AC_SRC_ALPHA);
}

LONG Area(const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); }

RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Whether the window's region holds all of `a` (window coordinates). A
// region's rectangles never overlap, so they hold `a` when the parts of it
// they hold add up to all of it.
bool RegionHolds(const TopLevelSnapshot& w, const RECT& a) {
  LONG held = 0;
  for (const RECT& r : w.region) {
    const RECT in = Intersect(r, a);
    if (!IsEmpty(in)) held += Area(in);
  }
  return held == Area(a);
}

// Whether the window hides all of `a`: opaque, its region (if any) holding
// the area, its surface over the whole area.
bool Covers(const TopLevelSnapshot& w, const RECT& a) {
  if (!w.OnScreen() || !Opaque(w) || !w.Pixels() || w.rect.left > a.left || w.rect.top > a.top ||
      w.rect.right < a.right || w.rect.bottom < a.bottom || w.rect.left + w.surfaceWidth < a.right ||
      w.rect.top + w.surfaceHeight < a.bottom)
    return false;
  return !w.hasRegion ||
         RegionHolds(w, RECT{a.left - w.rect.left, a.top - w.rect.top, a.right - w.rect.left, a.bottom - w.rect.top});
}

// The rows of `a` that a shaped window's region holds from edge to edge
// (its largest rectangle, in screen coordinates, cut to `a`), so that a
// picture of a window with cut corners is composed in bands: the rows
// between the corners need no background under them. Empty when there is
// no such band inside `a`.
RECT FullRowsOfRegion(const std::vector<TopLevelSnapshot>& windows, size_t from, const RECT& a) {
  for (size_t i = from; i < windows.size(); ++i) {
    const TopLevelSnapshot& w = windows[i];
    if (!w.OnScreen() || IsEmpty(Intersect(w.rect, a))) continue;
    if (!w.hasRegion || !Opaque(w) || w.region.empty()) return RECT{0, 0, 0, 0};
    const RECT* core = &w.region.front();
    for (const RECT& r : w.region)
      if (Area(r) > Area(*core)) core = &r;
    const RECT band = Intersect(
        RECT{core->left + w.rect.left, core->top + w.rect.top, core->right + w.rect.left, core->bottom + w.rect.top},
        a);
    if (IsEmpty(band) || band.left != a.left || band.right != a.right) return RECT{0, 0, 0, 0};
    return band;
  }
  return RECT{0, 0, 0, 0};
}

// The window whose pixels alone make the picture of `a` composed with
// `skipAbove`: the first on screen there, when it hides all of `a`.
// Null when the picture is composed of more (or of the background).
const TopLevelSnapshot* SoleWindowOf(const std::vector<TopLevelSnapshot>& windows, size_t skipAbove, const RECT& a) {
  for (size_t i = skipAbove; i < windows.size(); ++i) {
    const TopLevelSnapshot& w = windows[i];
    if (!w.OnScreen() || IsEmpty(Intersect(w.rect, a))) continue;
    return Covers(w, a) ? &w : nullptr;
  }
  return nullptr;
}

// Changed parts kept apart on a picture; more go as their bounding box.
constexpr size_t kMaxChangedParts = 8;

// A part is joined with one kept where their bounding box holds no more
// pixels than the two together: kept apart, the pixels they share would be
// composed twice (a part inside another is the plainest case).
void AddPart(std::vector<RECT>& parts, RECT r) {
  if (IsEmpty(r)) return;
  for (size_t i = 0; i < parts.size();) {
    RECT box;
    UnionRect(&box, &parts[i], &r);
    if (Area(box) > Area(parts[i]) + Area(r)) {
      ++i;
      continue;
    }
    // The box may now take in parts passed over before.
    r = box;
    parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
    i = 0;
  }
  parts.push_back(r);
  if (parts.size() <= kMaxChangedParts) return;
  RECT all = parts.front();
  for (const RECT& d : parts) UnionRect(&all, &all, &d);
  parts.assign(1, all);
}

// Blends one window onto the picture.
void ComposeOne(const TopLevelSnapshot& w, const RECT& a, const ComposeTarget& img) {
  // Visible part of the surface on the picture, in screen coordinates.
  const LONG left = std::max<LONG>(a.left, w.rect.left);
  const LONG top = std::max<LONG>(a.top, w.rect.top);
  const LONG right = std::min<LONG>({a.right, w.rect.right, w.rect.left + w.surfaceWidth});
  const LONG bottom = std::min<LONG>({a.bottom, w.rect.bottom, w.rect.top + w.surfaceHeight});
  if (left >= right || top >= bottom) return;
  const std::uint32_t* pixels = w.Pixels();
  if (!pixels) return;

  const bool layered = w.layered;
  const bool useKey = layered && (w.layeredFlags & LWA_COLORKEY);
  const std::uint32_t constAlpha = layered && (w.layeredFlags & LWA_ALPHA) ? w.layeredAlpha : 255;
  const bool pixelAlpha = layered && (w.layeredAlphaFormat & AC_SRC_ALPHA);
  if (constAlpha == 0) return;
  // COLORREF is 0x00BBGGRR; the surface holds 0x..RRGGBB.
  const std::uint32_t keyRgb = ((w.layeredKey & 0xFF) << 16) | (w.layeredKey & 0xFF00) | ((w.layeredKey >> 16) & 0xFF);
  const bool opaque = Opaque(w);

  std::vector<Span> spans;
  for (LONG sy = top; sy < bottom; ++sy) {
    const LONG wy = sy - w.rect.top;
    const std::uint32_t* src = pixels + static_cast<size_t>(wy) * w.surfaceWidth;
    std::uint32_t* dst = Row(img, sy - a.top);
    if (w.hasRegion) {
      RegionSpans(w.region, wy, spans);
    } else {
      spans.assign(1, Span{left - w.rect.left, right - w.rect.left});
    }
    for (const Span& span : spans) {
      const LONG x0 = std::max<LONG>(span.x0 + w.rect.left, left);
      const LONG x1 = std::min<LONG>(span.x1 + w.rect.left, right);
      if (opaque) {
        if (x1 > x0)
          CopyOpaqueRow(dst + (x0 - a.left), src + (x0 - w.rect.left), static_cast<std::size_t>(x1 - x0));
        continue;
      }
      for (LONG sx = x0; sx < x1; ++sx) {
        const std::uint32_t p = src[sx - w.rect.left];
        std::uint32_t& d = dst[sx - a.left];
        if (useKey && (p & 0xFFFFFF) == keyRgb) continue;
        // Without per-pixel alpha the picture counts as opaque, as a normal
        // window's does.
        std::uint32_t sa = pixelAlpha ? p >> 24 : 255, sr = (p >> 16) & 0xFF, sg = (p >> 8) & 0xFF, sb = p & 0xFF;
        if (constAlpha != 255) {
          sa = Mul255(sa, constAlpha);
          sr = Mul255(sr, constAlpha);
          sg = Mul255(sg, constAlpha);
          sb = Mul255(sb, constAlpha);
        }
        if (sa == 255) {
          d = 0xFF000000u | (sr << 16) | (sg << 8) | sb;
          continue;
        }
        if (sa == 0 && (sr | sg | sb) == 0) continue;
        // Source over, premultiplied; the picture stays opaque.
        const std::uint32_t inv = 255 - sa;
        const std::uint32_t dr = std::min<std::uint32_t>(255, sr + Mul255((d >> 16) & 0xFF, inv));
        const std::uint32_t dg = std::min<std::uint32_t>(255, sg + Mul255((d >> 8) & 0xFF, inv));
        const std::uint32_t db = std::min<std::uint32_t>(255, sb + Mul255(d & 0xFF, inv));
        d = 0xFF000000u | (dr << 16) | (dg << 8) | db;
      }
    }
  }
}

}  // namespace

void ComposeWindowsInto(const std::vector<TopLevelSnapshot>& windows, const RECT& area, std::uint32_t background,
                        size_t skipAbove, const ComposeTarget& target) {
  if (!target.pixels || target.width != area.right - area.left || target.height != area.bottom - area.top) return;
  // What lies under the topmost window that hides the whole area does not
  // show: composing starts at that window, without the background.
  size_t bottom = windows.size();
  for (size_t i = skipAbove; i < windows.size(); ++i) {
    if (Covers(windows[i], area)) {
      bottom = i + 1;
      break;
    }
  }
  if (bottom == windows.size()) {
    // Under a shaped window the background shows only beside its region:
    // the rows its region holds across the area are composed apart.
    const RECT band = FullRowsOfRegion(windows, skipAbove, area);
    if (!IsEmpty(band) && (band.top > area.top || band.bottom < area.bottom)) {
      for (const RECT& part : {RECT{area.left, area.top, area.right, band.top}, band,
                               RECT{area.left, band.bottom, area.right, area.bottom}}) {
        if (IsEmpty(part)) continue;
        ComposeWindowsInto(windows, part, background, skipAbove,
                           ComposeTarget{Row(target, part.top - area.top), target.width, part.bottom - part.top,
                                         target.stride});
      }
      return;
    }
    const std::uint32_t fill = 0xFF000000u | (background & 0xFFFFFF);
    for (int y = 0; y < target.height; ++y) FillRow(Row(target, y), static_cast<std::size_t>(target.width), fill);
  }
  // Bottom-most first, so what is higher in z-order ends on top.
  for (size_t i = bottom; i > skipAbove; --i) {
    const TopLevelSnapshot& w = windows[i - 1];
    if (w.OnScreen()) ComposeOne(w, area, target);
  }
}

void ComposeWindowsPart(const std::vector<TopLevelSnapshot>& windows, const RECT& area, std::uint32_t background,
                        size_t skipAbove, const ComposeTarget& target, const RECT& part) {
  if (!target.pixels || target.width != area.right - area.left || target.height != area.bottom - area.top) return;
  const RECT p{std::max(part.left, area.left), std::max(part.top, area.top), std::min(part.right, area.right),
               std::min(part.bottom, area.bottom)};
  if (p.left >= p.right || p.top >= p.bottom) return;
  const ComposeTarget sub{Row(target, p.top - area.top) + (p.left - area.left), p.right - p.left, p.bottom - p.top,
                          target.stride};
  ComposeWindowsInto(windows, p, background, skipAbove, sub);
}

void ComposeWindowsPartChanges(const std::vector<TopLevelSnapshot>& windows, const RECT& area,
                               std::uint32_t background, size_t skipAbove, const ComposeTarget& target,
                               const RECT& part, std::vector<std::uint32_t>& scratch, std::vector<RECT>& changed) {
  if (!target.pixels || target.width != area.right - area.left || target.height != area.bottom - area.top) return;
  const RECT p{std::max(part.left, area.left), std::max(part.top, area.top), std::min(part.right, area.right),
               std::min(part.bottom, area.bottom)};
  if (p.left >= p.right || p.top >= p.bottom) return;
  const int width = p.right - p.left;
  int changingBands = 0;  // in a row, up to the band before this one
  for (LONG top = p.top; top < p.bottom; top += kChangeBandRows) {
    if (changingBands >= kChangingBandsToCompose) {
      // The rest is a picture drawn anew: straight into the target, and
      // all of it goes to the display.
      const RECT rest{p.left, top, p.right, p.bottom};
      ComposeWindowsPart(windows, area, background, skipAbove, target, rest);
      changed.push_back(rest);
      return;
    }
    const LONG bottom = std::min<LONG>(p.bottom, top + kChangeBandRows);
    const RECT band{p.left, top, p.right, bottom};
    // A band one window shows alone is its pixels as they are: they are
    // compared with the target where they lie. Any other is composed first,
    // a band at a time, so that its picture is still in the cache when it
    // is compared.
    const TopLevelSnapshot* sole = SoleWindowOf(windows, skipAbove, band);
    if (!sole) {
      scratch.resize(static_cast<std::size_t>(width) * kChangeBandRows);
      ComposeWindowsInto(windows, band, background, skipAbove,
                         ComposeTarget{scratch.data(), width, static_cast<int>(bottom - top), width * 4});
    }
    RECT drawn{p.right, bottom, p.left, top};  // the changed pixels' bounds, empty so far
    LONG changedRows = 0;
    for (LONG y = top; y < bottom; ++y) {
      const std::uint32_t* from =
          sole ? sole->Pixels() + static_cast<std::size_t>(y - sole->rect.top) * sole->surfaceWidth +
                     (p.left - sole->rect.left)
               : scratch.data() + static_cast<std::size_t>(y - top) * width;
      std::uint32_t* to = Row(target, static_cast<int>(y - area.top)) + (p.left - area.left);
      // Pixels mostly carry an opaque alpha already: a row alike to the
      // byte is found at memcmp's speed.
      if (std::memcmp(from, to, static_cast<std::size_t>(width) * 4) == 0) continue;
      int first = 0, last = width - 1;
      while (first < width && (0xFF000000u | from[first]) == to[first]) ++first;
      if (first == width) continue;
      while ((0xFF000000u | from[last]) == to[last]) --last;
      ++changedRows;
      CopyOpaqueRow(to + first, from + first, static_cast<std::size_t>(last - first + 1));
      drawn = RECT{std::min<LONG>(drawn.left, p.left + first), std::min(drawn.top, y),
                   std::max<LONG>(drawn.right, p.left + last + 1), std::max(drawn.bottom, y + 1)};
    }
    changingBands = changedRows * 4 >= (bottom - top) * 3 ? changingBands + 1 : 0;
    if (drawn.left >= drawn.right) continue;
    // A band that goes on the one above with the same columns joins it.
    if (!changed.empty()) {
      RECT& above = changed.back();
      if (above.bottom == drawn.top && above.left == drawn.left && above.right == drawn.right) {
        above.bottom = drawn.bottom;
        continue;
      }
    }
    changed.push_back(drawn);
  }
}

ComposedImage ComposeWindows(const std::vector<TopLevelSnapshot>& windows, const RECT& area,
                             std::uint32_t background, size_t skipAbove) {
  ComposedImage img;
  if (area.right <= area.left || area.bottom <= area.top) return img;
  // Far larger than any screen: a caller's mistake, not a picture to allocate.
  constexpr LONG kMaxSide = 1 << 15;
  if (static_cast<long long>(area.right) - area.left > kMaxSide ||
      static_cast<long long>(area.bottom) - area.top > kMaxSide)
    return img;
  img.area = area;
  img.width = area.right - area.left;
  img.height = area.bottom - area.top;
  img.pixels.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height));
  ComposeWindowsInto(windows, area, background, skipAbove,
                     ComposeTarget{img.pixels.data(), img.width, img.height, img.width * 4});
  return img;
}

std::vector<std::vector<RECT>> TakeDrawnRects(const std::vector<TopLevelSnapshot>& windows) {
  std::vector<std::vector<RECT>> drawn(windows.size());
  for (size_t i = 0; i < windows.size(); ++i) {
    const RECT& at = windows[i].rect;
    for (const RECT& r : TakeWindowSurfaceDamage(windows[i].hwnd))
      drawn[i].push_back(RECT{r.left + at.left, r.top + at.top, r.right + at.left, r.bottom + at.top});
  }
  return drawn;
}

std::vector<RECT> ChangedParts(const std::vector<TopLevelSnapshot>& windows, size_t index,
                               const std::vector<std::vector<RECT>>& drawn) {
  std::vector<RECT> parts;
  if (index >= windows.size() || drawn.size() != windows.size()) return parts;
  const RECT& area = windows[index].rect;
  // Windows above it are not in its picture; an opaque window without a
  // region hides everything under it.
  const TopLevelSnapshot& w = windows[index];
  const size_t end = Opaque(w) && !w.hasRegion ? index + 1 : windows.size();
  for (size_t j = index; j < end; ++j) {
    if (j != index && !windows[j].OnScreen()) continue;
    for (const RECT& r : drawn[j])
      AddPart(parts, RECT{std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
                          std::min(r.bottom, area.bottom)});
  }
  return parts;
}

ComposedImage ComposeScreen(const RECT& area, std::uint32_t background) {
  return ComposeWindows(SnapshotTopLevels(true), area, background);
}

}  // namespace platform
