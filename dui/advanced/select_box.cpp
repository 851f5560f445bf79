/*
 * A grid of equal cells that shows colours or pictures and lets the user pick one. Load fills the
 * item lists, and items take the cells row by row. DrawControl renders the whole grid three times
 * into the back buffer (plain, hovered, selected), then puts the plain layer on screen and copies
 * single cells from the other two over it. OnControlMouseMove keeps the hover cell, and
 * OnControlLButtonDown turns that cell into the selection and reports it, so a click depends on
 * the mouse move before it.
 */
#include "dui/advanced/select_box.h"

#include <algorithm>
#include <cstdint>

#include "dui/controls/image_text.h"
#include "dui/core/dui_attributes.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_weak_ref.h"
#include "dui/core/dui_xml.h"

namespace {

// Layers in the back buffer, one (H + 1) rows apart so that the grid's
// last line, which lies one pixel past the cells, stays in its layer.
enum Layer { NormalLayer = 0, HoverLayer = 1, SelectLayer = 2, LayerCount = 3 };

}  // namespace

CSelectBox::CSelectBox(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}
CSelectBox::~CSelectBox() = default;

BOOL CSelectBox::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"selectbox" || CControlBase::MatchClassName(name);
}
LPCWSTR CSelectBox::GetClassName() { return u"selectbox"; }

HRESULT CSelectBox::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CSelectBox;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"image", DuiIntField<&Self::m_bImage>, DuiResult::Zero},
      {u"crframe", [](Self& self, const CString& text, BOOL) { self.m_clrFrame = ParseColor(text); }, DuiResult::Zero},
      {u"crhover", [](Self& self, const CString& text, BOOL) { self.m_clrHover = ParseColor(text); }, DuiResult::Zero},
      {u"crselect", [](Self& self, const CString& text, BOOL) { self.m_clrSelect = ParseColor(text); },
       DuiResult::Zero},
      {u"col", DuiIntField<&Self::m_nXCount>, DuiResult::Zero},
      {u"row", DuiIntField<&Self::m_nYCount>, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

int CSelectBox::Capacity() const {
  if (m_nXCount <= 0 || m_nYCount <= 0) return 0;
  // The product is taken in 64 bits and capped: 65536 x 65536 would wrap to 0 in 32 bits, but
  // gives INT32_MAX here.
  return static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(m_nXCount) * m_nYCount, INT32_MAX));
}

int CSelectBox::GetItemCount() const {
  return static_cast<int>(m_bImage ? m_vecImage.size() : m_vecColor.size());
}

BOOL CSelectBox::Load(const DuiXmlNode& node) {
  if (!CControlBase::Load(node)) return FALSE;
  // Read after the base class's Load, so that column and row counts set during that call are taken
  // into account.
  const size_t capacity = static_cast<size_t>(Capacity());
  for (DuiXmlNode item = node.Child(u"item"); item.IsValid(); item = item.NextSibling(u"item")) {
    const CString image = item.Attribute(u"image").GetValue();
    if (!image.IsEmpty()) {
      // One picture item switches the whole box to pictures. Colours stay in m_vecColor, but
      // GetItemCount no longer counts them and they are not drawn.
      m_bImage = TRUE;
      if (m_vecImage.size() >= capacity) continue;
      // A picture that does not load is left out.
      if (Gdiplus::Image* picture = LoadImageText(image, m_bImageUseECM)) {
        // Size and picture are added as a pair, because RenderLayers reads both vectors with the
        // same index. A picture that failed leaves no gap: the next one that loads takes its cell.
        m_vecImageSize.emplace_back(static_cast<int>(picture->GetWidth()), static_cast<int>(picture->GetHeight()));
        m_vecImage.emplace_back(picture);
      } else {
        DuiSystem::LogEvent(4, u"Select box %s: the item picture %s cannot be loaded", m_strName.GetString(),
                            image.GetString());
      }
      continue;
    }
    if (m_vecColor.size() >= capacity) continue;
    m_vecColor.emplace_back(ParseColor(item.Attribute(u"color").GetValue()).GetColor());
  }
  return TRUE;
}

bool CSelectBox::GetGeometry(CSize& cell, CPoint& offset) const {
  if (m_nXCount <= 0 || m_nYCount <= 0) return false;
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  // The pixels left over by the division are split between both sides: a width of 100 with 8
  // columns gives cells of 12, a remainder of 4 and an offset of 2.
  cell = CSize(width / m_nXCount, height / m_nYCount);
  offset = CPoint((width % m_nXCount) / 2, (height % m_nYCount) / 2);
  // A box with less than one pixel per cell is refused too, which lets OnControlMouseMove divide
  // by the cell size.
  return cell.cx > 0 && cell.cy > 0;
}

// The result is relative to the control's corner, as the layers are. With cells of 12, offset 2
// and inset 1, column 2 runs from 27 to 37. The right edge is 37 for any inset, one short of the
// next grid line at 38.
CRect CSelectBox::CellRect(int column, int row, CSize cell, CPoint offset, int inset) const {
  const int left = offset.x + cell.cx * column + inset;
  const int top = offset.y + cell.cy * row + inset;
  return CRect(left, top, left + cell.cx - inset - 1, top + cell.cy - inset - 1);
}

void CSelectBox::DrawControl(CDC& dc, CRect) {
  const int width = m_rc.Width();
  const int height = m_rc.Height();
  CSize cell;
  CPoint offset;
  if (width <= 0 || height <= 0 || !GetGeometry(cell, offset)) return;
  const int pitch = height + 1;
  // RenderLayers does not read the hover or selected cell, so when either moves, the layers stay
  // valid and only different cells are copied below.
  if (!m_bUpdate) {
    UpdateMemDC(dc, width + 1, pitch * LayerCount);
    if (!m_memDC.m_hDC || !m_pOldBitmap) return;
    RenderLayers(dc, width, height, cell, offset);
  }
  if (!m_memDC.m_hDC || !m_pOldBitmap) return;
  ::BitBlt(dc, m_rc.left, m_rc.top, width + 1, height + 1, m_memDC, 0, 0, SRCCOPY);
  auto copyCell = [&](int column, int row, int layer) {
    // Column and row -1 mean that there is no such cell.
    if (column < 0 || row < 0) return;
    const int x = offset.x + column * cell.cx;
    const int y = offset.y + row * cell.cy;
    ::BitBlt(dc, m_rc.left + x, m_rc.top + y, cell.cx, cell.cy, m_memDC, x, layer * pitch + y, SRCCOPY);
  };
  copyCell(m_nSelectColumn, m_nSelectRow, SelectLayer);
  // Copied last, so the hover look would cover the selection if both were on one cell;
  // OnControlMouseMove keeps them apart by dropping the hover there.
  copyCell(m_nHoverColumn, m_nHoverRow, HoverLayer);
}

// The ground already on `dc` is copied in first and becomes part of every layer, so cells without
// an item show what lies behind the control.
void CSelectBox::RenderLayers(CDC& dc, int width, int height, CSize cell, CPoint offset) {
  const int pitch = height + 1;
  ::BitBlt(m_memDC, 0, 0, width + 1, height + 1, dc, m_rc.left, m_rc.top, SRCCOPY);
  {
    // This Graphics has its own block so that it is destroyed, and its drawing finished, before
    // BitBlt reads the plain layer for the copies.
    Gdiplus::Graphics graphics(m_memDC.m_hDC);
    Gdiplus::Pen grid(Gdiplus::Color(m_clrFrame.GetColor()), 1.0f);
    const int right = offset.x + m_nXCount * cell.cx;
    const int bottom = offset.y + m_nYCount * cell.cy;
    // N cells need N + 1 lines. A width of 96 with 8 columns has its last line at x = 96, which is
    // why the bitmap is one pixel larger than the control.
    for (int i = 0; i <= m_nYCount; ++i)
      graphics.DrawLine(&grid, offset.x, offset.y + i * cell.cy, right, offset.y + i * cell.cy);
    for (int j = 0; j <= m_nXCount; ++j)
      graphics.DrawLine(&grid, offset.x + j * cell.cx, offset.y, offset.x + j * cell.cx, bottom);
    const int count = GetItemCount();
    for (int k = 0; k < count; ++k) {
      // With 8 columns, item 10 goes to column 2 of row 1; the click handler and MarkItem rely on
      // the same order.
      const CRect rc = CellRect(k % m_nXCount, k / m_nXCount, cell, offset, 1);
      if (m_bImage) {
        const CSize size = m_vecImageSize[static_cast<size_t>(k)];
        graphics.DrawImage(m_vecImage[static_cast<size_t>(k)].get(), Gdiplus::Rect(rc.left, rc.top, rc.Width(), rc.Height()),
                           0, 0, size.cx, size.cy, Gdiplus::UnitPixel);
      } else {
        Gdiplus::SolidBrush brush(Gdiplus::Color(m_vecColor[static_cast<size_t>(k)].GetColor()));
        graphics.FillRectangle(&brush, rc.left, rc.top, rc.Width(), rc.Height());
      }
    }
  }
  // Both layers start as copies of the finished plain one, so the code below adds only the hover
  // fill and the selection frames.
  for (int layer : {HoverLayer, SelectLayer})
    ::BitBlt(m_memDC, 0, layer * pitch, width + 1, height + 1, m_memDC, 0, 0, SRCCOPY);

  Gdiplus::Graphics graphics(m_memDC.m_hDC);
  Gdiplus::SolidBrush hover(Gdiplus::Color(m_clrHover.GetColor()));
  const int count = GetItemCount();
  // Only cells with an item get the fill, so an empty cell under the mouse looks unchanged. The
  // fill lies over the item, so an opaque hover colour hides it.
  for (int k = 0; k < count; ++k) {
    CRect rc = CellRect(k % m_nXCount, k / m_nXCount, cell, offset, 1);
    rc.OffsetRect(0, HoverLayer * pitch);
    graphics.FillRectangle(&hover, rc.left, rc.top, rc.Width(), rc.Height());
  }
  // Also used as the inset in CellRect, which moves the thicker frame of a picture box further in
  // from the left and top grid lines.
  const int penWidth = m_bImage ? 2 : 1;
  Gdiplus::Pen select(Gdiplus::Color(m_clrSelect.GetColor()), static_cast<Gdiplus::REAL>(penWidth));
  // Unlike the hover fill, the frame is drawn for every cell, with or without an item.
  for (int row = 0; row < m_nYCount; ++row) {
    for (int column = 0; column < m_nXCount; ++column) {
      CRect rc = CellRect(column, row, cell, offset, penWidth);
      rc.OffsetRect(0, SelectLayer * pitch);
      graphics.DrawRectangle(&select, rc.left, rc.top, rc.Width(), rc.Height());
    }
  }
}

BOOL CSelectBox::OnControlMouseMove(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  CSize cell;
  CPoint offset;
  if (!GetGeometry(cell, offset)) return FALSE;
  // Covers the cells only, without the leftover margin. PtInRect leaves out the right and bottom
  // edges, so the divisions below stay under the column and row counts.
  const CRect grid(CPoint(m_rc.left + offset.x, m_rc.top + offset.y),
                   CSize(m_nXCount * cell.cx, m_nYCount * cell.cy));
  int column = -1;
  int row = -1;
  if (grid.PtInRect(point)) {
    column = (point.x - grid.left) / cell.cx;
    row = (point.y - grid.top) / cell.cy;
    // The selected cell never becomes the hover cell, so a click on it stops at the hover test in
    // OnControlLButtonDown.
    if (column == m_nSelectColumn && row == m_nSelectRow) column = row = -1;
  }
  if (column == m_nHoverColumn && row == m_nHoverRow) return FALSE;
  m_nHoverColumn = column;
  m_nHoverRow = row;
  UpdateControl();
  return TRUE;
}

BOOL CSelectBox::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || m_nXCount <= 0 || m_nYCount <= 0) return FALSE;
  // The point only has to lie in the control; the cell picked is the hover cell from the last
  // mouse move.
  if (!PtInControlRect(point) || m_nHoverColumn < 0 || m_nHoverRow < 0) return FALSE;
  const int k = m_nHoverColumn + m_nHoverRow * m_nXCount;
  // A colour cell that holds no colour picks nothing.
  if (!m_bImage && k >= static_cast<int>(m_vecColor.size())) return FALSE;
  // False when the selection has reached the hover cell since the last move, for instance through
  // MarkItem; no message is sent then.
  const bool changed = m_nHoverColumn != m_nSelectColumn || m_nHoverRow != m_nSelectRow;
  // Selection and hover are updated before the message goes out, so its handler already finds the
  // new state.
  m_nSelectColumn = m_nHoverColumn;
  m_nSelectRow = m_nHoverRow;
  m_nHoverColumn = m_nHoverRow = -1;
  if (changed) {
    // A local whose address travels in lParam, so a receiver must copy what it wants to keep. Kind
    // 0 carries the picture index, kind 1 the colour.
    SelectBoxSelection selection;
    if (m_bImage) {
      m_nSelectIndex = k;
      selection.kind = 0;
      selection.color = 0xFF000000;
      selection.index = k;
    } else {
      m_clrSelected = m_vecColor[static_cast<size_t>(k)];
      selection.kind = 1;
      selection.color = m_clrSelected.GetColor();
    }
    // The pick's handler may delete the box.
    const DuiWeakRef<CSelectBox> alive(this);
    SendMessage(CTRL_MSG_BUTTON_DOWN, 0, reinterpret_cast<LPARAM>(&selection));
    // Once the box is gone no member may be touched, so this returns before UpdateControl.
    if (!alive) return TRUE;
  }
  UpdateControl();
  return TRUE;
}

bool CSelectBox::MarkItem(int index) {
  // The checks also keep the division by m_nXCount and the index into m_vecColor valid. Unlike a
  // click, marking sends no message.
  if (index < 0 || index >= GetItemCount() || m_nXCount <= 0) return false;
  m_nSelectColumn = index % m_nXCount;
  m_nSelectRow = index / m_nXCount;
  if (m_bImage) m_nSelectIndex = index;
  else m_clrSelected = m_vecColor[static_cast<size_t>(index)];
  UpdateControl();
  return true;
}

int CSelectBox::FindColor(COLORREF rgb) const {
  // Only the low 24 bits are compared, so the top byte of either value does not matter. Of equal
  // colours the first wins.
  for (size_t k = 0; k < m_vecColor.size(); ++k)
    if ((m_vecColor[k].GetValue() & 0x00FFFFFFu) == (rgb & 0x00FFFFFFu)) return static_cast<int>(k);
  return -1;
}
