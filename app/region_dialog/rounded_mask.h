// The coverage mask that gives a region dialog its anti-aliased round
// corners, and the pass that turns drawn pixels into the premultiplied
// per-pixel alpha UpdateLayeredWindow shows.
//
// The mask is drawn once at the client size with an anti-aliased fill: one
// byte per pixel, 255 inside the rounded rectangle, 0 outside, the edge
// pixels' coverage in between.
#pragma once

#include <cstdint>
#include <vector>

struct RoundedMask {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;  // width * height, row by row from the top

  bool Empty() const { return coverage.empty(); }
  bool Fits(int w, int h) const { return !Empty() && width == w && height == h; }
};

// The rounded rectangle (0, 0, width, height) whose corners are quarters of
// an ellipse `ellipse` pixels wide and high (kept within the rectangle). An
// empty mask for an empty size or an ellipse of 0 or less.
RoundedMask BuildRoundedMask(int width, int height, int ellipse);

// Multiplies the four bytes of every pixel by its mask value / 255.
// `pixels` is a top-down 32-bit picture `width` x `height`; only the part
// both the picture and the mask cover is touched, so a mask of another size
// is never read past its end.
void PremultiplyByMask(std::uint32_t* pixels, int width, int height, const RoundedMask& mask);
