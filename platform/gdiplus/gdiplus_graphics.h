// GDI+ Graphics: drawing onto a Bitmap or a GDI device context. Part of
// namespace Gdiplus (include gdiplus.h).
#pragma once

#include "platform/gdiplus/gdiplus_brush.h"
#include "platform/gdiplus/gdiplus_image.h"
#include "platform/gdiplus/gdiplus_path.h"
#include "platform/gdiplus/gdiplus_text.h"
#include "platform/gdiplus/gdiplus_types.h"

namespace platform {
// Declares the drawing surface of the library: one object bound to a device context or an image,
// through which shapes, pictures and text are drawn. Drawing calls take their brush, pen or font
// as an argument, while modes, transform and clip persist between calls in the native object
// behind the pointer. A caller sets that state, draws, and can bracket temporary changes with Save
// and Restore. Most operations return a Status, and failures are also kept for GetLastStatus.
// Integer and floating-point overloads stand side by side.
struct GdipGraphics;
}

namespace Gdiplus {

class Graphics {
 public:
  explicit Graphics(HDC hdc);
  explicit Graphics(Image* image);
  // A copy would share nativeGraphics, so changing the clip or transform of one object would
  // change the other.
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;
  ~Graphics();

  // Returns a heap object that the caller deletes, as does FromImage.
  static Graphics* FromHDC(HDC hdc);
  static Graphics* FromImage(Image* image);

  // State --------------------------------------------------------------------
  Status SetSmoothingMode(SmoothingMode mode);
  SmoothingMode GetSmoothingMode() const;
  Status SetPixelOffsetMode(PixelOffsetMode mode);
  PixelOffsetMode GetPixelOffsetMode() const;
  Status SetInterpolationMode(InterpolationMode mode);
  InterpolationMode GetInterpolationMode() const;
  // SourceOver blends by alpha, SourceCopy replaces the pixels. A fully transparent brush changes
  // nothing in the first mode and erases in the second.
  Status SetCompositingMode(CompositingMode mode);
  CompositingMode GetCompositingMode() const;
  Status SetCompositingQuality(CompositingQuality quality);
  CompositingQuality GetCompositingQuality() const;
  Status SetTextRenderingHint(TextRenderingHint hint);
  TextRenderingHint GetTextRenderingHint() const;
  Status SetTextContrast(UINT contrast);
  UINT GetTextContrast() const;
  // The page unit and page scale act after the world transform, so they enlarge what SetTransform
  // has already placed.
  Status SetPageUnit(Unit unit);
  Unit GetPageUnit() const;
  Status SetPageScale(REAL scale);
  REAL GetPageScale() const;
  // The resolution is fixed at 96, whatever the device or image, so a point is 96 / 72 pixels and
  // 12 points make 16.
  REAL GetDpiX() const { return 96.0f; }
  REAL GetDpiY() const { return 96.0f; }
  Status SetRenderingOrigin(INT x, INT y);

  // The returned value identifies the saved state and has to be handed to Restore; nested saves
  // are restored in reverse order.
  GraphicsState Save();
  Status Restore(GraphicsState state);
  // Works like Save, but its value goes to EndContainer and not to Restore.
  GraphicsContainer BeginContainer();
  Status EndContainer(GraphicsContainer state);
  void Flush(INT intention = 0);

  // Transform ----------------------------------------------------------------
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  // The order matters because matrix products do not commute; the default puts the new matrix
  // before the existing one.
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  // After a translation by (100, 0), rotating by 90 degrees sends (10, 0) to (0, 10) and then to
  // (100, 10). With MatrixOrderAppend the shift comes first and the point ends at (0, 110).
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

  // Clip (kept in device pixels, as GDI+ does) -------------------------------
  Status SetClip(const Graphics* g, CombineMode combineMode = CombineModeReplace);
  // The rectangle is in world coordinates and converted when the call is made. Under a scale of 2,
  // (10, 10, 20, 20) clips to device pixels 20 to 60, and later transform changes do not move it.
  Status SetClip(const RectF& rect, CombineMode combineMode = CombineModeReplace);
  Status SetClip(const Rect& rect, CombineMode combineMode = CombineModeReplace);
  Status SetClip(const GraphicsPath* path, CombineMode combineMode = CombineModeReplace);
  Status SetClip(const Region* region, CombineMode combineMode = CombineModeReplace);
  // Takes device pixels, so the current transform is not applied. The region's data is copied and
  // the handle stays with the caller; an unreadable handle gives InvalidParameter and leaves the
  // clip alone.
  Status SetClip(HRGN hRgn, CombineMode combineMode = CombineModeReplace);
  // Can only shrink the clip, as ExcludeClip does; widening it takes SetClip with another mode, or
  // ResetClip.
  Status IntersectClip(const RectF& rect);
  Status IntersectClip(const Rect& rect);
  Status IntersectClip(const Region* region);
  Status ExcludeClip(const RectF& rect);
  Status ExcludeClip(const Rect& rect);
  Status ExcludeClip(const Region* region);
  Status ResetClip();
  Status TranslateClip(REAL dx, REAL dy);
  Status TranslateClip(INT dx, INT dy);
  Status GetClip(Region* region) const;
  Status GetClipBounds(RectF* rect) const;
  Status GetClipBounds(Rect* rect) const;
  // Unlike GetClipBounds, this also takes the edges of the drawing surface into account, so it
  // stays finite when no clip is set.
  Status GetVisibleClipBounds(RectF* rect) const;
  Status GetVisibleClipBounds(Rect* rect) const;
  BOOL IsClipEmpty() const;
  BOOL IsVisibleClipEmpty() const;
  // Both arguments must be of one kind: IsVisible(1, 2.0f) matches neither overload better and
  // does not compile. The same goes for the other INT and REAL pairs in this class.
  BOOL IsVisible(INT x, INT y) const;
  BOOL IsVisible(const Point& point) const { return IsVisible(point.X, point.Y); }
  BOOL IsVisible(REAL x, REAL y) const;
  BOOL IsVisible(const PointF& point) const { return IsVisible(point.X, point.Y); }
  BOOL IsVisible(const Rect& rect) const;
  BOOL IsVisible(const RectF& rect) const;

  // Fills --------------------------------------------------------------------
  Status Clear(const Color& color);
  Status FillRectangle(const Brush* brush, const RectF& rect);
  Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
  Status FillRectangle(const Brush* brush, const Rect& rect);
  Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
  // The array must hold count rectangles, as the pointer carries no length.
  Status FillRectangles(const Brush* brush, const RectF* rects, INT count);
  Status FillRectangles(const Brush* brush, const Rect* rects, INT count);
  Status FillEllipse(const Brush* brush, const RectF& rect);
  Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
  Status FillEllipse(const Brush* brush, const Rect& rect);
  Status FillEllipse(const Brush* brush, INT x, INT y, INT width, INT height);
  // Angles are in degrees, clockwise from the x axis: start 0 with sweep 90 fills the lower right
  // quarter of the ellipse.
  Status FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status FillPie(const Brush* brush, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status FillPie(const Brush* brush, const Rect& rect, REAL startAngle, REAL sweepAngle);
  Status FillPie(const Brush* brush, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
  // The fill mode decides about overlaps: an area enclosed twice in the same direction stays empty
  // under Alternate and is filled under Winding.
  Status FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode = FillModeAlternate);
  Status FillPolygon(const Brush* brush, const Point* points, INT count, FillMode fillMode = FillModeAlternate);
  // Takes no fill mode, because the path carries its own.
  Status FillPath(const Brush* brush, const GraphicsPath* path);
  Status FillRegion(const Brush* brush, const Region* region);
  Status FillClosedCurve(const Brush* brush, const PointF* points, INT count);

  // Lines --------------------------------------------------------------------
  Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
  Status DrawLine(const Pen* pen, const PointF& pt1, const PointF& pt2);
  Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
  Status DrawLine(const Pen* pen, const Point& pt1, const Point& pt2);
  // Joins the points without closing the figure: four points give three lines, where DrawPolygon
  // adds a fourth back to the start.
  Status DrawLines(const Pen* pen, const PointF* points, INT count);
  Status DrawLines(const Pen* pen, const Point* points, INT count);
  // The pen runs along the edges, so (0, 0, 10, 10) with a width of 1 touches columns 0 to 10,
  // eleven in all, while FillRectangle covers 0 to 9. An outline that should stay inside the fill
  // needs width and height reduced by one.
  Status DrawRectangle(const Pen* pen, const RectF& rect);
  Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
  Status DrawRectangle(const Pen* pen, const Rect& rect);
  Status DrawRectangle(const Pen* pen, INT x, INT y, INT width, INT height);
  Status DrawRectangles(const Pen* pen, const RectF* rects, INT count);
  Status DrawRectangles(const Pen* pen, const Rect* rects, INT count);
  Status DrawEllipse(const Pen* pen, const RectF& rect);
  Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
  Status DrawEllipse(const Pen* pen, const Rect& rect);
  Status DrawEllipse(const Pen* pen, INT x, INT y, INT width, INT height);
  // Draws the curve alone; DrawPie adds the two lines to the centre.
  Status DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status DrawArc(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle);
  Status DrawArc(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
  Status DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status DrawPie(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status DrawPie(const Pen* pen, const Rect& rect, REAL startAngle, REAL sweepAngle);
  Status DrawPie(const Pen* pen, INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
  Status DrawBezier(const Pen* pen, const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
  Status DrawBezier(const Pen* pen, const Point& pt1, const Point& pt2, const Point& pt3, const Point& pt4);
  // Each curve starts at the end point of the one before, so count must be 3n + 1: seven points
  // make two curves.
  Status DrawBeziers(const Pen* pen, const PointF* points, INT count);
  Status DrawPolygon(const Pen* pen, const PointF* points, INT count);
  Status DrawPolygon(const Pen* pen, const Point* points, INT count);
  Status DrawPath(const Pen* pen, const GraphicsPath* path);

  // Images -------------------------------------------------------------------
  Status DrawImage(Image* image, const PointF& point);
  Status DrawImage(Image* image, REAL x, REAL y);
  Status DrawImage(Image* image, const Point& point);
  Status DrawImage(Image* image, INT x, INT y);
  Status DrawImage(Image* image, const RectF& rect);
  Status DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height);
  Status DrawImage(Image* image, const Rect& rect);
  Status DrawImage(Image* image, INT x, INT y, INT width, INT height);
  // The source rectangle at its own size.
  Status DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, Unit srcUnit);
  Status DrawImage(Image* image, INT x, INT y, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit);
  // Stretches the source part to the destination: 16 x 16 source pixels drawn into 32 x 32 come
  // out doubled, resampled by the interpolation mode.
  Status DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                   Unit srcUnit, const ImageAttributes* imageAttributes = nullptr, void* callback = nullptr,
                   VOID* callbackData = nullptr);
  Status DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth, INT srcheight, Unit srcUnit,
                   const ImageAttributes* imageAttributes = nullptr, void* callback = nullptr,
                   VOID* callbackData = nullptr);
  Status DrawImage(Image* image, const RectF& destRect, const RectF& sourceRect, Unit srcUnit,
                   const ImageAttributes* imageAttributes = nullptr);
  // Parallelogram forms: upper-left, upper-right, lower-left.
  Status DrawImage(Image* image, const PointF* destPoints, INT count);
  // The fourth corner follows from the other three as upper-right plus lower-left minus
  // upper-left: (0, 0), (100, 0) and (20, 50) give (120, 50). This allows rotation and shear
  // without touching the transform.
  Status DrawImage(Image* image, const Point* destPoints, INT count);
  Status DrawImage(Image* image, const PointF* destPoints, INT count, REAL srcx, REAL srcy, REAL srcwidth,
                   REAL srcheight, Unit srcUnit, const ImageAttributes* imageAttributes = nullptr,
                   void* callback = nullptr, VOID* callbackData = nullptr);

  // Text ---------------------------------------------------------------------
  Status DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                    const StringFormat* stringFormat, const Brush* brush);
  // A length of -1 means the string ends at its null character; otherwise length counts WCHAR
  // units.
  Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush);
  Status DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                    const StringFormat* stringFormat, const Brush* brush);
  // The last two results are optional and default to null. They tell how much of the text fits the
  // layout rectangle, which the box alone does not show.
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                       const StringFormat* stringFormat, RectF* boundingBox, INT* codepointsFitted = nullptr,
                       INT* linesFilled = nullptr) const;
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& layoutRectSize,
                       const StringFormat* stringFormat, SizeF* size, INT* codepointsFitted = nullptr,
                       INT* linesFilled = nullptr) const;
  // With just an origin there is no width to wrap at, so lines break only where the text itself
  // has breaks.
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                       const StringFormat* stringFormat, RectF* boundingBox) const;
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                       RectF* boundingBox) const;
  Status MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                       RectF* boundingBox) const;

  // Pair each call with ReleaseHDC, and draw through GDI alone in between, so that the two
  // libraries do not draw over each other's pending output.
  HDC GetHDC();
  void ReleaseHDC(HDC hdc);

  Status GetLastStatus() const;

  // Internal.
  platform::GdipGraphics* Native() const { return nativeGraphics; }

 private:
  Status SetStatus(Status status) const;
  // Has no default, so both constructors must set it; methods such as SetClip dereference it
  // without a check.
  platform::GdipGraphics* nativeGraphics;
  // Mutable so that const methods such as MeasureString can record a failure.
  mutable Status lastResult = Ok;
};

}  // namespace Gdiplus
