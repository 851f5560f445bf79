// How the skinned dialog turns the window's mouse, wheel, keyboard and drop
// messages into calls on its controls: which control gets the mouse, which
// has the keyboard focus, Tab order, dragging the window itself, control
// drags that end in a drop, dropped files and the dialog's one tooltip.
#include <algorithm>
#include <cstdlib>

#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "platform/base/files.h"
#include "platform/user/user.h"

namespace {

bool StillListed(const std::vector<CControlBase*>& list, const CControlBase* control) {
  return std::find(list.begin(), list.end(), control) != list.end();
}

bool EndsWithPictureType(const CString& path) {
  if (path.GetLength() < 3) return false;
  CString type = path.Right(3);
  type.MakeLower();
  return type == u"bmp" || type == u"jpg" || type == u"png";
}

// The OR of the virtual-key codes of the modifiers held (Shift 0x10, Ctrl
// 0x11, Alt 0x12), as the controls' key operations expect it.
UINT ModifierCode() {
  UINT code = 0;
  if (::GetKeyState(VK_SHIFT) < 0) code |= VK_SHIFT;
  if (::GetKeyState(VK_CONTROL) < 0) code |= VK_CONTROL;
  if (::GetKeyState(VK_MENU) < 0) code |= VK_MENU;
  return code;
}

bool IsTabCandidate(CControlBase* control) {
  return control && control->IsControlVisible() && !control->GetDisable() && control->GetTabStop();
}

}  // namespace

void CDlgBase::CallDialogHandlers(UINT msg) {
  DuiSystem::Instance()->CallDuiHandler(GetID(), GetName(), msg, 0, 0);
}

BOOL CDlgBase::MouseControlAccepts(CPoint point) {
  return m_pControl && m_pControl->GetVisible() && m_pControl->GetResponse() && m_pControl->PtInControl(point) &&
         m_pControl->IsMouseTarget(0, point);
}

void CDlgBase::RefreshHover() {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(m_hWnd, &cursor);
  OnMouseMove(0, CPoint(cursor));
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

  if (m_bWindowDrag) {
    CPoint screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    if (std::abs(screen.x - m_ptWindowDragPress.x) > 5 || std::abs(screen.y - m_ptWindowDragPress.y) > 5) {
      ::SetWindowPos(m_hWnd, nullptr, m_ptWindowDragOrigin.x + screen.x - m_ptWindowDragPress.x,
                     m_ptWindowDragOrigin.y + screen.y - m_ptWindowDragPress.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return CDialog::WindowProc(WM_MOUSEMOVE, flags, MAKELPARAM(point.x, point.y));
  }

  if (m_pControl && m_bTracking &&
      ((m_pControl->PtInControl(point) && m_pControl->IsMouseTarget(flags, point)) || m_bIsLButtonDown))
    m_pControl->OnMouseMove(flags, point);

  if (m_bDragArmed) {
    const int dx = point.x - m_ptDragStart.x;
    const int dy = point.y - m_ptDragStart.y;
    if (std::abs(dx) > 3 || std::abs(dy) > 3) {
      m_bDragMoving = TRUE;
      m_bDragArmed = FALSE;
      m_bDragNoticePending = TRUE;
    }
  }
  if (m_bDragMoving) {
    m_ptDragLast = point;
    const std::vector<CControlBase*> controls = m_vecControl;
    for (CControlBase* control : controls) {
      if (!StillListed(m_vecControl, control) || control->GetName() != u"layout_full") continue;
      if (m_bDragNoticePending && control->PtInControl(point)) {
        DuiSystem::Instance()->CallDuiHandler(0, u"visibleRect", 0, 0, 0);
        control->UpdateControl(TRUE);
        m_bDragNoticePending = FALSE;
      }
      control->TrackHoverChild(flags, point);
    }
  } else {
    m_ptDragLast = CPoint(-1, -1);
  }

  if (m_bIsLButtonDown) {
    if (m_pCaptureControl) m_pCaptureControl->OnMouseMove(flags, point);
    return 0;
  }

  if (!m_bTracking) {
    m_pControl = nullptr;
    return 0;
  }
  CControlBase* hit = nullptr;
  // A control's mouse handler may change the lists or delete controls, its
  // own or others: walk copies and skip what is no longer listed.
  const std::vector<CControlBase*> base = m_vecBaseControl;
  for (CControlBase* control : base) {
    if (!StillListed(m_vecBaseControl, control)) continue;
    control->OnMouseMove(flags, point);
    if (StillListed(m_vecBaseControl, control) && control->PtInControl(point) && control->GetResponse())
      hit = control;
  }
  const bool baseMatched = hit != nullptr;
  const std::vector<CControlBase*> body = m_vecControl;
  for (CControlBase* control : body) {
    if (!StillListed(m_vecControl, control)) continue;
    control->OnMouseMove(flags, point);
    if (!baseMatched && StillListed(m_vecControl, control) && control->PtInControl(point) &&
        control->GetResponse())
      hit = control;
  }
  // The hit may have gone with a later control's handler.
  if (hit && !StillListed(m_vecBaseControl, hit) && !StillListed(m_vecControl, hit)) hit = nullptr;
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
  if (m_bActivate) ::SetFocus(m_hWnd);
  m_bIsLButtonDblClk = FALSE;
  LoseFocusUnlessMouseControl();

  if (MouseControlAccepts(point)) {
    m_bIsLButtonDown = TRUE;
    CControlBase* control = m_pControl;
    SetFocusControl(control);
    const BOOL result = control->OnLButtonDown(flags, point);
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
      m_bWindowDrag = TRUE;
      m_ptWindowDragPress = screen;
      CRect window;
      GetWindowRect(&window);
      m_ptWindowDragOrigin = window.TopLeft();
    }
  }
  return CDialog::WindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CDlgBase::OnLButtonUp(UINT flags, CPoint point) {
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  m_bIsLButtonDown = FALSE;
  if (m_pControl) {
    CControlBase* control = m_pControl;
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
  m_bIsLButtonDblClk = TRUE;
  if (m_pControl) {
    CControlBase* control = m_pControl;
    if (control->GetVisible() && control->GetResponse()) {
      control->OnLButtonDblClk(flags, point);
      if (m_pControl == control && !control->GetRect().PtInRect(point)) m_pControl = nullptr;
    } else {
      m_pControl = nullptr;
    }
  }
  CControlBase* caption = GetBaseControl(u"win.caption");
  if (!caption) caption = FindBaseControlById(DUI_ID_CAPTION);
  if (caption && caption->GetRect().PtInRect(point)) {
    CPoint screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    ::PostMessageW(m_hWnd, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  }
  return CDialog::WindowProc(WM_LBUTTONDBLCLK, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CDlgBase::OnRButtonDown(UINT flags, CPoint point) {
  LoseFocusUnlessMouseControl();
  m_bIsRButtonDblClk = FALSE;
  if (MouseControlAccepts(point)) {
    m_bIsRButtonDown = TRUE;
    CControlBase* control = m_pControl;
    SetFocusControl(control);
    control->OnRButtonDown(flags, point);
  }
  return CDialog::WindowProc(WM_RBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

LRESULT CDlgBase::OnRButtonUp(UINT flags, CPoint point) {
  m_bIsRButtonDown = FALSE;
  if (m_pControl) {
    CControlBase* control = m_pControl;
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
  m_bIsRButtonDblClk = TRUE;
  if (m_pControl && m_pControl->GetVisible() && m_pControl->GetResponse()) {
    CControlBase* control = m_pControl;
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
  if (m_pControl && m_pControl->OnScroll(TRUE, down, point, count)) return 1;
  (void)flags;
  BOOL handled = FALSE;
  const std::vector<CControlBase*> base = m_vecBaseControl;
  for (CControlBase* control : base) {
    if (control->OnScroll(TRUE, down, point, count)) {
      handled = TRUE;
      break;
    }
  }
  const std::vector<CControlBase*> body = m_vecControl;
  for (CControlBase* control : body) {
    if (control->OnScroll(TRUE, down, point, count)) {
      handled = TRUE;
      break;
    }
  }
  return handled;
}

LRESULT CDlgBase::OnCaptureChanged() {
  m_bWindowDrag = FALSE;
  m_ptWindowDragPress = m_ptWindowDragOrigin = CPoint(-1, -1);
  if ((m_bDragArmed || m_bDragMoving) && m_pDragControl) {
    // A drag that saved no cursor leaves the cursor alone.
    if (m_hDragCursor) ::SetCursor(m_hDragCursor);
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
    if (passed && IsTabCandidate(control)) return control;
    if (control == m_pFocusControl) passed = true;
  }
  for (CControlBase* control : controls) {
    if (!m_pControl) m_pControl = control;
    if ((passed || !m_pFocusControl) && IsTabCandidate(control)) return control;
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
  if (key == VK_TAB && (modifier == 0 || modifier == VK_SHIFT)) {
    CControlBase* next = modifier == 0 ? GetNextTabControl() : GetPrevTabControl();
    if (next != m_pFocusControl) {
      SetFocusControl(next);
      return 1;
    }
  }
  if (m_pControl && m_pControl->OnKeyDown(key, 1, modifier)) return 1;
  for (auto* list : {&m_vecBaseControl, &m_vecControl}) {
    const std::vector<CControlBase*> controls = *list;
    for (CControlBase* control : controls)
      if (control->OnKeyDown(key, 1, modifier)) return 1;
  }
  return 0;
}

LRESULT CDlgBase::OnKeyUp(UINT key, UINT repeat, UINT flags) {
  (void)repeat;
  if (m_pControl && m_pControl->OnKeyUp(key, 1, flags)) return 1;
  for (auto* list : {&m_vecBaseControl, &m_vecControl}) {
    const std::vector<CControlBase*> controls = *list;
    for (CControlBase* control : controls)
      if (control->OnKeyUp(key, 1, flags)) return 1;
  }
  return 0;
}

BOOL CDlgBase::PreTranslateMessage(MSG* msg) {
  if (!msg) return FALSE;
  if (msg->hwnd == m_hWnd) {
    if (msg->message == WM_LBUTTONDOWN) CallDialogHandlers(MSG_DIALOG_LBUTTON);
    else if (msg->message == WM_RBUTTONDOWN) CallDialogHandlers(MSG_DIALOG_RBUTTON);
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
    if (mode != u"2" && toControl && m_pControl && m_pControl->OnDropFile(CPoint(where), path)) continue;
    if (mode != u"1" && EndsWithPictureType(path)) {
      if (LoadBackgroundFile(path)) {
        DuiSystem* dui = DuiSystem::Instance();
        dui->SetSkinType(2, 0, 0, path);
        dui->RefreshDialogBackgrounds();
      }
      break;
    }
  }
  ::DragFinish(drop);
  return 0;
}

// ---- control drag ----------------------------------------------------------

void CDlgBase::StartDragControl(CControlBase* control, const CString& dialog, const CString& text1,
                                const CString& text2, const CString& text3) {
  m_pDragControl = control;
  m_bDragArmed = control != nullptr;
  m_bDragMoving = FALSE;
  m_strDragDialog = dialog;
  m_strDragText1 = text1;
  m_strDragText2 = text2;
  m_strDragText3 = text3;
  if (control) ::SetCapture(m_hWnd);
}

void CDlgBase::EndDragControl() {
  if (m_bDragMoving && !DropOnControlAtPoint(m_ptDragLast.x, m_ptDragLast.y, m_strDragText1, m_strDragText2) &&
      !m_strDragDialog.IsEmpty())
    DuiSystem::Instance()->ShowDuiDialog(m_strDragDialog, static_cast<CDuiObject*>(this), CString(), FALSE, 999);
  m_bDragMoving = m_bDragArmed = FALSE;
  m_pDragControl = nullptr;
  m_strDragDialog.Empty();
  m_strDragText1.Empty();
  m_strDragText2.Empty();
  m_strDragText3.Empty();
  m_hDragCursor = nullptr;
  const std::vector<CControlBase*> controls = m_vecControl;
  for (CControlBase* control : controls) {
    control->NotifyShowWindows();
    control->UpdateControl(TRUE);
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
  ClearTooltip();
  if (text.IsEmpty()) return;
  m_nTooltipMaxWidth = 0;
  if (useControlWidth && control) m_nTooltipMaxWidth = control->GetRect().Width();
  if (width > 0) m_nTooltipMaxWidth = width;
  m_strTooltipText = text;
  m_rcTooltip = rect;
  m_bTooltipActive = TRUE;
  m_pTooltipOwner = control;
  m_nTooltipCtrlID = control ? static_cast<int>(control->GetID()) : 0;
}

void CDlgBase::ClearTooltip() {
  m_strTooltipText.Empty();
  m_rcTooltip.SetRectEmpty();
  m_bTooltipActive = FALSE;
}

void CDlgBase::DelControlTooltip(CControlBase*) { ClearTooltip(); }
