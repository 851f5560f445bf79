// What stands behind the GDI+ objects. Internal to the platform layer (it
// shows Cairo); product code includes gdiplus.h only.
#pragma once

#include <cairo.h>

#include <memory>
#include <vector>

#include "platform/gdi/text_layout.h"
#include "platform/gdiplus/gdiplus.h"

namespace Gdiplus {
constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
}

namespace platform {

using Gdiplus::PixelFormat;
using Gdiplus::PointF;
using Gdiplus::REAL;
using Gdiplus::RectF;

// Composes the frames of an animated picture one at a time, so an image
// holds one frame's pixels however many frames its file has. Shared by an
// image and its clones, usable from any thread.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // A new surface holding frame `index` as it shows (the frames before it
  // composed under it); null when it cannot be made.
  virtual cairo_surface_t* Compose(UINT index) = 0;
};

// The pixels are those of the active frame: premultiplied ARGB32
// (CAIRO_FORMAT_RGB24 for formats without alpha). Selecting another frame
// of an animated image composes it anew, so changes made to the previous
// frame are dropped, as GDI+ drops them.
struct GdipImage {
  GdipImage() = default;
  GdipImage(const GdipImage&) = delete;
  GdipImage& operator=(const GdipImage&) = delete;
  ~GdipImage();

  cairo_surface_t* Current() const { return current; }
  // Makes `surface` the active frame's pixels (ownership passes).
  void SetCurrent(cairo_surface_t* surface);
  int Width() const;
  int Height() const;

  cairo_surface_t* current = nullptr;        // owned
  std::shared_ptr<FrameSource> frameSource;  // animated: composes the frames
  UINT frameCount = 1;
  // RotateFlipType of every RotateFlip so far, combined: applied to each
  // frame composed later.
  int rotateFlip = 0;
  std::vector<LONG> delays;  // per frame, 1/100 s (animated GIF)
  bool animated = false;     // frames run along FrameDimensionTime
  int loopCount = -1;        // GIF loop count, -1 when the file has none
  UINT active = 0;
  GUID rawFormat{};
  PixelFormat pixelFormat = Gdiplus::PixelFormat32bppARGB;
  REAL dpiX = 96;
  REAL dpiY = 96;

  // LockBits state.
  bool locked = false;
  Gdiplus::Rect lockRect;
  UINT lockFlags = 0;
  PixelFormat lockFormat = 0;
  std::vector<BYTE> lockBuffer;
  BYTE* lockScan0 = nullptr;
  INT lockStride = 0;
};

// A new image holding one surface (ownership passes).
GdipImage* NewImageFromSurface(cairo_surface_t* surface, PixelFormat format, const GUID& rawFormat);
// Decodes PNG, JPEG, BMP, GIF or ICO bytes. Null with *status set when the
// bytes are not a complete image of a known format.
GdipImage* DecodeImage(const BYTE* data, size_t size, Gdiplus::Status* status);
cairo_surface_t* CopySurface(cairo_surface_t* surface);
// A new surface: `surface` turned by a RotateFlipType (rotated clockwise by
// quarter turns, then mirrored horizontally for the FlipX types).
cairo_surface_t* RotateFlipSurface(cairo_surface_t* surface, int rotateFlipType);
// The RotateFlipType of turning by `first`, then by `then`.
int CombineRotateFlip(int first, int then);
// A straight-alpha ARGB value of one pixel of an ARGB32/RGB24 surface.
DWORD ReadStraightPixel(cairo_surface_t* surface, int x, int y);

struct GdipImageAttributes {
  bool hasMatrix = false;
  Gdiplus::ColorMatrix matrix{};
  Gdiplus::ColorMatrixFlags matrixFlags = Gdiplus::ColorMatrixFlagsDefault;
  bool hasKey = false;
  Gdiplus::Color keyLow;
  Gdiplus::Color keyHigh;
  bool hasGamma = false;
  REAL gamma = 1;
  Gdiplus::WrapMode wrap = Gdiplus::WrapModeClamp;
  bool explicitWrap = false;
};

// Applies colour key, colour matrix and gamma to a copy of `src` (the area
// x, y, w, h), returning a new ARGB32 surface of w x h.
cairo_surface_t* ApplyImageAttributes(cairo_surface_t* src, int x, int y, int w, int h,
                                      const GdipImageAttributes& attributes);

// Regions: an immutable tree of shapes in one coordinate space.
struct GdipRegionNode {
  enum class Kind { Infinite, Empty, Rect, Path, Combine };
  Kind kind = Kind::Infinite;
  RectF rect;
  std::vector<PointF> points;
  std::vector<BYTE> types;
  Gdiplus::FillMode fillMode = Gdiplus::FillModeAlternate;
  Gdiplus::CombineMode mode = Gdiplus::CombineModeReplace;
  std::shared_ptr<const GdipRegionNode> left;
  std::shared_ptr<const GdipRegionNode> right;
};
using RegionPtr = std::shared_ptr<const GdipRegionNode>;

RegionPtr MakeInfiniteRegion();
RegionPtr MakeEmptyRegion();
RegionPtr MakeRectRegion(const RectF& rect);
RegionPtr MakePathRegion(const Gdiplus::GraphicsPath& path);
RegionPtr CombineRegions(const RegionPtr& a, const RegionPtr& b, Gdiplus::CombineMode mode);
// Every shape mapped through m (six elements, GDI+ order).
RegionPtr TransformRegion(const RegionPtr& region, const REAL* m);
bool RegionContains(const GdipRegionNode& region, double x, double y);
// Conservative bounds; `infinite` set when the region has no finite bound.
RectF RegionBounds(const GdipRegionNode& region, bool* infinite);
// True when every shape is combined by intersection, so cairo_clip can take
// the shapes one after the other.
bool RegionIsIntersectionChain(const GdipRegionNode& region);
// Clips cr (current matrix) to an intersection-chain region.
void ClipToRegion(cairo_t* cr, const GdipRegionNode& region);
// Paints the region (alpha 1 inside, 0 outside) onto cr's target, which
// must be cleared, through cr's current matrix; aliased, as GDI+ regions are.
void PaintRegion(cairo_t* cr, const GdipRegionNode& region);

// Paths.
void AppendPath(cairo_t* cr, const std::vector<PointF>& points, const std::vector<BYTE>& types);
// Curves replaced by line segments.
std::vector<PointF> FlattenPoints(const std::vector<PointF>& points, const std::vector<BYTE>& types);

// Brushes and pens as cairo sources. The pattern is in world space; null
// for an unusable brush.
cairo_pattern_t* CreateBrushPattern(const Gdiplus::Brush* brush);
// Width, dashes, caps and joins of the pen on cr (source not set).
void ApplyPenStyle(cairo_t* cr, const Gdiplus::Pen& pen);

// Matrices (GDI+ element order m11 m12 m21 m22 dx dy).
inline cairo_matrix_t ToCairo(const REAL* m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m[0], m[1], m[2], m[3], m[4], m[5]);
  return c;
}
// a then b (a applied to points first).
void MultiplyElements(const REAL* a, const REAL* b, REAL* out);

// Graphics state and target.
struct GdipGraphicsState {
  Gdiplus::SmoothingMode smoothing = Gdiplus::SmoothingModeNone;
  Gdiplus::PixelOffsetMode pixelOffset = Gdiplus::PixelOffsetModeDefault;
  Gdiplus::InterpolationMode interpolation = Gdiplus::InterpolationModeBilinear;
  Gdiplus::CompositingMode compositing = Gdiplus::CompositingModeSourceOver;
  Gdiplus::CompositingQuality quality = Gdiplus::CompositingQualityDefault;
  Gdiplus::TextRenderingHint textHint = Gdiplus::TextRenderingHintSystemDefault;
  UINT textContrast = 4;
  Gdiplus::Unit pageUnit = Gdiplus::UnitDisplay;
  REAL pageScale = 1;
  REAL world[6] = {1, 0, 0, 1, 0, 0};
  RegionPtr clip;  // device space; null: no clip
};

struct GdipGraphics {
  ~GdipGraphics() {
    if (cr != nullptr) cairo_destroy(cr);
  }
  Gdiplus::Image* image = nullptr;
  cairo_t* cr = nullptr;  // image targets
  HDC hdc = nullptr;
  GdipGraphicsState state;
  std::vector<std::pair<UINT, GdipGraphicsState>> saved;
  UINT nextStateId = 1;
};

// Text: the layout font of a GDI+ font.
FontSpec FontSpecOf(const Gdiplus::Font& font, Gdiplus::TextRenderingHint hint);

// Integer geometry as the REAL geometry every drawing and path call works in.
inline Gdiplus::PointF ToF(const Gdiplus::Point& p) {
  return Gdiplus::PointF(static_cast<REAL>(p.X), static_cast<REAL>(p.Y));
}
inline Gdiplus::RectF ToF(const Gdiplus::Rect& r) {
  return Gdiplus::RectF(static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width),
                        static_cast<REAL>(r.Height));
}

}  // namespace platform
