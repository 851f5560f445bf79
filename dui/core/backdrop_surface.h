// A memory surface over a rectangle of a DC that starts as a copy of what
// the DC shows there, so that what lies under a panel shows through the
// transparent items drawn on the surface. Its bitmap is selected out of it
// when it goes.
#pragma once

#include "platform/mfc/cdc.h"
#include "platform/mfc/geometry.h"

class CBackdropSurface {
 public:
  CBackdropSurface(CDC& dc, const CRect& area);
  ~CBackdropSurface();
  CBackdropSurface(const CBackdropSurface&) = delete;
  CBackdropSurface& operator=(const CBackdropSurface&) = delete;

  // The surface; its (0, 0) is the area's top-left corner.
  CDC& DC() { return m_memory; }
  // The surface, origin reset, copied back over the area of `dc`.
  void CopyBack(CDC& dc);

 private:
  CDC m_memory;
  CBitmap m_bitmap;
  CBitmap* m_old = nullptr;
  CRect m_area;
};
