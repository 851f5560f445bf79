// Graphics: drawing pictures and text.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/gdiplus/graphics_internal.h"
#include "platform/gdiplus/text_internal.h"

namespace platform {

namespace {

// Carries out the GDI+ picture and text calls of Graphics on top of cairo. The DrawImage overloads
// funnel into DrawPicture, which maps a source rectangle onto a parallelogram given by three
// corners; rectangular targets are first turned into such corners. DrawString and MeasureString
// prepare their text run with the same arguments, so what is measured matches what is drawn.
// Painting runs inside a Scope, which sets up the cairo context and undoes it on destruction,
// while the cairo patterns are created before that scope and released after it. The interpolation
// mode and the text hint are read from the graphics state.
cairo_filter_t FilterFor(Gdiplus::InterpolationMode mode) {
  switch (mode) {
    case Gdiplus::InterpolationModeNearestNeighbor:
      return CAIRO_FILTER_NEAREST;
    case Gdiplus::InterpolationModeHighQuality:
    case Gdiplus::InterpolationModeHighQualityBilinear:
    case Gdiplus::InterpolationModeHighQualityBicubic:
    case Gdiplus::InterpolationModeBicubic:
      return CAIRO_FILTER_GOOD;
    // Modes not named above, the default mode among them, get plain bilinear filtering.
    default:
      return CAIRO_FILTER_BILINEAR;
  }
}

}  // namespace

}  // namespace platform

namespace Gdiplus {

using platform::DrawKind;
using platform::Scope;
using platform::ToF;

// Images --------------------------------------------------------------------------------

namespace {

// Draws the source rectangle of the picture onto the parallelogram given by
// its upper-left, upper-right and lower-left corners (world space).
Status DrawPicture(platform::GdipGraphics& g, Image* image, const PointF* dest, RectF src,
                   const ImageAttributes* attributes) {
  if (image == nullptr || image->Native() == nullptr || image->Native()->Current() == nullptr) return InvalidParameter;
  platform::GdipImage& native = *image->Native();
  // A locked picture is refused, so nothing is drawn while its pixels are out on loan.
  if (native.locked) return WrongState;
  // The sizes are divisors in the matrix below, so zero has to leave here. Negative sizes go on
  // and mirror the picture: with X = 10 and Width = -10 the pixels 0 to 10 are read, and source x
  // = 10 lands on dest[0].
  if (src.Width == 0 || src.Height == 0) return Ok;
  // The pixels the source rectangle touches, kept inside the picture.
  const double sx0 = std::min(src.X, src.GetRight()), sx1 = std::max(src.X, src.GetRight());
  const double sy0 = std::min(src.Y, src.GetBottom()), sy1 = std::max(src.Y, src.GetBottom());
  // The small tolerance absorbs float rounding, so an edge at 2.99995 counts as 3 and does not
  // pull in pixel 2. A true fraction still widens the range: 2.5 to 6.5 gives ix0 = 2 and ix1 = 7.
  const int ix0 = std::max(0, static_cast<int>(std::floor(sx0 + 1e-4)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(sy0 + 1e-4)));
  const int ix1 = std::min(native.Width(), static_cast<int>(std::ceil(sx1 - 1e-4)));
  const int iy1 = std::min(native.Height(), static_cast<int>(std::ceil(sy1 - 1e-4)));
  // The source lies wholly outside the picture. With a width of 32 and a source from 40 to 48, ix0
  // is 40 and ix1 is 32, so there is nothing to draw, which is not an error.
  if (ix1 <= ix0 || iy1 <= iy0) return Ok;

  cairo_surface_t* picture;
  // Attributes are handled first, even for a whole picture, because the pixels then have to come
  // from the adjusted surface. Like the view below, that surface starts at (ix0, iy0) of the
  // picture.
  if (attributes != nullptr) {
    picture = platform::ApplyImageAttributes(native.Current(), ix0, iy0, ix1 - ix0, iy1 - iy0, *attributes->Native());
  } else if (ix0 == 0 && iy0 == 0 && ix1 == native.Width() && iy1 == native.Height()) {
    // The whole picture: itself, which cairo composes without the detour a
    // view of part of a surface takes.
    picture = cairo_surface_reference(native.Current());
  } else {
    // A view of just the source pixels, so filtering never reads the
    // neighbouring cells of a picture strip or nine-grid.
    picture = cairo_surface_create_for_rectangle(native.Current(), ix0, iy0, ix1 - ix0, iy1 - iy0);
  }
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
  // Each branch above left one reference owned here. The pattern holds its own, so the surface
  // lives on until the pattern is destroyed.
  cairo_surface_destroy(picture);
  // Samples beyond the edge repeat the edge pixels. Without this, filtering would blend the border
  // with transparency and a scaled picture would get faded edges.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, platform::FilterFor(g.state.interpolation));

  // Source space -> world space.
  cairo_matrix_t toWorld;
  // The columns of the matrix are the target edges divided by the source size. Source (10, 0, 20,
  // 10) onto the corners (100, 50), (140, 50), (100, 70) gives xx = 2 and yy = 2 with an x offset
  // of 100 - 2 * 10 = 80, so source x = 10 lands on 100 and x = 30 on 140.
  const double xx = (dest[1].X - dest[0].X) / src.Width, yx = (dest[1].Y - dest[0].Y) / src.Width;
  const double xy = (dest[2].X - dest[0].X) / src.Height, yy = (dest[2].Y - dest[0].Y) / src.Height;
  cairo_matrix_init(&toWorld, xx, yx, xy, yy, dest[0].X - xx * src.X - xy * src.Y, dest[0].Y - yx * src.X - yy * src.Y);
  cairo_matrix_t toPattern = toWorld;
  // Corners on one line, or a target without width or height, span no area and the matrix has no
  // inverse. That counts as drawn, but the pattern must still be released on this way out.
  if (cairo_matrix_invert(&toPattern) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(pattern);
    return Ok;
  }
  cairo_matrix_t offset;
  // Cairo's pattern matrix runs from user space to the pattern, hence the inverse, followed by a
  // step back to the origin of the cropped surface. In the example above, world x = 100 becomes
  // source 10 and then pattern 0. For a whole picture the step is zero.
  cairo_matrix_init_translate(&offset, -ix0, -iy0);
  cairo_matrix_t m;
  cairo_matrix_multiply(&m, &toPattern, &offset);
  cairo_pattern_set_matrix(pattern, &m);
  {
    // The inner block ends the scope, and with it the drawing set-up, before the pattern is
    // released. If the scope is not ok, nothing is painted and the result is still Ok.
    Scope scope(g, DrawKind::Picture);
    if (scope.ok()) {
      cairo_t* cr = scope.cr();
      cairo_move_to(cr, dest[0].X, dest[0].Y);
      cairo_line_to(cr, dest[1].X, dest[1].Y);
      // The fourth corner follows from the other three: (140, 50) + (100, 70) - (100, 50) = (140,
      // 70).
      cairo_line_to(cr, dest[1].X + dest[2].X - dest[0].X, dest[1].Y + dest[2].Y - dest[0].Y);
      cairo_line_to(cr, dest[2].X, dest[2].Y);
      cairo_close_path(cr);
      // Cairo ties the pattern matrix to the transform in force at this call, so the source has to
      // be set inside the scope, after its transform is in place.
      cairo_set_source(cr, pattern);
      cairo_fill(cr);
    }
  }
  cairo_pattern_destroy(pattern);
  return Ok;
}

Status DrawPictureRect(platform::GdipGraphics& g, Image* image, const RectF& d, const RectF& src,
                       const ImageAttributes* attributes) {
  // A negative width puts the upper-right corner left of the upper-left one, which mirrors the
  // picture: X = 100 with Width = -20 runs from 100 back to 80.
  const PointF dest[3] = {PointF(d.X, d.Y), PointF(d.GetRight(), d.Y), PointF(d.X, d.GetBottom())};
  return DrawPicture(g, image, dest, src, attributes);
}

RectF WholeImage(Image* image) {
  // The empty rectangle does not hide a missing image: DrawPicture checks the image before the
  // source size and returns InvalidParameter.
  if (image == nullptr || image->Native() == nullptr) return RectF();
  return RectF(0, 0, static_cast<REAL>(image->Native()->Width()), static_cast<REAL>(image->Native()->Height()));
}

}  // namespace

Status Graphics::DrawImage(Image* image, REAL x, REAL y) {
  const RectF whole = WholeImage(image);
  // The target takes the picture's pixel size, so one pixel covers one world unit before the
  // transform.
  return DrawImage(image, RectF(x, y, whole.Width, whole.Height));
}
Status Graphics::DrawImage(Image* image, const PointF& p) { return DrawImage(image, p.X, p.Y); }
Status Graphics::DrawImage(Image* image, INT x, INT y) {
  // The casts select the REAL overload; with plain INT arguments this function would call itself.
  return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y));
}
Status Graphics::DrawImage(Image* image, const Point& p) { return DrawImage(image, p.X, p.Y); }

Status Graphics::DrawImage(Image* image, const RectF& rect) {
  // Leaves the function with InvalidParameter when the graphics has neither a cairo context nor a
  // device context to draw on.
  GRAPHICS_READY();
  return SetStatus(DrawPictureRect(*nativeGraphics, image, rect, WholeImage(image), nullptr));
}
Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h) { return DrawImage(image, RectF(x, y, w, h)); }
Status Graphics::DrawImage(Image* image, const Rect& r) { return DrawImage(image, ToF(r)); }
Status Graphics::DrawImage(Image* image, INT x, INT y, INT w, INT h) { return DrawImage(image, Rect(x, y, w, h)); }

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL sx, REAL sy, REAL sw, REAL sh, Unit) {
  GRAPHICS_READY();
  // The target keeps the source size without scaling, and its size is made positive while the
  // source keeps its sign. A width of -10 thus fills a box 10 wide to the right of x, with the
  // picture mirrored inside it.
  return SetStatus(DrawPictureRect(*nativeGraphics, image, RectF(x, y, std::fabs(sw), std::fabs(sh)),
                                   RectF(sx, sy, sw, sh), nullptr));
}

Status Graphics::DrawImage(Image* image, INT x, INT y, INT sx, INT sy, INT sw, INT sh, Unit unit) {
  return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(sx), static_cast<REAL>(sy),
                   static_cast<REAL>(sw), static_cast<REAL>(sh), unit);
}

Status Graphics::DrawImage(Image* image, const RectF& dest, REAL sx, REAL sy, REAL sw, REAL sh, Unit,
                           const ImageAttributes* attributes, void*, VOID*) {
  GRAPHICS_READY();
  return SetStatus(DrawPictureRect(*nativeGraphics, image, dest, RectF(sx, sy, sw, sh), attributes));
}

Status Graphics::DrawImage(Image* image, const Rect& dest, INT sx, INT sy, INT sw, INT sh, Unit unit,
                           const ImageAttributes* attributes, void* callback, VOID* data) {
  return DrawImage(image, ToF(dest), static_cast<REAL>(sx), static_cast<REAL>(sy), static_cast<REAL>(sw),
                   static_cast<REAL>(sh), unit, attributes, callback, data);
}

Status Graphics::DrawImage(Image* image, const RectF& dest, const RectF& src, Unit unit,
                           const ImageAttributes* attributes) {
  return DrawImage(image, dest, src.X, src.Y, src.Width, src.Height, unit, attributes);
}

Status Graphics::DrawImage(Image* image, const PointF* pts, INT count) {
  GRAPHICS_READY();
  // Three corners fix the parallelogram. The four-point form gets its own status, NotImplemented.
  if (pts == nullptr || count != 3) return SetStatus(count == 4 ? NotImplemented : InvalidParameter);
  return SetStatus(DrawPicture(*nativeGraphics, image, pts, WholeImage(image), nullptr));
}

Status Graphics::DrawImage(Image* image, const Point* pts, INT count) {
  // Checked before the conversion, which reads exactly three points.
  if (pts == nullptr || count != 3) return SetStatus(InvalidParameter);
  const PointF f[3] = {ToF(pts[0]), ToF(pts[1]), ToF(pts[2])};
  return DrawImage(image, f, 3);
}

Status Graphics::DrawImage(Image* image, const PointF* pts, INT count, REAL sx, REAL sy, REAL sw, REAL sh, Unit,
                           const ImageAttributes* attributes, void*, VOID*) {
  GRAPHICS_READY();
  if (pts == nullptr || count != 3) return SetStatus(InvalidParameter);
  return SetStatus(DrawPicture(*nativeGraphics, image, pts, RectF(sx, sy, sw, sh), attributes));
}

// Text ---------------------------------------------------------------------------------

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush) {
  GRAPHICS_READY();
  if (string == nullptr || font == nullptr || brush == nullptr || font->GetLastStatus() != Ok)
    return SetStatus(InvalidParameter);
  const std::u16string_view text = platform::TextOf(string, length);
  // Leaves before a pattern exists, so there is nothing to release.
  if (text.empty()) return Ok;
  cairo_pattern_t* pattern = platform::CreateBrushPattern(brush);
  if (pattern == nullptr) return SetStatus(InvalidParameter);
  const platform::TextRun run = platform::PrepareText(*font, format, layout, nativeGraphics->state.textHint);
  {
    Scope scope(*nativeGraphics, DrawKind::Text);
    if (scope.ok()) {
      cairo_t* cr = scope.cr();
      // The clip narrows the one set up by the scope and goes away with it. It has to be in place
      // before the run is drawn.
      if (run.clip) {
        cairo_rectangle(cr, layout.X, layout.Y, layout.Width, layout.Height);
        cairo_clip(cr);
      }
      cairo_set_source(cr, pattern);
      platform::DrawTextRun(cr, run, text);
    }
  }
  cairo_pattern_destroy(pattern);
  return Ok;
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const Brush* brush) {
  // A point stands for a layout rectangle of zero size at that position; the overloads below do
  // the same.
  return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
  return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layout,
                               const StringFormat* format, RectF* box, INT* fitted, INT* lines) const {
  // No drawing target is needed here, as just the text hint of the graphics state is read. The box
  // is required, while fitted and lines may be null.
  if (string == nullptr || font == nullptr || box == nullptr) return SetStatus(InvalidParameter);
  if (font->GetLastStatus() != Ok) {
    *box = RectF();
    if (fitted != nullptr) *fitted = 0;
    if (lines != nullptr) *lines = 0;
    return SetStatus(InvalidParameter);
  }
  const std::u16string_view text = platform::TextOf(string, length);
  const platform::TextRun run = platform::PrepareText(*font, format, layout, nativeGraphics->state.textHint);
  int lineCount = 0;
  *box = platform::MeasureTextRun(run, text, &lineCount);
  if (fitted != nullptr) *fitted = static_cast<INT>(text.size());
  if (lines != nullptr) *lines = lineCount;
  return Ok;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const SizeF& size,
                               const StringFormat* format, SizeF* out, INT* fitted, INT* lines) const {
  if (out == nullptr) return SetStatus(InvalidParameter);
  RectF box;
  const Status s = MeasureString(string, length, font, RectF(0, 0, size.Width, size.Height), format, &box, fitted, lines);
  // On failure the caller's size is left as it was, though fitted and lines may already have been
  // set to 0 for a bad font.
  if (s == Ok) *out = SizeF(box.Width, box.Height);
  return s;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               const StringFormat* format, RectF* box) const {
  return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, box);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layout,
                               RectF* box) const {
  return MeasureString(string, length, font, layout, nullptr, box);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               RectF* box) const {
  return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, box);
}

}  // namespace Gdiplus
