// The position rule of a control: where the items of its "pos" text put its
// rectangle within a span, together with its own width and height. The
// "pos" attribute (span: the parent's rectangle or layout area) and the
// placement in a given rectangle use this one rule.
#pragma once

#include <cstdint>

#include "dui/core/dui_object.h"

// Control coordinates are kept within -kDuiMaxCoordinate..kDuiMaxCoordinate,
// so that the width and height of any control rectangle fit an int, however
// large the "width", "height" and "pos" values of a skin are.
inline constexpr int kDuiMaxCoordinate = 0x3FFFFFFF;

// `coordinate` + `offset`, kept within the coordinate bound.
int DuiOffsetCoordinate(int coordinate, std::int64_t offset);

// A control's own size, as its "width" and "height" attributes give it.
struct DuiControlSize {
  int width = 0;   // pixels (a percentage already resolved); 0 for none
  int height = 0;
  bool widthPercent = false;  // "width" was written as a percentage
  bool heightPercent = false;
};

// How four items treat a percentage width or height.
enum class DuiPercentSize {
  Override,  // replaces the right (bottom) edge by left + width (top + height)
  Ignore,    // the four items alone give the rectangle
};

// Where `count` position items put the control within `span`. Two items
// place the top-left corner and the own size gives the rest (no size: a
// zero width or height); four items place the corners. False for any other
// count. Every coordinate stays within the bound above.
bool DuiResolvePosition(const DuiPositionItem* items, int count, const CRect& span, const DuiControlSize& size,
                        DuiPercentSize percent, CRect& rect);
