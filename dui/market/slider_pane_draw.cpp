// The slider pane's buffered drawing: the items through a surface the size
// of the view (as the panel draws its scrolled children), with the dragged
// item drawn apart and laid over the others where the pointer is.
#include <mutex>
#include <optional>

#include "dui/controls/dui_scroll.h"
#include "dui/core/backdrop_surface.h"
#include "dui/market/slider_pane.h"

void CSliderPane::DrawSubControls(CDC& dc, CRect rcUpdate) {
  std::lock_guard lock(m_mutexDraw);
  const BOOL swapDrag = m_bSwap && DragOverPanel();
  if (!m_bNeedsScrolling && !swapDrag) {
    CDuiPanel::DrawSubControls(dc, rcUpdate);
    return;
  }
  DrawItems(dc, rcUpdate, swapDrag);
}

void CSliderPane::DrawItems(CDC& dc, CRect rcUpdate, BOOL swapFrame) {
  const int left = GetVirtualLeft();
  const int top = GetVirtualTop();
  const CRect view = ContentView();
  const int width = view.Width();
  const int height = view.Height();
  if (width > 0 && height > 0) {
    // Surface co-ordinates are the scrolled ones shifted by the view's
    // corner plus the offsets.
    const CPoint origin(view.left + left, view.top + top);
    const CRect visible(origin, CSize(width, height));
    CBackdropSurface surface(dc, view);
    CDC& memory = surface.DC();
    // The dragged item is drawn apart.
    const BOOL dragging = m_bDragging && GetItemAt(m_nDragIndex) != nullptr;
    std::optional<CBackdropSurface> dragSurface;
    if (dragging) {
      dragSurface.emplace(dc, view);
      dragSurface->DC().SetViewportOrg(-origin.x, -origin.y);
    }

    const bool moved = top != m_nLastVirtualTop || left != m_nLastVirtualLeft;
    memory.SetViewportOrg(-origin.x, -origin.y);
    CRect dragged;
    for (size_t index = 0; index < m_vecItem.size(); ++index) {
      const std::unique_ptr<CSliderPaneItem>& item = m_vecItem[index];
      CControlBase* control = item ? item->GetControl() : nullptr;
      if (!control || !control->IsControlVisible() || control == GetVScrollBar() || control == GetHScrollBar())
        continue;
      if (moved) control->SetUpdate(FALSE);
      if (dragging && static_cast<int>(index) == m_nDragIndex) {
        control->Draw(dragSurface->DC(), visible);
        dragged = control->GetRect();
      } else {
        control->Draw(memory, visible);
      }
    }
    memory.SetViewportOrg(0, 0);
    if (dragging) {
      CDC& dragMemory = dragSurface->DC();
      dragMemory.SetViewportOrg(0, 0);
      if (!dragged.IsRectEmpty()) {
        // Centred on the pointer vertically, in its own column.
        const int targetTop = dragged.top + m_ptDrag.y + top - (dragged.bottom + dragged.top) / 2;
        memory.BitBlt(dragged.left - origin.x, targetTop - origin.y, dragged.Width(), dragged.Height(), &dragMemory,
                      dragged.left - origin.x, dragged.top - origin.y, SRCCOPY);
      }
    }
    surface.CopyBack(dc);
  }
  for (CControlBase* bar : {static_cast<CControlBase*>(GetVScrollBar()), static_cast<CControlBase*>(GetHScrollBar())})
    if (bar && bar->GetVisible()) bar->Draw(dc, rcUpdate);
  m_nLastVirtualTop = top;
  m_nLastVirtualLeft = left;
  if (swapFrame) {
    CBrush frame;
    frame.CreateSolidBrush(kSwapFrameColor);
    dc.FrameRect(&m_rc, &frame);
  }
}
