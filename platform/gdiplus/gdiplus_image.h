// GDI+ images: Image and Bitmap (decoded through the system's image
// loaders: PNG, JPEG, BMP, GIF with frames, ICO), pixel access, frame
// properties and ImageAttributes. Part of namespace Gdiplus.
#pragma once

#include "platform/gdiplus/gdiplus_types.h"

namespace platform {
struct GdipImage;
struct GdipImageAttributes;

// Bounds on a decoded picture, far above any skin, icon or chart picture
// (an 8K screen is 33 million pixels). A file that declares more, in its
// screen or in any frame, is refused with OutOfMemory and a log line
// before anything is allocated for it, whatever its data holds. A decoded
// image holds one frame's pixels at a time (an animated GIF composes the
// selected frame when it is selected), so with the decoder's own canvas it
// takes a few times kMaxImagePixels * 4 bytes at most.
constexpr UINT kMaxImageSide = 16384;       // width and height, each
constexpr UINT kMaxImagePixels = 1u << 25;  // width x height
}  // namespace platform

namespace Gdiplus {

// Frame dimensions and raw formats.
extern const GUID FrameDimensionTime;
extern const GUID FrameDimensionResolution;
extern const GUID FrameDimensionPage;
extern const GUID ImageFormatUndefined;
extern const GUID ImageFormatMemoryBMP;
extern const GUID ImageFormatBMP;
extern const GUID ImageFormatPNG;
extern const GUID ImageFormatJPEG;
extern const GUID ImageFormatGIF;
extern const GUID ImageFormatIcon;

// Property tags and types the program reads.
constexpr PROPID PropertyTagFrameDelay = 0x5100;
constexpr PROPID PropertyTagLoopCount = 0x5101;
constexpr WORD PropertyTagTypeByte = 1;
constexpr WORD PropertyTagTypeASCII = 2;
constexpr WORD PropertyTagTypeShort = 3;
constexpr WORD PropertyTagTypeLong = 4;
constexpr WORD PropertyTagTypeRational = 5;
constexpr WORD PropertyTagTypeUndefined = 7;

struct PropertyItem {
  PROPID id;
  ULONG length;  // bytes at value
  WORD type;
  VOID* value;
};

enum ImageFlags {
  ImageFlagsNone = 0,
  ImageFlagsHasAlpha = 0x0002,
  ImageFlagsColorSpaceRGB = 0x0010,
  ImageFlagsReadOnly = 0x00010000,
};

class BitmapData {
 public:
  UINT Width;
  UINT Height;
  INT Stride;
  Gdiplus::PixelFormat PixelFormat;
  VOID* Scan0;
  UINT_PTR Reserved;
};

struct ColorMatrix {
  REAL m[5][5];
};

class Graphics;

class Image {
 public:
  explicit Image(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  explicit Image(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  static Image* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);

  // A deep copy of every frame; null when this image failed to load.
  virtual Image* Clone();

  UINT GetWidth();
  UINT GetHeight();
  REAL GetHorizontalResolution();
  REAL GetVerticalResolution();
  PixelFormat GetPixelFormat();
  ImageType GetType();
  UINT GetFlags();
  Status GetRawFormat(GUID* format);
  Status GetBounds(RectF* srcRect, Unit* srcUnit);
  Status GetPhysicalDimension(SizeF* size);

  UINT GetFrameDimensionsCount();
  Status GetFrameDimensionsList(GUID* dimensionIDs, UINT count);
  UINT GetFrameCount(const GUID* dimensionID);
  Status SelectActiveFrame(const GUID* dimensionID, UINT frameIndex);

  UINT GetPropertyCount();
  Status GetPropertyIdList(UINT numOfProperty, PROPID* list);
  UINT GetPropertySize(PROPID propId) { return GetPropertyItemSize(propId); }
  UINT GetPropertyItemSize(PROPID propId);
  Status GetPropertyItem(PROPID propId, UINT propSize, PropertyItem* buffer);

  Status RotateFlip(RotateFlipType rotateFlipType);
  // A copy scaled to the given size (the image's own size when both are 0).
  Image* GetThumbnailImage(UINT thumbWidth, UINT thumbHeight, void* callback = nullptr, VOID* callbackData = nullptr);

  Status GetLastStatus() const;

  // Internal.
  platform::GdipImage* Native() const { return nativeImage; }

 protected:
  Image();
  Status SetStatus(Status status) const;

  platform::GdipImage* nativeImage = nullptr;
  mutable Status lastResult = Ok;
  friend class Graphics;
  friend class TextureBrush;
};

class Bitmap : public Image {
 public:
  explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  explicit Bitmap(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
  // A new bitmap, all pixels transparent black (opaque black for formats
  // without alpha).
  Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
  // A bitmap initialised from caller memory (formats 32bppARGB, 32bppPARGB,
  // 32bppRGB, 24bppRGB); the pixels are copied.
  Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
  Bitmap(INT width, INT height, Graphics* target);
  Bitmap(HBITMAP hbm, HPALETTE hpal);
  Bitmap(HICON hicon);

  static Bitmap* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
  static Bitmap* FromStream(IStream* stream, BOOL useEmbeddedColorManagement = FALSE);
  static Bitmap* FromHBITMAP(HBITMAP hbm, HPALETTE hpal);
  static Bitmap* FromHICON(HICON hicon);

  Image* Clone() override;
  Bitmap* Clone(const Rect& rect, PixelFormat format);
  Bitmap* Clone(const RectF& rect, PixelFormat format);
  Bitmap* Clone(INT x, INT y, INT width, INT height, PixelFormat format);

  // Colours are straight (not premultiplied) ARGB, as GDI+ gives them.
  Status GetPixel(INT x, INT y, Color* color);
  Status SetPixel(INT x, INT y, const Color& color);
  Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
  Status UnlockBits(BitmapData* lockedBitmapData);
  Status SetResolution(REAL xdpi, REAL ydpi);

  // A GDI bitmap of the current frame composed over `colorBackground`.
  Status GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn);
  Status GetHICON(HICON* hicon);

 protected:
  Bitmap() = default;
};

class ImageAttributes {
 public:
  ImageAttributes();
  ImageAttributes(const ImageAttributes&) = delete;
  ImageAttributes& operator=(const ImageAttributes&) = delete;
  ~ImageAttributes();
  ImageAttributes* Clone() const;

  Status SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
  // Pixels whose every channel lies between the two colours' channels
  // become transparent.
  Status SetColorKey(const Color& colorLow, const Color& colorHigh, ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault);
  Status SetWrapMode(WrapMode wrap, const Color& color = Color(), BOOL clamp = FALSE);
  Status SetGamma(REAL gamma, ColorAdjustType type = ColorAdjustTypeDefault);
  Status ClearGamma(ColorAdjustType type = ColorAdjustTypeDefault);
  Status Reset(ColorAdjustType type = ColorAdjustTypeDefault);
  Status GetLastStatus() const;

  // Internal.
  platform::GdipImageAttributes* Native() const { return nativeAttributes; }

 private:
  Status SetStatus(Status status) const;
  platform::GdipImageAttributes* nativeAttributes;
  mutable Status lastResult = Ok;
};

}  // namespace Gdiplus
