// Composing top-level windows into one picture of the screen, the way the
// desktop shows them: in z-order, normal windows opaque and cut to their
// window region, layered windows blended by their constant alpha, colour key
// and per-pixel (premultiplied) alpha; hidden and minimised windows skipped.
//
// The pixels' own alpha counts only for a window last updated by
// UpdateLayeredWindow with ULW_ALPHA and AC_SRC_ALPHA; otherwise a layered
// window's picture is opaque (pixels nobody drew show black, as on Windows)
// and only its constant alpha and colour key apply.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/user/window_composition.h"

namespace platform {

struct ComposedImage {
  RECT area{0, 0, 0, 0};  // screen rectangle the picture covers
  int width = 0;
  int height = 0;
  // Opaque 0xFFRRGGBB, row by row from the top.
  std::vector<std::uint32_t> pixels;
};

// Where a picture is composed: width x height pixels of 0xAARRGGBB (alpha
// written as 0xFF, so an X8R8G8B8 surface takes them as they are), rows
// `stride` bytes apart.
struct ComposeTarget {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// Composes `windows` (topmost first, as SnapshotTopLevels gives them, with
// pixels) over `background` (0xRRGGBB) for the screen rectangle `area`.
// Windows at index < `skipAbove` are left out, so a back end can compose what
// lies under a window. An empty area gives an empty picture.
ComposedImage ComposeWindows(const std::vector<TopLevelSnapshot>& windows, const RECT& area,
                             std::uint32_t background, size_t skipAbove = 0);
// The same into a picture the caller holds, of the area's size (nothing is
// drawn when the sizes differ). With WithLiveSurfaces it composes straight
// from the windows' surfaces into a back end's.
void ComposeWindowsInto(const std::vector<TopLevelSnapshot>& windows, const RECT& area, std::uint32_t background,
                        size_t skipAbove, const ComposeTarget& target);
// Composes only `part` (screen coordinates, cut to `area`) of the area's
// picture in `target`, which holds the whole area: the rest of the target
// is left as it is. Composing the parts that changed gives the picture a
// whole compose would.
void ComposeWindowsPart(const std::vector<TopLevelSnapshot>& windows, const RECT& area, std::uint32_t background,
                        size_t skipAbove, const ComposeTarget& target, const RECT& part);
// As ComposeWindowsPart, for a target that holds the picture the display
// shows: only the pixels that differ from it are written, and the
// rectangles that hold them (screen coordinates, a few per band of
// kChangeBandRows rows at most) are appended to `changed`, so that only
// they need to go to the display. A window drawn again often leaves most
// of its pixels as they were (a dialog repainted whole when it is
// activated). But where three quarters of the rows of each of
// kChangingBandsToCompose bands in a row changed (a page drawn anew),
// comparing reads both pictures and then
// copies, which costs more than the one copy of rows that change anyway:
// the rest of the part is composed straight into the target and appended
// whole. `scratch` holds a band's picture between calls.
constexpr int kChangeBandRows = 16;
constexpr int kChangingBandsToCompose = 4;
void ComposeWindowsPartChanges(const std::vector<TopLevelSnapshot>& windows, const RECT& area,
                               std::uint32_t background, size_t skipAbove, const ComposeTarget& target,
                               const RECT& part, std::vector<std::uint32_t>& scratch, std::vector<RECT>& changed);

// What was drawn on each of `windows` since the last call (see
// TakeWindowSurfaceDamage), in screen coordinates: one list per window.
std::vector<std::vector<RECT>> TakeDrawnRects(const std::vector<TopLevelSnapshot>& windows);
// The parts of the picture of windows[index] (its rectangle, composed with
// skipAbove = index) that the drawing in `drawn` changed: what was drawn on
// it, or on a window under it where that one shows through. A few
// rectangles at most, in screen coordinates; none when nothing changed.
std::vector<RECT> ChangedParts(const std::vector<TopLevelSnapshot>& windows, size_t index,
                               const std::vector<std::vector<RECT>>& drawn);

// Snapshot of every top-level window, composed for `area`.
ComposedImage ComposeScreen(const RECT& area, std::uint32_t background);

// Default desktop colour behind the program's windows.
inline constexpr std::uint32_t kDesktopBackground = 0x3A6EA5;

}  // namespace platform
