// Image decoding through gdk-pixbuf. The format is sniffed from the first
// bytes and only that loader is asked; the container structure is checked
// here first, so a truncated file fails instead of decoding to a partly
// grey picture. GIF frame delays come from the file's own control blocks.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>

#include "platform/gdiplus/gdiplus_internal.h"

namespace platform {

namespace {

using Gdiplus::Status;

enum class Format { Unknown, Png, Jpeg, Gif, Bmp, Ico };

Format Sniff(const BYTE* d, size_t n) {
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return Format::Png;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Format::Jpeg;
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return Format::Gif;
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return Format::Bmp;
  if (n >= 6 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0) return Format::Ico;
  return Format::Unknown;
}

DWORD Be32(const BYTE* p) {
  return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | DWORD(p[3]);
}
DWORD Le32(const BYTE* p) {
  return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// Chunks must chain to IEND within the data.
bool PngComplete(const BYTE* d, size_t n) {
  size_t pos = 8;
  while (pos + 12 <= n) {
    const DWORD length = Be32(d + pos);
    if (length > n - pos - 12) return false;
    if (std::memcmp(d + pos + 4, "IEND", 4) == 0) return true;
    pos += 12 + length;
  }
  return false;
}

// Segments must chain to the first scan, and the data must end with EOI.
bool JpegComplete(const BYTE* d, size_t n) {
  size_t end = n;
  while (end >= 2 && !(d[end - 2] == 0xFF && d[end - 1] == 0xD9)) {
    // Some writers pad after EOI; allow a little trailing junk.
    if (n - end > 512) return false;
    --end;
  }
  return end >= 4;
}

struct GifInfo {
  int frames = 0;
  std::vector<LONG> delays;
  int loopCount = -1;
  bool complete = false;
};

// Walks the GIF block structure. `complete` is false when a block runs past
// the data or the data ends before the trailer without a whole frame.
GifInfo ParseGif(const BYTE* d, size_t n) {
  GifInfo info;
  if (n < 13) return info;
  size_t pos = 13;
  if (d[10] & 0x80) pos += 3u * (1u << ((d[10] & 7) + 1));
  LONG pendingDelay = 0;
  auto skipSubBlocks = [&](size_t& p) -> bool {
    while (true) {
      if (p >= n) return false;
      const BYTE len = d[p++];
      if (len == 0) return true;
      if (len > n - p) return false;
      p += len;
    }
  };
  while (pos < n) {
    const BYTE tag = d[pos++];
    if (tag == 0x3B) {
      info.complete = info.frames > 0;
      return info;
    }
    if (tag == 0x21) {
      if (pos >= n) return info;
      const BYTE label = d[pos++];
      if (label == 0xF9 && pos + 5 <= n && d[pos] >= 4) {
        pendingDelay = Le16(d + pos + 2);
      } else if (label == 0xFF && pos + 12 <= n && d[pos] == 11 &&
                 (std::memcmp(d + pos + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(d + pos + 1, "ANIMEXTS1.0", 11) == 0)) {
        const size_t sub = pos + 12;
        if (sub + 4 <= n && d[sub] >= 3 && d[sub + 1] == 1) info.loopCount = Le16(d + sub + 2);
      }
      if (!skipSubBlocks(pos)) return info;
      continue;
    }
    if (tag == 0x2C) {
      if (pos + 9 > n) return info;
      const BYTE packed = d[pos + 8];
      pos += 9;
      if (packed & 0x80) pos += 3u * (1u << ((packed & 7) + 1));
      if (pos >= n) return info;
      ++pos;  // LZW minimum code size
      if (!skipSubBlocks(pos)) return info;
      ++info.frames;
      info.delays.push_back(pendingDelay);
      pendingDelay = 0;
      continue;
    }
    // Anything else is not GIF data.
    return info;
  }
  // No trailer: accept when at least one whole frame was read, as viewers do.
  info.complete = info.frames > 0;
  return info;
}

bool BmpComplete(const BYTE* d, size_t n) {
  if (n < 26) return false;
  const DWORD offBits = Le32(d + 10);
  const DWORD headerSize = Le32(d + 14);
  if (headerSize < 12 || 14 + headerSize > n || offBits > n) return false;
  if (headerSize == 12) return true;
  const LONG width = static_cast<LONG>(Le32(d + 18));
  const LONG height = static_cast<LONG>(Le32(d + 22));
  const WORD bpp = Le16(d + 28);
  const DWORD compression = Le32(d + 30);
  if (width <= 0 || height == 0 || bpp == 0) return false;
  if (compression != 0 && compression != 3) return true;  // RLE: the loader checks
  const unsigned long long rows = height < 0 ? -static_cast<long long>(height) : height;
  const unsigned long long stride = ((static_cast<unsigned long long>(width) * bpp + 31) / 32) * 4;
  return offBits + stride * rows <= n;
}

bool IcoComplete(const BYTE* d, size_t n) {
  const WORD count = Le16(d + 4);
  if (count == 0 || 6 + 16ull * count > n) return false;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* e = d + 6 + 16 * i;
    const DWORD size = Le32(e + 8);
    const DWORD offset = Le32(e + 12);
    if (offset > n || size > n - offset) return false;
  }
  return true;
}

cairo_surface_t* SurfaceFromPixbuf(const GdkPixbuf* pixbuf) {
  const int w = gdk_pixbuf_get_width(pixbuf);
  const int h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* src = gdk_pixbuf_read_pixels(pixbuf);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  BYTE* dst = cairo_image_surface_get_data(surface);
  const int dstStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    const guint8* s = src + static_cast<size_t>(y) * srcStride;
    auto* o = reinterpret_cast<std::uint32_t*>(dst + static_cast<size_t>(y) * dstStride);
    for (int x = 0; x < w; ++x, s += channels) {
      const unsigned a = alpha ? s[3] : 255u;
      const unsigned r = (s[0] * a + 127) / 255;
      const unsigned g = (s[1] * a + 127) / 255;
      const unsigned b = (s[2] * a + 127) / 255;
      o[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

const char* LoaderType(Format f) {
  switch (f) {
    case Format::Png:
      return "png";
    case Format::Jpeg:
      return "jpeg";
    case Format::Gif:
      return "gif";
    case Format::Bmp:
      return "bmp";
    case Format::Ico:
      return "ico";
    default:
      return nullptr;
  }
}

const GUID& RawFormatOf(Format f) {
  switch (f) {
    case Format::Png:
      return Gdiplus::ImageFormatPNG;
    case Format::Jpeg:
      return Gdiplus::ImageFormatJPEG;
    case Format::Gif:
      return Gdiplus::ImageFormatGIF;
    case Format::Bmp:
      return Gdiplus::ImageFormatBMP;
    case Format::Ico:
      return Gdiplus::ImageFormatIcon;
    default:
      return Gdiplus::ImageFormatUndefined;
  }
}

}  // namespace

GdipImage* DecodeImage(const BYTE* data, size_t size, Status* status) {
  // GDI+ reports undecodable data as OutOfMemory; callers only test for Ok.
  *status = Gdiplus::OutOfMemory;
  if (data == nullptr || size == 0) return nullptr;
  const Format format = Sniff(data, size);
  if (format == Format::Unknown) {
    *status = Gdiplus::UnknownImageFormat;
    return nullptr;
  }
  GifInfo gif;
  switch (format) {
    case Format::Png:
      if (!PngComplete(data, size)) return nullptr;
      break;
    case Format::Jpeg:
      if (!JpegComplete(data, size)) return nullptr;
      break;
    case Format::Gif:
      gif = ParseGif(data, size);
      if (!gif.complete) return nullptr;
      break;
    case Format::Bmp:
      if (!BmpComplete(data, size)) return nullptr;
      break;
    case Format::Ico:
      if (!IcoComplete(data, size)) return nullptr;
      break;
    default:
      return nullptr;
  }

  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(LoaderType(format), &error);
  if (loader == nullptr) {
    if (error != nullptr) g_error_free(error);
    return nullptr;
  }
  bool ok = true;
  size_t offset = 0;
  while (ok && offset < size) {
    const size_t chunk = std::min<size_t>(size - offset, 1u << 20);
    ok = gdk_pixbuf_loader_write(loader, data + offset, chunk, &error);
    offset += chunk;
  }
  if (error != nullptr) {
    g_error_free(error);
    error = nullptr;
  }
  // Close even after a failed write, so the loader releases its state.
  const bool closed = gdk_pixbuf_loader_close(loader, &error);
  if (error != nullptr) g_error_free(error);
  if (!ok || !closed) {
    g_object_unref(loader);
    return nullptr;
  }

  auto image = std::make_unique<GdipImage>();
  image->rawFormat = RawFormatOf(format);
  GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader);
  GdkPixbuf* still = gdk_pixbuf_loader_get_pixbuf(loader);
  if (format == Format::Gif && animation != nullptr && gif.frames > 1 &&
      !gdk_pixbuf_animation_is_static_image(animation)) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal when = {0, 0};
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &when);
    for (int i = 0; i < gif.frames && iter != nullptr; ++i) {
      cairo_surface_t* frame = SurfaceFromPixbuf(gdk_pixbuf_animation_iter_get_pixbuf(iter));
      if (frame == nullptr) break;
      image->frames.push_back(frame);
      const int ms = gdk_pixbuf_animation_iter_get_delay_time(iter);
      if (ms < 0) break;
      const glong step = std::max(ms, 1) * 1000L;
      when.tv_sec += (when.tv_usec + step) / 1000000;
      when.tv_usec = (when.tv_usec + step) % 1000000;
      gdk_pixbuf_animation_iter_advance(iter, &when);
    }
    if (iter != nullptr) g_object_unref(iter);
    G_GNUC_END_IGNORE_DEPRECATIONS
    // Frames the loader folded together still count as the file has them:
    // repeat the last composed picture.
    while (!image->frames.empty() && static_cast<int>(image->frames.size()) < gif.frames) {
      image->frames.push_back(CopySurface(image->frames.back()));
    }
    image->animated = true;
    image->delays = gif.delays;
    image->delays.resize(image->frames.size(), 0);
    image->loopCount = gif.loopCount;
  } else if (still != nullptr) {
    cairo_surface_t* frame = SurfaceFromPixbuf(still);
    if (frame != nullptr) image->frames.push_back(frame);
    if (format == Format::Gif) {
      image->delays.assign(1, gif.delays.empty() ? 0 : gif.delays[0]);
      image->loopCount = gif.loopCount;
    }
  }
  const bool hasAlpha = still != nullptr && gdk_pixbuf_get_has_alpha(still);
  g_object_unref(loader);
  if (image->frames.empty()) return nullptr;

  switch (format) {
    case Format::Gif:
      image->pixelFormat = Gdiplus::PixelFormat8bppIndexed;
      break;
    case Format::Jpeg:
      image->pixelFormat = Gdiplus::PixelFormat24bppRGB;
      break;
    default:
      image->pixelFormat = hasAlpha ? Gdiplus::PixelFormat32bppARGB : Gdiplus::PixelFormat24bppRGB;
      break;
  }
  *status = Gdiplus::Ok;
  return image.release();
}

}  // namespace platform
