// Icons: a colour image with alpha. An icon made from a colour bitmap without
// any alpha takes its transparency from the AND mask, as Windows does.
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/gdi/draw_internal.h"

namespace platform::gdi {

// Makes, queries, copies, draws and destroys icons and cursors, each held as one cairo ARGB32
// surface with a hotspot and a flag that tells the two kinds apart. CreateIconIndirect and
// CopyIcon both end in CreateIconFromPixels, which copies the pixels and registers the object; the
// handle it returns is what the other functions look up before they touch anything. The icon owns
// its surface, which is released here when DestroyObject deletes the icon.
Icon::~Icon() {
  if (image) cairo_surface_destroy(image);
}

// The rows are copied without conversion, so they must already have cairo's ARGB32 layout; the
// caller keeps its own buffer. The stride counts bytes and may be negative: with row0 at the top
// row of a bottom-up image, the signed offset steps backwards through memory.
HICON CreateIconFromPixels(int width, int height, const std::uint32_t* row0, int stride, bool isIcon, DWORD hotspotX,
                           DWORD hotspotY) {
  if (width <= 0 || height <= 0 || !row0 || width > 4096 || height > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* icon = new Icon;
  icon->width = width;
  icon->height = height;
  icon->isIcon = isIcon;
  icon->hotspotX = hotspotX;
  icon->hotspotY = hotspotY;
  icon->image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  SurfacePixels out;
  AccessSurface(icon->image, out);
  const auto* in = reinterpret_cast<const std::uint8_t*>(row0);
  for (int y = 0; y < height; ++y)
    std::memcpy(out.Row(y), in + static_cast<std::ptrdiff_t>(y) * stride, static_cast<size_t>(width) * 4);
  MarkSurfaceDirty(icon->image);
  return static_cast<HICON>(RegisterObject(icon));
}

// Lends the icon's own memory instead of a copy: out.row0 must not be freed and is good only while
// the icon exists. The flush completes pending cairo drawing before the bytes are read.
bool GetIconPixels(HICON icon, BitmapPixels& out) {
  Icon* i = Lookup<Icon>(icon);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  cairo_surface_flush(i->image);
  out.row0 = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(i->image));
  out.width = i->width;
  out.height = i->height;
  out.stride = cairo_image_surface_get_stride(i->image);
  return true;
}

// Unlike GetIconPixels this fills a copy that outlives the icon, packed so that row y starts at y
// * width whatever cairo's stride is. On failure the outputs stay untouched and no last error is
// set here.
bool CopyIconImage(HICON icon, std::vector<std::uint32_t>& pixels, int& width, int& height, DWORD& hotX,
                   DWORD& hotY) {
  Icon* i = Lookup<Icon>(icon);
  if (!i || !i->image) return false;
  cairo_surface_flush(i->image);
  const auto* data = cairo_image_surface_get_data(i->image);
  const int stride = cairo_image_surface_get_stride(i->image);
  width = i->width;
  height = i->height;
  hotX = i->hotspotX;
  hotY = i->hotspotY;
  pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels.data() + static_cast<size_t>(y) * width, data + static_cast<std::ptrdiff_t>(y) * stride,
                static_cast<size_t>(width) * 4);
  return true;
}

}  // namespace platform::gdi

namespace gdi = platform::gdi;

HICON CreateIconIndirect(PICONINFO info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  gdi::Bitmap* mask = gdi::Lookup<gdi::Bitmap>(info->hbmMask);
  gdi::Bitmap* color = info->hbmColor ? gdi::Lookup<gdi::Bitmap>(info->hbmColor) : nullptr;
  if (!mask || (info->hbmColor && !color)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The mask is required even with a colour bitmap, but gives the size only without one: a lone
  // 32x64 mask makes a 32x32 icon.
  int width = color ? color->width : mask->width;
  // A monochrome icon's mask holds the AND half on top of the XOR half.
  int height = color ? color->height : mask->height / 2;
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  gdi::SurfacePixels mp, cp;
  gdi::AccessSurface(mask->surface, mp);
  if (color) gdi::AccessSurface(color->surface, cp);
  // One pixel with a non-zero top byte is enough: the colour bitmap's own alpha then counts for
  // the whole image and the AND mask is ignored.
  bool hasAlpha = false;
  if (color) {
    for (int y = 0; y < height && !hasAlpha; ++y)
      for (int x = 0; x < width; ++x)
        if (cp.Row(y)[x] >> 24) {
          hasAlpha = true;
          break;
        }
  }
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
  // Where the mask is smaller than the colour bitmap, the pixels beyond its edge count as opaque.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Mask pixels are white (transparent) or black (opaque).
      bool transparent = y < mask->height && x < mask->width && (mp.Row(y)[x] & 0x00FFFFFFu) != 0;
      std::uint32_t p;
      if (color) {
        p = cp.Row(y)[x];
        if (!hasAlpha) p = transparent ? 0 : (p | 0xFF000000u);
      } else {
        // The XOR half starts `height` rows down. Where both halves are white, the AND half wins
        // and the pixel is transparent.
        bool white = y + height < mask->height && (mp.Row(y + height)[x] & 0x00FFFFFFu) != 0;
        p = transparent ? 0 : (white ? 0xFFFFFFFFu : 0xFF000000u);
      }
      pixels[static_cast<size_t>(y) * width + x] = p;
    }
  }
  return gdi::CreateIconFromPixels(width, height, pixels.data(), width * 4, info->fIcon != FALSE, info->xHotspot,
                                   info->yHotspot);
}

BOOL GetIconInfo(HICON icon, PICONINFO info) {
  gdi::Icon* i = gdi::Lookup<gdi::Icon>(icon);
  if (!i || !info) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  gdi::SurfacePixels px;
  gdi::AccessSurface(i->image, px);
  // New bitmaps that the caller deletes: the colour image and a mask that is
  // white where the icon is fully transparent.
  info->fIcon = i->isIcon ? TRUE : FALSE;
  // An icon reports its centre, 16,16 for 32x32, whatever hotspot was stored; only a cursor gives
  // back its own.
  info->xHotspot = i->isIcon ? static_cast<DWORD>(i->width / 2) : i->hotspotX;
  info->yHotspot = i->isIcon ? static_cast<DWORD>(i->height / 2) : i->hotspotY;
  info->hbmColor = gdi::CreateBitmapFromPixels(i->width, i->height, px.Row(0), px.stride);
  std::vector<std::uint32_t> mask(static_cast<size_t>(i->width) * i->height);
  for (int y = 0; y < i->height; ++y)
    for (int x = 0; x < i->width; ++x)
      mask[static_cast<size_t>(y) * i->width + x] = (px.Row(y)[x] >> 24) == 0 ? 0xFFFFFFFFu : 0xFF000000u;
  info->hbmMask = gdi::CreateBitmapFromPixels(i->width, i->height, mask.data(), i->width * 4);
  return info->hbmColor && info->hbmMask;
}

HICON CopyIcon(HICON icon) {
  gdi::Icon* i = gdi::Lookup<gdi::Icon>(icon);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // px points into the source icon, and CreateIconFromPixels copies from it, so the two icons
  // share no memory. The stored hotspot is passed on directly, since GetIconInfo would replace an
  // icon's with its centre.
  gdi::BitmapPixels px;
  gdi::GetIconPixels(icon, px);
  return gdi::CreateIconFromPixels(i->width, i->height, px.row0, px.stride, i->isIcon, i->hotspotX, i->hotspotY);
}

BOOL DestroyIcon(HICON icon) {
  gdi::Icon* i = gdi::Lookup<gdi::Icon>(icon);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  gdi::DestroyObject(i);
  return TRUE;
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH flickerFree, UINT flags) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  gdi::Icon* i = gdi::Lookup<gdi::Icon>(icon);
  if (!i) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (width == 0) width = (flags & DI_DEFAULTSIZE) ? 32 : i->width;
  if (height == 0) height = (flags & DI_DEFAULTSIZE) ? 32 : i->height;
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  // No cairo context means there is nothing to draw on, which counts as success; FinishDC is then
  // not called.
  if (!cr) return TRUE;
  if (flickerFree) {
    // Windows draws into an off-screen copy filled with this brush first; the
    // visible result is the brush under the icon.
    if (gdi::Brush* b = gdi::Lookup<gdi::Brush>(flickerFree))
      gdi::FillLogicalRect(dc, cr, RECT{x, y, x + width, y + height}, b);
  }
  if (flags & DI_IMAGE) {
    cairo_save(cr);
    // The clip matters for the SOURCE paint below: outside the image the source is transparent,
    // and an unclipped paint would erase the rest of the target.
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    // Moving before scaling keeps the icon's corner at x, y. A 16x16 icon drawn at 32x32 is scaled
    // by 2.
    cairo_translate(cr, x, y);
    cairo_scale(cr, static_cast<double>(width) / i->width, static_cast<double>(height) / i->height);
    cairo_set_source_surface(cr, i->image, 0, 0);
    // The filter belongs to the source pattern, so it can be set only after the source. At the
    // icon's own size, nearest copies pixels without blurring.
    cairo_pattern_set_filter(cairo_get_source(cr),
                             width == i->width && height == i->height ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    if (flags & DI_MASK) {
      cairo_paint(cr);
    } else {
      // The image without its mask replaces what is below.
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
    }
    cairo_restore(cr);
  }
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  // Zero sizes with DI_DEFAULTSIZE draw at 32x32 whatever the icon's own size, so a 48x48 icon is
  // scaled down.
  return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}
