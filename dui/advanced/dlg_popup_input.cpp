// The popup's window messages: creation, activation and autoclose, the
// mouse, wheel and keys dispatched to its controls, painting and closing.
// Any control's handler may close the popup synchronously (its owner's
// ClosePopup sends WM_CLOSE), which detaches the object: every handler holds
// a weak reference to the popup and stops as soon as it reads null.
#include <cstdlib>

#include "dui/advanced/dlg_popup.h"

namespace {

// The casts through short keep the sign. While the mouse is captured, a point left of or above the
// window has negative coordinates: a low word of 0xFFFB must read as -5, not 65531.
CPoint PointOf(LPARAM lParam) {
  return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

// The hover time of the popup's mouse tracking, in milliseconds.
constexpr DWORD kPopupHoverMs = 1;

}  // namespace

// The handle is copied first because a handler may destroy the window and detach the object, and
// the code after the call still needs a handle to test or pass on.
LRESULT CDlgPopup::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND hwnd = m_hWnd;
  switch (msg) {
    case WM_CREATE: return OnCreate();
    case WM_NCCALCSIZE: {
      // No non-client area: the client rectangle is the window rectangle.
      if (wParam) {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        // On entry rgrc[0] is the proposed window rectangle. The default handling shrinks it by
        // the sizing frame, so it is saved before that call and put back after it.
        const RECT window = params->rgrc[0];
        CWnd::WindowProc(msg, wParam, lParam);
        params->rgrc[0] = window;
        return 0;
      }
      auto* rect = reinterpret_cast<RECT*>(lParam);
      const RECT window = *rect;
      CWnd::WindowProc(msg, wParam, lParam);
      *rect = window;
      return 0;
    }
    // Reporting the frame area as client makes the mouse arrive there as ordinary client messages,
    // and the sizing border cannot be dragged.
    case WM_NCHITTEST: return HTCLIENT;
    case WM_GETMINMAXINFO: {
      // The sizing frame is a style only: nothing limits how small the
      // popup is made (a menu is often narrower than a framed window).
      const LRESULT result = CWnd::WindowProc(msg, wParam, lParam);
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      info->ptMinTrackSize = POINT{1, 1};
      return result;
    }
    case WM_ERASEBKGND: return TRUE;
    case WM_NCACTIVATE: return OnNcActivate(static_cast<BOOL>(wParam));
    case WM_MOUSELEAVE: return OnMouseLeave();
    case WM_MOUSEHOVER: return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      // The low word of lParam is the repeat count. The high word holds the scan code and the key
      // state bits, passed on unsplit as the flags.
      const BOOL handled = OnKey(msg == WM_KEYDOWN, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      if (handled) return 0;
      return ::IsWindow(hwnd) ? ::DefWindowProcW(hwnd, msg, wParam, lParam) : 0;
    }
    case WM_MOUSEMOVE: return OnMouseMove(static_cast<UINT>(wParam), PointOf(lParam));
    // Unlike the other mouse messages, the wheel carries a screen point, which OnMouseWheel
    // converts. The high word of wParam is a signed delta: 0xFF88 is -120.
    case WM_MOUSEWHEEL:
      return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), PointOf(lParam));
    case WM_LBUTTONDOWN: return OnLButtonDown(static_cast<UINT>(wParam), PointOf(lParam));
    case WM_LBUTTONUP: return OnLButtonUp(static_cast<UINT>(wParam), PointOf(lParam));
    case WM_LBUTTONDBLCLK: return OnLButtonDblClk(static_cast<UINT>(wParam), PointOf(lParam));
    case WM_RBUTTONDOWN: return OnRButtonDown(static_cast<UINT>(wParam), PointOf(lParam));
    case WM_RBUTTONUP: return OnRButtonUp(static_cast<UINT>(wParam), PointOf(lParam));
    case WM_RBUTTONDBLCLK: return OnRButtonDblClk(static_cast<UINT>(wParam), PointOf(lParam));
    case WM_CLOSE: {
      // The parent's answer to the close message may close this popup
      // again (its owner's ClosePopup): that second close is the same one.
      if (m_bClosing) return 0;
      m_bClosing = TRUE;
      // The close message is sent, not posted, so the parent handles it while the popup's window
      // still exists. The parent may destroy that window in its answer, hence the IsWindow test
      // before DestroyWindow.
      HWND parent = ::GetWindow(hwnd, GW_OWNER);
      if (parent && m_uMessageID) ::SendMessageW(parent, m_uMessageID, 1, 0);
      if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      // BeginPaint validates the update region. Without it Windows would keep sending WM_PAINT,
      // even though DrawPopup puts the picture on screen by another route.
      HDC dc = ::BeginPaint(hwnd, &paint);
      DrawPopup(dc);
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_DESTROY: {
      const LRESULT result = CWnd::WindowProc(msg, wParam, lParam);
      // The timers go while the object is still attached to its window, so no tick reaches a popup
      // that is being torn down.
      RemoveAllDuiTimer();
      m_uTimerId = 0;
      return result;
    }
    default: break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

// Runs inside window creation. The order matters to derived classes: in OnWindowCreated the final
// size is known and m_bCreated is set, but the timer is not running and m_bOpen is still 0.
LRESULT CDlgPopup::OnCreate() {
  LONG_PTR style = ::GetWindowLongPtrW(m_hWnd, GWL_STYLE);
  style &= ~static_cast<LONG_PTR>(WS_CAPTION);
  style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, style);
  // Windows keeps WS_EX_TOPMOST whatever SetWindowLong says; so does this.
  const LONG_PTR topmost = ::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST;
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, WS_EX_TOOLWINDOW | topmost);
  // With a background image the window takes the image's size, whatever rectangle it was created
  // with. This comes before GetClientRect so that OnWindowCreated receives the new size, and the
  // popup is shown without being activated.
  if (m_nBackMode == 0 && m_pImage) {
    ::SetWindowPos(m_hWnd, nullptr, m_nX, m_nY, m_nImageWidth, m_nImageHeight,
                   SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
    m_nWidth = m_nImageWidth;
    m_nHeight = m_nImageHeight;
  }
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  m_bCreated = 1;
  CRect client;
  ::GetClientRect(m_hWnd, &client);
  OnWindowCreated(client);
  m_uTimerId = AddDuiTimer(kPopupTimerMs, CString(), 0);
  m_bOpen = 1;
  return 0;
}

// Returning TRUE lets the activation change go ahead. The message is not passed to the default
// handling, which would draw a title bar and frame. A popup that stays open on deactivation lets
// go of its hot control instead.
LRESULT CDlgPopup::OnNcActivate(BOOL active) {
  if (!active && m_bAutoClose) {
    AutoClose();
    return TRUE;
  }
  m_bNCActive = active;
  if (!active) {
    m_bTracking = 0;
    m_bIsLButtonDblClk = 0;
    const DuiWeakRef<CDlgPopup> alive(this);
    if (CControlBase* hot = m_pControl) {
      // The hot control is forgotten before it is called, so messages that arrive during the call
      // find none. The point (-1, -1) lies outside the client area: a pressed control gets it as a
      // release, another as a move away.
      m_pControl = nullptr;
      if (m_bIsLButtonDown) {
        m_bIsLButtonDown = 0;
        hot->OnLButtonUp(0, CPoint(-1, -1));
      } else {
        hot->OnMouseMove(0, CPoint(-1, -1));
      }
    }
    if (!alive) return TRUE;
  }
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return TRUE;
}

LRESULT CDlgPopup::OnMouseLeave() {
  // Windows drops the tracking request once it has sent WM_MOUSELEAVE. Clearing the flag makes the
  // next mouse move ask again. During a left press the hot control is kept, so a drag can go on
  // outside the window.
  m_bTracking = 0;
  if (!m_bIsLButtonDown) {
    const DuiWeakRef<CDlgPopup> alive(this);
    if (CControlBase* hot = m_pControl) {
      m_pControl = nullptr;
      hot->OnMouseMove(0, CPoint(-1, -1));
      if (!alive) return 0;
    }
    InvalidateControls();
  }
  return 0;
}

// The hot control has the mouse to itself while the pointer is on it or the left button is down.
// Otherwise the move goes to all controls and a new hot control is chosen.
LRESULT CDlgPopup::OnMouseMove(UINT flags, CPoint point) {
  const DuiWeakRef<CDlgPopup> alive(this);
  if (!m_bTracking && m_hWnd) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_LEAVE, m_hWnd, kPopupHoverMs};
    m_bTracking = ::TrackMouseEvent(&track);
  }
  if (CControlBase* hot = m_pControl) {
    if ((hot->PtInControl(point) && hot->IsMouseTarget(flags, point)) || m_bIsLButtonDown) {
      if (m_bTracking) {
        hot->OnMouseMove(flags, point);
        if (alive) InvalidateControls();
        return 0;
      }
      // Reached when tracking could not be started. A press still keeps its hot control; without
      // one, the code below ends up clearing it.
      if (m_bIsLButtonDown) return 0;
    }
  } else if (m_bIsLButtonDown) {
    // The pressed control is gone or the press began on none. No other control may become hot
    // until the button is released.
    return 0;
  }
  CControlBase* found = nullptr;
  if (m_bTracking) {
    // The snapshot holds weak references, so a handler may add or delete controls during the loop;
    // a deleted one reads null. The control being left also hears this move and can drop its hover
    // state.
    for (CControlBase* control : DuiWeakSnapshot(m_vecControl)) {
      if (!control) continue;
      control->OnMouseMove(flags, point);
      if (!alive) return 0;
      // The later control wins where rectangles overlap.
      if (control->PtInControl(point) && control->GetResponse()) found = control;
    }
  }
  m_pControl = found;
  // The alive test must come after the call, which may close the popup.
  if (OnPopupMouseMove(point) && alive) RepaintNow();
  if (alive) InvalidateControls();
  return 0;
}

LRESULT CDlgPopup::OnMouseWheel(UINT, short delta, CPoint screen) {
  CPoint point = screen;
  if (m_hWnd) ::ScreenToClient(m_hWnd, &point);
  // The direction is the sign of the delta, so a partial notch upwards is
  // never a step down.
  const BOOL down = delta < 0;
  // The division drops partial notches: -240 gives two steps down, while 60 gives a count of 0
  // with the direction up and is still offered to the controls.
  const int count = std::abs(delta / WHEEL_DELTA);
  if (CControlBase* hot = m_pControl; hot && hot->OnScroll(TRUE, down, point, count)) return 1;
  for (CControlBase* control : DuiWeakSnapshot(m_vecControl))
    if (control && control->OnScroll(TRUE, down, point, count)) return 1;
  return 0;
}

LRESULT CDlgPopup::OnLButtonDown(UINT flags, CPoint point) {
  const HWND hwnd = m_hWnd;
  const DuiWeakRef<CDlgPopup> alive(this);
  ::SetCapture(hwnd);
  // The capture taken above keeps the mouse coming to this window, so the release is seen even
  // when the pointer has left it.
  m_bIsLButtonDblClk = 0;
  // The press flag is passed by reference so that one helper serves both buttons. A false result
  // means the popup is gone and no member may be touched.
  if (!PressHotControl(flags, point, m_bIsLButtonDown, &CControlBase::OnLButtonDown)) return 0;
  if (OnPopupLButtonDown(point)) {
    if (alive) RepaintNow();
    return 0;
  }
  if (!alive) return 0;
  InvalidateControls();
  return ::DefWindowProcW(hwnd, WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CDlgPopup::OnLButtonUp(UINT flags, CPoint point) {
  const HWND hwnd = m_hWnd;
  const DuiWeakRef<CDlgPopup> alive(this);
  // Releasing the capture sends WM_CAPTURECHANGED at once, so the popup is tested again before its
  // members are used.
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  if (!alive) return 0;
  // Cleared before the control hears the release: if its handler runs a message loop, mouse moves
  // there no longer count as part of a press.
  m_bIsLButtonDown = 0;
  if (!ReleaseOnHotControl(flags, point, false, &CControlBase::OnLButtonUp)) return 0;
  m_bIsLButtonDblClk = 0;
  if (OnPopupLButtonUp(point) && alive) RepaintNow();
  if (!alive) return 0;
  InvalidateControls();
  return ::DefWindowProcW(hwnd, WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CDlgPopup::OnLButtonDblClk(UINT flags, CPoint point) {
  const HWND hwnd = m_hWnd;
  const DuiWeakRef<CDlgPopup> alive(this);
  // Windows sends a double click in place of the second press, so m_bIsLButtonDown stays 0 here
  // and the release that follows goes through OnLButtonUp.
  m_bIsLButtonDblClk = 1;
  if (!ReleaseOnHotControl(flags, point, true, &CControlBase::OnLButtonDblClk)) return 0;
  if (OnPopupLButtonDblClk(point) && alive) RepaintNow();
  if (!alive) return 0;
  InvalidateControls();
  return ::DefWindowProcW(hwnd, WM_LBUTTONDBLCLK, flags, MAKELPARAM(point.x, point.y));
}

// A right press takes no capture, and OnMouseMove does not look at its flag, so it does not hold
// the hot control as a left press does.
LRESULT CDlgPopup::OnRButtonDown(UINT flags, CPoint point) {
  const DuiWeakRef<CDlgPopup> alive(this);
  m_bIsRButtonDblClk = 0;
  if (!PressHotControl(flags, point, m_bIsRButtonDown, &CControlBase::OnRButtonDown)) return 0;
  if (OnPopupRButtonDown(point)) {
    if (alive) RepaintNow();
    return 0;
  }
  if (alive) InvalidateControls();
  return 0;
}

// The message is not passed to DefWindowProc, which would turn it into WM_CONTEXTMENU.
LRESULT CDlgPopup::OnRButtonUp(UINT flags, CPoint point) {
  const DuiWeakRef<CDlgPopup> alive(this);
  m_bIsRButtonDown = 0;
  if (!ReleaseOnHotControl(flags, point, false, &CControlBase::OnRButtonUp)) return 0;
  m_bIsRButtonDblClk = 0;
  if (OnPopupRButtonUp(point) && alive) RepaintNow();
  if (alive) InvalidateControls();
  return 0;
}

LRESULT CDlgPopup::OnRButtonDblClk(UINT flags, CPoint point) {
  const DuiWeakRef<CDlgPopup> alive(this);
  m_bIsRButtonDblClk = 1;
  if (!ReleaseOnHotControl(flags, point, true, &CControlBase::OnRButtonDblClk)) return 0;
  if (OnPopupRButtonDblClk(point) && alive) RepaintNow();
  if (alive) InvalidateControls();
  return 0;
}

// Offers the key to the hot control, then to the controls in list order, then to the popup's own
// slot; the first taker ends the search. TRUE is also the answer when the popup has gone, so that
// WindowProc does no default handling. A hot control that declines is asked again in the loop.
BOOL CDlgPopup::OnKey(bool down, UINT key, UINT repeat, UINT flags) {
  const DuiWeakRef<CDlgPopup> alive(this);
  auto offer = [&](CControlBase* control) {
    return down ? control->OnKeyDown(key, repeat, flags) : control->OnKeyUp(key, repeat, flags);
  };
  if (CControlBase* hot = m_pControl; hot && offer(hot)) return TRUE;
  if (!alive) return TRUE;
  for (CControlBase* control : DuiWeakSnapshot(m_vecControl)) {
    if (control && offer(control)) return TRUE;
    if (!alive) return TRUE;
  }
  if (!down) return OnPopupKeyUp(key, repeat, flags);
  if (OnPopupKeyDown(key, repeat, flags) || !alive) return TRUE;
  // Escape that nothing took closes the popup, as a click elsewhere does.
  if (key == VK_ESCAPE) {
    // Autoclose is switched off first, so that losing activation before the posted WM_CLOSE
    // arrives does not call AutoClose as well.
    SetAutoClose(FALSE);
    CloseWindow();
    return TRUE;
  }
  return FALSE;
}

bool CDlgPopup::PressHotControl(UINT flags, CPoint point, BOOL& buttonDown, ControlClick press) {
  const DuiWeakRef<CDlgPopup> alive(this);
  CControlBase* hot = m_pControl;
  if (CControlBase* focus = m_pFocusControl; focus && focus != hot) {
    // Cleared before the call, so that code run by SetControlFocus does not find the old control
    // still recorded as focused.
    m_pFocusControl = nullptr;
    focus->SetControlFocus(FALSE);
    if (!alive) return false;
  }
  if (hot) {
    if (!hot->GetVisible()) {
      // A control hidden since it became hot gets no press and stops being hot; the popup's own
      // slot still hears the click.
      m_pControl = nullptr;
    } else if (hot->PtInControl(point) && hot->IsMouseTarget(flags, point)) {
      // Both are recorded before the handler runs, because it may close the popup, after which the
      // reference points into a detached object.
      buttonDown = 1;
      m_pFocusControl = hot;
      (hot->*press)(flags, point);
      if (!alive) return false;
    }
  }
  return true;
}

bool CDlgPopup::ReleaseOnHotControl(UINT flags, CPoint point, bool needResponse, ControlClick release) {
  const DuiWeakRef<CDlgPopup> alive(this);
  if (CControlBase* hot = m_pControl) {
    if (hot->GetVisible() && (!needResponse || hot->GetResponse())) {
      // The control has its own weak reference because its handler may delete it while the popup
      // lives on. Below, the popup is tested first, then the control, and only then is its
      // rectangle read.
      const DuiWeakRef<CControlBase> hotAlive(hot);
      (hot->*release)(flags, point);
      if (!alive) return false;
      if (!hotAlive || !hot->GetRect().PtInRect(point)) m_pControl = nullptr;
    } else {
      m_pControl = nullptr;
    }
  }
  return true;
}
