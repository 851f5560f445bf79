// Graphics over a Bitmap (its Cairo surface) or a GDI device context: its
// state, transform and clip, and the set-up every drawing call runs under.
//
// GDI+ puts pixel centres on integer coordinates (PixelOffsetModeNone and
// the default modes): a one-pixel line at y = 5 covers row 5 exactly, and an
// anti-aliased rectangle at integer corners has half-covered edges. Cairo
// puts pixel centres at .5, so shapes are shifted by half a pixel in those
// modes. Pictures and text are not shifted: GDI+ maps image pixels onto
// device pixels directly.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/gdi/dc_internal.h"
#include "platform/gdiplus/graphics_internal.h"

namespace platform {

namespace {

// Device pixels per page unit at a fixed 96 dpi, times the page scale: inches with a scale of 2
// give 192. World, display and pixel units fall to the default of 1.
double PageFactor(const GdipGraphicsState& s) {
  double unit = 1;
  switch (s.pageUnit) {
    case Gdiplus::UnitPoint:
      unit = 96.0 / 72.0;
      break;
    case Gdiplus::UnitInch:
      unit = 96.0;
      break;
    case Gdiplus::UnitDocument:
      unit = 96.0 / 300.0;
      break;
    case Gdiplus::UnitMillimeter:
      unit = 96.0 / 25.4;
      break;
    default:
      unit = 1;
      break;
  }
  return unit * s.pageScale;
}

// World -> device (GDI+ element order).
void WorldToDevice(const GdipGraphicsState& s, REAL* out) {
  const REAL f = static_cast<REAL>(PageFactor(s));
  const REAL page[6] = {f, 0, 0, f, 0, 0};
  // The page scale comes after the world transform, so it also scales the world translation: with
  // points as unit, a world dx of 12 ends up as 16 pixels.
  MultiplyElements(s.world, page, out);
}

// Default, HighSpeed and None shift; only the two modes named here already agree with Cairo's
// pixel centres.
bool ShiftsHalfPixel(Gdiplus::PixelOffsetMode mode) {
  return mode != Gdiplus::PixelOffsetModeHalf && mode != Gdiplus::PixelOffsetModeHighQuality;
}

bool Antialiased(Gdiplus::SmoothingMode mode) {
  return mode == Gdiplus::SmoothingModeAntiAlias || mode == Gdiplus::SmoothingModeAntiAlias8x8 ||
         mode == Gdiplus::SmoothingModeHighQuality;
}

// Regions that union, subtract or exclude shapes are clipped by their pixel
// runs (GDI+ regions are aliased): the region is rasterised over the part of
// the target that can be drawn and every run of covered pixels becomes a
// rectangle of one clip path.
void ClipToRasterisedRegion(cairo_t* cr, const GdipRegionNode& region) {
  double x1, y1, x2, y2;
  // The extents of the clip already on the context limit the mask to what can be drawn. Finite
  // region bounds narrow it further; an infinite region has no useful bounds, so they are skipped.
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  bool infinite = false;
  const RectF b = RegionBounds(region, &infinite);
  if (!infinite) {
    x1 = std::max<double>(x1, b.X);
    y1 = std::max<double>(y1, b.Y);
    x2 = std::min<double>(x2, b.GetRight());
    y2 = std::min<double>(y2, b.GetBottom());
  }
  // Rounds outward so that partly covered edge pixels stay in the mask: 2.3 to 5.1 gives ix = 2
  // and w = 4.
  const int ix = static_cast<int>(std::floor(x1)), iy = static_cast<int>(std::floor(y1));
  const int w = static_cast<int>(std::ceil(x2)) - ix, h = static_cast<int>(std::ceil(y2)) - iy;
  cairo_new_path(cr);
  // The product is formed in 64 bits so that large sizes cannot overflow int. When the area is
  // empty or above the limit, no rectangles are added and the path stays empty.
  if (w > 0 && h > 0 && static_cast<long long>(w) * h <= 64ll * 1024 * 1024) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(mask);
    // Puts region coordinate (ix, iy) at mask pixel (0, 0); the offset is added back when the
    // rectangles are emitted.
    cairo_translate(m, -ix, -iy);
    PaintRegion(m, region);
    cairo_destroy(m);
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(mask);
    const BYTE* data = cairo_image_surface_get_data(mask);
    // Rows are padded for alignment, so the stride can exceed w and must be used to step between
    // them.
    const int stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < h; ++y) {
      const BYTE* row = data + static_cast<size_t>(y) * stride;
      int x = 0;
      // Turns each run of pixels with coverage of at least 128 into a one-pixel-high rectangle. A
      // row of 0, 200, 255, 90 skips to start = 1, stops at x = 3 and adds a rectangle 2 wide at
      // ix + 1.
      while (x < w) {
        while (x < w && row[x] < 128) ++x;
        const int start = x;
        while (x < w && row[x] >= 128) ++x;
        if (x > start) cairo_rectangle(cr, ix + start, iy + y, x - start, 1);
      }
    }
    cairo_surface_destroy(mask);
  }
  // An empty path clips everything away.
  const cairo_antialias_t aa = cairo_get_antialias(cr);
  // Keeps the clip edge hard. cairo_clip intersects with the clip already present and clears the
  // path; the caller's antialias setting is put back afterwards.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
  cairo_set_antialias(cr, aa);
}

}  // namespace

// Prepares the Cairo context for one drawing call and undoes it in the destructor. A DC is opened
// for each call, while a bitmap's context is kept in GdipGraphics. ok_ becomes true only at the
// end, so an early return marks the scope as unusable.
Scope::Scope(GdipGraphics& g, DrawKind kind) : g_(g) {
  if (g.hdc != nullptr) {
    gdi::DcDrawing d;
    if (!gdi::BeginDcDrawing(g.hdc, d)) return;
    dcBegun_ = true;
    cr_ = d.cr;
  } else {
    cr_ = g.cr;
  }
  if (cr_ == nullptr) return;
  // Paired with cairo_restore in the destructor, so the clip, operator and transform set below do
  // not leak into the next call.
  cairo_save(cr_);
  cairo_new_path(cr_);
  const GdipGraphicsState& s = g.state;
  // The clip is stored in device space, so it must be applied before the half-pixel shift and the
  // world transform are added. Pure intersections can be clipped directly; other combinations go
  // through the pixel mask.
  if (s.clip) {
    if (RegionIsIntersectionChain(*s.clip)) {
      ClipToRegion(cr_, *s.clip);
    } else {
      ClipToRasterisedRegion(cr_, *s.clip);
    }
  }
  cairo_set_operator(cr_,
                     s.compositing == Gdiplus::CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
  if (kind == DrawKind::Shape) {
    cairo_set_antialias(cr_, Antialiased(s.smoothing) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    // The shift goes in before the world transform, so it acts last on a point and stays half a
    // device pixel at any zoom: with a scale of 10, x = 1 maps to 10 and then to 10.5. In the
    // opposite order it would become 5 pixels.
    if (ShiftsHalfPixel(s.pixelOffset)) {
      cairo_translate(cr_, 0.5, 0.5);
      shifted_ = true;
    }
  } else {
    // Drawing other than shapes ignores the smoothing mode and keeps soft edges.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
  }
  REAL m[6];
  WorldToDevice(s, m);
  const cairo_matrix_t cm = ToCairo(m);
  // Multiplies onto the current matrix instead of replacing it, which keeps the shift and any
  // offset the DC context came with.
  cairo_transform(cr_, &cm);
  ok_ = true;
}

// Restores the context before the DC drawing ends. For a bitmap the flush makes the finished
// pixels visible to code that reads the surface memory directly.
Scope::~Scope() {
  if (cr_ == nullptr) return;
  cairo_restore(cr_);
  if (dcBegun_) {
    gdi::EndDcDrawing(g_.hdc);
  } else {
    cairo_surface_flush(cairo_get_target(cr_));
  }
}

}  // namespace platform

namespace Gdiplus {

using platform::DrawKind;
using platform::Scope;
using platform::ToF;

// On a bad DC the native object still exists, so the state setters and getters keep working, but
// it has no target to draw on. Callers find the failure through GetLastStatus.
Graphics::Graphics(HDC hdc) : nativeGraphics(new platform::GdipGraphics) {
  if (platform::gdi::LookupDC(hdc) == nullptr) {
    lastResult = OutOfMemory;  // GDI+'s answer for a bad DC
    return;
  }
  nativeGraphics->hdc = hdc;
}

Graphics::Graphics(Image* image) : nativeGraphics(new platform::GdipGraphics) {
  if (image == nullptr || image->Native() == nullptr || image->Native()->Current() == nullptr) {
    lastResult = InvalidParameter;
    return;
  }
  if (image->Native()->pixelFormat == Gdiplus::PixelFormat8bppIndexed) {
    // GDI+ cannot draw into indexed pictures either.
    lastResult = OutOfMemory;
    return;
  }
  nativeGraphics->image = image;
  // The context is created once and reused by each Scope; Cairo keeps its own reference to the
  // surface it was created on.
  nativeGraphics->cr = cairo_create(image->Native()->Current());
}

Graphics::~Graphics() { delete nativeGraphics; }

// A non-null result does not mean success: a bad DC or image still yields an object, with the
// error in its status. The caller owns the result.
Graphics* Graphics::FromHDC(HDC hdc) { return new (std::nothrow) Graphics(hdc); }
Graphics* Graphics::FromImage(Image* image) { return new (std::nothrow) Graphics(image); }

// Returns every status but remembers only failures, so setters can end with "return
// SetStatus(...)" and an earlier error survives later successes.
Status Graphics::SetStatus(Status status) const {
  if (status != Ok) lastResult = status;
  return status;
}

// Reading clears the stored error, so a second call in a row gives Ok. Keep the result if it is
// needed twice.
Status Graphics::GetLastStatus() const {
  const Status s = lastResult;
  lastResult = Ok;
  return s;
}

// State ------------------------------------------------------------------------------

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8) return SetStatus(InvalidParameter);
  // Default and HighSpeed mean no anti-aliasing; HighQuality means it.
  nativeGraphics->state.smoothing = mode;
  return Ok;
}
SmoothingMode Graphics::GetSmoothingMode() const { return nativeGraphics->state.smoothing; }

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode) {
  if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return SetStatus(InvalidParameter);
  nativeGraphics->state.pixelOffset = mode;
  return Ok;
}
PixelOffsetMode Graphics::GetPixelOffsetMode() const { return nativeGraphics->state.pixelOffset; }

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) {
    return SetStatus(InvalidParameter);
  }
  // Folded after the range check, so the stored mode is always a concrete filter and the vague
  // quality names never reach the drawing code.
  if (mode == InterpolationModeDefault || mode == InterpolationModeLowQuality) mode = InterpolationModeBilinear;
  if (mode == InterpolationModeHighQuality) mode = InterpolationModeHighQualityBicubic;
  nativeGraphics->state.interpolation = mode;
  return Ok;
}
InterpolationMode Graphics::GetInterpolationMode() const { return nativeGraphics->state.interpolation; }

Status Graphics::SetCompositingMode(CompositingMode mode) {
  if (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy) return SetStatus(InvalidParameter);
  nativeGraphics->state.compositing = mode;
  return Ok;
}
CompositingMode Graphics::GetCompositingMode() const { return nativeGraphics->state.compositing; }

Status Graphics::SetCompositingQuality(CompositingQuality quality) {
  if (quality < CompositingQualityDefault || quality > CompositingQualityAssumeLinear) {
    return SetStatus(InvalidParameter);
  }
  nativeGraphics->state.quality = quality;
  return Ok;
}
CompositingQuality Graphics::GetCompositingQuality() const { return nativeGraphics->state.quality; }

Status Graphics::SetTextRenderingHint(TextRenderingHint hint) {
  if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit) {
    return SetStatus(InvalidParameter);
  }
  nativeGraphics->state.textHint = hint;
  return Ok;
}
TextRenderingHint Graphics::GetTextRenderingHint() const { return nativeGraphics->state.textHint; }

Status Graphics::SetTextContrast(UINT contrast) {
  // Accepts 0 to 12; since the type is unsigned, only the upper limit needs a test.
  if (contrast > 12) return SetStatus(InvalidParameter);
  nativeGraphics->state.textContrast = contrast;
  return Ok;
}
UINT Graphics::GetTextContrast() const { return nativeGraphics->state.textContrast; }

Status Graphics::SetPageUnit(Unit unit) {
  // World is a coordinate space rather than a page measure, so it is refused although it lies
  // inside the enum's range.
  if (unit < UnitWorld || unit > UnitMillimeter || unit == UnitWorld) return SetStatus(InvalidParameter);
  nativeGraphics->state.pageUnit = unit;
  return Ok;
}
Unit Graphics::GetPageUnit() const { return nativeGraphics->state.pageUnit; }

Status Graphics::SetPageScale(REAL scale) {
  // Written as !(scale > 0) so that NaN is refused along with zero and negative values. A positive
  // scale keeps the world-to-device matrix invertible, which the clip queries need.
  if (!(scale > 0) || scale > 1e9f) return SetStatus(InvalidParameter);
  nativeGraphics->state.pageScale = scale;
  return Ok;
}
REAL Graphics::GetPageScale() const { return nativeGraphics->state.pageScale; }

// Accepted without effect; the values are not stored.
Status Graphics::SetRenderingOrigin(INT, INT) { return Ok; }

// Copies the whole state, including transform, clip, page unit and drawing modes. The ids come
// from a counter, so nested saves get distinct ones.
GraphicsState Graphics::Save() {
  const UINT id = nativeGraphics->nextStateId++;
  nativeGraphics->saved.emplace_back(id, nativeGraphics->state);
  return id;
}

Status Graphics::Restore(GraphicsState id) {
  auto& saved = nativeGraphics->saved;
  // Searches from the newest entry. With saved ids 5, 6 and 7, Restore(6) brings back state 6,
  // drops 6 and 7 and keeps 5, so an id works only once. An unknown id changes nothing and still
  // returns Ok.
  for (size_t i = saved.size(); i-- > 0;) {
    if (saved[i].first == id) {
      nativeGraphics->state = saved[i].second;
      // States saved after this one are discarded, as in GDI+.
      saved.erase(saved.begin() + static_cast<std::ptrdiff_t>(i), saved.end());
      return Ok;
    }
  }
  return Ok;
}

// A container is a plain save: it starts with the current transform, clip and modes instead of
// fresh ones.
GraphicsContainer Graphics::BeginContainer() { return Save(); }
Status Graphics::EndContainer(GraphicsContainer state) { return Restore(state); }

void Graphics::Flush(INT) {
  // Only a bitmap graphics holds a lasting context. Over a DC there is nothing to flush, as each
  // Scope ends its own drawing.
  if (nativeGraphics->cr != nullptr) cairo_surface_flush(cairo_get_target(nativeGraphics->cr));
}

// Transform ------------------------------------------------------------------------

Status Graphics::SetTransform(const Matrix* matrix) {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
  // The world transform must stay invertible, because WorldClip and GetVisibleClipBounds map
  // device areas back through its inverse.
  if (!matrix->IsInvertible()) return SetStatus(InvalidParameter);
  matrix->GetElements(nativeGraphics->state.world);
  return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
  const REAL* w = nativeGraphics->state.world;
  return matrix->SetElements(w[0], w[1], w[2], w[3], w[4], w[5]);
}

Status Graphics::ResetTransform() {
  const REAL identity[6] = {1, 0, 0, 1, 0, 0};
  // Resets only the world part; page unit and page scale still apply.
  std::memcpy(nativeGraphics->state.world, identity, sizeof(identity));
  return Ok;
}

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order) {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
  // Works on a copy, so a product that turns out singular is refused with the current transform
  // untouched. The translate, scale and rotate helpers all pass through here and share this check.
  Matrix m;
  GetTransform(&m);
  m.Multiply(matrix, order);
  if (!m.IsInvertible()) return SetStatus(InvalidParameter);
  m.GetElements(nativeGraphics->state.world);
  return Ok;
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  Matrix m(1, 0, 0, 1, dx, dy);
  return MultiplyTransform(&m, order);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  // A zero factor makes the product singular and returns InvalidParameter. Order matters once a
  // translation of 100 is in place: for a scale of 2, x = 10 maps to 120 when prepended and to 220
  // when appended.
  Matrix m(sx, 0, 0, sy, 0, 0);
  return MultiplyTransform(&m, order);
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order) {
  Matrix m;
  m.Rotate(angle);
  return MultiplyTransform(&m, order);
}

// Clip ---------------------------------------------------------------------------------

namespace {

// Converts the region to device space at the moment it is set, so later changes of the transform
// do not move the clip.
void SetDeviceClip(platform::GdipGraphics& g, const platform::RegionPtr& worldRegion, CombineMode mode) {
  REAL m[6];
  platform::WorldToDevice(g.state, m);
  platform::RegionPtr device = platform::TransformRegion(worldRegion, m);
  // A null clip means unlimited. Replacing it, or intersecting with it, gives just the new region;
  // other modes need an explicit infinite region as left operand, so that excluding a rectangle
  // leaves everything around it.
  if (mode == CombineModeReplace || !g.state.clip) {
    if (mode == CombineModeReplace || mode == CombineModeIntersect) {
      g.state.clip = device;
    } else {
      g.state.clip = platform::CombineRegions(platform::MakeInfiniteRegion(), device, mode);
    }
  } else {
    g.state.clip = platform::CombineRegions(g.state.clip, device, mode);
  }
  // An infinite result is stored as null again, the one form the "no clip" tests look for.
  if (g.state.clip && g.state.clip->kind == platform::GdipRegionNode::Kind::Infinite) g.state.clip.reset();
}

// Maps the device clip back into today's world coordinates. If the transform changed since the
// clip was set, the numbers differ from those passed to SetClip.
platform::RegionPtr WorldClip(const platform::GdipGraphics& g) {
  if (!g.state.clip) return platform::MakeInfiniteRegion();
  Matrix m;
  REAL e[6];
  platform::WorldToDevice(g.state, e);
  m.SetElements(e[0], e[1], e[2], e[3], e[4], e[5]);
  m.Invert();
  return platform::TransformRegion(g.state.clip, m.m);
}

}  // namespace

Status Graphics::SetClip(const Graphics* g, CombineMode mode) {
  if (g == nullptr) return SetStatus(InvalidParameter);
  // The other graphics' clip is already in device space.
  const platform::RegionPtr other = g->nativeGraphics->state.clip ? g->nativeGraphics->state.clip
                                                                   : platform::MakeInfiniteRegion();
  if (mode == CombineModeReplace || !nativeGraphics->state.clip) {
    // Replace is expressed as intersecting an infinite region with the other clip. No transform is
    // applied, so both graphics are taken to share one device space.
    nativeGraphics->state.clip = platform::CombineRegions(platform::MakeInfiniteRegion(), other,
                                                          mode == CombineModeReplace ? CombineModeIntersect : mode);
  } else {
    nativeGraphics->state.clip = platform::CombineRegions(nativeGraphics->state.clip, other, mode);
  }
  if (nativeGraphics->state.clip->kind == platform::GdipRegionNode::Kind::Infinite) nativeGraphics->state.clip.reset();
  return Ok;
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode) {
  SetDeviceClip(*nativeGraphics, platform::MakeRectRegion(rect), mode);
  return Ok;
}

Status Graphics::SetClip(const Rect& rect, CombineMode mode) { return SetClip(ToF(rect), mode); }

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode) {
  if (path == nullptr) return SetStatus(InvalidParameter);
  SetDeviceClip(*nativeGraphics, platform::MakePathRegion(*path), mode);
  return Ok;
}

Status Graphics::SetClip(const Region* region, CombineMode mode) {
  if (region == nullptr) return SetStatus(InvalidParameter);
  SetDeviceClip(*nativeGraphics, region->Node(), mode);
  return Ok;
}

Status Graphics::IntersectClip(const RectF& rect) { return SetClip(rect, CombineModeIntersect); }
Status Graphics::IntersectClip(const Rect& rect) { return SetClip(rect, CombineModeIntersect); }
Status Graphics::IntersectClip(const Region* region) { return SetClip(region, CombineModeIntersect); }
// With no clip set, this leaves everything except the given area drawable.
Status Graphics::ExcludeClip(const RectF& rect) { return SetClip(rect, CombineModeExclude); }
Status Graphics::ExcludeClip(const Rect& rect) { return SetClip(rect, CombineModeExclude); }
Status Graphics::ExcludeClip(const Region* region) { return SetClip(region, CombineModeExclude); }

Status Graphics::ResetClip() {
  nativeGraphics->state.clip.reset();
  return Ok;
}

Status Graphics::TranslateClip(REAL dx, REAL dy) {
  // Moving an unlimited clip changes nothing.
  if (!nativeGraphics->state.clip) return Ok;
  REAL m[6];
  platform::WorldToDevice(nativeGraphics->state, m);
  // The offset is in world units; move by its device length.
  const REAL d[6] = {1, 0, 0, 1, dx * m[0] + dy * m[2], dx * m[1] + dy * m[3]};
  // Only the linear part of the transform scales the offset; its translation must not count. With
  // a scale of 2, dx = 5 moves the stored clip by 10 pixels.
  nativeGraphics->state.clip = platform::TransformRegion(nativeGraphics->state.clip, d);
  return Ok;
}

Status Graphics::TranslateClip(INT dx, INT dy) { return TranslateClip(static_cast<REAL>(dx), static_cast<REAL>(dy)); }

Status Graphics::GetClip(Region* region) const {
  if (region == nullptr) return SetStatus(InvalidParameter);
  Region fresh(std::const_pointer_cast<platform::GdipRegionNode>(WorldClip(*nativeGraphics)));
  // Emptying the caller's region of limits first makes the intersection equal to the clip,
  // whatever the region held before.
  region->MakeInfinite();
  region->Intersect(&fresh);
  return Ok;
}

Status Graphics::GetClipBounds(RectF* rect) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  // The flag is required by RegionBounds but not passed on, so callers cannot tell an unlimited
  // clip from this result alone.
  bool infinite = false;
  *rect = platform::RegionBounds(*WorldClip(*nativeGraphics), &infinite);
  return Ok;
}

Status Graphics::GetClipBounds(Rect* rect) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  RectF f;
  // The integer result is rounded outward so that it covers the float bounds: X = 1.5 with a right
  // edge of 4.2 gives X = 1 and Width = 5 - 1 = 4. Rounding X and Width separately could cut off
  // the last column.
  GetClipBounds(&f);
  *rect = Rect(static_cast<INT>(std::floor(f.X)), static_cast<INT>(std::floor(f.Y)),
               static_cast<INT>(std::ceil(f.GetRight()) - std::floor(f.X)),
               static_cast<INT>(std::ceil(f.GetBottom()) - std::floor(f.Y)));
  return Ok;
}

namespace {

// The device area: the bitmap, or the DC's device size.
RectF DeviceBounds(const platform::GdipGraphics& g) {
  if (g.cr != nullptr) {
    // The size queries work on image surfaces, which is what a bitmap's context draws on.
    cairo_surface_t* s = cairo_get_target(g.cr);
    return RectF(0, 0, static_cast<REAL>(cairo_image_surface_get_width(s)),
                 static_cast<REAL>(cairo_image_surface_get_height(s)));
  }
  if (g.hdc != nullptr) {
    platform::gdi::DcDrawing d;
    if (platform::gdi::BeginDcDrawing(g.hdc, d)) {
      // The device area seen from the DC's logical origin: an offset of (10, 20) puts its top-left
      // corner at (-10, -20), matching the coordinates the clip is kept in.
      const RectF r(static_cast<REAL>(-d.logicalToDevice.x), static_cast<REAL>(-d.logicalToDevice.y),
                    static_cast<REAL>(d.deviceWidth), static_cast<REAL>(d.deviceHeight));
      // Every successful BeginDcDrawing needs this call, so it comes before the return.
      platform::gdi::EndDcDrawing(g.hdc);
      return r;
    }
  }
  // Without a usable target the area is empty, so the visibility tests for points answer FALSE.
  return RectF();
}

}  // namespace

Status Graphics::GetVisibleClipBounds(RectF* rect) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  // Intersects target and clip in device space first, then maps the result to world coordinates.
  // The target is finite, so the result is bounded even when no clip is set.
  platform::RegionPtr visible = platform::MakeRectRegion(DeviceBounds(*nativeGraphics));
  if (nativeGraphics->state.clip) {
    visible = platform::CombineRegions(visible, nativeGraphics->state.clip, CombineModeIntersect);
  }
  Matrix m;
  REAL e[6];
  platform::WorldToDevice(nativeGraphics->state, e);
  m.SetElements(e[0], e[1], e[2], e[3], e[4], e[5]);
  m.Invert();
  bool infinite = false;
  *rect = platform::RegionBounds(*platform::TransformRegion(visible, m.m), &infinite);
  return Ok;
}

Status Graphics::GetVisibleClipBounds(Rect* rect) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  RectF f;
  GetVisibleClipBounds(&f);
  *rect = Rect(static_cast<INT>(std::floor(f.X)), static_cast<INT>(std::floor(f.Y)),
               static_cast<INT>(std::ceil(f.GetRight()) - std::floor(f.X)),
               static_cast<INT>(std::ceil(f.GetBottom()) - std::floor(f.Y)));
  return Ok;
}

BOOL Graphics::IsClipEmpty() const {
  // No clip means unlimited, which is never empty.
  if (!nativeGraphics->state.clip) return FALSE;
  Region r(std::const_pointer_cast<platform::GdipRegionNode>(nativeGraphics->state.clip));
  return r.IsEmpty(this);
}

BOOL Graphics::IsVisibleClipEmpty() const {
  // Unlike IsClipEmpty, this also takes the target's area into account, so a clip lying wholly
  // outside the bitmap counts as empty.
  RectF r;
  GetVisibleClipBounds(&r);
  return r.IsEmptyArea();
}

BOOL Graphics::IsVisible(REAL x, REAL y) const {
  REAL e[6];
  platform::WorldToDevice(nativeGraphics->state, e);
  // Maps the point to device space, where both the target bounds and the clip are kept, so no
  // inverse is needed.
  const double dx = x * e[0] + y * e[2] + e[4], dy = x * e[1] + y * e[3] + e[5];
  if (!DeviceBounds(*nativeGraphics).Contains(static_cast<REAL>(dx), static_cast<REAL>(dy))) return FALSE;
  return !nativeGraphics->state.clip || platform::RegionContains(*nativeGraphics->state.clip, dx, dy);
}

BOOL Graphics::IsVisible(INT x, INT y) const {
  // Tests the centre of the unit square at (x, y), so rounding at its edge does not decide the
  // answer.
  return IsVisible(static_cast<REAL>(x) + 0.5f, static_cast<REAL>(y) + 0.5f);
}

BOOL Graphics::IsVisible(const RectF& rect) const {
  RectF visible;
  GetVisibleClipBounds(&visible);
  // Compares with the bounding box of the visible area, so TRUE can also come back for a rectangle
  // in a hole or corner of a complex clip. FALSE means there is no overlap.
  return visible.IntersectsWith(rect);
}

BOOL Graphics::IsVisible(const Rect& rect) const { return IsVisible(ToF(rect)); }

HDC Graphics::GetHDC() {
  // Only a graphics over a DC can hand one out; pictures have no DC here.
  if (nativeGraphics->hdc == nullptr) SetStatus(NotImplemented);
  // Hands out the very DC the graphics was built on, without locking or copying it.
  return nativeGraphics->hdc;
}

// Nothing to undo: GetHDC acquires nothing, and Scope opens and closes the DC around each drawing
// call by itself.
void Graphics::ReleaseHDC(HDC) {}

}  // namespace Gdiplus
