// The grid's row looks kept from one frame to the next (CGridRowLayer).
//
// Each row the view shows is drawn on a transparent layer, in a slot of its
// own, and the frame composes the slots over the ground it blends afresh.
// While only the view moves (the wheel, a scroll bar), the rows that stay
// in view keep their slots and only the rows that come into view are
// drawn: a wheel step costs the rows it brings, not every row shown.
//
// Row r lies in slot r mod the slot count, so the rows of one view (never
// more than the slots) each have a slot. A slot is as tall as a row plus
// what the row's separator hangs below it; composing the slots in row order
// lays each row over the separator of the row above it, as drawing the rows
// one after the other does. A row whose drawing could leave its slot (a
// picture taller than the row) is not drawn here: the grid then draws the
// frame directly.
//
// UI thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdiplus/gdiplus.h"

struct GridRow;

class CGridRowLayer {
 public:
  // What a look was drawn for: the row (its place and its record) and the
  // states of the grid its drawing reads that are the row's own.
  struct Look {
    int row = -1;
    const GridRow* record = nullptr;
    bool hover = false;
    bool current = false;
    int hoverColumn = -1;  // read for a link's colour in the hover row
    bool operator==(const Look&) const = default;
  };

  // Sizes the layer for `slots` slots `slotHeight` high and `width` wide;
  // a new size forgets every look. False when the layer has no picture.
  bool Prepare(int width, int slots, int slotHeight);
  // Every look is out of date.
  void Forget();
  // The look of look.row is kept as `look` asks.
  bool Holds(const Look& look) const;
  // The slot of look.row, cleared to transparent through `graphics` (made
  // on Picture()) and noted as holding `look`; its top in the layer.
  int Claim(const Look& look, Gdiplus::Graphics& graphics);
  // Composes the part `left` .. `right` of the slot of `row` through
  // `graphics`, onto the same columns, with its top at `y`, cut at
  // `bottom`.
  void ComposeOnto(Gdiplus::Graphics& graphics, int row, int left, int right, int y, int bottom);
  Gdiplus::Bitmap* Picture() { return m_picture.get(); }

 private:
  int SlotOf(int row) const { return row % static_cast<int>(m_looks.size()); }

  std::unique_ptr<Gdiplus::Bitmap> m_picture;  // premultiplied, transparent where no row drew
  int m_width = 0;
  int m_slotHeight = 0;
  std::vector<Look> m_looks;  // one per slot; row -1: nothing kept
};
