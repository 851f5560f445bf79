// The five-day list and its header; the win-rate chart is in
// win_rate_chart.cpp.
#include "dui/market/main_force_panels.h"

#include "dui/controls/dui_scroll.h"
#include "dui/core/backdrop_surface.h"

// ---- the five-day list ---------------------------------------------------------

CMainForce5DaysPanel::CMainForce5DaysPanel(HWND hWnd, CDuiObject* parent) : CSliderPane(hWnd, parent) {}
CMainForce5DaysPanel::~CMainForce5DaysPanel() = default;

BOOL CMainForce5DaysPanel::MatchClassName(LPCWSTR name) {
  if (!name) return FALSE;
  const std::u16string_view text = DuiClassName(name);
  return text == u"main_force_5_days_panel" || text == u"slider_pane" || CDuiPanel::MatchClassName(name);
}
LPCWSTR CMainForce5DaysPanel::GetClassName() { return u"main_force_5_days_panel"; }
LPCWSTR CMainForce5DaysPanel::GetBaseClassName() { return u"slider_pane"; }

void CMainForce5DaysPanel::FollowWithTitle() {
  // Until the feeding code links a title there is nothing to follow.
  CDuiPanel* title = m_pLinkedTitle.Get();
  CDuiScrollHorizontal* own = GetHScrollBar();
  if (!title || !own) return;
  if (CDuiScrollHorizontal* bar = title->GetHScrollBar()) bar->SetScrollCurrentPos(own->GetScrollCurrentPos());
  if (CDuiPanel* still = m_pLinkedTitle.Get()) still->UpdateControl(TRUE);
}

LRESULT CMainForce5DaysPanel::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == CTRL_MSG_SCROLL_POS) FollowWithTitle();
  return CDuiPanel::HandleControlMessage(id, msg, wParam, lParam);
}

// A bar moved by code or by the wheel reports here rather than with a
// position message; the title follows it the same way.
void CMainForce5DaysPanel::UpdateScrollOffset(int horizontal, int vertical) {
  CSliderPane::UpdateScrollOffset(horizontal, vertical);
  FollowWithTitle();
}

// ---- the header ------------------------------------------------------------------

CMainForce5DaysTitle::CMainForce5DaysTitle(HWND hWnd, CDuiObject* parent) : CDuiPanel(hWnd, parent) {}
CMainForce5DaysTitle::~CMainForce5DaysTitle() = default;

BOOL CMainForce5DaysTitle::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"main_force_5_days_title" || CDuiPanel::MatchClassName(name);
}
LPCWSTR CMainForce5DaysTitle::GetClassName() { return u"main_force_5_days_title"; }
LPCWSTR CMainForce5DaysTitle::GetBaseClassName() { return u"div"; }

void CMainForce5DaysTitle::DrawSubControls(CDC& dc, CRect rcUpdate) {
  const BOOL swapDrag = m_bSwap && DragOverPanel();
  const int ox = GetVirtualLeft();
  if (!swapDrag && ox == 0) {
    CDuiPanel::DrawSubControls(dc, rcUpdate);
    return;
  }
  const int oy = GetVirtualTop();
  const int vbar = m_rc.Height() < m_nVirtualHeight ? m_nScrollWidth : 0;
  const int width = m_rc.Width() - vbar;
  const int height = m_rc.Height();
  if (width > 0 && height > 0) {
    // A surface the size of the view, the children drawn with the offsets
    // as origin; the bars are not drawn here.
    CBackdropSurface surface(dc, CRect(m_rc.TopLeft(), CSize(width, height)));
    CDC& memory = surface.DC();
    memory.SetViewportOrg(-(m_rc.left + ox), -(m_rc.top + oy));
    CRect update = rcUpdate;
    update.OffsetRect(ox, oy);
    // Kept pictures hold what lay under them at the old offsets.
    const bool moved = oy != m_nLastVirtualTop || ox != m_nLastVirtualLeft;
    for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
      if (!child || child == GetVScrollBar() || child == GetHScrollBar() || !child->IsControlVisible()) continue;
      if (moved) child->SetUpdate(FALSE);
      child->Draw(memory, update);
    }
    surface.CopyBack(dc);
  }
  m_nLastVirtualTop = oy;
  m_nLastVirtualLeft = ox;
  if (swapDrag) {
    CBrush frame;
    frame.CreateSolidBrush(kSwapFrameColor);
    dc.FrameRect(&m_rc, &frame);
  }
}
