/*
 * Ties window handles to C++ objects and routes window messages to them. A permanent map shared by
 * all threads holds attached objects, and a per-thread map holds throwaway wrappers for other
 * windows. AfxWndProc looks up the object, calls its WindowProc, and unhandled messages go on to
 * the subclassed procedure or the system default. The creation hook attaches an object while its
 * window is being made, and WM_NCDESTROY detaches it again.
 */
#include "platform/mfc/wnd.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/threads.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/winapp.h"
#include "platform/user/user_internal.h"

namespace {

std::mutex& MapLock() {
  // Never freed, as with the map below, so objects destroyed during static teardown can still use
  // it.
  static auto* m = new std::mutex;
  return *m;
}
// Window -> attached object.
std::unordered_map<HWND, CWnd*>& Permanent() {
  static auto* map = new std::unordered_map<HWND, CWnd*>;
  return *map;
}

struct TempMap {
  std::unordered_map<HWND, std::unique_ptr<CWnd>> objects;
};
thread_local TempMap t_temp;
thread_local std::vector<MSG> t_messageStack;

void Register(HWND hwnd, CWnd* wnd) {
  std::lock_guard lock(MapLock());
  Permanent()[hwnd] = wnd;
}
void Unregister(HWND hwnd) {
  std::lock_guard lock(MapLock());
  Permanent().erase(hwnd);
}

}  // namespace

// Runs inside CreateWindowExW, so messages sent later in creation already reach the object. A
// class with its own procedure, such as a system control, is subclassed and that procedure kept;
// for classes from AfxRegisterWndClass m_pfnSuper stays null.
void AfxHookCreate(HWND hwnd, void* data) {
  auto* wnd = static_cast<CWnd*>(data);
  wnd->Attach(hwnd);
  auto proc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
  if (proc != AfxWndProc) {
    wnd->m_pfnSuper = proc;
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
  }
}

LRESULT AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  // A handler can send further messages, so entries nest and the innermost one is on top.
  t_messageStack.push_back(MSG{hwnd, msg, wParam, lParam, ::GetMessageTime(), {}});
  const LRESULT result = wnd->WindowProc(msg, wParam, lParam);
  t_messageStack.pop_back();
  if (msg == WM_NCDESTROY) {
    // The window is gone: the object lets go of it before its last call.
    if (CWnd::FromHandlePermanent(hwnd) == wnd) {
      wnd->Detach();
      wnd->m_pfnSuper = nullptr;
      wnd->PostNcDestroy();
    }
  }
  return result;
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (m_hWnd && !m_temporary) {
    HWND h = m_hWnd;
    // Only the registered owner destroys the window. Destruction normally detaches through
    // WM_NCDESTROY; the later check covers a window that was already gone or was attached without
    // being subclassed.
    if (FromHandlePermanent(h) == this) {
      if (::IsWindow(h)) {
        ::DestroyWindow(h);
      }
      if (m_hWnd) Detach();
    }
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard lock(MapLock());
  auto it = Permanent().find(hwnd);
  return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(hwnd)) return w;
  // Repeated calls for one handle return the same wrapper until DeleteTempMap runs, after which
  // any kept pointer dangles.
  auto& slot = t_temp.objects[hwnd];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hwnd;
    slot->m_temporary = TRUE;
  }
  return slot.get();
}

void CWnd::DeleteTempMap() {
  for (auto& [h, w] : t_temp.objects) w->m_hWnd = nullptr;
  t_temp.objects.clear();
}

BOOL CWnd::Attach(HWND hwnd) {
  // Keeps the pairing one to one: an object has at most one window, and a window at most one
  // attached object.
  if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  m_hWnd = hwnd;
  Register(hwnd, this);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  // The window procedure is left alone. If it is AfxWndProc, later messages find no object and get
  // the system default; UnsubclassWindow also restores the old procedure.
  if (h) Unregister(h);
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!::IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
  // Storing AfxWndProc as the super procedure would make DefWindowProc call back into this object
  // without end.
  if (old != AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  HWND h = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  if (m_pfnSuper) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID param) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
  // The rectangle's edges become a size: {10, 20, 110, 70} gives position 10, 20, width 100 and
  // height 50.
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  if (m_hWnd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CREATESTRUCTW cs{param, nullptr, idOrMenu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  // An override may edit the structure or refuse. A refusal calls PostNcDestroy, which may delete
  // the object, so no member is touched after it.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
  platform::user::SetNextCreateWindowHook(AfxHookCreate, this);
  HWND h = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                             cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // If creation failed before the hook ran, leaving it set would attach this object to the next
  // window created.
  platform::user::SetNextCreateWindowHook(nullptr, nullptr);
  if (!h) {
    if (m_hWnd) Detach();
    return FALSE;
  }
  PreSubclassWindow();
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  // Recorded beforehand because destroying an attached window can end in PostNcDestroy deleting
  // this object. In that case the test below stops before it reads m_hWnd.
  const bool permanent = FromHandlePermanent(h) == this;
  const BOOL ok = ::DestroyWindow(h);
  if (!permanent && m_hWnd == h) m_hWnd = nullptr;
  return ok;
}

namespace {
// The control a notification is about, for reflection; null for others.
HWND NotifyingControl(UINT msg, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    // For WM_COMMAND this is null when the command comes from a menu or accelerator, so nothing is
    // reflected.
    case WM_CTLCOLORSTATIC: return reinterpret_cast<HWND>(lParam);
    case WM_NOTIFY: {
      const auto* head = reinterpret_cast<const NMHDR*>(lParam);
      return head ? head->hwndFrom : nullptr;
    }
    default: return nullptr;
  }
}
}  // namespace

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The control's own object is asked first. The comparison with m_hWnd stops a window reflecting
  // to itself, as with WM_CTLCOLORDLG, which a dialog receives about its own handle.
  if (HWND control = NotifyingControl(msg, lParam); control && control != m_hWnd) {
    if (CWnd* child = FromHandlePermanent(control)) {
      LRESULT result = 0;
      if (child->OnChildNotify(msg, wParam, lParam, &result)) return result;
    }
  }
  switch (msg) {
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) return 0;
      break;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (OnNotify(wParam, lParam, &result)) return result;
      break;
    }
    default: break;
  }
  return DefWindowProc(msg, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, msg, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

void CWnd::ClientToScreen(LPRECT rect) const {
  // Each corner is converted as a point. With the client origin at screen 100, 50, {0, 0, 20, 10}
  // becomes {100, 50, 120, 60}.
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ::ClientToScreen(m_hWnd, &a);
  ::ClientToScreen(m_hWnd, &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(LPRECT rect) const {
  POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
  ::ScreenToClient(m_hWnd, &a);
  ::ScreenToClient(m_hWnd, &b);
  *rect = RECT{a.x, a.y, b.x, b.y};
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  // MFC's wndTop/wndTopMost/... are CWnd objects wrapping the special values.
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : HWND_TOP, x, y, cx, cy, flags);
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  RECT self, area;
  ::GetWindowRect(m_hWnd, &self);
  HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
  // A child is centred in its parent's client area, whatever alternate owner was passed. Other
  // windows use a visible, unminimised owner, or else the work area.
  if (GetStyle() & WS_CHILD) owner = ::GetParent(m_hWnd);
  if (owner && !(GetStyle() & WS_CHILD) && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    ::GetWindowRect(owner, &area);
  } else if (GetStyle() & WS_CHILD) {
    ::GetClientRect(owner, &area);
  } else {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  const int w = self.right - self.left, h = self.bottom - self.top;
  // For a 200 by 100 window over an owner at {100, 100, 500, 400}, this gives x = 300 - 100 = 200
  // and y = 250 - 50 = 200.
  int x = (area.left + area.right) / 2 - w / 2;
  int y = (area.top + area.bottom) / 2 - h / 2;
  if (!(GetStyle() & WS_CHILD)) {
    RECT work;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The lower bound is applied last, so a window too big for the work area keeps its top left
    // corner visible. With a work area from 0 to 1920, width 400 and x 1700 give 1520, while width
    // 2000 gives 0.
    x = std::max<int>(work.left, std::min<int>(x, work.right - w));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - h));
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::GetWindowText(CString& text) const {
  const int n = ::GetWindowTextLengthW(m_hWnd);
  // One extra unit holds the terminator. The string is built from the count actually copied, not
  // the length reported earlier.
  std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
  const int got = ::GetWindowTextW(m_hWnd, buf.data(), n + 1);
  text = CString(buf.data(), got);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
  const DWORD old = GetStyle();
  // Added bits win over removed ones: 5 with 1 removed and 2 added becomes 6. FALSE means that
  // nothing changed, not that the call failed.
  const DWORD now = (old & ~remove) | add;
  if (old == now) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG>(now));
  // Without flags only the style bits are written; a caller passes SWP_FRAMECHANGED to have the
  // frame recalculated.
  if (swpFlags)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) {
  const DWORD old = GetExStyle();
  const DWORD now = (old & ~remove) | add;
  if (old == now) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(now));
  if (swpFlags)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
  return TRUE;
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetSafeHandle() : nullptr), redraw);
}

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }

// Points into the thread's stack, so it is good only while that message is being handled and may
// move when a nested one arrives.
const MSG* CWnd::GetCurrentMessage() { return t_messageStack.empty() ? nullptr : &t_messageStack.back(); }

BOOL AfxPreTranslateMessage(MSG* msg) {
  if (!msg) return FALSE;
  CWinApp* app = AfxGetApp();
  if (app && app->m_nThreadID == ::GetCurrentThreadId()) return app->PreTranslateMessage(msg);
  return AfxWalkPreTranslateMessage(msg);
}

BOOL AfxWalkPreTranslateMessage(MSG* msg) {
  if (!msg) return FALSE;
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = CWnd::FromHandlePermanent(h)) {
      if (w->PreTranslateMessage(msg)) return TRUE;
    }
    // GetParent returns the owner for a popup, so stopping at the first non-child window keeps a
    // dialog's messages from reaching its owner's objects.
    if (!(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return FALSE;
}

LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::mutex mu;
  static auto* names = new std::unordered_map<std::u16string, std::u16string>;
  char key[96];
  // The name encodes all four arguments, so equal arguments share one class. CS_DBLCLKS alone
  // gives "Afx:8:0:0:0".
  std::snprintf(key, sizeof key, "Afx:%x:%lx:%lx:%lx", classStyle, reinterpret_cast<unsigned long>(cursor),
                reinterpret_cast<unsigned long>(background), reinterpret_cast<unsigned long>(icon));
  std::u16string name(key, key + std::strlen(key));
  // Held from lookup to insertion, so two threads cannot both register the same name.
  std::lock_guard lock(mu);
  auto it = names->find(name);
  if (it != names->end()) return it->second.c_str();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = classStyle;
  wc.lpfnWndProc = AfxWndProc;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name.c_str();
  if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  // The map is never freed and its elements do not move on a rehash, so the returned pointer stays
  // valid.
  auto [pos, _] = names->emplace(name, name);
  return pos->second.c_str();
}
