/*
 * Turns two or four position items into a control rectangle. Even items are measured against the
 * span's left and right, odd ones against its top and bottom, and each result is clamped as a
 * 64-bit value before it narrows to int.
 */
#include "dui/core/control_position.h"

#include <algorithm>

namespace {

int Bound(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, -kDuiMaxCoordinate, kDuiMaxCoordinate));
}

}  // namespace

int DuiOffsetCoordinate(int coordinate, std::int64_t offset) { return Bound(coordinate + offset); }

bool DuiResolvePosition(const DuiPositionItem* items, int count, const CRect& span, const DuiControlSize& size,
                        DuiPercentSize percent, CRect& rect) {
  auto horizontal = [&](int i) { return Bound(PositionItemToPixel(items[i], span.left, span.right)); };
  auto vertical = [&](int i) { return Bound(PositionItemToPixel(items[i], span.top, span.bottom)); };
  if (count == 2) {
    rect.left = horizontal(0);
    rect.top = vertical(1);
    rect.right = DuiOffsetCoordinate(rect.left, size.width);
    rect.bottom = DuiOffsetCoordinate(rect.top, size.height);
    return true;
  }
  if (count == 4) {
    rect = CRect(horizontal(0), vertical(1), horizontal(2), vertical(3));
    if (percent == DuiPercentSize::Override) {
      // With left 10 and width 50 the right edge becomes 60, whatever the third item gave; a
      // percentage that came to 0 leaves that item's edge.
      if (size.widthPercent && size.width != 0) rect.right = DuiOffsetCoordinate(rect.left, size.width);
      if (size.heightPercent && size.height != 0) rect.bottom = DuiOffsetCoordinate(rect.top, size.height);
    }
    return true;
  }
  return false;
}
