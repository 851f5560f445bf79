/*
 * Keeps drawn rows in one tall bitmap cut into equal slots, so later frames can copy them. Prepare
 * must succeed before Claim, since SlotOf divides by the slot count. When Holds finds no match,
 * Claim empties the slot for the caller to draw in, and ComposeOnto copies it out.
 */
#include "dui/advanced/grid_row_layer.h"

#include <algorithm>

bool CGridRowLayer::Prepare(int width, int slots, int slotHeight) {
  if (width <= 0 || slots <= 0 || slotHeight <= 0) {
    m_picture.reset();
    m_looks.clear();
    return false;
  }
  if (m_picture && m_width == width && m_slotHeight == slotHeight && m_looks.size() == static_cast<size_t>(slots))
    return true;
  m_width = width;
  m_slotHeight = slotHeight;
  m_looks.assign(static_cast<size_t>(slots), Look{});
  m_picture = std::make_unique<Gdiplus::Bitmap>(width, slots * slotHeight, Gdiplus::PixelFormat32bppPARGB);
  // GDI+ reports a failed constructor through the status, not an exception.
  if (m_picture->GetLastStatus() != Gdiplus::Ok) {
    m_picture.reset();
    m_looks.clear();
  }
  return m_picture != nullptr;
}

void CGridRowLayer::Forget() { std::fill(m_looks.begin(), m_looks.end(), Look{}); }

bool CGridRowLayer::Holds(const Look& look) const {
  // The empty test comes first because SlotOf takes a remainder by the slot count.
  return !m_looks.empty() && look.row >= 0 && m_looks[static_cast<size_t>(SlotOf(look.row))] == look;
}

int CGridRowLayer::Claim(const Look& look, Gdiplus::Graphics& graphics) {
  const int slot = SlotOf(look.row);
  const int top = slot * m_slotHeight;
  const Gdiplus::CompositingMode mode = graphics.GetCompositingMode();
  // Under source-over, a fully transparent fill would leave the old row's pixels in place.
  graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  Gdiplus::SolidBrush clear{Gdiplus::Color(0, 0, 0, 0)};
  graphics.FillRectangle(&clear, 0, top, m_width, m_slotHeight);
  graphics.SetCompositingMode(mode);
  m_looks[static_cast<size_t>(slot)] = look;
  return top;
}

void CGridRowLayer::ComposeOnto(Gdiplus::Graphics& graphics, int row, int left, int right, int y, int bottom) {
  if (!m_picture || m_looks.empty() || row < 0) return;
  left = std::max(left, 0);
  right = std::min(right, m_width);
  // With 24-high slots, y 90 and bottom 100, only the top 10 pixel lines are copied.
  const int height = std::min(m_slotHeight, bottom - y);
  if (height <= 0 || right <= left) return;
  graphics.DrawImage(m_picture.get(), Gdiplus::Rect(left, y, right - left, height), left, SlotOf(row) * m_slotHeight,
                     right - left, height, Gdiplus::UnitPixel);
}
