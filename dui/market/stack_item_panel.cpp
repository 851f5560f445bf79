// The item panel: a horizontal stack whose items scroll behind two move
// buttons at its right end.
#include <algorithm>

#include "dui/controls/dui_button.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/backdrop_surface.h"
#include "dui/core/dui_system.h"
#include "dui/market/stack_panel.h"

// Both move buttons are created here, so they exist before any item is loaded. Scrolling is not
// ready to act yet: m_bLeftRight starts FALSE, and ArrangeScrollItems decides later whether the
// items overflow.
CDuiStackItemPanel::CDuiStackItemPanel(HWND hWnd, CDuiObject* parent) : CDuiStackPanel(hWnd, parent) {
  m_nDirection = Horizontal;
  m_nScrollEnabled = 0;
  // Measured from the right edge, this button spans 24 to 13 and the other 11 to 0. Each is 11
  // pixels wide with a gap of 2, and both fit the 30-pixel button area. This one starts disabled
  // because the scroll offset starts at 0 and there is nothing to go back to.
  m_pBtnPrevious = MakeMoveButton(u"-24,0,-13,-0", u"IDB_MOVE_PREVIOUS", TRUE);
  m_pBtnBehind = MakeMoveButton(u"-11,0,-0,-0", u"IDB_MOVE_BEHIND", FALSE);
}

CDuiStackItemPanel::~CDuiStackItemPanel() = default;

// Builds one move button and adds it to the panel's own children, which is why IsArranged has to
// leave it out. If the factory gives nothing, or a control that is no CDuiButton, the result is
// null. The weak references may therefore be empty, and their users test them first.
CDuiButton* CDuiStackItemPanel::MakeMoveButton(const CString& pos, const CString& skin, BOOL disabled) {
  CControlBase* control = DuiSystem::Instance()->CreateControlByName(u"button", m_hWnd, this);
  auto* button = dynamic_cast<CDuiButton*>(control);
  if (!button) {
    delete control;
    return nullptr;
  }
  button->SetAttribute(u"pos", pos, TRUE);
  button->SetAttribute(u"skin", skin, TRUE);
  button->SetAttribute(u"showfocus", u"0", TRUE);
  button->SetAttribute(u"img_frame_side", u"0", TRUE);
  button->SetControlDisable(disabled);
  AddControl(button);
  return button;
}

BOOL CDuiStackItemPanel::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"stackitem_panel" || CDuiStackPanel::MatchClassName(name);
}
LPCWSTR CDuiStackItemPanel::GetClassName() { return u"stackitem_panel"; }
LPCWSTR CDuiStackItemPanel::GetBaseClassName() { return u"stack_panel"; }

HRESULT CDuiStackItemPanel::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiStackItemPanel;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"leftright", DuiBoolField<&Self::m_bLeftRight>, DuiResult::One},
  };
  return DuiSetAttribute<CDuiStackPanel>(*this, kAttributes, name, value, loading);
}

bool CDuiStackItemPanel::IsArranged(CControlBase* child) {
  return CDuiStackPanel::IsArranged(child) && child != m_pBtnPrevious.Get() && child != m_pBtnBehind.Get();
}

// The base call has already arranged the children as a plain stack. ArrangeScrollItems must come
// second, because its position texts replace those.
BOOL CDuiStackItemPanel::LoadControls(const DuiXmlNode& node) {
  const BOOL result = CDuiStackPanel::LoadControls(node);
  ArrangeScrollItems();
  return result;
}

void CDuiStackItemPanel::OnPositionChange() {
  // This calls CDuiPanel directly and passes over CDuiStackPanel, whose version would run
  // ArrangeItems and write positions that the next line replaces.
  CDuiPanel::OnPositionChange();
  ArrangeScrollItems();
}

// Walks the child list once, giving each placed item its own width and adding m_nSpace after it.
// With widths 50 and 60 and a space of 4, the texts are "0,0,50,-0" and "54,0,114,-0", and the
// virtual width is 118, trailing gap included. In a panel 130 wide the view is 100, so scrolling
// becomes active if m_bLeftRight is on.
void CDuiStackItemPanel::ArrangeScrollItems() {
  m_nFirstItem = 0;
  int offset = 0;
  for (size_t k = 0; k < m_vecControl.size(); ++k) {
    CControlBase* child = m_vecControl[k];
    if (!IsArranged(child)) continue;
    const int w = child->GetPercentWidth();
    CString pos;
    pos.Format(u"%d,0,%d,-0", offset, offset + w);
    child->SetPosition(pos, FALSE);
    if (child->GetPercentHeight() != 0) child->SetAttribute(u"height", u"0", FALSE);
    offset += w + m_nSpace;
    // Written while it is still 0, so the first placed child at an index above 0 is the one kept.
    if (m_nFirstItem == 0) m_nFirstItem = static_cast<int>(k);
  }
  m_nVirtualWidth = offset;
  m_bScrollActive = m_bLeftRight && ViewWidth() < m_nVirtualWidth;
  if (!m_bScrollActive) {
    // Only the inactive case touches the buttons. While scrolling is active their state belongs to
    // ScrollItems, and a new layout leaves it alone.
    for (CDuiButton* button : {m_pBtnPrevious.Get(), m_pBtnBehind.Get()})
      if (button) button->SetDisable(TRUE);
  }
  // The qualified call applies the new position texts. A plain OnPositionChange would come back
  // into this method without end.
  CDuiPanel::OnPositionChange();
}

// The current index names a child of the list; the steps pass over the
// children the arrangement skips, so the offset only ever moves by the
// widths of placed items.
void CDuiStackItemPanel::ScrollItems(int direction) {
  const int count = static_cast<int>(m_vecControl.size());
  // The index starts at 0 and a new arrangement can move the first item, so it is raised to the
  // first placed child before stepping.
  if (m_nCurrentItem < m_nFirstItem) m_nCurrentItem = m_nFirstItem;
  CDuiButton* previous = m_pBtnPrevious.Get();
  CDuiButton* behind = m_pBtnBehind.Get();
  if (direction == Behind) {
    int index = m_nCurrentItem;
    while (index < count && !IsArranged(m_vecControl[static_cast<size_t>(index)])) ++index;
    if (index >= count) return;
    // The item leaving on the left gives the step its length. With a view of 100, a virtual width
    // of 300 and items 80 wide, the offsets run 80, 160, 240. Only at 240 is 300 below 100 + 240,
    // and the behind button is disabled.
    m_nScrollOffset += m_vecControl[static_cast<size_t>(index)]->GetPercentWidth();
    if (behind) behind->SetDisable(m_nVirtualWidth < ViewWidth() + m_nScrollOffset);
    if (previous) previous->SetDisable(FALSE);
    // The current index now names the child after the one scrolled out. The limit keeps it inside
    // the list when that was the last child.
    m_nCurrentItem = std::min(index + 1, count - 1);
  } else {
    int index = m_nCurrentItem;
    // Steps back before testing, since the current index lies one past the item last scrolled out.
    // From offset 160 after two items of 80, it finds the second of them and returns to 80.
    do {
      if (index <= m_nFirstItem) break;
      --index;
    } while (!IsArranged(m_vecControl[static_cast<size_t>(index)]));
    // The loop can stop at the first item without testing it, so the child is tested here before
    // its width is used.
    if (index >= count || !IsArranged(m_vecControl[static_cast<size_t>(index)])) return;
    m_nCurrentItem = index;
    m_nScrollOffset -= m_vecControl[static_cast<size_t>(index)]->GetPercentWidth();
    if (m_nScrollOffset <= 0) m_nScrollOffset = 0;
    if (previous) previous->SetDisable(m_nScrollOffset == 0);
    if (behind) behind->SetDisable(FALSE);
  }
  RefreshScroll();
  UpdateControl(TRUE);
}

// ---- mouse -----------------------------------------------------------------

CRect CDuiStackItemPanel::ButtonArea() const {
  // ViewWidth subtracts the same width, so the item view and this area meet without overlapping.
  return CRect(m_rc.right - m_nButtonAreaWidth, m_rc.top, m_rc.right, m_rc.bottom);
}

CControlBase* CDuiStackItemPanel::ButtonAt(CPoint point) {
  for (CDuiButton* button : {m_pBtnPrevious.Get(), m_pBtnBehind.Get()})
    if (button && button->PtInControl(point)) return button;
  return nullptr;
}

BOOL CDuiStackItemPanel::OnMouseMove(UINT flags, CPoint point) {
  if (!ButtonArea().PtInRect(point)) {
    // Items keep their unscrolled rectangles, so the point is moved into their coordinates: at
    // offset 80, a pointer at x 10 reaches the item at x 90.
    point.x += m_nScrollOffset;
    CDuiStackPanel::OnMouseMove(flags, point);
    return TRUE;
  }
  if (CControlBase* button = ButtonAt(point)) {
    button->OnMouseMove(flags, point);
    return TRUE;
  }
  // Held weakly because the first button's handler may run code that destroys the second. The
  // point (-1, -1) lies outside both, so neither takes the gap around them for a hover.
  const DuiWeakRef<CDuiButton> behind = m_pBtnBehind;
  if (CDuiButton* previous = m_pBtnPrevious.Get()) previous->OnMouseMove(flags, CPoint(-1, -1));
  if (CDuiButton* button = behind.Get()) button->OnMouseMove(flags, CPoint(-1, -1));
  return TRUE;
}

BOOL CDuiStackItemPanel::OnLButtonDown(UINT flags, CPoint point) {
  if (!ButtonArea().PtInRect(point)) {
    point.x += m_nScrollOffset;
    CDuiStackPanel::OnLButtonDown(flags, point);
    return TRUE;
  }
  CControlBase* button = ButtonAt(point);
  if (!button) return TRUE;
  // The button's handler may destroy the button or the whole panel, so both are held weakly and
  // tested before the step. The direction is worked out beforehand, while the button pointer is
  // still known to be good.
  const DuiWeakRef<CDuiStackItemPanel> self(this);
  const DuiWeakRef<CControlBase> pressed(button);
  const int direction = button == m_pBtnPrevious.Get() ? Previous : Behind;
  button->OnLButtonDown(flags, point);
  if (self && pressed && !pressed->GetDisable()) ScrollItems(direction);
  return TRUE;
}

// A quick second press on a move button steps again, and one on an item
// reaches it at its shifted place.
BOOL CDuiStackItemPanel::OnLButtonDblClk(UINT flags, CPoint point) {
  if (ButtonArea().PtInRect(point)) return OnLButtonDown(flags, point);
  point.x += m_nScrollOffset;
  CDuiStackPanel::OnLButtonDblClk(flags, point);
  return TRUE;
}

BOOL CDuiStackItemPanel::OnLButtonUp(UINT flags, CPoint point) {
  if (!ButtonArea().PtInRect(point)) {
    point.x += m_nScrollOffset;
    CDuiStackPanel::OnLButtonUp(flags, point);
    return TRUE;
  }
  // The release goes to the button alone; the scroll step was already made on the press.
  if (CControlBase* button = ButtonAt(point)) button->OnLButtonUp(flags, point);
  return TRUE;
}

// ---- drawing ---------------------------------------------------------------

LRESULT CDuiStackItemPanel::InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) {
  // The move buttons and the bars stand where they are drawn.
  const bool item = control != m_pBtnPrevious.Get() && control != m_pBtnBehind.Get() && control != GetVScrollBar() &&
                    control != GetHScrollBar();
  if (!m_bScrollActive || !item) return CDuiStackPanel::InvalidateRect(rect, update, control);
  // The shift is the reverse of the one for the mouse: at offset 80, an item at x 90 asks for a
  // repaint at x 10.
  return PassChildRepaint(rect, update, control, m_bLoaded, CPoint(-m_nScrollOffset, 0));
}

void CDuiStackItemPanel::DrawSubControls(CDC& dc, CRect rcUpdate) {
  if (!m_bScrollActive) {
    CDuiStackPanel::DrawSubControls(dc, rcUpdate);
    return;
  }
  const int width = ViewWidth();
  const int height = m_rc.Height();
  CDuiButton* previous = m_pBtnPrevious.Get();
  CDuiButton* behind = m_pBtnBehind.Get();
  if (width > 0 && height > 0) {
    // A surface the size of the view; the items are drawn with the scroll
    // offset as origin.
    const CPoint origin(m_rc.left + m_nScrollOffset, m_rc.top);
    CBackdropSurface surface(dc, CRect(m_rc.TopLeft(), CSize(width, height)));
    CDC& memory = surface.DC();
    // Maps item coordinates onto the surface. With the panel's left edge at 20 and an offset of 80
    // the origin is 100, so an item at x 100 is drawn at x 0.
    memory.SetViewportOrg(-origin.x, -origin.y);
    const CRect visible(origin, CSize(width, height));
    const bool moved = m_nScrollOffset != m_nLastDrawnOffset;
    // Drawing a child may destroy others, so the loop runs over weak references and skips those
    // that have become null.
    for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
      if (!child || child == GetVScrollBar() || child == GetHScrollBar() || child == previous || child == behind ||
          !child->IsControlVisible())
        continue;
      if (moved) child->SetUpdate(FALSE);
      child->Draw(memory, visible);
    }
    surface.CopyBack(dc);
  }
  // Drawn straight to the target after the copy, so the buttons are neither shifted nor covered by
  // the items.
  for (CDuiButton* button : {previous, behind})
    if (button) button->Draw(dc, button->GetRect());
  m_nLastDrawnOffset = m_nScrollOffset;
  SetDrawOffset(m_nScrollOffset, 0);
  // The buttons are drawn where they are.
  for (CDuiButton* button : {previous, behind})
    if (button) button->SetDrawOffset(0, 0);
}
