// GDI+ basics: status codes, enumerations, geometry, colours, start-up and
// the affine Matrix. Part of namespace Gdiplus (include gdiplus.h).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/base/wintypes.h"
#include "platform/com/unknown.h"

namespace Gdiplus {

using REAL = float;
using ARGB = DWORD;
using PixelFormat = INT;
using PROPID = ULONG;
using GraphicsState = UINT;
using GraphicsContainer = UINT;

// Ok is zero and failures are the non-zero values. Graphics::SetStatus stores a status only when
// it differs from Ok, so a later success does not hide an earlier failure. The numbers are those
// of the GDI+ API and must not be renumbered.
enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
  ProfileNotFound = 21,
};

// PageFactor in graphics.cpp turns point, inch, document and millimetre into pixels at 96 dpi and
// treats the remaining units as one pixel each. SetPageUnit refuses UnitWorld, and its range check
// relies on UnitMillimeter staying last.
enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6 };

// The shared low values that the smoothing, pixel offset, interpolation and compositing quality
// enums build on. Invalid is -1, just below Default, so a setter's "mode < Default" test rejects
// it.
enum QualityMode { QualityModeInvalid = -1, QualityModeDefault = 0, QualityModeLow = 1, QualityModeHigh = 2 };

// HighQuality, AntiAlias and AntiAlias8x8 draw smooth edges; the others draw hard ones.
// AntiAlias8x4 has the same value as AntiAlias, so a switch cannot list both. SetSmoothingMode
// takes AntiAlias8x8 as the upper limit, so a larger value added here would be refused there.
enum SmoothingMode {
  SmoothingModeInvalid = QualityModeInvalid,
  SmoothingModeDefault = QualityModeDefault,
  SmoothingModeHighSpeed = QualityModeLow,
  SmoothingModeHighQuality = QualityModeHigh,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  SmoothingModeAntiAlias8x4 = SmoothingModeAntiAlias,
  SmoothingModeAntiAlias8x8 = 5,
};

// Half and HighQuality leave shapes at Cairo's own coordinates; with the other modes Scope moves
// them by half a pixel.
enum PixelOffsetMode {
  PixelOffsetModeInvalid = QualityModeInvalid,
  PixelOffsetModeDefault = QualityModeDefault,
  PixelOffsetModeHighSpeed = QualityModeLow,
  PixelOffsetModeHighQuality = QualityModeHigh,
  PixelOffsetModeNone = 3,
  PixelOffsetModeHalf = 4,
};

// Graphics stores Default and LowQuality as Bilinear, and HighQuality as HighQualityBicubic, so
// its getter can return another value than the one that was set.
enum InterpolationMode {
  InterpolationModeInvalid = QualityModeInvalid,
  InterpolationModeDefault = QualityModeDefault,
  InterpolationModeLowQuality = QualityModeLow,
  InterpolationModeHighQuality = QualityModeHigh,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};

// SourceOver blends by alpha. SourceCopy maps to Cairo's SOURCE operator, which replaces the
// destination pixels, alpha included.
enum CompositingMode { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };

enum CompositingQuality {
  CompositingQualityInvalid = QualityModeInvalid,
  CompositingQualityDefault = QualityModeDefault,
  CompositingQualityHighSpeed = QualityModeLow,
  CompositingQualityHighQuality = QualityModeHigh,
  CompositingQualityGammaCorrected = 3,
  CompositingQualityAssumeLinear = 4,
};

enum TextRenderingHint {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5,
};

// Alternate is the even-odd rule; Winding is the non-zero rule. They differ only where a path
// overlaps itself or nests figures.
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

// Operand order matters for the last two: Exclude keeps the existing area minus the new one,
// Complement keeps the new area minus the existing one.
enum CombineMode {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5,
};

// Prepend applies the new transform before the existing one, Append after it. With an existing
// scale of 2, a prepended translation of 10 moves the result by 20, an appended one by 10.
enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };

enum DashStyle { DashStyleSolid = 0, DashStyleDash = 1, DashStyleDot = 2, DashStyleDashDot = 3, DashStyleDashDotDot = 4, DashStyleCustom = 5 };
// There is no value 1, so these cannot serve as a contiguous index.
enum DashCap { DashCapFlat = 0, DashCapRound = 2, DashCapTriangle = 3 };
enum PenAlignment { PenAlignmentCenter = 0, PenAlignmentInset = 1 };
// Anchor caps carry 0x10 in the high nibble, which LineCapAnchorMask isolates: 0x14 & 0xf0 is 0x10
// for the arrow, while 0x02 & 0xf0 is 0 for the plain round cap. LineCapCustom gives 0xf0, so it
// matches neither group.
enum LineCap {
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  LineCapNoAnchor = 0x10,
  LineCapSquareAnchor = 0x11,
  LineCapRoundAnchor = 0x12,
  LineCapDiamondAnchor = 0x13,
  LineCapArrowAnchor = 0x14,
  LineCapCustom = 0xff,
  LineCapAnchorMask = 0xf0,
};
enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
// The values from 0 to 4 match BrushType one for one; Unknown is the extra case.
enum PenType { PenTypeSolidColor = 0, PenTypeHatchFill = 1, PenTypeTextureFill = 2, PenTypePathGradient = 3, PenTypeLinearGradient = 4, PenTypeUnknown = -1 };

// The tile modes combine as bits: FlipX (1) with FlipY (2) gives FlipXY (3). Clamp is a separate
// value, not a further flag.
enum WrapMode { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3, WrapModeClamp = 4 };
enum BrushType { BrushTypeSolidColor = 0, BrushTypeHatchFill = 1, BrushTypeTextureFill = 2, BrushTypePathGradient = 3, BrushTypeLinearGradient = 4 };
enum LinearGradientMode {
  LinearGradientModeHorizontal = 0,
  LinearGradientModeVertical = 1,
  LinearGradientModeForwardDiagonal = 2,
  LinearGradientModeBackwardDiagonal = 3,
};

// Bit flags, passed around as INT because a combination such as bold with underline (1 | 4 = 5)
// has no enumerator of its own. BoldItalic is simply 1 | 2.
enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8,
};

// Near and Far follow the reading direction: Near is the left edge for left-to-right text and the
// right edge for right-to-left text.
enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
enum StringTrimming {
  StringTrimmingNone = 0,
  StringTrimmingCharacter = 1,
  StringTrimmingWord = 2,
  StringTrimmingEllipsisCharacter = 3,
  StringTrimmingEllipsisWord = 4,
  StringTrimmingEllipsisPath = 5,
};
// Independent bits, combined into an INT. LineLimit, NoClip and NoFitBlackBox together, for
// example, give 0x2000 | 0x4000 | 0x0004 = 0x6004.
enum StringFormatFlags {
  StringFormatFlagsDirectionRightToLeft = 0x00000001,
  StringFormatFlagsDirectionVertical = 0x00000002,
  StringFormatFlagsNoFitBlackBox = 0x00000004,
  StringFormatFlagsDisplayFormatControl = 0x00000020,
  StringFormatFlagsNoFontFallback = 0x00000400,
  StringFormatFlagsMeasureTrailingSpaces = 0x00000800,
  StringFormatFlagsNoWrap = 0x00001000,
  StringFormatFlagsLineLimit = 0x00002000,
  StringFormatFlagsNoClip = 0x00004000,
};
enum HotkeyPrefix { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };
enum StringDigitSubstitute { StringDigitSubstituteUser = 0, StringDigitSubstituteNone = 1, StringDigitSubstituteNational = 2, StringDigitSubstituteTraditional = 3 };

// Count is the number of real categories, 0 to 4. Any lies beyond it, so a table sized by Count
// must not be indexed with Any.
enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
  ColorAdjustTypeCount = 5,
  ColorAdjustTypeAny = 6,
};
enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };

// Bit flags: a lock for both reading and writing is 1 | 2 = 3.
enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2, ImageLockModeUserInputBuf = 4 };
enum ImageType { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };
// The low two bits count quarter turns and 4 adds a horizontal flip. A vertical flip equals a half
// turn plus a horizontal flip (2 + 4 = 6), and flipping both ways equals a half turn (2). These
// names are therefore aliases, and a switch cannot list them beside the values they repeat.
enum RotateFlipType {
  RotateNoneFlipNone = 0,
  Rotate90FlipNone = 1,
  Rotate180FlipNone = 2,
  Rotate270FlipNone = 3,
  RotateNoneFlipX = 4,
  Rotate90FlipX = 5,
  Rotate180FlipX = 6,
  Rotate270FlipX = 7,
  RotateNoneFlipY = Rotate180FlipX,
  RotateNoneFlipXY = Rotate180FlipNone,
};

// Pixel formats: index in the low byte, bits per pixel in the second, flags above.
constexpr PixelFormat PixelFormatIndexed = 0x00010000;
constexpr PixelFormat PixelFormatGDI = 0x00020000;
constexpr PixelFormat PixelFormatAlpha = 0x00040000;
// Marks colour channels already multiplied by alpha. PARGB below sets it together with
// PixelFormatAlpha, so testing for alpha alone does not tell the two layouts apart.
constexpr PixelFormat PixelFormatPAlpha = 0x00080000;
constexpr PixelFormat PixelFormatExtended = 0x00100000;
constexpr PixelFormat PixelFormatCanonical = 0x00200000;
constexpr PixelFormat PixelFormatUndefined = 0;
constexpr PixelFormat PixelFormatDontCare = 0;
// Index 8, 0x18 = 24 bits per pixel, and the GDI flag.
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
// Index 0x0A, 0x20 = 32 bits per pixel, and the flags GDI, Alpha and Canonical (0x020000 |
// 0x040000 | 0x200000 = 0x260000).
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;
// Gives bits, not bytes: 0x0026200A >> 8 is 0x2620, and its low byte 0x20 is 32.
// PixelFormatUndefined gives 0.
inline UINT GetPixelFormatSize(PixelFormat format) { return (format >> 8) & 0xff; }
// True for both straight and premultiplied 32-bit formats, false for 32bppRGB, whose fourth byte
// carries no alpha.
inline BOOL IsAlphaPixelFormat(PixelFormat format) { return (format & PixelFormatAlpha) != 0; }

// Start-up ------------------------------------------------------------------

using DebugEventProc = void (*)(int level, CHAR* message);
// A default-constructed input asks for version 1, the version GdiplusStartup accepts, so callers
// normally need to set nothing.
struct GdiplusStartupInput {
  UINT32 GdiplusVersion;
  DebugEventProc DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
  GdiplusStartupInput(DebugEventProc callback = nullptr, BOOL suppressBackgroundThread = FALSE,
                      BOOL suppressExternalCodecs = FALSE)
      : GdiplusVersion(1),
        DebugEventCallback(callback),
        SuppressBackgroundThread(suppressBackgroundThread),
        SuppressExternalCodecs(suppressExternalCodecs) {}
};
using NotificationHookProc = Status (*)(ULONG_PTR* token);
using NotificationUnhookProc = void (*)(ULONG_PTR token);
// In GDI+ this hook pair matters to callers that suppress the background thread.
struct GdiplusStartupOutput {
  NotificationHookProc NotificationHook;
  NotificationUnhookProc NotificationUnhook;
};

// Geometry ------------------------------------------------------------------

class SizeF;
class Size {
 public:
  Size() : Width(0), Height(0) {}
  Size(INT width, INT height) : Width(width), Height(height) {}
  Size operator+(const Size& o) const { return Size(Width + o.Width, Height + o.Height); }
  Size operator-(const Size& o) const { return Size(Width - o.Width, Height - o.Height); }
  BOOL Equals(const Size& o) const { return Width == o.Width && Height == o.Height; }
  // Empty only when both sides are zero, so Size(5, 0) is not empty. This is a narrower test than
  // Rect::IsEmptyArea.
  BOOL Empty() const { return Width == 0 && Height == 0; }
  INT Width;
  INT Height;
};

class SizeF {
 public:
  SizeF() : Width(0), Height(0) {}
  SizeF(REAL width, REAL height) : Width(width), Height(height) {}
  SizeF operator+(const SizeF& o) const { return SizeF(Width + o.Width, Height + o.Height); }
  SizeF operator-(const SizeF& o) const { return SizeF(Width - o.Width, Height - o.Height); }
  // Compares floats exactly, with no tolerance; sizes reached by different arithmetic can differ
  // in the last bit.
  BOOL Equals(const SizeF& o) const { return Width == o.Width && Height == o.Height; }
  BOOL Empty() const { return Width == 0 && Height == 0; }
  REAL Width;
  REAL Height;
};

class Point {
 public:
  Point() : X(0), Y(0) {}
  Point(INT x, INT y) : X(x), Y(y) {}
  // Explicit, so that a size is never taken for a position by accident.
  explicit Point(const Size& size) : X(size.Width), Y(size.Height) {}
  Point operator+(const Point& o) const { return Point(X + o.X, Y + o.Y); }
  Point operator-(const Point& o) const { return Point(X - o.X, Y - o.Y); }
  BOOL Equals(const Point& o) const { return X == o.X && Y == o.Y; }
  INT X;
  INT Y;
};

class PointF {
 public:
  PointF() : X(0), Y(0) {}
  PointF(REAL x, REAL y) : X(x), Y(y) {}
  explicit PointF(const SizeF& size) : X(size.Width), Y(size.Height) {}
  PointF operator+(const PointF& o) const { return PointF(X + o.X, Y + o.Y); }
  PointF operator-(const PointF& o) const { return PointF(X - o.X, Y - o.Y); }
  BOOL Equals(const PointF& o) const { return X == o.X && Y == o.Y; }
  REAL X;
  REAL Y;
};

// A half-open rectangle: the right and bottom edges lie just outside. X = 2 with Width = 3 covers
// columns 2, 3 and 4, and GetRight gives 5. Width and Height may be negative; nothing normalises
// them.
class Rect {
 public:
  Rect() : X(0), Y(0), Width(0), Height(0) {}
  Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
  Rect(const Point& location, const Size& size) : X(location.X), Y(location.Y), Width(size.Width), Height(size.Height) {}
  // The copy is allocated with new and belongs to the caller.
  Rect* Clone() const { return new Rect(X, Y, Width, Height); }
  // The output pointers of this and the next two getters are written without a check, so they must
  // not be null.
  void GetLocation(Point* point) const { *point = Point(X, Y); }
  void GetSize(Size* size) const { *size = Size(Width, Height); }
  void GetBounds(Rect* rect) const { *rect = *this; }
  INT GetLeft() const { return X; }
  INT GetTop() const { return Y; }
  INT GetRight() const { return X + Width; }
  INT GetBottom() const { return Y + Height; }
  BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  BOOL Equals(const Rect& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
  BOOL Contains(INT x, INT y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  BOOL Contains(const Point& p) const { return Contains(p.X, p.Y); }
  // Shared edges count as inside, so a rectangle contains itself.
  BOOL Contains(const Rect& r) const {
    return X <= r.X && r.GetRight() <= GetRight() && Y <= r.Y && r.GetBottom() <= GetBottom();
  }
  // Grows every side, hence the doubled change in size. Negative values shrink without a floor: a
  // width of 10 with dx = -6 becomes -2, which IsEmptyArea reports as empty.
  void Inflate(INT dx, INT dy) {
    X -= dx;
    Y -= dy;
    Width += 2 * dx;
    Height += 2 * dy;
  }
  void Inflate(const Point& p) { Inflate(p.X, p.Y); }
  // Passing this object as both output and input works because the static overload computes all
  // four edges before it writes c.
  BOOL Intersect(const Rect& r) { return Intersect(*this, *this, r); }
  // Writes c even when there is no overlap. For spans 0..10 and 20..30, left is 20 and right is
  // 10, so the width becomes -10 and the result is FALSE. Test the return value before using c.
  static BOOL Intersect(Rect& c, const Rect& a, const Rect& b) {
    const INT right = std::min(a.GetRight(), b.GetRight());
    const INT bottom = std::min(a.GetBottom(), b.GetBottom());
    const INT left = std::max(a.X, b.X);
    const INT top = std::max(a.Y, b.Y);
    c = Rect(left, top, right - left, bottom - top);
    return !c.IsEmptyArea();
  }
  // The comparisons are strict, so rectangles that only touch, such as 0..10 and 10..20, do not
  // intersect.
  BOOL IntersectsWith(const Rect& r) const {
    return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft() && GetBottom() > r.GetTop();
  }
  // The bounding box of both, gaps included. Empty inputs are not skipped: joining (0, 0, 0, 0)
  // with (10, 10, 5, 5) gives (0, 0, 15, 15).
  static BOOL Union(Rect& c, const Rect& a, const Rect& b) {
    const INT right = std::max(a.GetRight(), b.GetRight());
    const INT bottom = std::max(a.GetBottom(), b.GetBottom());
    const INT left = std::min(a.X, b.X);
    const INT top = std::min(a.Y, b.Y);
    c = Rect(left, top, right - left, bottom - top);
    return !c.IsEmptyArea();
  }
  void Offset(INT dx, INT dy) {
    X += dx;
    Y += dy;
  }
  void Offset(const Point& p) { Offset(p.X, p.Y); }
  INT X;
  INT Y;
  INT Width;
  INT Height;
};

// The float twin of Rect, with the same half-open edges and unnormalised sizes. Equals compares
// exactly, and a NaN coordinate makes the containment tests false.
class RectF {
 public:
  RectF() : X(0), Y(0), Width(0), Height(0) {}
  RectF(REAL x, REAL y, REAL width, REAL height) : X(x), Y(y), Width(width), Height(height) {}
  RectF(const PointF& location, const SizeF& size)
      : X(location.X), Y(location.Y), Width(size.Width), Height(size.Height) {}
  RectF* Clone() const { return new RectF(X, Y, Width, Height); }
  void GetLocation(PointF* point) const { *point = PointF(X, Y); }
  void GetSize(SizeF* size) const { *size = SizeF(Width, Height); }
  void GetBounds(RectF* rect) const { *rect = *this; }
  REAL GetLeft() const { return X; }
  REAL GetTop() const { return Y; }
  REAL GetRight() const { return X + Width; }
  REAL GetBottom() const { return Y + Height; }
  BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  BOOL Equals(const RectF& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
  BOOL Contains(REAL x, REAL y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  BOOL Contains(const PointF& p) const { return Contains(p.X, p.Y); }
  BOOL Contains(const RectF& r) const {
    return X <= r.X && r.GetRight() <= GetRight() && Y <= r.Y && r.GetBottom() <= GetBottom();
  }
  void Inflate(REAL dx, REAL dy) {
    X -= dx;
    Y -= dy;
    Width += 2 * dx;
    Height += 2 * dy;
  }
  void Inflate(const PointF& p) { Inflate(p.X, p.Y); }
  BOOL Intersect(const RectF& r) { return Intersect(*this, *this, r); }
  // As in Rect, c is written even without overlap and may then have a negative size; c may also be
  // one of the inputs.
  static BOOL Intersect(RectF& c, const RectF& a, const RectF& b) {
    const REAL right = std::min(a.GetRight(), b.GetRight());
    const REAL bottom = std::min(a.GetBottom(), b.GetBottom());
    const REAL left = std::max(a.X, b.X);
    const REAL top = std::max(a.Y, b.Y);
    c = RectF(left, top, right - left, bottom - top);
    return !c.IsEmptyArea();
  }
  BOOL IntersectsWith(const RectF& r) const {
    return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft() && GetBottom() > r.GetTop();
  }
  // Empty inputs still contribute their origin, so seeding a running union with a default RectF
  // pulls the point (0, 0) into the box.
  static BOOL Union(RectF& c, const RectF& a, const RectF& b) {
    const REAL right = std::max(a.GetRight(), b.GetRight());
    const REAL bottom = std::max(a.GetBottom(), b.GetBottom());
    const REAL left = std::min(a.X, b.X);
    const REAL top = std::min(a.Y, b.Y);
    c = RectF(left, top, right - left, bottom - top);
    return !c.IsEmptyArea();
  }
  void Offset(REAL dx, REAL dy) {
    X += dx;
    Y += dy;
  }
  void Offset(const PointF& p) { Offset(p.X, p.Y); }
  REAL X;
  REAL Y;
  REAL Width;
  REAL Height;
};

// Colours -------------------------------------------------------------------

class Color {
 public:
  // Bit positions of the channels in 0xAARRGGBB. The enums are unscoped with ARGB as base, so the
  // constants convert to ARGB and from there to Color.
  enum : ARGB {
    AlphaShift = 24,
    RedShift = 16,
    GreenShift = 8,
    BlueShift = 0,
  };
  enum : ARGB {
    AlphaMask = 0xff000000,
    RedMask = 0x00ff0000,
    GreenMask = 0x0000ff00,
    BlueMask = 0x000000ff,
  };
  // Transparent is white with zero alpha, not zero. Green is the half-intensity web colour (0x80);
  // full green is Lime.
  enum : ARGB {
    Black = 0xFF000000,
    White = 0xFFFFFFFF,
    Transparent = 0x00FFFFFF,
    Red = 0xFFFF0000,
    Green = 0xFF008000,
    Lime = 0xFF00FF00,
    Blue = 0xFF0000FF,
    Yellow = 0xFFFFFF00,
    Gray = 0xFF808080,
    DarkGray = 0xFFA9A9A9,
    LightGray = 0xFFD3D3D3,
    Silver = 0xFFC0C0C0,
    Orange = 0xFFFFA500,
    Cyan = 0xFF00FFFF,
    Magenta = 0xFFFF00FF,
  };

  Color() : Argb(Black) {}
  Color(BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(255, r, g, b)) {}
  Color(BYTE a, BYTE r, BYTE g, BYTE b) : Argb(MakeARGB(a, r, g, b)) {}
  // Implicit, and the top byte is alpha: a plain 0xFF0000 becomes a fully transparent red. Use the
  // three-byte constructor for an opaque colour.
  Color(ARGB argb) : Argb(argb) {}

  // The cast to BYTE drops the higher channels, so the getters need no mask: 0xFF008000 >> 8 is
  // 0xFF0080, which leaves 0x80 for green.
  BYTE GetAlpha() const { return static_cast<BYTE>(Argb >> AlphaShift); }
  BYTE GetA() const { return GetAlpha(); }
  BYTE GetRed() const { return static_cast<BYTE>(Argb >> RedShift); }
  BYTE GetR() const { return GetRed(); }
  BYTE GetGreen() const { return static_cast<BYTE>(Argb >> GreenShift); }
  BYTE GetG() const { return GetGreen(); }
  BYTE GetBlue() const { return static_cast<BYTE>(Argb >> BlueShift); }
  BYTE GetB() const { return GetBlue(); }
  ARGB GetValue() const { return Argb; }
  void SetValue(ARGB argb) { Argb = argb; }
  // A COLORREF keeps red in its low byte, the reverse of ARGB, so the channels are taken apart and
  // rebuilt rather than copied. It has no alpha, so the result is opaque.
  void SetFromCOLORREF(COLORREF rgb) { Argb = MakeARGB(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }
  // Alpha is lost here; a translucent colour sent through a COLORREF and back returns opaque.
  COLORREF ToCOLORREF() const { return RGB(GetRed(), GetGreen(), GetBlue()); }

  // Each byte is widened before its shift. A BYTE would otherwise promote to signed int, where 255
  // << 24 does not fit.
  static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
    return (static_cast<ARGB>(a) << AlphaShift) | (static_cast<ARGB>(r) << RedShift) |
           (static_cast<ARGB>(g) << GreenShift) | (static_cast<ARGB>(b) << BlueShift);
  }

 protected:
  ARGB Argb;
};

// Start-up and shutdown. Startup never fails for version 1; other versions
// give UnsupportedGdiplusVersion.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// Matrix --------------------------------------------------------------------

// Row-vector convention: a point (x, y) maps to
// (x*m11 + y*m21 + dx, x*m12 + y*m22 + dy).
class Matrix {
 public:
  // Starts as the identity, which RotateTransform and other code in graphics.cpp build on.
  Matrix();
  Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
  // Maps the rectangle onto the parallelogram given by three points
  // (upper-left, upper-right, lower-left).
  Matrix(const RectF& rect, const PointF* dstplg);
  Matrix(const Rect& rect, const Point* dstplg);
  // Copying is disabled; Clone is the way to duplicate a matrix, and its result is a separate
  // object.
  Matrix(const Matrix&) = delete;
  Matrix& operator=(const Matrix&) = delete;
  ~Matrix();

  Matrix* Clone() const;
  // Writes six values, so the buffer must hold at least six REALs. Graphics passes its stored
  // world transform here directly.
  Status GetElements(REAL* m) const;
  Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
  REAL OffsetX() const;
  REAL OffsetY() const;
  Status Reset();
  // With Prepend the argument acts on points first, with Append last. The helpers below that take
  // an order follow the same rule.
  Status Multiply(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status Translate(REAL offsetX, REAL offsetY, MatrixOrder order = MatrixOrderPrepend);
  Status Scale(REAL scaleX, REAL scaleY, MatrixOrder order = MatrixOrderPrepend);
  // The angle is in degrees, clockwise on a y-down surface for positive values.
  Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
  Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
  Status Shear(REAL shearX, REAL shearY, MatrixOrder order = MatrixOrderPrepend);
  // Needs a non-singular matrix. Graphics refuses singular world transforms, so its clip code can
  // invert without testing first.
  Status Invert();
  Status TransformPoints(PointF* pts, INT count = 1) const;
  Status TransformPoints(Point* pts, INT count = 1) const;
  // Vectors are differences between points, so only the 2x2 part applies and dx and dy are
  // ignored. With a scale of 2 and dx = 100, the vector (3, 0) becomes (6, 0), while the point (3,
  // 0) becomes (106, 0).
  Status TransformVectors(PointF* pts, INT count = 1) const;
  Status TransformVectors(Point* pts, INT count = 1) const;
  BOOL IsInvertible() const;
  BOOL IsIdentity() const;
  BOOL Equals(const Matrix* matrix) const;
  Status GetLastStatus() const;

  // Elements m11 m12 m21 m22 dx dy.
  REAL m[6];

 private:
  // Const, together with the mutable field below, so that const methods can record a failure too.
  Status SetStatus(Status status) const;
  mutable Status lastResult;
};

}  // namespace Gdiplus
