#include "dui/core/back_buffer.h"

CDC* CBackBuffer::Prepare(CDC& screen, CSize size) {
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  if (m_old && m_size == size) return &m_dc;
  Release();
  if (!m_dc.CreateCompatibleDC(&screen)) return nullptr;
  if (!m_bitmap.CreateCompatibleBitmap(&screen, size.cx, size.cy)) {
    m_dc.DeleteDC();
    return nullptr;
  }
  m_old = m_dc.SelectObject(&m_bitmap);
  m_size = size;
  return &m_dc;
}

void CBackBuffer::Release() {
  if (m_old) m_dc.SelectObject(m_old);
  m_old = nullptr;
  m_dc.DeleteDC();
  m_bitmap.DeleteObject();
  m_size = CSize(0, 0);
}
