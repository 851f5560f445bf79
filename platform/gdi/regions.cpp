// Regions: sets of pixels kept as banded rectangles (cairo regions). Curved
// regions are built row by row from the pixels whose centres lie inside.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/gdi/draw_internal.h"

namespace platform::gdi {

// Each Region owns one cairo region from the start, an empty one, so code that installs another
// can destroy the old one first.
Region::Region() : GdiObject(OBJ_REGION), region(cairo_region_create()) {}
// Drops the cairo region held at that moment, so one stored in the field must not also be
// destroyed by whoever made it.
Region::~Region() { cairo_region_destroy(region); }

// Accepts the edges in either order and returns a region the caller must destroy or hand on. For
// (10, 10, 4, 12) the swap gives x = 4, width 6 and height 2. Equal edges give an empty region.
cairo_region_t* NewRectRegion(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  cairo_rectangle_int_t r{left, top, right - left, bottom - top};
  if (r.width == 0 || r.height == 0) return cairo_region_create();
  return cairo_region_create_rectangle(&r);
}

// The class follows from cairo's rectangle count, so an L shape, which needs two rectangles, is
// already COMPLEXREGION.
int RegionComplexity(const cairo_region_t* region) {
  int n = cairo_region_num_rectangles(region);
  if (n == 0) return NULLREGION;
  return n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

namespace {

Region* RegionOrFail(HRGN rgn) {
  Region* r = Lookup<Region>(rgn);
  if (!r) SetLastError(ERROR_INVALID_HANDLE);
  return r;
}

// Takes ownership of the cairo region: the empty one made by the constructor is destroyed and
// replaced, and callers must not use or destroy theirs afterwards except through the handle.
HRGN Wrap(cairo_region_t* region) {
  auto* r = new Region;
  cairo_region_destroy(r->region);
  r->region = region;
  return static_cast<HRGN>(RegisterObject(r));
}

// Adds to `region` the pixels of row y from x0 (inclusive) to x1 (exclusive).
void AddSpan(cairo_region_t* region, int y, int x0, int x1) {
  // Callers clamp and round the ends separately, so they can meet or cross. Such a span has no
  // pixels and must not reach cairo with a width of zero or less.
  if (x1 <= x0) return;
  cairo_rectangle_int_t r{x0, y, x1 - x0, 1};
  cairo_region_union_rectangle(region, &r);
}

// Row spans of the ellipse inscribed in the box, pixel centres inside.
void AddEllipseRows(cairo_region_t* region, double cx, double cy, double rx, double ry, int top, int bottom,
                    double stretchLeft, double stretchRight, int clampLeft, int clampRight) {
  for (int y = top; y < bottom; ++y) {
    // The row is tested at its centre, y + 0.5, scaled so that the ellipse spans -1 to 1. Rows
    // beyond that are skipped, which also keeps the square root below from getting a negative
    // argument.
    double dy = (y + 0.5 - cy) / ry;
    if (std::fabs(dy) > 1) continue;
    double half = rx * std::sqrt(1 - dy * dy);
    // The first and last pixels whose centres lie within the half width, with x1 one past the
    // last. For a 4 by 4 circle at the origin, row 0 has dy = -0.75 and half about 1.32, so x0 =
    // ceil(0.18) = 1 and x1 = floor(2.82) + 1 = 3: pixels 1 and 2. Row 1 spans 0 to 4.
    int x0 = static_cast<int>(std::ceil(cx - stretchLeft - half - 0.5));
    int x1 = static_cast<int>(std::floor(cx + stretchRight + half - 0.5)) + 1;
    AddSpan(region, y, std::max(x0, clampLeft), std::min(x1, clampRight));
  }
}

}  // namespace

}  // namespace platform::gdi

namespace gdi = platform::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return gdi::Wrap(gdi::NewRectRegion(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  cairo_region_t* region = cairo_region_create();
  double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  // A box without width or height skips the rows, since they divide by ry, and yields a valid
  // handle to an empty region.
  if (rx > 0 && ry > 0) gdi::AddEllipseRows(region, left + rx, top + ry, rx, ry, top, bottom, 0, 0, left, right);
  return gdi::Wrap(region);
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // width and height are the full diameters of the corner ellipse. Their sign is dropped, and they
  // cannot exceed the box.
  width = std::min(std::abs(width), right - left);
  height = std::min(std::abs(height), bottom - top);
  // Corners this small are treated as square, which leaves a plain rectangle.
  if (width < 2 || height < 2) return CreateRectRgn(left, top, right, bottom);
  cairo_region_t* region = cairo_region_create();
  double rx = width / 2.0, ry = height / 2.0;
  // Straight middle band, then the rounded top and bottom bands.
  int bandTop = top + static_cast<int>(std::ceil(ry));
  // Rounding ry up gives a partly curved row to the corner bands. With height 5 in a box from 0 to
  // 20, ry is 2.5, so rows 0 to 2 and 17 to 19 are curved and the middle band is 3 to 17.
  int bandBottom = bottom - static_cast<int>(std::ceil(ry));
  if (bandBottom > bandTop) {
    cairo_rectangle_int_t mid{left, bandTop, right - left, bandBottom - bandTop};
    cairo_region_union_rectangle(region, &mid);
  }
  double innerW = (right - left) - 2 * rx;  // straight part of each row
  // Top corners: ellipse centred at (left + rx, top + ry) stretched by the straight part.
  gdi::AddEllipseRows(region, left + rx, top + ry, rx, ry, top, std::min(bandTop, bottom), 0, innerW, left, right);
  // When the corners use up an odd box height the bands would overlap: 5 rows with ry 2.5 give
  // bandTop 3 and bandBottom 2. Starting at the larger value makes the bottom band begin at row 3,
  // where the top one ended.
  gdi::AddEllipseRows(region, left + rx, bottom - ry, rx, ry, std::max(bandBottom, bandTop), bottom, 0, innerW, left,
                      right);
  return gdi::Wrap(region);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 3) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Scanline fill at pixel centres.
  int top = points[0].y, bottom = points[0].y;
  for (int i = 1; i < count; ++i) {
    top = std::min<int>(top, points[i].y);
    bottom = std::max<int>(bottom, points[i].y);
  }
  cairo_region_t* region = cairo_region_create();
  std::vector<std::pair<double, int>> crossings;
  for (int y = top; y < bottom; ++y) {
    double sy = y + 0.5;
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      POINT a = points[i], b = points[(i + 1) % count];
      // Horizontal edges cross no scanline, and skipping them avoids the division by zero below.
      // As vertices are integers and sy ends in .5, a scanline never passes through a vertex.
      if (a.y == b.y) continue;
      int dir = b.y > a.y ? 1 : -1;
      double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
      if (sy < y0 || sy >= y1) continue;
      double x = a.x + (sy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
      crossings.emplace_back(x, dir);
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    // Each span runs from one crossing to the next, so the last crossing starts none. Writing i +
    // 1 < size keeps the unsigned count from wrapping when there are no crossings.
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      // Two nested squares drawn in the same direction give running sums of 1, 2, 1, so WINDING
      // fills all three spans. Otherwise every second span is filled, which leaves the inner
      // square as a hole.
      bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
      if (!inside) continue;
      // Both ends round alike, so a pixel belongs to the span if its centre is at or right of the
      // left crossing and left of the right one. Crossings at 0 and 4 give pixels 0 to 3.
      int x0 = static_cast<int>(std::ceil(crossings[i].first - 0.5));
      int x1 = static_cast<int>(std::ceil(crossings[i + 1].first - 0.5));
      gdi::AddSpan(region, y, x0, x1);
    }
  }
  return gdi::Wrap(region);
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
  gdi::Region* d = gdi::RegionOrFail(dst);
  gdi::Region* a = gdi::RegionOrFail(src1);
  if (!d || !a) return ERROR;
  if (mode == RGN_COPY) {
    // Copying a region onto itself must skip this, because destroying d's region would destroy the
    // source too. src2 is not looked up for RGN_COPY, so it may be null.
    if (d != a) {
      cairo_region_destroy(d->region);
      d->region = cairo_region_copy(a->region);
    }
    return gdi::RegionComplexity(d->region);
  }
  gdi::Region* b = gdi::RegionOrFail(src2);
  if (!b) return ERROR;
  // The work is done on a copy, so dst may be the same handle as src1 or src2, and dst keeps its
  // old contents when the mode is unknown or cairo reports an error.
  cairo_region_t* result = cairo_region_copy(a->region);
  cairo_status_t status;
  switch (mode) {
    case RGN_AND: status = cairo_region_intersect(result, b->region); break;
    case RGN_OR: status = cairo_region_union(result, b->region); break;
    case RGN_XOR: status = cairo_region_xor(result, b->region); break;
    case RGN_DIFF: status = cairo_region_subtract(result, b->region); break;
    default:
      cairo_region_destroy(result);
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    cairo_region_destroy(result);
    return ERROR;
  }
  cairo_region_destroy(d->region);
  d->region = result;
  return gdi::RegionComplexity(d->region);
}

BOOL EqualRgn(HRGN a, HRGN b) {
  gdi::Region* ra = gdi::RegionOrFail(a);
  gdi::Region* rb = gdi::RegionOrFail(b);
  if (!ra || !rb) return ERROR;
  return cairo_region_equal(ra->region, rb->region) ? TRUE : FALSE;
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  gdi::Region* r = gdi::RegionOrFail(rgn);
  return r && cairo_region_contains_point(r->region, x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
  gdi::Region* r = gdi::RegionOrFail(rgn);
  if (!r || !rect) return FALSE;
  RECT n = *rect;
  if (n.left > n.right) std::swap(n.left, n.right);
  if (n.top > n.bottom) std::swap(n.top, n.bottom);
  cairo_rectangle_int_t c{n.left, n.top, n.right - n.left, n.bottom - n.top};
  if (c.width == 0 || c.height == 0) return FALSE;
  // Partial overlap is enough; the rectangle need not lie wholly inside the region.
  return cairo_region_contains_rectangle(r->region, &c) != CAIRO_REGION_OVERLAP_OUT ? TRUE : FALSE;
}

int GetRgnBox(HRGN rgn, LPRECT rect) {
  gdi::Region* r = gdi::RegionOrFail(rgn);
  if (!r || !rect) return ERROR;
  int result = gdi::RegionComplexity(r->region);
  if (result == NULLREGION) {
    *rect = RECT{0, 0, 0, 0};
    return result;
  }
  cairo_rectangle_int_t e;
  cairo_region_get_extents(r->region, &e);
  *rect = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
  return result;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  gdi::Region* r = gdi::RegionOrFail(rgn);
  if (!r) return ERROR;
  cairo_region_translate(r->region, dx, dy);
  return gdi::RegionComplexity(r->region);
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
  gdi::Region* r = gdi::RegionOrFail(rgn);
  if (!r) return FALSE;
  cairo_region_destroy(r->region);
  r->region = gdi::NewRectRegion(left, top, right, bottom);
  return TRUE;
}

DWORD GetRegionData(HRGN rgn, DWORD size, LPRGNDATA data) {
  gdi::Region* r = gdi::RegionOrFail(rgn);
  if (!r) return 0;
  int n = cairo_region_num_rectangles(r->region);
  DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + n * sizeof(RECT));
  // Null data asks for the buffer size. Three rectangles need 32 bytes of header and 3 * 16 of
  // RECTs, 80 in all.
  if (!data) return needed;
  // A short buffer is left untouched rather than filled in part.
  if (size < needed) {
    SetLastError(ERROR_MORE_DATA);
    return 0;
  }
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(n);
  data->rdh.nRgnSize = static_cast<DWORD>(n * sizeof(RECT));
  GetRgnBox(rgn, &data->rdh.rcBound);
  auto* out = reinterpret_cast<char*>(data) + sizeof(RGNDATAHEADER);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t c;
    cairo_region_get_rectangle(r->region, i, &c);
    RECT rc{c.x, c.y, c.x + c.width, c.y + c.height};
    std::memcpy(out + i * sizeof(RECT), &rc, sizeof rc);
  }
  return needed;
}

HRGN ExtCreateRegion(const void*, DWORD size, const RGNDATA* data) {
  // The order of the tests matters: the header's fields are read only once size is known to cover
  // the header, and nCount is then checked against the rest of the buffer.
  if (!data || size < sizeof(RGNDATAHEADER) || data->rdh.iType != RDH_RECTANGLES ||
      size < sizeof(RGNDATAHEADER) + static_cast<size_t>(data->rdh.nCount) * sizeof(RECT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  cairo_region_t* region = cairo_region_create();
  auto* in = reinterpret_cast<const char*>(data) + sizeof(RGNDATAHEADER);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    RECT rc;
    std::memcpy(&rc, in + i * sizeof(RECT), sizeof rc);
    // Empty or reversed rectangles are dropped, not swapped as in NewRectRegion. The others may
    // overlap or come in any order, since the union merges them.
    if (rc.right <= rc.left || rc.bottom <= rc.top) continue;
    cairo_rectangle_int_t c{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
    cairo_region_union_rectangle(region, &c);
  }
  return gdi::Wrap(region);
}
