/*
 * Copies an area of a DC into a memory bitmap at construction; CopyBack resets the origin first,
 * as drawing may have moved it, so the pixels land where they came from.
 */
#include "dui/core/backdrop_surface.h"

CBackdropSurface::CBackdropSurface(CDC& dc, const CRect& area) : m_area(area) {
  m_memory.CreateCompatibleDC(&dc);
  m_bitmap.CreateCompatibleBitmap(&dc, area.Width(), area.Height());
  m_old = m_memory.SelectObject(&m_bitmap);
  m_memory.BitBlt(0, 0, area.Width(), area.Height(), &dc, area.left, area.top, SRCCOPY);
}

CBackdropSurface::~CBackdropSurface() { m_memory.SelectObject(m_old); }

void CBackdropSurface::CopyBack(CDC& dc) {
  m_memory.SetViewportOrg(0, 0);
  dc.BitBlt(m_area.left, m_area.top, m_area.Width(), m_area.Height(), &m_memory, 0, 0, SRCCOPY);
}
