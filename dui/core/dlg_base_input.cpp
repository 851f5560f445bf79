// How the skinned dialog turns the window's mouse, wheel, keyboard and drop
// messages into calls on its controls: which control gets the mouse, which
// has the keyboard focus, Tab order, dragging the window itself, control
// drags that end in a drop, dropped files and the dialog's one tooltip.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_text_input.h"
#include "dui/core/tab_stop.h"
#include "platform/base/files.h"
#include "platform/user/user.h"

namespace {

// The OR of the virtual-key codes of the modifiers held (Shift 0x10, Ctrl
// 0x11, Alt 0x12), as the controls' key operations expect it.
UINT ModifierCode() {
  UINT code = 0;
  if (::GetKeyState(VK_SHIFT) < 0) code |= VK_SHIFT;
  if (::GetKeyState(VK_CONTROL) < 0) code |= VK_CONTROL;
  if (::GetKeyState(VK_MENU) < 0) code |= VK_MENU;
  return code;
}

// Whether a control takes a press at `point`: a shown, responsive control
// there that is not only a panel of others (a panel's own ground on the
// title bar is title bar).
bool TakesTitleBarPress(CControlBase* control, CPoint point) {
  if (!control || !control->GetVisible() || !control->GetResponse() || !control->GetRect().PtInRect(point))
    return false;
  if (!control->MatchClassName(u"div")) return true;
  for (CControlBase* child : control->GetControls())
    if (TakesTitleBarPress(child, point)) return true;
  return false;
}

}  // namespace

void CDlgBase::CallDialogHandlers(UINT msg) {
  DuiSystem::Instance()->CallDuiHandler(GetID(), GetName(), msg, 0, 0);
}

BOOL CDlgBase::MouseControlAccepts(CPoint point) {
  CControlBase* control = m_pControl;
  return control && control->GetVisible() && control->GetResponse() && control->PtInControl(point) &&
         control->IsMouseTarget(0, point);
}

void CDlgBase::RefreshHover() {
  // Only while the pointer is known to be over the window: once it left
  // (or the window was minimised) the cursor position is where it was last
  // seen here, and a window restored or laid out anew would hover the
  // control there (the minimise button) with the pointer elsewhere.
  if (!m_hWnd || !::IsWindow(m_hWnd) || !m_bTracking) return;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  OnMouseMove(0, CPoint(cursor));
}

// The dialog gives up its hover when another window takes the activation
// and tracks the pointer again at the next move. A press that comes first
// (the second press of a double click whose first click opened a window,
// which re-activates this one) is meant for the control under it, as after
// a move there, with no button held.
void CDlgBase::FindControlUnderPress(UINT flags, CPoint point) {
  if (!m_bTracking) OnMouseMove(flags & ~static_cast<UINT>(MK_LBUTTON | MK_RBUTTON | MK_MBUTTON), point);
}

void CDlgBase::SetFocusControl(CControlBase* control) {
  if (control == m_pFocusControl) return;
  CControlBase* old = m_pFocusControl;
  m_pFocusControl = control;
  if (old) old->SetControlFocus(FALSE);
  if (control && m_pFocusControl == control) control->SetControlFocus(TRUE);
}

void CDlgBase::LoseFocusUnlessMouseControl() {
  if (m_pFocusControl && m_pFocusControl != m_pControl) {
    CControlBase* old = m_pFocusControl;
    m_pFocusControl = nullptr;
    old->SetControlFocus(FALSE);
  }
}

void CDlgBase::SetControlRect(CControlBase* control, const CRect& rect) {
  if (!control) return;
  control->SetRect(rect);
  RefreshHover();
}

void CDlgBase::SetControlRect(UINT id, const CRect& rect) { SetControlRect(FindControlById(id), rect); }

void CDlgBase::SetControlVisible(CControlBase* control, BOOL visible) {
  if (!control) return;
  control->SetVisible(visible);
  RefreshHover();
}

void CDlgBase::SetControlVisible(UINT id, BOOL visible) { SetControlVisible(FindControlById(id), visible); }

void CDlgBase::SetControlDisable(CControlBase* control, BOOL disable) {
  if (!control) return;
  control->SetDisable(disable);
  RefreshHover();
}

void CDlgBase::SetControlDisable(UINT id, BOOL disable) { SetControlDisable(FindControlById(id), disable); }

LRESULT CDlgBase::OnBodyControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  for (CControlBase* control : m_vecControl) {
    if (control->GetID() == id) {
      control->HandleControlMessage(id, msg, wParam, lParam);
      break;
    }
  }
  return 0;
}

// ---- mouse -----------------------------------------------------------------

LRESULT CDlgBase::OnMouseMove(UINT flags, CPoint point) {
  if (!m_bTracking) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = m_hWnd;
    track.dwHoverTime = 1;
    m_bTracking = ::TrackMouseEvent(&track);
  }

  if (m_windowDrag.active) {
    CPoint screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    CPoint topLeft;
    if (m_windowDrag.TargetFor(screen, topLeft))
      ::SetWindowPos(m_hWnd, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return CDialog::WindowProc(WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y));
  }

  if (CControlBase* mouse = m_pControl;
      mouse && m_bTracking && ((mouse->PtInControl(point) && mouse->IsMouseTarget(flags, point)) || m_bIsLButtonDown))
    mouse->OnMouseMove(flags, point);

  if (m_controlDrag.Track(point)) {
    for (const DuiWeakRef<CControlBase>& ref : DuiWeakSnapshot(m_vecControl)) {
      CControlBase* control = ref;
      if (!control || control->GetName() != u"layout_full") continue;
      if (m_controlDrag.NoticeDue() && control->PtInControl(point)) {
        m_controlDrag.NoticeSent();
        DuiSystem::Instance()->CallDuiHandler(0, u"visibleRect", 0, 0, 0);
        if (!ref) continue;
        control->UpdateControl(TRUE);
      }
      control->TrackHoverChild(flags, point);
    }
  }

  if (m_bIsLButtonDown) {
    if (CControlBase* capture = m_pCaptureControl) capture->OnMouseMove(flags, point);
    return 0;
  }

  if (!m_bTracking) {
    m_pControl = nullptr;
    return 0;
  }
  // A control's mouse handler may delete controls, its own or others: walk
  // weak copies of the lists; what went away reads null.
  DuiWeakRef<CControlBase> hit;
  for (const DuiWeakRef<CControlBase>& ref : DuiWeakSnapshot(m_vecBaseControl)) {
    if (CControlBase* control = ref) {
      control->OnMouseMove(flags, point);
      if (ref && control->PtInControl(point) && control->GetResponse()) hit = ref;
    }
  }
  const bool baseMatched = hit.Get() != nullptr;
  for (const DuiWeakRef<CControlBase>& ref : DuiWeakSnapshot(m_vecControl)) {
    if (CControlBase* control = ref) {
      control->OnMouseMove(flags, point);
      if (!baseMatched && ref && control->PtInControl(point) && control->GetResponse()) hit = ref;
    }
  }
  m_pControl = hit;
  return 0;
}

LRESULT CDlgBase::OnMouseLeave() {
  m_bTracking = FALSE;
  if (!m_bIsLButtonDown && m_pControl) {
    CControlBase* control = m_pControl;
    m_pControl = nullptr;
    control->OnMouseMove(0, CPoint(-1, -1));
  }
  return 0;
}

LRESULT CDlgBase::OnLButtonDown(UINT flags, CPoint point) {
  FindControlUnderPress(flags, point);
  if (m_bActivate) ::SetFocus(m_hWnd);
  m_bIsLButtonDblClk = FALSE;
  LoseFocusUnlessMouseControl();

  if (MouseControlAccepts(point)) {
    m_bIsLButtonDown = TRUE;
    // The focus change may delete the control.
    const DuiWeakRef<CControlBase> ref = m_pControl;
    SetFocusControl(ref);
    CControlBase* control = ref;
    const BOOL result = control ? control->OnLButtonDown(flags, point) : FALSE;
    if (::GetCapture() != m_hWnd) {
      ::SetCapture(m_hWnd);
      return 0;
    }
    if (result) return CDialog::WindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
  }
  if (m_bWndDrag) {
    CPoint screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    if (m_bActivate) {
      ::PostMessageW(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    } else {
      ::SetCapture(m_hWnd);
      CRect window;
      GetWindowRect(&window);
      m_windowDrag.Start(screen, window.TopLeft());
    }
  }
  return CDialog::WindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CDlgBase::OnLButtonUp(UINT flags, CPoint point) {
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_bIsLButtonDown = FALSE;
  if (CControlBase* control = m_pControl) {
    if (control->GetVisible() && control->GetResponse()) {
      control->OnLButtonUp(flags, point);
      // The control's handler may have deleted it or ended the dialog.
      if (m_pControl == control && !control->GetRect().PtInRect(point)) m_pControl = nullptr;
    } else {
      m_pControl = nullptr;
    }
  }
  if (m_pCaptureControl) {
    CControlBase* capture = m_pCaptureControl;
    m_pCaptureControl = nullptr;
    capture->OnLButtonUp(flags, point);
  }
  m_bIsLButtonDblClk = FALSE;
  return CDialog::WindowProc(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CDlgBase::OnLButtonDblClk(UINT flags, CPoint point) {
  FindControlUnderPress(flags, point);
  m_bIsLButtonDblClk = TRUE;
  // A button on the title bar takes its double click as two clicks; only
  // the bar's ground maximises. The control is looked up by the point: the
  // first click may have opened a window that took the hover away.
  bool onControl = false;
  for (const std::vector<CControlBase*>* list : {&m_vecBaseControl, &m_vecControl})
    for (CControlBase* control : *list) onControl = onControl || TakesTitleBarPress(control, point);
  if (CControlBase* control = m_pControl) {
    if (control->GetVisible() && control->GetResponse()) {
      // The second press of a double click is a press like the first: the
      // pressed control keeps the mouse and the window the capture until the
      // release, so a release after leaving the control still reaches it.
      // The focus stays where the first press put it (a control inside a
      // container, which a double click does not move).
      const bool pressed = MouseControlAccepts(point);
      if (pressed) m_bIsLButtonDown = TRUE;
      control->OnLButtonDblClk(flags, point);
      if (m_pControl == control && !control->GetRect().PtInRect(point)) m_pControl = nullptr;
      if (pressed && ::GetCapture() != m_hWnd) ::SetCapture(m_hWnd);
    } else {
      m_pControl = nullptr;
    }
  }
  CControlBase* caption = GetBaseControl(u"win.caption");
  if (!caption) caption = FindBaseControlById(DUI_ID_CAPTION);
  if (caption && caption->GetRect().PtInRect(point) && !onControl) {
    CPoint screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    ::PostMessageW(m_hWnd, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  }
  return CDialog::WindowProc(WM_LBUTTONDBLCLK, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CDlgBase::OnRButtonDown(UINT flags, CPoint point) {
  FindControlUnderPress(flags, point);
  LoseFocusUnlessMouseControl();
  m_bIsRButtonDblClk = FALSE;
  if (MouseControlAccepts(point)) {
    m_bIsRButtonDown = TRUE;
    const DuiWeakRef<CControlBase> ref = m_pControl;
    SetFocusControl(ref);
    if (CControlBase* control = ref) control->OnRButtonDown(flags, point);
  }
  return CDialog::WindowProc(WM_RBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CDlgBase::OnRButtonUp(UINT flags, CPoint point) {
  m_bIsRButtonDown = FALSE;
  if (CControlBase* control = m_pControl) {
    if (control->GetVisible() && control->GetResponse()) {
      control->OnRButtonUp(flags, point);
      if (m_pControl == control && !control->GetRect().PtInRect(point)) m_pControl = nullptr;
    } else {
      m_pControl = nullptr;
    }
  }
  m_bIsRButtonDblClk = FALSE;
  return CDialog::WindowProc(WM_RBUTTONUP, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CDlgBase::OnRButtonDblClk(UINT flags, CPoint point) {
  FindControlUnderPress(flags, point);
  m_bIsRButtonDblClk = TRUE;
  if (CControlBase* control = m_pControl; control && control->GetVisible() && control->GetResponse()) {
    control->OnRButtonDblClk(flags, point);
    if (m_pControl == control && control->GetRect().PtInRect(point))
      return CDialog::WindowProc(WM_RBUTTONDBLCLK, flags, MAKELPARAM(point.x, point.y));
  }
  m_pControl = nullptr;
  return CDialog::WindowProc(WM_RBUTTONDBLCLK, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CDlgBase::OnMouseWheel(UINT flags, short delta, CPoint screen) {
  CPoint point = screen;
  ::ScreenToClient(m_hWnd, &point);
  // The direction is the sign of the delta, so a partial notch upwards is
  // not reported as a step down.
  const int steps = delta / WHEEL_DELTA;
  const BOOL down = delta < 0;
  const int count = std::abs(steps);
  if (CControlBase* mouse = m_pControl; mouse && mouse->OnScroll(TRUE, down, point, count)) return 1;
  (void)flags;
  BOOL handled = FALSE;
  for (CControlBase* control : DuiWeakSnapshot(m_vecBaseControl)) {
    if (control && control->OnScroll(TRUE, down, point, count)) {
      handled = TRUE;
      break;
    }
  }
  for (CControlBase* control : DuiWeakSnapshot(m_vecControl)) {
    if (control && control->OnScroll(TRUE, down, point, count)) {
      handled = TRUE;
      break;
    }
  }
  return handled;
}

LRESULT CDlgBase::OnCaptureChanged() {
  m_windowDrag.End();
  if (m_controlDrag.InProgress()) {
    // A drag that saved no cursor leaves the cursor alone.
    if (HCURSOR cursor = m_controlDrag.GetCursor()) ::SetCursor(cursor);
    EndDragControl();
  }
  return CDialog::WindowProc(WM_CAPTURECHANGED, 0, 0);
}

// ---- keys ------------------------------------------------------------------

CControlBase* CDlgBase::FindTabControl(bool forward) {
  std::vector<CControlBase*> controls = m_vecControl;
  if (!forward) std::reverse(controls.begin(), controls.end());
  bool passed = false;
  for (CControlBase* control : controls) {
    if (passed && DuiIsTabCandidate(control)) return control;
    if (control == m_pFocusControl) passed = true;
  }
  for (CControlBase* control : controls) {
    if (!m_pControl) m_pControl = control;
    if ((passed || !m_pFocusControl) && DuiIsTabCandidate(control)) return control;
    if (control == m_pControl) {
      CControlBase* inner = forward ? control->GetNextTabStop(m_pFocusControl) : control->GetPrevTabStop(m_pFocusControl);
      if (inner) return inner;
    }
  }
  return nullptr;
}

CControlBase* CDlgBase::GetNextTabControl() { return FindTabControl(true); }
CControlBase* CDlgBase::GetPrevTabControl() { return FindTabControl(false); }

LRESULT CDlgBase::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  (void)repeat;
  (void)flags;
  const UINT modifier = ModifierCode();
  if (key == VK_TAB && (modifier == 0 || modifier == VK_SHIFT) && MoveTabFocus(modifier == 0)) return 1;
  // The keys that press a button go to the focused one first: an edit that
  // does not have the focus would take Enter as its own.
  if ((key == VK_SPACE || key == VK_RETURN) && modifier == 0 && PressFocusedButton(key)) return 1;
  if (CControlBase* mouse = m_pControl; mouse && mouse->OnKeyDown(key, 1, modifier)) return 1;
  for (auto* list : {&m_vecBaseControl, &m_vecControl}) {
    for (CControlBase* control : DuiWeakSnapshot(*list))
      if (control && control->OnKeyDown(key, 1, modifier)) return 1;
  }
  return 0;
}

LRESULT CDlgBase::OnKeyUp(UINT key, UINT repeat, UINT flags) {
  (void)repeat;
  if (CControlBase* mouse = m_pControl; mouse && mouse->OnKeyUp(key, 1, flags)) return 1;
  for (auto* list : {&m_vecBaseControl, &m_vecControl}) {
    for (CControlBase* control : DuiWeakSnapshot(*list))
      if (control && control->OnKeyUp(key, 1, flags)) return 1;
  }
  return 0;
}

namespace {

// A shown, enabled control of the list (at any depth) whose shortcut is
// Escape without a modifier.
CControlBase* FindEscapeShortcut(const std::vector<CControlBase*>& controls) {
  for (CControlBase* control : controls) {
    if (!control || !control->GetVisible() || control->GetDisable()) continue;
    if (control->GetShortcutKey() == VK_ESCAPE && control->GetShortcutFlag() == 0) return control;
    if (CControlBase* inner = FindEscapeShortcut(control->GetControls())) return inner;
  }
  return nullptr;
}

}  // namespace

CControlBase* CDlgBase::GetCloseButton() {
  CControlBase* close = GetBaseControl(u"button.close");
  if (!close) close = FindBaseControlById(DUI_ID_BUTTON_CLOSE);
  return close && close->GetVisible() && !close->GetDisable() ? close : nullptr;
}

CControlBase* CDlgBase::GetEscapeControl() {
  CControlBase* leave = FindEscapeShortcut(m_vecBaseControl);
  return leave ? leave : FindEscapeShortcut(m_vecControl);
}

BOOL CDlgBase::LeavingAsks() {
  CControlBase* close = GetCloseButton();
  return close && close->GetAction() == u"close-check-window";
}

BOOL CDlgBase::PreTranslateMessage(MSG* msg) {
  if (!msg || !m_hWnd) return FALSE;
  // The message loop offers a message to its own window and then to each
  // parent up to the top-level one: the dialog sees what goes to itself and
  // to the native windows it hosts (edits, pickers, views) alike.
  if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return CDialog::PreTranslateMessage(msg);
  // Escape leaves the way the dialog's own leave button does, never through
  // the dialog manager's cancel, which would end the dialog without the
  // question that button asks: a control that names Escape as its shortcut
  // takes it, else the title bar's close button (unless the native window
  // the key is for wants it).
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && ModifierCode() == 0) {
    if (CControlBase* leave = GetEscapeControl()) {
      leave->OnKeyDown(VK_ESCAPE, 1, 0);
      return TRUE;
    }
    // (A multi-line edit asks for every key, Enter and Escape with them.)
    if (CControlBase* close = WindowWantsKey(*msg, DLGC_WANTALLKEYS) ? nullptr : GetCloseButton()) {
      close->SendMessage(CTRL_MSG_BUTTON_UP, 0, 0);
      return TRUE;
    }
  }
  // Tab moves the focus in the dialog's own order from the focus control's
  // own window too (an edit's), unless that window wants the key itself (a
  // multi-line edit).
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && msg->hwnd != m_hWnd &&
      msg->hwnd == FocusControlWindow()) {
    const UINT modifier = ModifierCode();
    if ((modifier == 0 || modifier == VK_SHIFT) && !WindowWantsKey(*msg, DLGC_WANTTAB | DLGC_WANTALLKEYS) &&
        MoveTabFocus(modifier == 0))
      return TRUE;
  }
  // Nor does Enter end a dialog whose leaving asks first (the dialog
  // manager's OK): the key goes to the window and the controls, and does
  // nothing when none takes it.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && LeavingAsks()) return FALSE;
  // Elsewhere a focused button takes Enter before the dialog manager's OK.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && msg->hwnd == m_hWnd && ModifierCode() == 0 &&
      PressFocusedButton(VK_RETURN))
    return TRUE;
  if (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP)
    m_tooltip.RelayEvent(*msg);
  if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN) {
    const DuiWeakRef<CDlgBase> alive(this);
    CallDialogHandlers(msg->message == WM_LBUTTONDOWN ? MSG_DIALOG_LBUTTON : MSG_DIALOG_RBUTTON);
    // A handler that closed the dialog took the press with it: it goes to
    // no window of the dialog, and nothing here touches the dialog again.
    if (!alive) return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

// ---- dropped files ---------------------------------------------------------

void CDlgBase::PreSubclassWindow() {
  if (DuiSystem::Instance()->GetConfig(u"enableDragFile") != u"0") DragAcceptFiles(TRUE);
}

LRESULT CDlgBase::OnDropFiles(HDROP drop) {
  if (!drop) return 0;
  const CString mode = DuiSystem::Instance()->GetConfig(u"enableDragFile");
  POINT where{};
  const BOOL inClient = ::DragQueryPoint(drop, &where);
  const bool toControl = inClient && m_pControl != nullptr;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
    CString path;
    ::DragQueryFileW(drop, i, path.GetBuffer(static_cast<int>(length) + 1), length + 1);
    path.ReleaseBuffer();
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    CControlBase* mouse = m_pControl;
    if (mode != u"2" && toControl && mouse && mouse->OnDropFile(CPoint(where), path)) continue;
    if (mode != u"1" && IsPictureFileName(path)) {
      UseUserPicture(path);
      break;
    }
  }
  ::DragFinish(drop);
  return 0;
}

// ---- control drag ----------------------------------------------------------

void CDlgBase::StartDragControl(CControlBase* control, const CString& dialog, const CString& text1,
                                const CString& text2, const CString& text3) {
  m_controlDrag.Start(control, dialog, text1, text2, text3);
  if (control) ::SetCapture(m_hWnd);
}

void CDlgBase::EndDragControl() {
  // The drop and the dialog it may open run handlers; work on copies.
  const CPoint last = m_controlDrag.GetLastPoint();
  const CString dialog = m_controlDrag.GetDialog();
  const CString text1 = m_controlDrag.GetText1();
  const CString text2 = m_controlDrag.GetText2();
  if (m_controlDrag.IsMoving() && !DropOnControlAtPoint(last.x, last.y, text1, text2) && !dialog.IsEmpty())
    DuiSystem::Instance()->ShowDuiDialog(dialog, static_cast<CDuiObject*>(this), CString(), FALSE, 999);
  m_controlDrag.Reset();
  for (const DuiWeakRef<CControlBase>& ref : DuiWeakSnapshot(m_vecControl)) {
    if (CControlBase* control = ref) control->NotifyShowWindows();
    if (CControlBase* control = ref) control->UpdateControl(TRUE);
  }
}

int CDlgBase::DropOnControlAtPoint(int x, int y, const CString& text1, const CString& text2) {
  const CPoint point(x, y);
  for (CControlBase* control : m_vecControl) {
    if (control->MatchClassName(u"rect") || !control->PtInControl(point)) continue;
    if (control->GetPanelContainer()) return control->LoadXmlFile(text1, text2);
    return control->LoadXmlFileAtPoint(point, text1, text2);
  }
  return 0;
}

// ---- tooltip ---------------------------------------------------------------

void CDlgBase::SetTooltip(CControlBase* control, const CString& text, const CRect& rect, BOOL useControlWidth,
                          int width) {
  m_tooltip.Show(control, text, rect, useControlWidth, width);
}

void CDlgBase::ClearTooltip() { m_tooltip.Clear(); }

void CDlgBase::DelControlTooltip(CControlBase*) { m_tooltip.Clear(); }

// ---- input method ------------------------------------------------------------

BOOL CDlgBase::HandImeResultToFocus(LPARAM parts) {
  if (!(parts & GCS_RESULTSTR)) return FALSE;
  CControlBase* focus = m_pFocusControl;
  auto* target = dynamic_cast<IDuiTextInput*>(focus);
  if (!target) return FALSE;
  HIMC context = ::ImmGetContext(m_hWnd);
  if (!context) return FALSE;
  const LONG bytes = ::ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
  std::u16string text(bytes > 0 ? static_cast<size_t>(bytes) / sizeof(char16_t) : 0, u'\0');
  if (!text.empty())
    ::ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(), static_cast<DWORD>(text.size() * sizeof(char16_t)));
  ::ImmReleaseContext(m_hWnd, context);
  return !text.empty() && target->OnTextInput(CString(text.c_str()));
}
