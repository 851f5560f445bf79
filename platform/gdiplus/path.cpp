// GraphicsPath and Region.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/gdiplus/gdiplus_internal.h"

namespace platform {

// Adds the stored points to cr's current path without clearing what is there, so callers that want
// just this path start from a fresh context or call cairo_new_path first. Points and types are
// read in step, up to the shorter of the two arrays.
void AppendPath(cairo_t* cr, const std::vector<PointF>& pts, const std::vector<BYTE>& types) {
  const size_t n = std::min(pts.size(), types.size());
  for (size_t i = 0; i < n; ++i) {
    const BYTE kind = types[i] & Gdiplus::PathPointTypePathTypeMask;
    if (kind == Gdiplus::PathPointTypeStart) {
      cairo_move_to(cr, pts[i].X, pts[i].Y);
    } else if (kind == Gdiplus::PathPointTypeBezier && i + 2 < n) {
      // A Bézier segment takes three entries: two control points and the end point. The curve
      // starts from cairo's current point, left there by the entry before. A Bézier entry without
      // two more behind it falls through to the line case.
      cairo_curve_to(cr, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
      i += 2;
    } else {
      cairo_line_to(cr, pts[i].X, pts[i].Y);
    }
    // After a curve, i already stands on the segment's end point, so the close flag is read from
    // the last of the three entries, and flags on the two control points have no effect.
    if (types[i] & Gdiplus::PathPointTypeCloseSubpath) cairo_close_path(cr);
  }
}

namespace {

// Hands each point of the flattened path to `take`, in order: a Bézier
// segment becomes kSteps points along it.
template <typename Take>
void ForEachFlatPoint(const std::vector<PointF>& pts, const std::vector<BYTE>& types, Take&& take) {
  const size_t n = std::min(pts.size(), types.size());
  for (size_t i = 0; i < n; ++i) {
    const BYTE kind = types[i] & Gdiplus::PathPointTypePathTypeMask;
    // The test i > 0 is needed because the curve's start point is the previous entry, pts[i - 1].
    if (kind == Gdiplus::PathPointTypeBezier && i + 2 < n && i > 0) {
      const PointF p0 = pts[i - 1], p1 = pts[i], p2 = pts[i + 1], p3 = pts[i + 2];
      constexpr int kSteps = 16;
      // Counting starts at 1 because p0 was already handed out as the entry before. At s = 16, t
      // is 1 and u is 0, so the last point is exactly p3.
      for (int s = 1; s <= kSteps; ++s) {
        const REAL t = static_cast<REAL>(s) / kSteps, u = 1 - t;
        // Cubic Bernstein weights, which add up to 1. Halfway, at t = 0.5, they are 0.125, 0.375,
        // 0.375 and 0.125.
        const REAL a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        take(PointF(a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y));
      }
      i += 2;
    } else {
      take(pts[i]);
    }
  }
}

}  // namespace

// Returns bare points: figure starts and close flags are lost, so the result suits extents or a
// single segment. A start point followed by one Bézier segment gives 1 + 16 = 17 points.
std::vector<PointF> FlattenPoints(const std::vector<PointF>& pts, const std::vector<BYTE>& types) {
  std::vector<PointF> out;
  ForEachFlatPoint(pts, types, [&](const PointF& p) { out.push_back(p); });
  return out;
}

namespace {

// Gives a context for geometry queries such as cairo_in_fill, which do not depend on the size of
// the surface, so one pixel is enough. The caller must release it with cairo_destroy.
cairo_t* ScratchContext() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  // The context holds its own reference to the surface, so dropping this one leaves the surface to
  // be freed together with the context.
  cairo_surface_destroy(s);
  return cr;
}

// Meant for Rect and Path nodes: whatever is not a Rect is read as a path. It also sets the fill
// rule, which the clip, fill or hit test that follows depends on, and leaves that rule set on cr.
void AddShape(cairo_t* cr, const GdipRegionNode& node) {
  if (node.kind == GdipRegionNode::Kind::Rect) {
    cairo_rectangle(cr, node.rect.X, node.rect.Y, node.rect.Width, node.rect.Height);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  } else {
    AppendPath(cr, node.points, node.types);
    cairo_set_fill_rule(cr,
                        node.fillMode == Gdiplus::FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  }
}

}  // namespace

RegionPtr MakeInfiniteRegion() {
  auto n = std::make_shared<GdipRegionNode>();
  n->kind = GdipRegionNode::Kind::Infinite;
  return n;
}

RegionPtr MakeEmptyRegion() {
  auto n = std::make_shared<GdipRegionNode>();
  n->kind = GdipRegionNode::Kind::Empty;
  return n;
}

// A rectangle with a zero or negative side becomes an Empty node, so a Rect node made here has a
// positive width and height.
RegionPtr MakeRectRegion(const RectF& r) {
  auto n = std::make_shared<GdipRegionNode>();
  if (r.Width <= 0 || r.Height <= 0) {
    n->kind = GdipRegionNode::Kind::Empty;
    return n;
  }
  n->kind = GdipRegionNode::Kind::Rect;
  n->rect = r;
  return n;
}

// The points, types and fill mode are copied into the node, so later edits to the path do not
// reach the region.
RegionPtr MakePathRegion(const Gdiplus::GraphicsPath& path) {
  auto n = std::make_shared<GdipRegionNode>();
  n->kind = GdipRegionNode::Kind::Path;
  n->points = path.Points();
  n->types = path.Types();
  n->fillMode = path.GetFillMode();
  return n;
}

// Here a is the current region and b the one being applied, which matters for Exclude (a minus b)
// and Complement (b minus a). Simple cases return an operand or a plain node, which keeps the tree
// small. The rest become a Combine node that shares both operands instead of copying them, so a
// node must not be changed once it is in use.
RegionPtr CombineRegions(const RegionPtr& a, const RegionPtr& b, Gdiplus::CombineMode mode) {
  using K = GdipRegionNode::Kind;
  switch (mode) {
    case Gdiplus::CombineModeReplace:
      return b;
    case Gdiplus::CombineModeIntersect:
      if (a->kind == K::Infinite) return b;
      if (b->kind == K::Infinite) return a;
      if (a->kind == K::Empty || b->kind == K::Empty) return MakeEmptyRegion();
      // Two rectangles meet in a rectangle, so no Combine node is needed: (0,0,10,10) and
      // (5,5,10,10) give (5,5,5,5). Without a common area the result is Empty.
      if (a->kind == K::Rect && b->kind == K::Rect) {
        RectF r;
        return RectF::Intersect(r, a->rect, b->rect) ? MakeRectRegion(r) : MakeEmptyRegion();
      }
      break;
    case Gdiplus::CombineModeUnion:
      if (a->kind == K::Infinite || b->kind == K::Infinite) return MakeInfiniteRegion();
      if (a->kind == K::Empty) return b;
      if (b->kind == K::Empty) return a;
      break;
    case Gdiplus::CombineModeExclude:
      // Nothing remains when there is nothing to cut from or everything is cut away. Infinite
      // minus a rectangle or path has no simpler form and goes on to the Combine node.
      if (a->kind == K::Empty || b->kind == K::Infinite) return MakeEmptyRegion();
      if (b->kind == K::Empty) return a;
      break;
    case Gdiplus::CombineModeComplement:
      if (b->kind == K::Empty || a->kind == K::Infinite) return MakeEmptyRegion();
      if (a->kind == K::Empty) return b;
      break;
    case Gdiplus::CombineModeXor:
      if (a->kind == K::Empty) return b;
      if (b->kind == K::Empty) return a;
      break;
  }
  auto n = std::make_shared<GdipRegionNode>();
  n->kind = K::Combine;
  n->mode = mode;
  n->left = a;
  n->right = b;
  return n;
}

// Builds a new node and leaves the given one as it was, since other regions may share it. The six
// values in m map x to x*m[0] + y*m[2] + m[4] and y to x*m[1] + y*m[3] + m[5]. Infinite and Empty
// nodes come back as plain copies.
RegionPtr TransformRegion(const RegionPtr& region, const REAL* m) {
  using K = GdipRegionNode::Kind;
  auto n = std::make_shared<GdipRegionNode>(*region);
  switch (region->kind) {
    case K::Rect:
      // With pure scaling and translation the result is still an upright rectangle. A negative
      // scale swaps the edges, hence the min and fabs: X = 10 and Width = 20 with m[0] = -1 and
      // m[4] = 0 map to -10 and -30, giving X = -30 and Width = 20.
      if (m[1] == 0 && m[2] == 0) {
        const REAL x1 = region->rect.X * m[0] + m[4], x2 = region->rect.GetRight() * m[0] + m[4];
        const REAL y1 = region->rect.Y * m[3] + m[5], y2 = region->rect.GetBottom() * m[3] + m[5];
        n->rect = RectF(std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
      } else {
        // Rotation or shear turns the rectangle into a general quadrilateral, which a Rect node
        // cannot hold, so its four corners become a Path node. A quarter turn comes here too,
        // because its m[1] and m[2] are not zero.
        Gdiplus::GraphicsPath p;
        p.AddRectangle(region->rect);
        n->kind = K::Path;
        n->points = p.Points();
        n->types = p.Types();
        n->fillMode = Gdiplus::FillModeAlternate;
        for (PointF& pt : n->points) pt = PointF(pt.X * m[0] + pt.Y * m[2] + m[4], pt.X * m[1] + pt.Y * m[3] + m[5]);
      }
      break;
    case K::Path:
      for (PointF& pt : n->points) pt = PointF(pt.X * m[0] + pt.Y * m[2] + m[4], pt.X * m[1] + pt.Y * m[3] + m[5]);
      break;
    case K::Combine:
      // The copied node still points at the old children. Both are replaced by transformed ones,
      // so the original tree is not touched.
      n->left = TransformRegion(region->left, m);
      n->right = TransformRegion(region->right, m);
      break;
    default:
      break;
  }
  return n;
}

// Answers for a single point by walking the tree: leaf nodes are tested geometrically and Combine
// nodes merge the two answers with the matching Boolean operation.
bool RegionContains(const GdipRegionNode& r, double x, double y) {
  using K = GdipRegionNode::Kind;
  switch (r.kind) {
    case K::Infinite:
      return true;
    case K::Empty:
      return false;
    case K::Rect:
      // Left and top edges belong to the rectangle, right and bottom edges do not. A rectangle
      // from 0 to 10 holds 0 but not 10, so two rectangles sharing an edge never both claim a
      // point on it.
      return x >= r.rect.X && x < r.rect.GetRight() && y >= r.rect.Y && y < r.rect.GetBottom();
    case K::Path: {
      cairo_t* cr = ScratchContext();
      AddShape(cr, r);
      const bool in = cairo_in_fill(cr, x, y);
      cairo_destroy(cr);
      return in;
    }
    case K::Combine: {
      const bool a = RegionContains(*r.left, x, y);
      const bool b = RegionContains(*r.right, x, y);
      switch (r.mode) {
        case Gdiplus::CombineModeIntersect:
          return a && b;
        case Gdiplus::CombineModeUnion:
          return a || b;
        case Gdiplus::CombineModeXor:
          return a != b;
        case Gdiplus::CombineModeExclude:
          return a && !b;
        case Gdiplus::CombineModeComplement:
          return b && !a;
        default:
          return b;
      }
    }
  }
  return false;
}

// Returns a box that holds the region but need not be tight for combined ones. The infinite flag
// is reset on entry, and callers need it to tell an unbounded region from a merely large one.
RectF RegionBounds(const GdipRegionNode& r, bool* infinite) {
  using K = GdipRegionNode::Kind;
  *infinite = false;
  switch (r.kind) {
    case K::Infinite:
      *infinite = true;
      // A large finite box centred on the origin stands in for the unbounded area, reaching
      // 4194304 in each direction.
      return RectF(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f);
    case K::Empty:
      return RectF();
    case K::Rect:
      return r.rect;
    case K::Path: {
      // The path is flattened first because Bézier control points can lie well outside the curve
      // and would widen the box.
      const std::vector<PointF> flat = FlattenPoints(r.points, r.types);
      if (flat.empty()) return RectF();
      REAL x0 = flat[0].X, y0 = flat[0].Y, x1 = x0, y1 = y0;
      for (const PointF& p : flat) {
        x0 = std::min(x0, p.X);
        y0 = std::min(y0, p.Y);
        x1 = std::max(x1, p.X);
        y1 = std::max(y1, p.Y);
      }
      return RectF(x0, y0, x1 - x0, y1 - y0);
    }
    case K::Combine: {
      bool ia = false, ib = false;
      const RectF a = RegionBounds(*r.left, &ia);
      const RectF b = RegionBounds(*r.right, &ib);
      RectF out;
      switch (r.mode) {
        case Gdiplus::CombineModeIntersect:
          // An infinite operand does not limit an intersection, so the other operand's box is the
          // answer, and the result is unbounded just when both operands are.
          if (ia) {
            *infinite = ib;
            return b;
          }
          if (ib) return a;
          return RectF::Intersect(out, a, b) ? out : RectF();
        // Cutting away can only shrink the left operand, so its box still holds the result.
        // (0,0,10,10) minus (5,0,5,10) therefore reports a width of 10, although 5 remains. This
        // is why Region::IsEmpty goes on to look at pixels.
        case Gdiplus::CombineModeExclude:
          *infinite = ia;
          return a;
        case Gdiplus::CombineModeComplement:
          *infinite = ib;
          return b;
        default: {
          *infinite = ia || ib;
          // An operand without area is left out of the union. An empty region's box is all zeros,
          // and including it would stretch the result to the origin.
          if (a.IsEmptyArea()) return b;
          if (b.IsEmptyArea()) return a;
          RectF::Union(out, a, b);
          return out;
        }
      }
    }
  }
  return RectF();
}

// Tells whether the region can be expressed by clipping to one shape after another, as
// ClipToRegion does. That holds for a single shape and for intersections of such trees. Under
// Replace the left operand has no say, so the right one alone decides.
bool RegionIsIntersectionChain(const GdipRegionNode& r) {
  using K = GdipRegionNode::Kind;
  if (r.kind != K::Combine) return true;
  if (r.mode == Gdiplus::CombineModeReplace) return RegionIsIntersectionChain(*r.right);
  return r.mode == Gdiplus::CombineModeIntersect && RegionIsIntersectionChain(*r.left) &&
         RegionIsIntersectionChain(*r.right);
}

// Narrows cr's clip to the region. cairo_clip intersects with the clip already set and never
// widens it, so the result matches the region for trees that RegionIsIntersectionChain accepts. A
// Union node, for example, would come out as an intersection.
void ClipToRegion(cairo_t* cr, const GdipRegionNode& r) {
  using K = GdipRegionNode::Kind;
  switch (r.kind) {
    case K::Infinite:
      return;
    case K::Empty:
      cairo_rectangle(cr, 0, 0, 0, 0);
      cairo_clip(cr);
      return;
    case K::Rect:
    case K::Path: {
      const cairo_antialias_t aa = cairo_get_antialias(cr);
      // Without antialiasing the clip has no partly covered edge pixels. The caller's setting is
      // put back after the clip, so later drawing is not affected.
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      // Any path left on the context would otherwise become part of the clip shape.
      cairo_new_path(cr);
      AddShape(cr, r);
      cairo_clip(cr);
      cairo_set_antialias(cr, aa);
      return;
    }
    case K::Combine:
      // Two clips in a row leave their intersection. Replace skips the left operand because its
      // result is the right one alone.
      if (r.mode != Gdiplus::CombineModeReplace) ClipToRegion(cr, *r.left);
      ClipToRegion(cr, *r.right);
      return;
  }
}

// Paints the region as an opaque mask, which lets pixel coverage be tested for any combination of
// shapes, including those ClipToRegion cannot express. Combine nodes recurse: each operand is
// drawn in its own group and the two are merged by a compositing operator.
void PaintRegion(cairo_t* cr, const GdipRegionNode& r) {
  using K = GdipRegionNode::Kind;
  switch (r.kind) {
    case K::Infinite:
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      cairo_paint(cr);
      return;
    case K::Empty:
      return;
    case K::Rect:
    case K::Path:
      // Each pixel is then either fully covered or untouched, so the operators below act as
      // Boolean logic instead of blending partial coverage at edges.
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      cairo_new_path(cr);
      AddShape(cr, r);
      cairo_set_source_rgba(cr, 0, 0, 0, 1);
      cairo_fill(cr);
      return;
    case K::Combine: {
      // The outer group collects the left operand and the merged result, and the inner one holds
      // the right operand. This isolation matters because operators such as DEST_IN also erase
      // outside the source and would otherwise damage what the parent has already painted.
      cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
      PaintRegion(cr, *r.left);
      cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
      PaintRegion(cr, *r.right);
      cairo_pop_group_to_source(cr);
      // The destination is now the left operand and the source the right one. DEST_IN keeps left
      // where right covers it, DEST_OUT keeps left where right does not, and OUT keeps right where
      // left is absent. XOR clears pixels covered by both: 1 * (1 - 1) + 1 * (1 - 1) = 0.
      switch (r.mode) {
        case Gdiplus::CombineModeIntersect:
          cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
          break;
        case Gdiplus::CombineModeXor:
          cairo_set_operator(cr, CAIRO_OPERATOR_XOR);
          break;
        case Gdiplus::CombineModeExclude:
          cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
          break;
        case Gdiplus::CombineModeComplement:
          cairo_set_operator(cr, CAIRO_OPERATOR_OUT);
          break;
        case Gdiplus::CombineModeReplace:
          cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
          break;
        default:
          cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
          break;
      }
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
      // The merged mask goes to the target that was current on entry. In a nested call that is the
      // parent node's group, so the result serves there as an operand.
      cairo_pop_group_to_source(cr);
      cairo_paint(cr);
      return;
    }
  }
}

}  // namespace platform

namespace Gdiplus {

// GraphicsPath ---------------------------------------------------------------

using platform::ToF;

GraphicsPath::GraphicsPath(FillMode fillMode) : fillMode_(fillMode) {}

// Copies both arrays. With bad arguments the path stays empty, and the error goes to lastResult
// because a constructor cannot return a Status.
GraphicsPath::GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode)
    : fillMode_(fillMode) {
  if (points == nullptr || types == nullptr || count < 0) {
    lastResult = InvalidParameter;
    return;
  }
  points_.assign(points, points + count);
  types_.assign(types, types + count);
  // An open last figure can be continued by the next AddLine or AddArc, while a closed one forces
  // a new start. Testing count first avoids reading types[-1] for an empty path.
  newFigure_ = count == 0 || (types[count - 1] & PathPointTypeCloseSubpath) != 0;
}

// The fill mode goes back to Alternate too, even if the path was constructed with another one.
Status GraphicsPath::Reset() {
  points_.clear();
  types_.clear();
  newFigure_ = true;
  fillMode_ = FillModeAlternate;
  return Ok;
}

Status GraphicsPath::SetFillMode(FillMode fillMode) {
  fillMode_ = fillMode;
  return Ok;
}

Status GraphicsPath::StartFigure() {
  newFigure_ = true;
  return Ok;
}

// Closing is a flag on the figure's last point. No point is added, since cairo draws the closing
// line when AppendPath meets the flag. On an empty path this does nothing beyond setting
// newFigure_.
Status GraphicsPath::CloseFigure() {
  if (!types_.empty()) types_.back() |= PathPointTypeCloseSubpath;
  newFigure_ = true;
  return Ok;
}

Status GraphicsPath::CloseAllFigures() {
  // A Start entry means the entry before it ended a figure, so that one gets the flag. The last
  // figure has no Start after it and is left to CloseFigure. For Start, Line, Start, Line the
  // flags land on entries 1 and 3.
  for (size_t i = 1; i < types_.size(); ++i) {
    if ((types_[i] & PathPointTypePathTypeMask) == PathPointTypeStart) types_[i - 1] |= PathPointTypeCloseSubpath;
  }
  return CloseFigure();
}

// Pushes to both arrays together, because each point is paired with the type at the same index. It
// leaves newFigure_ alone, so callers that open or close a figure must update it themselves.
void GraphicsPath::AppendPoint(const PointF& p, BYTE type) {
  points_.push_back(p);
  types_.push_back(type);
}

// Opens a figure at p if none is open, otherwise joins p to the last point by a line. Open shapes
// add their first point through here, which is how consecutive lines, arcs and curves become one
// connected figure.
void GraphicsPath::LineTo(const PointF& p) {
  if (newFigure_) {
    AppendPoint(p, PathPointTypeStart);
    newFigure_ = false;
  } else {
    AppendPoint(p, PathPointTypeLine);
  }
}

Status GraphicsPath::AddLine(const PointF& a, const PointF& b) {
  LineTo(a);
  // LineTo has just made sure a figure is open, so the second point can be appended as a plain
  // line.
  AppendPoint(b, PathPointTypeLine);
  return Ok;
}
Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) { return AddLine(PointF(x1, y1), PointF(x2, y2)); }
Status GraphicsPath::AddLine(const Point& a, const Point& b) { return AddLine(ToF(a), ToF(b)); }
Status GraphicsPath::AddLine(INT x1, INT y1, INT x2, INT y2) { return AddLine(Point(x1, y1), Point(x2, y2)); }

Status GraphicsPath::AddLines(const PointF* pts, INT count) {
  if (pts == nullptr || count <= 0) return SetStatus(InvalidParameter);
  LineTo(pts[0]);
  for (INT i = 1; i < count; ++i) AppendPoint(pts[i], PathPointTypeLine);
  return Ok;
}

Status GraphicsPath::AddLines(const Point* pts, INT count) {
  if (pts == nullptr || count <= 0) return SetStatus(InvalidParameter);
  std::vector<PointF> f;
  for (INT i = 0; i < count; ++i) f.push_back(ToF(pts[i]));
  return AddLines(f.data(), count);
}

// Appends an elliptical arc as cubic Bézier segments of at most a quarter turn each. Angles are in
// degrees and grow clockwise on screen, where y points down. With connect the arc joins an open
// figure, without it a new one starts. Callers check that w and h are positive.
void GraphicsPath::AppendArc(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep, bool connect) {
  const double a = w / 2.0, b = h / 2.0, cx = x + a, cy = y + b;
  sweep = std::clamp(sweep, -360.0f, 360.0f);
  // Angles are measured on the ellipse as seen from its centre; turn them
  // into the ellipse's parameter.
  // The angle is taken within its turn first: sin(2 pi) is not exactly 0,
  // so 360 degrees would otherwise land a whole turn further.
  auto param = [a, b](double deg) {
    // Whole turns are split off and added back at the end. For 450 degrees, turns is 1 and the
    // rest 90, giving pi/2 + 2 pi. For -90 degrees, turns is -1 and the rest 270, giving 3 pi/2 -
    // 2 pi = -pi/2.
    const double turns = std::floor(deg / 360.0);
    const double r = (deg - turns * 360.0) * M_PI / 180.0;
    // With a = 50 and b = 25, 45 degrees becomes atan2(2, 1), about 63.4 degrees. The point there
    // is (22.4, 22.4) from the centre, which is indeed seen at 45 degrees.
    double t = std::atan2(a * std::sin(r), b * std::cos(r));
    if (t < 0) t += 2 * M_PI;
    return t + turns * 2 * M_PI;
  };
  double t0 = param(start);
  double t1 = param(start + sweep);
  // A full sweep is set to exactly one turn from t0 instead of relying on two separately rounded
  // angles.
  if (sweep >= 360.0f) t1 = t0 + 2 * M_PI;
  if (sweep <= -360.0f) t1 = t0 - 2 * M_PI;
  // If rounding puts the end on the wrong side of the start, a turn is added or taken off so that
  // the arc keeps the direction of the sweep.
  if (sweep > 0 && t1 < t0) t1 += 2 * M_PI;
  if (sweep < 0 && t1 > t0) t1 -= 2 * M_PI;
  const PointF first(static_cast<REAL>(cx + a * std::cos(t0)), static_cast<REAL>(cy + b * std::sin(t0)));
  if (connect) {
    LineTo(first);
  } else {
    AppendPoint(first, PathPointTypeStart);
    newFigure_ = false;
  }
  // The small subtraction stops a rounding excess from adding a segment: a full turn gives 4 and
  // not 5, and 135 degrees on a circle gives 1.5, rounded up to 2. A zero sweep still yields one
  // segment, which avoids dividing by zero in step.
  const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(t1 - t0) / (M_PI / 2) - 1e-9)));
  const double step = (t1 - t0) / segments;
  for (int i = 0; i < segments; ++i) {
    const double s = t0 + i * step, e = s + step;
    // The length of the control handles relative to the radii, placed along the tangents at both
    // ends. For a quarter turn it is 4/3 * tan(22.5 degrees), about 0.5523. With a negative sweep
    // k is negative as well, which turns the handles round.
    const double k = 4.0 / 3.0 * std::tan((e - s) / 4.0);
    const double sx = cx + a * std::cos(s), sy = cy + b * std::sin(s);
    const double ex = cx + a * std::cos(e), ey = cy + b * std::sin(e);
    AppendPoint(PointF(static_cast<REAL>(sx - k * a * std::sin(s)), static_cast<REAL>(sy + k * b * std::cos(s))),
                PathPointTypeBezier);
    AppendPoint(PointF(static_cast<REAL>(ex + k * a * std::sin(e)), static_cast<REAL>(ey - k * b * std::cos(e))),
                PathPointTypeBezier);
    AppendPoint(PointF(static_cast<REAL>(ex), static_cast<REAL>(ey)), PathPointTypeBezier);
  }
}

Status GraphicsPath::AddArc(const RectF& r, REAL start, REAL sweep) {
  return AddArc(r.X, r.Y, r.Width, r.Height, start, sweep);
}
// A rectangle without area is refused before anything is added, so the path and its open figure
// stay as they were.
Status GraphicsPath::AddArc(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  if (w <= 0 || h <= 0) return SetStatus(InvalidParameter);
  AppendArc(x, y, w, h, start, sweep, true);
  return Ok;
}
Status GraphicsPath::AddArc(const Rect& r, REAL start, REAL sweep) { return AddArc(ToF(r), start, sweep); }
Status GraphicsPath::AddArc(INT x, INT y, INT w, INT h, REAL start, REAL sweep) {
  return AddArc(Rect(x, y, w, h), start, sweep);
}

// The start point goes through LineTo, so it joins an open figure by a line. The other three
// points form the group of Bézier entries that AppendPath and the flattening code expect.
Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4) {
  LineTo(p1);
  AppendPoint(p2, PathPointTypeBezier);
  AppendPoint(p3, PathPointTypeBezier);
  AppendPoint(p4, PathPointTypeBezier);
  return Ok;
}
Status GraphicsPath::AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4) {
  return AddBezier(PointF(x1, y1), PointF(x2, y2), PointF(x3, y3), PointF(x4, y4));
}
Status GraphicsPath::AddBezier(const Point& p1, const Point& p2, const Point& p3, const Point& p4) {
  return AddBezier(ToF(p1), ToF(p2), ToF(p3), ToF(p4));
}
Status GraphicsPath::AddBezier(INT x1, INT y1, INT x2, INT y2, INT x3, INT y3, INT x4, INT y4) {
  return AddBezier(Point(x1, y1), Point(x2, y2), Point(x3, y3), Point(x4, y4));
}

Status GraphicsPath::AddBeziers(const PointF* pts, INT count) {
  // A chain of curves needs one start point plus three points for each segment, so 4, 7 or 10
  // points are valid and 5 or 6 are not.
  if (pts == nullptr || count < 4 || (count - 1) % 3 != 0) return SetStatus(InvalidParameter);
  LineTo(pts[0]);
  for (INT i = 1; i < count; ++i) AppendPoint(pts[i], PathPointTypeBezier);
  return Ok;
}

Status GraphicsPath::AddBeziers(const Point* pts, INT count) {
  if (pts == nullptr || count < 4) return SetStatus(InvalidParameter);
  std::vector<PointF> f;
  for (INT i = 0; i < count; ++i) f.push_back(ToF(pts[i]));
  // Whether the count fits whole segments is checked by the PointF overload, before it adds
  // anything.
  return AddBeziers(f.data(), count);
}

// A rectangle is a complete figure of its own: it starts with a Start point even if another figure
// is open, and whatever is added next begins a new one. A zero side counts as success but adds
// nothing, while a negative side is an error.
Status GraphicsPath::AddRectangle(const RectF& r) {
  if (r.Width < 0 || r.Height < 0) return SetStatus(InvalidParameter);
  if (r.Width == 0 || r.Height == 0) return Ok;
  AppendPoint(PointF(r.X, r.Y), PathPointTypeStart);
  AppendPoint(PointF(r.GetRight(), r.Y), PathPointTypeLine);
  AppendPoint(PointF(r.GetRight(), r.GetBottom()), PathPointTypeLine);
  AppendPoint(PointF(r.X, r.GetBottom()), PathPointTypeLine | PathPointTypeCloseSubpath);
  newFigure_ = true;
  return Ok;
}
Status GraphicsPath::AddRectangle(const Rect& r) { return AddRectangle(ToF(r)); }

Status GraphicsPath::AddRectangles(const RectF* rects, INT count) {
  if (rects == nullptr || count <= 0) return SetStatus(InvalidParameter);
  // A rectangle that AddRectangle refuses adds no points, and the loop carries on with the rest.
  for (INT i = 0; i < count; ++i) AddRectangle(rects[i]);
  return Ok;
}

Status GraphicsPath::AddRectangles(const Rect* rects, INT count) {
  if (rects == nullptr || count <= 0) return SetStatus(InvalidParameter);
  for (INT i = 0; i < count; ++i) AddRectangle(rects[i]);
  return Ok;
}

Status GraphicsPath::AddEllipse(const RectF& r) { return AddEllipse(r.X, r.Y, r.Width, r.Height); }
Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL w, REAL h) {
  if (w <= 0 || h <= 0) return SetStatus(InvalidParameter);
  // The full turn starts at the rightmost point and gives 1 start point and 4 * 3 curve points, 13
  // in all. Passing false keeps the ellipse from being joined to an open figure.
  AppendArc(x, y, w, h, 0, 360, false);
  types_.back() |= PathPointTypeCloseSubpath;
  newFigure_ = true;
  return Ok;
}
Status GraphicsPath::AddEllipse(const Rect& r) { return AddEllipse(ToF(r)); }
Status GraphicsPath::AddEllipse(INT x, INT y, INT w, INT h) { return AddEllipse(Rect(x, y, w, h)); }

Status GraphicsPath::AddPie(const RectF& r, REAL start, REAL sweep) {
  return AddPie(r.X, r.Y, r.Width, r.Height, start, sweep);
}
Status GraphicsPath::AddPie(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  if (w <= 0 || h <= 0) return SetStatus(InvalidParameter);
  AppendPoint(PointF(x + w / 2, y + h / 2), PathPointTypeStart);
  // The centre has just opened a figure. This must be recorded before AppendArc, whose LineTo
  // would otherwise start another figure at the arc and cut off the first spoke. The second spoke
  // comes from the close flag, which leads back to the centre.
  newFigure_ = false;
  AppendArc(x, y, w, h, start, sweep, true);
  types_.back() |= PathPointTypeCloseSubpath;
  newFigure_ = true;
  return Ok;
}
Status GraphicsPath::AddPie(const Rect& r, REAL start, REAL sweep) { return AddPie(ToF(r), start, sweep); }
Status GraphicsPath::AddPie(INT x, INT y, INT w, INT h, REAL start, REAL sweep) {
  return AddPie(Rect(x, y, w, h), start, sweep);
}

// The close flag supplies the last edge, so callers need not repeat the first point at the end.
Status GraphicsPath::AddPolygon(const PointF* pts, INT count) {
  if (pts == nullptr || count < 3) return SetStatus(InvalidParameter);
  AppendPoint(pts[0], PathPointTypeStart);
  for (INT i = 1; i < count; ++i) AppendPoint(pts[i], PathPointTypeLine);
  types_.back() |= PathPointTypeCloseSubpath;
  newFigure_ = true;
  return Ok;
}

Status GraphicsPath::AddPolygon(const Point* pts, INT count) {
  if (pts == nullptr || count < 3) return SetStatus(InvalidParameter);
  std::vector<PointF> f;
  for (INT i = 0; i < count; ++i) f.push_back(ToF(pts[i]));
  return AddPolygon(f.data(), count);
}

Status GraphicsPath::AddPath(const GraphicsPath* other, BOOL connect) {
  if (other == nullptr) return SetStatus(InvalidParameter);
  if (other->points_.empty()) return Ok;
  // Working on copies allows a path to be added to itself: appending to points_ while reading from
  // it could reallocate the storage under the loop.
  const std::vector<PointF> pts = other->points_;
  const std::vector<BYTE> types = other->types_;
  for (size_t i = 0; i < pts.size(); ++i) {
    BYTE t = types[i];
    // To connect, the first point changes from Start to Line and keeps its flag bits. If this path
    // has no open figure there is nothing to connect to, and the Start type stays.
    if (i == 0 && connect && !newFigure_) t = static_cast<BYTE>((t & ~PathPointTypePathTypeMask) | PathPointTypeLine);
    AppendPoint(pts[i], t);
  }
  newFigure_ = (types.back() & PathPointTypeCloseSubpath) != 0;
  return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix) {
  // A null matrix counts as no change and returns Ok, unlike in Region::Transform, where it is an
  // error.
  if (matrix == nullptr) return Ok;
  if (!points_.empty()) matrix->TransformPoints(points_.data(), static_cast<INT>(points_.size()));
  return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const {
  if (bounds == nullptr) return SetStatus(InvalidParameter);
  REAL x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  auto take = [&](const PointF& p) {
    // The first point sets all four extremes. Starting from zeros instead would pull the origin
    // into every box.
    if (!any) {
      x0 = x1 = p.X;
      y0 = y1 = p.Y;
      any = true;
      return;
    }
    x0 = std::min(x0, p.X);
    y0 = std::min(y0, p.Y);
    x1 = std::max(x1, p.X);
    y1 = std::max(y1, p.Y);
  };
  if (matrix != nullptr) {
    // The points themselves are transformed and then measured, which gives a tighter box under
    // rotation than transforming the finished one would.
    std::vector<PointF> flat = platform::FlattenPoints(points_, types_);
    if (!flat.empty()) matrix->TransformPoints(flat.data(), static_cast<INT>(flat.size()));
    for (const PointF& p : flat) take(p);
  } else {
    // Straight from the segments: a text's outlines flatten to tens of
    // thousands of points, not worth keeping for their extremes.
    platform::ForEachFlatPoint(points_, types_, take);
  }
  if (!any) {
    *bounds = RectF();
    return Ok;
  }
  if (pen != nullptr) {
    // The box grows by half the pen width on each side, with the width taken as at least 1: a
    // width of 4 adds 2, a width of 0 adds 0.5. This happens after the matrix, so the matrix does
    // not scale the width.
    const REAL half = std::max(pen->GetWidth(), 1.0f) / 2;
    x0 -= half;
    y0 -= half;
    x1 += half;
    y1 += half;
  }
  *bounds = RectF(x0, y0, x1 - x0, y1 - y0);
  return Ok;
}

Status GraphicsPath::GetBounds(Rect* bounds, const Matrix* matrix, const Pen* pen) const {
  if (bounds == nullptr) return SetStatus(InvalidParameter);
  RectF f;
  const Status s = GetBounds(&f, matrix, pen);
  if (s != Ok) return s;
  // Edges are rounded outwards so that the integer box still holds the path: 0.2 to 9.1 becomes 0
  // to 10.
  const INT x0 = static_cast<INT>(std::floor(f.X)), y0 = static_cast<INT>(std::floor(f.Y));
  const INT x1 = static_cast<INT>(std::ceil(f.GetRight())), y1 = static_cast<INT>(std::ceil(f.GetBottom()));
  *bounds = Rect(x0, y0, x1 - x0, y1 - y0);
  return Ok;
}

// Replaces each Bézier segment by 16 lines. The unnamed flatness argument has no influence on that
// number. Other entries are copied with their flags, so figures start and end where they did and
// newFigure_ needs no update.
Status GraphicsPath::Flatten(const Matrix* matrix, REAL) {
  std::vector<PointF> pts;
  std::vector<BYTE> types;
  const size_t n = points_.size();
  for (size_t i = 0; i < n; ++i) {
    const BYTE kind = types_[i] & PathPointTypePathTypeMask;
    if (kind == PathPointTypeBezier && i + 2 < n && i > 0) {
      // The segment is handed over as a small path of its own, with the previous point as its
      // Start entry.
      const std::vector<PointF> seg{points_[i - 1], points_[i], points_[i + 1], points_[i + 2]};
      const std::vector<BYTE> segTypes{PathPointTypeStart, PathPointTypeBezier, PathPointTypeBezier,
                                       PathPointTypeBezier};
      std::vector<PointF> flat = platform::FlattenPoints(seg, segTypes);
      // Entry 0 is the segment's start point, which is already in pts, so copying begins at 1.
      for (size_t k = 1; k < flat.size(); ++k) {
        pts.push_back(flat[k]);
        types.push_back(PathPointTypeLine);
      }
      // The close flag sat on the curve's end point and has to move to the last of the new lines,
      // or the figure would come out open.
      if (types_[i + 2] & PathPointTypeCloseSubpath) types.back() |= PathPointTypeCloseSubpath;
      i += 2;
    } else {
      pts.push_back(points_[i]);
      types.push_back(types_[i]);
    }
  }
  points_ = std::move(pts);
  types_ = std::move(types);
  if (matrix != nullptr) Transform(matrix);
  return Ok;
}

Status GraphicsPath::GetPathPoints(PointF* points, INT count) const {
  // The buffer may be larger than needed, in which case the entries past the path's own points are
  // left untouched.
  if (points == nullptr || count < GetPointCount()) return SetStatus(InvalidParameter);
  std::copy(points_.begin(), points_.end(), points);
  return Ok;
}

Status GraphicsPath::GetPathPoints(Point* points, INT count) const {
  if (points == nullptr || count < GetPointCount()) return SetStatus(InvalidParameter);
  for (size_t i = 0; i < points_.size(); ++i) {
    // lround rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    points[i] = Point(static_cast<INT>(std::lround(points_[i].X)), static_cast<INT>(std::lround(points_[i].Y)));
  }
  return Ok;
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const {
  if (types == nullptr || count < GetPointCount()) return SetStatus(InvalidParameter);
  std::copy(types_.begin(), types_.end(), types);
  return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* lastPoint) const {
  if (lastPoint == nullptr || points_.empty()) return SetStatus(InvalidParameter);
  *lastPoint = points_.back();
  return Ok;
}

// Tests the point against the path's geometry under its own fill mode. Filling treats open figures
// as if they were closed, so they can contain points too. The Graphics argument is not used.
BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics*) const {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  cairo_surface_destroy(s);
  platform::AppendPath(cr, points_, types_);
  cairo_set_fill_rule(cr, fillMode_ == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  const bool in = cairo_in_fill(cr, x, y);
  cairo_destroy(cr);
  return in;
}

BOOL GraphicsPath::IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics*) const {
  if (pen == nullptr) return FALSE;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  cairo_surface_destroy(s);
  platform::AppendPath(cr, points_, types_);
  // The pen's settings must be on the context before the test, because cairo_in_stroke works out
  // the stroked outline from them.
  platform::ApplyPenStyle(cr, *pen);
  const bool in = cairo_in_stroke(cr, x, y);
  cairo_destroy(cr);
  return in;
}

// Region -----------------------------------------------------------------------

Region::Region() : node_(platform::MakeInfiniteRegion()) {}
Region::Region(const RectF& rect) : node_(platform::MakeRectRegion(rect)) {}
Region::Region(const Rect& rect) : node_(platform::MakeRectRegion(ToF(rect))) {}
// With a null path the region becomes Empty and lastResult reports the error, so node_ still
// points to a node that the other methods can dereference.
Region::Region(const GraphicsPath* path)
    : node_(path != nullptr ? platform::MakePathRegion(*path) : platform::MakeEmptyRegion()) {
  if (path == nullptr) lastResult = InvalidParameter;
}
Region::Region(std::shared_ptr<const platform::GdipRegionNode> node) : node_(std::move(node)) {}
Region::~Region() = default;

// The clone shares the node tree instead of copying it. This works because operations on a region
// put a new node in node_ and leave the old one unchanged.
Region* Region::Clone() const { return new Region(std::const_pointer_cast<platform::GdipRegionNode>(node_)); }

Status Region::MakeInfinite() {
  node_ = std::const_pointer_cast<platform::GdipRegionNode>(platform::MakeInfiniteRegion());
  return Ok;
}

Status Region::MakeEmpty() {
  node_ = std::const_pointer_cast<platform::GdipRegionNode>(platform::MakeEmptyRegion());
  return Ok;
}

// The region's current tree is the left operand and other the right one. The new root replaces
// node_, while regions that share the old tree keep seeing it as before. The pointer must not be
// null, since CombineRegions reads it without a check.
Status Region::Combine(std::shared_ptr<const platform::GdipRegionNode> other, CombineMode mode) {
  node_ = std::const_pointer_cast<platform::GdipRegionNode>(platform::CombineRegions(node_, other, mode));
  return Ok;
}

namespace {

// Removes const just to fit the pointer type. The node may still be shared, so its contents must
// not be changed through the result.
std::shared_ptr<platform::GdipRegionNode> Mutable(platform::RegionPtr p) {
  return std::const_pointer_cast<platform::GdipRegionNode>(std::move(p));
}

}  // namespace

// Generates the four overloads of one operation. Each turns its argument into a node and passes it
// to Combine, and null pointers are refused before the region changes. The Region overload shares
// the other region's tree without copying it.
#define REGION_OPS(Name, Mode)                                                                    \
  Status Region::Name(const Rect& rect) { return Combine(Mutable(platform::MakeRectRegion(ToF(rect))), Mode); } \
  Status Region::Name(const RectF& rect) { return Combine(Mutable(platform::MakeRectRegion(rect)), Mode); }     \
  Status Region::Name(const GraphicsPath* path) {                                                 \
    if (path == nullptr) return SetStatus(InvalidParameter);                                      \
    return Combine(Mutable(platform::MakePathRegion(*path)), Mode);                               \
  }                                                                                               \
  Status Region::Name(const Region* region) {                                                     \
    if (region == nullptr) return SetStatus(InvalidParameter);                                    \
    return Combine(region->node_, Mode);                                                          \
  }

REGION_OPS(Intersect, CombineModeIntersect)
REGION_OPS(Union, CombineModeUnion)
REGION_OPS(Xor, CombineModeXor)
REGION_OPS(Exclude, CombineModeExclude)
REGION_OPS(Complement, CombineModeComplement)
#undef REGION_OPS

Status Region::Translate(REAL dx, REAL dy) {
  // Identity scaling with the offsets in the last two places, in the layout TransformRegion
  // expects. Rectangles therefore stay rectangles.
  const REAL m[6] = {1, 0, 0, 1, dx, dy};
  node_ = Mutable(platform::TransformRegion(node_, m));
  return Ok;
}

Status Region::Translate(INT dx, INT dy) { return Translate(static_cast<REAL>(dx), static_cast<REAL>(dy)); }

Status Region::Transform(const Matrix* matrix) {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
  node_ = Mutable(platform::TransformRegion(node_, matrix->m));
  return Ok;
}

Status Region::GetBounds(RectF* rect, const Graphics*) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  bool infinite = false;
  *rect = platform::RegionBounds(*node_, &infinite);
  return Ok;
}

Status Region::GetBounds(Rect* rect, const Graphics* g) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  RectF f;
  GetBounds(&f, g);
  // Rounded outwards, so that partly covered pixels at the edges are included.
  const INT x0 = static_cast<INT>(std::floor(f.X)), y0 = static_cast<INT>(std::floor(f.Y));
  const INT x1 = static_cast<INT>(std::ceil(f.GetRight())), y1 = static_cast<INT>(std::ceil(f.GetBottom()));
  *rect = Rect(x0, y0, x1 - x0, y1 - y0);
  return Ok;
}

// Goes from cheap to costly: first the node's kind, then its bounds, and finally a rasterised
// mask. The mask is needed because a combination can be empty although its bounds are not, for
// example a path minus itself.
BOOL Region::IsEmpty(const Graphics*) const {
  using K = platform::GdipRegionNode::Kind;
  if (node_->kind == K::Empty) return TRUE;
  if (node_->kind == K::Infinite || node_->kind == K::Rect) return FALSE;
  bool infinite = false;
  const RectF b = platform::RegionBounds(*node_, &infinite);
  if (infinite) return FALSE;
  if (b.IsEmptyArea()) return TRUE;
  // Rasterise the bounds and look for a covered pixel.
  const int x0 = static_cast<int>(std::floor(b.X)), y0 = static_cast<int>(std::floor(b.Y));
  const int w = static_cast<int>(std::ceil(b.GetRight())) - x0, h = static_cast<int>(std::ceil(b.GetBottom())) - y0;
  if (w <= 0 || h <= 0) return TRUE;
  // Beyond 16777216 pixels the region is taken as not empty instead of allocating a mask. 4096 by
  // 4096 is exactly the limit and is still drawn. The product is computed in long long because it
  // could overflow an int.
  if (static_cast<long long>(w) * h > 16 * 1024 * 1024) return FALSE;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(s);
  // Moves the top left corner of the bounds to pixel (0, 0) of the mask.
  cairo_translate(cr, -x0, -y0);
  platform::PaintRegion(cr, *node_);
  cairo_destroy(cr);
  // Pending drawing must be finished before the pixels are read directly. The surface outlives the
  // context because s still holds a reference.
  cairo_surface_flush(s);
  const BYTE* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  bool any = false;
  for (int y = 0; y < h && !any; ++y) {
    // Rows are stride bytes apart, which can be more than w because cairo pads them. Both loops
    // stop at the first covered pixel.
    for (int x = 0; x < w && !any; ++x) any = data[y * stride + x] != 0;
  }
  cairo_surface_destroy(s);
  return !any;
}

// Looks at the root node alone. A union with an infinite operand is recognised as well, since
// CombineRegions reduces it to an Infinite node.
BOOL Region::IsInfinite(const Graphics*) const {
  return node_->kind == platform::GdipRegionNode::Kind::Infinite;
}

BOOL Region::IsVisible(REAL x, REAL y, const Graphics*) const { return platform::RegionContains(*node_, x, y); }

BOOL Region::IsVisible(INT x, INT y, const Graphics*) const {
  // Integer points name pixels: test the pixel's centre.
  return platform::RegionContains(*node_, x + 0.5, y + 0.5);
}

BOOL Region::IsVisible(const RectF& rect, const Graphics*) const {
  // The probe is a separate region, so intersecting it leaves this one unchanged. A rectangle
  // without area starts out Empty and is reported as not visible.
  Region probe(rect);
  probe.Intersect(this);
  return !probe.IsEmpty(nullptr);
}

BOOL Region::IsVisible(const Rect& rect, const Graphics* g) const { return IsVisible(ToF(rect), g); }

BOOL Region::Equals(const Region* region, const Graphics*) const {
  if (region == nullptr) return FALSE;
  // Starts from this region's shared tree. Xor gives diff a new root and leaves both compared
  // regions alone. What remains is the area covered by just one of them, and IsEmpty judges it,
  // where needed, by whole pixels.
  Region diff(std::const_pointer_cast<platform::GdipRegionNode>(node_));
  diff.Xor(region);
  return diff.IsEmpty(nullptr);
}

}  // namespace Gdiplus
