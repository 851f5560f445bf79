// The computed drop shadow's pixels: a blurred, darkened copy of a window's
// shape given as one span per row, with the window's own pixels left
// transparent. Kept apart from the shadow window so that the shape rule can
// be checked without windows.
//
// Pixels are premultiplied 0xAARRGGBB, rows from the top, (width + 2 x
// size) x (height + 2 x size) of them: the shadow window sits at the parent's
// position + offset - size.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/wintypes.h"

struct ShadowSpan {
  // The leftmost and rightmost x of the row inside the shape, both
  // included; left > right is a row without shape.
  int left = 1;
  int right = 0;
  bool Empty() const { return left > right; }
};

struct ShadowLook {
  BYTE darkness = 150;  // alpha of the solid shadow
  BYTE sharpness = 5;   // width of the soft edge
  int size = 0;         // how far the shadow reaches past the parent, -20 .. 20
  int xOffset = 5;
  int yOffset = 5;
  COLORREF color = 0;
};

// `rows` holds the parent's `height` rows (missing rows count as empty).
std::vector<std::uint32_t> MakeShadowPixels(const std::vector<ShadowSpan>& rows, int width, int height,
                                            const ShadowLook& look);
