#include "app/region_dialog/rounded_mask.h"

#include <algorithm>
#include <cmath>

#include "app/region_dialog/dib_surface.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// The largest distance a chord of the outline may keep from the true arc,
// in pixels. A renderer's own curve flattening leaves about a tenth of a
// pixel, which at the client size shows as a visibly thinner edge; chords
// this short keep the coverage within a step or two of a fill drawn 16
// times larger.
constexpr double kChordTolerance = 0.002;

// The rounded rectangle as a polygon, clockwise from the top-left arc, with
// corners that are quarters of an ellipse `d` wide and high.
std::vector<Gdiplus::PointF> RoundedOutline(int width, int height, int d) {
  const double r = d / 2.0;
  // Sagitta r(1 - cos(step / 2)) <= tolerance.
  const double step = 2.0 * std::acos(std::max(0.0, 1.0 - kChordTolerance / std::max(r, kChordTolerance)));
  const int segments = std::clamp(static_cast<int>(std::ceil((M_PI / 2) / std::max(step, 1e-3))), 1, 4096);
  const double w = width, h = height;
  // Centres of the four corner ellipses and the angle each quarter starts at
  // (clockwise from the x axis, y down).
  const struct {
    double cx, cy, start;
  } corners[] = {{r, r, M_PI}, {w - r, r, 1.5 * M_PI}, {w - r, h - r, 0.0}, {r, h - r, 0.5 * M_PI}};
  std::vector<Gdiplus::PointF> points;
  points.reserve(static_cast<std::size_t>(segments + 1) * 4);
  for (const auto& corner : corners) {
    for (int i = 0; i <= segments; ++i) {
      const double angle = corner.start + (M_PI / 2) * i / segments;
      points.emplace_back(static_cast<Gdiplus::REAL>(corner.cx + r * std::cos(angle)),
                          static_cast<Gdiplus::REAL>(corner.cy + r * std::sin(angle)));
    }
  }
  return points;
}

}  // namespace

RoundedMask BuildRoundedMask(int width, int height, int ellipse) {
  RoundedMask mask;
  if (width <= 0 || height <= 0 || ellipse <= 0) return mask;
  DibSurface32 surface(width, height);
  if (!surface.Valid()) return mask;
  {
    using namespace Gdiplus;
    Graphics graphics(surface.Dc());
    graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    graphics.SetPixelOffsetMode(PixelOffsetModeHighQuality);
    graphics.SetCompositingMode(CompositingModeSourceCopy);
    const std::vector<PointF> outline = RoundedOutline(width, height, std::min({ellipse, width, height}));
    GraphicsPath path;
    path.AddPolygon(outline.data(), static_cast<INT>(outline.size()));
    path.CloseFigure();
    SolidBrush white(Color(255, 255, 255, 255));
    graphics.FillPath(&white, &path);
  }
  mask.width = width;
  mask.height = height;
  mask.coverage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const std::uint32_t* pixels = surface.Pixels();
  // Opaque white drawn with coverage c is premultiplied (c, c, c, c): the
  // first byte of each pixel is the coverage.
  for (std::size_t i = 0; i < mask.coverage.size(); ++i) mask.coverage[i] = static_cast<std::uint8_t>(pixels[i] & 0xFF);
  return mask;
}

void PremultiplyByMask(std::uint32_t* pixels, int width, int height, const RoundedMask& mask) {
  if (!pixels || mask.Empty()) return;
  const int rows = std::min(height, mask.height);
  const int columns = std::min(width, mask.width);
  for (int y = 0; y < rows; ++y) {
    std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const std::uint8_t* cover = mask.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(mask.width);
    for (int x = 0; x < columns; ++x) {
      const std::uint32_t m = cover[x];
      if (m == 255) continue;
      const std::uint32_t p = row[x];
      if (m == 0) {
        row[x] = 0;
        continue;
      }
      const std::uint32_t b = (p & 0xFF) * m / 255;
      const std::uint32_t g = ((p >> 8) & 0xFF) * m / 255;
      const std::uint32_t r = ((p >> 16) & 0xFF) * m / 255;
      const std::uint32_t a = ((p >> 24) & 0xFF) * m / 255;
      row[x] = b | (g << 8) | (r << 16) | (a << 24);
    }
  }
}
