// The keyboard's way into a skinned dialog: which control has it when the
// dialog opens ("focus-field") and when the dialog comes back from another
// window, the Tab step that keeps the keyboard with the focus, and Space and
// Enter for a focused button. The key routing that uses them is in
// dlg_base_input.cpp.
#include "dui/core/dlg_base.h"
#include "dui/core/dui_text_input.h"
#include "dui/core/tab_stop.h"
#include "platform/user/user.h"

namespace {

// A control the user types into: the framework's text field and those made
// from it answer to "edit"; a control that draws its own text takes it
// whole.
bool IsTypedField(CControlBase* control) {
  return control->MatchClassName(u"edit") || dynamic_cast<IDuiTextInput*>(control) != nullptr;
}

// The first typed field that Tab may stop at, in the dialog's order (each
// control before the controls inside it).
CControlBase* FirstTypedField(const std::vector<CControlBase*>& controls) {
  for (CControlBase* control : controls) {
    if (!control || !control->IsControlVisible()) continue;
    if (DuiIsTabCandidate(control) && IsTypedField(control)) return control;
    if (CControlBase* inner = FirstTypedField(control->GetControls())) return inner;
  }
  return nullptr;
}

}  // namespace

BOOL CDlgBase::WindowWantsKey(const MSG& msg, LRESULT codes) {
  if (msg.hwnd == m_hWnd) return FALSE;
  return (::SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) & codes) != 0;
}

HWND CDlgBase::FocusControlWindow() {
  CControlBase* focus = m_pFocusControl;
  return focus && m_hWnd ? ::GetDlgItem(m_hWnd, static_cast<int>(focus->GetID())) : nullptr;
}

BOOL CDlgBase::MoveTabFocus(bool forward) {
  CControlBase* next = forward ? GetNextTabControl() : GetPrevTabControl();
  if (next == m_pFocusControl) return FALSE;
  const DuiWeakRef<CDlgBase> alive(this);
  SetFocusControl(next);
  if (alive) KeepKeyboardInDialog();
  return TRUE;
}

void CDlgBase::KeepKeyboardInDialog() {
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  // The control that took the focus put the keyboard in its own window
  // (an edit's native window), or has none: then the dialog takes the keys,
  // not the hidden window of the control that lost the focus.
  const HWND focus = ::GetFocus();
  if (focus == m_hWnd || (focus && ::IsChild(m_hWnd, focus) && ::IsWindowVisible(focus))) return;
  if (::GetActiveWindow() == m_hWnd) ::SetFocus(m_hWnd);
}

BOOL CDlgBase::PressFocusedButton(UINT key) {
  // A field with a native window has its keys there; one without (its
  // window not made yet) lets them go on.
  CControlBase* focus = m_pFocusControl;
  if (!focus || !focus->IsControlVisible() || focus->GetDisable() || IsTypedField(focus)) return FALSE;
  return focus->OnControlKeyDown(key, 1, 0);
}

void CDlgBase::OnActivateChanged(UINT state) {
  // An activation that gave the keyboard to one of the dialog's windows
  // directly (a click into an edit) is left alone.
  if (state == WA_INACTIVE || ::GetFocus() != m_hWnd) return;
  if (!m_bKeyboardPlaced) {
    // Opened. The dialog shows itself while it is being built: the first
    // field is chosen once the handlers have shown what they show.
    m_bKeyboardPlaced = TRUE;
    if (m_bFocusField) PostMessage(WM_DUI_PLACE_FOCUS);
    return;
  }
  // Back from another window (a question it asked): the focus control's own
  // window has the keyboard again, as it had before; the owner lost it when
  // its question disabled it.
  const HWND own = FocusControlWindow();
  if (own && ::IsWindowVisible(own) && ::IsWindowEnabled(own)) ::SetFocus(own);
}

LRESULT CDlgBase::OnPlaceFocus() {
  // Unless the keyboard went elsewhere meanwhile, or a handler chose a
  // focus control itself.
  if (m_pFocusControl || ::GetActiveWindow() != m_hWnd || ::GetFocus() != m_hWnd) return 0;
  if (CControlBase* field = FirstTypedField(m_vecControl)) {
    // The dialog's picture first: the field's native window must not be
    // what the display shows of a dialog not painted yet.
    const DuiWeakRef<CDlgBase> alive(this);
    ::UpdateWindow(m_hWnd);
    if (alive) SetFocusControl(field);
    if (alive) KeepKeyboardInDialog();
  }
  return 0;
}
