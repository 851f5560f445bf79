// Image decoding through gdk-pixbuf. The format is sniffed from the first
// bytes and only that loader is asked; the container structure and the
// declared sizes are checked first (image_checks.h), so a truncated file
// fails instead of decoding to a partly grey picture and an oversized one
// is refused before anything is allocated for it. GIF frame delays come
// from the file's own control blocks; animated GIF frames are composed
// when selected.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/gdiplus/gdiplus_internal.h"
#include "platform/gdiplus/image_checks.h"

namespace platform {

namespace {

using Gdiplus::Status;
using Format = ImageFormat;

// One line on standard error, as the platform layer reports refusals.
void LogRefusal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogRefusal(const char* format, ...) {
  char line[256] = "GDI+: image refused: ";
  const size_t prefix = std::strlen(line);
  va_list args;
  va_start(args, format);
  std::vsnprintf(line + prefix, sizeof line - prefix - 1, format, args);
  va_end(args);
  std::strcat(line, "\n");
  [[maybe_unused]] const ssize_t written = ::write(2, line, std::strlen(line));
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

// The frames of an animated GIF, composed one at a time by the loader's
// animation (which keeps the frames compressed and one canvas). A frame is
// found by its start time on the animation's clock.
class GifFrames final : public FrameSource {
 public:
  // Takes a reference to `animation`; `starts` holds each frame's start in
  // ms.
  GifFrames(GdkPixbufAnimation* animation, std::vector<glong> starts)
      : animation_(GDK_PIXBUF_ANIMATION(g_object_ref(animation))), starts_(std::move(starts)) {}
  ~GifFrames() override { g_object_unref(animation_); }

  cairo_surface_t* Compose(UINT index) override {
    if (index >= starts_.size()) return nullptr;
    // The animation keeps its last composed frame: one caller at a time.
    std::lock_guard lock(mutex_);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal when = {0, 0};
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation_, &when);
    if (iter == nullptr) return nullptr;
    when.tv_sec = starts_[index] / 1000;
    when.tv_usec = starts_[index] % 1000 * 1000;
    gdk_pixbuf_animation_iter_advance(iter, &when);
    G_GNUC_END_IGNORE_DEPRECATIONS
    GdkPixbuf* pixbuf = gdk_pixbuf_animation_iter_get_pixbuf(iter);
    cairo_surface_t* surface = pixbuf != nullptr ? SurfaceFromPixbuf(pixbuf) : nullptr;
    g_object_unref(iter);
    return surface;
  }

  // Each frame's start, walking the animation's own delays. Frames past
  // the end of a finished animation repeat its last picture.
  static std::vector<glong> FrameStarts(GdkPixbufAnimation* animation, int frames) {
    std::vector<glong> starts;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTimeVal when = {0, 0};
    GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &when);
    glong at = 0;
    for (int i = 0; i < frames; ++i) {
      starts.push_back(at);
      const int ms = iter != nullptr ? gdk_pixbuf_animation_iter_get_delay_time(iter) : -1;
      if (ms < 0) continue;
      at += std::max(ms, 1);
      when.tv_sec = at / 1000;
      when.tv_usec = at % 1000 * 1000;
      gdk_pixbuf_animation_iter_advance(iter, &when);
    }
    if (iter != nullptr) g_object_unref(iter);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return starts;
  }

 private:
  GdkPixbufAnimation* animation_;
  const std::vector<glong> starts_;
  std::mutex mutex_;
};

// Feeds the whole file to the loader of its format; null (and a log line)
// when the loader fails.
GdkPixbufLoader* RunLoader(Format format, const BYTE* data, size_t size) {
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(LoaderType(format), &error);
  if (loader == nullptr) {
    LogRefusal("no %s loader", LoaderType(format));
    if (error != nullptr) g_error_free(error);
    return nullptr;
  }
  bool ok = true;
  for (size_t offset = 0; ok && offset < size;) {
    const size_t chunk = std::min<size_t>(size - offset, 1u << 20);
    ok = gdk_pixbuf_loader_write(loader, data + offset, chunk, &error);
    offset += chunk;
  }
  // Close even after a failed write, so the loader releases its state.
  GError* closeError = nullptr;
  const bool closed = gdk_pixbuf_loader_close(loader, ok ? &closeError : nullptr);
  if (!ok || !closed) {
    const GError* why = error != nullptr ? error : closeError;
    LogRefusal("%s data the decoder cannot read (%s)", LoaderType(format), why != nullptr ? why->message : "no reason");
    g_object_unref(loader);
    loader = nullptr;
  }
  if (error != nullptr) g_error_free(error);
  if (closeError != nullptr) g_error_free(closeError);
  return loader;
}

}  // namespace

GdipImage* DecodeImage(const BYTE* data, size_t size, Status* status) {
  // GDI+ reports undecodable data as OutOfMemory; callers only test for Ok.
  *status = Gdiplus::OutOfMemory;
  if (data == nullptr || size == 0) return nullptr;
  const Format format = SniffImageFormat(data, size);
  if (format == Format::Unknown) {
    *status = Gdiplus::UnknownImageFormat;
    return nullptr;
  }
  const ImageCheck check = CheckImageData(format, data, size);
  if (check.verdict == ImageCheck::Verdict::TooLarge) {
    LogRefusal("%llu x %llu pixels (at most %u a side and %u in all)", check.width, check.height, kMaxImageSide,
               kMaxImagePixels);
    return nullptr;
  }
  if (check.verdict != ImageCheck::Verdict::Complete) {
    LogRefusal("truncated or damaged %s data", LoaderType(format));
    return nullptr;
  }
  GdkPixbufLoader* loader = RunLoader(format, data, size);
  if (loader == nullptr) return nullptr;

  auto image = std::make_unique<GdipImage>();
  image->rawFormat = RawFormatOf(format);
  GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader);
  bool hasAlpha = false;
  if (format == Format::Gif && animation != nullptr && check.gifFrames > 1 &&
      !gdk_pixbuf_animation_is_static_image(animation)) {
    auto frames =
        std::make_shared<GifFrames>(animation, GifFrames::FrameStarts(animation, check.gifFrames));
    image->current = frames->Compose(0);
    image->frameSource = std::move(frames);
    image->frameCount = static_cast<UINT>(check.gifFrames);
    image->animated = true;
    image->delays = check.gifDelays;
    image->loopCount = check.gifLoopCount;
  } else if (GdkPixbuf* still = gdk_pixbuf_loader_get_pixbuf(loader)) {
    image->current = SurfaceFromPixbuf(still);
    hasAlpha = gdk_pixbuf_get_has_alpha(still);
    if (format == Format::Gif) {
      image->delays.assign(1, check.gifDelays.empty() ? 0 : check.gifDelays[0]);
      image->loopCount = check.gifLoopCount;
    }
  }
  g_object_unref(loader);
  if (image->current == nullptr) {
    LogRefusal("no picture in the %s data", LoaderType(format));
    return nullptr;
  }
  // The loaders read the sizes checked above; a picture that still passes a
  // limit is not kept.
  if (!WithinImageLimits(static_cast<unsigned>(image->Width()), static_cast<unsigned>(image->Height()))) {
    LogRefusal("%d x %d pixels from the %s decoder", image->Width(), image->Height(), LoaderType(format));
    return nullptr;
  }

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
