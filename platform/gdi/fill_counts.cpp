// The fill side of the paint counts (platform/testing/paint_counts.h).
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/gdi/dc_internal.h"
#include "platform/testing/paint_counts.h"

namespace platform::gdi {

// With `wholeClip` false this reads cr's current path, so it has to run before a cairo_fill, which
// clears that path. It counts the path's bounding box within the clip, not its exact shape.
void CountFill(cairo_t* cr, bool wholeClip) {
  if (!testing::PaintCounting()) return;
  cairo_save(cr);
  // Device space: the extents and the clip in surface pixels.
  cairo_identity_matrix(cr);
  double x1, y1, x2, y2;
  if (wholeClip) {
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  } else {
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
  }
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
    // The extents may reach past the bitmap: a fill from -5 to 20 on a surface 16 wide counts
    // columns 0 to 16.
    x1 = std::max(x1, 0.0);
    y1 = std::max(y1, 0.0);
    x2 = std::min(x2, static_cast<double>(cairo_image_surface_get_width(target)));
    y2 = std::min(y2, static_cast<double>(cairo_image_surface_get_height(target)));
  }
  const long left = std::lround(x1), top = std::lround(y1), right = std::lround(x2), bottom = std::lround(y2);
  std::uint64_t pixels = 0;
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
  if (clip->status == CAIRO_STATUS_SUCCESS) {
    for (int i = 0; i < clip->num_rectangles; ++i) {
      const cairo_rectangle_t& c = clip->rectangles[i];
      // Extents 2..10 against a clip rectangle 6..20 give min(10, 20) - max(2, 6) = 4. No overlap
      // gives zero or less, and both sides are tested first because two negative sides would
      // multiply to a positive area.
      const long w = std::min(right, std::lround(c.x + c.width)) - std::max(left, std::lround(c.x));
      const long h = std::min(bottom, std::lround(c.y + c.height)) - std::max(top, std::lround(c.y));
      if (w > 0 && h > 0) pixels += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    }
  } else if (right > left && bottom > top) {
    // A clip that is no list of rectangles counts as its extents.
    pixels = static_cast<std::uint64_t>(right - left) * static_cast<std::uint64_t>(bottom - top);
  }
  cairo_rectangle_list_destroy(clip);
  cairo_restore(cr);
  testing::CountFilled(pixels);
}

}  // namespace platform::gdi
