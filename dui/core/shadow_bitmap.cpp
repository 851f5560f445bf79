/*
 * Builds the shadow in one pass over the window's shape: spans become bitmap extents, which are
 * worn down when the soft edge is wider than the margin. A round kernel is then stamped along the
 * outline, the inside is filled solid, and the parent's own pixels are cleared last so that they
 * win over both.
 */
#include "dui/core/shadow_bitmap.h"

#include <algorithm>
#include <cmath>

namespace {

// A bitmap row's extent as [left, right): left >= right is empty. Empty rows
// carry a left end past every pixel and a right end of 0, so that a
// neighbour without shape wears a row down in the erosion and exposes its
// whole edge to the soft stamp.
struct Extent {
  int left;
  int right;
};

// COLORREF keeps red in its low byte, so the channels are placed one by one. Division truncates:
// 200 at alpha 150 gives 117.
std::uint32_t Premultiplied(COLORREF color, int alpha) {
  const auto channel = [alpha](int value) { return static_cast<std::uint32_t>(value * alpha / 255); };
  return (static_cast<std::uint32_t>(alpha) << 24) | (channel(GetRValue(color)) << 16) |
         (channel(GetGValue(color)) << 8) | channel(GetBValue(color));
}

}  // namespace

std::vector<std::uint32_t> MakeShadowPixels(const std::vector<ShadowSpan>& rows, int width, int height,
                                            const ShadowLook& look) {
  const int s = look.size;
  const int bitmapWidth = width + 2 * s;
  const int bitmapHeight = height + 2 * s;
  // A negative size can use up the whole bitmap: size -20 on a window 40 wide leaves width 0 and
  // no pixels.
  if (width <= 0 || height <= 0 || bitmapWidth <= 0 || bitmapHeight <= 0) return {};
  std::vector<std::uint32_t> pixels(static_cast<size_t>(bitmapWidth) * bitmapHeight, 0);

  const Extent none{bitmapWidth, 0};
  std::vector<Extent> extents(static_cast<size_t>(bitmapHeight), none);
  for (int y = 0; y < height && y < static_cast<int>(rows.size()); ++y) {
    const ShadowSpan& span = rows[static_cast<size_t>(y)];
    const int row = y + s;
    if (span.Empty() || row < 0 || row >= bitmapHeight) continue;
    // The span includes its right end and the extent does not: 0..99 with size 3 becomes [3, 103).
    extents[static_cast<size_t>(row)] = {span.left + s, span.right + s + 1};
  }
  const auto at = [&](int y) { return y < 0 || y >= bitmapHeight ? none : extents[static_cast<size_t>(y)]; };

  const int sharpness = look.sharpness;
  // Makes room for a soft edge wider than the margin. With size 0 and sharpness 5, [0, 100) wears
  // to [5, 95), and stamps of radius 5 reach back to 0 and 99. Each pass writes to a second
  // vector, since changing rows in place would wear the next row by values already worn.
  for (int pass = 0; pass < sharpness - s; ++pass) {
    std::vector<Extent> worn(extents.size());
    for (int y = 0; y < bitmapHeight; ++y) {
      const Extent up = at(y - 1), self = at(y), down = at(y + 1);
      worn[static_cast<size_t>(y)] = {std::max({up.left, self.left, down.left}) + 1,
                                      std::min({up.right, self.right, down.right}) - 1};
    }
    extents.swap(worn);
  }

  const int radius = std::max(s, sharpness);
  // A margin wider than the soft edge gets a solid middle: size 10 and sharpness 4 give radius 10
  // and core 6, with the fade running from 6 to 10.
  const int core = s > sharpness ? s - sharpness : 0;
  const int side = 2 * radius + 1;
  std::vector<std::uint32_t> kernel(static_cast<size_t>(side) * side, 0);
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
      int alpha = 0;
      if (d < core) alpha = look.darkness;
      // (1 - (d - core) / (sharpness + 1)) x darkness, written so that whole
      // distances give whole values (25, not 24.999..., at the edge).
      else if (d <= radius)
        alpha = static_cast<int>((sharpness + 1 - (d - core)) * look.darkness / (sharpness + 1) + 1e-9);
      kernel[static_cast<size_t>(dy + radius) * side + (dx + radius)] = Premultiplied(look.color, std::max(alpha, 0));
    }
  }
  const auto stamp = [&](int cx, int cy) {
    for (int dy = -radius; dy <= radius; ++dy) {
      const int y = cy + dy;
      if (y < 0 || y >= bitmapHeight) continue;
      for (int dx = -radius; dx <= radius; ++dx) {
        const int x = cx + dx;
        if (x < 0 || x >= bitmapWidth) continue;
        std::uint32_t& pixel = pixels[static_cast<size_t>(y) * bitmapWidth + x];
        const std::uint32_t value = kernel[static_cast<size_t>(dy + radius) * side + (dx + radius)];
        // Keeps the stronger value instead of adding, so overlapping stamps never exceed the set
        // darkness and their order does not matter.
        if ((value >> 24) > (pixel >> 24)) pixel = value;
      }
    }
  };
  // After the wear no shape row lies closer than `radius` to the top or bottom, so these bounds
  // skip none.
  for (int y = radius; y < bitmapHeight - radius; ++y) {
    const Extent self = at(y);
    if (self.left >= self.right) continue;
    const Extent up = at(y - 1), down = at(y + 1);
    // Stamps as far as the neighbours' left ends to leave no gap on a slope: left 10 beside 14 and
    // 12 stamps 10 to 14. An empty neighbour pushes the limit to self.right, which stamps the
    // whole row. The right side mirrors this.
    const int leftEnd = std::min(std::max(up.left, down.left) + 1, self.right);
    for (int x = self.left; x < leftEnd; ++x) stamp(x, y);
    for (int x = std::max(std::min(up.right, down.right) - 1, self.left); x < self.right; ++x) stamp(x, y);
  }

  const std::uint32_t solid = Premultiplied(look.color, look.darkness);
  // The rows must cover both the worn shape and the parent's place, whose row 0 falls at s -
  // yOffset.
  const int first = std::min(std::max(s - look.yOffset, 0), radius);
  const int last = std::max(bitmapHeight - radius, std::min(bitmapHeight, height + s - look.yOffset));
  for (int y = first; y < last && y < bitmapHeight; ++y) {
    std::uint32_t* line = &pixels[static_cast<size_t>(y) * bitmapWidth];
    const Extent self = at(y);
    for (int x = std::max(self.left, 0); x < std::min(self.right, bitmapWidth); ++x) line[x] = solid;
    // The shadow window lies above its owner: where the parent is, it shows
    // nothing.
    const int parentRow = y + look.yOffset - s;
    if (parentRow < 0 || parentRow >= height || parentRow >= static_cast<int>(rows.size())) continue;
    const ShadowSpan& span = rows[static_cast<size_t>(parentRow)];
    if (span.Empty()) continue;
    // Moves parent x to bitmap x. With size 0 and offset 5, a span 0..99 clears columns 0 to 94
    // and leaves 95 to 99 as visible shadow.
    const int shift = s - look.xOffset;
    for (int x = std::max(span.left + shift, 0); x < std::min(span.right + 1 + shift, bitmapWidth); ++x) line[x] = 0;
  }
  return pixels;
}
