/*
 * Binds native windows to C++ objects and turns the hosted control's mouse and focus messages into
 * OLE verbs. Create registers a plain or super-classed window class and passes the object as the
 * creation parameter. The static procedure stores that pointer at WM_NCCREATE, finds it again for
 * later messages and calls HandleMessage, which tries a handler first and then the previous
 * procedure. WM_NCDESTROY goes to FinalMessage instead, which cuts the link. CActiveXWnd supplies
 * its own handlers, which read the activation state from its site.
 */
#include "dui/advanced/activex_window.h"

#include "dui/advanced/activex_control.h"
#include "dui/advanced/activex_site.h"
#include "dui/core/dui_system.h"
#include "platform/base/lasterror.h"
#include "platform/user/user.h"

namespace {

// The window property a super-classed window keeps its object under.
constexpr const char16_t* kObjectProperty = u"WndX";

HINSTANCE FrameworkInstance() {
  DuiSystem* system = DuiSystem::Instance();
  return system ? system->GetInstanceHandle() : nullptr;
}

}  // namespace

// With this default, forwarding to m_OldWndProc also works for a window that replaces no other
// procedure.
CWindowWnd::CWindowWnd() : m_OldWndProc(::DefWindowProcW) {}

CWindowWnd::~CWindowWnd() = default;

HWND CWindowWnd::Create(HWND parent, LPCWSTR name, DWORD style, DWORD exStyle, int x, int y, int width, int height,
                        HMENU menu) {
  if (GetSuperClassName() != nullptr && !RegisterSuperclass()) return nullptr;
  if (GetSuperClassName() == nullptr && !RegisterWindowClass()) return nullptr;
  // WM_NCCREATE arrives during this call, so the window procedure has already set m_hWnd and
  // handlers can run before it returns.
  m_hWnd = ::CreateWindowExW(exStyle, GetWindowClassName(), name, style, x, y, width, height, parent, menu,
                             FrameworkInstance(), this);
  return m_hWnd;
}

bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = GetClassStyle();
  wc.lpfnWndProc = &CWindowWnd::WindowProc;
  wc.hInstance = FrameworkInstance();
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = GetWindowClassName();
  if (::RegisterClassExW(&wc) != 0) return true;
  // A class left registered by an earlier window counts as success, so further windows can share
  // it.
  return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CWindowWnd::RegisterSuperclass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // A null instance finds the system's own classes; the second lookup covers classes registered
  // under the framework's instance.
  if (!::GetClassInfoExW(nullptr, GetSuperClassName(), &wc) &&
      !::GetClassInfoExW(FrameworkInstance(), GetSuperClassName(), &wc))
    return false;
  // Saved before the field is overwritten, and before registering, because each object needs the
  // original procedure even when the class already exists.
  m_OldWndProc = wc.lpfnWndProc;
  wc.lpfnWndProc = &CWindowWnd::ControlProc;
  wc.hInstance = FrameworkInstance();
  wc.lpszClassName = GetWindowClassName();
  if (::RegisterClassExW(&wc) != 0) return true;
  return ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LRESULT CWindowWnd::FinalMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool property) {
  // The previous procedure sees the message while the object is still attached, so it can do its
  // own cleanup first.
  const LRESULT result = ::CallWindowProcW(m_OldWndProc, m_hWnd, msg, wParam, lParam);
  if (property)
    ::RemovePropW(m_hWnd, kObjectProperty);
  else
    ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  // This has to come before m_hWnd is cleared, since Unsubclass does nothing without a handle.
  if (m_bSubclassed) Unsubclass();
  HWND gone = m_hWnd;
  m_hWnd = nullptr;
  // Nothing after this call touches a member, and the handle is passed separately because m_hWnd
  // is already null.
  OnFinalMessage(gone);
  return result;
}

LRESULT CWindowWnd::WindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    self = static_cast<CWindowWnd*>(create->lpCreateParams);
    // Needed at once: HandleMessage forwards with m_hWnd, and CreateWindowExW has not returned
    // yet.
    self->m_hWnd = hWnd;
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (msg == WM_NCDESTROY && self != nullptr) return self->FinalMessage(msg, wParam, lParam, false);
  }
  // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE; no object is stored then
  // and the system default answers.
  return self != nullptr ? self->HandleMessage(msg, wParam, lParam) : ::DefWindowProcW(hWnd, msg, wParam, lParam);
}

// Procedure for super-classed windows. The object is kept in a window property because the
// original class may use GWLP_USERDATA itself.
LRESULT CWindowWnd::ControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    self = static_cast<CWindowWnd*>(create->lpCreateParams);
    self->m_hWnd = hWnd;
    ::SetPropW(hWnd, kObjectProperty, self);
  } else {
    self = static_cast<CWindowWnd*>(::GetPropW(hWnd, kObjectProperty));
    if (msg == WM_NCDESTROY && self != nullptr) return self->FinalMessage(msg, wParam, lParam, true);
  }
  return self != nullptr ? self->HandleMessage(msg, wParam, lParam) : ::DefWindowProcW(hWnd, msg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A handler owns the message unless it sets this to FALSE; then its return value is dropped and
  // the previous procedure's result is used.
  BOOL handled = TRUE;
  LRESULT result = 0;
  switch (msg) {
    case WM_SETFOCUS: result = OnSetFocus(msg, wParam, lParam, handled); break;
    case WM_KILLFOCUS: result = OnKillFocus(msg, wParam, lParam, handled); break;
    case WM_PAINT: result = OnPaint(msg, wParam, lParam, handled); break;
    case WM_ERASEBKGND: result = OnEraseBkgnd(msg, wParam, lParam, handled); break;
    case WM_MOUSEACTIVATE: result = OnMouseActivate(msg, wParam, lParam, handled); break;
    default: handled = FALSE; break;
  }
  if (handled) return result;
  return ::CallWindowProcW(m_OldWndProc, m_hWnd, msg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}
LRESULT CWindowWnd::OnMouseActivate(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
LRESULT CWindowWnd::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
LRESULT CWindowWnd::OnKillFocus(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
LRESULT CWindowWnd::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
LRESULT CWindowWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

void CWindowWnd::Unsubclass() {
  // Clearing the flag below makes a second call harmless, and resetting the saved procedure keeps
  // later forwarding valid.
  if (m_hWnd == nullptr || !::IsWindow(m_hWnd) || !m_bSubclassed) return;
  ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
  m_OldWndProc = ::DefWindowProcW;
  m_bSubclassed = false;
}

// ---- the hosted control's window ----

LRESULT CActiveXWnd::OnMouseActivate(UINT, WPARAM, LPARAM, BOOL& handled) {
  CDuiActiveX* owner = m_pOwner->GetOwner();
  IOleObject* object = owner ? owner->GetOleObject() : nullptr;
  if (object == nullptr) return 0;
  DWORD status = 0;
  object->GetMiscStatus(DVASPECT_CONTENT, &status);
  if (status & OLEMISC_NOUIACTIVATE) return 0;
  // The object is activated before the click is passed on; one that is already active is not sent
  // the verb again.
  if (!m_pOwner->IsInPlaceActive()) DoVerb(OLEIVERB_INPLACEACTIVATE);
  handled = FALSE;
  return 0;
}

LRESULT CActiveXWnd::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  // Set before the verb runs, so calls the object makes back into the site during activation
  // already see the focus.
  m_pOwner->SetFocused(true);
  if (!m_pOwner->IsUIActivated()) DoVerb(OLEIVERB_UIACTIVATE);
  return 0;
}

LRESULT CActiveXWnd::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled) {
  handled = FALSE;
  m_pOwner->SetFocused(false);
  return 0;
}

LRESULT CActiveXWnd::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL& handled) {
  // With a view object, returning 1 reports the background as erased and so suppresses the default
  // fill. Without one, the 1 is ignored and the previous procedure erases.
  if (m_pOwner->GetViewObject() == nullptr) handled = FALSE;
  return 1;
}

LRESULT CActiveXWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
  // The empty pair marks the window as painted; without it Windows would keep sending WM_PAINT.
  PAINTSTRUCT ps;
  ::BeginPaint(m_hWnd, &ps);
  ::EndPaint(m_hWnd, &ps);
  return 1;
}

void CActiveXWnd::DoVerb(LONG verb) {
  CDuiActiveX* owner = m_pOwner->GetOwner();
  if (owner == nullptr || owner->GetOleObject() == nullptr) return;
  // A reference of its own keeps the object alive through the verb, which runs the control's code
  // and may make the owner let go of it. After DoVerb only locals are used.
  IOleObject* object = nullptr;
  if (FAILED(owner->GetOleObject()->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object))) || !object)
    return;
  IOleClientSite* site = nullptr;
  m_pOwner->QueryInterface(IID_IOleClientSite, reinterpret_cast<void**>(&site));
  const CRect rect = owner->GetRect();
  object->DoVerb(verb, nullptr, site, 0, m_hWnd, &rect);
  if (site != nullptr) site->Release();
  object->Release();
}
