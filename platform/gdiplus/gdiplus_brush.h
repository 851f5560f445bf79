// GDI+ brushes and pens. Part of namespace Gdiplus (include gdiplus.h).
#pragma once

#include <memory>
#include <vector>

#include "platform/gdiplus/gdiplus_types.h"

namespace platform {

// A brush's own transform. Matrix does not copy, as in GDI+, but a brush
// does (Clone), so the elements travel with it here.
struct BrushTransform {
  BrushTransform() = default;
  // Matrix has no copy constructor to call, so the member starts out default-constructed and is
  // then overwritten.
  BrushTransform(const BrushTransform& other) { CopyFrom(other); }
  BrushTransform& operator=(const BrushTransform& other) {
    CopyFrom(other);
    return *this;
  }

  Gdiplus::Matrix matrix;

 private:
  // Copies the six elements in the order SetElements takes them: the 2 x 2 part first, then the
  // offsets. The identity is 1, 0, 0, 1, 0, 0.
  void CopyFrom(const BrushTransform& other) {
    const Gdiplus::REAL* t = other.matrix.m;
    matrix.SetElements(t[0], t[1], t[2], t[3], t[4], t[5]);
  }
};

}  // namespace platform

namespace Gdiplus {

// Pointers and a shared_ptr are all this header needs of Image and ImageAttributes, so
// declarations do and the image header stays out.
class Image;
class ImageAttributes;
class Graphics;

// Base of the brushes. Copying is protected, so code holding a Brush pointer duplicates it through
// Clone, which keeps the derived type instead of slicing it.
class Brush {
 public:
  // Virtual because Pen owns its brush through a base pointer and deletes it that way.
  virtual ~Brush();
  virtual Brush* Clone() const = 0;
  BrushType GetType() const { return type_; }
  Status GetLastStatus() const;

 protected:
  // Each derived class passes its own type here; no setter changes it later.
  explicit Brush(BrushType type) : type_(type) {}
  Brush(const Brush&) = default;
  Brush& operator=(const Brush&) = default;
  Status SetStatus(Status status) const;

  BrushType type_;
  // Mutable so that const methods, getters included, can record a failure through SetStatus. The
  // defaulted copy carries the value along.
  mutable Status lastResult = Ok;
};

class SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color);
  Brush* Clone() const override;
  Status GetColor(Color* color) const;
  Status SetColor(const Color& color);

 private:
  Color color_;
};

// A gradient along the line from start_ to end_, repeated according to wrap_. Colours between the
// ends follow either blend factors applied to two colours or a list of preset colours, each list
// paired with positions.
class LinearGradientBrush : public Brush {
 public:
  LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1, const Color& color2);
  LinearGradientBrush(const Point& point1, const Point& point2, const Color& color1, const Color& color2);
  LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
  LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
  // The gradient runs at `angle` degrees (clockwise from the x axis) across
  // the rectangle, from the corner where it starts to the opposite one.
  LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
                      BOOL isAngleScalable = FALSE);
  LinearGradientBrush(const Rect& rect, const Color& color1, const Color& color2, REAL angle,
                      BOOL isAngleScalable = FALSE);
  Brush* Clone() const override;

  Status SetLinearColors(const Color& color1, const Color& color2);
  // Takes no count: the caller must supply room for two colours.
  Status GetLinearColors(Color* colors) const;
  Status GetRectangle(RectF* rect) const;
  Status GetRectangle(Rect* rect) const;
  Status SetGammaCorrection(BOOL useGammaCorrection);
  BOOL GetGammaCorrection() const { return gamma_; }
  // Blend factors: at position p (0..1 along the gradient) the colour is
  // color1 + factor * (color2 - color1).
  Status SetBlend(const REAL* blendFactors, const REAL* blendPositions, INT count);
  INT GetBlendCount() const { return static_cast<INT>(blendFactors_.size()); }
  // Each colour belongs to the position with the same index, so both arrays must hold count
  // entries.
  Status SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, INT count);
  INT GetInterpolationColorCount() const { return static_cast<INT>(presetColors_.size()); }
  Status SetBlendBellShape(REAL focus, REAL scale = 1.0f);
  Status SetBlendTriangularShape(REAL focus, REAL scale = 1.0f);
  // Tile (the default), TileFlipX/Y/XY; Clamp is not allowed, as in GDI+.
  Status SetWrapMode(WrapMode wrapMode);
  WrapMode GetWrapMode() const { return wrap_; }
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  // Prepend applies the new step before the existing transform. On a brush already scaled by 2,
  // translating by 10 moves the origin to 20; with MatrixOrderAppend it moves to 10.
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

  // Internal: start and end of the gradient line, in brush space.
  PointF StartPoint() const { return start_; }
  PointF EndPoint() const { return end_; }
  // Factor i belongs to position i. A factor of 0.25 between channel values 40 and 200 gives 40 +
  // 0.25 * 160 = 80.
  const std::vector<REAL>& BlendFactors() const { return blendFactors_; }
  const std::vector<REAL>& BlendPositions() const { return blendPositions_; }
  const std::vector<Color>& PresetColors() const { return presetColors_; }
  const std::vector<REAL>& PresetPositions() const { return presetPositions_; }
  // Points into the brush itself, so it is valid only while the brush lives and shows later
  // transform changes.
  const REAL* TransformElements() const { return transform_.matrix.m; }

 private:
  void InitFromRect(const RectF& rect, const Color& c1, const Color& c2, REAL angle);

  PointF start_;
  PointF end_;
  RectF rect_;
  Color colors_[2];
  WrapMode wrap_ = WrapModeTile;
  BOOL gamma_ = FALSE;
  // These two lists describe one curve and must keep equal lengths; the same holds for the preset
  // colours and their positions.
  std::vector<REAL> blendFactors_;
  std::vector<REAL> blendPositions_;
  std::vector<Color> presetColors_;
  std::vector<REAL> presetPositions_;
  platform::BrushTransform transform_;
};

// Fills with a picture, repeated according to wrap_ and placed by its own transform. The
// rectangles given to the constructors choose the part of the picture to use.
class TextureBrush : public Brush {
 public:
  explicit TextureBrush(Image* image, WrapMode wrapMode = WrapModeTile);
  TextureBrush(Image* image, WrapMode wrapMode, const RectF& dstRect);
  TextureBrush(Image* image, WrapMode wrapMode, const Rect& dstRect);
  TextureBrush(Image* image, WrapMode wrapMode, REAL dstX, REAL dstY, REAL dstWidth, REAL dstHeight);
  TextureBrush(Image* image, WrapMode wrapMode, INT dstX, INT dstY, INT dstWidth, INT dstHeight);
  // The forms with attributes take no wrap mode.
  TextureBrush(Image* image, const RectF& dstRect, ImageAttributes* imageAttributes = nullptr);
  TextureBrush(Image* image, const Rect& dstRect, ImageAttributes* imageAttributes = nullptr);
  ~TextureBrush() override;
  Brush* Clone() const override;

  // The brush's own copy of the (cropped) picture.
  Image* GetImage() const;
  Status SetWrapMode(WrapMode wrapMode);
  WrapMode GetWrapMode() const { return wrap_; }
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

  const REAL* TransformElements() const { return transform_.matrix.m; }

 private:
  // Private, so copies from outside go through Clone.
  TextureBrush(const TextureBrush& other);
  void Init(Image* image, WrapMode wrapMode, const RectF* src, ImageAttributes* attributes);

  std::shared_ptr<Image> image_;
  WrapMode wrap_ = WrapModeTile;
  platform::BrushTransform transform_;
};

// Line settings together with the brush that colours the line. The pen is the sole owner of that
// brush, which is why copying needs its own constructor and assignment is deleted.
class Pen {
 public:
  // Not explicit, so a Color converts to a Pen where one is expected.
  Pen(const Color& color, REAL width = 1.0f);
  Pen(const Brush* brush, REAL width = 1.0f);
  Pen(const Pen& other);
  Pen& operator=(const Pen&) = delete;
  ~Pen();
  Pen* Clone() const;

  Status SetWidth(REAL width);
  REAL GetWidth() const { return width_; }
  Status SetColor(const Color& color);
  Status GetColor(Color* color) const;
  Status SetBrush(const Brush* brush);
  // A copy of the pen's brush; the caller deletes it.
  Brush* GetBrush() const;
  PenType GetPenType() const;
  Status SetAlignment(PenAlignment alignment);
  PenAlignment GetAlignment() const { return alignment_; }
  Status SetDashStyle(DashStyle style);
  DashStyle GetDashStyle() const { return dashStyle_; }
  Status SetDashPattern(const REAL* dashArray, INT count);
  INT GetDashPatternCount() const { return static_cast<INT>(dashPattern_.size()); }
  Status SetDashOffset(REAL offset);
  REAL GetDashOffset() const { return dashOffset_; }
  Status SetDashCap(DashCap cap);
  // Sets in one call what SetStartCap, SetEndCap and SetDashCap set singly.
  Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
  Status SetStartCap(LineCap cap);
  Status SetEndCap(LineCap cap);
  LineCap GetStartCap() const { return startCap_; }
  LineCap GetEndCap() const { return endCap_; }
  Status SetLineJoin(LineJoin join);
  LineJoin GetLineJoin() const { return lineJoin_; }
  Status SetMiterLimit(REAL limit);
  REAL GetMiterLimit() const { return miterLimit_; }
  Status GetLastStatus() const;

  // Internal.
  const Brush* BrushRef() const { return brush_.get(); }
  // Dash lengths in multiples of the pen width.
  std::vector<REAL> EffectiveDashes() const;

 private:
  Status SetStatus(Status status) const;

  std::unique_ptr<Brush> brush_;
  // Has no default here, so every constructor must set it.
  REAL width_;
  PenAlignment alignment_ = PenAlignmentCenter;
  DashStyle dashStyle_ = DashStyleSolid;
  // Alternating dash and gap lengths, scaled by the width: {2, 1} on a pen of width 3 draws 6 and
  // skips 3.
  std::vector<REAL> dashPattern_;
  REAL dashOffset_ = 0;
  DashCap dashCap_ = DashCapFlat;
  LineCap startCap_ = LineCapFlat;
  LineCap endCap_ = LineCapFlat;
  LineJoin lineJoin_ = LineJoinMiter;
  // The longest mitre allowed, as a multiple of the width: 20 for a pen of width 2. It matters
  // only for mitred joins.
  REAL miterLimit_ = 10.0f;
  mutable Status lastResult = Ok;
};

}  // namespace Gdiplus
