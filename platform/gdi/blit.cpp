// BitBlt, StretchBlt, PatBlt, AlphaBlend, TransparentBlt and GradientFill.
// Plain copies of equal extents are row copies; stretched copies go through
// cairo; raster operations other than plain copies and the blends are done
// per pixel so the values match Windows' arithmetic.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/base/lasterror.h"
#include "platform/gdi/draw_internal.h"
#include "platform/mfc/geometry.h"

namespace platform::gdi {
namespace {

// x*y/255 rounded to nearest, for 0..255 operands.
inline std::uint32_t Mul255(std::uint32_t a, std::uint32_t b) {
  std::uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// The ternary raster operation (index bit = P<<2 | S<<1 | D) on 24-bit colour;
// the result is opaque, like all GDI drawing here.
inline std::uint32_t Ternary(std::uint8_t op, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(op & (1u << i))) continue;
    std::uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    r |= term;
  }
  return (r & 0x00FFFFFFu) | 0xFF000000u;
}

// Calls fn(rowPointer, x0, x1, y) for each run of surface pixels inside both
// the rectangle (surface coordinates) and the DC's clip.
template <class Fn>
void ForEachClippedRun(DeviceContext* dc, const SurfacePixels& px, RECT rect, Fn fn) {
  cairo_region_t* clip = EffectiveClipSurface(dc);
  cairo_rectangle_int_t r{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  if (r.width > 0 && r.height > 0) {
    cairo_region_intersect_rectangle(clip, &r);
    int n = cairo_region_num_rectangles(clip);
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t c;
      cairo_region_get_rectangle(clip, i, &c);
      for (int y = c.y; y < c.y + c.height; ++y) fn(px.Row(y), c.x, c.x + c.width, y);
    }
  }
  cairo_region_destroy(clip);
}

// A negative extent mirrors around the start pixel, which stays covered:
// (width - 1, -width) flips exactly onto [0, width), the usual idiom.
RECT MirroredDestination(int x, int y, int w, int h) {
  RECT r{x, y, x + w, y + h};
  if (w < 0) r = RECT{x + w + 1, r.top, x + 1, r.bottom};
  if (h < 0) r = RECT{r.left, y + h + 1, r.right, y + 1};
  return r;
}

RECT Normalized(int x, int y, int w, int h) {
  RECT r{x, y, x + w, y + h};
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

bool RopUsesSource(DWORD rop) {
  std::uint8_t op = static_cast<std::uint8_t>(rop >> 16);
  return ((op >> 2) & 0x33) != (op & 0x33);
}

std::uint32_t BrushPixel(DeviceContext* dc) {
  Brush* b = dc->state.brush;
  if (!b || b->style == BS_NULL) return 0;
  return OpaquePixel(b->dcBrush ? dc->state.dcBrushColor : b->color);
}

// Renders the source rectangle scaled to width x height (absolute values,
// mirrored when the signs differ) into a new surface.
cairo_surface_t* ScaledSource(cairo_surface_t* src, int width, int height, int xSrc, int ySrc, int srcWidth,
                              int srcHeight, bool smooth) {
  int w = std::abs(width), h = std::abs(height);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 1), std::max(h, 1));
  cairo_t* cr = cairo_create(out);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(src);
  // Destination pixel u (0..w) maps to source xSrc + u * srcWidth / width,
  // counted from the destination's logical start (which is the right edge
  // when width < 0).
  double sx = static_cast<double>(srcWidth) / width;
  double sy = static_cast<double>(srcHeight) / height;
  double ox = width < 0 ? -width : 0;  // u of the logical start in `out`
  double oy = height < 0 ? -height : 0;
  cairo_matrix_t m;
  cairo_matrix_init(&m, sx, 0, 0, sy, xSrc - ox * sx, ySrc - oy * sy);
  cairo_pattern_set_matrix(pattern, &m);
  bool identity = std::abs(sx) == 1 && std::abs(sy) == 1;
  cairo_pattern_set_filter(pattern, smooth && !identity ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_pattern_destroy(pattern);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}

// The source DC's surface; `lock` covers a window's surface until the call
// that reads it returns.
cairo_surface_t* SourceSurface(HDC src, DeviceContext** out, DrawingLock& lock) {
  DeviceContext* s = LookupDC(src);
  *out = s;
  if (!s) return nullptr;
  if (s->kind == DeviceContext::Kind::Window) TargetReady(s, lock);
  return s->surface;
}

// Source rectangle of a DC in its surface's pixels.
void SourceToSurface(DeviceContext* s, int& x, int& y) {
  POINT o = LogicalToSurfaceOffset(s);
  x += o.x;
  y += o.y;
}

// The rows a copy changed, as the rectangles of rows next to each other
// (surface pixels); past kMostRects, their bounding box.
class ChangedRows {
 public:
  void Add(int x0, int x1, int y) {
    const RECT row{x0, y, x1, y + 1};
    if (count_ > 0) {
      // The row below the last rectangle, or one of its rows again (a clip
      // of several rectangles side by side goes over its rows once for each).
      RECT& last = rects_[count_ - 1];
      if (last.top <= y && y <= last.bottom) {
        UnionRect(&last, &last, &row);
        return;
      }
    }
    if (count_ == kMostRects) {
      for (size_t i = 1; i < count_; ++i) UnionRect(&rects_[0], &rects_[0], &rects_[i]);
      UnionRect(&rects_[0], &rects_[0], &row);
      count_ = 1;
      return;
    }
    rects_[count_++] = row;
  }
  std::span<const RECT> Rects() const { return {rects_.data(), count_}; }

 private:
  static constexpr size_t kMostRects = 8;
  std::array<RECT, kMostRects> rects_{};
  size_t count_ = 0;
};

// A plain copy of equal extents between two surfaces: the rows inside the
// source and the DC's clip are copied as they are. Dialogs copy their back
// buffer, every kept control look and every layout's background this way on
// each paint, so it is a row copy, not a composite.
// The caller has made the target ready.
BOOL CopyPixels(DeviceContext* dst, int x, int y, int width, int height, cairo_surface_t* src, int xSrc, int ySrc) {
  SurfacePixels in, out;
  if (!AccessSurface(src, in) || !AccessSurface(dst->surface, out)) return FALSE;
  // Only destination pixels whose source pixel exists are written.
  const int left = std::max(0, -xSrc), top = std::max(0, -ySrc);
  const int right = std::min(width, in.width - xSrc), bottom = std::min(height, in.height - ySrc);
  if (left >= right || top >= bottom) return TRUE;
  const POINT o = LogicalToSurfaceOffset(dst);
  const RECT target{x + o.x + left, y + o.y + top, x + o.x + right, y + o.y + bottom};
  // Source pixel of a surface pixel of the destination.
  const int dx = xSrc - (x + o.x), dy = ySrc - (y + o.y);
  if (dst->kind != DeviceContext::Kind::Window) {
    ForEachClippedRun(dst, out, target, [&](std::uint32_t* row, int x0, int x1, int yy) {
      std::memcpy(row + x0, in.Row(yy + dy) + x0 + dx, static_cast<size_t>(x1 - x0) * sizeof(std::uint32_t));
    });
    MarkSurfaceDirty(dst->surface);
    FinishDC(dst);
    return TRUE;
  }
  // Into a window: a dialog paints its whole back buffer again whenever it
  // is activated or deactivated, and most of it is what the window already
  // shows. Rows alike are left as they are and only the rows that differ
  // count as drawn, so the back end composes and compares only those.
  ChangedRows changed;
  ForEachClippedRun(dst, out, target, [&](std::uint32_t* row, int x0, int x1, int yy) {
    const std::uint32_t* from = in.Row(yy + dy) + x0 + dx;
    const size_t bytes = static_cast<size_t>(x1 - x0) * sizeof(std::uint32_t);
    if (std::memcmp(row + x0, from, bytes) == 0) return;
    std::memcpy(row + x0, from, bytes);
    changed.Add(x0, x1, yy);
  });
  MarkSurfaceDirty(dst->surface);
  FinishWindowDC(dst, changed.Rects());
  return TRUE;
}

// Whether two surfaces show any of the same memory: two window DCs of one
// top-level window each wrap its pixels in a surface of their own.
bool PixelsOverlap(cairo_surface_t* a, cairo_surface_t* b) {
  auto span = [](cairo_surface_t* s, const unsigned char*& lo, const unsigned char*& hi) {
    const unsigned char* row0 = cairo_image_surface_get_data(s);
    const std::ptrdiff_t stride = cairo_image_surface_get_stride(s);
    const std::ptrdiff_t last = stride * (cairo_image_surface_get_height(s) - 1);
    lo = row0 + std::min<std::ptrdiff_t>(0, last);
    hi = row0 + std::max<std::ptrdiff_t>(0, last) + std::abs(stride);
  };
  const unsigned char *aLo, *aHi, *bLo, *bHi;
  span(a, aLo, aHi);
  span(b, bLo, bHi);
  return aLo < bHi && bLo < aHi;
}

}  // namespace

BOOL BlitSurface(DeviceContext* dst, int x, int y, int width, int height, cairo_surface_t* src, int xSrc, int ySrc,
                 int srcWidth, int srcHeight, DWORD rop) {
  rop &= ~(NOMIRRORBITMAP | CAPTUREBLT);
  if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;
  DrawingLock lock;
  if (rop == SRCCOPY && width == srcWidth && height == srcHeight && width > 0 && height > 0) {
    if (!TargetReady(dst, lock)) return TRUE;  // nothing visible
    // A copy within the same pixels (a scroll) goes through a copy of the
    // source below.
    if (!PixelsOverlap(src, dst->surface)) return CopyPixels(dst, x, y, width, height, src, xSrc, ySrc);
  }
  if (!PrepareDC(dst, lock)) return TRUE;  // nothing visible
  bool smooth = dst->state.stretchMode == HALFTONE;
  // Only destination pixels whose sample lies inside the source are written.
  int srcW = cairo_image_surface_get_width(src), srcH = cairo_image_surface_get_height(src);
  auto coveredSpan = [](int dlen, int s0, int slen, int bound, int& lo, int& hi) {
    int n = std::abs(dlen);
    double scale = static_cast<double>(slen) / dlen;
    double origin = dlen < 0 ? n : 0;
    lo = n;
    hi = 0;
    for (int u = 0; u < n; ++u) {
      double s = s0 + (u + 0.5 - origin) * scale;
      if (s >= 0 && s < bound) {
        lo = std::min(lo, u);
        hi = std::max(hi, u + 1);
      }
    }
  };
  int ux0, ux1, uy0, uy1;
  coveredSpan(width, xSrc, srcWidth, srcW, ux0, ux1);
  coveredSpan(height, ySrc, srcHeight, srcH, uy0, uy1);
  if (ux0 >= ux1 || uy0 >= uy1) return TRUE;
  RECT dstRect = MirroredDestination(x, y, width, height);
  POINT o = LogicalToSurfaceOffset(dst);
  RECT target{dstRect.left + ux0 + o.x, dstRect.top + uy0 + o.y, dstRect.left + ux1 + o.x, dstRect.top + uy1 + o.y};
  cairo_surface_t* scaled = ScaledSource(src, width, height, xSrc, ySrc, srcWidth, srcHeight, smooth);
  SurfacePixels in, out;
  AccessSurface(scaled, in);
  if (!AccessSurface(dst->surface, out)) {
    cairo_surface_destroy(scaled);
    return FALSE;
  }
  int baseX = dstRect.left + o.x, baseY = dstRect.top + o.y;
  std::uint8_t op = static_cast<std::uint8_t>(rop >> 16);
  std::uint32_t pat = BrushPixel(dst);
  ForEachClippedRun(dst, out, target, [&](std::uint32_t* row, int x0, int x1, int yy) {
    const std::uint32_t* s = in.Row(yy - baseY);
    if (rop == SRCCOPY) {
      std::copy(s + (x0 - baseX), s + (x1 - baseX), row + x0);
    } else {
      for (int xx = x0; xx < x1; ++xx) row[xx] = Ternary(op, pat, s[xx - baseX], row[xx]);
    }
  });
  MarkSurfaceDirty(dst->surface);
  cairo_surface_destroy(scaled);
  FinishDC(dst);
  return TRUE;
}

}  // namespace platform::gdi

namespace gdi = platform::gdi;

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  if (gdi::RopUsesSource(rop)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (!cr || width == 0 || height == 0) return TRUE;
  RECT r = gdi::Normalized(x, y, width, height);
  if (rop == PATCOPY) {
    gdi::FillLogicalRect(dc, cr, r, dc->state.brush);
    gdi::FinishDC(dc);
    return TRUE;
  }
  gdi::SurfacePixels px;
  if (!gdi::AccessSurface(dc->surface, px)) return FALSE;
  POINT o = gdi::LogicalToSurfaceOffset(dc);
  RECT s{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
  std::uint8_t op = static_cast<std::uint8_t>(rop >> 16);
  std::uint32_t pat = gdi::BrushPixel(dc);
  gdi::ForEachClippedRun(dc, px, s, [&](std::uint32_t* row, int x0, int x1, int) {
    for (int xx = x0; xx < x1; ++xx) row[xx] = gdi::Ternary(op, pat, 0, row[xx]);
  });
  gdi::MarkSurfaceDirty(dc->surface);
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
  gdi::DeviceContext* d = gdi::DCOrFail(dst);
  if (!d) return FALSE;
  DWORD plain = rop & ~(NOMIRRORBITMAP | CAPTUREBLT);
  if (!gdi::RopUsesSource(plain)) return PatBlt(dst, x, y, width, height, plain);
  gdi::DrawingLock lock;
  gdi::DeviceContext* s = nullptr;
  cairo_surface_t* surface = gdi::SourceSurface(src, &s, lock);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!surface) return TRUE;
  gdi::SourceToSurface(s, xSrc, ySrc);
  cairo_surface_reference(surface);
  BOOL ok = gdi::BlitSurface(d, x, y, width, height, surface, xSrc, ySrc, srcWidth, srcHeight, plain);
  cairo_surface_destroy(surface);
  return ok;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  return StretchBlt(dst, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                BLENDFUNCTION blend) {
  gdi::DeviceContext* d = gdi::DCOrFail(dst);
  if (!d) return FALSE;
  gdi::DrawingLock lock;
  gdi::DeviceContext* s = nullptr;
  cairo_surface_t* surface = gdi::SourceSurface(src, &s, lock);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!surface) return TRUE;
  gdi::SourceToSurface(s, xSrc, ySrc);
  // The source rectangle must lie inside the source surface, as Windows checks.
  if (xSrc < 0 || ySrc < 0 || xSrc + srcWidth > cairo_image_surface_get_width(surface) ||
      ySrc + srcHeight > cairo_image_surface_get_height(surface)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;
  if (!gdi::PrepareDC(d, lock)) return TRUE;
  cairo_surface_t* scaled =
      gdi::ScaledSource(surface, width, height, xSrc, ySrc, srcWidth, srcHeight, d->state.stretchMode == HALFTONE);
  gdi::SurfacePixels in, out;
  gdi::AccessSurface(scaled, in);
  if (!gdi::AccessSurface(d->surface, out)) {
    cairo_surface_destroy(scaled);
    return FALSE;
  }
  POINT o = gdi::LogicalToSurfaceOffset(d);
  RECT target{x + o.x, y + o.y, x + width + o.x, y + height + o.y};
  const std::uint32_t sca = blend.SourceConstantAlpha;
  const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  gdi::ForEachClippedRun(d, out, target, [&](std::uint32_t* row, int x0, int x1, int yy) {
    const std::uint32_t* sr = in.Row(yy - target.top);
    for (int xx = x0; xx < x1; ++xx) {
      std::uint32_t sp = sr[xx - target.left], dp = row[xx];
      std::uint32_t result = 0;
      if (perPixel) {
        std::uint32_t sa = gdi::Mul255(sp >> 24, sca);
        std::uint32_t inv = 255 - sa;
        for (int shift = 0; shift < 32; shift += 8) {
          std::uint32_t sc = gdi::Mul255((sp >> shift) & 0xFF, sca);
          std::uint32_t dc = (dp >> shift) & 0xFF;
          std::uint32_t v = std::min<std::uint32_t>(255, sc + gdi::Mul255(dc, inv));
          result |= v << shift;
        }
      } else {
        for (int shift = 0; shift < 32; shift += 8) {
          std::uint32_t sc = (sp >> shift) & 0xFF;
          std::uint32_t dc = (dp >> shift) & 0xFF;
          std::uint32_t v = std::min<std::uint32_t>(255, gdi::Mul255(sc, sca) + gdi::Mul255(dc, 255 - sca));
          result |= v << shift;
        }
      }
      row[xx] = result;
    }
  });
  gdi::MarkSurfaceDirty(d->surface);
  cairo_surface_destroy(scaled);
  gdi::FinishDC(d);
  return TRUE;
}

BOOL GdiAlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                   int srcHeight, BLENDFUNCTION blend) {
  return AlphaBlend(dst, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, blend);
}

BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent) {
  gdi::DeviceContext* d = gdi::DCOrFail(dst);
  if (!d) return FALSE;
  gdi::DrawingLock lock;
  gdi::DeviceContext* s = nullptr;
  cairo_surface_t* surface = gdi::SourceSurface(src, &s, lock);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!surface || width == 0 || height == 0 || srcWidth == 0 || srcHeight == 0) return TRUE;
  if (!gdi::PrepareDC(d, lock)) return TRUE;
  gdi::SourceToSurface(s, xSrc, ySrc);
  cairo_surface_t* scaled = gdi::ScaledSource(surface, width, height, xSrc, ySrc, srcWidth, srcHeight, false);
  gdi::SurfacePixels in, out;
  gdi::AccessSurface(scaled, in);
  if (!gdi::AccessSurface(d->surface, out)) {
    cairo_surface_destroy(scaled);
    return FALSE;
  }
  POINT o = gdi::LogicalToSurfaceOffset(d);
  RECT target{x + o.x, y + o.y, x + width + o.x, y + height + o.y};
  std::uint32_t key = gdi::OpaquePixel(transparent) & 0x00FFFFFFu;
  gdi::ForEachClippedRun(d, out, target, [&](std::uint32_t* row, int x0, int x1, int yy) {
    const std::uint32_t* sr = in.Row(yy - target.top);
    for (int xx = x0; xx < x1; ++xx) {
      std::uint32_t sp = sr[xx - target.left];
      if ((sp & 0x00FFFFFFu) != key) row[xx] = sp;
    }
  });
  gdi::MarkSurfaceDirty(d->surface);
  cairo_surface_destroy(scaled);
  gdi::FinishDC(d);
  return TRUE;
}

BOOL GdiTransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                       int srcHeight, UINT transparent) {
  return TransparentBlt(dst, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, transparent);
}

BOOL GradientFill(HDC hdc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  if (!vertices || !mesh || mode > GRADIENT_FILL_TRIANGLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (!cr) return TRUE;
  // Gradients come out opaque, whatever the vertices' alpha (see gdi.h).
  if (mode == GRADIENT_FILL_TRIANGLE) {
    auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
    for (ULONG i = 0; i < meshCount; ++i) {
      const ULONG idx[3] = {tris[i].Vertex1, tris[i].Vertex2, tris[i].Vertex3};
      if (idx[0] >= vertexCount || idx[1] >= vertexCount || idx[2] >= vertexCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      cairo_pattern_t* p = cairo_pattern_create_mesh();
      cairo_mesh_pattern_begin_patch(p);
      for (int k = 0; k < 3; ++k) {
        const TRIVERTEX& v = vertices[idx[k]];
        if (k == 0) cairo_mesh_pattern_move_to(p, v.x, v.y);
        else cairo_mesh_pattern_line_to(p, v.x, v.y);
      }
      for (int k = 0; k < 3; ++k) {
        const TRIVERTEX& v = vertices[idx[k]];
        cairo_mesh_pattern_set_corner_color_rgb(p, k, (v.Red >> 8) / 255.0, (v.Green >> 8) / 255.0,
                                                (v.Blue >> 8) / 255.0);
      }
      cairo_mesh_pattern_end_patch(p);
      cairo_set_source(cr, p);
      const TRIVERTEX& a = vertices[idx[0]];
      const TRIVERTEX& b = vertices[idx[1]];
      const TRIVERTEX& c = vertices[idx[2]];
      cairo_move_to(cr, a.x, a.y);
      cairo_line_to(cr, b.x, b.y);
      cairo_line_to(cr, c.x, c.y);
      cairo_close_path(cr);
      cairo_fill(cr);
      cairo_pattern_destroy(p);
    }
    gdi::FinishDC(dc);
    return TRUE;
  }
  gdi::SurfacePixels px;
  if (!gdi::AccessSurface(dc->surface, px)) return FALSE;
  POINT o = gdi::LogicalToSurfaceOffset(dc);
  auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG i = 0; i < meshCount; ++i) {
    if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    TRIVERTEX v1 = vertices[rects[i].UpperLeft], v2 = vertices[rects[i].LowerRight];
    // The colours belong to the vertices, whichever corner they are.
    bool horizontal = mode == GRADIENT_FILL_RECT_H;
    if ((horizontal && v1.x > v2.x) || (!horizontal && v1.y > v2.y)) std::swap(v1, v2);
    RECT r{std::min(v1.x, v2.x), std::min(v1.y, v2.y), std::max(v1.x, v2.x), std::max(v1.y, v2.y)};
    int span = horizontal ? r.right - r.left : r.bottom - r.top;
    if (span <= 0 || r.left >= r.right || r.top >= r.bottom) continue;
    auto colourAt = [&](int k) {
      auto lerp = [&](COLOR16 a, COLOR16 b) {
        long long c = a + (static_cast<long long>(b) - a) * k / span;
        return static_cast<std::uint32_t>((c >> 8) & 0xFF);
      };
      return 0xFF000000u | (lerp(v1.Red, v2.Red) << 16) | (lerp(v1.Green, v2.Green) << 8) | lerp(v1.Blue, v2.Blue);
    };
    RECT s{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
    gdi::ForEachClippedRun(dc, px, s, [&](std::uint32_t* row, int x0, int x1, int yy) {
      if (horizontal) {
        for (int xx = x0; xx < x1; ++xx) row[xx] = colourAt(xx - s.left);
      } else {
        std::uint32_t c = colourAt(yy - s.top);
        std::fill(row + x0, row + x1, c);
      }
    });
  }
  gdi::MarkSurfaceDirty(dc->surface);
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL GdiGradientFill(HDC hdc, PTRIVERTEX vertices, ULONG vertexCount, PVOID mesh, ULONG meshCount, ULONG mode) {
  return GradientFill(hdc, vertices, vertexCount, mesh, meshCount, mode);
}
