// Brushes and pens, and their Cairo sources.
#include <algorithm>
#include <cmath>

#include "platform/gdiplus/gdiplus_internal.h"

namespace Gdiplus {

Brush::~Brush() = default;

// Keeps only failures, so a later success doesn't wipe out an earlier error. The status is handed
// back so that a method can record and return it in one statement.
Status Brush::SetStatus(Status status) const {
  if (status != Ok) lastResult = status;
  return status;
}

// Reading clears the stored result: after one failure the first call reports it and the next
// returns Ok. Errors met in a constructor, which has no return value, come out here too.
Status Brush::GetLastStatus() const {
  const Status s = lastResult;
  lastResult = Ok;
  return s;
}

// SolidBrush --------------------------------------------------------------------

SolidBrush::SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), color_(color) {}
// The copy is allocated with new and belongs to the caller.
Brush* SolidBrush::Clone() const { return new SolidBrush(*this); }

Status SolidBrush::GetColor(Color* color) const {
  if (color == nullptr) return SetStatus(InvalidParameter);
  *color = color_;
  return Ok;
}

Status SolidBrush::SetColor(const Color& color) {
  color_ = color;
  return Ok;
}

// LinearGradientBrush -------------------------------------------------------------

LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2)
    : Brush(BrushTypeLinearGradient), start_(p1), end_(p2), colors_{c1, c2} {
  // The stored rectangle is the box around both points, whichever way the line runs: (10, 5) to
  // (2, 9) gives x 2, y 5, width 8, height 4. The direction survives only in start_ and end_.
  rect_ = RectF(std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::fabs(p2.X - p1.X), std::fabs(p2.Y - p1.Y));
  if (p1.X == p2.X && p1.Y == p2.Y) lastResult = OutOfMemory;  // as GDI+: a degenerate gradient
}

LinearGradientBrush::LinearGradientBrush(const Point& p1, const Point& p2, const Color& c1, const Color& c2)
    : LinearGradientBrush(PointF(static_cast<REAL>(p1.X), static_cast<REAL>(p1.Y)),
                          PointF(static_cast<REAL>(p2.X), static_cast<REAL>(p2.Y)), c1, c2) {}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, LinearGradientMode mode)
    : Brush(BrushTypeLinearGradient) {
  REAL angle = 0;
  // Each mode is turned into an angle in degrees, with y growing downwards: 90 runs from top to
  // bottom, 135 from the top right corner to the bottom left. Any other mode value runs from left
  // to right.
  switch (mode) {
    case LinearGradientModeVertical:
      angle = 90;
      break;
    case LinearGradientModeForwardDiagonal:
      angle = 45;
      break;
    case LinearGradientModeBackwardDiagonal:
      angle = 135;
      break;
    default:
      angle = 0;
      break;
  }
  InitFromRect(rect, c1, c2, angle);
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, LinearGradientMode mode)
    : LinearGradientBrush(RectF(static_cast<REAL>(rect.X), static_cast<REAL>(rect.Y), static_cast<REAL>(rect.Width),
                                static_cast<REAL>(rect.Height)),
                          c1, c2, mode) {}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, REAL angle, BOOL)
    : Brush(BrushTypeLinearGradient) {
  InitFromRect(rect, c1, c2, angle);
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, REAL angle, BOOL scalable)
    : LinearGradientBrush(RectF(static_cast<REAL>(rect.X), static_cast<REAL>(rect.Y), static_cast<REAL>(rect.Width),
                                static_cast<REAL>(rect.Height)),
                          c1, c2, angle, scalable) {}

// Finds the gradient line for a rectangle and an angle in degrees. The line passes through the
// centre and is just long enough to cover all four corners. For a 100 by 50 rectangle at (0, 0),
// 90 degrees gives (50, 0) to (50, 50), and 45 degrees gives (12.5, -12.5) to (87.5, 62.5), beyond
// the rectangle itself.
void LinearGradientBrush::InitFromRect(const RectF& rect, const Color& c1, const Color& c2, REAL angle) {
  rect_ = rect;
  colors_[0] = c1;
  colors_[1] = c2;
  // Both ends are set to the same point, which CreateBrushPattern recognises and answers with no
  // pattern.
  if (rect.Width == 0 || rect.Height == 0) {
    lastResult = OutOfMemory;  // as GDI+ for an empty rectangle
    start_ = end_ = PointF(rect.X, rect.Y);
    return;
  }
  // Project the corners on the direction: the first colour sits on the
  // corner that comes first, the second on the one that comes last.
  const double rad = angle * M_PI / 180.0;
  const double dx = std::cos(rad), dy = std::sin(rad);
  const PointF corners[4] = {PointF(rect.X, rect.Y), PointF(rect.GetRight(), rect.Y),
                             PointF(rect.X, rect.GetBottom()), PointF(rect.GetRight(), rect.GetBottom())};
  // Start values outside the range of the corners, so the first corner replaces both.
  double lo = 1e300, hi = -1e300;
  for (const PointF& c : corners) {
    // The dot product with the unit direction is the corner's distance along it. At 45 degrees the
    // corners of a 100 by 50 rectangle at (0, 0) give 0, 70.7, 35.4 and 106.1, so lo is 0 and hi
    // is 106.1.
    const double t = c.X * dx + c.Y * dy;
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  const double cx = rect.X + rect.Width / 2.0, cy = rect.Y + rect.Height / 2.0;
  // lo and hi are measured from the coordinate origin, so the centre's own distance is subtracted
  // to get steps from the centre. In the 45 degree case tc is 53.0, and the ends lie 53.0 to
  // either side.
  const double tc = cx * dx + cy * dy;
  start_ = PointF(static_cast<REAL>(cx + (lo - tc) * dx), static_cast<REAL>(cy + (lo - tc) * dy));
  end_ = PointF(static_cast<REAL>(cx + (hi - tc) * dx), static_cast<REAL>(cy + (hi - tc) * dy));
}

Brush* LinearGradientBrush::Clone() const { return new LinearGradientBrush(*this); }

Status LinearGradientBrush::SetLinearColors(const Color& c1, const Color& c2) {
  colors_[0] = c1;
  colors_[1] = c2;
  return Ok;
}

// The caller's array needs room for two colours.
Status LinearGradientBrush::GetLinearColors(Color* colors) const {
  if (colors == nullptr) return SetStatus(InvalidParameter);
  colors[0] = colors_[0];
  colors[1] = colors_[1];
  return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  *rect = rect_;
  return Ok;
}

// The casts cut towards zero: 2.9 becomes 2 and -1.5 becomes -1.
Status LinearGradientBrush::GetRectangle(Rect* rect) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  *rect = Rect(static_cast<INT>(rect_.X), static_cast<INT>(rect_.Y), static_cast<INT>(rect_.Width),
               static_cast<INT>(rect_.Height));
  return Ok;
}

Status LinearGradientBrush::SetGammaCorrection(BOOL use) {
  gamma_ = use;
  return Ok;
}

// Each factor says how far the colour has moved from the first to the second at its position: 0 is
// the first colour, 1 the second. The arrays are copied, so the caller may free them afterwards.
Status LinearGradientBrush::SetBlend(const REAL* factors, const REAL* positions, INT count) {
  if (factors == nullptr || positions == nullptr || count < 1) return SetStatus(InvalidParameter);
  // The ends are compared exactly, so a list of two or more must hold precisely 0 and 1 there. A
  // single entry may have any position.
  if (count > 1 && (positions[0] != 0.0f || positions[count - 1] != 1.0f)) return SetStatus(InvalidParameter);
  blendFactors_.assign(factors, factors + count);
  blendPositions_.assign(positions, positions + count);
  // A blend and preset colours exclude each other. CreateBrushPattern looks at the presets first,
  // so presets left here would hide the new blend.
  presetColors_.clear();
  presetPositions_.clear();
  return Ok;
}

// Preset colours take the place of the two end colours when the pattern is built, though
// GetLinearColors goes on returning the pair. A refused call leaves the earlier presets or blend
// as they were.
Status LinearGradientBrush::SetInterpolationColors(const Color* colors, const REAL* positions, INT count) {
  if (colors == nullptr || positions == nullptr || count < 2) return SetStatus(InvalidParameter);
  if (positions[0] != 0.0f || positions[count - 1] != 1.0f) return SetStatus(InvalidParameter);
  presetColors_.assign(colors, colors + count);
  presetPositions_.assign(positions, positions + count);
  blendFactors_.clear();
  blendPositions_.clear();
  return Ok;
}

// Rises from the first colour at position 0 to the share scale of the second at focus, then falls
// back. Focus 0.25 and scale 0.8 give factors 0, 0.8, 0 at positions 0, 0.25, 1.
Status LinearGradientBrush::SetBlendTriangularShape(REAL focus, REAL scale) {
  if (focus < 0 || focus > 1 || scale < 0 || scale > 1) return SetStatus(InvalidParameter);
  const REAL factors[3] = {0, scale, 0};
  const REAL positions[3] = {0, focus, 1};
  // With the peak on an end, two stops would share one position, so the empty side is dropped.
  // Here the last two entries remain: factors scale, 0 at positions 0, 1.
  if (focus == 0) return SetBlend(factors + 1, positions + 1, 2);
  if (focus == 1) {
    const REAL f2[2] = {0, scale};
    const REAL p2[2] = {0, 1};
    return SetBlend(f2, p2, 2);
  }
  return SetBlend(factors, positions, 3);
}

Status LinearGradientBrush::SetBlendBellShape(REAL focus, REAL scale) {
  if (focus < 0 || focus > 1 || scale < 0 || scale > 1) return SetStatus(InvalidParameter);
  // A sampled normal-distribution bell around the focus.
  constexpr int kSamples = 17;
  REAL factors[kSamples];
  REAL positions[kSamples];
  for (int i = 0; i < kSamples; ++i) {
    const double p = static_cast<double>(i) / (kSamples - 1);
    // Each side of the focus is stretched by its own length, so z runs from -2 to 2 across the
    // gradient even when the focus is off centre. The lower bound keeps the division defined when
    // a side has no length: with focus 1 the last sample would otherwise be 0 / 0.
    const double spread = p < focus ? std::max<double>(focus, 1e-3) : std::max<double>(1 - focus, 1e-3);
    const double z = (p - focus) / spread * 2.0;
    positions[i] = static_cast<REAL>(p);
    // With focus 0.5 and scale 1, the sample at 0.25 has z = -1 and factor 0.37, and the one at
    // 0.5 has the full 1. The ends get exp(-4), about 0.018, so they keep a trace of the second
    // colour.
    factors[i] = static_cast<REAL>(scale * std::exp(-z * z));
  }
  // SetBlend tests the end positions for exactly 0 and 1.
  positions[0] = 0;
  positions[kSamples - 1] = 1;
  return SetBlend(factors, positions, kSamples);
}

Status LinearGradientBrush::SetWrapMode(WrapMode wrap) {
  // Clamp is refused for gradients, while TextureBrush accepts it. CreateBrushPattern therefore
  // has only tiling and the flipped modes to tell apart.
  if (wrap == WrapModeClamp || wrap > WrapModeClamp) return SetStatus(InvalidParameter);
  wrap_ = wrap;
  return Ok;
}

// The six elements are passed on one by one, and the matrix's own status is returned without being
// recorded in lastResult.
Status LinearGradientBrush::SetTransform(const Matrix* matrix) {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
  return transform_.matrix.SetElements(matrix->m[0], matrix->m[1], matrix->m[2], matrix->m[3], matrix->m[4],
                                       matrix->m[5]);
}

Status LinearGradientBrush::GetTransform(Matrix* matrix) const {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
  const REAL* t = transform_.matrix.m;
  return matrix->SetElements(t[0], t[1], t[2], t[3], t[4], t[5]);
}

Status LinearGradientBrush::ResetTransform() { return transform_.matrix.Reset(); }

Status LinearGradientBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  return transform_.matrix.Translate(dx, dy, order);
}

Status LinearGradientBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  return transform_.matrix.Scale(sx, sy, order);
}

Status LinearGradientBrush::RotateTransform(REAL angle, MatrixOrder order) { return transform_.matrix.Rotate(angle, order); }

// TextureBrush ----------------------------------------------------------------------

void TextureBrush::Init(Image* image, WrapMode wrapMode, const RectF* src, ImageAttributes* attributes) {
  wrap_ = wrapMode;
  // Leaving early keeps image_ unset, so GetImage returns null and CreateBrushPattern makes no
  // pattern. The error itself is found through GetLastStatus.
  if (image == nullptr || image->Native() == nullptr || image->Native()->Current() == nullptr) {
    lastResult = InvalidParameter;
    return;
  }
  platform::GdipImage& native = *image->Native();
  int x = 0, y = 0, w = native.Width(), h = native.Height();
  if (src != nullptr) {
    // The corner is rounded down and the size to the nearest whole pixel: x 1.7 with width 3.6
    // becomes x 1, width 4. A width below 0.5 becomes 0 and is refused below.
    x = static_cast<int>(std::floor(src->X));
    y = static_cast<int>(std::floor(src->Y));
    w = static_cast<int>(std::lround(src->Width));
    h = static_cast<int>(std::lround(src->Height));
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > native.Width() || y + h > native.Height()) {
      lastResult = OutOfMemory;  // GDI+'s answer for a source outside the picture
      return;
    }
  }
  cairo_surface_t* tile;
  if (attributes != nullptr) {
    tile = platform::ApplyImageAttributes(native.Current(), x, y, w, h, *attributes->Native());
  } else {
    // The brush gets its own copy of the pixels, so drawing on the picture later doesn't change
    // the brush.
    tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(tile);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The picture is shifted so that its pixel (x, y) lands on the tile's (0, 0). The tile's size
    // cuts off the rest.
    cairo_set_source_surface(cr, native.Current(), -x, -y);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  // The 1 by 1 bitmap is only a shell: its native image is deleted first, as nothing else here
  // would free it, and then replaced by one made from the tile.
  auto* bitmap = new Bitmap(1, 1);
  delete bitmap->nativeImage;
  bitmap->nativeImage = platform::NewImageFromSurface(tile, PixelFormat32bppARGB, ImageFormatMemoryBMP);
  image_.reset(bitmap);
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode) : Brush(BrushTypeTextureFill) {
  Init(image, wrapMode, nullptr, nullptr);
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, const RectF& r) : Brush(BrushTypeTextureFill) {
  Init(image, wrapMode, &r, nullptr);
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, const Rect& r) : Brush(BrushTypeTextureFill) {
  const RectF rf(static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width),
                 static_cast<REAL>(r.Height));
  Init(image, wrapMode, &rf, nullptr);
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, REAL x, REAL y, REAL w, REAL h)
    : Brush(BrushTypeTextureFill) {
  const RectF rf(x, y, w, h);
  Init(image, wrapMode, &rf, nullptr);
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, INT x, INT y, INT w, INT h)
    : Brush(BrushTypeTextureFill) {
  const RectF rf(static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(w), static_cast<REAL>(h));
  Init(image, wrapMode, &rf, nullptr);
}

TextureBrush::TextureBrush(Image* image, const RectF& r, ImageAttributes* attributes) : Brush(BrushTypeTextureFill) {
  // These constructors take no wrap mode, so the texture tiles until SetWrapMode is called.
  Init(image, WrapModeTile, &r, attributes);
}

TextureBrush::TextureBrush(Image* image, const Rect& r, ImageAttributes* attributes) : Brush(BrushTypeTextureFill) {
  const RectF rf(static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width),
                 static_cast<REAL>(r.Height));
  Init(image, WrapModeTile, &rf, attributes);
}

TextureBrush::TextureBrush(const TextureBrush& other) = default;
TextureBrush::~TextureBrush() = default;

Brush* TextureBrush::Clone() const { return new TextureBrush(*this); }
// Returns a clone that the caller must delete, or null when Init failed.
Image* TextureBrush::GetImage() const { return image_ ? image_->Clone() : nullptr; }

Status TextureBrush::SetWrapMode(WrapMode wrap) {
  if (wrap > WrapModeClamp) return SetStatus(InvalidParameter);
  wrap_ = wrap;
  return Ok;
}

Status TextureBrush::SetTransform(const Matrix* matrix) {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
  return transform_.matrix.SetElements(matrix->m[0], matrix->m[1], matrix->m[2], matrix->m[3], matrix->m[4],
                                       matrix->m[5]);
}

Status TextureBrush::GetTransform(Matrix* matrix) const {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
  const REAL* t = transform_.matrix.m;
  return matrix->SetElements(t[0], t[1], t[2], t[3], t[4], t[5]);
}

Status TextureBrush::ResetTransform() { return transform_.matrix.Reset(); }

Status TextureBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  return transform_.matrix.Translate(dx, dy, order);
}

Status TextureBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  return transform_.matrix.Scale(sx, sy, order);
}

Status TextureBrush::RotateTransform(REAL angle, MatrixOrder order) { return transform_.matrix.Rotate(angle, order); }

// Pen -------------------------------------------------------------------------------

Pen::Pen(const Color& color, REAL width) : brush_(new SolidBrush(color)), width_(width) {}

// A pen has a brush from construction on, even when given null. GetColor, GetBrush, GetPenType and
// the copy constructor use brush_ without a check and depend on that.
Pen::Pen(const Brush* brush, REAL width) : width_(width) {
  if (brush == nullptr) {
    brush_.reset(new SolidBrush(Color()));
    lastResult = InvalidParameter;
  } else {
    // The pen holds a clone, so the caller may change or delete its own brush afterwards.
    brush_.reset(brush->Clone());
  }
}

// The brush is cloned, so recolouring one pen leaves the other alone. The members are listed by
// hand: a new field must be added here or copies and Clone lose it. lastResult is left out, so an
// error pending on the source isn't carried over.
Pen::Pen(const Pen& other)
    : brush_(other.brush_->Clone()),
      width_(other.width_),
      alignment_(other.alignment_),
      dashStyle_(other.dashStyle_),
      dashPattern_(other.dashPattern_),
      dashOffset_(other.dashOffset_),
      dashCap_(other.dashCap_),
      startCap_(other.startCap_),
      endCap_(other.endCap_),
      lineJoin_(other.lineJoin_),
      miterLimit_(other.miterLimit_) {}

Pen::~Pen() = default;
Pen* Pen::Clone() const { return new Pen(*this); }

Status Pen::SetStatus(Status status) const {
  if (status != Ok) lastResult = status;
  return status;
}

Status Pen::GetLastStatus() const {
  const Status s = lastResult;
  lastResult = Ok;
  return s;
}

Status Pen::SetWidth(REAL width) {
  width_ = width;
  return Ok;
}

// Replaces the whole brush, so a pen that had a gradient or texture becomes a solid one.
Status Pen::SetColor(const Color& color) {
  brush_.reset(new SolidBrush(color));
  return Ok;
}

Status Pen::GetColor(Color* color) const {
  if (color == nullptr) return SetStatus(InvalidParameter);
  // Only a solid brush has a single colour to report. The test also makes the cast below valid.
  if (brush_->GetType() != BrushTypeSolidColor) return SetStatus(WrongState);
  return static_cast<const SolidBrush*>(brush_.get())->GetColor(color);
}

Status Pen::SetBrush(const Brush* brush) {
  if (brush == nullptr) return SetStatus(InvalidParameter);
  brush_.reset(brush->Clone());
  return Ok;
}

Brush* Pen::GetBrush() const { return brush_->Clone(); }

PenType Pen::GetPenType() const {
  switch (brush_->GetType()) {
    case BrushTypeSolidColor:
      return PenTypeSolidColor;
    case BrushTypeTextureFill:
      return PenTypeTextureFill;
    case BrushTypeLinearGradient:
      return PenTypeLinearGradient;
    default:
      return PenTypeUnknown;
  }
}

Status Pen::SetAlignment(PenAlignment alignment) {
  alignment_ = alignment;
  return Ok;
}

Status Pen::SetDashStyle(DashStyle style) {
  if (style < DashStyleSolid || style > DashStyleCustom) return SetStatus(InvalidParameter);
  dashStyle_ = style;
  return Ok;
}

// The values are lengths in pen widths, dash and gap in turn.
Status Pen::SetDashPattern(const REAL* dashes, INT count) {
  if (dashes == nullptr || count <= 0) return SetStatus(InvalidParameter);
  for (INT i = 0; i < count; ++i) {
    // Written as a negation so that NaN is refused as well as zero and negative lengths. All
    // entries are checked before anything is stored, so a bad list leaves the old pattern and
    // style in place.
    if (!(dashes[i] > 0)) return SetStatus(InvalidParameter);
  }
  dashPattern_.assign(dashes, dashes + count);
  // EffectiveDashes reads dashPattern_ only under the custom style, so the new pattern would have
  // no effect without this.
  dashStyle_ = DashStyleCustom;
  return Ok;
}

// Counted in pen widths like the dashes: ApplyPenStyle turns an offset of 1.5 on a pen 4 wide into
// 6 units.
Status Pen::SetDashOffset(REAL offset) {
  dashOffset_ = offset;
  return Ok;
}

Status Pen::SetDashCap(DashCap cap) {
  dashCap_ = cap;
  return Ok;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap) {
  startCap_ = startCap;
  endCap_ = endCap;
  dashCap_ = dashCap;
  return Ok;
}

Status Pen::SetStartCap(LineCap cap) {
  startCap_ = cap;
  return Ok;
}

Status Pen::SetEndCap(LineCap cap) {
  endCap_ = cap;
  return Ok;
}

Status Pen::SetLineJoin(LineJoin join) {
  lineJoin_ = join;
  return Ok;
}

Status Pen::SetMiterLimit(REAL limit) {
  // A mitre is never shorter than the line is wide, so smaller limits are raised to 1.
  miterLimit_ = std::max(limit, 1.0f);
  return Ok;
}

// Dash and gap lengths in turn, in multiples of the pen width; an empty list means a solid line.
// On a pen 2 wide, the dash-dot style's 3, 1, 1, 1 is drawn as 6 on, 2 off, 2 on, 2 off.
std::vector<REAL> Pen::EffectiveDashes() const {
  switch (dashStyle_) {
    case DashStyleDash:
      return {3, 1};
    case DashStyleDot:
      return {1, 1};
    case DashStyleDashDot:
      return {3, 1, 1, 1};
    case DashStyleDashDotDot:
      return {3, 1, 1, 1, 1, 1};
    case DashStyleCustom:
      return dashPattern_;
    default:
      return {};
  }
}

}  // namespace Gdiplus

namespace platform {

namespace {

// Cairo takes each channel as 0 to 1, with the colour not multiplied by alpha.
void AddStop(cairo_pattern_t* p, double offset, const Gdiplus::Color& c) {
  cairo_pattern_add_color_stop_rgba(p, offset, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0,
                                    c.GetA() / 255.0);
}

// Mixes all four channels, alpha included: t = 0 gives a and t = 1 gives b. The difference is
// computed as int, so falling channels work too: 200 to 100 at 0.25 gives 175.
Gdiplus::Color Lerp(const Gdiplus::Color& a, const Gdiplus::Color& b, double t) {
  auto mix = [t](BYTE x, BYTE y) { return static_cast<BYTE>(std::lround(x + (y - x) * t)); };
  return Gdiplus::Color(mix(a.GetA(), b.GetA()), mix(a.GetR(), b.GetR()), mix(a.GetG(), b.GetG()),
                        mix(a.GetB(), b.GetB()));
}

// Cairo's pattern matrix leads from user space to the pattern, the opposite of the brush's
// transform, so the inverse is set. With a brush scaled by 2, user x 10 reads pattern x 5. A
// transform that can't be inverted is ignored and the pattern stays untransformed.
void SetPatternTransform(cairo_pattern_t* pattern, const REAL* brushToWorld) {
  cairo_matrix_t m = ToCairo(brushToWorld);
  if (cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS) cairo_pattern_set_matrix(pattern, &m);
}

}  // namespace

// Returns a new pattern that the caller must destroy. Null means there is nothing to paint with:
// no brush, a gradient without length, a texture without an image or a brush type not handled
// here. Callers have to check for it.
cairo_pattern_t* CreateBrushPattern(const Gdiplus::Brush* brush) {
  if (brush == nullptr) return nullptr;
  switch (brush->GetType()) {
    case Gdiplus::BrushTypeSolidColor: {
      Gdiplus::Color c;
      static_cast<const Gdiplus::SolidBrush*>(brush)->GetColor(&c);
      return cairo_pattern_create_rgba(c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0, c.GetA() / 255.0);
    }
    case Gdiplus::BrushTypeLinearGradient: {
      const auto* lg = static_cast<const Gdiplus::LinearGradientBrush*>(brush);
      const PointF s = lg->StartPoint(), e = lg->EndPoint();
      if (s.X == e.X && s.Y == e.Y) return nullptr;
      cairo_pattern_t* p = cairo_pattern_create_linear(s.X, s.Y, e.X, e.Y);
      Gdiplus::Color colors[2];
      lg->GetLinearColors(colors);
      // Presets come first, then the blend, then the plain pair of colours. The setters clear each
      // other's lists, so at most one of the first two is filled.
      if (!lg->PresetColors().empty()) {
        for (size_t i = 0; i < lg->PresetColors().size(); ++i) {
          AddStop(p, lg->PresetPositions()[i], lg->PresetColors()[i]);
        }
      } else if (!lg->BlendFactors().empty()) {
        for (size_t i = 0; i < lg->BlendFactors().size(); ++i) {
          // The blend is turned into ready colours at its stops, and Cairo interpolates between
          // them.
          AddStop(p, lg->BlendPositions()[i], Lerp(colors[0], colors[1], lg->BlendFactors()[i]));
        }
      } else {
        AddStop(p, 0, colors[0]);
        AddStop(p, 1, colors[1]);
      }
      // Cairo has one mode for continuing past the ends of the line, so every flipped mode becomes
      // a reflection.
      cairo_pattern_set_extend(p,
                               lg->GetWrapMode() == Gdiplus::WrapModeTile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_REFLECT);
      SetPatternTransform(p, lg->TransformElements());
      return p;
    }
    case Gdiplus::BrushTypeTextureFill: {
      const auto* tb = static_cast<const Gdiplus::TextureBrush*>(brush);
      Gdiplus::Image* image = tb->GetImage();
      if (image == nullptr) return nullptr;
      cairo_pattern_t* p = cairo_pattern_create_for_surface(image->Native()->Current());
      delete image;  // the pattern keeps its own reference on the surface
      switch (tb->GetWrapMode()) {
        case Gdiplus::WrapModeClamp:
          // Outside the picture the pattern is transparent, so a clamped texture appears once.
          cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
          break;
        case Gdiplus::WrapModeTile:
          cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
          break;
        default:
          cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
          break;
      }
      // Takes the nearest texture pixel without smoothing, so an enlarged texture shows hard-edged
      // pixels.
      cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
      SetPatternTransform(p, tb->TransformElements());
      return p;
    }
    default:
      return nullptr;
  }
}

// Sets the width, cap, join, mitre limit and dashes on cr; the colour comes from
// CreateBrushPattern. The transform used for the stroke must already be in place, because the
// minimum width is worked out from it.
void ApplyPenStyle(cairo_t* cr, const Gdiplus::Pen& pen) {
  // A pen narrower than one device pixel still draws one pixel wide.
  double width = pen.GetWidth();
  double ux = 1, uy = 0;
  // Turns a step of one device pixel into user units. Under a scale of 4 it is 0.25 long, so a pen
  // 0.1 wide is widened to 0.25. A width of 0 also becomes one pixel.
  cairo_device_to_user_distance(cr, &ux, &uy);
  const double onePixel = std::hypot(ux, uy);
  if (width < onePixel) width = onePixel;
  cairo_set_line_width(cr, width);
  auto capOf = [](Gdiplus::LineCap c) {
    switch (c & 0xFF) {
      case Gdiplus::LineCapSquare:
      case Gdiplus::LineCapSquareAnchor:
        return CAIRO_LINE_CAP_SQUARE;
      case Gdiplus::LineCapRound:
      case Gdiplus::LineCapRoundAnchor:
        return CAIRO_LINE_CAP_ROUND;
      default:
        return CAIRO_LINE_CAP_BUTT;
    }
  };
  // Cairo keeps a single cap for both ends of a line and for its dashes; the start cap supplies
  // it.
  cairo_set_line_cap(cr, capOf(pen.GetStartCap()));
  switch (pen.GetLineJoin()) {
    case Gdiplus::LineJoinBevel:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
      break;
    case Gdiplus::LineJoinRound:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      break;
    default:
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
      break;
  }
  cairo_set_miter_limit(cr, pen.GetMiterLimit());
  const std::vector<REAL> dashes = pen.EffectiveDashes();
  if (!dashes.empty()) {
    std::vector<double> scaled;
    // Uses the width after the one-pixel minimum, so the dashes of a very thin pen grow with its
    // line.
    for (REAL d : dashes) scaled.push_back(d * width);
    cairo_set_dash(cr, scaled.data(), static_cast<int>(scaled.size()), pen.GetDashOffset() * width);
  } else {
    // Dashes stay set on a Cairo context, so a solid pen has to clear those of the pen used before
    // it.
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

}  // namespace platform
