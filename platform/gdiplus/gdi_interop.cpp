// Crossings between GDI+ and GDI: bitmaps, icons and regions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi/dc_internal.h"
#include "platform/gdiplus/gdiplus_internal.h"

namespace Gdiplus {

namespace {

// Copies pictures and regions between GDI handles and GDI+ objects. Incoming bitmaps and icons
// pass through one step that copies their rows into a cairo surface, which then becomes the native
// image. Going out, the current frame is drawn or copied into a new GDI bitmap or icon. Regions
// arrive as a list of rectangles and leave as rectangles, if need be through a painted coverage
// mask. The row address computed here steps by the surface's own stride and fits formats of four
// bytes per pixel.
std::uint32_t* Row(cairo_surface_t* s, int y) {
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                          static_cast<size_t>(y) * cairo_image_surface_get_stride(s));
}

// Returns a new surface that the caller must pass on or destroy, or null for a null handle,
// unreadable pixels, an empty size or a failed allocation.
cairo_surface_t* SurfaceFromBitmap(HBITMAP hbm, cairo_format_t format) {
  platform::gdi::BitmapPixels px;
  if (hbm == nullptr || !platform::gdi::GetBitmapPixels(hbm, px) || px.width <= 0 || px.height <= 0) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(format, px.width, px.height);
  // Cairo reports failure through a surface in an error state, not a null pointer, and that
  // surface has to be released too.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  for (int y = 0; y < px.height; ++y) {
    const auto* in = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const BYTE*>(px.row0) +
                                                             static_cast<std::ptrdiff_t>(y) * px.stride);
    // The two strides may differ, so rows are copied one by one without padding: a width of 10
    // copies 40 bytes. This needs 32-bit source pixels.
    std::memcpy(Row(s, y), in, static_cast<size_t>(px.width) * 4);
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

// GDI+ takes a GDI bitmap as 32bppRGB: its alpha channel is not used.
Bitmap::Bitmap(HBITMAP hbm, HPALETTE) {
  // The copy brings along the top byte of each pixel, whatever it holds; RGB24 makes cairo ignore
  // it.
  cairo_surface_t* s = SurfaceFromBitmap(hbm, CAIRO_FORMAT_RGB24);
  if (s == nullptr) {
    lastResult = InvalidParameter;
    return;
  }
  nativeImage = platform::NewImageFromSurface(s, PixelFormat32bppRGB, ImageFormatMemoryBMP);
}

// Keeps the colour bitmap's own alpha if it has any, and otherwise builds alpha from the mask.
// Without a colour bitmap the result is InvalidParameter.
Bitmap::Bitmap(HICON hicon) {
  ICONINFO info{};
  if (hicon == nullptr || !GetIconInfo(hicon, &info)) {
    lastResult = InvalidParameter;
    return;
  }
  cairo_surface_t* s = SurfaceFromBitmap(info.hbmColor, CAIRO_FORMAT_ARGB32);
  if (s != nullptr) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // One pixel with a non-zero top byte is enough to accept the alpha as real, and both loops
    // stop there.
    bool anyAlpha = false;
    for (int y = 0; y < h && !anyAlpha; ++y) {
      for (int x = 0; x < w && !anyAlpha; ++x) anyAlpha = (Row(s, y)[x] >> 24) != 0;
    }
    if (!anyAlpha) {
      // An icon without alpha: the AND mask says what is transparent.
      cairo_surface_t* mask = SurfaceFromBitmap(info.hbmMask, CAIRO_FORMAT_RGB24);
      // A white mask pixel clears the colour and a black one makes it opaque: 0x00FF8040 becomes 0
      // or 0xFFFF8040. Where the mask is absent or smaller than the picture, the pixel counts as
      // opaque.
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const bool transparent = mask != nullptr && y < cairo_image_surface_get_height(mask) &&
                                   x < cairo_image_surface_get_width(mask) && (Row(mask, y)[x] & 0xFFFFFF) != 0;
          Row(s, y)[x] = transparent ? 0 : (Row(s, y)[x] | 0xFF000000u);
        }
      }
      if (mask != nullptr) cairo_surface_destroy(mask);
      cairo_surface_mark_dirty(s);
    }
    nativeImage = platform::NewImageFromSurface(s, PixelFormat32bppARGB, ImageFormatMemoryBMP);
  } else {
    lastResult = InvalidParameter;
  }
  // GetIconInfo creates these bitmaps for its caller, so they are deleted whether or not a picture
  // was built from them.
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
}

Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* out) {
  if (out == nullptr || nativeImage == nullptr) return SetStatus(InvalidParameter);
  *out = nullptr;
  if (nativeImage->locked) return SetStatus(WrongState);
  const int w = nativeImage->Width(), h = nativeImage->Height();
  // Drawn straight into the new bitmap: a surface of its own in between
  // would hold a third copy of the picture, as large as a window's
  // background, while the decoded picture and the bitmap are both alive.
  HBITMAP bitmap = w > 0 && h > 0 ? ::CreateBitmap(w, h, 1, 32, nullptr) : nullptr;
  cairo_surface_t* s = bitmap ? platform::gdi::GetBitmapSurface(bitmap) : nullptr;
  if (s == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    return SetStatus(OutOfMemory);
  }
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, background.GetR() / 255.0, background.GetG() / 255.0, background.GetB() / 255.0,
                        background.GetA() / 255.0);
  // SOURCE overwrites the new bitmap's undefined contents, alpha included; OVER would blend a
  // translucent background with them. The picture itself then needs OVER: red at alpha 128 on
  // opaque white gives about (255, 127, 127).
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, nativeImage->Current(), 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // GDI reads this memory directly, so pending drawing must land before the handle is given out.
  cairo_surface_flush(s);
  *out = bitmap;
  return Ok;
}

Status Bitmap::GetHICON(HICON* out) {
  if (out == nullptr || nativeImage == nullptr) return SetStatus(InvalidParameter);
  *out = nullptr;
  if (nativeImage->locked) return SetStatus(WrongState);
  cairo_surface_t* frame = nativeImage->Current();
  cairo_surface_flush(frame);
  const int w = nativeImage->Width(), h = nativeImage->Height();
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
  // Without an alpha format the top byte is undefined, so it is forced to opaque: 0x00336699
  // becomes 0xFF336699.
  const bool alpha = cairo_image_surface_get_format(frame) == CAIRO_FORMAT_ARGB32;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = Row(frame, y)[x];
      pixels[static_cast<size_t>(y) * w + x] = alpha ? p : (p | 0xFF000000u);
    }
  }
  HBITMAP color = platform::gdi::CreateBitmapFromPixels(w, h, pixels.data(), w * 4);
  HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, color};
  *out = (color != nullptr && mask != nullptr) ? CreateIconIndirect(&info) : nullptr;
  // CreateIconIndirect copies both bitmaps, so they are released on success and failure alike.
  if (color != nullptr) DeleteObject(color);
  if (mask != nullptr) DeleteObject(mask);
  return *out != nullptr ? Ok : SetStatus(OutOfMemory);
}

namespace {

// Null means the region could not be read, while a valid but empty region gives an empty node. The
// callers turn null into InvalidParameter.
std::shared_ptr<platform::GdipRegionNode> NodeFromHrgn(HRGN rgn) {
  const DWORD size = rgn != nullptr ? GetRegionData(rgn, 0, nullptr) : 0;
  if (size < sizeof(RGNDATAHEADER)) return nullptr;
  std::vector<BYTE> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(rgn, size, data) == 0) return nullptr;
  const DWORD count = data->rdh.nCount;
  // Keeps the rectangle reads below inside the buffer: three rectangles need 32 + 3 * 16 = 80
  // bytes.
  if (sizeof(RGNDATAHEADER) + count * sizeof(RECT) > size) return nullptr;
  if (count == 0) return std::const_pointer_cast<platform::GdipRegionNode>(platform::MakeEmptyRegion());
  // Winding keeps overlapping rectangles filled; the alternate rule would turn an overlap into a
  // hole.
  GraphicsPath path(FillModeWinding);
  for (DWORD i = 0; i < count; ++i) {
    RECT r;
    std::memcpy(&r, buffer.data() + sizeof(RGNDATAHEADER) + i * sizeof(RECT), sizeof(RECT));
    path.AddRectangle(Rect(r.left, r.top, r.right - r.left, r.bottom - r.top));
  }
  if (count == 1) {
    RECT r;
    std::memcpy(&r, buffer.data() + sizeof(RGNDATAHEADER), sizeof(RECT));
    return std::const_pointer_cast<platform::GdipRegionNode>(platform::MakeRectRegion(
        RectF(static_cast<REAL>(r.left), static_cast<REAL>(r.top), static_cast<REAL>(r.right - r.left),
              static_cast<REAL>(r.bottom - r.top))));
  }
  return std::const_pointer_cast<platform::GdipRegionNode>(platform::MakePathRegion(path));
}

}  // namespace

Region::Region(HRGN hRgn) : node_(NodeFromHrgn(hRgn)) {
  // GetHRGN dereferences node_ unchecked, so a failed read still leaves an empty region in it.
  if (!node_) {
    node_ = std::const_pointer_cast<platform::GdipRegionNode>(platform::MakeEmptyRegion());
    lastResult = InvalidParameter;
  }
}

Region* Region::FromHRGN(HRGN hRgn) { return new Region(hRgn); }

HRGN Region::GetHRGN(const Graphics*) const {
  using K = platform::GdipRegionNode::Kind;
  if (node_->kind == K::Infinite) return nullptr;  // GDI+: an infinite region has no GDI form
  bool infinite = false;
  const RectF b = platform::RegionBounds(*node_, &infinite);
  // Bounds are rounded outward: 1.5 to 3.5 becomes 1 to 4, so partly covered edge pixels are
  // included.
  const int x0 = static_cast<int>(std::floor(b.X)), y0 = static_cast<int>(std::floor(b.Y));
  const int x1 = static_cast<int>(std::ceil(b.GetRight())), y1 = static_cast<int>(std::ceil(b.GetBottom()));
  HRGN result = CreateRectRgn(0, 0, 0, 0);
  if (result == nullptr || x1 <= x0 || y1 <= y0) return result;
  if (node_->kind == K::Rect) {
    SetRectRgn(result, x0, y0, x1, y1);
    return result;
  }
  const int w = x1 - x0, h = y1 - y0;
  // The mask takes a byte per pixel, so its size is capped; above the cap the result stays empty.
  // 8192 x 8192 just passes. The product is taken in 64 bits because it could overflow an int.
  if (static_cast<long long>(w) * h > 64ll * 1024 * 1024) return result;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_translate(cr, -x0, -y0);
  platform::PaintRegion(cr, *node_);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const BYTE* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y) {
    int x = 0;
    // Each run of pixels at least half covered becomes a rectangle one row high. With x0 = 10 and
    // coverage 0, 200, 255, 90, start is 1 and x stops at 3, giving columns 11 to 13, right edge
    // exclusive. A trailing gap leaves x equal to start and adds nothing.
    while (x < w) {
      while (x < w && data[y * stride + x] < 128) ++x;
      const int start = x;
      while (x < w && data[y * stride + x] >= 128) ++x;
      if (x > start) {
        HRGN run = CreateRectRgn(x0 + start, y0 + y, x0 + x, y0 + y + 1);
        CombineRgn(result, result, run, RGN_OR);
        DeleteObject(run);
      }
    }
  }
  cairo_surface_destroy(s);
  return result;
}

Status Graphics::SetClip(HRGN hRgn, CombineMode mode) {
  // A GDI region is in device pixels already.
  auto node = NodeFromHrgn(hRgn);
  if (!node) return SetStatus(InvalidParameter);
  // A null clip stands for no clipping, so combining starts from an infinite region. An infinite
  // result is turned back into null below, which keeps a single form for that state.
  platform::RegionPtr current = nativeGraphics->state.clip ? nativeGraphics->state.clip : platform::MakeInfiniteRegion();
  nativeGraphics->state.clip =
      platform::CombineRegions(current, node, mode == CombineModeReplace ? CombineModeReplace : mode);
  if (nativeGraphics->state.clip->kind == platform::GdipRegionNode::Kind::Infinite) nativeGraphics->state.clip.reset();
  return Ok;
}

}  // namespace Gdiplus
