// GDI+ paths and regions. Part of namespace Gdiplus (include gdiplus.h).
#pragma once

#include <memory>
#include <vector>

#include "platform/gdiplus/gdiplus_types.h"

namespace platform {
// Builds vector outlines and the areas that can be combined from them. A path grows as shapes are
// appended to two parallel lists, one of points and one of type bytes, so the order of calls
// decides how figures join. Those lists are what the drawing side reads back. A region can start
// from a rectangle, a path or a GDI region, and holds its area as a shared, constant tree of
// shapes that set operations extend. Both classes return a status from their operations and also
// remember the last failure.
struct GdipRegionNode;
}

namespace Gdiplus {

class Font;
// Used below through pointers only, so this header does not need the full definitions of these
// four classes.
class FontFamily;
class StringFormat;
class Graphics;
class Pen;

// The low three bits give the kind of point and the higher bits are flags, so mask before
// comparing. For example, 0x83 is the last point of a Bezier that also closes its figure: 0x83 &
// 0x07 is 3, and 0x80 is the close flag.
enum PathPointType : BYTE {
  PathPointTypeStart = 0,
  PathPointTypeLine = 1,
  PathPointTypeBezier = 3,
  PathPointTypePathTypeMask = 0x07,
  PathPointTypeDashMode = 0x10,
  PathPointTypePathMarker = 0x20,
  PathPointTypeCloseSubpath = 0x80,
  // Same value as PathPointTypeBezier, so the two cannot both be case labels in one switch.
  PathPointTypeBezier3 = 3,
};

class GraphicsPath {
 public:
  explicit GraphicsPath(FillMode fillMode = FillModeAlternate);
  // The two arrays run in parallel: types[i] describes points[i], and count applies to both.
  GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode = FillModeAlternate);
  GraphicsPath(const GraphicsPath&) = default;
  GraphicsPath& operator=(const GraphicsPath&) = delete;
  ~GraphicsPath() = default;

  // The caller owns the copy. It takes over the open-figure state and the remembered status too,
  // so adding to the clone continues the same figure, and an earlier failure still shows in its
  // GetLastStatus.
  GraphicsPath* Clone() const { return new GraphicsPath(*this); }
  Status Reset();
  FillMode GetFillMode() const { return fillMode_; }
  Status SetFillMode(FillMode fillMode);
  Status StartFigure();
  Status CloseFigure();
  Status CloseAllFigures();

  Status AddLine(const PointF& pt1, const PointF& pt2);
  Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
  Status AddLine(const Point& pt1, const Point& pt2);
  // Calls that mix integer and floating coordinates, such as AddLine(0, 0, 1.5f, 2), are ambiguous
  // between this overload and the REAL one and do not compile.
  Status AddLine(INT x1, INT y1, INT x2, INT y2);
  Status AddLines(const PointF* points, INT count);
  Status AddLines(const Point* points, INT count);
  // Angles in degrees, clockwise from the x axis, as GDI+.
  Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status AddArc(const Rect& rect, REAL startAngle, REAL sweepAngle);
  // The angles stay REAL here, so an all-integer call such as AddArc(0, 0, 10, 10, 0, 90) resolves
  // to this overload through its first four arguments.
  Status AddArc(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
  Status AddBezier(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
  Status AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
  Status AddBezier(const Point& pt1, const Point& pt2, const Point& pt3, const Point& pt4);
  Status AddBezier(INT x1, INT y1, INT x2, INT y2, INT x3, INT y3, INT x4, INT y4);
  Status AddBeziers(const PointF* points, INT count);
  Status AddBeziers(const Point* points, INT count);
  Status AddRectangle(const RectF& rect);
  Status AddRectangle(const Rect& rect);
  Status AddRectangles(const RectF* rects, INT count);
  Status AddRectangles(const Rect* rects, INT count);
  Status AddEllipse(const RectF& rect);
  Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
  Status AddEllipse(const Rect& rect);
  Status AddEllipse(INT x, INT y, INT width, INT height);
  Status AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status AddPie(const Rect& rect, REAL startAngle, REAL sweepAngle);
  Status AddPie(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
  Status AddPolygon(const PointF* points, INT count);
  Status AddPolygon(const Point* points, INT count);
  Status AddPath(const GraphicsPath* addingPath, BOOL connect);
  // The glyph outlines of the text, laid out in the rectangle (or from the
  // origin) with the format; emSize is in world units (pixels).
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const PointF& origin, const StringFormat* format);
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const RectF& layoutRect, const StringFormat* format);
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const Point& origin, const StringFormat* format);
  Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                   const Rect& layoutRect, const StringFormat* format);

  Status Transform(const Matrix* matrix);
  // Bounds of the outline (with the pen's half width when a pen is given).
  Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
  Status GetBounds(Rect* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
  // Curves become line segments (flatness in device pixels).
  Status Flatten(const Matrix* matrix = nullptr, REAL flatness = 0.25f);
  // Counts stored points, Bezier control points included: a start point followed by one Bezier
  // gives 4.
  INT GetPointCount() const { return static_cast<INT>(points_.size()); }
  Status GetPathPoints(PointF* points, INT count) const;
  Status GetPathPoints(Point* points, INT count) const;
  Status GetPathTypes(BYTE* types, INT count) const;
  Status GetLastPoint(PointF* lastPoint) const;
  BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  BOOL IsVisible(const PointF& point, const Graphics* g = nullptr) const { return IsVisible(point.X, point.Y, g); }
  // The cast picks the REAL overload; without it the call would choose this one again and recurse
  // forever.
  BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const {
    return IsVisible(static_cast<REAL>(x), static_cast<REAL>(y), g);
  }
  BOOL IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics* g = nullptr) const;
  Status GetLastStatus() const { return lastResult; }

  // Internal.
  const std::vector<PointF>& Points() const { return points_; }
  // Same length and order as Points(). Both are references into the path, so elements or iterators
  // taken from them must not be kept across a call that adds points.
  const std::vector<BYTE>& Types() const { return types_; }

 private:
  // Only failures are stored, so a later success does not hide an earlier error. The member is
  // mutable so that const queries can record failures as well.
  Status SetStatus(Status status) const {
    if (status != Ok) lastResult = status;
    return status;
  }
  void AppendPoint(const PointF& p, BYTE type);
  // Starts a figure unless the current one is open, then adds a line (or
  // starts at `p`).
  void LineTo(const PointF& p);
  void AppendArc(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep, bool connect);

  std::vector<PointF> points_;
  std::vector<BYTE> types_;
  FillMode fillMode_;
  // True at the start because an empty path has no open figure for a line to continue.
  bool newFigure_ = true;
  mutable Status lastResult = Ok;
};

class Region {
 public:
  // An infinite region.
  Region();
  explicit Region(const RectF& rect);
  explicit Region(const Rect& rect);
  explicit Region(const GraphicsPath* path);
  // A region from the rectangles of a GDI region.
  explicit Region(HRGN hRgn);
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  ~Region();

  static Region* FromHRGN(HRGN hRgn);
  Region* Clone() const;

  Status MakeInfinite();
  Status MakeEmpty();
  Status Intersect(const Rect& rect);
  Status Intersect(const RectF& rect);
  Status Intersect(const GraphicsPath* path);
  Status Intersect(const Region* region);
  Status Union(const Rect& rect);
  Status Union(const RectF& rect);
  Status Union(const GraphicsPath* path);
  Status Union(const Region* region);
  Status Xor(const Rect& rect);
  Status Xor(const RectF& rect);
  Status Xor(const GraphicsPath* path);
  Status Xor(const Region* region);
  // Exclude keeps this region minus the operand, while Complement keeps the operand minus this
  // region. With a region spanning x 0 to 10 and an operand spanning 5 to 15, Exclude leaves 0 to
  // 5 and Complement leaves 10 to 15.
  Status Exclude(const Rect& rect);
  Status Exclude(const RectF& rect);
  Status Exclude(const GraphicsPath* path);
  Status Exclude(const Region* region);
  Status Complement(const Rect& rect);
  Status Complement(const RectF& rect);
  Status Complement(const GraphicsPath* path);
  Status Complement(const Region* region);
  Status Translate(REAL dx, REAL dy);
  Status Translate(INT dx, INT dy);
  Status Transform(const Matrix* matrix);

  Status GetBounds(RectF* rect, const Graphics* g) const;
  Status GetBounds(Rect* rect, const Graphics* g) const;
  BOOL IsEmpty(const Graphics* g) const;
  BOOL IsInfinite(const Graphics* g) const;
  BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  BOOL IsVisible(const PointF& point, const Graphics* g = nullptr) const { return IsVisible(point.X, point.Y, g); }
  BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const;
  // Point has integer coordinates, so this goes through the INT overload.
  BOOL IsVisible(const Point& point, const Graphics* g = nullptr) const { return IsVisible(point.X, point.Y, g); }
  BOOL IsVisible(const Rect& rect, const Graphics* g = nullptr) const;
  BOOL IsVisible(const RectF& rect, const Graphics* g = nullptr) const;
  BOOL Equals(const Region* region, const Graphics* g) const;
  // A GDI region of the (rasterised) area; the caller deletes it.
  HRGN GetHRGN(const Graphics* g) const;
  Status GetLastStatus() const { return lastResult; }

  // Internal.
  const std::shared_ptr<const platform::GdipRegionNode>& Node() const { return node_; }
  explicit Region(std::shared_ptr<const platform::GdipRegionNode> node);

 private:
  // The operand is held by value, which keeps its tree alive during the call even when it comes
  // from this same region.
  Status Combine(std::shared_ptr<const platform::GdipRegionNode> other, CombineMode mode);
  Status SetStatus(Status status) const {
    if (status != Ok) lastResult = status;
    return status;
  }

  // The tree is const and may be shared, so changing the region means pointing this at another
  // tree, not editing nodes in place.
  std::shared_ptr<const platform::GdipRegionNode> node_;
  mutable Status lastResult = Ok;
};

}  // namespace Gdiplus
