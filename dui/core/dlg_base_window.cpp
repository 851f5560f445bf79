// The window work a borderless skinned dialog does itself: title buttons,
// the sizing style and hit tests, the stepped-corner region, layering,
// placement against an anchor or the owner, the work area, activation and
// auto-close, lite docking, the tray icon, the skin choice and the end
// commands.
#include <algorithm>

#include "dui/core/dlg_base.h"
#include "dui/core/dui_handler.h"
#include "dui/core/dui_message_box.h"
#include "dui/core/dui_system.h"
#include "platform/base/files.h"
#include "platform/base/stdio_files.h"
#include "platform/shell/commdlg.h"
#include "platform/user/user.h"

namespace {

// Pixels SetupRegion can take from both ends of a row, the outermost row first.
constexpr int kWidthTable[] = {3, 2, 1};

int WidthOf(const RECT& rc) { return rc.right - rc.left; }
int HeightOf(const RECT& rc) { return rc.bottom - rc.top; }

}  // namespace

// ---- styles, frame and hit tests -------------------------------------------

void CDlgBase::ApplyResizeStyle() {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  // The first mask clears bits and the second value adds some; without m_bResize the bit
  // 0x00040000 is taken out again. A style written with SetWindowLongPtrW reaches the frame only
  // after a SetWindowPos with SWP_FRAMECHANGED, hence the call that moves and sizes nothing.
  DWORD style = (GetStyle() & 0xFF3FFFFFu) | 0x060F0008u;
  if (!m_bResize) style &= 0xFF3BFFFFu;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(style));
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The default handler runs, but the rectangle it computes is thrown away, so the standard frame
// takes no room. A resizable dialog gives up one pixel on each side: a 400 by 300 window has a 398
// by 298 client area. The max calls keep a tiny window's rectangle from turning inside out.
LRESULT CDlgBase::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
  // When wParam is TRUE, lParam points at an NCCALCSIZE_PARAMS, which begins with this same
  // rectangle, so one cast serves both forms of the message.
  RECT* rect = reinterpret_cast<RECT*>(lParam);
  if (!rect) return CDialog::WindowProc(WM_NCCALCSIZE, wParam, lParam);
  const RECT window = *rect;
  CDialog::WindowProc(WM_NCCALCSIZE, wParam, lParam);
  *rect = window;
  if (m_bResize) {
    rect->left += 1;
    rect->top += 1;
    rect->right = std::max(rect->left, rect->right - 1);
    rect->bottom = std::max(rect->top, rect->bottom - 1);
  }
  return 0;
}

// The sizing bands are measured from the window's outer edges, in the frame
// its size is given in: the one-pixel frame is the outermost pixel of each
// band, and the rest of the band lies in the client area, so that a press
// there sizes the window before the client can take it for a window drag.
// The bottom-left corner reaches one pixel further right than the others.
LRESULT CDlgBase::OnNcHitTest(CPoint screen) {
  if (!m_bResize) return HTCLIENT;
  CRect window;
  GetWindowRect(&window);
  const int W = window.Width(), H = window.Height();
  const int bw = m_nBorderWidth, bh = m_nBorderHeight;
  const int x = screen.x - window.left, y = screen.y - window.top;
  const bool top = y < bh, bottom = y >= H - bh;
  // Corners come before sides, because a point in a corner passes a side test too. With bands of 3
  // in a 400 by 300 window, x from 397 is the right band and y from 297 the bottom one. OnSize
  // sets the bands to 0 while maximised, and points inside the window then fall through to
  // HTCLIENT.
  if (x < bw && top) return HTTOPLEFT;
  if (x <= bw && bottom) return HTBOTTOMLEFT;
  if (x >= W - bw && top) return HTTOPRIGHT;
  if (x >= W - bw && bottom) return HTBOTTOMRIGHT;
  if (x < bw) return HTLEFT;
  if (x >= W - bw) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

LRESULT CDlgBase::OnNcPaint(WPARAM, LPARAM) {
  // Every time, not only the first: after a resize the frame lies where
  // client pixels were, and would keep them.
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // The sizes differ when OnNcCalcSize has kept its one-pixel frame; when they are equal there is
  // nothing outside the client area to fill.
  if (window.Width() != client.Width() || window.Height() != client.Height()) {
    HDC dc = ::GetWindowDC(m_hWnd);
    if (dc) {
      RECT all{0, 0, window.Width(), window.Height()};
      ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
      ::ReleaseDC(m_hWnd, dc);
    }
  }
  return 0;
}

void CDlgBase::SetupRegion(const int* widths, int count) {
  CRect window;
  GetWindowRect(&window);
  const int W = window.Width(), H = window.Height();
  CRgn region;
  region.CreateRectRgn(0, 0, W, H);
  // Row i and its mirror from the bottom lose widths[i] pixels at both ends. With widths 3, 2, 1
  // and W = 100, the first row keeps x 3 to 96, the second 2 to 97 and the third 1 to 98. A null
  // table or a count of 0 leaves the full rectangle.
  for (int i = 0; widths && i < count; ++i) {
    const int w = widths[i];
    for (int row : {i, H - 1 - i}) {
      CRgn left, right;
      left.CreateRectRgn(0, row, w, row + 1);
      right.CreateRectRgn(W - w, row, W, row + 1);
      region.CombineRgn(&region, &left, RGN_DIFF);
      region.CombineRgn(&region, &right, RGN_DIFF);
    }
  }
  // The window takes the region it is given; the dialog keeps its own copy.
  m_rgn.DeleteObject();
  // CopyRgn needs a region that already exists as its target, so an empty one is made first. The
  // Detach below then keeps the local object from deleting the handle that the window system owns
  // after SetWindowRgn.
  m_rgn.CreateRectRgn(0, 0, 0, 0);
  m_rgn.CopyRgn(&region);
  ::SetWindowRgn(m_hWnd, static_cast<HRGN>(region.Detach()), TRUE);
}

LRESULT CDlgBase::OnSize(UINT type, int, int) {
  // A minimised window has no useful client size, so the layout of the last real size is kept.
  if (IsIconic() || type == SIZE_MINIMIZED) return 0;
  SetupRegion(kWidthTable, 0);
  const BOOL zoomed = IsZoomed();
  // A maximised window has no sizing bands, so OnNcHitTest offers no edges to pull.
  m_nBorderWidth = m_nBorderHeight = zoomed ? 0 : 3;

  // A fully opaque dialog may still have one colour cut out of it; white as that colour means no
  // cut-out, and the layered style is then not added. Any other value makes the whole window
  // translucent by that alpha.
  if (m_nTranslucent == 255) {
    m_crlTransparent.Resolve(FALSE);
    const COLORREF key = m_crlTransparent.GetValue();
    if (key != 0xFFFFFF) {
      ModifyStyleEx(0, WS_EX_LAYERED);
      SetLayeredWindowAttributes(key, 255, LWA_COLORKEY);
    }
  } else {
    ModifyStyleEx(0, WS_EX_LAYERED);
    SetLayeredWindowAttributes(0, static_cast<BYTE>(m_nTranslucent), LWA_ALPHA);
  }

  if (CControlBase* frame = FindBaseControlById(DUI_ID_FRAME); frame && m_nFrameWLT == 0)
    frame->SetVisible(!zoomed);

  CRect client;
  GetClientRect(&client);
  // The dialog's own rectangle is updated before the controls are told, so one that reads it while
  // placing itself gets the new size.
  SetRect(client);
  OnClientRectChanged(client);
  UpdateMaxButton();

  for (auto* list : {&m_vecBaseArea, &m_vecBaseControl, &m_vecArea, &m_vecControl}) {
    // A size-message handler may delete any control, later ones included.
    for (CControlBase* control : DuiWeakSnapshot(*list)) {
      if (!control) continue;
      control->OnPositionChange();
      RefreshHover();
    }
  }
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return 0;
}

// The nearest monitor is taken, so a window lying off every screen still gets a usable work area.
// cbSize must be filled in before the call or it fails.
MONITORINFO CDlgBase::WorkAreaAt(HWND hwnd) const {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  return info;
}

LRESULT CDlgBase::OnGetMinMaxInfo(MINMAXINFO* info) {
  CDialog::WindowProc(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(info));
  if (!info) return 0;
  const MONITORINFO monitor = WorkAreaAt(m_hWnd);
  const RECT& work = monitor.rcWork;
  const int workWidth = WidthOf(work), workHeight = HeightOf(work);
  // The stored minimum itself is lowered, so OnWindowPosChanging uses the smaller value from then
  // on too. With a minimum of 1200 on a work area 1024 wide, m_nMinWidth becomes 1024 and does not
  // grow back here.
  if (workWidth < m_nMinWidth) m_nMinWidth = workWidth;
  if (workHeight < m_nMinHeight) m_nMinHeight = workHeight;
  info->ptMinTrackSize = POINT{m_nMinWidth, m_nMinHeight};
  // The maximised position counts from the monitor's corner, not the desktop's: a monitor starting
  // at 1920 with its work area at 1960 gives 40.
  info->ptMaxPosition = POINT{work.left - monitor.rcMonitor.left, work.top - monitor.rcMonitor.top};
  info->ptMaxSize = POINT{workWidth, workHeight};
  // 0 means no upper limit on the width.
  if (m_nMaxWidth != 0) info->ptMaxTrackSize.x = m_nMaxWidth;
  return 0;
}

LRESULT CDlgBase::OnWindowPosChanging(WINDOWPOS* pos) {
  const LRESULT result = CDialog::WindowProc(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(pos));
  // With SWP_NOSIZE the cx and cy fields carry no size, so they are neither read nor corrected.
  if (!pos || (pos->flags & SWP_NOSIZE)) return result;
  // A maximised window is held to the work area of the monitor under the proposed rectangle. A
  // dialog with the lite button keeps the width it asked for and gets only the height.
  if (GetStyle() & WS_MAXIMIZE) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    const RECT at{pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy};
    ::GetMonitorInfoW(::MonitorFromRect(&at, MONITOR_DEFAULTTONEAREST), &info);
    pos->cy = HeightOf(info.rcWork);
    if (!GetBaseControl(u"button.max.lite")) pos->cx = WidthOf(info.rcWork);
  }
  pos->cx = std::max(pos->cx, m_nMinWidth);
  pos->cy = std::max(pos->cy, m_nMinHeight);
  return result;
}

LRESULT CDlgBase::OnDisplayChange(WPARAM wParam, LPARAM lParam) {
  if (!IsZoomed()) return CDialog::WindowProc(WM_DISPLAYCHANGE, wParam, lParam);
  // A maximised window does not follow a new screen size by itself here, so it is fitted to the
  // new work area without being moved.
  const MONITORINFO info = WorkAreaAt(m_hWnd);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, WidthOf(info.rcWork), HeightOf(info.rcWork),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return 0;
}

LRESULT CDlgBase::OnMouseActivate(WPARAM wParam, LPARAM lParam) {
  if (m_bActivate) return CDialog::WindowProc(WM_MOUSEACTIVATE, wParam, lParam);
  // The click still reaches the dialog; it just does not make it the active window.
  return MA_NOACTIVATE;
}

// ---- title buttons ---------------------------------------------------------

LRESULT CDlgBase::OnBaseMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Title and frame controls are looked up before body controls, so a base control wins when an id
  // exists in both. Known buttons are picked by id or by name, and other base controls get the
  // message themselves.
  if (CControlBase* control = FindBaseControlById(id)) {
    const CString& name = control->GetName();
    if (id == DUI_ID_BUTTON_MIN || name == u"button.min") {
      if (msg == CTRL_MSG_BUTTON_UP) {
        DoMinimize();
        // Remembered for OnNcActivate, which leaves lite mode on the next activation only after a
        // minimise from this button. RestoreFromLite clears it.
        m_bMinimizedByButton = 1;
      }
    } else if (name == u"button.max.lite") {
      // Tested before the ordinary maximise button, so that a lite button carrying
      // DUI_ID_BUTTON_MAX still gets the lite behaviour.
      if (msg == CTRL_MSG_BUTTON_UP) DoMaximizeLite();
    } else if (id == DUI_ID_BUTTON_MAX || name == u"button.max") {
      if (msg == CTRL_MSG_BUTTON_UP) DoMaximize();
    } else if (id == DUI_ID_BUTTON_CLOSE || name == u"button.close") {
      const CString& action = control->GetAction();
      if (action == u"hide-window") {
        HideToTray();
      } else if (action == u"close-check-window") {
        if (CDuiHandler* handler = m_pDuiHandler) handler->OnCloseCheck();
        // Confirming the question ends the dialog with IDNO, whereas the plain close button below
        // ends it with IDCANCEL.
        if (msg == CTRL_MSG_BUTTON_UP &&
            DuiSystem::Instance()->ShowDuiDialog(u"dlg_CloseWindow", this, CString(), TRUE, 999) == IDOK)
          DoNo();
      } else if (msg == CTRL_MSG_BUTTON_UP) {
        DoClose();
      }
    } else if (id == DUI_ID_BUTTON_SKIN || name == u"button.skin") {
      if (msg == CTRL_MSG_BUTTON_UP) ShowSkinPopup();
    } else {
      // The loop walks a copy of the list, since a message handler may change m_vecBaseControl
      // while it runs.
      const std::vector<CControlBase*> controls = m_vecBaseControl;
      for (CControlBase* base : controls)
        if (base->GetID() == id) base->HandleControlMessage(id, msg, wParam, lParam);
    }
    return 0;
  }
  if (FindControlById(id)) OnBodyControlMessage(id, msg, wParam, lParam);
  return 0;
}

// The Do functions below, like this one, post their command instead of ending the dialog at once,
// so the button handler that called them finishes first. OnEndCommand receives it.
void CDlgBase::DoOK() { PostMessage(WM_DUI_END, IDOK); }

void CDlgBase::OnOK() {
  // MFC also calls OnOK for a plain IDOK command, which does not pass through OnEndCommand, so the
  // handler's veto is checked here as well.
  if (CDuiHandler* handler = m_pDuiHandler; handler && !handler->OnOKCheck()) return;
  CDialog::OnOK();
}
void CDlgBase::DoCancel() { PostMessage(WM_DUI_END, IDCANCEL); }
void CDlgBase::DoClose() { PostMessage(WM_DUI_END, IDCANCEL); }
void CDlgBase::DoYes() { PostMessage(WM_DUI_END, IDYES); }
void CDlgBase::DoNo() { PostMessage(WM_DUI_END, IDNO); }

// A close request from outside (Alt+F4, the desktop's close) does what the
// dialog's own close does: a close button that asks asks, a leave button
// that names Escape (and asks in its handler) is pressed.
void CDlgBase::DoCloseWindow() {
  if (CControlBase* close = GetBaseControl(u"button.close")) {
    if (close->GetAction() == u"hide-window") HideToTray();
    else if (close->GetAction() == u"close-check-window") close->SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
    else DoClose();
    return;
  }
  // Pressed as Escape presses it: its handler may act on the press.
  if (CControlBase* leave = GetEscapeControl()) {
    leave->OnKeyDown(VK_ESCAPE, 1, 0);
    return;
  }
  // The last of three ways out, tried in order; a dialog that has none of them ignores the request
  // and stays open.
  if (CControlBase* quotes = GetBaseControl(u"compositequotes.close")) quotes->SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
}

void CDlgBase::OnSessionEnd() {
  // Only a modal dialog that is not already ending is ended here. EndDialog is called directly
  // instead of posting WM_DUI_END, so no later message turn is needed.
  if (!m_modal || m_endModal) return;
  if (CDuiHandler* handler = m_pDuiHandler) handler->OnCloseCheck();
  // The handler may have ended or removed the dialog.
  if (m_modal && !m_endModal && ::IsWindow(m_hWnd)) EndDialog(IDCANCEL);
}

// Hidden, the window comes back only through the tray icon; without one it
// is minimised instead.
void CDlgBase::HideToTray() {
  // The pointer may be null when there is no framework instance, which counts as having no tray
  // icon.
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  if (dui && dui->HasTrayIcon()) ShowWindow(SW_HIDE);
  else DoMinimize();
}

void CDlgBase::DoMinimize() {
  ShowWindow(SW_MINIMIZE);
  ShowOwnedPopups(TRUE);
}

void CDlgBase::NudgeUpWhenTaskbarHides() {
  APPBARDATA bar{};
  bar.cbSize = sizeof(bar);
  bar.hWnd = ::FindWindowW(u"Shell_TrayWnd", nullptr);
  // A window over the whole screen would cover the edge where a hidden taskbar is called up.
  // Moving it up by 2 pixels at the same size leaves the bottom two rows free: a top of 0 becomes
  // -2.
  if (!(::SHAppBarMessage(ABM_GETSTATE, &bar) & ABS_AUTOHIDE)) return;
  CRect window;
  GetWindowRect(&window);
  ::SetWindowPos(m_hWnd, nullptr, window.left, window.top - 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CDlgBase::DoMaximize() {
  if (IsZoomed()) {
    ShowWindow(SW_RESTORE);
    return FALSE;
  }
  ShowWindow(SW_MAXIMIZE);
  NudgeUpWhenTaskbarHides();
  return TRUE;
}

LRESULT CDlgBase::OnNcLButtonDblClk(WPARAM wParam, LPARAM lParam) {
  // The default handler does the maximising or restoring first, so IsZoomed below tells how it
  // came out.
  CDialog::WindowProc(WM_NCLBUTTONDBLCLK, wParam, lParam);
  if (wParam == HTCAPTION && IsZoomed()) NudgeUpWhenTaskbarHides();
  return 0;
}

void CDlgBase::UpdateMaxButton() {
  CControlBase* control = GetBaseControl(u"button.max");
  if (!control) return;
  auto* button = dynamic_cast<IDuiMaxButton*>(control);
  if (!button) return;
  // State 1 goes with the maximise picture and state 0 with the restore picture. A button without
  // a restore picture keeps the maximise look even in a maximised window, and one with neither
  // picture is left untouched.
  if (button->GetMaxButtonState() == 1 && IsZoomed() && !button->GetRestoreImage().IsEmpty()) {
    button->ShowMaxButtonLook(button->GetRestoreImage(), 4, u"還原");
    button->SetMaxButtonState(0);
  } else if (!button->GetMaximizeImage().IsEmpty()) {
    button->ShowMaxButtonLook(button->GetMaximizeImage(), 4, u"最大化");
    button->SetMaxButtonState(1);
  }
}

// ---- lite mode -------------------------------------------------------------

void CDlgBase::RefreshMonitorInfo() { m_monitorInfo = WorkAreaAt(m_hWnd); }

BOOL CDlgBase::IsFullHeight() {
  RefreshMonitorInfo();
  CRect window;
  GetWindowRect(&window);
  // Lite mode does not use the system's maximised state; full height is judged by size. On a work
  // area 1040 high, a window of 1040 or more counts.
  return window.Height() >= HeightOf(m_monitorInfo.rcWork);
}

BOOL CDlgBase::DoMaximizeLite() {
  RefreshMonitorInfo();
  // Acts as a switch: a full-height window shrinks to the minimum height where it stands, another
  // one is stretched from the top of the screen to the work area's height. The width is
  // m_nMaxWidth both ways, and the result is TRUE when it grew.
  if (IsFullHeight()) {
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, m_nMaxWidth, m_nMinHeight, SWP_NOMOVE);
    return FALSE;
  }
  CRect window;
  GetWindowRect(&window);
  ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, window.left, 0, m_nMaxWidth, HeightOf(m_monitorInfo.rcWork),
                 SWP_SHOWWINDOW);
  return TRUE;
}

void CDlgBase::ApplyLiteLayout() {
  RefreshMonitorInfo();
  CRect window;
  GetWindowRect(&window);
  // The dialog is docked 4 pixels from the right edge, above other windows. With a work area
  // ending at 1920 and a minimum width of 60, its left edge goes to 1856.
  if (window.Width() >= m_nMinWidth) {
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, m_monitorInfo.rcWork.right - m_nMinWidth - 4, 0, m_nMinWidth,
                   window.Height(), SWP_SHOWWINDOW);
  }
  // The parts hidden here and below are the same ones RestoreFromLite shows again, so the name
  // lists in the two functions must stay in step. A name the dialog lacks is skipped.
  for (LPCWSTR name : {u"button.close", u"button.max.lite", u"button.min", u"button.skin", u"title"})
    if (CControlBase* control = GetBaseControl(name)) control->SetVisible(FALSE);
  for (LPCWSTR name : {u"dlg.mode.btn", u"layout_lite"})
    if (CControlBase* control = GetControl(name)) control->SetVisible(FALSE);
  if (CControlBase* expand = GetControl(u"expand.lite.popup")) {
    expand->SetVisible(TRUE);
    expand->SetAttribute(u"pos", u"0,%45,15,%55", FALSE);
  }
}

void CDlgBase::RestoreFromLite() {
  m_bMinimizedByButton = 0;
  CRect window;
  GetWindowRect(&window);
  // Already at full width, so there is no lite layout to undo; the minimise flag has been cleared
  // all the same.
  if (window.Width() >= m_nMaxWidth) return;
  RefreshMonitorInfo();
  // Shown before it is placed, because the window may be minimised at this point. Its right edge
  // then meets the work area's: a maximum width of 300 on one ending at 1920 gives a left edge of
  // 1620.
  ShowWindow(SW_SHOWNORMAL);
  ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, m_monitorInfo.rcWork.right - m_nMaxWidth, 0, m_nMaxWidth,
                 window.Height(), SWP_SHOWWINDOW);
  SetForegroundWindow();
  for (LPCWSTR name : {u"button.close", u"button.max.lite", u"button.min", u"button.skin", u"title"})
    if (CControlBase* control = GetBaseControl(name)) control->SetVisible(TRUE);
  for (LPCWSTR name : {u"dlg.mode.btn", u"layout_lite"})
    if (CControlBase* control = GetControl(name)) control->SetVisible(TRUE);
  if (CControlBase* expand = GetControl(u"expand.lite.popup")) expand->SetVisible(FALSE);
}

// ---- activation ------------------------------------------------------------

LRESULT CDlgBase::OnNcActivate(BOOL active) {
  m_bNCActive = active;
  if (!active) {
    // An auto-closing dialog skips the rest of the deactivation work, as its end is already
    // posted.
    if (m_bAutoClose) {
      DoClose();
      return 1;
    }
    m_bTracking = FALSE;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    m_bIsLButtonDblClk = FALSE;
    // A control still held down gets a button-up at (-1, -1), a point outside the client area, so
    // the press ends away from it. m_pControl is cleared before the call, so code run from it no
    // longer finds the old control.
    if (m_bIsLButtonDown) {
      m_bIsLButtonDown = FALSE;
      if (CControlBase* control = m_pControl) {
        m_pControl = nullptr;
        control->OnLButtonUp(0, CPoint(-1, -1));
      }
    } else if (CControlBase* control = m_pControl) {
      m_pControl = nullptr;
      control->OnMouseMove(0, CPoint(-1, -1));
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    HWND parent = ::GetParent(m_hWnd);
    bool insideParent = false;
    if (parent) {
      POINT inParent = cursor;
      ::ScreenToClient(parent, &inParent);
      RECT parentClient{};
      ::GetClientRect(parent, &parentClient);
      insideParent = ::PtInRect(&parentClient, inParent);
    }
    // Handlers hear of a click outside only when the cursor lies in neither the parent's client
    // area nor the dialog's own.
    if (!insideParent) {
      POINT inClient = cursor;
      ::ScreenToClient(m_hWnd, &inClient);
      if (!m_rc.PtInRect(inClient)) CallDialogHandlers(MSG_DIALOG_LBUTTON);
    }
    CRect window;
    GetWindowRect(&window);
    // The cursor decides, not the activation alone: switching away by keyboard with the mouse over
    // the dialog sends no MSG_DIALOG_DEACTIVATE and leaves the lite layout alone.
    if (!window.PtInRect(cursor)) {
      CallDialogHandlers(MSG_DIALOG_DEACTIVATE);
      if (IsHideLite() && GetBaseControl(u"button.max.lite")) ApplyLiteLayout();
    }
  } else if (m_bLite == 1 && m_bMinimizedByButton == 1) {
    RestoreFromLite();
  }
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  // The default handler is not called, since it would draw a standard caption. A nonzero result
  // lets the change of activation go on.
  return 1;
}

// ---- ending ----------------------------------------------------------------

LRESULT CDlgBase::OnEndCommand(WPARAM command) {
  CDuiHandler* handler = m_pDuiHandler;
  // Asked before the timers are removed, because a refused OK must leave a working dialog behind.
  if (command == IDOK && handler && !handler->OnOKCheck()) {
    // The handler refused: the dialog stays as it is, timers included.
    return 0;
  }
  RemoveAllDuiTimer();
  m_uTimerAnimation = 0;
  if (command == IDOK) OnOK();
  else if (command == IDCANCEL) OnCancel();
  else EndDialog(static_cast<int>(command));
  // Only a modeless dialog belongs to the framework. It is not deleted from
  // inside its own message handler: its window goes first, in a later turn.
  if (m_bFrameworkOwned && !m_modal && m_hWnd) ::PostMessageW(m_hWnd, WM_DUI_RELEASE, 0, 0);
  return 0;
}

LRESULT CDlgBase::OnRelease() {
  // Has to be set before DestroyWindow, because PostNcDestroy runs inside that call.
  m_bDeleteWhenDestroyed = TRUE;
  // PostNcDestroy hands the object to the runtime, which deletes it; nothing
  // of the object may be touched after this call.
  ::DestroyWindow(m_hWnd);
  return 0;
}

// ---- placement -------------------------------------------------------------

CRect CDlgBase::OwnerRect() const {
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  RECT rc{};
  // Without an owner the primary monitor's work area stands in, which often begins at (0, 0). The
  // placement code tests for that corner and then takes the anchor's coordinates without adding
  // the owner's top.
  if (owner) ::GetWindowRect(owner, &rc);
  else ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
  return CRect(rc);
}

CRect CDlgBase::AnchorRect() const {
  CDuiObject* anchor = m_pAnchorObject;
  return anchor ? anchor->GetRect() : CRect();
}

void CDlgBase::MoveTo(int x, int y) {
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gravity 1 and 2 place the window by its owner, 3 to 6 by the anchor and do nothing without one,
// 7 goes to CenterInWorkArea, and other values centre it. In the anchor cases the window's present
// left edge is added as a horizontal offset, so its position before the call matters.
void CDlgBase::PlaceByGravity() {
  if (!m_hWnd) return;
  RECT workArea{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
  const CRect work(workArea);
  const CRect owner = OwnerRect();
  CRect window;
  GetWindowRect(&window);
  const int w = window.Width(), h = window.Height();
  const bool ownerAtOrigin = owner.top == 0 && owner.left == 0;
  const CRect anchor = AnchorRect();
  switch (m_nGravity) {
    case 1:
    case 2: {
      int x = owner.left + owner.Width() / 2 - w / 2;
      // The left limit is applied last, so a window wider than the work area starts at its left
      // edge and runs over on the right. For example, an owner from 100 to 900 and a width of 300
      // give x = 100 + 400 - 150 = 350 before the limits.
      x = std::max(work.left, std::min(x, work.right - w));
      // Gravity 1 lines up the bottom edges, so the window lies over its owner; gravity 2 puts it
      // right above the owner.
      const int y = m_nGravity == 1 ? owner.bottom - h : owner.top - h;
      MoveTo(x, std::max(y, work.top));
      break;
    }
    case 3: {
      if (!m_pAnchorObject) break;
      const int x = anchor.left + window.left;
      int y = ownerAtOrigin ? (anchor.top + anchor.bottom) / 2 - h / 2 : owner.top + anchor.bottom - h / 2;
      // Here y is the top edge, so the test asks whether the window's middle lies below the work
      // area. With h = 200, y = 950 and a bottom of 1040, 1050 is too low and the window is lined
      // up with the owner's bottom edge.
      if (y + h / 2 > work.bottom) y = owner.bottom - h;
      MoveTo(x, y);
      break;
    }
    case 4: PlaceAboveAnchor(); break;
    case 5: {
      if (!m_pAnchorObject) break;
      // Right edges are lined up, apart from the window.left offset, and the window's bottom edge
      // meets the anchor's top.
      const int x = anchor.right - w + window.left;
      const int y = ownerAtOrigin ? anchor.top - h : owner.top + anchor.top - h;
      MoveTo(x, y);
      break;
    }
    case 6:
      if (m_pAnchorObject) MoveTo(anchor.left + window.left, anchor.bottom);
      break;
    case 7: CenterInWorkArea(); break;
    default: {
      // Centred on the owner, or on the work area when there is none.
      const int x = owner.left + (owner.Width() - w) / 2;
      const int y = owner.top + (owner.Height() - h) / 2;
      MoveTo(std::max(work.left, std::min(x, work.right - w)), std::max(work.top, std::min(y, work.bottom - h)));
      break;
    }
  }
}

void CDlgBase::PlaceAboveAnchor() {
  if (!m_pAnchorObject) return;
  // The anchor's rectangle as laid out; a scrolling panel's offsets are the
  // panel's to apply once panels exist.
  const CRect anchor = AnchorRect();
  CRect window;
  GetWindowRect(&window);
  const CRect owner = OwnerRect();
  // The window ends where the anchor begins: an owner top of 100, an anchor top of 250 and a
  // height of 200 give y = 150.
  MoveTo(anchor.left + window.left, owner.top + anchor.top - window.Height());
}

void CDlgBase::CenterInWorkArea() {
  RECT workArea{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
  const CRect owner = OwnerRect();
  CRect window;
  GetWindowRect(&window);
  const int h = window.Height();
  // Without an anchor the reference has the window's own top and bottom, so the centring below
  // cancels out and the window is only shifted by the owner's corner. A window at (30, 40) with
  // its owner at (200, 100) goes to (230, 140).
  CRect reference = m_pAnchorObject ? AnchorRect() : CRect(owner.left, window.top, owner.right, window.bottom);
  const int x = reference.left + window.left;
  int y = (owner.top == 0 && owner.left == 0) ? (reference.top + reference.bottom) / 2 - h / 2
                                              : owner.top + reference.top + (reference.Height() - h) / 2;
  if (y + h / 2 > workArea.bottom) y = owner.bottom - h;
  MoveTo(x + m_nCascadeOffset, y + m_nCascadeOffset);
}

// ---- showing ---------------------------------------------------------------

void CDlgBase::OnShowWindow(BOOL show, UINT) {
  DuiSystem* dui = DuiSystem::Instance();
  // A dialog over the limit is cancelled before it is registered as shown, so it takes no place
  // among the others.
  if (show && TestFuncFlag(kDlgFuncAmountLimit) && dui->GetAmountLimitCount() >= 8) {
    DuiMessageBox(nullptr, u"外開視窗數量已到達上限，請減少外開視窗數量。", u"訊息通知", 0x30, 450, 0);
    DoCancel();
    return;
  }
  if (show && TestFuncFlag(kDlgFuncAutoOffset)) {
    int shown = 0;
    for (int i = 0; i < dui->GetDuiDialogCount(); ++i)
      if (dui->IsShownAutoOffset(dui->GetSystemDialogAt(i))) ++shown;
    // The offset steps by 25 pixels and starts again after six dialogs: 5 shown give 125, 6 give
    // 0, 7 give 25. CenterInWorkArea adds it to both coordinates.
    m_nCascadeOffset = (shown % 6) * 25;
    CenterInWorkArea();
  }
  if (show) dui->RegisterShownDialog(this);
  else dui->UnregisterShownDialog(this);
}

void CDlgBase::ShowFront() {
  if (!m_strSingleMessage.IsEmpty())
    DuiMessageBox(m_pAnchorObject, m_strSingleMessage, u"訊息通知", 0x30, 450, 0);
  ShowWindow(SW_SHOWNORMAL);
  ::SetFocus(m_hWnd);
}

// ---- popups, tray and skin choice --------------------------------------------

void CDlgBase::CloseDlgPopup() {
  if (!m_pPopup && !m_hPopupWnd) return;
  // The focus control gives up its focus unless it is also the current m_pControl. The field is
  // cleared first, so code run from SetControlFocus finds no focus control.
  if (CControlBase* old = m_pFocusControl; old && old != m_pControl) {
    m_pFocusControl = nullptr;
    old->SetControlFocus(FALSE);
  }
  // The popup deletes itself with its window; only the handle is trusted.
  if (m_hPopupWnd && ::IsWindow(m_hPopupWnd)) ::SendMessageW(m_hPopupWnd, WM_CLOSE, 0, 0);
  m_pPopup = nullptr;
  m_hPopupWnd = nullptr;
}

// One popup is open at a time, so the old one is closed even when the new one then fails. On FALSE
// the caller still owns the popup it passed in.
BOOL CDlgBase::OpenDlgPopup(CDuiObject* popup, const CRect& clientRect, UINT messageId, BOOL show) {
  CloseDlgPopup();
  auto* site = dynamic_cast<IDuiPopupSite*>(popup);
  if (!site) return FALSE;
  CRect screen = clientRect;
  ClientToScreen(&screen);
  // Stored before the window exists, so code that runs during its creation already finds the
  // popup.
  m_pPopup = popup;
  if (!site->CreatePopup(m_hWnd, screen, messageId)) {
    // Without a window the popup is still its maker's to free.
    m_pPopup = nullptr;
    return FALSE;
  }
  m_hPopupWnd = site->GetPopupWindow();
  if (show && m_hPopupWnd) ::ShowWindow(m_hPopupWnd, SW_SHOW);
  return TRUE;
}

void CDlgBase::ShowSkinPopup() {
  CControlBase* button = GetBaseControl(u"button.skin");
  if (!button) return;
  // The popup comes from a registered service; with none registered the button does nothing.
  if (auto show = GetDuiControlServices().showSkinPopup) show(this, button);
}

LRESULT CDlgBase::OnSkinChoice(WPARAM kind, LPARAM lParam) {
  // The record is the receiver's from here on, whatever happens to the
  // popup that posted it.
  std::unique_ptr<DuiSkinChoice> choice(reinterpret_cast<DuiSkinChoice*>(lParam));
  DuiSystem* dui = DuiSystem::Instance();
  if (kind == kSkinChoicePicked && choice) {
    if (choice->type == 1) {
      const COLORREF rgb = choice->color;
      // The choice is 0xRRGGBB while a COLORREF keeps red in the low byte, so the ends are
      // swapped: 0x336699 becomes 0x996633. The unswapped value is what gets stored below, because
      // LoadBackgroundImage swaps it on reading.
      m_crlBack = RGB(GetBValue(rgb), GetGValue(rgb), GetRValue(rgb));
      m_bDrawImage = FALSE;
      UpdateAllControls();
      dui->SetSkinType(1, 0, choice->color, CString());
      dui->RefreshDialogBackgrounds();
    } else if (choice->type == 0) {
      CString entry;
      entry.Format(u"SKIN_PIC_%d", choice->pictureIndex);
      const CString file = dui->GetSkin(entry);
      // The picture is tried on this dialog first and stored only if it loads. It is saved as type
      // 2, a file, under the name the skin entry resolved to, and the other backgrounds are
      // refreshed after that.
      if (!file.IsEmpty() && LoadBackgroundFile(file)) {
        dui->SetSkinType(2, 0, 0, file);
        dui->RefreshDialogBackgrounds();
      }
    }
  } else if (kind == kSkinChoiceFile) {
    ChooseBackgroundFile();
  }
  return 0;
}

void CDlgBase::ChooseBackgroundFile() {
  WCHAR file[MAX_PATH] = {};
  // The filter list must end with two null characters; the second is the literal's own terminator.
  static const WCHAR kFilter[] = u"Skin picture(*.bmp;*.png;*.jpg)\0*.bmp;*.png;*.jpg\0";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = u"Open";
  ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER;
  // The chooser is modal: while it is open this dialog may go away.
  const DuiWeakRef<CDlgBase> alive(this);
  if (!::GetOpenFileNameW(&ofn) || !alive) return;
  const CString path(file);
  // The filter does not stop the user from typing another name, so the type is checked again.
  if (!IsPictureFileName(path)) return;
  UseUserPicture(path);
}

BOOL CDlgBase::UseUserPicture(const CString& path) {
  DuiSystem* dui = DuiSystem::Instance();
  CString stored = path;
  // Pictures are read only from below the program folder, and the choice
  // is stored to be read again at the next start: a picture from elsewhere
  // is copied into the user's folder first.
  if (dui->SkinFileExists(path) != 1) {
    // The copy has a fixed name and keeps the type, so Photo.PNG becomes custom_background.png.
    // CopyFileW is told to overwrite, and a later choice of the same type replaces the earlier
    // copy.
    CString type = path.Right(3);
    type.MakeLower();
    const CString folder = DuiSystem::GetExePath() + u"USER\\SKIN";
    ::SHCreateDirectoryExW(nullptr, folder, nullptr);
    stored = CString(u"USER\\SKIN\\custom_background.") + type;
    if (!::CopyFileW(path, DuiSystem::GetExePath() + stored, FALSE)) {
      DuiSystem::LogEvent(4, u"Dialog %s: the picture %s cannot be copied for use as background",
                          m_strXmlFile.GetString(), path.GetString());
      return FALSE;
    }
  }
  // The choice is stored only after it has loaded, so a picture that cannot be read is not kept
  // for the next start.
  if (!LoadBackgroundFile(stored)) return FALSE;
  dui->SetSkinType(2, 0, 0, stored);
  dui->RefreshDialogBackgrounds();
  return TRUE;
}

BOOL CDlgBase::IsPictureFileName(const CString& path) {
  if (path.GetLength() < 3) return FALSE;
  CString type = path.Right(3);
  type.MakeLower();
  // The last three characters are compared without the dot and in lower case: PNG passes, while a
  // name ending in jpeg is refused because it yields peg.
  return type == u"bmp" || type == u"jpg" || type == u"png";
}

LRESULT CDlgBase::OnTrayIcon(LPARAM mouseMessage) {
  DuiSystem* dui = DuiSystem::Instance();
  switch (static_cast<UINT>(mouseMessage)) {
    // Windows sends a button-down before a double click, so this task is queued for the first
    // click of a double click as well.
    case WM_LBUTTONDOWN: dui->AddDuiActionTask(800, 2, 0, 0, u"tray.icon", CString(), static_cast<CDuiObject*>(this)); break;
    case WM_LBUTTONDBLCLK:
      if (dui->GetConfig(u"trayDbClickMsg") == u"1") {
        dui->AddDuiActionTask(800, 1, 0, 0, u"tray.icon", CString(), static_cast<CDuiObject*>(this));
      } else {
        SetForegroundWindow();
        // The dialog may be minimised or hidden by HideToTray; showing it normally brings it back
        // from either state.
        ShowWindow(SW_SHOWNORMAL);
        ShowWindow(SW_SHOW);
        UpdateWindow();
        BringWindowToTop();
      }
      break;
    case WM_RBUTTONDOWN:
      if (auto show = GetDuiControlServices().showTrayMenu)
        show(this, m_strTrayMenu.IsEmpty() ? CString(u"menu_tray") : m_strTrayMenu, m_pTrayHandler);
      break;
    default: break;
  }
  return 0;
}
