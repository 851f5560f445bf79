// Bitmaps and DIB sections. Storage is always premultiplied ARGB32 (the byte
// order of a 32 bpp BI_RGB DIB: blue, green, red, alpha). A bottom-up DIB
// section keeps Windows' row order in memory; its cairo surface walks the rows
// with a negative stride so drawing lands where the owner expects it.
#include <cairo.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/gdi/draw_internal.h"

namespace platform::gdi {
namespace {

// Creates bitmaps, moves pixels into and out of them, and draws caller-supplied DIBs and single
// pixels onto device contexts. New bitmaps have their size checked first, then NewBitmap allocates
// zeroed pixels and wraps them in a cairo surface, and RegisterObject turns the object into a
// handle. Incoming DIBs pass through SurfaceFromDib, which builds a temporary surface; SetDIBits
// copies rows out of it, while SetDIBitsToDevice and StretchDIBits hand it to BlitSurface and then
// destroy it. Code that writes pixels directly marks the surface dirty afterwards, since cairo may
// otherwise keep using what it cached.
constexpr long long kMaxBitmapBytes = 1LL << 30;

// The product is taken in 64 bits so that a huge width and height cannot wrap around and pass. The
// cap is inclusive: 16384 x 16384 x 4 is exactly 1 << 30. It also keeps stride * height within a
// 32-bit int, which the size computations further down rely on.
bool ValidSize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  return static_cast<long long>(width) * height * 4 <= kMaxBitmapBytes;
}

// DIB rows are padded to a multiple of four bytes. A 24 bpp row of 5 pixels has 120 bits; (120 +
// 31) / 32 = 4 words, so 16 bytes, of which the last one is padding.
int DibStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

// Pixels of this many bytes and more get a mapping of their own with every
// page made at once. A bitmap is drawn whole soon after it is made, and
// pages that its first drawing makes one fault at a time cost more than
// twice as much (far more on a virtual machine), for the window-sized back
// buffers of every first paint. The heap serves smaller ones, from pages
// mostly in use already.
constexpr size_t kMappedPixelBytes = 128 * 1024;

// Returns zeroed memory or null. `mapped` tells the destructor which way to release it and is set
// even when the allocation fails. A 256 x 128 bitmap needs 131072 bytes and is the first size to
// be mapped.
std::uint8_t* AllocatePixels(size_t bytes, bool& mapped) {
  mapped = bytes >= kMappedPixelBytes;
  // calloc rather than malloc, so small bitmaps start out zeroed just like mapped ones.
  if (!mapped) return static_cast<std::uint8_t*>(std::calloc(bytes, 1));
  // Fresh pages read as zero.
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

}  // namespace

Bitmap::~Bitmap() {
  // The surface goes first because it points into the pixel memory and does not own it.
  if (surface) cairo_surface_destroy(surface);
  if (memoryMapped) {
    // munmap needs the length that was mapped, so stride and height must keep the values NewBitmap
    // gave them.
    if (memory) munmap(memory, static_cast<size_t>(stride) * height);
  } else {
    std::free(memory);
  }
}

// The caller must have passed the size through ValidSize; nothing is checked here. Returns an
// unregistered object that the caller owns, or null without setting the last error. `bitsPerPixel`
// is only recorded: storage takes four bytes per pixel even for a monochrome bitmap.
Bitmap* NewBitmap(int width, int height, int bitsPerPixel, bool bottomUp) {
  auto* b = new Bitmap;
  b->width = width;
  b->height = height;
  b->bitsPerPixel = bitsPerPixel;
  b->bottomUp = bottomUp;
  b->stride = width * 4;
  b->memory = AllocatePixels(static_cast<size_t>(b->stride) * height, b->memoryMapped);
  if (!b->memory) {
    delete b;
    return nullptr;
  }
  // Cairo wants the address of the top row, which in a bottom-up bitmap is the last one in memory.
  // With 3 rows of 10 pixels the stride is 40, so row0 is memory + 80 and the surface steps by
  // -40.
  std::uint8_t* row0 = bottomUp ? b->memory + static_cast<size_t>(b->stride) * (height - 1) : b->memory;
  b->surface =
      cairo_image_surface_create_for_data(row0, CAIRO_FORMAT_ARGB32, width, height, bottomUp ? -b->stride : b->stride);
  // Cairo reports failure through an error surface, not a null pointer. It can refuse sizes that
  // ValidSize accepts, such as one side beyond its own image limit. The destructor releases both
  // the surface and the pixels.
  if (cairo_surface_status(b->surface) != CAIRO_STATUS_SUCCESS) {
    delete b;
    return nullptr;
  }
  return b;
}

// Converts a 24 or 32 bpp DIB into a new ARGB32 surface of the DIB's full size, which the caller
// must destroy. With `lines` at 0 the buffer holds the whole image; otherwise it holds only that
// band of scans, and rows outside the band stay transparent. Returns null for unsupported input
// and leaves the last error to the caller.
cairo_surface_t* SurfaceFromDib(const BITMAPINFO* info, const void* bits, UINT startScan, UINT lines) {
  if (!info || !bits) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biWidth <= 0 || h.biHeight == 0 || (h.biBitCount != 32 && h.biBitCount != 24)) return nullptr;
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return nullptr;
  int width = h.biWidth;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bool topDown = h.biHeight < 0;
  if (!ValidSize(width, height)) return nullptr;
  int first = 0, count = height;  // rows counted from the DIB's bottom
  if (lines > 0) {
    // Clamping the start first keeps height - first from going negative, which would turn into a
    // huge unsigned limit for the count. A start beyond the image gives a count of 0.
    first = static_cast<int>(std::min<UINT>(startScan, static_cast<UINT>(height)));
    count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(height - first)));
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  SurfacePixels px;
  if (!AccessSurface(s, px)) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  int srcStride = DibStride(width, h.biBitCount);
  const auto* src = static_cast<const std::uint8_t*>(bits);
  for (int i = 0; i < count; ++i) {
    int fromBottom = first + i;
    int y = height - 1 - fromBottom;  // row from the top
    // Memory row of that line in the caller's buffer (which holds only `count`
    // lines when `lines` was given).
    int memRow = topDown ? (lines > 0 ? count - 1 - i : y) : (lines > 0 ? i : fromBottom);
    const std::uint8_t* in = src + static_cast<size_t>(memRow) * srcStride;
    std::uint32_t* out = px.Row(y);
    if (h.biBitCount == 32) {
      // The alpha byte is copied as it stands, whereas the 24 bpp branch has none to copy and
      // makes each pixel opaque.
      std::memcpy(out, in, static_cast<size_t>(width) * 4);
    } else {
      for (int x = 0; x < width; ++x)
        out[x] = 0xFF000000u | (static_cast<std::uint32_t>(in[3 * x + 2]) << 16) |
                 (static_cast<std::uint32_t>(in[3 * x + 1]) << 8) | in[3 * x];
    }
  }
  MarkSurfaceDirty(s);
  return s;
}

// Lends out the bitmap's own pixels without copying, so the pointer is valid only while the bitmap
// lives. row0 is the top row in either orientation; for a bottom-up bitmap the stride is negative,
// and callers must step with it as a signed number of bytes.
bool GetBitmapPixels(HBITMAP bitmap, BitmapPixels& out) {
  Bitmap* b = Lookup<Bitmap>(bitmap);
  if (!b || !b->surface) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Completes drawing that cairo still has pending, so that the memory is up to date before it is
  // read directly.
  cairo_surface_flush(b->surface);
  out.row0 = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(b->surface));
  out.width = b->width;
  out.height = b->height;
  out.stride = cairo_image_surface_get_stride(b->surface);
  return true;
}

// Copies the caller's pixels, which must already be in the storage format, since nothing is
// converted. `stride` is in bytes and may be negative, with row0 the top row, so the layout that
// GetBitmapPixels reports can be passed straight in.
HBITMAP CreateBitmapFromPixels(int width, int height, const std::uint32_t* row0, int stride) {
  if (!ValidSize(width, height) || !row0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Bitmap* b = NewBitmap(width, height, 32, false);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const auto* in = reinterpret_cast<const std::uint8_t*>(row0);
  // The new bitmap is top-down, so memory row y is also surface row y. The offset into the source
  // is signed to allow a negative stride.
  for (int y = 0; y < height; ++y)
    std::memcpy(b->memory + static_cast<size_t>(y) * b->stride, in + static_cast<std::ptrdiff_t>(y) * stride,
                static_cast<size_t>(width) * 4);
  cairo_surface_mark_dirty(b->surface);
  return static_cast<HBITMAP>(RegisterObject(b));
}

// The surface still belongs to the bitmap and no reference is added; a caller that needs it beyond
// the bitmap's life must take its own.
cairo_surface_t* GetBitmapSurface(HBITMAP bitmap) {
  Bitmap* b = Lookup<Bitmap>(bitmap);
  return b ? b->surface : nullptr;
}

namespace {

// `created` gives the caller the object behind the handle, so it can fill in further fields
// without a lookup. It is written only on success.
HBITMAP RegisterNew(int width, int height, int bpp, bool bottomUp, Bitmap** created = nullptr) {
  Bitmap* b = NewBitmap(width, height, bpp, bottomUp);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (created) *created = b;
  return static_cast<HBITMAP>(RegisterObject(b));
}

}  // namespace

}  // namespace platform::gdi

namespace gdi = platform::gdi;

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (hdc && !gdi::LookupDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // This must come before ValidSize, which rejects zero. The shared stock bitmap is returned
  // instead of a new one, and SetDIBits and SetBitmapBits refuse to write to it.
  if (width == 0 || height == 0) return static_cast<HBITMAP>(static_cast<void*>(gdi::StockBitmap()));
  if (!gdi::ValidSize(width, height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Always the display's 32 bpp, also for a memory DC that still holds its
  // initial 1x1 bitmap (where Windows would hand out a monochrome bitmap).
  return gdi::RegisterNew(width, height, 32, false);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width == 0 || height == 0) return static_cast<HBITMAP>(static_cast<void*>(gdi::StockBitmap()));
  if (!gdi::ValidSize(width, height) || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  gdi::Bitmap* b = nullptr;
  HBITMAP h = gdi::RegisterNew(width, height, static_cast<int>(bitsPerPixel), false, &b);
  // Rows in `bits` are padded to 16 bits. A 10-pixel monochrome row takes (10 + 15) / 16 * 2 = 2
  // bytes, and a 32 bpp one 40. SetBitmapBits expands monochrome input to 32-bit pixels.
  if (h && bits) SetBitmapBits(h, static_cast<DWORD>(((width * bitsPerPixel + 15) / 16) * 2 * height), bits);
  return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // bmWidthBytes is not consulted, so the rows must have the 16-bit padding that CreateBitmap
  // assumes.
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  // Cleared first, so that every failure below leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  if (hdc && !gdi::LookupDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!info || usage > DIB_PAL_COLORS || section != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int width = h.biWidth;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // The caller gets the storage itself, with no conversion step, so explicit colour masks are
  // accepted only when they describe the storage's own byte order. The masks are read only for
  // BI_BITFIELDS.
  bool compressionOk = h.biCompression == BI_RGB ||
                       (h.biCompression == BI_BITFIELDS &&
                        reinterpret_cast<const DWORD*>(info->bmiColors)[0] == 0x00FF0000u &&
                        reinterpret_cast<const DWORD*>(info->bmiColors)[1] == 0x0000FF00u &&
                        reinterpret_cast<const DWORD*>(info->bmiColors)[2] == 0x000000FFu);
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || !compressionOk || !gdi::ValidSize(width, height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  gdi::Bitmap* b = nullptr;
  // A positive biHeight means bottom-up, as usual for DIBs.
  HBITMAP handle = gdi::RegisterNew(width, height, 32, h.biHeight > 0, &b);
  if (!handle) return nullptr;
  b->dibSection = true;
  b->dibHeader = h;
  b->dibHeader.biSizeImage = static_cast<DWORD>(b->stride * height);
  // This is the lowest address, not the top row: for a bottom-up section it is the bottom line.
  // The bitmap keeps ownership, so the pointer dies with it.
  if (bits) *bits = b->memory;
  return handle;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int width = header->biWidth;
  int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  // The size comes from `header`, but the pixel layout comes from `info`. Without CBM_INIT the
  // bitmap keeps its zeroed pixels.
  HBITMAP h = CreateCompatibleBitmap(hdc, width, height);
  if (h && (init & CBM_INIT) && bits && info) SetDIBits(hdc, h, 0, static_cast<UINT>(height), bits, info, usage);
  return h;
}

// Works in two modes. With null `bits` it only fills in the header and returns the bitmap's
// height; otherwise it copies scan lines in the format the header asks for and returns how many
// were copied.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT) {
  gdi::Bitmap* b = gdi::Lookup<gdi::Bitmap>(bitmap);
  if (!b || (hdc && !gdi::LookupDC(hdc))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (!bits) {
    // A zero bit count asks for a full description of the bitmap. With any other value the caller
    // has chosen a format and only the image size is computed for it.
    if (h.biBitCount == 0) {
      h.biWidth = b->width;
      h.biHeight = b->height;
      h.biPlanes = 1;
      h.biBitCount = static_cast<WORD>(b->bitsPerPixel == 1 ? 1 : 32);
      h.biCompression = BI_RGB;
      // Uses the bit count stored just above, so the order matters. A monochrome bitmap 10 pixels
      // wide gives 4 bytes per row.
      h.biSizeImage = static_cast<DWORD>(gdi::DibStride(b->width, h.biBitCount) * b->height);
      h.biClrUsed = 0;
      h.biClrImportant = 0;
    } else {
      h.biSizeImage = static_cast<DWORD>(gdi::DibStride(b->width, h.biBitCount) * b->height);
    }
    return b->height;
  }
  if ((h.biBitCount != 32 && h.biBitCount != 24) || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Rows are written at the bitmap's width, so the caller's header is changed to match what the
  // buffer will hold.
  if (h.biWidth != b->width) h.biWidth = b->width;
  bool topDown = h.biHeight < 0;
  int height = b->height;
  // Must precede the next line, where height - start is unsigned and would wrap.
  if (start >= static_cast<UINT>(height)) return 0;
  int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(height) - start));
  gdi::SurfacePixels px;
  if (!gdi::AccessSurface(b->surface, px)) return 0;
  int dstStride = gdi::DibStride(b->width, h.biBitCount);
  auto* out = static_cast<std::uint8_t*>(bits);
  for (int i = 0; i < count; ++i) {
    // Scan line numbers count from the bottom for bottom-up buffers and from
    // the top for top-down ones.
    int y = topDown ? static_cast<int>(start) + i : height - 1 - (static_cast<int>(start) + i);
    const std::uint32_t* in = px.Row(y);
    // The buffer starts with the first requested line, so it is indexed by i and not by the scan
    // number.
    std::uint8_t* o = out + static_cast<size_t>(i) * dstStride;
    if (h.biBitCount == 32) {
      std::memcpy(o, in, static_cast<size_t>(b->width) * 4);
    } else {
      for (int x = 0; x < b->width; ++x) {
        // Bytes go out as blue, green, red and the alpha is dropped. Padding at the end of a row
        // is not written.
        o[3 * x] = static_cast<std::uint8_t>(in[x]);
        o[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
        o[3 * x + 2] = static_cast<std::uint8_t>(in[x] >> 16);
      }
    }
  }
  return count;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
  gdi::Bitmap* b = gdi::Lookup<gdi::Bitmap>(bitmap);
  if (!b || b->stock || (hdc && !gdi::LookupDC(hdc))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The DIB is first converted to a surface of its own, which takes care of the bit depth and row
  // order; what follows is a plain row copy.
  cairo_surface_t* src = gdi::SurfaceFromDib(info, bits, start, lines);
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int srcHeight = cairo_image_surface_get_height(src);
  int first = static_cast<int>(std::min<UINT>(start, static_cast<UINT>(srcHeight)));
  // The same clamping as in SurfaceFromDib, so only rows it filled are copied. With `lines` at 0
  // that function converts the whole DIB, but nothing is copied here.
  int count = static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(srcHeight - first)));
  gdi::SurfacePixels in, out;
  gdi::AccessSurface(src, in);
  gdi::AccessSurface(b->surface, out);
  int w = std::min(b->width, in.width);
  for (int i = 0; i < count; ++i) {
    int fromBottom = first + i;
    int ySrc = srcHeight - 1 - fromBottom;
    // The two images are aligned at their bottom edges. With a DIB 10 rows high and a bitmap of 8,
    // scan 2 goes from source row 7 to row 5, while scan 8 would land on row -1 and is skipped.
    // Skipped scans still count in the result.
    int yDst = b->height - 1 - fromBottom;
    if (yDst < 0 || yDst >= b->height) continue;
    std::memcpy(out.Row(yDst), in.Row(ySrc), static_cast<size_t>(w) * 4);
  }
  gdi::MarkSurfaceDirty(b->surface);
  cairo_surface_destroy(src);
  return count;
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
  gdi::Bitmap* b = gdi::Lookup<gdi::Bitmap>(bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  LONG total = b->stride * b->height;
  // A null buffer asks for the size needed.
  if (!bits) return total;
  gdi::SurfacePixels px;
  if (!gdi::AccessSurface(b->surface, px)) return 0;
  LONG copied = 0;
  auto* out = static_cast<std::uint8_t*>(bits);
  for (int y = 0; y < b->height && copied < size; ++y) {
    // The last row may be cut short: with a stride of 40 and a size of 100, the copies are 40, 40
    // and 20 bytes. A size of zero or less copies nothing.
    LONG n = std::min<LONG>(b->stride, size - copied);
    std::memcpy(out + copied, px.Row(y), static_cast<size_t>(n));
    copied += n;
  }
  return copied;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
  gdi::Bitmap* b = gdi::Lookup<gdi::Bitmap>(bitmap);
  if (!b || b->stock || !bits) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  gdi::SurfacePixels px;
  if (!gdi::AccessSurface(b->surface, px)) return 0;
  const auto* in = static_cast<const std::uint8_t*>(bits);
  LONG used = 0;
  if (b->bitsPerPixel == 1) {
    // Monochrome rows are WORD-aligned; a set bit is white.
    int rowBytes = ((b->width + 15) / 16) * 2;
    // Monochrome input is taken in whole rows only; a remainder shorter than a row is ignored. The
    // 32 bpp branch below does accept a partial last row.
    for (int y = 0; y < b->height && used + rowBytes <= static_cast<LONG>(size); ++y) {
      std::uint32_t* row = px.Row(y);
      // The leftmost pixel is the highest bit of its byte: pixel 10 is in byte 1 under the mask
      // 0x80 >> 2 = 0x20. Clear bits become opaque black.
      for (int x = 0; x < b->width; ++x)
        row[x] = (in[used + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFFFFu : 0xFF000000u;
      used += rowBytes;
    }
  } else {
    for (int y = 0; y < b->height && used < static_cast<LONG>(size); ++y) {
      LONG n = std::min<LONG>(b->stride, static_cast<LONG>(size) - used);
      std::memcpy(px.Row(y), in + used, static_cast<size_t>(n));
      used += n;
    }
  }
  gdi::MarkSurfaceDirty(b->surface);
  return used;
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size) {
  gdi::Bitmap* b = gdi::Lookup<gdi::Bitmap>(bitmap);
  if (!b || !size) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *size = SIZE{0, 0};  // the "dimension" is a user-set 0.1 mm size, never set here
  return TRUE;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return 0;
  cairo_surface_t* src = gdi::SurfaceFromDib(info, bits, startScan, lines);
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // ySrc counts from the DIB's bottom.
  int height = cairo_image_surface_get_height(src);
  // BlitSurface counts from the top. In a DIB 100 rows high, ySrc 10 and h 20 give a top of 100 -
  // 10 - 20 = 70.
  int top = height - ySrc - static_cast<int>(h);
  // Source and destination extents are equal, so BlitSurface can normally take its row copy path
  // instead of scaling.
  gdi::BlitSurface(dc, xDest, yDest, static_cast<int>(w), static_cast<int>(h), src, xSrc, top, static_cast<int>(w),
                   static_cast<int>(h), SRCCOPY);
  cairo_surface_destroy(src);
  return static_cast<int>(lines);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT, DWORD rop) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return 0;
  // Zero for both scan arguments means the buffer holds the complete DIB.
  cairo_surface_t* src = gdi::SurfaceFromDib(info, bits, 0, 0);
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int height = cairo_image_surface_get_height(src);
  int top = height - ySrc - srcHeight;
  BOOL ok = gdi::BlitSurface(dc, xDest, yDest, destWidth, destHeight, src, xSrc, top, srcWidth, srcHeight, rop);
  cairo_surface_destroy(src);
  // Success reports the height of the whole DIB, not of the source rectangle.
  return ok ? height : 0;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return CLR_INVALID;
  // Held until the function returns, so that it still covers the pixel access at the end.
  gdi::DrawingLock lock;
  if (dc->kind == gdi::DeviceContext::Kind::Window) gdi::PrepareDC(dc, lock);
  if (!dc->surface) return CLR_INVALID;
  POINT o = gdi::LogicalToSurfaceOffset(dc);
  int sx = x + o.x, sy = y + o.y;
  cairo_region_t* clip = gdi::EffectiveClipSurface(dc);
  // The clip region is in surface pixels, so the point is tested after the offset is added. The
  // region belongs to this function and is destroyed before either outcome.
  bool inside = cairo_region_contains_point(clip, sx, sy);
  cairo_region_destroy(clip);
  if (!inside) return CLR_INVALID;
  gdi::SurfacePixels px;
  if (!gdi::AccessSurface(dc->surface, px)) return CLR_INVALID;
  return gdi::PixelToColorRef(px.Row(sy)[sx]);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return CLR_INVALID;
  gdi::DrawingLock lock;
  if (dc->kind == gdi::DeviceContext::Kind::Window) gdi::PrepareDC(dc, lock);
  if (!dc->surface) return CLR_INVALID;
  POINT o = gdi::LogicalToSurfaceOffset(dc);
  int sx = x + o.x, sy = y + o.y;
  cairo_region_t* clip = gdi::EffectiveClipSurface(dc);
  bool inside = cairo_region_contains_point(clip, sx, sy);
  cairo_region_destroy(clip);
  if (!inside) return CLR_INVALID;
  gdi::SurfacePixels px;
  if (!gdi::AccessSurface(dc->surface, px)) return CLR_INVALID;
  // The pixel is stored opaque. The surface is marked dirty before FinishDC, the same order as in
  // the blits.
  px.Row(sy)[sx] = gdi::OpaquePixel(color);
  gdi::MarkSurfaceDirty(dc->surface);
  gdi::FinishDC(dc);
  // With the top byte cleared, no successful result can equal CLR_INVALID, not even white, which
  // returns 0x00FFFFFF. SetPixelV relies on this.
  return color & 0x00FFFFFFu;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }
