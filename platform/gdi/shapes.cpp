// Rectangles, ellipses, polygons, lines and region painting, with GDI's pixel
// rules: right and bottom edges excluded, one-pixel lines without their last
// pixel, no antialiasing.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/gdi/draw_internal.h"

namespace platform::gdi {
namespace {

// Sets cr up to draw with the pen: colour and raster mode. False when the
// pen draws nothing.
bool SetPenSource(cairo_t* cr, DeviceContext* dc, Pen* pen) {
  // A false result leaves cr untouched. After a true one the operator may be DIFFERENCE, so the
  // drawing functions that call this put CAIRO_OPERATOR_OVER back when they are done.
  if (PenIsNull(pen)) return false;
  switch (dc->state.rop2) {
    case R2_NOP: return false;
    case R2_BLACK: SetSourceColor(cr, RGB(0, 0, 0)); break;
    case R2_WHITE: SetSourceColor(cr, RGB(255, 255, 255)); break;
    case R2_NOT:
      // |white - dst| inverts opaque pixels.
      cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
      SetSourceColor(cr, RGB(255, 255, 255));
      break;
    case R2_XORPEN:
    case R2_NOTXORPEN:
      cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
      SetSourceColor(cr, PenColor(dc, pen));
      break;
    default: SetSourceColor(cr, PenColor(dc, pen)); break;
  }
  return true;
}

// A pen of width 0 still draws one pixel.
int PenWidth(const Pen* pen) { return std::max(1, pen->width); }

bool IsCosmetic(const Pen* pen) { return pen->width <= 1; }

// Dash pattern of a cosmetic styled pen, in pixels (on, off, on, off...).
std::vector<int> DashPattern(const Pen* pen) {
  // Even positions are drawn and odd ones are gaps. Each pattern has an even length, so this still
  // holds after the index wraps to the start. An empty result means an unbroken line.
  switch (pen->style & PS_STYLE_MASK) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

// Collects pixels into row or column runs and fills them: a straight line
// is one rectangle (a pixel each made a grid's vertical lines cost as much
// as the rest of a chart).
struct PixelRuns {
  std::vector<cairo_rectangle_int_t> runs;
  // Compares the pixel with the last run alone, which suffices because a line delivers its pixels
  // in order. Pixels (5,2), (6,2), (7,2) become one run at x = 5 with width 3.
  void Add(int x, int y) {
    if (!runs.empty()) {
      auto& last = runs.back();
      if (last.y == y && last.height == 1 && last.x + last.width == x) {
        ++last.width;
        return;
      }
      // Lines may also run leftwards or upwards, so a run can grow at its start: the origin moves
      // back by one and the size grows by one.
      if (last.y == y && last.height == 1 && last.x - 1 == x) {
        --last.x;
        ++last.width;
        return;
      }
      // A single pixel can still become a row or a column. Once it has two pixels its width or
      // height no longer equals 1, and it keeps that direction.
      if (last.x == x && last.width == 1 && last.y + last.height == y) {
        ++last.height;
        return;
      }
      if (last.x == x && last.width == 1 && last.y - 1 == y) {
        --last.y;
        ++last.height;
        return;
      }
    }
    runs.push_back({x, y, 1, 1});
  }
  void Fill(cairo_t* cr) {
    // The runs go into one path and one fill, on whole pixel boundaries, so pixels are covered
    // fully and without blended edges.
    for (const auto& r : runs) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
  }
};

// A one-pixel Bresenham line from (x0,y0) up to, not including, (x1,y1).
void CosmeticLine(cairo_t* cr, DeviceContext* dc, Pen* pen, int x0, int y0, int x1, int y1) {
  std::vector<int> dashes = DashPattern(pen);
  PixelRuns on, off;
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // dy is held as a negative number, so err starts as the difference of the two distances. From
  // (0,0) to (3,1), dx = 3, dy = -1 and err = 2; the loop then emits (0,0), (1,0) and (2,1) and
  // stops on reaching (3,1).
  int err = dx + dy;
  int x = x0, y = y0;
  size_t dashIndex = 0;
  int dashLeft = dashes.empty() ? 0 : dashes[0];
  // The end point is tested before drawing, so it is left out, and a line whose ends coincide
  // draws nothing.
  while (!(x == x1 && y == y1)) {
    bool drawOn = dashes.empty() || (dashIndex % 2) == 0;
    (drawOn ? on : off).Add(x, y);
    // The pattern counts pixels and starts afresh with each call. PS_DOT draws pixels 0 to 2,
    // skips 3 to 5 and draws again from 6. Solid pens never enter this branch.
    if (!dashes.empty() && --dashLeft == 0) {
      dashIndex = (dashIndex + 1) % dashes.size();
      dashLeft = dashes[dashIndex];
    }
    // Both tests use the same e2, taken before err changes, so one pass can step in x and y
    // together and make a diagonal move.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  // Gaps get the background colour only in opaque mode with a plain copying pen. They are filled
  // before SetPenSource, which replaces the source colour and may change the operator.
  if (!off.runs.empty() && dc->state.bkMode == OPAQUE && dc->state.rop2 == R2_COPYPEN) {
    SetSourceColor(cr, dc->state.bkColor);
    off.Fill(cr);
  }
  if (SetPenSource(cr, dc, pen)) on.Fill(cr);
  // Undoes a DIFFERENCE operator left by SetPenSource, which would otherwise affect whatever is
  // drawn next with this cr.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void WideLine(cairo_t* cr, DeviceContext* dc, Pen* pen, int x0, int y0, int x1, int y1) {
  if (!SetPenSource(cr, dc, pen)) return;
  cairo_set_line_width(cr, PenWidth(pen));
  UINT cap = pen->style & PS_ENDCAP_MASK;
  // Any cap style other than flat or square ends up round.
  cairo_set_line_cap(cr, cap == PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT
                         : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_ROUND);
  // Adding 0.5 runs the stroke through pixel centres. Unlike CosmeticLine, the stroke reaches the
  // end point, and the cap may go beyond it.
  cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
  cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
  cairo_stroke(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// Chooses between the exact pixel walk for widths up to 1 and a cairo stroke for wider pens.
// Cosmetic segments omit their last pixel, so connected ones can be drawn one after another
// without painting the shared point twice.
void DrawLine(cairo_t* cr, DeviceContext* dc, Pen* pen, int x0, int y0, int x1, int y1) {
  if (PenIsNull(pen)) return;
  if (IsCosmetic(pen)) CosmeticLine(cr, dc, pen, x0, y0, x1, y1);
  else WideLine(cr, dc, pen, x0, y0, x1, y1);
}

// Strokes the current path with the pen (not cosmetic-exact; used for curves
// and wide outlines).
void StrokePath(cairo_t* cr, DeviceContext* dc, Pen* pen) {
  // The path is dropped even when nothing is drawn, as cairo_stroke would have done, so that it
  // cannot leak into the next shape.
  if (!SetPenSource(cr, dc, pen)) {
    cairo_new_path(cr);
    return;
  }
  cairo_set_line_width(cr, PenWidth(pen));
  // Dash patterns apply to cosmetic pens; wider pens are stroked solid here.
  std::vector<int> dashes = IsCosmetic(pen) ? DashPattern(pen) : std::vector<int>{};
  if (!dashes.empty()) {
    std::vector<double> d(dashes.begin(), dashes.end());
    cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), 0);
  }
  UINT join = pen->style & PS_JOIN_MASK;
  cairo_set_line_join(cr, join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                          : join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                  : CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  // Dashes are part of cairo's state and outlast the stroke, so they are switched off again for
  // later drawing.
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void EllipsePath(cairo_t* cr, double left, double top, double right, double bottom) {
  double rx = (right - left) / 2, ry = (bottom - top) / 2;
  if (rx <= 0 || ry <= 0) return;
  // A unit circle is scaled into the box. The scale is undone before anyone strokes, because path
  // points are transformed as they are added while line width is transformed at stroke time;
  // otherwise the pen would be stretched as well.
  cairo_save(cr);
  cairo_translate(cr, left + rx, top + ry);
  cairo_scale(cr, rx, ry);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

void RoundRectPath(cairo_t* cr, double left, double top, double right, double bottom, double ew, double eh) {
  // ew and eh are full diameters, halved here and capped at half the box. In a box 20 wide, ew =
  // 30 gives rx = 10, so the two corners just meet.
  double rx = std::min(ew / 2, (right - left) / 2), ry = std::min(eh / 2, (bottom - top) / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    return;
  }
  // Adds a quarter ellipse starting at angle a0. With y pointing down, increasing angles turn
  // clockwise on screen and -M_PI / 2 points up.
  auto corner = [&](double cx, double cy, double a0) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
    cairo_restore(cr);
  };
  // Starts without a current point, so the first arc is not joined to an earlier one. After that
  // cairo_arc itself draws the straight side from the end of the previous corner, which is why the
  // corners must go in clockwise order.
  cairo_new_sub_path(cr);
  corner(right - rx, top + ry, -M_PI / 2);
  corner(right - rx, bottom - ry, 0);
  corner(left + rx, bottom - ry, M_PI / 2);
  corner(left + rx, top + ry, M_PI);
  cairo_close_path(cr);
}

// Equal edges stay equal, so callers still have to cope with an empty box.
void NormalizeBox(int& left, int& top, int& right, int& bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

// Region in logical coordinates onto cr's path.
void RegionPath(cairo_t* cr, const cairo_region_t* region) {
  // Appends to the current path and neither clears nor fills it. A region's rectangles do not
  // overlap, so the result is the same under either fill rule.
  int n = cairo_region_num_rectangles(region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
}

// Inverts by writing pixels directly instead of drawing with cairo. The region is copied first, so
// the caller's stays in logical coordinates and unchanged.
void InvertSurfaceRegion(DeviceContext* dc, cairo_region_t* logical) {
  SurfacePixels px;
  if (!AccessSurface(dc->surface, px)) return;
  POINT o = LogicalToSurfaceOffset(dc);
  cairo_region_t* r = cairo_region_copy(logical);
  // The clip is in surface coordinates, so the shift has to come before the intersection.
  cairo_region_translate(r, o.x, o.y);
  cairo_region_t* clip = EffectiveClipSurface(dc);
  cairo_region_intersect(r, clip);
  cairo_region_destroy(clip);
  int n = cairo_region_num_rectangles(r);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t c;
    cairo_region_get_rectangle(r, i, &c);
    for (int y = c.y; y < c.y + c.height; ++y) {
      std::uint32_t* row = px.Row(y);
      // Flips the three colour bytes and forces the top byte to FF: 0xFF336699 becomes 0xFFCC9966.
      // A second pass brings the colour back.
      for (int x = c.x; x < c.x + c.width; ++x) row[x] = (~row[x] & 0x00FFFFFFu) | 0xFF000000u;
    }
  }
  cairo_region_destroy(r);
  // The pixels changed without cairo's drawing calls, so the surface has to be marked after the
  // last write.
  MarkSurfaceDirty(dc->surface);
}

Brush* BrushOrFail(HBRUSH brush) {
  Brush* b = Lookup<Brush>(brush);
  if (!b) SetLastError(ERROR_INVALID_HANDLE);
  return b;
}

}  // namespace

void FillLogicalRect(DeviceContext* dc, cairo_t* cr, RECT r, Brush* brush) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (r.left == r.right || r.top == r.bottom || !brush || brush->style == BS_NULL) return;
  // In opaque mode the space between the hatch lines shows the background colour, so the rectangle
  // is painted twice: background first, then the hatch over it.
  if (brush->style == BS_HATCHED && dc->state.bkMode == OPAQUE) {
    SetSourceColor(cr, dc->state.bkColor);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
  }
  if (!SetBrushSource(cr, dc, brush)) return;
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  CountFill(cr, false);
  cairo_fill(cr);
}

}  // namespace platform::gdi

namespace gdi = platform::gdi;

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  gdi::Brush* b = gdi::BrushOrFail(brush);
  if (!dc || !b || !rect) return 0;
  // The lock is declared before PrepareDC, which receives it, and lives until the function
  // returns, so it spans the drawing and FinishDC.
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  // The arguments were valid, so having no cairo context to draw on still counts as success. The
  // other drawing functions here follow the same rule.
  if (!cr) return 1;
  gdi::FillLogicalRect(dc, cr, *rect, b);
  gdi::FinishDC(dc);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  gdi::Brush* b = gdi::BrushOrFail(brush);
  if (!dc || !b || !rect) return 0;
  RECT r = *rect;
  // Unlike FillLogicalRect, reversed edges are not swapped: such a rectangle draws nothing and
  // still reports success.
  if (r.left >= r.right || r.top >= r.bottom) return 1;
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (!cr) return 1;
  if (gdi::SetBrushSource(cr, dc, b)) {
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Cuts out the interior with a second rectangle of negative width, which winds the opposite
    // way and cancels the first. For (0, 0, 10, 5) it starts at x = 9 and runs back 8, leaving out
    // x 1 to 9 and y 1 to 4. With a side of 2 or less there is no interior, and the whole
    // rectangle is filled.
    if (r.right - r.left > 2 && r.bottom - r.top > 2)
      cairo_rectangle(cr, r.right - 1, r.top + 1, -(r.right - r.left - 2), r.bottom - r.top - 2);
    cairo_fill(cr);
  }
  gdi::FinishDC(dc);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc || !rect) return FALSE;
  gdi::DrawingLock lock;
  if (!gdi::PrepareDC(dc, lock)) return TRUE;
  // NewRectRegion also accepts reversed edges. The region is temporary and is destroyed here once
  // its pixels are inverted.
  cairo_region_t* r = gdi::NewRectRegion(rect->left, rect->top, rect->right, rect->bottom);
  gdi::InvertSurfaceRegion(dc, r);
  cairo_region_destroy(r);
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (!cr) return TRUE;
  gdi::NormalizeBox(left, top, right, bottom);
  gdi::Pen* pen = dc->state.pen;
  if (gdi::PenIsNull(pen)) {
    // Without a pen the filled area is one pixel smaller each way.
    gdi::FillLogicalRect(dc, cr, RECT{left, top, right - 1, bottom - 1}, dc->state.brush);
    gdi::FinishDC(dc);
    return TRUE;
  }
  int w = gdi::PenWidth(pen);
  bool inside = (pen->style & PS_STYLE_MASK) == PS_INSIDEFRAME;
  // The interior is painted first, so that the frame drawn afterwards covers its edge pixels.
  gdi::FillLogicalRect(dc, cr, RECT{left, top, right, bottom}, dc->state.brush);
  if (right - left <= 0 || bottom - top <= 0) {
    gdi::FinishDC(dc);
    return TRUE;
  }
  if (w == 1) {
    // Exact one-pixel frame on the outermost pixels.
    int l = left, t = top, r = right - 1, b = bottom - 1;
    // The four sides run round the box, each omitting its last pixel, which the next side draws as
    // its first. With left = 0 and right = 5 the top side paints x 0 to 3 and the right side
    // begins at x = 4, so corners are painted once.
    gdi::DrawLine(cr, dc, pen, l, t, r, t);
    gdi::DrawLine(cr, dc, pen, r, t, r, b);
    gdi::DrawLine(cr, dc, pen, r, b, l, b);
    gdi::DrawLine(cr, dc, pen, l, b, l, t);
  } else {
    // The stroke is centred on its path. With w = 5, PS_INSIDEFRAME insets by 2.5 and the stroke's
    // outer edge meets the box; other styles inset by 0.5, so it reaches 2 pixels outside.
    double inset = inside ? w / 2.0 : 0.5;
    cairo_rectangle(cr, left + inset, top + inset, right - left - 2 * inset, bottom - top - 2 * inset);
    gdi::StrokePath(cr, dc, pen);
  }
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (!cr) return TRUE;
  gdi::NormalizeBox(left, top, right, bottom);
  gdi::Pen* pen = dc->state.pen;
  double inset =
      gdi::PenIsNull(pen) ? 0 : ((pen->style & PS_STYLE_MASK) == PS_INSIDEFRAME ? gdi::PenWidth(pen) / 2.0 : 0.5);
  // Without a pen the shape loses one pixel at the right and bottom, as in Rectangle. A box from 0
  // to 10 gives a path from 0 to 9, and with an ordinary pen one from 0.5 to 9.5.
  double shrink = gdi::PenIsNull(pen) ? 1 : 0;
  gdi::EllipsePath(cr, left + inset, top + inset, right - inset - shrink, bottom - inset - shrink);
  // The fill keeps the path, because the outline below strokes the same one. With no brush to
  // paint, the path is simply left for the pen.
  if (gdi::SetBrushSource(cr, dc, dc->state.brush)) cairo_fill_preserve(cr);
  gdi::StrokePath(cr, dc, pen);
  cairo_new_path(cr);
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (!cr) return TRUE;
  gdi::NormalizeBox(left, top, right, bottom);
  gdi::Pen* pen = dc->state.pen;
  double inset = gdi::PenIsNull(pen) ? 0 : 0.5;
  double shrink = gdi::PenIsNull(pen) ? 1 : 0;
  // The signs of width and height are dropped, and RoundRectPath limits them to the box. If either
  // is zero, it adds a plain rectangle instead.
  gdi::RoundRectPath(cr, left + inset, top + inset, right - inset - shrink, bottom - inset - shrink, std::abs(width),
                     std::abs(height));
  if (gdi::SetBrushSource(cr, dc, dc->state.brush)) cairo_fill_preserve(cr);
  gdi::StrokePath(cr, dc, pen);
  cairo_new_path(cr);
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  if (!points || !counts || polygons <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // All counts are checked before anything is drawn, so a bad one cannot leave half the polygons
  // on the surface.
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (!cr) return TRUE;
  gdi::Pen* pen = dc->state.pen;
  // The polygons lie one after another in points, so p moves on by counts[i] each time. They form
  // a single path, which lets the fill rule act across them: with the even-odd rule, an outline
  // inside another becomes a hole.
  auto buildPath = [&](double offset) {
    const POINT* p = points;
    for (int i = 0; i < polygons; ++i) {
      cairo_move_to(cr, p[0].x + offset, p[0].y + offset);
      for (int k = 1; k < counts[i]; ++k) cairo_line_to(cr, p[k].x + offset, p[k].y + offset);
      cairo_close_path(cr);
      p += counts[i];
    }
  };
  cairo_set_fill_rule(cr, dc->state.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  // The fill covers the pixels inside the outline through the points' corners
  // (right and bottom edges excluded); the pen runs through pixel centres.
  buildPath(0);
  if (gdi::SetBrushSource(cr, dc, dc->state.brush)) cairo_fill(cr);
  // Clears the path when there was no brush to fill with; otherwise it would be stroked together
  // with the one built for the pen.
  cairo_new_path(cr);
  if (!gdi::PenIsNull(pen)) {
    if (gdi::IsCosmetic(pen)) {
      const POINT* p = points;
      for (int i = 0; i < polygons; ++i) {
        for (int k = 0; k < counts[i]; ++k) {
          const POINT& a = p[k];
          // The modulo joins the last point back to the first. As each segment omits its end, a
          // vertex is painted by the segment that starts there.
          const POINT& b = p[(k + 1) % counts[i]];
          gdi::DrawLine(cr, dc, pen, a.x, a.y, b.x, b.y);
        }
        p += counts[i];
      }
    } else {
      buildPath(0.5);
      gdi::StrokePath(cr, dc, pen);
    }
  }
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  // The count is checked by PolyPolygon, so fewer than 2 points fail with ERROR_INVALID_PARAMETER.
  INT counts[1] = {count};
  return PolyPolygon(hdc, points, counts, 1);
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  if (!points || count < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (!cr) return TRUE;
  gdi::Pen* pen = dc->state.pen;
  if (gdi::IsCosmetic(pen)) {
    // The line is not closed, and the very last point stays unpainted, since no segment starts
    // there.
    for (int i = 0; i + 1 < count; ++i)
      gdi::DrawLine(cr, dc, pen, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
  } else {
    // Wide pens stroke all the points as one path, so the pen's join style applies at the corners,
    // which separate lines would not give. The current position is neither used nor changed.
    cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
    for (int i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
    gdi::StrokePath(cr, dc, pen);
  }
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  // The old position must be handed out before it is overwritten.
  if (old) *old = dc->state.currentPos;
  dc->state.currentPos = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  POINT from = dc->state.currentPos;
  // The position moves before PrepareDC is tried, so it advances even if nothing can be drawn.
  // After LineTo(5, 0) a call to LineTo(5, 5) starts at (5, 0) and paints the pixel the first one
  // left out.
  dc->state.currentPos = POINT{x, y};
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (!cr) return TRUE;
  gdi::DrawLine(cr, dc, dc->state.pen, from.x, from.y, x, y);
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  gdi::Region* r = gdi::Lookup<gdi::Region>(rgn);
  gdi::Brush* b = gdi::BrushOrFail(brush);
  if (!dc || !r || !b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (!cr) return TRUE;
  // As in FillLogicalRect, the background goes under the hatch. cairo_fill uses up the path, so it
  // is built again for the second pass.
  if (b->style == BS_HATCHED && dc->state.bkMode == OPAQUE) {
    gdi::SetSourceColor(cr, dc->state.bkColor);
    gdi::RegionPath(cr, r->region);
    cairo_fill(cr);
  }
  if (gdi::SetBrushSource(cr, dc, b)) {
    gdi::RegionPath(cr, r->region);
    cairo_fill(cr);
  }
  gdi::FinishDC(dc);
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN rgn) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  if (!dc) return FALSE;
  // FillRgn wants a handle while the DC holds a Brush pointer. The cast relies on a handle having
  // the same value as the object's address, and FillRgn then looks the handle up again.
  return FillRgn(hdc, rgn, static_cast<HBRUSH>(static_cast<void*>(dc->state.brush)));
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  gdi::Region* r = gdi::Lookup<gdi::Region>(rgn);
  gdi::Brush* b = gdi::BrushOrFail(brush);
  if (!dc || !r || !b || width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The frame: pixels of the region that have an outside pixel within
  // width/height of them, i.e. the region minus its erosion.
  cairo_region_t* eroded = cairo_region_copy(r->region);
  // A pixel survives the erosion if the pixels width to its left and right and height above and
  // below it also belong to the region. A 10 by 10 square with width 2 and height 1 erodes to x 2
  // to 8 and y 1 to 9.
  const int shifts[4][2] = {{width, 0}, {-width, 0}, {0, height}, {0, -height}};
  for (const auto& s : shifts) {
    // Each shift starts from the original region and not from the partly eroded one, or the shifts
    // would add up and thicken the frame.
    cairo_region_t* moved = cairo_region_copy(r->region);
    cairo_region_translate(moved, s[0], s[1]);
    cairo_region_intersect(eroded, moved);
    cairo_region_destroy(moved);
  }
  cairo_region_t* frame = cairo_region_copy(r->region);
  // What the erosion removed is the frame: in the example, 2 pixels at the sides and 1 at the top
  // and bottom.
  cairo_region_subtract(frame, eroded);
  cairo_region_destroy(eroded);
  gdi::DrawingLock lock;
  cairo_t* cr = gdi::PrepareDC(dc, lock);
  if (cr && gdi::SetBrushSource(cr, dc, b)) {
    gdi::RegionPath(cr, frame);
    cairo_fill(cr);
    gdi::FinishDC(dc);
  }
  cairo_region_destroy(frame);
  return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
  gdi::DeviceContext* dc = gdi::DCOrFail(hdc);
  gdi::Region* r = gdi::Lookup<gdi::Region>(rgn);
  if (!dc || !r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  gdi::DrawingLock lock;
  if (!gdi::PrepareDC(dc, lock)) return TRUE;
  // The region is passed without a copy because InvertSurfaceRegion makes its own, so the caller's
  // handle still describes the same pixels afterwards.
  gdi::InvertSurfaceRegion(dc, r->region);
  gdi::FinishDC(dc);
  return TRUE;
}
