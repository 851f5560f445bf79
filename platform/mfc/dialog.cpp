#include "platform/mfc/dialog.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/mfc/winapp.h"
#include "platform/user/owned_windows.h"

namespace platform {
namespace {
std::mutex& TemplateLock() {
  static auto* m = new std::mutex;
  return *m;
}
std::map<UINT, DialogTemplate>& Templates() {
  static auto* t = new std::map<UINT, DialogTemplate>;
  return *t;
}
}  // namespace

void RegisterDialogTemplate(UINT id, const DialogTemplate& dialog) {
  std::lock_guard lock(TemplateLock());
  Templates()[id] = dialog;
}

bool FindDialogTemplate(UINT id, DialogTemplate& out) {
  std::lock_guard lock(TemplateLock());
  auto it = Templates().find(id);
  if (it == Templates().end()) return false;
  out = it->second;
  return true;
}

namespace {
// Skips a menu or class array.
const WORD* SkipArray(const WORD* at) {
  if (*at == 0x0000) return at + 1;
  if (*at == 0xFFFF) return at + 2;
  while (*at != 0) ++at;
  return at + 1;
}
}  // namespace

bool ParseDialogTemplate(const DLGTEMPLATE* dialog, DialogTemplate& out) {
  if (!dialog) return false;
  out = DialogTemplate{};
  out.style = dialog->style;
  out.exStyle = dialog->dwExtendedStyle;
  out.x = dialog->x;
  out.y = dialog->y;
  out.cx = dialog->cx;
  out.cy = dialog->cy;
  const WORD* at = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(dialog) + sizeof(DLGTEMPLATE));
  at = SkipArray(at);  // menu: dialogs here have none
  at = SkipArray(at);  // class: always the dialog class
  const WORD* end = at;
  while (*end != 0) ++end;
  out.title.assign(reinterpret_cast<const char16_t*>(at), static_cast<size_t>(end - at));
  return true;
}
}  // namespace platform

namespace {
LPCWSTR DialogClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = AfxWndProc;
    wc.cbWndExtra = 30;
    wc.lpszClassName = u"#32770";
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered ? u"#32770" : nullptr;
}
}  // namespace

CDialog::~CDialog() {
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

BOOL CDialog::CreateFromTemplate(UINT templateId, HWND owner) {
  platform::DialogTemplate t;
  if (!platform::FindDialogTemplate(templateId, t)) {
    ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return FALSE;
  }
  return CreateFromTemplate(t, owner);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE dialogTemplate, CWnd* parent, void*) {
  if (!dialogTemplate) return FALSE;
  m_lpDialogTemplate = dialogTemplate;
  if (parent) m_pParentWnd = parent;
  return TRUE;
}

BOOL CDialog::CreateFromTemplate(const platform::DialogTemplate& t, HWND owner) {
  const DWORD visible = t.style & WS_VISIBLE;
  const int x = platform::DialogUnitsToPixelsX(t.x), y = platform::DialogUnitsToPixelsY(t.y);
  RECT r{0, 0, platform::DialogUnitsToPixelsX(t.cx), platform::DialogUnitsToPixelsY(t.cy)};
  ::AdjustWindowRectEx(&r, t.style & ~static_cast<DWORD>(WS_VISIBLE), FALSE, t.exStyle);
  if (!CWnd::CreateEx(t.exStyle, DialogClass(), t.title.c_str(), t.style & ~static_cast<DWORD>(WS_VISIBLE), x, y,
                      r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr))
    return FALSE;
  const HWND h = m_hWnd;
  const LRESULT focusDefault = SendMessage(WM_INITDIALOG, 0, 0);
  if (!::IsWindow(h)) return FALSE;
  if ((t.style & DS_CENTER) && !(GetStyle() & WS_CHILD)) CenterWindow();
  if (visible && !::IsWindowVisible(h)) ::ShowWindow(h, SW_SHOWNORMAL);
  if (focusDefault && ::IsWindowVisible(h)) {
    HWND first = ::GetWindow(h, GW_CHILD);
    ::SetFocus(first ? first : h);
  }
  return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDHelp = templateId;
  if (parent) m_pParentWnd = parent;
  m_modal = FALSE;
  return CreateFromTemplate(templateId, m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr);
}

namespace {
// The window a modal dialog asked for without an owner belongs to: the
// dialog the user is working in (the thread's active window), so that it
// takes no input until the question is answered. A transient popup there (a
// menu, a list) is passed for the dialog that owns it: it closes when the
// question takes the activation, and an owner takes its owned windows with
// it. Without an active dialog, the program's main window; during start-up
// there may be none.
HWND DefaultModalOwner() {
  for (HWND h = ::GetActiveWindow(); h; h = ::GetWindow(h, GW_OWNER))
    if (dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h))) return h;
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}
}  // namespace

INT_PTR CDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  if (!owner) owner = DefaultModalOwner();
  if (owner) owner = ::GetAncestor(owner, GA_ROOT);
  const bool disableOwner = owner && ::IsWindowEnabled(owner);
  if (disableOwner) ::EnableWindow(owner, FALSE);
  m_hDisabledOwner = disableOwner ? owner : nullptr;
  m_modal = TRUE;
  m_endModal = FALSE;
  m_nModalResult = -1;
  platform::DialogTemplate indirect;
  const BOOL created = m_lpDialogTemplate && platform::ParseDialogTemplate(m_lpDialogTemplate, indirect)
                           ? CreateFromTemplate(indirect, owner)
                           : CreateFromTemplate(m_nIDHelp, owner);
  if (!created) {
    m_modal = FALSE;
    m_hDisabledOwner = nullptr;
    if (disableOwner) ::EnableWindow(owner, TRUE);
    return -1;
  }
  const HWND self = m_hWnd;
  bool quit = false;
  int quitCode = 0;
  if (!m_endModal && ::IsWindow(self) && !::IsWindowVisible(self)) ::ShowWindow(self, SW_SHOWNORMAL);
  MSG msg;
  while (!m_endModal && ::IsWindow(self)) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (!got) {
      // WM_QUIT ends the dialog and goes on to the outer loop.
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (!AfxPreTranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  m_modal = FALSE;
  m_hDisabledOwner = nullptr;
  // The owner comes back before the dialog goes, so activation returns to it
  // (EndDialog enabled it already unless the loop ended otherwise); also
  // when hiding the ended dialog left no window active, or the keyboard
  // would reach no window.
  if (disableOwner) ::EnableWindow(owner, TRUE);
  if (owner && ::IsWindow(owner)) {
    const HWND active = ::GetActiveWindow();
    if (active == self || (!active && ::IsWindowVisible(owner))) ::SetActiveWindow(owner);
  }
  if (::IsWindow(self)) ::DestroyWindow(self);
  if (quit) ::PostQuitMessage(quitCode);
  return m_nModalResult;
}

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  if (m_modal) {
    m_endModal = TRUE;
    // The modal dialogs this one owns run their loops inside its own, which
    // cannot return before theirs: they end with it (as cancelled), or the
    // program would wait on a dialog whose owner is gone.
    if (m_hWnd) {
      for (HWND h : platform::OwnedTopLevelWindows(m_hWnd)) {
        auto* owned = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h));
        if (owned && owned != this && owned->m_modal && !owned->m_endModal) owned->EndDialog(IDCANCEL);
      }
    }
    // The owner is usable again before the dialog hides: activation, which
    // leaves the hidden dialog, goes back to it and not to another window.
    if (m_hDisabledOwner && ::IsWindow(m_hDisabledOwner)) ::EnableWindow(m_hDisabledOwner, TRUE);
    // Wake the modal loop even when nothing else is queued.
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  } else if (m_hWnd) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_CLOSE: SendMessage(WM_COMMAND, IDCANCEL, 0); return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0 || HIWORD(wParam) == 0) {
    switch (LOWORD(wParam)) {
      case IDOK: OnOK(); return TRUE;
      case IDCANCEL: OnCancel(); return TRUE;
      default: break;
    }
  }
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (!msg || !m_hWnd) return FALSE;
  // The dialog's keys; the window they are for may claim them (WM_GETDLGCODE).
  if (msg->message == WM_KEYDOWN &&
      (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN || msg->wParam == VK_TAB) &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    return ::IsDialogMessageW(m_hWnd, msg);
  return FALSE;
}

LRESULT CDialog::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return CWnd::DefWindowProc(msg, wParam, lParam);
}
