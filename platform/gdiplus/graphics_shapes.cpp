// Graphics: filling and outlining shapes.
#include <vector>

#include "platform/gdi/dc_internal.h"
#include "platform/gdiplus/graphics_internal.h"

namespace platform {

namespace {

// Texels sit on pixels, as pictures do: undo the half-pixel shift of the
// shape for a texture's pattern.
void AlignTexture(const Scope& scope, const Gdiplus::Brush* brush, cairo_pattern_t* pattern) {
  // Has to run inside the scope, whose context supplies the transform, and before the pattern is
  // set as source. Other brushes keep their pattern matrix.
  if (!scope.shifted() || brush->GetType() != Gdiplus::BrushTypeTextureFill) return;
  double dx = 0.5, dy = 0.5;
  // Half a device pixel is turned into user units, since the pattern matrix starts from user
  // space. Under a scale of 2 it becomes 0.25. A distance is converted, not a point, so the
  // translation plays no part.
  cairo_device_to_user_distance(scope.cr(), &dx, &dy);
  cairo_matrix_t shift, current, combined;
  cairo_matrix_init_translate(&shift, dx, dy);
  cairo_pattern_get_matrix(pattern, &current);
  // The order matters: the shift is applied first, in user space, and then the pattern's own
  // matrix. With no scaling, a lookup at user x = 9.5 reads what the pattern held at 10.
  cairo_matrix_multiply(&combined, &shift, &current);
  cairo_pattern_set_matrix(pattern, &combined);
}

}  // namespace

}  // namespace platform

namespace Gdiplus {

using platform::DrawKind;
using platform::Scope;
using platform::ToF;

// Fills ------------------------------------------------------------------------------

namespace {

// `rectangles`: the path is rectangles, whose fill the paint counts count
// (platform/testing/paint_counts.h).
Status FillWith(platform::GdipGraphics& g, const Brush* brush, const std::vector<PointF>& pts,
                const std::vector<BYTE>& types, FillMode mode, bool rectangles = false) {
  if (brush == nullptr) return InvalidParameter;
  // The pattern is owned here. From this point on the function runs through to the destroy call at
  // the end, whether or not the scope is ok.
  cairo_pattern_t* pattern = platform::CreateBrushPattern(brush);
  if (pattern == nullptr) return InvalidParameter;
  {
    Scope scope(g, DrawKind::Shape);
    if (scope.ok()) {
      cairo_t* cr = scope.cr();
      platform::AppendPath(cr, pts, types);
      // The rule decides about overlaps: a spot enclosed twice in the same direction is filled
      // under winding and left open under even-odd.
      cairo_set_fill_rule(cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      platform::AlignTexture(scope, brush, pattern);
      cairo_set_source(cr, pattern);
      // Counted before cairo_fill, which clears the current path.
      if (rectangles) platform::gdi::CountFill(cr, false);
      cairo_fill(cr);
    }
  }
  cairo_pattern_destroy(pattern);
  return Ok;
}

Status StrokeWith(platform::GdipGraphics& g, const Pen* pen, const std::vector<PointF>& pts,
                  const std::vector<BYTE>& types) {
  if (pen == nullptr) return InvalidParameter;
  // A stroke is painted with the pen's own brush, so gradients and textures work for outlines as
  // they do for fills. The remaining steps mirror FillWith.
  cairo_pattern_t* pattern = platform::CreateBrushPattern(pen->BrushRef());
  if (pattern == nullptr) return InvalidParameter;
  {
    Scope scope(g, DrawKind::Shape);
    if (scope.ok()) {
      cairo_t* cr = scope.cr();
      platform::AppendPath(cr, pts, types);
      // Sets the pen's style on the context, which cairo_stroke then reads, so it must come before
      // the stroke.
      platform::ApplyPenStyle(cr, *pen);
      platform::AlignTexture(scope, pen->BrushRef(), pattern);
      cairo_set_source(cr, pattern);
      cairo_stroke(cr);
    }
  }
  cairo_pattern_destroy(pattern);
  return Ok;
}

}  // namespace

Status Graphics::Clear(const Color& color) {
  GRAPHICS_READY();
  Scope scope(*nativeGraphics, DrawKind::Shape);
  // Unlike FillWith and StrokeWith, a scope that is not ok is reported to the caller here.
  if (!scope.ok()) return SetStatus(InvalidParameter);
  cairo_t* cr = scope.cr();
  // Replaces the pixels, alpha included. With the usual blending, clearing to a transparent colour
  // would leave the old picture standing. The operator change ends with the scope.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // Cairo takes channels from 0 to 1 and colour not multiplied by alpha, so 128 becomes about
  // 0.502 and the channels can be passed independently.
  cairo_set_source_rgba(cr, color.GetR() / 255.0, color.GetG() / 255.0, color.GetB() / 255.0, color.GetA() / 255.0);
  platform::gdi::CountFill(cr, true);
  // Paints everything inside the current clip; no path is needed.
  cairo_paint(cr);
  return Ok;
}

// A single rectangle is a list of one, so the size rule and the paint count of FillRectangles
// apply to it too.
Status Graphics::FillRectangle(const Brush* brush, const RectF& r) { return FillRectangles(brush, &r, 1); }
Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h) {
  return FillRectangle(brush, RectF(x, y, w, h));
}
Status Graphics::FillRectangle(const Brush* brush, const Rect& r) { return FillRectangle(brush, ToF(r)); }
Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT w, INT h) {
  return FillRectangle(brush, Rect(x, y, w, h));
}

Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, INT count) {
  GRAPHICS_READY();
  if (brush == nullptr || rects == nullptr || count <= 0) return SetStatus(InvalidParameter);
  // The rectangles are gathered in one path and filled in one go, so a half-transparent brush does
  // not darken the places where they overlap.
  GraphicsPath path;
  for (INT i = 0; i < count; ++i) {
    // Negative sizes draw nothing, as in GDI+.
    if (rects[i].Width > 0 && rects[i].Height > 0) path.AddRectangle(rects[i]);
  }
  // Winding keeps overlaps filled: two rectangles drawn in the same direction count 2 there, which
  // even-odd would leave as a hole. If each rectangle was skipped, the path is empty and nothing
  // is painted.
  return SetStatus(FillWith(*nativeGraphics, brush, path.Points(), path.Types(), FillModeWinding, true));
}

Status Graphics::FillRectangles(const Brush* brush, const Rect* rects, INT count) {
  // The array is checked before it is read; the brush is left to the RectF overload.
  if (rects == nullptr || count <= 0) return SetStatus(InvalidParameter);
  std::vector<RectF> f;
  for (INT i = 0; i < count; ++i) f.push_back(ToF(rects[i]));
  return FillRectangles(brush, f.data(), count);
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& r) { return FillEllipse(brush, r.X, r.Y, r.Width, r.Height); }
Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h) {
  GRAPHICS_READY();
  if (brush == nullptr) return SetStatus(InvalidParameter);
  // An empty or negative size is not an error, but a null brush is reported first, whatever the
  // size.
  if (w <= 0 || h <= 0) return Ok;
  GraphicsPath path;
  path.AddEllipse(x, y, w, h);
  return SetStatus(FillWith(*nativeGraphics, brush, path.Points(), path.Types(), FillModeAlternate));
}
Status Graphics::FillEllipse(const Brush* brush, const Rect& r) { return FillEllipse(brush, ToF(r)); }
Status Graphics::FillEllipse(const Brush* brush, INT x, INT y, INT w, INT h) {
  return FillEllipse(brush, Rect(x, y, w, h));
}

Status Graphics::FillPie(const Brush* brush, const RectF& r, REAL start, REAL sweep) {
  return FillPie(brush, r.X, r.Y, r.Width, r.Height, start, sweep);
}
Status Graphics::FillPie(const Brush* brush, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  GRAPHICS_READY();
  if (brush == nullptr) return SetStatus(InvalidParameter);
  // A zero sweep encloses no area, so it ends here along with the empty sizes.
  if (w <= 0 || h <= 0 || sweep == 0) return Ok;
  GraphicsPath path;
  path.AddPie(x, y, w, h, start, sweep);
  return SetStatus(FillWith(*nativeGraphics, brush, path.Points(), path.Types(), FillModeAlternate));
}
Status Graphics::FillPie(const Brush* brush, const Rect& r, REAL start, REAL sweep) {
  return FillPie(brush, ToF(r), start, sweep);
}
Status Graphics::FillPie(const Brush* brush, INT x, INT y, INT w, INT h, REAL start, REAL sweep) {
  return FillPie(brush, Rect(x, y, w, h), start, sweep);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* pts, INT count, FillMode mode) {
  GRAPHICS_READY();
  if (brush == nullptr || pts == nullptr || count <= 0) return SetStatus(InvalidParameter);
  // One or two points enclose nothing and succeed without drawing, while a count of zero or less
  // is an error.
  if (count < 3) return Ok;
  GraphicsPath path;
  path.AddPolygon(pts, count);
  return SetStatus(FillWith(*nativeGraphics, brush, path.Points(), path.Types(), mode));
}

Status Graphics::FillPolygon(const Brush* brush, const Point* pts, INT count, FillMode mode) {
  if (pts == nullptr || count <= 0) return SetStatus(InvalidParameter);
  std::vector<PointF> f;
  for (INT i = 0; i < count; ++i) f.push_back(ToF(pts[i]));
  return FillPolygon(brush, f.data(), count, mode);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
  GRAPHICS_READY();
  if (brush == nullptr || path == nullptr) return SetStatus(InvalidParameter);
  // The path brings its own fill mode, unlike the shapes above, where the caller or the function
  // chooses it.
  return SetStatus(FillWith(*nativeGraphics, brush, path->Points(), path->Types(), path->GetFillMode()));
}

Status Graphics::FillRegion(const Brush* brush, const Region* region) {
  GRAPHICS_READY();
  if (brush == nullptr || region == nullptr) return SetStatus(InvalidParameter);
  cairo_pattern_t* pattern = platform::CreateBrushPattern(brush);
  if (pattern == nullptr) return SetStatus(InvalidParameter);
  {
    // Set up as a picture rather than a shape, and the brush pattern is used without the alignment
    // step of FillWith.
    Scope scope(*nativeGraphics, DrawKind::Picture);
    if (scope.ok()) {
      cairo_t* cr = scope.cr();
      // The region is first painted into a temporary surface that holds coverage alone. The brush
      // is then laid through that mask, so the region's form and the brush's colours stay
      // independent.
      cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
      platform::PaintRegion(cr, *region->Node());
      cairo_pattern_t* mask = cairo_pop_group(cr);
      // Set after the group is popped, because popping restores the earlier graphics state and
      // would drop a source set inside the group.
      cairo_set_source(cr, pattern);
      cairo_mask(cr, mask);
      // cairo_pop_group hands over ownership of the mask, so it is released here, separately from
      // the brush pattern.
      cairo_pattern_destroy(mask);
    }
  }
  cairo_pattern_destroy(pattern);
  return Ok;
}

// FillPolygon does the checks, so one or two points succeed without drawing.
Status Graphics::FillClosedCurve(const Brush* brush, const PointF* pts, INT count) {
  // Drawn as the polygon through the points.
  return FillPolygon(brush, pts, count, FillModeAlternate);
}

// Lines ---------------------------------------------------------------------------

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  const PointF pts[2] = {PointF(x1, y1), PointF(x2, y2)};
  return DrawLines(pen, pts, 2);
}
Status Graphics::DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
  // The casts lead to the REAL overload, where the array is built; without them the call would
  // come back here.
  return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2), static_cast<REAL>(y2));
}
Status Graphics::DrawLine(const Pen* pen, const Point& a, const Point& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }

Status Graphics::DrawLines(const Pen* pen, const PointF* pts, INT count) {
  GRAPHICS_READY();
  if (pen == nullptr || pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  GraphicsPath path;
  // The points form one open figure in a single stroke, so inner corners get the pen's line join
  // and the two ends its caps.
  path.AddLines(pts, count);
  return SetStatus(StrokeWith(*nativeGraphics, pen, path.Points(), path.Types()));
}

Status Graphics::DrawLines(const Pen* pen, const Point* pts, INT count) {
  if (pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  std::vector<PointF> f;
  for (INT i = 0; i < count; ++i) f.push_back(ToF(pts[i]));
  return DrawLines(pen, f.data(), count);
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& r) { return DrawRectangles(pen, &r, 1); }
Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h) {
  return DrawRectangle(pen, RectF(x, y, w, h));
}
Status Graphics::DrawRectangle(const Pen* pen, const Rect& r) { return DrawRectangle(pen, ToF(r)); }
Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h) {
  return DrawRectangle(pen, Rect(x, y, w, h));
}

Status Graphics::DrawRectangles(const Pen* pen, const RectF* rects, INT count) {
  GRAPHICS_READY();
  if (pen == nullptr || rects == nullptr || count <= 0) return SetStatus(InvalidParameter);
  GraphicsPath path;
  // Cairo centres a stroke on its path, so half the pen width is taken off each side to bring the
  // outer edge onto the rectangle. A pen of 4 on (0, 0, 100, 50) strokes (2, 2, 96, 46) and covers
  // x from 0 to 4 and from 96 to 100. Pens of width 1 or less are not moved.
  const REAL inset = pen->GetAlignment() == PenAlignmentInset && pen->GetWidth() > 1 ? pen->GetWidth() / 2 : 0;
  for (INT i = 0; i < count; ++i) {
    RectF r = rects[i];
    r.Inflate(-inset, -inset);
    // A rectangle smaller than the pen turns negative and is dropped: 4 wide with a pen of 6 gives
    // 4 - 2 * 3 = -2. A size of exactly zero still passes, whereas FillRectangles skips it.
    if (r.Width >= 0 && r.Height >= 0) path.AddRectangle(r);
  }
  return SetStatus(StrokeWith(*nativeGraphics, pen, path.Points(), path.Types()));
}

Status Graphics::DrawRectangles(const Pen* pen, const Rect* rects, INT count) {
  if (rects == nullptr || count <= 0) return SetStatus(InvalidParameter);
  std::vector<RectF> f;
  for (INT i = 0; i < count; ++i) f.push_back(ToF(rects[i]));
  return DrawRectangles(pen, f.data(), count);
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& r) { return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height); }
Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h) {
  GRAPHICS_READY();
  if (pen == nullptr) return SetStatus(InvalidParameter);
  // The same inset as in DrawRectangles: a pen of 4 on a width of 100 moves x by 2 and leaves 96.
  if (pen->GetAlignment() == PenAlignmentInset && pen->GetWidth() > 1) {
    const REAL inset = pen->GetWidth() / 2;
    x += inset;
    y += inset;
    w -= 2 * inset;
    h -= 2 * inset;
  }
  // Tested after the inset, so an ellipse no wider than an inset pen draws nothing: a width of 4
  // with a pen of 4 comes down to 0.
  if (w <= 0 || h <= 0) return Ok;
  GraphicsPath path;
  path.AddEllipse(x, y, w, h);
  return SetStatus(StrokeWith(*nativeGraphics, pen, path.Points(), path.Types()));
}
Status Graphics::DrawEllipse(const Pen* pen, const Rect& r) { return DrawEllipse(pen, ToF(r)); }
Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT w, INT h) { return DrawEllipse(pen, Rect(x, y, w, h)); }

Status Graphics::DrawArc(const Pen* pen, const RectF& r, REAL start, REAL sweep) {
  return DrawArc(pen, r.X, r.Y, r.Width, r.Height, start, sweep);
}
Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  GRAPHICS_READY();
  if (pen == nullptr) return SetStatus(InvalidParameter);
  if (w <= 0 || h <= 0) return Ok;
  GraphicsPath path;
  // An arc stays an open figure, so the curve alone is stroked; DrawPie adds the two lines to the
  // centre.
  path.AddArc(x, y, w, h, start, sweep);
  return SetStatus(StrokeWith(*nativeGraphics, pen, path.Points(), path.Types()));
}
Status Graphics::DrawArc(const Pen* pen, const Rect& r, REAL start, REAL sweep) { return DrawArc(pen, ToF(r), start, sweep); }
Status Graphics::DrawArc(const Pen* pen, INT x, INT y, INT w, INT h, REAL start, REAL sweep) {
  return DrawArc(pen, Rect(x, y, w, h), start, sweep);
}

Status Graphics::DrawPie(const Pen* pen, const RectF& r, REAL start, REAL sweep) {
  return DrawPie(pen, r.X, r.Y, r.Width, r.Height, start, sweep);
}
Status Graphics::DrawPie(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  GRAPHICS_READY();
  if (pen == nullptr) return SetStatus(InvalidParameter);
  // Unlike FillPie, a zero sweep is not turned away here, since an outline can exist without an
  // area.
  if (w <= 0 || h <= 0) return Ok;
  GraphicsPath path;
  path.AddPie(x, y, w, h, start, sweep);
  return SetStatus(StrokeWith(*nativeGraphics, pen, path.Points(), path.Types()));
}
Status Graphics::DrawPie(const Pen* pen, const Rect& r, REAL start, REAL sweep) { return DrawPie(pen, ToF(r), start, sweep); }
Status Graphics::DrawPie(const Pen* pen, INT x, INT y, INT w, INT h, REAL start, REAL sweep) {
  return DrawPie(pen, Rect(x, y, w, h), start, sweep);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& a, const PointF& b, const PointF& c, const PointF& d) {
  GRAPHICS_READY();
  if (pen == nullptr) return SetStatus(InvalidParameter);
  GraphicsPath path;
  // The curve runs from a to d; b and c are control points that pull it and in general do not lie
  // on it.
  path.AddBezier(a, b, c, d);
  return SetStatus(StrokeWith(*nativeGraphics, pen, path.Points(), path.Types()));
}

Status Graphics::DrawBezier(const Pen* pen, const Point& a, const Point& b, const Point& c, const Point& d) {
  return DrawBezier(pen, ToF(a), ToF(b), ToF(c), ToF(d));
}

Status Graphics::DrawBeziers(const Pen* pen, const PointF* pts, INT count) {
  GRAPHICS_READY();
  if (pen == nullptr || pts == nullptr) return SetStatus(InvalidParameter);
  GraphicsPath path;
  // The number of points is judged by AddBeziers, since consecutive curves share an end point: 4
  // points make one curve and 7 make two. Whatever it rejects comes back as InvalidParameter.
  if (path.AddBeziers(pts, count) != Ok) return SetStatus(InvalidParameter);
  return SetStatus(StrokeWith(*nativeGraphics, pen, path.Points(), path.Types()));
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* pts, INT count) {
  GRAPHICS_READY();
  if (pen == nullptr || pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  GraphicsPath path;
  path.AddLines(pts, count);
  // Closing the figure adds the edge from the last point to the first and gives that corner a line
  // join. Merely repeating the first point would leave two capped ends there.
  path.CloseFigure();
  return SetStatus(StrokeWith(*nativeGraphics, pen, path.Points(), path.Types()));
}

Status Graphics::DrawPolygon(const Pen* pen, const Point* pts, INT count) {
  // Two points are enough for an outline, while FillPolygon needs three before it paints.
  if (pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  std::vector<PointF> f;
  for (INT i = 0; i < count; ++i) f.push_back(ToF(pts[i]));
  return DrawPolygon(pen, f.data(), count);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
  GRAPHICS_READY();
  if (pen == nullptr || path == nullptr) return SetStatus(InvalidParameter);
  // The fill mode of the path is not passed on, because it has no bearing on a stroke.
  return SetStatus(StrokeWith(*nativeGraphics, pen, path->Points(), path->Types()));
}

}  // namespace Gdiplus
