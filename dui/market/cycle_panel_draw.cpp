// The recycling panel's drawing: each visible item in its display slot,
// behind it the selection or hover background, through a surface the size
// of the view; while a row is dragged it is drawn apart and laid over the
// others centred on the pointer.

#include <optional>

#include "dui/controls/dui_scroll.h"
#include "dui/core/backdrop_surface.h"
#include "dui/market/cycle_panel.h"

void CSliderCyclePanel::DrawSubControls(CDC& dc, CRect rcUpdate) {
  DrawItems(dc);
  for (CControlBase* bar : {static_cast<CControlBase*>(GetVScrollBar()), static_cast<CControlBase*>(GetHScrollBar())})
    if (bar && bar->GetVisible()) bar->Draw(dc, rcUpdate);
}

void CSliderCyclePanel::DrawItems(CDC& dc) {
  const int v = GetVirtualTop();
  m_nLastVirtualTop = v;
  const CRect view = ContentView();
  const int width = view.Width();
  const int height = view.Height();
  if (width <= 0 || height <= 0) return;

  CBackdropSurface surface(dc, view);
  CDC& memory = surface.DC();
  // The dragged row is drawn apart.
  const bool dragging = m_bDragging && FindItemByRow(m_nDragRow) != nullptr;
  std::optional<CBackdropSurface> dragSurface;
  if (dragging) dragSurface.emplace(dc, view);

  // Kept pictures hold what lay under them at the old position.
  if (v != m_nDrawnTop) {
    for (CControlBase* child : m_vecControl)
      if (child != GetVScrollBar() && child != GetHScrollBar()) child->SetUpdate(FALSE);
  }
  CControlBase* select = m_pSelectBk.Get();
  CControlBase* hover = m_pHoverBk.Get();
  const CRect everything = m_rc;
  CRect dragged;
  for (size_t i = 0; i < m_queVisible.size(); ++i) {
    const SliderCycleItem& item = *m_queVisible[i];
    CControlBase* control = item.control.Get();
    if (!control || !control->GetVisible() || control == GetVScrollBar() || control == GetHScrollBar()) continue;
    // Every item control lies on the panel's top row; its slot is moved
    // there by the origin.
    const int slot = SlotTop(static_cast<int>(i));
    if (dragging && item.row == m_nDragRow) {
      CDC& dragMemory = dragSurface->DC();
      dragMemory.SetViewportOrg(-view.left, slot - view.top);
      if (select) select->Draw(dragMemory, everything);
      control->Draw(dragMemory, everything);
      const CRect rc = control->GetRect();
      dragged = CRect(rc.left - view.left, slot, rc.right - view.left, slot + rc.Height());
      m_nSelectedRow = m_nDragRow;
      continue;
    }
    memory.SetViewportOrg(-view.left, slot - view.top);
    if (!dragging) {
      if (select && item.row == m_nSelectedRow) select->Draw(memory, everything);
      else if (hover && item.row == m_nHoverRow && m_nHoverRow != m_nSelectedRow) hover->Draw(memory, everything);
    }
    control->Draw(memory, everything);
  }
  memory.SetViewportOrg(0, 0);

  if (dragging) {
    CDC& dragMemory = dragSurface->DC();
    dragMemory.SetViewportOrg(0, 0);
    if (!dragged.IsRectEmpty()) {
      // Centred on the pointer, in its own column.
      const int top = view.top + dragged.top;
      const int bottom = view.top + dragged.bottom;
      const int targetTop = top + m_ptDrag.y - (bottom + top) / 2 - view.top;
      memory.BitBlt(dragged.left, targetTop, dragged.Width(), dragged.Height(), &dragMemory, dragged.left,
                    dragged.top, SRCCOPY);
    }
  }
  surface.CopyBack(dc);
  m_nDrawnTop = v;
}
