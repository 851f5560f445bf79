// RotateFlip of one surface, and of the frames an animated image composes
// later.
#include <cmath>

#include "platform/gdiplus/gdiplus_internal.h"

namespace platform {

cairo_surface_t* RotateFlipSurface(cairo_surface_t* frame, int rotateFlipType) {
  const int t = rotateFlipType & 7;
  const int quarter = t & 3;
  const bool flipX = (t & 4) != 0;
  const int w = cairo_image_surface_get_width(frame);
  const int h = cairo_image_surface_get_height(frame);
  const int nw = (quarter & 1) ? h : w;
  const int nh = (quarter & 1) ? w : h;
  cairo_surface_t* out = cairo_image_surface_create(cairo_image_surface_get_format(frame), nw, nh);
  cairo_t* cr = cairo_create(out);
  // Maps source pixel space onto destination pixel space: rotate
  // clockwise by quarter turns, then mirror horizontally.
  if (flipX) {
    cairo_translate(cr, nw, 0);
    cairo_scale(cr, -1, 1);
  }
  switch (quarter) {
    case 1:
      cairo_translate(cr, nw, 0);
      cairo_rotate(cr, M_PI / 2);
      break;
    case 2:
      cairo_translate(cr, nw, nh);
      cairo_rotate(cr, M_PI);
      break;
    case 3:
      cairo_translate(cr, 0, nh);
      cairo_rotate(cr, -M_PI / 2);
      break;
    default:
      break;
  }
  cairo_set_source_surface(cr, frame, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return out;
}

int CombineRotateFlip(int first, int then) {
  // A mirror between two turns reverses the direction of the second turn.
  const bool firstFlips = (first & 4) != 0;
  const int quarters = ((first & 3) + (firstFlips ? 4 - (then & 3) : (then & 3))) & 3;
  const bool flips = firstFlips != ((then & 4) != 0);
  return quarters | (flips ? 4 : 0);
}

}  // namespace platform
