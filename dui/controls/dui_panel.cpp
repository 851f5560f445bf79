/*
 * Holds child controls in an area that may be larger than the panel and scrolls them with two bars
 * it creates for itself. Load applies the attributes and creates the children, and SetControlRect
 * lays them out in the virtual area and fits the bars. A bar's position becomes a pixel offset in
 * GetVirtualTop and GetVirtualLeft; drawing subtracts it, pointer positions add it and repaint
 * requests subtract it again. The bars sit in the same child list as the content, so loops over
 * the children must tell them apart. An attached plug-in receives drawing and input and answers in
 * the base's place for focus and mouse targeting.
 */
#include "dui/controls/dui_panel.h"

#include <algorithm>

#include "dui/controls/dui_scroll.h"
#include "dui/controls/image_text.h"
#include "dui/core/backdrop_surface.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "dui/core/parent_walk.h"
#include "platform/base/module.h"
#include "platform/base/wstring.h"
#include "platform/user/user.h"

CDuiPanel::CDuiPanel(HWND hWnd, CDuiObject* parent) : CControlBaseFont(hWnd, parent) {
  // Only a plug-in panel has anything to do with the dialog's tick.
  SetTickOnDemand();
  // The bars are ordinary children with ids 1 and 2, added before the XML children. The members
  // set here are used to recognise them in the list later.
  auto* vertical = new CDuiScrollVertical(hWnd, this, 1, CRect(), FALSE);
  AddControl(vertical);
  m_pVScroll = vertical;
  auto* horizontal = new CDuiScrollHorizontal(hWnd, this, 2, CRect(), FALSE);
  AddControl(horizontal);
  m_pHScroll = horizontal;
}

CDuiPanel::~CDuiPanel() {
  // Comes first, so that code run by the releases below finds no weak reference to a
  // half-destroyed panel.
  RevokeWeakRefs();
  if (m_pPlugin) {
    // Released before its module is unloaded, because Release may run code that lives in that
    // module.
    m_pPlugin->Release();
    m_pPlugin = nullptr;
  }
  if (m_hPluginModule) {
    ::FreeLibrary(m_hPluginModule);
    m_hPluginModule = nullptr;
  }
  if (CDuiHandler* handler = m_pDuiHandler) {
    // Cleared before the handler is removed, so a call back into the panel meanwhile does not meet
    // the old pointer.
    m_pDuiHandler = nullptr;
    // The system object may be missing here; then there is nothing to take the handler off.
    if (DuiSystem* dui = DuiSystem::GetInstancePtr()) dui->RemoveDuiHandler(handler);
  }
}

BOOL CDuiPanel::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"div" || CControlBaseFont::MatchClassName(name);
}
LPCWSTR CDuiPanel::GetClassName() { return u"div"; }
LPCWSTR CDuiPanel::GetBaseClassName() { return CControlBaseFont::GetClassName(); }

// May be null once a bar has been deleted, so callers test the result before using it.
CDuiScrollVertical* CDuiPanel::GetVScrollBar() const { return m_pVScroll.Get(); }
CDuiScrollHorizontal* CDuiPanel::GetHScrollBar() const { return m_pHScroll.Get(); }

// ---- attributes ------------------------------------------------------------

HRESULT CDuiPanel::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiPanel;
  // Entries marked Setter hand back the HRESULT of their own function. Those marked Zero store a
  // value, and "scroll" also passes its value on to the bars.
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"img-scroll", [](Self& self, const CString& text, BOOL loading) { return self.SetScrollImage(TRUE, text, loading); },
       DuiResult::Setter},
      {u"img-scrollh",
       [](Self& self, const CString& text, BOOL loading) { return self.SetScrollImage(FALSE, text, loading); },
       DuiResult::Setter},
      {u"scroll-width", [](Self& self, const CString& text, BOOL) { self.m_nScrollWidth = StrToIntW(text); },
       DuiResult::Zero},
      {u"xml", [](Self& self, const CString& text, BOOL loading) { return self.LoadXml(text, loading); },
       DuiResult::Setter},
      {u"scroll",
       [](Self& self, const CString& text, BOOL) {
         // Read as a number: the word "true" gives 0 here, unlike in "swap" below, which accepts
         // it. The layout is not redone; the next SetControlRect or OnPositionChange works out
         // whether the panel scrolls.
         self.m_nScrollEnabled = StrToIntW(text);
         self.AnchorBars();
       },
       DuiResult::Zero},
      {u"swap",
       [](Self& self, const CString& text, BOOL) { self.m_bSwap = StrToIntW(text) > 0 || text == u"true"; },
       DuiResult::Zero},
      {u"handler", [](Self& self, const CString& text, BOOL) { return self.AttachHandlerByName(text); },
       DuiResult::Setter},
      {u"virtual-height", [](Self& self, const CString& text, BOOL) { self.m_nVirtualHeight = StrToIntW(text); },
       DuiResult::Zero},
      {u"virtual-width", [](Self& self, const CString& text, BOOL) { self.m_nVirtualWidth = StrToIntW(text); },
       DuiResult::Zero},
      {u"normal_scroll_skin",
       [](Self& self, const CString& text, BOOL loading) { return self.ApplyNormalScrollSkin(text, loading); },
       DuiResult::Setter},
      {u"toast-rect", DuiExpandedTextField<&Self::m_strToastRect>, DuiResult::One},
      {u"arrow-up",
       [](Self& self, const CString& text, BOOL loading) -> HRESULT {
         // Fails without the bar, since there is nothing that could hold the picture.
         CDuiScrollVertical* bar = self.GetVScrollBar();
         return bar ? bar->OnAttributeUpImage(text, loading) : E_FAIL;
       },
       DuiResult::Setter},
      {u"arrow-down",
       [](Self& self, const CString& text, BOOL loading) -> HRESULT {
         CDuiScrollVertical* bar = self.GetVScrollBar();
         return bar ? bar->OnAttributeDownImage(text, loading) : E_FAIL;
       },
       DuiResult::Setter},
  };
  return DuiSetAttribute<CControlBaseFont>(*this, kAttributes, name, value, loading);
}

HRESULT CDuiPanel::SetScrollImage(BOOL vertical, const CString& value, BOOL loading) {
  // The cast gives both arms of the choice the common type CDuiScroll.
  CDuiScroll* bar = vertical ? static_cast<CDuiScroll*>(GetVScrollBar()) : GetHScrollBar();
  if (!bar || !SetImageTextOn(*bar, value)) return E_FAIL;
  // A success answers 1 during loading and 0 later.
  return loading ? 1 : 0;
}

HRESULT CDuiPanel::ApplyNormalScrollSkin(const CString& value, BOOL loading) {
  // Zero or a text that is not a number leaves the bars as they are; the skin is not taken back.
  if (StrToIntW(value) == 0) return 0;
  // The results are not looked at, so one picture that fails to load does not stop the others.
  SetScrollImage(TRUE, u"skin:IDB_SCROLL_V_NORMAL", loading);
  SetScrollImage(FALSE, u"skin:IDB_SCROLL_H_NORMAL", loading);
  if (CDuiScrollVertical* bar = GetVScrollBar()) {
    bar->OnAttributeUpImage(u"skin:IDB_SCROLL_ARROW_UP", loading);
    bar->OnAttributeDownImage(u"skin:IDB_SCROLL_ARROW_DOWN", loading);
  }
  if (CDuiScrollHorizontal* bar = GetHScrollBar()) {
    bar->OnAttributeUpImage(u"skin:IDB_SCROLL_ARROW_L", loading);
    bar->OnAttributeDownImage(u"skin:IDB_SCROLL_ARROW_R", loading);
  }
  m_nScrollWidth = 10;
  // Laying out again with the same rectangle gives the bars their new width, so the width has to
  // be set first.
  SetControlRect(m_rc);
  return 0;
}

HRESULT CDuiPanel::AttachHandlerByName(const CString& value) {
  if (value.IsEmpty()) return E_FAIL;
  // Outside a dialog no handler is attached, yet the attribute still counts as accepted.
  if (CDlgBase* dialog = GetParentDialog()) dialog->AttachPanelHandler(this, value);
  return 0;
}

BOOL CDuiPanel::Load(const DuiXmlNode& node) {
  // "handler" goes last, wherever it stands, so the handler finds the
  // children; "pos" before the children, so they lay out in the panel.
  CString handler;
  bool hasHandler = false;
  CString position;
  for (DuiXmlAttribute attribute = node.FirstAttribute(); attribute.IsValid(); attribute = attribute.Next()) {
    const CString name = attribute.GetName();
    if (name == u"handler") {
      handler = attribute.GetValue();
      hasHandler = true;
    } else if (name == u"pos") {
      position = attribute.GetValue();
    } else {
      // The other attributes are applied in the order they stand in, before position and children,
      // so scroll and virtual sizes are known when the children are laid out.
      SetAttribute(name, attribute.GetValue(), TRUE);
    }
  }
  if (!position.IsEmpty()) SetAttribute(u"pos", position, TRUE);
  LoadControls(node);
  if (hasHandler) SetAttribute(u"handler", handler, TRUE);
  // Runs after children and handler are in place, so the initialisation can count on both.
  OnInit();
  return TRUE;
}

BOOL CDuiPanel::LoadControls(const DuiXmlNode& node) {
  DuiSystem* dui = DuiSystem::Instance();
  HWND owner = m_hWnd;
  // A panel without a window of its own takes the nearest window-level object above it, a dialog
  // or a popup, and gives that window to its children. If neither is found, the children are
  // created with a null window.
  if (!owner) {
    if (CDuiObject* window = DuiFindUp(m_pParent, DuiParentWalk::WithinWindow, DuiIsWindowLevel)) {
      if (auto* site = dynamic_cast<IDuiDialogSite*>(window)) owner = site->GetSiteWindow();
      else if (auto* popup = dynamic_cast<IDuiPopupSite*>(window)) owner = popup->GetPopupWindow();
    }
  }
  const bool hasVirtualSize = m_nVirtualHeight > 0 || m_nVirtualWidth > 0;
  DuiSystem::EnumXmlChildren(node, [&](const DuiXmlNode& child) {
    CControlBase* control = dui->CreateControlByName(child.GetName(), owner, this);
    // A tag that yields no control is skipped, and its siblings still load.
    if (!control) return;
    // The child reads its own subtree before it joins this panel's list, so loops over the list do
    // not meet a child that is half loaded.
    control->Load(child);
    if (control->MatchClassName(u"area")) AddArea(control);
    else AddControl(control);
    control->OnPositionChange();
    // Laid out again after each child, so that its position is resolved against the virtual area
    // and not just the visible one.
    if (hasVirtualSize) SetControlRect(m_rc);
  });
  ShowBarsForVirtualSize();
  // InvalidateRect hands this flag to PassChildRepaint, so it is set once the children are in
  // place.
  m_bLoaded = TRUE;
  return TRUE;
}

// ---- layout and scroll offsets -------------------------------------------

void CDuiPanel::AnchorBars() {
  // Scrolled content is drawn beneath the bars.
  for (CControlBase* bar : {static_cast<CControlBase*>(GetVScrollBar()), static_cast<CControlBase*>(GetHScrollBar())})
    if (bar) bar->SetViewAnchored(m_nScrollEnabled != 0);
}

// The bar's range is the whole virtual length, not the part that sticks out; Offset does the
// scaling. A virtual length equal to the view hides the bar: 300 < 300 is false.
void CDuiPanel::ShowBarsForVirtualSize() {
  AnchorBars();
  if (CDuiScrollVertical* bar = GetVScrollBar()) {
    bar->SetVisible(m_rc.Height() < m_nVirtualHeight);
    bar->SetScrollMaxRange(m_nVirtualHeight);
  }
  if (CDuiScrollHorizontal* bar = GetHScrollBar()) {
    bar->SetVisible(m_rc.Width() < m_nVirtualWidth);
    bar->SetScrollMaxRange(m_nVirtualWidth);
  }
}

namespace {

// (virtual - view) x position / range, when the virtual length exceeds the
// view and the range is positive; else 0.
int Offset(int view, int virtualLength, const CDuiScroll* bar) {
  // The range test keeps the division below from dividing by zero.
  if (!bar || view >= virtualLength || bar->GetScrollMaxRange() <= 0) return 0;
  // With a view of 200, a virtual length of 500 and a range of 500, position 250 gives 300 * 250 /
  // 500 = 150, and position 500 gives 300, the content's end. The wide type matters for long
  // content: 100000 * 50000 does not fit in 32 bits.
  const long long span = static_cast<long long>(virtualLength) - view;
  return static_cast<int>(span * bar->GetScrollCurrentPos() / bar->GetScrollMaxRange());
}

}  // namespace

// Worked out from the bar on each call, so there is no stored offset that could fall behind when
// the bar moves.
int CDuiPanel::GetVirtualTop() { return Offset(m_rc.Height(), m_nVirtualHeight, GetVScrollBar()); }
int CDuiPanel::GetVirtualLeft() { return Offset(m_rc.Width(), m_nVirtualWidth, GetHScrollBar()); }

void CDuiPanel::RefreshScroll() {
  // Without scrolled content a bar's movement changes nothing, so the repaint is saved.
  if (m_bNeedsScrolling) UpdateControl(TRUE);
}

void CDuiPanel::SetControlRect(const CRect& rect) {
  m_rc = rect;
  const bool exceeds = m_rc.Height() < m_nVirtualHeight || m_rc.Width() < m_nVirtualWidth;
  // Children lay out in the virtual area while it is scrolled.
  CRect content;
  if (m_nScrollEnabled && exceeds) {
    // A 200x100 panel at 10,10 with virtual height 500 and virtual width 0 gives 10,10 to 210,510:
    // the maximum keeps a side that does not exceed the view at the view's size.
    content = m_rc;
    content.right = std::max(content.right, content.left + m_nVirtualWidth);
    content.bottom = std::max(content.bottom, content.top + m_nVirtualHeight);
  }
  // The rectangle passed on is empty while nothing scrolls.
  SetLayoutRect(content);
  if (m_pPlugin) m_pPlugin->OnPositionChange(m_rc.left, m_rc.top, m_rc.right, m_rc.bottom);
  // Moving a child can run other code, so the loop walks a snapshot of weak references; a child
  // deleted meanwhile reads as null and is skipped.
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
    if (!child) continue;
    if (child == GetVScrollBar()) {
      child->SetRect(CRect(m_rc.right - m_nScrollWidth, m_rc.top, m_rc.right, m_rc.bottom));
    } else if (child == GetHScrollBar()) {
      // Ends one bar width before the right edge, so the two bars do not overlap in the corner.
      child->SetRect(CRect(m_rc.left, m_rc.bottom - m_nScrollWidth, m_rc.right - m_nScrollWidth, m_rc.bottom));
    } else {
      const CString& pos = child->GetPosText();
      // The position text is evaluated again against the layout rectangle set above. A child
      // without one is not moved.
      if (!pos.IsEmpty()) child->SetPosition(pos, FALSE);
    }
  }
  // Comes after the children are placed and compares the new m_rc with the virtual size.
  ShowBarsForVirtualSize();
  // Decides between DrawScrolled and the base's drawing, and whether scrolling asks for repaints.
  m_bNeedsScrolling = m_nScrollEnabled && exceeds;
}

void CDuiPanel::OnPositionChange() {
  CControlBaseFont::OnPositionChange();
  // The same rule as in SetControlRect, applied again after the base has dealt with the new
  // position; the two must stay alike.
  m_bNeedsScrolling =
      m_nScrollEnabled && (m_rc.Height() < m_nVirtualHeight || m_rc.Width() < m_nVirtualWidth);
  ApplyScrollOffsets();
}

void CDuiPanel::ApplyScrollOffsets() {
  const int left = GetVirtualLeft();
  const int top = GetVirtualTop();
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
    // The bars are left out because they stand still while the content moves.
    if (child && child != GetVScrollBar() && child != GetHScrollBar()) child->UpdateScrollOffset(left, top);
  }
}

// The offsets passed in are ignored: a nested panel hands its children its own offsets, not those
// of the panel around it.
void CDuiPanel::UpdateScrollOffset(int, int) {
  ApplyScrollOffsets();
  if (m_bNeedsScrolling) UpdateControl(TRUE);
}

void CDuiPanel::TransformPoint(CPoint& point) {
  if (m_pPlugin) {
    POINT p = point;
    // A plug-in alone decides about the point, and its result is taken over only if it answers
    // true. The panel's own offsets are not added in that case.
    if (m_pPlugin->TransformPoint(p)) point = p;
    return;
  }
  if (!m_nScrollEnabled || !(m_rc.Height() < m_nVirtualHeight || m_rc.Width() < m_nVirtualWidth)) return;
  // From view to virtual coordinates: with a vertical offset of 150, a point at y = 20 lies on
  // content at y = 170.
  point.x += GetVirtualLeft();
  point.y += GetVirtualTop();
}

// ---- drawing ---------------------------------------------------------------

void CDuiPanel::DrawControl(CDC& dc, CRect rcUpdate) {
  if (m_pPlugin) m_pPlugin->OnDraw(dc.GetSafeHdc(), rcUpdate);
}

BOOL CDuiPanel::DragOverPanel() {
  CDlgBase* dialog = GetParentDialog();
  if (!dialog) return FALSE;
  const DuiControlDrag& drag = dialog->GetControlDrag();
  // True while a control is being dragged and the last pointer position lies in this panel.
  return drag.IsMoving() && drag.GetControl() && m_rc.PtInRect(drag.GetLastPoint());
}

void CDuiPanel::DrawSubControls(CDC& dc, CRect rcUpdate) {
  // A drag over a swap panel takes the scrolled path even when nothing scrolls, because the frame
  // that marks the target is drawn there.
  const BOOL swapDrag = m_bSwap && DragOverPanel();
  if (m_bNeedsScrolling || swapDrag) DrawScrolled(dc, rcUpdate, swapDrag);
  else CControlBaseFont::DrawSubControls(dc, rcUpdate);
}

// The part of the panel that the bars leave free; hidden bars take nothing away. The maximum in
// each case keeps a very small panel from getting a negative width or height.
CRect CDuiPanel::ContentView() {
  CRect view = m_rc;
  if (CDuiScrollVertical* bar = GetVScrollBar(); bar && bar->GetVisible())
    view.right = std::max(view.left, bar->GetRect().left);
  if (CDuiScrollHorizontal* bar = GetHScrollBar(); bar && bar->GetVisible())
    view.bottom = std::max(view.top, bar->GetRect().top);
  return view;
}

void CDuiPanel::DrawScrolled(CDC& dc, CRect rcUpdate, BOOL swapFrame) {
  const int left = GetVirtualLeft();
  const int top = GetVirtualTop();
  const CRect view = ContentView();
  const int width = view.Width();
  const int height = view.Height();
  // An empty view has no room for content, but the bars and the frame below are still drawn.
  if (width > 0 && height > 0) {
    // A surface the size of the view: the children are drawn with the
    // offsets as origin, so a tall virtual area costs no more memory.
    CBackdropSurface surface(dc, view);
    CDC& memory = surface.DC();
    // A child's kept picture holds what lay under it; once the content
    // moves over the background that is out of date.
    const bool moved = top != m_nLastVirtualTop || left != m_nLastVirtualLeft;
    // Maps the first visible content pixel to the surface's corner. With the view's top at 10 and
    // an offset of 150 the origin is -160, so a child at y = 160 lands on 0.
    memory.SetViewportOrg(-(view.left + left), -(view.top + top));
    // The view in virtual coordinates. Children are asked for the whole view, not just rcUpdate,
    // because the complete surface is copied back.
    const CRect visible(view.left + left, view.top + top, view.left + left + width, view.top + top + height);
    for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
      // The bars are skipped here, as the shifted origin would move them along with the content.
      if (!child || child == GetVScrollBar() || child == GetHScrollBar() || !child->GetVisible()) continue;
      if (moved) child->SetUpdate(FALSE);
      child->Draw(memory, visible);
    }
    surface.CopyBack(dc);
  }
  // Drawn straight to the target in view coordinates, after the content has been copied.
  for (CControlBase* bar : {static_cast<CControlBase*>(GetVScrollBar()), static_cast<CControlBase*>(GetHScrollBar())})
    if (bar && bar->GetVisible()) bar->Draw(dc, rcUpdate);
  m_nLastVirtualTop = top;
  m_nLastVirtualLeft = left;
  // Comes last, so the frame lies on top of content and bars.
  if (swapFrame) {
    CBrush frame;
    frame.CreateSolidBrush(kSwapFrameColor);
    dc.FrameRect(&m_rc, &frame);
  }
}

void CDuiPanel::SetUpdate(BOOL update) {
  CControlBaseFont::SetUpdate(update);
  // A plug-in has to hear of this as well, since it draws content of its own.
  if (m_pPlugin) m_pPlugin->SetUpdate(update, 0);
}

LRESULT CDuiPanel::InvalidateRect(LPCRECT rect, BOOL update, CControlBase* control) {
  // Children that scroll sit in the virtual area; bars in the view.
  const bool bar = control == GetVScrollBar() || control == GetHScrollBar();
  // The reverse of TransformPoint: with an offset of 150, a child at virtual y = 170 needs its
  // repaint at y = 20.
  const CPoint shift = bar ? CPoint() : CPoint(-GetVirtualLeft(), -GetVirtualTop());
  // When the request is not passed on, the linked panel is left alone too.
  if (!PassChildRepaint(rect, update, control, m_bLoaded, shift)) return 0;
  if (CDuiPanel* peer = m_pPeerPanel) {
    CDuiScroll* mine[2] = {GetHScrollBar(), GetVScrollBar()};
    CDuiScroll* theirs[2] = {peer->GetHScrollBar(), peer->GetVScrollBar()};
    for (int i = 0; i < 2; ++i) {
      // Only pairs in which both bars are visible are matched, and equal positions are left alone.
      // The position is copied as it is, without scaling to the other bar's range.
      if (mine[i] && theirs[i] && mine[i]->GetVisible() && theirs[i]->GetVisible() &&
          theirs[i]->GetScrollCurrentPos() != mine[i]->GetScrollCurrentPos())
        theirs[i]->SetScrollCurrentPos(mine[i]->GetScrollCurrentPos());
    }
    // The peer is repainted even when no position differed.
    peer->UpdateControl(TRUE);
  }
  return 1;
}

void CDuiPanel::LinkPeer(CDuiPanel* peer) {
  // The bars follow in one direction: InvalidateRect reads m_pPeerPanel, and the peer receives
  // just the reference back in m_pPeerOfPanel.
  m_pPeerPanel = peer;
  if (peer) peer->m_pPeerOfPanel = this;
}

void CDuiPanel::AttachPlugin(IDuiPanelPlugin* plugin) {
  SetTickWanted(plugin != nullptr);
  // The new reference is taken before the old one is released. Attaching the same plug-in again
  // could otherwise drop its last reference in between. A null plug-in detaches the current one
  // and ends the wish for ticks.
  if (plugin) plugin->AddRef();
  if (m_pPlugin) m_pPlugin->Release();
  m_pPlugin = plugin;
}

void CDuiPanel::SetScrollBarsParam(int length) {
  // The arrow-button length along each bar.
  for (CDuiScroll* bar : {static_cast<CDuiScroll*>(GetVScrollBar()), static_cast<CDuiScroll*>(GetHScrollBar())})
    if (bar) bar->SetArrowSize(length);
}

// ---- visibility, focus and input -----------------------------------------

void CDuiPanel::SetControlVisible(BOOL visible) {
  CControlBaseFont::SetControlVisible(visible);
  // Child controls may own native windows, which do not vanish just because the panel is no longer
  // painted.
  SetControlWndVisible(visible);
  if (m_pPlugin) m_pPlugin->OnVisible(visible);
}

void CDuiPanel::SetControlWndVisible(BOOL visible) {
  // Hiding reaches each child, but showing respects the child's own flag, so a child hidden on its
  // own does not reappear with the panel.
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
    if (!child) continue;
    // An edit shows its native window only while it has the focus.
    if (child->MatchClassName(u"edit")) child->SetControlWndVisible(FALSE);
    else child->SetControlWndVisible(visible && child->GetVisible());
  }
}

void CDuiPanel::SetControlDisable(BOOL disable) {
  m_bIsDisable = disable;
  // Individual settings are not remembered: enabling the panel also enables a child that had been
  // disabled separately.
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl))
    if (child) child->SetControlDisable(disable);
  if (m_pPlugin) m_pPlugin->OnDisable(disable);
}

BOOL CDuiPanel::OnControlFocus(BOOL focus) {
  // A plug-in takes the base's place here; the base does not learn of the focus change.
  return m_pPlugin ? m_pPlugin->OnFocus(focus) : CControlBaseFont::OnControlFocus(focus);
}

BOOL CDuiPanel::OnMouseMove(UINT flags, CPoint point) {
  return WithScrollRefreshed([&] { return CControlBaseFont::OnMouseMove(flags, point); });
}

BOOL CDuiPanel::OnLButtonDown(UINT flags, CPoint point) {
  // A hidden panel, or one that does not respond, turns the press down before the base or a child
  // sees it.
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  return WithScrollRefreshed([&] { return CControlBaseFont::OnLButtonDown(flags, point); });
}

BOOL CDuiPanel::OnLButtonUp(UINT flags, CPoint point) {
  return WithScrollRefreshed([&] { return CControlBaseFont::OnLButtonUp(flags, point); });
}

BOOL CDuiPanel::OnLButtonDblClk(UINT flags, CPoint point) {
  return WithScrollRefreshed([&] { return CControlBaseFont::OnLButtonDblClk(flags, point); });
}

// The wheel is offered in turn to the hot child, the panel itself and the
// children under the point; the first that takes it ends the offer.
BOOL CDuiPanel::OnScroll(BOOL vertical, UINT flags, CPoint point, int delta) {
  if (!m_bIsVisible || !m_bRresponse) return FALSE;
  // The point is kept in both forms, because the bars sit in the view and the other children in
  // the virtual area; ChildPointAt receives both.
  CPoint shifted = point;
  TransformPoint(shifted);
  const auto pointFor = [&](CControlBase* child) { return ChildPointAt(child, point, shifted); };
  const DuiWeakRef<CDuiPanel> self(this);
  if (CControlBase* hot = m_pControl) {
    const CPoint cp = pointFor(hot);
    if (hot->PtInControl(cp) && hot->IsMouseTarget(flags, cp) && hot->OnScroll(vertical, flags, cp, delta))
      return TRUE;
    // The child may have refused the wheel and still have run code that deleted the panel.
    // Answering TRUE ends the offer without touching a member.
    if (!self) return TRUE;
  }
  // Beyond the panel's edge only the hot child above had a chance at the wheel.
  if (!m_rc.PtInRect(point)) return FALSE;
  // The panel's own scrolling comes before the other children, so a nested panel that is not hot
  // gets the wheel only if this one does not take it.
  if (OnControlScroll(vertical, flags, point, delta)) return TRUE;
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl)) {
    // Tested before m_pControl is read in the next line, as that is a member of the panel.
    if (!self) return TRUE;
    // The hot child has already been asked and must not get the same turn twice.
    if (!child || child == static_cast<CControlBase*>(m_pControl)) continue;
    const CPoint cp = pointFor(child);
    if (child->PtInControl(cp) && child->OnScroll(vertical, flags, cp, delta)) return TRUE;
  }
  return FALSE;
}

// The missing delta becomes 0, which does not change the panel's own scrolling: that takes its
// direction from the flags.
BOOL CDuiPanel::OnScroll(BOOL vertical, UINT flags, CPoint point) { return OnScroll(vertical, flags, point, 0); }

BOOL CDuiPanel::OnKeyDown(UINT key, UINT repeat, UINT modifier) {
  return WithScrollRefreshed([&] { return CControlBaseFont::OnKeyDown(key, repeat, modifier); });
}

BOOL CDuiPanel::OnRButtonDown(UINT flags, CPoint point) {
  return WithScrollRefreshed([&] { return CControlBaseFont::OnRButtonDown(flags, point); });
}

BOOL CDuiPanel::OnRButtonUp(UINT flags, CPoint point) {
  return WithScrollRefreshed([&] { return CControlBaseFont::OnRButtonUp(flags, point); });
}

BOOL CDuiPanel::OnRButtonDblClk(UINT flags, CPoint point) {
  return WithScrollRefreshed([&] { return CControlBaseFont::OnRButtonDblClk(flags, point); });
}

BOOL CDuiPanel::IsMouseTarget(UINT flags, CPoint point) {
  // A plug-in answers for the whole panel, whatever the point is.
  return m_pPlugin ? m_pPlugin->IsMouseTarget() : CControlBaseFont::IsMouseTarget(flags, point);
}

BOOL CDuiPanel::OnControlMouseMove(UINT flags, CPoint point) {
  return m_pPlugin ? m_pPlugin->OnMouseMove(flags, point) : FALSE;
}

BOOL CDuiPanel::OnControlKeyDown(UINT key, UINT repeat, UINT modifier) {
  return m_pPlugin ? m_pPlugin->OnKeyDown(key, repeat, modifier) : FALSE;
}

// Without a plug-in a tick has no effect, which is why AttachPlugin is the place that asks for it.
BOOL CDuiPanel::OnControlTimer() { return m_pPlugin ? m_pPlugin->OnTimer(0, u"") : FALSE; }

BOOL CDuiPanel::OnControlScroll(BOOL vertical, UINT flags, CPoint point, int delta) {
  // The plug-in is told first, and its answer does not stop the panel from scrolling. It is also
  // the only one here to use `delta`.
  if (m_pPlugin) m_pPlugin->OnScroll(vertical, flags, point, delta);
  // Content lower than the view leaves the wheel to others; content of equal height still goes on
  // to the bar.
  if (!m_nScrollEnabled || m_nVirtualHeight < m_rc.Height()) return FALSE;
  CDuiScrollVertical* bar = GetVScrollBar();
  if (!bar) return FALSE;
  const DuiWeakRef<CDuiPanel> self(this);
  // ScrollRow's limit message may reach a handler that deletes the panel.
  if (bar->ScrollRow(flags == 1 ? 1 : -1) && self) {
    // The kept picture shows the old offset and is marked out of date before the repaint is
    // requested.
    SetUpdate(FALSE);
    // Through the panel's own repaint request: a peer follows the bar.
    bar->UpdateControl(TRUE);
    UpdateControl(TRUE);
  }
  // Also answered when the bar did not move, so at the end of the content the wheel still counts
  // as taken and does not pass to the children.
  return TRUE;
}

BOOL CDuiPanel::OnControlScroll(BOOL vertical, UINT flags, CPoint point) {
  return OnControlScroll(vertical, flags, point, 0);
}

BOOL CDuiPanel::TrackHoverChild(UINT flags, CPoint point) {
  // A swap panel is hovered as a whole: its children are not tracked, and a repaint is requested
  // only when the pointer crosses the panel's edge.
  if (!m_bSwap) return CControlBaseFont::TrackHoverChild(flags, point);
  const BOOL inside = m_rc.PtInRect(point);
  if (inside != m_bHovered) {
    m_bHovered = inside;
    UpdateControl(TRUE, TRUE);
  }
  return TRUE;
}

int CDuiPanel::GetPanelContainer() { return m_bSwap; }

LRESULT CDuiPanel::OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return HandleControlMessage(id, msg, wParam, lParam);
}

CDuiScroll* CDuiPanel::ReportingBar() const {
  // Compared by address and not by id. Without a known sender the message is treated as coming
  // from an ordinary child.
  CControlBase* const sender = GetMessageSender();
  if (!sender) return nullptr;
  if (CDuiScrollVertical* bar = GetVScrollBar(); bar && sender == bar) return bar;
  if (CDuiScrollHorizontal* bar = GetHScrollBar(); bar && sender == bar) return bar;
  return nullptr;
}

LRESULT CDuiPanel::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The bars carry ids 1 and 2, which a child or the panel itself may carry
  // too: their reports are told by who sends them, and the id search leaves
  // them out.
  if (CDuiScroll* bar = ReportingBar()) return bar->HandleControlMessage(id, msg, wParam, lParam);
  // Walks the live list, which works because the loop returns straight after calling a child, even
  // if that call changes the list. With duplicate ids the first child in the list gets the
  // message.
  for (CControlBase* child : m_vecControl) {
    if (child == GetVScrollBar() || child == GetHScrollBar()) continue;
    if (child->GetID() == id) return child->HandleControlMessage(id, msg, wParam, lParam);
  }
  // Reached by ids that no child carries. With a plug-in attached, the base does not see these
  // messages.
  if (m_pPlugin) return m_pPlugin->OnMessage(id, msg, wParam, lParam);
  return CControlBaseFont::HandleControlMessage(id, msg, wParam, lParam);
}
