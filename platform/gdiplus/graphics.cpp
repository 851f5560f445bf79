// Graphics over a Bitmap (its Cairo surface) or a GDI device context.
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
#include "platform/gdiplus/gdiplus_internal.h"
#include "platform/gdiplus/text_internal.h"

namespace platform {

using namespace Gdiplus;

namespace {

double PageFactor(const GdipGraphicsState& s) {
  double unit = 1;
  switch (s.pageUnit) {
    case UnitPoint:
      unit = 96.0 / 72.0;
      break;
    case UnitInch:
      unit = 96.0;
      break;
    case UnitDocument:
      unit = 96.0 / 300.0;
      break;
    case UnitMillimeter:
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
  MultiplyElements(s.world, page, out);
}

bool ShiftsHalfPixel(PixelOffsetMode mode) {
  return mode != PixelOffsetModeHalf && mode != PixelOffsetModeHighQuality;
}

bool Antialiased(SmoothingMode mode) {
  return mode == SmoothingModeAntiAlias || mode == SmoothingModeAntiAlias8x8 || mode == SmoothingModeHighQuality;
}

cairo_filter_t FilterFor(InterpolationMode mode) {
  switch (mode) {
    case InterpolationModeNearestNeighbor:
      return CAIRO_FILTER_NEAREST;
    case InterpolationModeHighQuality:
    case InterpolationModeHighQualityBilinear:
    case InterpolationModeHighQualityBicubic:
    case InterpolationModeBicubic:
      return CAIRO_FILTER_GOOD;
    default:
      return CAIRO_FILTER_BILINEAR;
  }
}

enum class DrawKind { Shape, Picture, Text };

// Regions that union, subtract or exclude shapes are clipped by their pixel
// runs (GDI+ regions are aliased): the region is rasterised over the part of
// the target that can be drawn and every run of covered pixels becomes a
// rectangle of one clip path.
void ClipToRasterisedRegion(cairo_t* cr, const GdipRegionNode& region) {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  bool infinite = false;
  const RectF b = RegionBounds(region, &infinite);
  if (!infinite) {
    x1 = std::max<double>(x1, b.X);
    y1 = std::max<double>(y1, b.Y);
    x2 = std::min<double>(x2, b.GetRight());
    y2 = std::min<double>(y2, b.GetBottom());
  }
  const int ix = static_cast<int>(std::floor(x1)), iy = static_cast<int>(std::floor(y1));
  const int w = static_cast<int>(std::ceil(x2)) - ix, h = static_cast<int>(std::ceil(y2)) - iy;
  cairo_new_path(cr);
  if (w > 0 && h > 0 && static_cast<long long>(w) * h <= 64ll * 1024 * 1024) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* m = cairo_create(mask);
    cairo_translate(m, -ix, -iy);
    PaintRegion(m, region);
    cairo_destroy(m);
    cairo_surface_flush(mask);
    const BYTE* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < h; ++y) {
      const BYTE* row = data + static_cast<size_t>(y) * stride;
      int x = 0;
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
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
  cairo_set_antialias(cr, aa);
}

// One drawing call: context, clip, operator and transform set up; undone on
// destruction.
class Scope {
 public:
  Scope(GdipGraphics& g, DrawKind kind) : g_(g) {
    if (g.hdc != nullptr) {
      gdi::DcDrawing d;
      if (!gdi::BeginDcDrawing(g.hdc, d)) return;
      dcBegun_ = true;
      cr_ = d.cr;
    } else {
      cr_ = g.cr;
    }
    if (cr_ == nullptr) return;
    cairo_save(cr_);
    cairo_new_path(cr_);
    const GdipGraphicsState& s = g.state;
    if (s.clip) {
      if (RegionIsIntersectionChain(*s.clip)) {
        ClipToRegion(cr_, *s.clip);
      } else {
        ClipToRasterisedRegion(cr_, *s.clip);
      }
    }
    cairo_set_operator(cr_, s.compositing == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    if (kind == DrawKind::Shape) {
      cairo_set_antialias(cr_, Antialiased(s.smoothing) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
      if (ShiftsHalfPixel(s.pixelOffset)) {
        cairo_translate(cr_, 0.5, 0.5);
        shifted_ = true;
      }
    } else {
      cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
    }
    REAL m[6];
    WorldToDevice(s, m);
    const cairo_matrix_t cm = ToCairo(m);
    cairo_transform(cr_, &cm);
    ok_ = true;
  }

  ~Scope() {
    if (cr_ == nullptr) return;
    cairo_restore(cr_);
    if (dcBegun_) {
      gdi::EndDcDrawing(g_.hdc);
    } else {
      cairo_surface_flush(cairo_get_target(cr_));
    }
  }

  bool ok() const { return ok_; }
  cairo_t* cr() const { return cr_; }
  bool shifted() const { return shifted_; }

 private:
  GdipGraphics& g_;
  cairo_t* cr_ = nullptr;
  bool ok_ = false;
  bool dcBegun_ = false;
  bool shifted_ = false;
};

// Texels sit on pixels, as pictures do: undo the half-pixel shift of the
// shape for a texture's pattern.
void AlignTexture(const Scope& scope, const Gdiplus::Brush* brush, cairo_pattern_t* pattern) {
  if (!scope.shifted() || brush->GetType() != Gdiplus::BrushTypeTextureFill) return;
  double dx = 0.5, dy = 0.5;
  cairo_device_to_user_distance(scope.cr(), &dx, &dy);
  cairo_matrix_t shift, current, combined;
  cairo_matrix_init_translate(&shift, dx, dy);
  cairo_pattern_get_matrix(pattern, &current);
  cairo_matrix_multiply(&combined, &shift, &current);
  cairo_pattern_set_matrix(pattern, &combined);
}

PointF ToF(const Point& p) { return PointF(static_cast<REAL>(p.X), static_cast<REAL>(p.Y)); }
RectF ToF(const Rect& r) {
  return RectF(static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width), static_cast<REAL>(r.Height));
}

}  // namespace

}  // namespace platform

namespace Gdiplus {

using platform::DrawKind;
using platform::Scope;
using platform::ToF;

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
  if (image->Native()->pixelFormat == platform::PixelFormat8bppIndexed) {
    // GDI+ cannot draw into indexed pictures either.
    lastResult = OutOfMemory;
    return;
  }
  nativeGraphics->image = image;
  nativeGraphics->cr = cairo_create(image->Native()->Current());
}

Graphics::~Graphics() { delete nativeGraphics; }

Graphics* Graphics::FromHDC(HDC hdc) { return new (std::nothrow) Graphics(hdc); }
Graphics* Graphics::FromImage(Image* image) { return new (std::nothrow) Graphics(image); }

Status Graphics::SetStatus(Status status) const {
  if (status != Ok) lastResult = status;
  return status;
}

Status Graphics::GetLastStatus() const {
  const Status s = lastResult;
  lastResult = Ok;
  return s;
}

#define GRAPHICS_READY()                                                          \
  if (nativeGraphics->cr == nullptr && nativeGraphics->hdc == nullptr) {          \
    return SetStatus(InvalidParameter);                                           \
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
  if (contrast > 12) return SetStatus(InvalidParameter);
  nativeGraphics->state.textContrast = contrast;
  return Ok;
}
UINT Graphics::GetTextContrast() const { return nativeGraphics->state.textContrast; }

Status Graphics::SetPageUnit(Unit unit) {
  if (unit < UnitWorld || unit > UnitMillimeter || unit == UnitWorld) return SetStatus(InvalidParameter);
  nativeGraphics->state.pageUnit = unit;
  return Ok;
}
Unit Graphics::GetPageUnit() const { return nativeGraphics->state.pageUnit; }

Status Graphics::SetPageScale(REAL scale) {
  if (!(scale > 0) || scale > 1e9f) return SetStatus(InvalidParameter);
  nativeGraphics->state.pageScale = scale;
  return Ok;
}
REAL Graphics::GetPageScale() const { return nativeGraphics->state.pageScale; }

Status Graphics::SetRenderingOrigin(INT, INT) { return Ok; }

GraphicsState Graphics::Save() {
  const UINT id = nativeGraphics->nextStateId++;
  nativeGraphics->saved.emplace_back(id, nativeGraphics->state);
  return id;
}

Status Graphics::Restore(GraphicsState id) {
  auto& saved = nativeGraphics->saved;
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

GraphicsContainer Graphics::BeginContainer() { return Save(); }
Status Graphics::EndContainer(GraphicsContainer state) { return Restore(state); }

void Graphics::Flush(INT) {
  if (nativeGraphics->cr != nullptr) cairo_surface_flush(cairo_get_target(nativeGraphics->cr));
}

// Transform ------------------------------------------------------------------------

Status Graphics::SetTransform(const Matrix* matrix) {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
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
  std::memcpy(nativeGraphics->state.world, identity, sizeof(identity));
  return Ok;
}

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order) {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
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

void SetDeviceClip(platform::GdipGraphics& g, const platform::RegionPtr& worldRegion, CombineMode mode) {
  REAL m[6];
  platform::WorldToDevice(g.state, m);
  platform::RegionPtr device = platform::TransformRegion(worldRegion, m);
  if (mode == CombineModeReplace || !g.state.clip) {
    if (mode == CombineModeReplace || mode == CombineModeIntersect) {
      g.state.clip = device;
    } else {
      g.state.clip = platform::CombineRegions(platform::MakeInfiniteRegion(), device, mode);
    }
  } else {
    g.state.clip = platform::CombineRegions(g.state.clip, device, mode);
  }
  if (g.state.clip && g.state.clip->kind == platform::GdipRegionNode::Kind::Infinite) g.state.clip.reset();
}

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
Status Graphics::ExcludeClip(const RectF& rect) { return SetClip(rect, CombineModeExclude); }
Status Graphics::ExcludeClip(const Rect& rect) { return SetClip(rect, CombineModeExclude); }
Status Graphics::ExcludeClip(const Region* region) { return SetClip(region, CombineModeExclude); }

Status Graphics::ResetClip() {
  nativeGraphics->state.clip.reset();
  return Ok;
}

Status Graphics::TranslateClip(REAL dx, REAL dy) {
  if (!nativeGraphics->state.clip) return Ok;
  REAL m[6];
  platform::WorldToDevice(nativeGraphics->state, m);
  // The offset is in world units; move by its device length.
  const REAL d[6] = {1, 0, 0, 1, dx * m[0] + dy * m[2], dx * m[1] + dy * m[3]};
  nativeGraphics->state.clip = platform::TransformRegion(nativeGraphics->state.clip, d);
  return Ok;
}

Status Graphics::TranslateClip(INT dx, INT dy) { return TranslateClip(static_cast<REAL>(dx), static_cast<REAL>(dy)); }

Status Graphics::GetClip(Region* region) const {
  if (region == nullptr) return SetStatus(InvalidParameter);
  Region fresh(std::const_pointer_cast<platform::GdipRegionNode>(WorldClip(*nativeGraphics)));
  region->MakeInfinite();
  region->Intersect(&fresh);
  return Ok;
}

Status Graphics::GetClipBounds(RectF* rect) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  bool infinite = false;
  *rect = platform::RegionBounds(*WorldClip(*nativeGraphics), &infinite);
  return Ok;
}

Status Graphics::GetClipBounds(Rect* rect) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  RectF f;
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
    cairo_surface_t* s = cairo_get_target(g.cr);
    return RectF(0, 0, static_cast<REAL>(cairo_image_surface_get_width(s)),
                 static_cast<REAL>(cairo_image_surface_get_height(s)));
  }
  if (g.hdc != nullptr) {
    platform::gdi::DcDrawing d;
    if (platform::gdi::BeginDcDrawing(g.hdc, d)) {
      const RectF r(static_cast<REAL>(-d.logicalToDevice.x), static_cast<REAL>(-d.logicalToDevice.y),
                    static_cast<REAL>(d.deviceWidth), static_cast<REAL>(d.deviceHeight));
      platform::gdi::EndDcDrawing(g.hdc);
      return r;
    }
  }
  return RectF();
}

}  // namespace

Status Graphics::GetVisibleClipBounds(RectF* rect) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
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
  if (!nativeGraphics->state.clip) return FALSE;
  Region r(std::const_pointer_cast<platform::GdipRegionNode>(nativeGraphics->state.clip));
  return r.IsEmpty(this);
}

BOOL Graphics::IsVisibleClipEmpty() const {
  RectF r;
  GetVisibleClipBounds(&r);
  return r.IsEmptyArea();
}

BOOL Graphics::IsVisible(REAL x, REAL y) const {
  REAL e[6];
  platform::WorldToDevice(nativeGraphics->state, e);
  const double dx = x * e[0] + y * e[2] + e[4], dy = x * e[1] + y * e[3] + e[5];
  if (!DeviceBounds(*nativeGraphics).Contains(static_cast<REAL>(dx), static_cast<REAL>(dy))) return FALSE;
  return !nativeGraphics->state.clip || platform::RegionContains(*nativeGraphics->state.clip, dx, dy);
}

BOOL Graphics::IsVisible(INT x, INT y) const {
  return IsVisible(static_cast<REAL>(x) + 0.5f, static_cast<REAL>(y) + 0.5f);
}

BOOL Graphics::IsVisible(const RectF& rect) const {
  RectF visible;
  GetVisibleClipBounds(&visible);
  return visible.IntersectsWith(rect);
}

BOOL Graphics::IsVisible(const Rect& rect) const { return IsVisible(ToF(rect)); }

// Fills ------------------------------------------------------------------------------

namespace {

Status FillWith(platform::GdipGraphics& g, const Brush* brush, const std::vector<PointF>& pts,
                const std::vector<BYTE>& types, FillMode mode) {
  if (brush == nullptr) return InvalidParameter;
  cairo_pattern_t* pattern = platform::CreateBrushPattern(brush);
  if (pattern == nullptr) return InvalidParameter;
  {
    Scope scope(g, DrawKind::Shape);
    if (scope.ok()) {
      cairo_t* cr = scope.cr();
      platform::AppendPath(cr, pts, types);
      cairo_set_fill_rule(cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      platform::AlignTexture(scope, brush, pattern);
      cairo_set_source(cr, pattern);
      cairo_fill(cr);
    }
  }
  cairo_pattern_destroy(pattern);
  return Ok;
}

Status StrokeWith(platform::GdipGraphics& g, const Pen* pen, const std::vector<PointF>& pts,
                  const std::vector<BYTE>& types) {
  if (pen == nullptr) return InvalidParameter;
  cairo_pattern_t* pattern = platform::CreateBrushPattern(pen->BrushRef());
  if (pattern == nullptr) return InvalidParameter;
  {
    Scope scope(g, DrawKind::Shape);
    if (scope.ok()) {
      cairo_t* cr = scope.cr();
      platform::AppendPath(cr, pts, types);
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
  if (!scope.ok()) return SetStatus(InvalidParameter);
  cairo_t* cr = scope.cr();
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, color.GetR() / 255.0, color.GetG() / 255.0, color.GetB() / 255.0, color.GetA() / 255.0);
  cairo_paint(cr);
  return Ok;
}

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
  GraphicsPath path;
  for (INT i = 0; i < count; ++i) {
    // Negative sizes draw nothing, as in GDI+.
    if (rects[i].Width > 0 && rects[i].Height > 0) path.AddRectangle(rects[i]);
  }
  return SetStatus(FillWith(*nativeGraphics, brush, path.Points(), path.Types(), FillModeWinding));
}

Status Graphics::FillRectangles(const Brush* brush, const Rect* rects, INT count) {
  if (rects == nullptr || count <= 0) return SetStatus(InvalidParameter);
  std::vector<RectF> f;
  for (INT i = 0; i < count; ++i) f.push_back(ToF(rects[i]));
  return FillRectangles(brush, f.data(), count);
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& r) { return FillEllipse(brush, r.X, r.Y, r.Width, r.Height); }
Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h) {
  GRAPHICS_READY();
  if (brush == nullptr) return SetStatus(InvalidParameter);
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
  return SetStatus(FillWith(*nativeGraphics, brush, path->Points(), path->Types(), path->GetFillMode()));
}

Status Graphics::FillRegion(const Brush* brush, const Region* region) {
  GRAPHICS_READY();
  if (brush == nullptr || region == nullptr) return SetStatus(InvalidParameter);
  cairo_pattern_t* pattern = platform::CreateBrushPattern(brush);
  if (pattern == nullptr) return SetStatus(InvalidParameter);
  {
    Scope scope(*nativeGraphics, DrawKind::Picture);
    if (scope.ok()) {
      cairo_t* cr = scope.cr();
      cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
      platform::PaintRegion(cr, *region->Node());
      cairo_pattern_t* mask = cairo_pop_group(cr);
      cairo_set_source(cr, pattern);
      cairo_mask(cr, mask);
      cairo_pattern_destroy(mask);
    }
  }
  cairo_pattern_destroy(pattern);
  return Ok;
}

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
  return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2), static_cast<REAL>(y2));
}
Status Graphics::DrawLine(const Pen* pen, const Point& a, const Point& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }

Status Graphics::DrawLines(const Pen* pen, const PointF* pts, INT count) {
  GRAPHICS_READY();
  if (pen == nullptr || pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  GraphicsPath path;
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
  const REAL inset = pen->GetAlignment() == PenAlignmentInset && pen->GetWidth() > 1 ? pen->GetWidth() / 2 : 0;
  for (INT i = 0; i < count; ++i) {
    RectF r = rects[i];
    r.Inflate(-inset, -inset);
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
  if (pen->GetAlignment() == PenAlignmentInset && pen->GetWidth() > 1) {
    const REAL inset = pen->GetWidth() / 2;
    x += inset;
    y += inset;
    w -= 2 * inset;
    h -= 2 * inset;
  }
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
  if (path.AddBeziers(pts, count) != Ok) return SetStatus(InvalidParameter);
  return SetStatus(StrokeWith(*nativeGraphics, pen, path.Points(), path.Types()));
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* pts, INT count) {
  GRAPHICS_READY();
  if (pen == nullptr || pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  GraphicsPath path;
  path.AddLines(pts, count);
  path.CloseFigure();
  return SetStatus(StrokeWith(*nativeGraphics, pen, path.Points(), path.Types()));
}

Status Graphics::DrawPolygon(const Pen* pen, const Point* pts, INT count) {
  if (pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  std::vector<PointF> f;
  for (INT i = 0; i < count; ++i) f.push_back(ToF(pts[i]));
  return DrawPolygon(pen, f.data(), count);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
  GRAPHICS_READY();
  if (pen == nullptr || path == nullptr) return SetStatus(InvalidParameter);
  return SetStatus(StrokeWith(*nativeGraphics, pen, path->Points(), path->Types()));
}

// Images --------------------------------------------------------------------------------

namespace {

// Draws the source rectangle of the picture onto the parallelogram given by
// its upper-left, upper-right and lower-left corners (world space).
Status DrawPicture(platform::GdipGraphics& g, Image* image, const PointF* dest, RectF src,
                   const ImageAttributes* attributes) {
  if (image == nullptr || image->Native() == nullptr || image->Native()->Current() == nullptr) return InvalidParameter;
  platform::GdipImage& native = *image->Native();
  if (native.locked) return WrongState;
  if (src.Width == 0 || src.Height == 0) return Ok;
  // The pixels the source rectangle touches, kept inside the picture.
  const double sx0 = std::min(src.X, src.GetRight()), sx1 = std::max(src.X, src.GetRight());
  const double sy0 = std::min(src.Y, src.GetBottom()), sy1 = std::max(src.Y, src.GetBottom());
  const int ix0 = std::max(0, static_cast<int>(std::floor(sx0 + 1e-4)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(sy0 + 1e-4)));
  const int ix1 = std::min(native.Width(), static_cast<int>(std::ceil(sx1 - 1e-4)));
  const int iy1 = std::min(native.Height(), static_cast<int>(std::ceil(sy1 - 1e-4)));
  if (ix1 <= ix0 || iy1 <= iy0) return Ok;

  cairo_surface_t* picture;
  if (attributes != nullptr) {
    picture = platform::ApplyImageAttributes(native.Current(), ix0, iy0, ix1 - ix0, iy1 - iy0, *attributes->Native());
  } else {
    // A view of just the source pixels, so filtering never reads the
    // neighbouring cells of a picture strip or nine-grid.
    picture = cairo_surface_create_for_rectangle(native.Current(), ix0, iy0, ix1 - ix0, iy1 - iy0);
  }
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
  cairo_surface_destroy(picture);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, platform::FilterFor(g.state.interpolation));

  // Source space -> world space.
  cairo_matrix_t toWorld;
  const double xx = (dest[1].X - dest[0].X) / src.Width, yx = (dest[1].Y - dest[0].Y) / src.Width;
  const double xy = (dest[2].X - dest[0].X) / src.Height, yy = (dest[2].Y - dest[0].Y) / src.Height;
  cairo_matrix_init(&toWorld, xx, yx, xy, yy, dest[0].X - xx * src.X - xy * src.Y, dest[0].Y - yx * src.X - yy * src.Y);
  cairo_matrix_t toPattern = toWorld;
  if (cairo_matrix_invert(&toPattern) != CAIRO_STATUS_SUCCESS) {
    cairo_pattern_destroy(pattern);
    return Ok;
  }
  cairo_matrix_t offset;
  cairo_matrix_init_translate(&offset, -ix0, -iy0);
  cairo_matrix_t m;
  cairo_matrix_multiply(&m, &toPattern, &offset);
  cairo_pattern_set_matrix(pattern, &m);
  {
    Scope scope(g, DrawKind::Picture);
    if (scope.ok()) {
      cairo_t* cr = scope.cr();
      cairo_move_to(cr, dest[0].X, dest[0].Y);
      cairo_line_to(cr, dest[1].X, dest[1].Y);
      cairo_line_to(cr, dest[1].X + dest[2].X - dest[0].X, dest[1].Y + dest[2].Y - dest[0].Y);
      cairo_line_to(cr, dest[2].X, dest[2].Y);
      cairo_close_path(cr);
      cairo_set_source(cr, pattern);
      cairo_fill(cr);
    }
  }
  cairo_pattern_destroy(pattern);
  return Ok;
}

Status DrawPictureRect(platform::GdipGraphics& g, Image* image, const RectF& d, const RectF& src,
                       const ImageAttributes* attributes) {
  const PointF dest[3] = {PointF(d.X, d.Y), PointF(d.GetRight(), d.Y), PointF(d.X, d.GetBottom())};
  return DrawPicture(g, image, dest, src, attributes);
}

RectF WholeImage(Image* image) {
  if (image == nullptr || image->Native() == nullptr) return RectF();
  return RectF(0, 0, static_cast<REAL>(image->Native()->Width()), static_cast<REAL>(image->Native()->Height()));
}

}  // namespace

Status Graphics::DrawImage(Image* image, REAL x, REAL y) {
  const RectF whole = WholeImage(image);
  return DrawImage(image, RectF(x, y, whole.Width, whole.Height));
}
Status Graphics::DrawImage(Image* image, const PointF& p) { return DrawImage(image, p.X, p.Y); }
Status Graphics::DrawImage(Image* image, INT x, INT y) {
  return DrawImage(image, static_cast<REAL>(x), static_cast<REAL>(y));
}
Status Graphics::DrawImage(Image* image, const Point& p) { return DrawImage(image, p.X, p.Y); }

Status Graphics::DrawImage(Image* image, const RectF& rect) {
  GRAPHICS_READY();
  return SetStatus(DrawPictureRect(*nativeGraphics, image, rect, WholeImage(image), nullptr));
}
Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h) { return DrawImage(image, RectF(x, y, w, h)); }
Status Graphics::DrawImage(Image* image, const Rect& r) { return DrawImage(image, ToF(r)); }
Status Graphics::DrawImage(Image* image, INT x, INT y, INT w, INT h) { return DrawImage(image, Rect(x, y, w, h)); }

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL sx, REAL sy, REAL sw, REAL sh, Unit) {
  GRAPHICS_READY();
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
  if (pts == nullptr || count != 3) return SetStatus(count == 4 ? NotImplemented : InvalidParameter);
  return SetStatus(platform::DrawPicture(*nativeGraphics, image, pts, WholeImage(image), nullptr));
}

Status Graphics::DrawImage(Image* image, const Point* pts, INT count) {
  if (pts == nullptr || count != 3) return SetStatus(InvalidParameter);
  const PointF f[3] = {ToF(pts[0]), ToF(pts[1]), ToF(pts[2])};
  return DrawImage(image, f, 3);
}

Status Graphics::DrawImage(Image* image, const PointF* pts, INT count, REAL sx, REAL sy, REAL sw, REAL sh, Unit,
                           const ImageAttributes* attributes, void*, VOID*) {
  GRAPHICS_READY();
  if (pts == nullptr || count != 3) return SetStatus(InvalidParameter);
  return SetStatus(platform::DrawPicture(*nativeGraphics, image, pts, RectF(sx, sy, sw, sh), attributes));
}

// Text ---------------------------------------------------------------------------------

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush) {
  GRAPHICS_READY();
  if (string == nullptr || font == nullptr || brush == nullptr) return SetStatus(InvalidParameter);
  const std::u16string_view text = platform::TextOf(string, length);
  if (text.empty()) return Ok;
  cairo_pattern_t* pattern = platform::CreateBrushPattern(brush);
  if (pattern == nullptr) return SetStatus(InvalidParameter);
  const platform::TextRun run = platform::PrepareText(*font, format, layout, nativeGraphics->state.textHint);
  {
    Scope scope(*nativeGraphics, DrawKind::Text);
    if (scope.ok()) {
      cairo_t* cr = scope.cr();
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
  return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
  return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layout,
                               const StringFormat* format, RectF* box, INT* fitted, INT* lines) const {
  if (string == nullptr || font == nullptr || box == nullptr) return SetStatus(InvalidParameter);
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

HDC Graphics::GetHDC() {
  // Only a graphics over a DC can hand one out; pictures have no DC here.
  if (nativeGraphics->hdc == nullptr) SetStatus(NotImplemented);
  return nativeGraphics->hdc;
}

void Graphics::ReleaseHDC(HDC) {}

}  // namespace Gdiplus
