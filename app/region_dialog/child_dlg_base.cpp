/*
 * Draws a region dialog's controls on a colour-keyed layer and passes its end commands on to that
 * dialog. WindowProc takes over painting and the loss of activation and leaves other messages to
 * CTQDlg. The owner, set through SetOwnerDialog, is held weakly, so each use copies it to a local
 * pointer and tests it first.
 */
#include "app/region_dialog/child_dlg_base.h"

#include "app/region_dialog/rgn_dlg_base.h"
#include "dui/core/back_buffer.h"
#include "platform/user/user.h"

CChildDlgBase::CChildDlgBase(UINT templateId, CWnd* parent, BOOL activate) : CTQDlg(templateId, parent, activate) {
  m_strClassName = u"rgn_dlg";
}

CChildDlgBase::~CChildDlgBase() { RevokeWeakRefs(); }

BOOL CChildDlgBase::MatchClassName(LPCWSTR name) {
  return DuiClassName(name) == u"rgn_dlg" || CTQDlg::MatchClassName(name);
}

LPCWSTR CChildDlgBase::GetClassName() { return u"rgn_dlg"; }

void CChildDlgBase::SetOwnerDialog(CRgnDlgBase* owner) { m_pOwner = owner; }
CRgnDlgBase* CChildDlgBase::GetOwnerDialog() const { return m_pOwner; }

HWND CChildDlgBase::GetSystemHostWindow() {
  CRgnDlgBase* owner = m_pOwner;
  return owner ? owner->GetSafeHwnd() : nullptr;
}

// Posted, not sent: the command returns before the owner acts on it, and the owner's destructor is
// what removes this child.
void CChildDlgBase::PostToOwner(WPARAM code) {
  CRgnDlgBase* owner = m_pOwner;
  if (owner && owner->m_hWnd) ::PostMessageW(owner->m_hWnd, WM_DUI_END, code, 0);
}

void CChildDlgBase::DoOK() { PostToOwner(IDOK); }
void CChildDlgBase::DoCancel() { PostToOwner(IDCANCEL); }
void CChildDlgBase::DoClose() { PostToOwner(IDCANCEL); }
void CChildDlgBase::DoYes() { PostToOwner(IDYES); }
void CChildDlgBase::DoNo() { PostToOwner(IDNO); }

// m_crKey must equal the key given to SetLayeredWindowAttributes, or the filled background would
// show. A control pixel of exactly that colour turns transparent too.
LRESULT CChildDlgBase::OnPaintColorKeyed() {
  PAINTSTRUCT paint{};
  HDC target = ::BeginPaint(m_hWnd, &paint);
  if (!target) return 0;
  CRect client;
  GetClientRect(&client);
  CRect update(paint.rcPaint);
  update.IntersectRect(&update, &client);
  // The buffer has the client's size, not the update's, so drawing and the copy below use the same
  // coordinates on both sides.
  const CBackBuffer buffer(m_hWnd, *CDC::FromHandle(target),
                          update.IsRectEmpty() || IsIconic() ? CSize(0, 0) : client.Size());
  if (CDC* memory = buffer.DC()) {
    const int saved = memory->SaveDC();
    // Whatever no control covers keeps the key colour and shows the region
    // dialog below.
    memory->FillSolidRect(&update, m_crKey);
    DrawControl(*memory, update);
    memory->RestoreDC(saved);
    ::BitBlt(target, update.left, update.top, update.Width(), update.Height(), memory->m_hDC, update.left,
             update.top, SRCCOPY);
  }
  ::EndPaint(m_hWnd, &paint);
  return 0;
}

LRESULT CChildDlgBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: return OnPaintColorKeyed();
    case WM_NCACTIVATE:
      // Losing the activation is the pointer leaving the controls: the
      // dialog base lets go of capture and hover and tells the handler.
      if (!wParam) {
        // A deactivation that arrives during the owner's UpdateLayeredWindow call is answered
        // without touching capture or hover.
        CRgnDlgBase* owner = m_pOwner;
        if (owner && owner->IsInLayeredUpdate()) return TRUE;
        return OnNcActivate(FALSE);
      }
      return CTQDlg::WindowProc(msg, wParam, lParam);
    default: return CTQDlg::WindowProc(msg, wParam, lParam);
  }
}
