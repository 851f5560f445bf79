// Image, Bitmap and ImageAttributes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/base/paths.h"
#include "platform/gdiplus/gdiplus_internal.h"

namespace Gdiplus {

// These identifiers are matched by value with IsEqualGUID, so a changed digit would make
// GetFrameCount return 0 for callers that pass the standard GDI+ constant.
const GUID FrameDimensionTime = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
const GUID FrameDimensionResolution = {0x84236f7b, 0x3bd3, 0x428f, {0x8d, 0xab, 0x4e, 0xa1, 0x43, 0x9c, 0xa3, 0x15}};
const GUID FrameDimensionPage = {0x7462dc86, 0x6180, 0x4c7e, {0x8e, 0x3f, 0xee, 0x73, 0x33, 0xa7, 0xa4, 0x83}};
// The format identifiers share all fields but the first, and there they differ in the last byte,
// so a wrong digit is easy to miss.
const GUID ImageFormatUndefined = {0xb96b3ca9, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatMemoryBMP = {0xb96b3caa, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatBMP = {0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatJPEG = {0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatPNG = {0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatGIF = {0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatIcon = {0xb96b3cb5, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

}  // namespace Gdiplus

namespace platform {

GdipImage::~GdipImage() {
  if (current != nullptr) cairo_surface_destroy(current);
}

// Takes over the caller's reference to the new surface and drops the one held before. Passing the
// surface that is already current would destroy it and keep a dangling pointer, unless the caller
// holds an extra reference.
void GdipImage::SetCurrent(cairo_surface_t* surface) {
  if (current != nullptr) cairo_surface_destroy(current);
  current = surface;
}

// The size is read from the current surface each time, not cached, so a quarter turn in RotateFlip
// changes the reported width and height by itself. An image without a surface measures 0 by 0.
int GdipImage::Width() const { return current == nullptr ? 0 : cairo_image_surface_get_width(current); }
int GdipImage::Height() const { return current == nullptr ? 0 : cairo_image_surface_get_height(current); }

// The new image takes over the surface reference and releases it in its destructor, so callers
// must not destroy the surface afterwards.
GdipImage* NewImageFromSurface(cairo_surface_t* surface, PixelFormat format, const GUID& rawFormat) {
  auto* image = new GdipImage;
  image->current = surface;
  image->pixelFormat = format;
  image->rawFormat = rawFormat;
  return image;
}

// Returns a new surface that the caller owns, with the same format and size. If cairo can't
// allocate it, the data pointer is null, the copy loop is skipped and the result is a surface in
// an error state, not a null pointer.
cairo_surface_t* CopySurface(cairo_surface_t* surface) {
  const cairo_format_t format = cairo_image_surface_get_format(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  cairo_surface_t* copy = cairo_image_surface_create(format, w, h);
  // Flushing completes pending cairo drawing, so the bytes read below are current.
  cairo_surface_flush(surface);
  const int srcStride = cairo_image_surface_get_stride(surface);
  const int dstStride = cairo_image_surface_get_stride(copy);
  const BYTE* src = cairo_image_surface_get_data(surface);
  BYTE* dst = cairo_image_surface_get_data(copy);
  if (src != nullptr && dst != nullptr) {
    for (int y = 0; y < h; ++y) {
      // Rows are copied one by one using each surface's own stride. The length assumes four bytes
      // per pixel, which holds for ARGB32 and RGB24 but not for narrower cairo formats.
      std::memcpy(dst + static_cast<size_t>(y) * dstStride, src + static_cast<size_t>(y) * srcStride,
                  static_cast<size_t>(w) * 4);
    }
  }
  cairo_surface_mark_dirty(copy);
  return copy;
}

namespace {

// Turns a cairo pixel, whose colours are scaled by alpha, into straight ARGB. Adding a / 2 rounds
// to nearest: alpha 128 with stored red 64 gives (64 * 255 + 64) / 128 = 128. Alpha 0 has no
// recoverable colour and would divide by zero, so it yields 0.
std::uint32_t Unpremultiply(std::uint32_t p) {
  const unsigned a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  const unsigned r = (((p >> 16) & 0xFF) * 255 + a / 2) / a;
  const unsigned g = (((p >> 8) & 0xFF) * 255 + a / 2) / a;
  const unsigned b = ((p & 0xFF) * 255 + a / 2) / a;
  // A colour larger than its alpha is not valid premultiplied data, yet callers can write such
  // pixels. Alpha 10 with red 20 computes to 510, which without the clamp would spill into the
  // neighbouring channel.
  return (a << 24) | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
}

// Inverse of Unpremultiply, also rounded to nearest: alpha 128 with red 128 gives (16384 + 127) /
// 255 = 64. Low alpha loses colour detail: alpha 1 with red 200 stores 1, which reads back as 255.
std::uint32_t Premultiply(std::uint32_t p) {
  const unsigned a = p >> 24;
  if (a == 255) return p;
  if (a == 0) return 0;
  const unsigned r = (((p >> 16) & 0xFF) * a + 127) / 255;
  const unsigned g = (((p >> 8) & 0xFF) * a + 127) / 255;
  const unsigned b = ((p & 0xFF) * a + 127) / 255;
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Requires a surface with four-byte pixels and a y inside it; nothing is checked. Callers flush
// before reading and mark the surface dirty after writing. The offset is computed as size_t
// because 32767 rows of 32767 pixels exceed the range of int.
std::uint32_t* PixelRow(cairo_surface_t* s, int y) {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                          static_cast<size_t>(y) * cairo_image_surface_get_stride(s));
}

bool HasAlpha(cairo_surface_t* s) { return cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32; }

}  // namespace

// The coordinates must already be inside the surface, as GetPixel ensures. For RGB24 the top byte
// is undefined in cairo, so it is forced to 255 to report an opaque pixel.
DWORD ReadStraightPixel(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const std::uint32_t p = PixelRow(surface, y)[x];
  return HasAlpha(surface) ? Unpremultiply(p) : (p | 0xFF000000u);
}

// Builds a new w by h ARGB32 surface from the source rectangle at (x0, y0). Each pixel passes
// through colour key, matrix and gamma in that order, working on straight colours, and is
// premultiplied again at the end. The rectangle must lie inside src, since it isn't checked here.
// The caller owns the result and must look at its status, because a failed allocation is returned
// as an error surface.
cairo_surface_t* ApplyImageAttributes(cairo_surface_t* src, int x0, int y0, int w, int h,
                                      const GdipImageAttributes& attr) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) return out;
  cairo_surface_flush(src);
  const bool alpha = HasAlpha(src);
  const auto& m = attr.matrix.m;
  double gammaTable[256];
  if (attr.hasGamma && attr.gamma > 0) {
    // Gamma is tabulated once per call, so pow runs 256 times instead of three times per pixel.
    // With gamma 2, entry 128 is 255 * (128 / 255)^2, about 64.25, which is stored as 64 after
    // rounding.
    for (int i = 0; i < 256; ++i) gammaTable[i] = 255.0 * std::pow(i / 255.0, static_cast<double>(attr.gamma));
  }
  const DWORD lo = attr.keyLow.GetValue();
  const DWORD hi = attr.keyHigh.GetValue();
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* in = PixelRow(src, y0 + y) + x0;
    std::uint32_t* o = PixelRow(out, y);
    for (int x = 0; x < w; ++x) {
      std::uint32_t p = alpha ? Unpremultiply(in[x]) : (in[x] | 0xFF000000u);
      if (attr.hasKey) {
        bool inside = true;
        // Shifts 0, 8 and 16 test blue, green and red; alpha takes no part. All three must lie
        // within the inclusive bounds. With low F0F0F0 and high FFFFFF, F8F0F0 matches and F8F0E0
        // doesn't, as its blue is too low.
        for (int shift = 0; shift <= 16 && inside; shift += 8) {
          const unsigned c = (p >> shift) & 0xFF;
          inside = c >= ((lo >> shift) & 0xFF) && c <= ((hi >> shift) & 0xFF);
        }
        if (inside) {
          // A keyed pixel becomes fully transparent and skips the matrix, so a matrix offset can't
          // make it visible again.
          o[x] = 0;
          continue;
        }
      }
      // Channels are held as red, green, blue, alpha in the range 0 to 1, which is the row order
      // of the colour matrix.
      double c[4] = {static_cast<double>((p >> 16) & 0xFF) / 255.0, static_cast<double>((p >> 8) & 0xFF) / 255.0,
                     static_cast<double>(p & 0xFF) / 255.0, static_cast<double>(p >> 24) / 255.0};
      if (attr.hasMatrix) {
        const bool gray = c[0] == c[1] && c[1] == c[2];
        if (!(attr.matrixFlags == Gdiplus::ColorMatrixFlagsSkipGrays && gray)) {
          double r[4];
          for (int j = 0; j < 4; ++j) {
            // The pixel is a row vector multiplied by the matrix, with row 4 as a constant offset.
            // Red 1.0 with m[0][0] = 0.5 and m[4][0] = 0.1, other terms zero, gives 0.6, stored as
            // 153. Results go to r first because each output channel needs the unmodified inputs.
            r[j] = c[0] * m[0][j] + c[1] * m[1][j] + c[2] * m[2][j] + c[3] * m[3][j] + m[4][j];
          }
          std::memcpy(c, r, sizeof(c));
        }
      }
      unsigned v[4];
      for (int j = 0; j < 4; ++j) {
        // The matrix can push values outside 0 to 1. Clamping before the gamma lookup keeps the
        // table index within 0 to 255. Alpha, at index 3, bypasses gamma.
        double value = std::clamp(c[j], 0.0, 1.0) * 255.0;
        if (j < 3 && attr.hasGamma && attr.gamma > 0) value = gammaTable[static_cast<int>(value + 0.5)];
        v[j] = static_cast<unsigned>(value + 0.5);
      }
      o[x] = Premultiply((v[3] << 24) | (v[0] << 16) | (v[1] << 8) | v[2]);
    }
  }
  cairo_surface_mark_dirty(out);
  return out;
}

}  // namespace platform

namespace Gdiplus {

using platform::GdipImage;

namespace {

// Reads a stream from its current position to its end.
bool ReadWholeStream(IStream* stream, std::vector<BYTE>& out) {
  if (stream == nullptr) return false;
  BYTE chunk[64 * 1024];
  while (true) {
    ULONG got = 0;
    const HRESULT hr = stream->Read(chunk, sizeof(chunk), &got);
    if (FAILED(hr)) return false;
    if (got == 0) return true;
    out.insert(out.end(), chunk, chunk + got);
    // The limit of 1 GiB is tested after each chunk, so the buffer can exceed it by at most one
    // chunk before the read is given up.
    if (out.size() > (1u << 30)) return false;
  }
}

// On failure, status holds the reason: InvalidParameter for a null or empty name, FileNotFound
// when the file can't be opened for whatever cause, and Win32Error for a read error part way
// through.
bool ReadWholeFile(const WCHAR* filename, std::vector<BYTE>& out, Status* status) {
  *status = InvalidParameter;
  if (filename == nullptr || *filename == 0) return false;
  const std::string path = platform::ToLinuxPath(filename);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *status = FileNotFound;
    return false;
  }
  BYTE chunk[64 * 1024];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) out.insert(out.end(), chunk, chunk + n);
  // fread returns 0 both at the end of the file and on an error, so ferror tells them apart. It
  // has to be asked before fclose ends the life of f.
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  if (!ok) *status = Win32Error;
  return ok;
}

cairo_format_t SurfaceFormatFor(PixelFormat format) {
  return (format & PixelFormatAlpha) != 0 || format == PixelFormat32bppPARGB ? CAIRO_FORMAT_ARGB32
                                                                               : CAIRO_FORMAT_RGB24;
}

// These are the formats that the pixel loops in this file can convert. Adding one here also needs
// handling in the raw-data constructor, LockBits and UnlockBits, which treat 3 bytes per pixel as
// BGR and the rest as 32-bit words.
bool SupportedFormat(PixelFormat format) {
  return format == PixelFormat32bppARGB || format == PixelFormat32bppPARGB || format == PixelFormat32bppRGB ||
         format == PixelFormat24bppRGB;
}

}  // namespace

Image::Image() = default;

// A constructor can't return an error, so failures are left in lastResult for GetLastStatus. If
// reading fails, nativeImage isn't set, and the other methods test it for null before use.
Image::Image(const WCHAR* filename, BOOL) {
  std::vector<BYTE> bytes;
  Status status = Ok;
  if (!ReadWholeFile(filename, bytes, &status)) {
    lastResult = status;
    return;
  }
  nativeImage = platform::DecodeImage(bytes.data(), bytes.size(), &status);
  lastResult = status;
}

Image::Image(IStream* stream, BOOL) {
  std::vector<BYTE> bytes;
  if (!ReadWholeStream(stream, bytes)) {
    lastResult = InvalidParameter;
    return;
  }
  Status status = Ok;
  nativeImage = platform::DecodeImage(bytes.data(), bytes.size(), &status);
  lastResult = status;
}

Image::~Image() { delete nativeImage; }

// A null result means that the object itself couldn't be allocated. A missing or undecodable file
// still yields an object, so callers must check GetLastStatus too.
Image* Image::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement) {
  return new (std::nothrow) Image(filename, useEmbeddedColorManagement);
}

Image* Image::FromStream(IStream* stream, BOOL useEmbeddedColorManagement) {
  return new (std::nothrow) Image(stream, useEmbeddedColorManagement);
}

// Stores failures but leaves lastResult alone on Ok, so a later successful call doesn't hide an
// earlier error. Returning the argument lets callers record and return in one statement.
Status Image::SetStatus(Status status) const {
  if (status != Ok) lastResult = status;
  return status;
}

// Reading the status also clears it: a second call in a row returns Ok.
Status Image::GetLastStatus() const {
  const Status s = lastResult;
  lastResult = Ok;
  return s;
}

namespace {

// The pixels are copied, so drawing on the clone leaves the source surface untouched. The recorded
// rotateFlip and active index go along with them, since SelectActiveFrame relies on both matching
// the current surface. Lock fields are left out, because a lock belongs to the image it was taken
// on. A new field in GdipImage must be added here by hand.
GdipImage* CloneNative(const GdipImage& src) {
  auto* copy = new GdipImage;
  if (src.current != nullptr) copy->current = platform::CopySurface(src.current);
  copy->frameSource = src.frameSource;
  copy->frameCount = src.frameCount;
  copy->rotateFlip = src.rotateFlip;
  copy->delays = src.delays;
  copy->animated = src.animated;
  copy->loopCount = src.loopCount;
  copy->active = src.active;
  copy->rawFormat = src.rawFormat;
  copy->pixelFormat = src.pixelFormat;
  copy->dpiX = src.dpiX;
  copy->dpiY = src.dpiY;
  return copy;
}

}  // namespace

Image* Image::Clone() {
  if (nativeImage == nullptr) {
    SetStatus(InvalidParameter);
    return nullptr;
  }
  auto* image = new Image();
  image->nativeImage = CloneNative(*nativeImage);
  return image;
}

UINT Image::GetWidth() { return nativeImage == nullptr ? 0 : static_cast<UINT>(nativeImage->Width()); }
UINT Image::GetHeight() { return nativeImage == nullptr ? 0 : static_cast<UINT>(nativeImage->Height()); }
REAL Image::GetHorizontalResolution() { return nativeImage == nullptr ? 0 : nativeImage->dpiX; }
REAL Image::GetVerticalResolution() { return nativeImage == nullptr ? 0 : nativeImage->dpiY; }
PixelFormat Image::GetPixelFormat() { return nativeImage == nullptr ? PixelFormatUndefined : nativeImage->pixelFormat; }
ImageType Image::GetType() { return nativeImage == nullptr ? ImageTypeUnknown : ImageTypeBitmap; }

UINT Image::GetFlags() {
  if (nativeImage == nullptr) return ImageFlagsNone;
  UINT flags = ImageFlagsColorSpaceRGB;
  if (IsAlphaPixelFormat(nativeImage->pixelFormat) || nativeImage->pixelFormat == PixelFormat8bppIndexed) {
    flags |= ImageFlagsHasAlpha;
  }
  return flags;
}

Status Image::GetRawFormat(GUID* format) {
  if (format == nullptr) return SetStatus(InvalidParameter);
  if (nativeImage == nullptr) return SetStatus(InvalidParameter);
  *format = nativeImage->rawFormat;
  return Ok;
}

Status Image::GetBounds(RectF* srcRect, Unit* srcUnit) {
  if (srcRect == nullptr || srcUnit == nullptr || nativeImage == nullptr) return SetStatus(InvalidParameter);
  *srcRect = RectF(0, 0, static_cast<REAL>(nativeImage->Width()), static_cast<REAL>(nativeImage->Height()));
  *srcUnit = UnitPixel;
  return Ok;
}

Status Image::GetPhysicalDimension(SizeF* size) {
  if (size == nullptr || nativeImage == nullptr) return SetStatus(InvalidParameter);
  *size = SizeF(static_cast<REAL>(nativeImage->Width()), static_cast<REAL>(nativeImage->Height()));
  return Ok;
}

UINT Image::GetFrameDimensionsCount() { return nativeImage == nullptr ? 0 : 1; }

// Writes a single entry, matching GetFrameDimensionsCount, even when count is larger.
Status Image::GetFrameDimensionsList(GUID* ids, UINT count) {
  if (nativeImage == nullptr || ids == nullptr || count < 1) return SetStatus(InvalidParameter);
  ids[0] = nativeImage->animated ? FrameDimensionTime : FrameDimensionPage;
  return Ok;
}

// An animated image has frames in the time dimension and none in the page dimension; a still image
// has one page and no time frames. Other dimensions count 0, which makes SelectActiveFrame reject
// every index for them.
UINT Image::GetFrameCount(const GUID* dimensionID) {
  if (nativeImage == nullptr || dimensionID == nullptr) return 0;
  if (IsEqualGUID(*dimensionID, FrameDimensionTime)) {
    return nativeImage->animated ? nativeImage->frameCount : 0;
  }
  if (IsEqualGUID(*dimensionID, FrameDimensionPage)) return nativeImage->animated ? 0 : 1;
  return 0;
}

Status Image::SelectActiveFrame(const GUID* dimensionID, UINT frameIndex) {
  if (nativeImage == nullptr || dimensionID == nullptr) return SetStatus(InvalidParameter);
  if (frameIndex >= GetFrameCount(dimensionID)) return SetStatus(InvalidParameter);
  // Replacing the surface during a lock would let UnlockBits write the locked pixels into a
  // different frame, possibly outside its bounds.
  if (nativeImage->locked) return SetStatus(WrongState);
  if (frameIndex == nativeImage->active || nativeImage->frameSource == nullptr) return Ok;
  cairo_surface_t* frame = nativeImage->frameSource->Compose(frameIndex);
  // Frames come from the source in their original orientation. The accumulated rotation is
  // replayed here so that a frame chosen after RotateFlip is turned like the one before it.
  if (frame != nullptr && nativeImage->rotateFlip != RotateNoneFlipNone) {
    cairo_surface_t* turned = platform::RotateFlipSurface(frame, nativeImage->rotateFlip);
    cairo_surface_destroy(frame);
    frame = turned;
  }
  // cairo reports failure through a non-null surface in an error state, so both forms are tested.
  // The old frame and index stay in place on failure, because they are replaced only after this
  // check.
  if (frame == nullptr || cairo_surface_status(frame) != CAIRO_STATUS_SUCCESS) {
    if (frame != nullptr) cairo_surface_destroy(frame);
    return SetStatus(OutOfMemory);
  }
  nativeImage->SetCurrent(frame);
  nativeImage->active = frameIndex;
  return Ok;
}

// The frame delay property exists when delays are present, and the loop count is added when
// loopCount isn't negative. GetPropertyIdList and GetPropertyItemSize follow the same conditions
// and must change together with this.
UINT Image::GetPropertyCount() {
  if (nativeImage == nullptr || nativeImage->delays.empty()) return 0;
  return nativeImage->loopCount >= 0 ? 2 : 1;
}

Status Image::GetPropertyIdList(UINT count, PROPID* list) {
  if (list == nullptr || count != GetPropertyCount()) return SetStatus(InvalidParameter);
  if (count >= 1) list[0] = PropertyTagFrameDelay;
  if (count >= 2) list[1] = PropertyTagLoopCount;
  return Ok;
}

UINT Image::GetPropertyItemSize(PROPID id) {
  if (nativeImage == nullptr || nativeImage->delays.empty()) return 0;
  if (id == PropertyTagFrameDelay) {
    // The size covers the structure and its data in one block. Ten delays need
    // sizeof(PropertyItem) plus ten times sizeof(LONG).
    return static_cast<UINT>(sizeof(PropertyItem) + nativeImage->delays.size() * sizeof(LONG));
  }
  if (id == PropertyTagLoopCount && nativeImage->loopCount >= 0) return sizeof(PropertyItem) + sizeof(SHORT);
  return 0;
}

Status Image::GetPropertyItem(PROPID id, UINT size, PropertyItem* buffer) {
  if (buffer == nullptr) return SetStatus(InvalidParameter);
  // A size of 0 also covers a null nativeImage, which is why the code below can use nativeImage
  // without its own test.
  const UINT needed = GetPropertyItemSize(id);
  if (needed == 0) return SetStatus(PropertyNotFound);
  if (size != needed) return SetStatus(InvalidParameter);
  // The data sits directly behind the structure in the caller's buffer, and value points into that
  // same buffer. The pointer is valid as long as the buffer is, and copying the bytes elsewhere
  // leaves it pointing at the old place.
  BYTE* value = reinterpret_cast<BYTE*>(buffer) + sizeof(PropertyItem);
  buffer->id = id;
  buffer->value = value;
  if (id == PropertyTagFrameDelay) {
    buffer->type = PropertyTagTypeLong;
    buffer->length = static_cast<ULONG>(nativeImage->delays.size() * sizeof(LONG));
    std::memcpy(value, nativeImage->delays.data(), buffer->length);
  } else {
    buffer->type = PropertyTagTypeShort;
    buffer->length = sizeof(SHORT);
    const SHORT loops = static_cast<SHORT>(nativeImage->loopCount);
    std::memcpy(value, &loops, sizeof(loops));
  }
  return Ok;
}

Status Image::RotateFlip(RotateFlipType type) {
  if (nativeImage == nullptr) return SetStatus(InvalidParameter);
  if (nativeImage->locked) return SetStatus(WrongState);
  if (nativeImage->current != nullptr) {
    // The turned surface is created before SetCurrent runs and destroys the old one, so the source
    // is still alive while it is read.
    nativeImage->SetCurrent(platform::RotateFlipSurface(nativeImage->current, type));
  }
  // The total transform is kept, not just the last one, because SelectActiveFrame applies it to
  // frames in their original orientation.
  nativeImage->rotateFlip = platform::CombineRotateFlip(nativeImage->rotateFlip, type);
  return Ok;
}

Image* Image::GetThumbnailImage(UINT w, UINT h, void*, VOID*) {
  if (nativeImage == nullptr) {
    SetStatus(InvalidParameter);
    return nullptr;
  }
  // Both sizes zero means the image's own size. A single zero isn't derived from the aspect ratio
  // but rejected below.
  if (w == 0 && h == 0) {
    w = static_cast<UINT>(nativeImage->Width());
    h = static_cast<UINT>(nativeImage->Height());
  }
  if (w == 0 || h == 0 || w > 32767 || h > 32767) {
    SetStatus(InvalidParameter);
    return nullptr;
  }
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  cairo_t* cr = cairo_create(out);
  // The scale must be set before the source, since cairo fixes the pattern to the user space in
  // force at that moment. A 200 pixel wide image and w = 50 give a factor of 0.25.
  cairo_scale(cr, static_cast<double>(w) / nativeImage->Width(), static_cast<double>(h) / nativeImage->Height());
  cairo_set_source_surface(cr, nativeImage->Current(), 0, 0);
  // Padding repeats the edge pixels outside the image. Without it the filter would blend the
  // border with transparent black and leave faint edges.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto* image = new Image();
  image->nativeImage = platform::NewImageFromSurface(out, PixelFormat32bppARGB, ImageFormatMemoryBMP);
  return image;
}

// Bitmap ----------------------------------------------------------------------

Bitmap::Bitmap(const WCHAR* filename, BOOL useIcm) : Image(filename, useIcm) {}
Bitmap::Bitmap(IStream* stream, BOOL useIcm) : Image(stream, useIcm) {}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || !SupportedFormat(format)) {
    lastResult = InvalidParameter;
    return;
  }
  cairo_surface_t* s = cairo_image_surface_create(SurfaceFormatFor(format), width, height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    lastResult = OutOfMemory;
    return;
  }
  nativeImage = platform::NewImageFromSurface(s, format, ImageFormatMemoryBMP);
}

// Copies the caller's pixels, so scan0 may be freed once the constructor returns. The delegated
// constructor validates size and format first; a null scan0 leaves the blank bitmap it made.
// stride may be negative, in which case scan0 points to the top row and later rows lie at lower
// addresses.
Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) : Bitmap(width, height, format) {
  if (nativeImage == nullptr || scan0 == nullptr) return;
  const int bpp = static_cast<int>(GetPixelFormatSize(format)) / 8;
  if (std::abs(stride) < width * bpp) {
    delete nativeImage;
    // The base destructor deletes nativeImage, so it must be null here or it would be deleted
    // twice.
    nativeImage = nullptr;
    lastResult = InvalidParameter;
    return;
  }
  cairo_surface_t* s = nativeImage->Current();
  for (int y = 0; y < height; ++y) {
    const BYTE* in = scan0 + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint32_t* out = platform::PixelRow(s, y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p;
      if (bpp == 3) {
        // 24-bit pixels are stored as blue, green, red. Bytes 10 20 30 in hex become FF302010.
        p = 0xFF000000u | (DWORD(in[x * 3 + 2]) << 16) | (DWORD(in[x * 3 + 1]) << 8) | in[x * 3];
      } else {
        std::memcpy(&p, in + x * 4, 4);
      }
      if (format == PixelFormat32bppARGB) p = platform::Premultiply(p);
      if (format == PixelFormat32bppRGB) p |= 0xFF000000u;
      out[x] = p;
    }
  }
  cairo_surface_mark_dirty(s);
}

Bitmap::Bitmap(INT width, INT height, Graphics*) : Bitmap(width, height, PixelFormat32bppPARGB) {}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL useIcm) { return new (std::nothrow) Bitmap(filename, useIcm); }
Bitmap* Bitmap::FromStream(IStream* stream, BOOL useIcm) { return new (std::nothrow) Bitmap(stream, useIcm); }
Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, HPALETTE hpal) { return new (std::nothrow) Bitmap(hbm, hpal); }
Bitmap* Bitmap::FromHICON(HICON hicon) { return new (std::nothrow) Bitmap(hicon); }

Image* Bitmap::Clone() {
  if (nativeImage == nullptr) {
    SetStatus(InvalidParameter);
    return nullptr;
  }
  auto* copy = new Bitmap();
  copy->nativeImage = CloneNative(*nativeImage);
  return copy;
}

// Returns a new bitmap with the cropped pixels, or null with the error recorded if the rectangle
// isn't fully inside the image. An unsupported format falls back to 32-bit ARGB instead of
// failing.
Bitmap* Bitmap::Clone(INT x, INT y, INT width, INT height, PixelFormat format) {
  if (nativeImage == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 ||
      x + width > nativeImage->Width() || y + height > nativeImage->Height()) {
    SetStatus(InvalidParameter);
    return nullptr;
  }
  if (format == PixelFormatDontCare || !SupportedFormat(format)) format = PixelFormat32bppARGB;
  cairo_surface_t* out = cairo_image_surface_create(SurfaceFormatFor(format), width, height);
  cairo_t* cr = cairo_create(out);
  // SOURCE replaces the target, alpha included, instead of blending over it.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The negative offset moves the crop corner to the origin: with x = 10, source column 10 lands
  // in column 0.
  cairo_set_source_surface(cr, nativeImage->Current(), -x, -y);
  cairo_paint(cr);
  cairo_destroy(cr);
  auto* copy = new Bitmap();
  copy->nativeImage = platform::NewImageFromSurface(out, format, ImageFormatMemoryBMP);
  return copy;
}

Bitmap* Bitmap::Clone(const Rect& r, PixelFormat format) { return Clone(r.X, r.Y, r.Width, r.Height, format); }
Bitmap* Bitmap::Clone(const RectF& r, PixelFormat format) {
  // The casts cut fractions off, they don't round: X = 10.9 and Width = 5.9 select columns 10 to
  // 14.
  return Clone(static_cast<INT>(r.X), static_cast<INT>(r.Y), static_cast<INT>(r.Width), static_cast<INT>(r.Height),
               format);
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
  if (color == nullptr || nativeImage == nullptr) return SetStatus(InvalidParameter);
  if (x < 0 || y < 0 || x >= nativeImage->Width() || y >= nativeImage->Height()) return SetStatus(InvalidParameter);
  if (nativeImage->locked) return SetStatus(WrongState);
  color->SetValue(platform::ReadStraightPixel(nativeImage->Current(), x, y));
  return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
  if (nativeImage == nullptr) return SetStatus(InvalidParameter);
  if (x < 0 || y < 0 || x >= nativeImage->Width() || y >= nativeImage->Height()) return SetStatus(InvalidParameter);
  if (nativeImage->locked) return SetStatus(WrongState);
  cairo_surface_t* s = nativeImage->Current();
  cairo_surface_flush(s);
  const DWORD v = color.GetValue();
  // A surface without alpha keeps the given colour and ignores its transparency; an ARGB32 surface
  // needs the premultiplied form.
  platform::PixelRow(s, y)[x] = platform::HasAlpha(s) ? platform::Premultiply(v) : (v | 0xFF000000u);
  cairo_surface_mark_dirty(s);
  return Ok;
}

// Hands out a rectangle of pixels in the requested format and marks the image locked until
// UnlockBits. The caller works on a separate buffer, not on the surface, so changes reach the
// image when it is unlocked with the write flag. One lock at a time is allowed, and all checks
// come before any state changes.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
  if (nativeImage == nullptr || data == nullptr) return SetStatus(InvalidParameter);
  if (nativeImage->locked) return SetStatus(WrongState);
  if (!SupportedFormat(format)) return SetStatus(InvalidParameter);
  if ((flags & (ImageLockModeRead | ImageLockModeWrite)) == 0) return SetStatus(InvalidParameter);
  Rect r = rect != nullptr ? *rect : Rect(0, 0, nativeImage->Width(), nativeImage->Height());
  if (r.Width <= 0 || r.Height <= 0 || r.X < 0 || r.Y < 0 || r.GetRight() > nativeImage->Width() ||
      r.GetBottom() > nativeImage->Height()) {
    return SetStatus(InvalidParameter);
  }
  const int bpp = static_cast<int>(GetPixelFormatSize(format)) / 8;
  platform::GdipImage& img = *nativeImage;
  BYTE* scan0;
  INT stride;
  if (flags & ImageLockModeUserInputBuf) {
    // With the user buffer flag, Scan0 and Stride are inputs. The memory must stay valid until
    // UnlockBits, which reads from it again for a write lock.
    if (data->Scan0 == nullptr || std::abs(data->Stride) < r.Width * bpp) return SetStatus(InvalidParameter);
    scan0 = static_cast<BYTE*>(data->Scan0);
    stride = data->Stride;
  } else {
    // Rounds each row up to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, and (15 + 3) & ~3
    // gives 16.
    stride = ((r.Width * bpp) + 3) & ~3;
    // The buffer starts as zeros. In a write lock without the read flag it isn't filled from the
    // image, and UnlockBits stores the whole rectangle, so pixels the caller leaves alone
    // overwrite the old ones.
    img.lockBuffer.assign(static_cast<size_t>(stride) * r.Height, 0);
    scan0 = img.lockBuffer.data();
  }
  cairo_surface_t* s = img.Current();
  cairo_surface_flush(s);
  const bool alpha = platform::HasAlpha(s);
  if (flags & ImageLockModeRead) {
    for (int y = 0; y < r.Height; ++y) {
      const std::uint32_t* in = platform::PixelRow(s, r.Y + y) + r.X;
      BYTE* out = scan0 + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < r.Width; ++x) {
        // From here p is premultiplied with a defined alpha. The premultiplied format passes it on
        // unchanged, while the others undo the scaling; for opaque pixels that changes nothing.
        std::uint32_t p = alpha ? in[x] : (in[x] | 0xFF000000u);
        if (format == PixelFormat32bppARGB) p = platform::Unpremultiply(p);
        if (format == PixelFormat32bppRGB) p = platform::Unpremultiply(p) | 0xFF000000u;
        if (bpp == 3) {
          const std::uint32_t q = platform::Unpremultiply(p);
          out[x * 3] = static_cast<BYTE>(q);
          out[x * 3 + 1] = static_cast<BYTE>(q >> 8);
          out[x * 3 + 2] = static_cast<BYTE>(q >> 16);
        } else {
          std::memcpy(out + x * 4, &p, 4);
        }
      }
    }
  }
  // UnlockBits works from these saved values, not from the caller's BitmapData, so later edits to
  // that structure don't affect what is written back.
  img.locked = true;
  img.lockRect = r;
  img.lockFlags = flags;
  img.lockFormat = format;
  img.lockScan0 = scan0;
  img.lockStride = stride;
  data->Width = static_cast<UINT>(r.Width);
  data->Height = static_cast<UINT>(r.Height);
  data->Stride = stride;
  data->PixelFormat = format;
  data->Scan0 = scan0;
  data->Reserved = 0;
  return Ok;
}

Status Bitmap::UnlockBits(BitmapData* data) {
  if (nativeImage == nullptr || data == nullptr) return SetStatus(InvalidParameter);
  platform::GdipImage& img = *nativeImage;
  if (!img.locked) return SetStatus(WrongState);
  // A lock without the write flag discards the buffer, so edits made under it never reach the
  // surface.
  if (img.lockFlags & ImageLockModeWrite) {
    cairo_surface_t* s = img.Current();
    cairo_surface_flush(s);
    const bool alpha = platform::HasAlpha(s);
    const int bpp = static_cast<int>(GetPixelFormatSize(img.lockFormat)) / 8;
    const Rect& r = img.lockRect;
    for (int y = 0; y < r.Height; ++y) {
      const BYTE* in = img.lockScan0 + static_cast<std::ptrdiff_t>(y) * img.lockStride;
      std::uint32_t* out = platform::PixelRow(s, r.Y + y) + r.X;
      for (int x = 0; x < r.Width; ++x) {
        std::uint32_t p;
        if (bpp == 3) {
          p = 0xFF000000u | (DWORD(in[x * 3 + 2]) << 16) | (DWORD(in[x * 3 + 1]) << 8) | in[x * 3];
        } else {
          std::memcpy(&p, in + x * 4, 4);
        }
        if (img.lockFormat == PixelFormat32bppARGB) p = platform::Premultiply(p);
        if (img.lockFormat == PixelFormat32bppRGB) p |= 0xFF000000u;
        // Here p is premultiplied whatever the lock format was. A surface without alpha stores
        // plain colour, so the scaling is undone and the pixel made opaque; a pixel with alpha 0
        // therefore ends up black.
        if (!alpha) p = platform::Unpremultiply(p) | 0xFF000000u;
        out[x] = p;
      }
    }
    cairo_surface_mark_dirty(s);
  }
  img.locked = false;
  img.lockBuffer.clear();
  // clear keeps the capacity, so shrink_to_fit asks for the memory back. Scan0 from an internal
  // buffer must not be used after this call.
  img.lockBuffer.shrink_to_fit();
  img.lockScan0 = nullptr;
  return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi) {
  if (nativeImage == nullptr || xdpi <= 0 || ydpi <= 0) return SetStatus(InvalidParameter);
  nativeImage->dpiX = xdpi;
  nativeImage->dpiY = ydpi;
  return Ok;
}

// ImageAttributes --------------------------------------------------------------

ImageAttributes::ImageAttributes() : nativeAttributes(new platform::GdipImageAttributes) {}
ImageAttributes::~ImageAttributes() { delete nativeAttributes; }

// Both objects own their own settings, so the contents are assigned. The pending error status
// isn't carried over.
ImageAttributes* ImageAttributes::Clone() const {
  auto* copy = new ImageAttributes();
  *copy->nativeAttributes = *nativeAttributes;
  return copy;
}

Status ImageAttributes::SetStatus(Status status) const {
  if (status != Ok) lastResult = status;
  return status;
}

Status ImageAttributes::GetLastStatus() const {
  const Status s = lastResult;
  lastResult = Ok;
  return s;
}

// Only the default and bitmap categories take part in drawing images; the
// others are accepted and kept apart by being ignored.
static bool AppliesToImages(ColorAdjustType type) {
  return type == ColorAdjustTypeDefault || type == ColorAdjustTypeBitmap;
}

Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags mode, ColorAdjustType type) {
  if (matrix == nullptr || mode > ColorMatrixFlagsAltGray || type >= ColorAdjustTypeCount) {
    return SetStatus(InvalidParameter);
  }
  // Valid categories that don't affect images succeed without changing anything, so a caller
  // setting them sees no error.
  if (!AppliesToImages(type)) return Ok;
  nativeAttributes->hasMatrix = true;
  nativeAttributes->matrix = *matrix;
  nativeAttributes->matrixFlags = mode;
  return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType type) {
  // The matrix stays stored; drawing code looks at the flag before using it.
  if (AppliesToImages(type)) nativeAttributes->hasMatrix = false;
  return Ok;
}

Status ImageAttributes::SetColorKey(const Color& low, const Color& high, ColorAdjustType type) {
  if (type >= ColorAdjustTypeCount) return SetStatus(InvalidParameter);
  if (!AppliesToImages(type)) return Ok;
  nativeAttributes->hasKey = true;
  nativeAttributes->keyLow = low;
  nativeAttributes->keyHigh = high;
  return Ok;
}

Status ImageAttributes::ClearColorKey(ColorAdjustType type) {
  if (AppliesToImages(type)) nativeAttributes->hasKey = false;
  return Ok;
}

Status ImageAttributes::SetWrapMode(WrapMode wrap, const Color&, BOOL) {
  if (wrap > WrapModeClamp) return SetStatus(InvalidParameter);
  nativeAttributes->wrap = wrap;
  // Records that the caller chose a mode, which the wrap value alone can't show if it equals the
  // default.
  nativeAttributes->explicitWrap = true;
  return Ok;
}

Status ImageAttributes::SetGamma(REAL gamma, ColorAdjustType type) {
  if (gamma <= 0) return SetStatus(InvalidParameter);
  if (!AppliesToImages(type)) return Ok;
  nativeAttributes->hasGamma = true;
  nativeAttributes->gamma = gamma;
  return Ok;
}

Status ImageAttributes::ClearGamma(ColorAdjustType type) {
  if (AppliesToImages(type)) nativeAttributes->hasGamma = false;
  return Ok;
}

Status ImageAttributes::Reset(ColorAdjustType type) {
  // Assigning a fresh object drops matrix, key, gamma and wrap mode together, for either category
  // that applies to images.
  if (AppliesToImages(type)) *nativeAttributes = platform::GdipImageAttributes();
  return Ok;
}

}  // namespace Gdiplus
