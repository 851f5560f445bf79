/*
 * Gives the controls of a window their shared behaviour: attributes read from text, placement,
 * drawing, look-up in the tree, tooltips, messages, popups and deletion. A position or percentage
 * size is kept as text and resolved again when the parent changes, and the result reaches m_rc
 * through SetRect. Repaint requests climb from parent to parent, while drawing goes down from a
 * control to its areas and then its children. A control owns what stands in m_vecControl and
 * m_vecArea and deletes it with itself. Handlers may delete controls in the middle of a message,
 * so SendMessage opens a turn, DeleteLater waits for its end, and code that calls handlers holds
 * weak references.
 */
#include "dui/core/control_base.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "dui/core/dui_delete_later.h"
#include "dui/core/dui_dpi.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_host_wnd.h"
#include "dui/core/dui_system.h"
#include "dui/core/parent_walk.h"
#include "dui/core/tab_stop.h"
#include "platform/base/wstring.h"
#include "platform/user/user.h"

namespace {

// The bounds are applied before the cast because converting a double outside the range of int is
// undefined. NaN and infinity give 0.
int ClampToInt(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, -1.0e9, 1.0e9));
}

// The number after '%' of a percentage size, bounded.
double PercentOf(const CString& text) {
  const double value = _wtof(text.Mid(1));
  // NaN fails every comparison, so std::clamp would let it through; it has to be tested first.
  return std::isfinite(value) ? std::clamp(value, -1.0e7, 1.0e7) : 0.0;
}

}  // namespace

// Knowing the parent does not put the control in the parent's lists; AddControl or AddArea does
// that.
CControlBase::CControlBase(HWND hWnd, CDuiObject* parent)
    : CDuiObject(NoAutomaticId{}), m_pParent(parent), m_hWnd(hWnd) {
  SetID(NextControlId());
  DuiBaseTickCodes(this);
}

// As above, but with the caller's id. The rectangle is written straight to m_rc, so construction
// asks for no repaint.
CControlBase::CControlBase(HWND hWnd, CDuiObject* parent, UINT id, const CRect& rect, BOOL visible, BOOL disable,
                           BOOL response)
    : CDuiObject(NoAutomaticId{}),
      m_pParent(parent),
      m_hWnd(hWnd),
      m_bIsVisible(visible),
      m_bIsDisable(disable),
      m_bRresponse(response) {
  SetID(id);
  m_rc = rect;
  DuiBaseTickCodes(this);
}

// After a delayed DeleteLater the parent is already null and the popup closed, so the steps that
// leave the tree are not done a second time.
CControlBase::~CControlBase() {
  // First, so that whatever the later steps call finds weak references to this control already
  // empty.
  RevokeWeakRefs();
  // The parent's lists and the dialog's lists must not keep it.
  if (auto* parent = dynamic_cast<CControlBase*>(m_pParent)) parent->DetachChild(this);
  if (IDuiDialogSite* site = GetParentDialogSite(FALSE)) site->OnControlDestroyed(this);
  ClosePopup();
  // Each child's destructor calls DetachChild on this control. With the list swapped into a local,
  // that call finds nothing to erase and cannot disturb the loop that deletes the children.
  std::vector<CControlBase*> children;
  children.swap(m_vecControl);
  DuiNoteControlTreeChanged();
  m_pControl = nullptr;
  m_pHoverControl = nullptr;
  for (auto it = children.rbegin(); it != children.rend(); ++it) delete *it;
  std::vector<CControlBase*> areas;
  areas.swap(m_vecArea);
  for (CControlBase* area : areas) delete area;
  // GDI does not delete a bitmap that is still selected into a device context, so the old one goes
  // back in before m_bitmap is deleted.
  if (m_pOldBitmap) m_memDC.SelectObject(m_pOldBitmap);
  m_pOldBitmap = nullptr;
  m_memDC.DeleteDC();
  m_bitmap.DeleteObject();
  m_memDC2.DeleteDC();
  m_bitmap2.DeleteObject();
  m_pExtension.reset();
}

BOOL CControlBase::MatchClassName(LPCWSTR name) { return DuiClassName(name) == u"control"; }
LPCWSTR CControlBase::GetClassName() { return u"control"; }
LPCWSTR CControlBase::GetBaseClassName() { return nullptr; }

// Looks the name up in a table of setters. The setters written out here refuse an empty value with
// E_FAIL before they change anything; "pos", "width", "height" and "cursor" pass `loading` on and
// return the result of their own method.
HRESULT CControlBase::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CControlBase;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"show", DuiBoolField<&Self::m_bIsVisible>, DuiResult::Zero},
      {u"disable",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         // Only a number above 0 disables: "1" does, "0" and "-1" enable. SetControlDisable is
         // called rather than SetDisable, so no repaint is asked for.
         self.SetControlDisable(_wtoi(text) > 0);  // "true" is not a number here
         return S_OK;
       },
       DuiResult::Loading},
      {u"response", DuiBoolField<&Self::m_bRresponse>, DuiResult::Zero},
      {u"tabstop", DuiBoolField<&Self::m_bTabStop>, DuiResult::Zero},
      {u"drag", DuiBoolField<&Self::m_bDragEnable>, DuiResult::Zero},
      {u"dropfile", DuiBoolField<&Self::m_bDropFileEnable>, DuiResult::Zero},
      {u"pos", [](Self& self, const CString& text, BOOL loading) { return self.SetPosition(text, loading); },
       DuiResult::Setter},
      {u"width", [](Self& self, const CString& text, BOOL loading) { return self.SetSizeAttribute(text, TRUE, loading); },
       DuiResult::Setter},
      {u"height",
       [](Self& self, const CString& text, BOOL loading) { return self.SetSizeAttribute(text, FALSE, loading); },
       DuiResult::Setter},
      {u"menupos",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         // Only parsed and stored; unlike "pos" it does not move the control.
         self.m_nMenuPosCount = ParsePositionList(text, self.m_posMenu);
         return S_OK;
       },
       DuiResult::Loading},
      {u"action", DuiExpandedTextField<&Self::m_strAction>, DuiResult::One},
      {u"taskmsg", DuiIntField<&Self::m_uTaskMsg>, DuiResult::Zero},
      {u"img-ecm", DuiIntField<&Self::m_bImageUseECM>, DuiResult::Zero},
      {u"tip", DuiExpandedTextField<&Self::m_strTooltip>, DuiResult::One},
      {u"tip-width", DuiIntField<&Self::m_nTipWidth>, DuiResult::Zero},
      {u"shortcut",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         ParseHotKey(text, self.m_nShortcutKey, self.m_nShortcutFlag);
         return S_OK;
       },
       DuiResult::Loading},
      {u"cursor", [](Self& self, const CString& text, BOOL loading) { return self.SetCursorWord(text, loading); },
       DuiResult::Setter},
      {u"duimsg",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         DuiForEachBarWord(text, [&self](const CString& word) { self.AddDuiMsgEvent(word); });
         return S_OK;
       },
       DuiResult::Loading},
      {u"img-change", DuiIntField<&Self::m_nImgChange>, DuiResult::One},
      {u"skin2", DuiExpandedTextField<&Self::m_strSkin2>, DuiResult::One},
      {u"skin1", DuiExpandedTextField<&Self::m_strSkin1>, DuiResult::One},
  };
  return DuiSetAttribute<CDuiObject>(*this, kAttributes, name, value, loading);
}

// An unknown word leaves the cursor as it was and still returns the normal result, so the caller
// cannot tell it from a known one.
HRESULT CControlBase::SetCursorWord(const CString& value, BOOL loading) {
  if (value.IsEmpty()) return E_FAIL;
  static const struct {
    const char16_t* word;
    LPCWSTR id;
  } kCursors[] = {
      {u"arrow", IDC_ARROW}, {u"wait", IDC_WAIT}, {u"cross", IDC_CROSS}, {u"sizewe", IDC_SIZEWE},
      {u"sizens", IDC_SIZENS}, {u"hand", IDC_HAND}, {u"help", IDC_HELP},
  };
  for (const auto& entry : kCursors) {
    if (value == entry.word) {
      // A system cursor loaded with a null instance is shared, so it is not destroyed with the
      // control.
      m_hCursor = ::LoadCursorW(nullptr, entry.id);
      break;
    }
  }
  return loading ? 1 : 0;
}

// Sets one dimension and keeps the left or top edge, moving only the right or bottom one. "%50"
// under a parent span 400 wide gives 200 before DPI scaling.
HRESULT CControlBase::SetSizeAttribute(const CString& value, BOOL width, BOOL loading) {
  if (value.IsEmpty()) return E_FAIL;
  CString& text = width ? m_strWidth : m_strHeight;
  int size = 0;
  if (value[0] == u'%') {
    // Stored before the call below, which reads the percentage from this member and not from
    // `value`.
    text = value;
    size = width ? GetPercentWidth() : GetPercentHeight();
  } else {
    // A plain number ends an earlier percentage; otherwise GetOwnSize would go on reporting the
    // old one.
    text.Empty();
    size = _wtoi(value);
  }
  DuiDpiScale(size);
  CRect rc = m_rc;
  if (width) {
    // This number is what GetPercentWidth falls back on when there is no percentage text or no
    // parent.
    m_nWidth = size;
    rc.right = DuiOffsetCoordinate(rc.left, size);
  } else {
    m_nHeight = size;
    rc.bottom = DuiOffsetCoordinate(rc.top, size);
  }
  SetRect(rc);
  return loading ? 1 : 0;
}

CRect CControlBase::ParentRect() { return m_pParent ? m_pParent->GetRect() : CRect(); }

// The area that percentages and four-item positions are measured against: the parent's layout
// area, or its whole rectangle when that area is empty.
CRect CControlBase::ParentLayoutSpan() {
  if (!m_pParent) return CRect();
  const CRect layout = m_pParent->GetLayoutRect();
  return layout.IsRectEmpty() ? m_pParent->GetRect() : layout;
}

// Worked out afresh at each call, so it follows the parent's present size. The fraction is cut
// off: "%50" of a span of 401 is 200.5 and gives 200.
int CControlBase::GetPercentWidth() {
  if (m_strWidth.IsEmpty() || !m_pParent) return m_nWidth;
  return ClampToInt(PercentOf(m_strWidth) / 100.0 * ParentLayoutSpan().Width());
}

int CControlBase::GetPercentHeight() {
  if (m_strHeight.IsEmpty() || !m_pParent) return m_nHeight;
  return ClampToInt(PercentOf(m_strHeight) / 100.0 * ParentLayoutSpan().Height());
}

// The two flags tell the position resolver which of the sizes come from a percentage.
DuiControlSize CControlBase::GetOwnSize() {
  return {GetPercentWidth(), GetPercentHeight(), !m_strWidth.IsEmpty(), !m_strHeight.IsEmpty()};
}

HRESULT CControlBase::SetPosition(const CString& pos, BOOL loading) {
  if (pos.IsEmpty()) return E_FAIL;
  // Kept even if it cannot be resolved now, so that OnPositionChange can try again once the parent
  // has its size.
  m_strPos = pos;
  DuiPositionItem items[4];
  const int count = ParsePositionList(pos, items);
  // Two items sit in the parent's rectangle, four in its layout area; four
  // items that leave no area keep the old rectangle.
  const CRect span = count == 4 ? ParentLayoutSpan() : ParentRect();
  // An unresolved position also leaves the rectangle alone. Two items may give an empty rectangle
  // and are still accepted. The return value reports neither case.
  CRect rc;
  if (DuiResolvePosition(items, count, span, GetOwnSize(), DuiPercentSize::Override, rc) &&
      (count == 2 || (rc.Width() > 0 && rc.Height() > 0)))
    SetRect(rc);
  return loading ? 1 : 0;
}

// Places the control in a rectangle the caller chooses, using the stored position text. Unlike
// SetPosition it measures two and four items alike against `parent` and ignores percentage sizes.
// FALSE means that nothing moved.
BOOL CControlBase::SetPositionWithParent(const CRect& parent) {
  if (m_strPos.IsEmpty()) return FALSE;
  DuiPositionItem items[4];
  const int count = ParsePositionList(m_strPos, items);
  CRect rc;
  if (!DuiResolvePosition(items, count, parent, GetOwnSize(), DuiPercentSize::Ignore, rc)) return FALSE;
  SetRect(rc);
  return TRUE;
}

// Repaints the old and the new place in one request: a move from x 0..100 to 50..150 asks for
// 0..150. m_rc is read back after SetControlRect, so the rectangle really stored is the one that
// counts.
void CControlBase::SetRect(const CRect& rect) {
  const CRect old = m_rc;
  SetControlRect(rect);
  if (m_bIsVisible && m_pParent) {
    CRect both;
    both.UnionRect(&old, &m_rc);
    m_pParent->InvalidateRect(&both, TRUE, this);
  }
}

CRect CControlBase::GetRect() { return m_rc; }
CDuiObject* CControlBase::GetParent() { return m_pParent; }

void CControlBase::SetHWND(HWND hWnd) {
  m_hWnd = hWnd;
  for (CControlBase* child : m_vecControl) child->SetHWND(hWnd);
}

// What comes later covers what came before: the control's own picture, then its areas, then its
// children. An update that misses this rectangle skips the children too, even one that reaches
// outside it.
void CControlBase::Draw(CDC& dc, CRect rcUpdate) {
  if (!m_bIsVisible) return;
  CRect overlap;
  if (!overlap.IntersectRect(&rcUpdate, &m_rc)) return;
  DrawControl(dc, rcUpdate);
  for (CControlBase* area : m_vecArea) area->Draw(dc, rcUpdate);
  DrawSubControls(dc, rcUpdate);
}

void CControlBase::DrawControl(CDC&, CRect) {}

void CControlBase::DrawSubControls(CDC& dc, CRect rcUpdate) {
  // A container's own scroll bars go over its content.
  auto drawnLast = [](CControlBase* child) {
    // Id 2 is held back whatever its class, but id 1 only when it is a scroll control. Those held
    // back keep their order among themselves.
    return child->GetID() == 2 || (child->GetID() == 1 && child->MatchClassName(u"scroll"));
  };
  std::vector<CControlBase*> last;
  for (CControlBase* child : m_vecControl) {
    if (!child->GetVisible()) continue;
    if (drawnLast(child))
      last.push_back(child);
    else
      child->Draw(dc, rcUpdate);
  }
  for (CControlBase* child : last) child->Draw(dc, rcUpdate);
}

int CControlBase::HitTestInnerPart(CPoint) { return 0; }

void CControlBase::SetUpdate(BOOL update) {
  m_bUpdate = update;
  for (CControlBase* child : m_vecControl) child->SetUpdate(update);
}

// Only stores the rectangle. SetRect is the way to move a shown control, since it also asks for
// the repaint.
void CControlBase::SetControlRect(const CRect& rect) { m_rc = rect; }

// The control places itself before its children, because their positions are resolved against its
// new rectangle.
void CControlBase::OnPositionChange() {
  if (!m_strPos.IsEmpty()) SetPosition(m_strPos, FALSE);
  // A child's size message may delete its siblings.
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl))
    if (child) child->OnPositionChange();
  // Sent last, so a handler finds the children already placed. It is sent even when the size has
  // stayed the same.
  CallDuiHandler(MSG_CONTROL_SIZE, static_cast<WPARAM>(m_rc.Width()), static_cast<LPARAM>(m_rc.Height()));
}

void CControlBase::RedrawRect(const CRect& rect, BOOL erase) {
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    ::InvalidateRect(m_hWnd, &rect, erase);
    return;
  }
  // Without a window of its own the control borrows that of the nearest window-level ancestor, a
  // popup or a dialog. The request goes straight to that window and does not pass through the
  // parents' InvalidateRect.
  CDuiObject* window = DuiFindUp(m_pParent, DuiParentWalk::WithinWindow, DuiIsWindowLevel);
  if (!window) return;
  HWND wnd = nullptr;
  if (window->MatchClassName(u"popup")) {
    if (auto* popup = dynamic_cast<IDuiPopupSite*>(window)) wnd = popup->GetPopupWindow();
  } else if (auto* site = dynamic_cast<IDuiDialogSite*>(window)) {
    wnd = site->GetSiteWindow();
  }
  if (wnd) ::InvalidateRect(wnd, &rect, erase);
}

// Sets the flag alone; SetVisible also lets go of the mouse and repaints.
void CControlBase::SetControlVisible(BOOL visible) { m_bIsVisible = visible; }

// Shown only if every control above it, up to the window, is shown as well. The window's own
// visibility is not tested, and a parent that is not a CControlBase ends the climb with TRUE.
BOOL CControlBase::IsControlVisible() {
  if (!m_bIsVisible) return FALSE;
  if (!m_pParent || DuiIsWindowLevel(m_pParent)) return TRUE;
  auto* parent = dynamic_cast<CControlBase*>(m_pParent);
  return parent ? parent->IsControlVisible() : TRUE;
}

void CControlBase::SetControlWndVisible(BOOL) {}
void CControlBase::SetControlDisable(BOOL disable) { m_bIsDisable = disable; }

BOOL CControlBase::PtInControl(CPoint point) {
  if (!m_bIsVisible) return FALSE;
  return PtInControlRect(point);
}

BOOL CControlBase::SetWindowFocus() {
  IDuiDialogSite* site = GetParentDialogSite();
  if (!site) return FALSE;
  ::SetFocus(site->GetSiteWindow());
  return TRUE;
}

void CControlBase::TransformPoint(CPoint&) {}
BOOL CControlBase::IsMouseTarget(UINT, CPoint) { return TRUE; }
void CControlBase::UpdateScrollOffset(int, int) {}
// 0 makes LoadXmlFileAtPoint look further down, among this control's children.
int CControlBase::GetPanelContainer() { return 0; }
int CControlBase::LoadXmlFile(const CString&, const CString&) { return 0; }

void CControlBase::NotifyHideWindows() {
  for (CControlBase* child : m_vecControl) child->NotifyHideWindows();
}

void CControlBase::NotifyShowWindows() {
  for (CControlBase* child : m_vecControl) child->NotifyShowWindows();
}

void CControlBase::SaveToJson(rapidjson::Value&, DuiJsonAllocator&) {}
void CControlBase::LoadFromJson(const rapidjson::Value&) {}

void CControlBase::SetDrawOffset(int x, int y) {
  m_ptDrawOffset = CPoint(x, y);
  for (CControlBase* child : m_vecControl) child->SetDrawOffset(x, y);
}

// From here the list owns the control. Its parent pointer is not set here, so it must have been
// constructed with this object as parent; that pointer is how its destructor finds the list to
// leave.
void CControlBase::AddControl(CControlBase* control) {
  if (!control) return;
  m_vecControl.push_back(control);
  DuiNoteControlTreeChanged();
}

void CControlBase::SetTickWanted(BOOL wanted) {
  if (!wanted) {
    // The plan may call it a few more ticks, which then do nothing.
    m_bTickWanted = FALSE;
    return;
  }
  if (m_bTickWanted) return;
  m_bTickWanted = TRUE;
  // Announced only on the change from unwanted to wanted; asking again returns above without
  // disturbing the plan.
  DuiNoteControlTreeChanged();
}

// Areas are drawn, found by id or name, and deleted like children, but they take no part in the
// tab order or in the passing down of window, draw offset and rectangle mapper.
void CControlBase::AddArea(CControlBase* area) {
  if (area) m_vecArea.push_back(area);
}

void CControlBase::ForgetChild(CControlBase* child) {
  if (m_pControl == child) m_pControl = nullptr;
  if (m_pHoverControl == child) m_pHoverControl = nullptr;
}

// Removes the pointers without deleting the object, which stays with the caller. A child found in
// neither list is no error: the destructor relies on that.
void CControlBase::DetachChild(CControlBase* child) {
  if (std::erase(m_vecControl, child) != 0) DuiNoteControlTreeChanged();
  std::erase(m_vecArea, child);
  ForgetChild(child);
}

// The new control needs an owner window: this control's own, else that of the dialog or popup
// above it. With neither, nothing is created. The result is not added to m_vecControl here.
CControlBase* CControlBase::CreateChildControl(LPCWSTR tag) {
  HWND owner = m_hWnd;
  if (!owner) {
    if (CDuiObject* window = DuiFindUp(m_pParent, DuiParentWalk::WithinWindow, DuiIsWindowLevel)) {
      if (auto* site = dynamic_cast<IDuiDialogSite*>(window)) owner = site->GetSiteWindow();
      else if (auto* popup = dynamic_cast<IDuiPopupSite*>(window)) owner = popup->GetPopupWindow();
    }
  }
  if (!owner) return nullptr;
  return DuiSystem::Instance()->CreateControlByName(tag, owner, this);
}

// Takes direct children only. The pointer is compared before it is used, so one that is no longer
// in the list just gives FALSE. After TRUE the caller must not use it again.
BOOL CControlBase::RemoveControl(CControlBase* control) {
  if (std::find(m_vecControl.begin(), m_vecControl.end(), control) == m_vecControl.end()) return FALSE;
  control->DeleteLater();  // takes it out of the lists, tells the dialog itself
  return TRUE;
}

// Hands a child's repaint request on to this control's parent, clipped to this control. The result
// is 0 only for a missing child or rectangle, not when nothing shows.
LRESULT CControlBase::PassChildRepaint(LPCRECT rect, BOOL update, CControlBase* child, BOOL coverLater,
                                       CPoint shift) {
  if (!child || !rect) return 0;
  // FALSE marks a control out of date: it draws its picture again.
  if (update) child->SetUpdate(FALSE);
  CRect dirty(*rect);
  if (coverLater) {
    // Later children drawn over the changed area are drawn again with it.
    bool after = false;
    for (CControlBase* other : m_vecControl) {
      if (other == child) {
        after = true;
        continue;
      }
      const CRect area = other->GetRect();
      CRect overlap;
      if (!after || !other->GetVisible() || !overlap.IntersectRect(&dirty, &area)) continue;
      // The area grows as the loop goes on. A change at x 0..100 meets a later sibling at 80..150
      // and becomes 0..150, which then also reaches one at 140..200.
      dirty.UnionRect(&dirty, &area);
      other->SetUpdate(FALSE);
    }
  }
  // Shifted only now, because the siblings above were compared in unshifted coordinates; the clip
  // to m_rc below needs the shifted ones.
  dirty.OffsetRect(shift);
  CRect shown;
  if (shown.IntersectRect(&dirty, &m_rc) && m_pParent) m_pParent->InvalidateRect(&shown, FALSE, this);
  return 1;
}

// Covers the whole subtree, since the descendants also stay in memory until the turn ends and must
// not be reached meanwhile.
void CControlBase::RevokeTreeRefs() {
  RevokeWeakRefs();
  for (auto* list : {&m_vecControl, &m_vecArea})
    for (CControlBase* child : *list) child->RevokeTreeRefs();
}

void CControlBase::HideTreeWindows() {
  SetControlWndVisible(FALSE);
  for (auto* list : {&m_vecControl, &m_vecArea})
    for (CControlBase* child : *list) child->HideTreeWindows();
}

// Callers must treat the pointer as dead afterwards: outside a message turn the object is freed
// before this returns, inside one it is freed when the turn ends.
void CControlBase::DeleteLater() {
  // A second call in the same turn stops here, so the object is not queued to be freed twice.
  if (IsWeakRevoked()) return;  // already going
  // What it drew would stay on the window until something else painted
  // there. Its area is asked for while it still stands among its siblings,
  // so that later controls drawn over it, whose kept looks hold its
  // pixels, are drawn again too. A control not shown leaves nothing.
  if (m_pParent && IsControlVisible()) {
    const CRect area = m_rc;
    m_pParent->InvalidateRect(&area, FALSE, this);
  }
  if (!DuiMessageTurn::IsRunning()) {
    // The destructor does all the detaching itself in this case.
    delete this;
    return;
  }
  // Detached as the destructor would detach it, so that nothing reaches it
  // while it waits; the parent may go before it is freed, so it forgets it.
  RevokeTreeRefs();
  // Looked up while m_pParent still leads to the dialog. The window handle is kept for the focus
  // step at the end.
  IDuiDialogSite* site = GetParentDialogSite(FALSE);
  const HWND siteWindow = site ? site->GetSiteWindow() : nullptr;
  if (auto* parent = dynamic_cast<CControlBase*>(m_pParent)) parent->DetachChild(this);
  if (site) site->OnControlDestroyed(this);
  ClosePopup();
  // Also makes the later destructor skip the parent and the dialog, which have been told already.
  m_pParent = nullptr;
  m_bIsVisible = FALSE;
  // The windows the tree hosts (edits, pickers, web views, ActiveX hosts)
  // would show and take input until it is freed, and the turn lasts as long
  // as the handler does, a modal dialog it opens included: they go out of
  // sight and out of reach now, and the keyboard focus leaves them.
  HideTreeWindows();
  const HWND focus = ::GetFocus();
  // The focus moves only if it sits inside this dialog on a window that is no longer visible;
  // focus elsewhere is left alone.
  if (siteWindow && focus && ::IsChild(siteWindow, focus) && !::IsWindowVisible(focus)) ::SetFocus(siteWindow);
  DuiFreeAfterTurn(this, [this] { delete this; });
}

// Searches depth first, children before areas, and never tests the control itself. With duplicate
// ids a match nested in an earlier child wins over a later direct child.
CControlBase* CControlBase::GetControlById(UINT id) {
  for (auto* list : {&m_vecControl, &m_vecArea}) {
    for (CControlBase* child : *list) {
      if (child->GetID() == id) return child;
      if (CControlBase* found = child->GetControlById(id)) return found;
    }
  }
  return nullptr;
}

CControlBase* CControlBase::GetControlByName(const CString& name) {
  for (auto* list : {&m_vecControl, &m_vecArea}) {
    for (CControlBase* child : *list) {
      if (child->GetName() == name) return child;
      if (CControlBase* found = child->GetControlByName(name)) return found;
    }
  }
  return nullptr;
}

// Both arguments have to be given: an id of 0 or an empty name is FALSE even when the other one
// matches.
BOOL CControlBase::MatchIdOrName(UINT id, const CString& name) const {
  if (id == 0 || name.IsEmpty()) return FALSE;
  if (id == m_uID) return TRUE;
  return name == m_strName;
}

// TRUE means that a repaint was asked for. `force` asks for it even while the control is hidden.
BOOL CControlBase::UpdateControl(BOOL update, BOOL force) {
  if ((m_bIsVisible || force) && m_pParent) {
    m_pParent->InvalidateRect(&m_rc, update, this);
    return TRUE;
  }
  return FALSE;
}

void CControlBase::SetVisible(BOOL visible) {
  // Hidden, a control is no longer under the pointer: shown again later (the
  // order bar's ▼), it would keep the hover or press it had, as its window
  // sends a hidden control no more mouse messages.
  if (!visible && m_bIsVisible && HasMouse()) {
    // ReleaseMouse may run a handler that deletes this control; no member may be touched after it
    // until the reference has been tested.
    const DuiWeakRef<CControlBase> self(this);
    ReleaseMouse();
    if (!self) return;
  }
  SetControlVisible(visible);
  // Asked for when hiding as well, so that what lies beneath is painted again.
  if (m_pParent) m_pParent->InvalidateRect(&m_rc, TRUE, this);
}

void CControlBase::SetDisable(BOOL disable) {
  // Compares as true or false, so 2 and TRUE count as equal and cause no repaint.
  if (!m_bIsDisable == !disable) return;
  SetControlDisable(disable);
  if (m_bIsVisible && m_pParent) m_pParent->InvalidateRect(&m_rc, TRUE, this);
}

// With FALSE the search stays inside the control's own window. With TRUE it goes on through a
// popup to the dialog beyond.
IDuiDialogSite* CControlBase::GetParentDialogSite(BOOL throughPopup) {
  const DuiParentWalk rule = throughPopup ? DuiParentWalk::ThroughPopups : DuiParentWalk::WithinWindow;
  CDuiObject* dialog = DuiFindUp(m_pParent, rule, [](CDuiObject* object) { return object->MatchClassName(u"dlg"); });
  return dialog ? dynamic_cast<IDuiDialogSite*>(dialog) : nullptr;
}

CDlgBase* CControlBase::GetParentDialog(BOOL throughPopup) {
  IDuiDialogSite* site = GetParentDialogSite(throughPopup);
  return site ? site->GetSiteDialog() : nullptr;
}

// The fallback for controls with no dialog above them: the nearest "div" that can also supply a
// host window. The methods below try the dialog first and this second.
IDuiHostWnd* CControlBase::GetPanelHost() {
  CDuiObject* found = DuiFindUp(m_pParent, DuiParentWalk::ThroughOpeners, [](CDuiObject* object) {
    return object->MatchClassName(u"div") && dynamic_cast<IDuiHostWndSource*>(object) != nullptr;
  });
  auto* source = dynamic_cast<IDuiHostWndSource*>(found);
  return source ? source->GetHostWnd() : nullptr;
}

HWND CControlBase::GetDialogWnd() {
  if (IDuiDialogSite* site = GetParentDialogSite()) return site->GetSiteWindow();
  IDuiHostWnd* host = GetPanelHost();
  return host ? host->GetDialogWnd() : nullptr;
}

// Changes `point` in place. On FALSE for want of a window it is left as it was.
BOOL CControlBase::ClientToScreen(CPoint& point) {
  if (IDuiDialogSite* site = GetParentDialogSite()) {
    HWND wnd = site->GetSiteWindow();
    return wnd ? ::ClientToScreen(wnd, &point) : FALSE;
  }
  IDuiHostWnd* host = GetPanelHost();
  return host ? host->ClientToScreen(point) : FALSE;
}

// The two interfaces take the width and the flag in opposite order. BOOL is an int, so the
// compiler would not notice a swap.
void CControlBase::SetTooltip(const CString& text, const CRect& rect, int width, BOOL useControlWidth) {
  if (IDuiDialogSite* site = GetParentDialogSite()) site->SetTooltip(this, text, rect, useControlWidth, width);
  else if (IDuiHostWnd* host = GetPanelHost()) host->SetTooltip(this, text, rect, width, useControlWidth);
}

void CControlBase::ClearTooltip() {
  if (IDuiDialogSite* site = GetParentDialogSite()) site->ClearTooltip();
  else if (IDuiHostWnd* host = GetPanelHost()) host->ClearTooltip();
}

int CControlBase::GetTooltipCtrlID() {
  if (IDuiDialogSite* site = GetParentDialogSite()) return site->GetTooltipCtrlID();
  IDuiHostWnd* host = GetPanelHost();
  return host ? host->GetTooltipCtrlID() : 0;
}

void CControlBase::SetTooltipCtrlID(int id) {
  if (IDuiDialogSite* site = GetParentDialogSite()) site->SetTooltipCtrlID(id);
  else if (IDuiHostWnd* host = GetPanelHost()) host->SetTooltipCtrlID(id);
}

BOOL CControlBase::IsFocusControl() {
  IDuiDialogSite* site = GetParentDialogSite();
  return site && site->GetFocusControl() == this;
}

void CControlBase::TestMainThread() {
  if (IDuiDialogSite* site = GetParentDialogSite()) site->TestMainThread();
}

namespace {

// The controls whose SendMessage is running on this thread, innermost last
// (one pointer each on the stack of SendMessage).
thread_local CControlBase* t_messageSender = nullptr;

}  // namespace

// Null while no SendMessage is running on this thread.
CControlBase* CControlBase::GetMessageSender() { return t_messageSender; }

// Reports to the parent under this control's id. If a handler for A makes B send, B is the current
// sender until its call returns, and then A is again.
LRESULT CControlBase::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_pParent) return 0;
  // Whatever the handlers delete on the way is freed after the turn.
  const DuiMessageTurn turn;
  // Declared after `turn` and so destroyed before it: the sender is put back before the turn ends
  // and controls are freed. It touches no member of the control on the way out.
  struct SenderScope {
    CControlBase* outer;
    explicit SenderScope(CControlBase* sender) : outer(std::exchange(t_messageSender, sender)) {}
    ~SenderScope() { t_messageSender = outer; }
  } scope(this);
  return m_pParent->OnBaseMessage(m_uID, msg, wParam, lParam);
}

// A null handler is refused and the present one stays. The control's destructor does not delete
// the handler.
BOOL CControlBase::SetDuiHandler(CDuiHandler* handler) {
  if (!handler) return FALSE;
  m_pDuiHandler = handler;
  if (auto attach = GetDuiControlServices().attachHandler) attach(handler, this);
  return TRUE;
}

void CControlBase::RemoveHandlerTree() {
  if (m_pDuiHandler) {
    if (auto remove = GetDuiControlServices().removeHandler) remove(m_pDuiHandler);
  }
  for (CControlBase* child : DuiWeakSnapshot(m_vecControl))
    if (child) child->RemoveHandlerTree();
}

// Replaces any popup still open. On FALSE no popup is recorded, and the object passed in is not
// deleted here.
BOOL CControlBase::ShowPopup(CDuiObject* popup, const CRect& rect, UINT messageId, BOOL show) {
  ClosePopup();
  auto* site = dynamic_cast<IDuiPopupSite*>(popup);
  if (!site) return FALSE;
  CRect screen = rect;
  CPoint topLeft = rect.TopLeft();
  if (m_hWnd) ::ClientToScreen(m_hWnd, &topLeft);
  // Only the corner is converted; the size stays. With the client origin at screen (300,400),
  // (10,20)-(110,220) becomes (310,420)-(410,620).
  screen.MoveToXY(topLeft);
  if (!site->CreatePopup(m_hWnd, screen, messageId)) return FALSE;
  m_pPopup = popup;
  m_hPopupWnd = site->GetPopupWindow();
  if (show && m_hPopupWnd) ::ShowWindow(m_hPopupWnd, SW_SHOW);
  return TRUE;
}

void CControlBase::ClosePopup() {
  // The popup deletes itself with its window, so only the window handle is
  // trusted here.
  if (m_hPopupWnd && ::IsWindow(m_hPopupWnd)) ::SendMessageW(m_hPopupWnd, WM_CLOSE, 0, 0);
  m_hPopupWnd = nullptr;
  m_pPopup = nullptr;
}

// Reaches the children present now; one added later has to be given the mapper separately.
void CControlBase::SetRectMapper(IDuiRectMapper* mapper, int parameter) {
  m_pRectMapper = mapper;
  m_nRectMapperParam = parameter;
  for (CControlBase* child : m_vecControl) child->SetRectMapper(mapper, parameter);
}

// Works on a copy, so m_rc keeps the unmapped place while hit tests use the mapped one.
CRect CControlBase::GetMappedRect() {
  CRect rc = m_rc;
  if (m_pRectMapper) m_pRectMapper->OffsetItemRect(m_nRectMapperParam, rc);
  return rc;
}

BOOL CControlBase::PtInControlRect(CPoint point) { return GetMappedRect().PtInRect(point); }

// Children in order (or backwards); the recursion enters the hot child.
template <typename Iter>
static CControlBase* FindTabStop(CControlBase* self, DuiWeakRef<CControlBase>& hot, Iter begin, Iter end, CControlBase* from,
                                 bool forward) {
  // The first pass looks for a candidate after `from`: among A, B, C, starting from A, it gives B
  // or else C.
  bool passed = false;
  for (Iter it = begin; it != end; ++it) {
    if (passed && DuiIsTabCandidate(*it)) return *it;
    if (*it == from) passed = true;
  }
  // Noted before the next line fills `hot`, because the second pass behaves differently when no
  // child was hot.
  const bool hadHot = hot != nullptr;
  if (!hot && begin != end) hot = *begin;
  for (Iter it = begin; it != end; ++it) {
    // If `from` was found but nothing follows it, this wraps round: from C back to A, or to `from`
    // itself if it is the only candidate. With no hot child before the call, the first candidate
    // is taken. Otherwise the search goes into the hot child.
    if ((passed || !hadHot) && DuiIsTabCandidate(*it)) return *it;
    if (*it == hot) {
      CControlBase* inner = forward ? hot->GetNextTabStop(from) : hot->GetPrevTabStop(from);
      if (inner) return inner;
    }
  }
  (void)self;
  return nullptr;
}

CControlBase* CControlBase::GetNextTabStop(CControlBase* from) {
  return FindTabStop(this, m_pControl, m_vecControl.begin(), m_vecControl.end(), from, true);
}

// The reversed iterators turn "after" into "before", so the same search also wraps from the first
// child to the last.
CControlBase* CControlBase::GetPrevTabStop(CControlBase* from) {
  return FindTabStop(this, m_pControl, m_vecControl.rbegin(), m_vecControl.rend(), from, false);
}

// The first child under the point decides. If its branch loads nothing the result is 0, and later
// siblings at the same point are not tried.
int CControlBase::LoadXmlFileAtPoint(CPoint point, const CString& file, const CString& mode) {
  for (CControlBase* child : m_vecControl) {
    if (!child->PtInControl(point)) continue;
    if (child->GetPanelContainer()) return child->LoadXmlFile(file, mode);
    return child->LoadXmlFileAtPoint(point, file, mode);
  }
  return 0;
}

// Makes the kept bitmap fit the size. An unchanged size keeps bitmap and contents; a new size
// replaces the bitmap, so the caller has to draw it in full.
void CControlBase::UpdateMemDC(CDC& dc, int width, int height) {
  // Marks the picture as up to date before it is drawn, so the caller is expected to draw it next.
  m_bUpdate = TRUE;
  if (m_memDC.m_hDC && m_sizeDC.cx == width && m_sizeDC.cy == height) return;
  if (!m_memDC.m_hDC) m_memDC.CreateCompatibleDC(&dc);
  // The bitmap has to leave the device context before it can be deleted below.
  if (m_pOldBitmap) m_memDC.SelectObject(m_pOldBitmap);
  m_pOldBitmap = nullptr;
  m_bitmap.DeleteObject();
  m_sizeDC = CSize(width, height);
  if (width <= 0 || height <= 0) return;  // nothing to draw into
  // The bitmap that was selected before is kept, for the next change of size and for the
  // destructor to put back.
  if (m_bitmap.CreateCompatibleBitmap(&dc, width, height)) m_pOldBitmap = m_memDC.SelectObject(&m_bitmap);
}

void CControlBase::ParseDuiString(CString& text) { DuiExpandText(text); }
