/*
 * Keeps a hosted window and its control in step by sending each operation through LiveNativeHwnd,
 * which tests the stored handle first. AttachWindow lets the old window go, stores the new one,
 * hides it and lays it out again; rectangle, visibility and key calls then act on the handle. Who
 * owns the object decides the end: an owned window is destroyed and its object deleted, another
 * module's is only asked to close.
 */
#include "dui/core/native_wnd.h"

#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"

CDuiNativeWnd::CDuiNativeWnd(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) {}

CDuiNativeWnd::~CDuiNativeWnd() {
  RevokeWeakRefs();
  DestroyNativeWnd();
  if (m_bExternalOwner) m_pNativeWnd = nullptr;  // the other module's
}

BOOL CDuiNativeWnd::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"nativewnd" || CControlBase::MatchClassName(name);
}

LPCWSTR CDuiNativeWnd::GetClassName() { return u"nativewnd"; }

HRESULT CDuiNativeWnd::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiNativeWnd;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"title", DuiExpandedTextField<&Self::m_strTitle>, DuiResult::One},
      {u"delaycreate",
       [](Self& self, const CString& text, BOOL loading) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         const BYTE flag = text == u"true" ? 1 : 0;
         // Only a real change of the flag makes the position count as not applied; an empty value
         // is refused before either field is touched.
         if (flag != self.m_bDelayCreate) self.m_bPositionApplied = 0;
         self.m_bDelayCreate = flag;
         return loading ? 1 : 0;
       },
       DuiResult::Setter},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

// The native window paints itself.
void CDuiNativeWnd::DrawControl(CDC&, CRect) {}

CWnd* CDuiNativeWnd::GetNativeWnd() const {
  // This const getter cannot drop a stale pointer as LiveNativeHwnd does, so it tests the handle
  // itself.
  if (m_bExternalOwner && !::IsWindow(m_hNativeWnd)) return nullptr;
  return m_pNativeWnd;
}

HWND CDuiNativeWnd::LiveNativeHwnd() {
  if (!m_pNativeWnd) return nullptr;
  if (::IsWindow(m_hNativeWnd)) return m_hNativeWnd;
  if (m_bExternalOwner) {
    // The other module may have deleted the object with its window.
    m_pNativeWnd = nullptr;
    m_hNativeWnd = nullptr;
  }
  return nullptr;
}

BOOL CDuiNativeWnd::AttachWindow(CWnd* wnd) {
  if (!wnd || !wnd->GetSafeHwnd()) return FALSE;
  // Read before the old window goes: destroying that one can take this one with it, as when it is
  // a child, hence the second test below.
  HWND hwnd = wnd->GetSafeHwnd();
  DestroyNativeWnd();
  if (!::IsWindow(hwnd)) {
    // A dead window is not kept: nothing would ever show or destroy it.
    m_hWnd = nullptr;
    return FALSE;
  }
  m_hWnd = hwnd;
  m_hNativeWnd = hwnd;
  m_pNativeWnd = wnd;
  SetControlWndVisible(FALSE);
  // The new window takes the control's place even when the rectangle is
  // the one the previous window had.
  m_rc = CRect();
  if (!m_strPos.IsEmpty()) SetPosition(m_strPos, FALSE);
  return TRUE;
}

void CDuiNativeWnd::DestroyNativeWnd() {
  if (m_bExternalOwner) {
    if (HWND hwnd = LiveNativeHwnd()) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return;
  }
  if (!m_pNativeWnd) return;
  // The object destroys the window only while it still carries this handle; otherwise the handle
  // is used directly. With the window already gone, only the object is deleted.
  if (HWND hwnd = LiveNativeHwnd(); hwnd && m_pNativeWnd->GetSafeHwnd() == hwnd) m_pNativeWnd->DestroyWindow();
  else if (hwnd) ::DestroyWindow(hwnd);
  m_hWnd = nullptr;
  m_hNativeWnd = nullptr;
  delete m_pNativeWnd;
  m_pNativeWnd = nullptr;
}

void CDuiNativeWnd::SetControlRect(const CRect& rect) {
  HWND hwnd = LiveNativeHwnd();
  // Leaves m_rc alone, so a rectangle refused now is not taken for one already applied later.
  if (!hwnd) return;
  if (rect == m_rc) return;
  m_rc = rect;
  ::MoveWindow(hwnd, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
}

void CDuiNativeWnd::SetControlWndVisible(BOOL visible) {
  if (HWND hwnd = LiveNativeHwnd()) ::ShowWindow(hwnd, visible ? SW_SHOW : SW_HIDE);
}

BOOL CDuiNativeWnd::OnControlKeyDown(UINT key, UINT repeat, UINT modifier) {
  if (key != VK_RETURN && key != VK_ESCAPE) return FALSE;
  HWND hwnd = LiveNativeHwnd();
  if (!hwnd) return FALSE;
  // VK_RETURN (13) and VK_ESCAPE (27) equal their character codes, so the key can go out as
  // WM_CHAR unchanged.
  const LPARAM lParam = MAKELPARAM(repeat, modifier);
  return ::SendMessageW(hwnd, WM_CHAR, key, lParam) != 0;
}
