/*
 * Shows a page of the platform's web engine inside a dialog control. A layout or an attribute
 * creates the engine view, its event sink and a host window; the window procedure then feeds input
 * to the page, while the sink turns engine callbacks into messages from the control. Render copies
 * the page to the host window through one back buffer, but only when it is dirty, and a forwarded
 * timer picks up later changes. The flags m_bCreating, m_bReady and m_bCreateFailed keep creation
 * in order. Creation and loading hold a weak reference, since a handler may delete the control.
 */
#include "dui/advanced/wke_view.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "dui/advanced/file_url.h"
#include "dui/advanced/ime_keys.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "platform/user/input.h"
#include "platform/user/keyboard.h"
#include "platform/web/web_view.h"

namespace {

constexpr const char16_t* kHostClass = u"class::wkeWebView";
constexpr int kImeDescriptionChars = 255;
// Key flags: the repeat and extended-key bits of the high word of lParam.
constexpr UINT kKeyFlagMask = 0x4000 | 0x100;
constexpr UINT kMouseFlagMask = MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON;

// Drops the repeat count and scan code: an lParam of 0x41480001 has the high word 0x4148, which
// masks to 0x4100.
UINT KeyFlags(LPARAM lParam) { return HIWORD(lParam) & kKeyFlagMask; }
// Coordinates go negative when a captured mouse leaves the window to the left or top, so the word
// is sign-extended: 0xFFFB becomes -5, not 65531.
int SignedLow(LPARAM value) { return static_cast<short>(LOWORD(value)); }
int SignedHigh(LPARAM value) { return static_cast<short>(HIWORD(value)); }

// Wider than its name: modifiers and Caps Lock count too.
bool IsNavigationKey(UINT key) {
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
      return true;
    default:
      return false;
  }
}

// Messages a view with "response" off ignores: input, focus and size.
bool IsInputFocusOrSize(UINT message) {
  if (message >= WM_KEYFIRST && message <= WM_KEYLAST) return true;
  if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) return true;
  switch (message) {
    case WM_SIZE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    // OnControlTimer forwards its tick as WM_TIMER, so a view with "response" off also stops its
    // periodic repaint.
    case WM_TIMER:
    case WM_CONTEXTMENU:
    case WM_COMMAND:
    case WM_IME_CHAR:
    case WM_IME_STARTCOMPOSITION:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Only a result of exactly one character counts. ToUnicode answers a dead key with a negative
// value and an untranslatable key with 0, and both give 0 here. On a US layout the A key gives
// 'a', or 'A' when keyState has Shift down.
UINT WkeKeyCharacter(UINT virtualKey, const BYTE* keyState) {
  if (IsNavigationKey(virtualKey) || IsFunctionKey(virtualKey)) return 0;
  WCHAR buffer[4] = {};
  if (::ToUnicode(virtualKey, 0, keyState, buffer, 4, 0) != 1) return 0;
  return buffer[0];
}

// ---------------------------------------------------------------------------
// The engine's events, turned into the web view's own callbacks.

class CDuiWkeView::Events final : public IPlatformWebViewEvents {
 public:
  // The view owns this object through m_pEvents and deletes it in ReleaseView. A handler reached
  // by Send may delete the view and this object with it, so the callbacks touch no member after
  // sending.
  explicit Events(CDuiWkeView& view) : view_(view) {}
  ~Events() = default;

  void OnTitleChanged(LPCWSTR title) override { Send(kTitleChanged, title); }
  void OnUrlChanged(LPCWSTR url) override {
    // Stored before sending, so that GetUrl already gives the new address inside the handler.
    view_.m_strUrl = url;
    Send(kUrlChanged, url);
  }
  bool OnNavigation(LPCWSTR url) override {
    Send(kNavigation, url);
    return true;
  }
  void OnLoadStarted(LPCWSTR) override {}
  void OnLoadCommitted(LPCWSTR) override {}
  void OnDocumentReady(LPCWSTR url) override { Send(kDocumentReady, url); }
  void OnLoadingFinished(LPCWSTR url, int result, LPCWSTR failureReason) override {
    // The record holds the engine's own string pointers, not copies of the text. When the
    // allocation fails, the parent gets no loading-finished message.
    auto* info = static_cast<LoadingFinishInfo*>(std::malloc(sizeof(LoadingFinishInfo)));
    if (info == nullptr) return;
    info->url = url;
    info->result = result;
    info->failureReason = failureReason;
    view_.SendMessage(kMessage, kLoadingFinished, reinterpret_cast<LPARAM>(info));
  }
  void OnPaintUpdated(int x, int y, int width, int height) override {
    // The engine reports page coordinates. With the control at (10, 20), a change of 100 by 50 at
    // (5, 5) invalidates (15, 25)-(115, 75) in the dialog; the host window's origin is the page's
    // own, so there the rectangle stays unshifted.
    HWND dialog = view_.GetDialogWnd();
    if (dialog == nullptr) return;
    // The page lies at the control's rectangle of the dialog.
    const RECT area{view_.m_rc.left + x, view_.m_rc.top + y, view_.m_rc.left + x + width,
                    view_.m_rc.top + y + height};
    ::InvalidateRect(dialog, &area, TRUE);
    if (view_.m_bReady && view_.m_hWnd != nullptr) {
      const RECT page{x, y, x + width, y + height};
      ::InvalidateRect(view_.m_hWnd, &page, FALSE);
    }
  }
  bool OnDownload(LPCWSTR) override { return false; }
  bool OnContextMenu(int, int) override { return true; }

 private:
  void Send(WPARAM what, LPCWSTR text) { view_.SendMessage(kMessage, what, reinterpret_cast<LPARAM>(text)); }

  CDuiWkeView& view_;
};

// ---------------------------------------------------------------------------

void CRenderGDI::Init(HWND window) {
  m_hWnd = window;
  // The DC is kept when Init runs again for a view made anew. A null window gives the size 0 by 0,
  // for which Render allocates no bitmap.
  if (m_hDC == nullptr) m_hDC = ::CreateCompatibleDC(nullptr);
  RECT client{};
  if (window != nullptr) ::GetClientRect(window, &client);
  Resize(client.right - client.left, client.bottom - client.top);
}

CRenderGDI::~CRenderGDI() {
  // The DC goes first, because a bitmap still selected into a DC cannot be deleted.
  if (m_hDC != nullptr) ::DeleteDC(m_hDC);
  if (m_hBitmap != nullptr) ::DeleteObject(m_hBitmap);
}

// Only forgets the pixel pointer; the old bitmap stays selected until Render makes its successor,
// so several size changes between two paints cost one allocation.
void CRenderGDI::Resize(int width, int height) {
  if (width == m_nWidth && height == m_nHeight) return;
  m_nWidth = width;
  m_nHeight = height;
  m_pPixels = nullptr;
}

void CRenderGDI::Render(IPlatformWebView* view) {
  // An unchanged page is not copied, so callers that need the copy regardless, as on WM_PAINT,
  // mark it dirty first.
  if (view == nullptr || !view->IsDirty() || m_hDC == nullptr) return;
  if (m_pPixels == nullptr) {
    if (m_nWidth <= 0 || m_nHeight <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = m_nWidth;
    // A negative height makes the first row the top one. 32-bit pixels need no row padding, so the
    // stride given to Paint is the width times 4: 1200 bytes for 300 pixels.
    info.bmiHeader.biHeight = -m_nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    // m_pPixels stays null on failure, so the next dirty Render tries again.
    if (bitmap == nullptr || pixels == nullptr) return;
    ::SelectObject(m_hDC, bitmap);
    // Selecting the new bitmap has released the old one from the DC, which is what allows its
    // deletion here.
    if (m_hBitmap != nullptr) ::DeleteObject(m_hBitmap);
    m_hBitmap = bitmap;
    m_pPixels = pixels;
  }
  view->Paint(m_pPixels, m_nWidth, m_nHeight, m_nWidth * 4);
  if (m_hWnd == nullptr) return;
  HDC target = ::GetDC(m_hWnd);
  ::BitBlt(target, 0, 0, m_nWidth, m_nHeight, m_hDC, 0, 0, SRCCOPY);
  ::ReleaseDC(m_hWnd, target);
}

// ---------------------------------------------------------------------------

CDuiWkeView::CDuiWkeView(HWND hWnd, CDuiObject* parent) : CControlBase(hWnd, parent) { m_bTabStop = TRUE; }

CDuiWkeView::~CDuiWkeView() {
  // The window goes before the view: with its user data cleared, no message reaches
  // HandleWindowMessage while the page is being released.
  DestroyHostWindow();
  ReleaseView();
}

void CDuiWkeView::ReleaseView() {
  if (m_pView != nullptr) {
    // Detached before the release, since the page may live on for a while and must not call the
    // Events object deleted below.
    m_pView->SetEvents(nullptr);
    m_pView->Release();
    m_pView = nullptr;
  }
  delete m_pEvents;
  m_pEvents = nullptr;
}

BOOL CDuiWkeView::MatchClassName(LPCWSTR name) {
  return DuiTagEquals(name, GetClassNameStatic()) || DuiTagEquals(name, u"control");
}

LPCWSTR CDuiWkeView::GetClassName() { return GetClassNameStatic(); }

HRESULT CDuiWkeView::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CDuiWkeView;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"delaycreate",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         const BYTE delay = text == u"true" ? 1 : 0;
         // Only a switch from "true" back to off creates the view here; the field starts at 0, so
         // a first "false" changes nothing. CreateView may run a handler that deletes the control,
         // so self is not read afterwards.
         const bool changed = delay != self.m_bDelayCreate;
         self.m_bDelayCreate = delay;
         if (changed && !delay) self.CreateView();
         return S_OK;
       },
       DuiResult::Loading},
      {u"url",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         if (text.IsEmpty()) return E_FAIL;
         // Before the view exists Navigate does nothing and returns FALSE; the address stored here
         // is what CreateView loads later.
         self.m_strUrl = text;
         self.Navigate(text);
         return S_OK;
       },
       DuiResult::Loading},
      {u"html",
       [](Self& self, const CString& text, BOOL) {
         // Kept for the next CreateView, which loads it only when no URL is set; a page already
         // showing does not change.
         self.m_strHtml = text;
         DuiSystem::Instance()->ParseDuiString(self.m_strHtml);
       },
       DuiResult::One},
      {u"transparent", DuiBoolField<&Self::m_bTransparent>, DuiResult::Zero},
  };
  return DuiSetAttribute<CControlBase>(*this, kAttributes, name, value, loading);
}

// The order matters: the sink is attached before the first load so that its events are reported,
// the host window follows, and m_bReady is raised last.
BOOL CDuiWkeView::CreateView() {
  // A load below can raise events whose handler lays the control out again; m_bCreating keeps that
  // nested SetControlRect from starting a second creation.
  if (m_bCreating || m_bCreateFailed) return FALSE;
  m_bReady = 0;
  m_bCreating = 1;
  // "delaycreate" turned off after the first layout makes the view anew;
  // the earlier one goes, so that it neither lingers nor reports here.
  ReleaseView();
  m_pView = CreatePlatformWebView();
  if (m_pView == nullptr) {
    m_bCreateFailed = 1;
    m_bCreating = 0;
    DuiSystem::LogEvent(4, u"wkeview %s: no web engine (no display); the view stays empty", m_strName.GetString());
    return FALSE;
  }
  m_pView->SetTransparent(m_bTransparent);
  m_pEvents = new Events(*this);
  m_pView->SetEvents(m_pEvents);
  const DuiWeakRef<CDuiWkeView> alive(this);
  // The URL wins over the HTML text. On the first creation the back buffer has no DC yet, so the
  // Render inside these loads draws nothing.
  if (!m_strUrl.IsEmpty()) Navigate(m_strUrl);
  else if (!m_strHtml.IsEmpty()) LoadHTML(m_strHtml);
  if (!alive) return FALSE;

  DuiSystem* dui = DuiSystem::Instance();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &CDuiWkeView::WndProc;
  wc.hInstance = dui != nullptr ? dui->GetInstanceHandle() : nullptr;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kHostClass;
  ::RegisterClassExW(&wc);  // already registered by an earlier view: fine

  HWND dialog = GetDialogWnd();
  RECT client{};
  // The host starts with the dialog's client size and gets its real place from SetControlRect. The
  // creation parameter is this view, which WndProc stores at WM_NCCREATE.
  if (dialog != nullptr) ::GetClientRect(dialog, &client);
  HWND host = ::CreateWindowExW(0, kHostClass, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, client.right,
                                client.bottom, dialog, nullptr, wc.hInstance, this);
  // The earlier host is destroyed only once its successor exists.
  if (host != nullptr) {
    DestroyHostWindow();
    m_hWnd = host;
  }
  m_pView->SetHostWindow(host);
  m_render.Init(host);
  // Raised even when no window could be made, which is why the methods that use the window test
  // m_hWnd as well.
  m_bReady = 1;
  m_bCreating = 0;
  return TRUE;
}

void CDuiWkeView::DestroyHostWindow() {
  if (IsFocusControl()) {
    if (CDlgBase* dialog = GetParentDialog(TRUE)) dialog->SetFocusControl(nullptr);
  }
  HWND host = m_hWnd;
  // Cleared before the window is destroyed, so code running during the destruction finds no host.
  m_hWnd = nullptr;
  if (host == nullptr || !::IsWindow(host)) return;
  // Goes on only while the window still carries this view's pointer. The test stops the call that
  // WndProc makes from WM_DESTROY, and also spares a window that has since received the same
  // handle.
  if (reinterpret_cast<CDuiWkeView*>(::GetWindowLongPtrW(host, GWLP_USERDATA)) != this) return;
  // Detached first, so its WM_DESTROY does not come back here: the window
  // is destroyed once.
  ::SetWindowLongPtrW(host, GWLP_USERDATA, 0);
  ::DestroyWindow(host);
}

void CDuiWkeView::Render() { m_render.Render(m_pView); }

// TRUE means that a view was there to take the call, not that the load succeeded; it is returned
// even when a handler has deleted the control.
BOOL CDuiWkeView::LoadAndRender(const std::function<void(IPlatformWebView&)>& load) {
  if (m_pView == nullptr) return FALSE;
  const DuiWeakRef<CDuiWkeView> alive(this);
  load(*m_pView);
  if (alive) Render();
  return TRUE;
}

// An address that LocalFileOfUrl turns into a path is opened as a file, other addresses as URLs.
// Capturing by reference works because the load runs before LoadAndRender returns.
BOOL CDuiWkeView::Navigate(const CString& url) {
  return LoadAndRender([&url](IPlatformWebView& view) {
    CString path;
    if (!LocalFileOfUrl(url, path)) {
      view.LoadURL(url);
      return;
    }
    view.LoadFile(path);
  });
}

BOOL CDuiWkeView::LoadHTML(const CString& html) {
  return LoadAndRender([&html](IPlatformWebView& view) { view.LoadHTML(html); });
}

BOOL CDuiWkeView::LoadFile(const CString& path) {
  return LoadAndRender([&path](IPlatformWebView& view) { view.LoadFile(path); });
}

BOOL CDuiWkeView::StopLoading() {
  return LoadAndRender([](IPlatformWebView& view) { view.StopLoading(); });
}

BOOL CDuiWkeView::CanGoBack() { return m_pView != nullptr && m_pView->CanGoBack(); }
BOOL CDuiWkeView::GoBack() { return m_pView != nullptr && m_pView->GoBack(); }
BOOL CDuiWkeView::CanGoForward() { return m_pView != nullptr && m_pView->CanGoForward(); }
BOOL CDuiWkeView::GoForward() { return m_pView != nullptr && m_pView->GoForward(); }

BOOL CDuiWkeView::Reload() {
  if (m_pView == nullptr) return FALSE;
  m_pView->Reload();
  return TRUE;
}

void CDuiWkeView::SetControlRect(const CRect& rect) {
  m_rc = rect;
  // The first layout creates the view. After a failed attempt m_bCreateFailed makes CreateView
  // return at once, so later layouts do not retry.
  if (!m_bReady) {
    const DuiWeakRef<CDuiWkeView> alive(this);
    CreateView();
    if (!alive) return;
  }
  // A changed size reaches the page and the back buffer through the WM_SIZE that MoveWindow
  // causes.
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd) && m_bReady) {
    ::MoveWindow(m_hWnd, rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
  }
}

void CDuiWkeView::SetControlWndVisible(BOOL visible) {
  if (m_bReady && m_hWnd != nullptr && ::IsWindow(m_hWnd)) ::ShowWindow(m_hWnd, visible ? SW_SHOW : SW_HIDE);
}

void CDuiWkeView::DrawControl(CDC&, CRect rcUpdate) {
  CRect overlap;
  if (!overlap.IntersectRect(&rcUpdate, &m_rc)) return;
  if (!m_bReady || m_hWnd == nullptr || m_pView == nullptr) return;
  m_pView->SetDirty(TRUE);
  Render();
}

BOOL CDuiWkeView::OnControlTimer() {
  if (!IsControlVisible() || !m_bReady || m_hWnd == nullptr) return FALSE;
  ::SendMessageW(m_hWnd, WM_TIMER, 0, 0);
  return TRUE;
}

BOOL CDuiWkeView::OnControlKeyDown(UINT key, UINT, UINT modifier) {
  // Plain Enter and Escape reach the page as key presses; their virtual-key codes, 13 and 27,
  // equal their character codes, so they need no translation. With a modifier held or without the
  // dialog's focus, FALSE leaves the key to the caller.
  if (!IsFocusControl() || (key != VK_RETURN && key != VK_ESCAPE) || modifier != 0 || m_pView == nullptr) {
    return FALSE;
  }
  m_pView->FireKeyPressEvent(key, 0, FALSE);
  Render();
  return TRUE;
}

LRESULT CALLBACK CDuiWkeView::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<CDuiWkeView*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // DestroyHostWindow detaches the view first, so a view found here means that something else is
  // destroying the window. Clearing the user data makes DestroyHostWindow stop at its ownership
  // test: it drops the focus and m_hWnd but does not destroy the window again.
  if (message == WM_DESTROY) {
    if (view == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    // Destroyed from outside (with the dialog): the control forgets it.
    if (view->m_hWnd == hwnd) view->DestroyHostWindow();
    return 0;
  }
  if (view == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  return view->HandleWindowMessage(hwnd, message, wParam, lParam);
}

LRESULT CDuiWkeView::HandleWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_bRresponse) {
    // Everything else (painting, non-client messages) still runs, so that
    // the window is not asked to paint for ever.
    if (IsInputFocusOrSize(message)) return 0;
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
  if (m_pView == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  const UINT mouseFlags = static_cast<UINT>(wParam) & kMouseFlagMask;
  switch (message) {
    case WM_SIZE:
      m_pView->Resize(LOWORD(lParam), HIWORD(lParam));
      m_render.Resize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_SETFOCUS:
      m_pView->SetFocus();
      Render();
      // Keeps the dialog's focus control in step with the Windows focus; the key handling tests it
      // through IsFocusControl.
      if (CDlgBase* dialog = GetParentDialog(TRUE)) dialog->SetFocusControl(this);
      return 0;
    case WM_KILLFOCUS:
      m_pView->KillFocus();
      Render();
      return 0;
    case WM_TIMER:
      Render();
      return 0;
    case WM_PAINT: {
      // The dialog paints over its children; the page comes back on top.
      PAINTSTRUCT paint{};
      ::BeginPaint(hwnd, &paint);
      // BeginPaint has validated the window, which ends the paint requests. The copy uses Render's
      // own DC, and marking the page dirty forces it.
      m_pView->SetDirty(TRUE);
      Render();
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_CONTEXTMENU: {
      POINT point{SignedLow(lParam), SignedHigh(lParam)};
      // A menu asked for from the keyboard comes as (-1, -1), which is no screen point and goes to
      // the page unconverted.
      if (point.x != -1 && point.y != -1) ::ScreenToClient(hwnd, &point);
      // The mouse keys held, as the page would read them with the menu.
      UINT flags = 0;
      if (::GetKeyState(VK_LBUTTON) < 0) flags |= MK_LBUTTON;
      if (::GetKeyState(VK_RBUTTON) < 0) flags |= MK_RBUTTON;
      if (::GetKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
      if (::GetKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
      if (m_pView->FireContextMenuEvent(point.x, point.y, flags)) return 0;
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_KEYDOWN:
      return TranslateKeyDown(hwnd, wParam, lParam);
    case WM_KEYUP: {
      const BOOL taken = m_pView->FireKeyUpEvent(static_cast<UINT>(wParam), KeyFlags(lParam), FALSE);
      Render();
      return taken ? 0 : ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_CHAR:
    case WM_IME_CHAR: {
      const BOOL taken = m_pView->FireKeyPressEvent(static_cast<UINT>(wParam), KeyFlags(lParam), FALSE);
      Render();
      return taken ? 0 : ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    case WM_IME_STARTCOMPOSITION: {
      // The candidate list is placed under the caret and kept off it. A caret at (40, 100)-(42,
      // 116) gives the position (40, 116) and excludes its own rectangle.
      RECT caret{};
      m_pView->GetCaretRect(&caret);
      const int x = caret.left;
      const int y = caret.top;
      const int width = caret.right - caret.left;
      const int height = caret.bottom - caret.top;
      CANDIDATEFORM form{};
      form.dwIndex = 0;
      form.dwStyle = CFS_EXCLUDE;
      form.ptCurrentPos = POINT{x, y + height};
      form.rcArea = RECT{x, y, x + width, y + height};
      if (HIMC context = ::ImmGetContext(hwnd)) {
        ::ImmSetCandidateWindow(context, &form);
        ::ImmReleaseContext(hwnd, context);
      }
      return 0;
    }
    case WM_COMMAND:
      if (HWND dialog = GetDialogWnd()) ::SendMessageW(dialog, WM_COMMAND, wParam, lParam);
      return 0;
    // SetFocus delivers WM_SETFOCUS before it returns, so the page has the focus when the click
    // arrives. The capture keeps moves and the release coming after the pointer leaves the window.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      ::SetFocus(hwnd);
      ::SetCapture(hwnd);
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      ::ReleaseCapture();
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      break;
    case WM_MOUSEWHEEL: {
      // Unlike the other mouse messages, the wheel carries screen coordinates. The high word of
      // wParam is a signed distance: 0xFF88 is -120, one notch towards the user.
      POINT point{SignedLow(lParam), SignedHigh(lParam)};
      ::ScreenToClient(hwnd, &point);
      const BOOL taken = m_pView->FireMouseWheelEvent(point.x, point.y, static_cast<short>(HIWORD(wParam)),
                                                      LOWORD(wParam) & kMouseFlagMask);
      Render();
      return taken ? 0 : ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // The mouse messages.
  const BOOL taken = m_pView->FireMouseEvent(message, SignedLow(lParam), SignedHigh(lParam), mouseFlags);
  Render();
  return taken ? 0 : ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CDuiWkeView::TranslateKeyDown(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const UINT key = static_cast<UINT>(wParam);
  const UINT flags = KeyFlags(lParam);
  // A Chinese IME takes function keys and processed keys unless the view
  // has the dialog's focus.
  HKL layout = ::GetKeyboardLayout(0);
  if (LOWORD(reinterpret_cast<ULONG_PTR>(layout)) == kLangChineseSimplified && ::ImmIsIME(layout)) {
    WCHAR description[kImeDescriptionChars + 1] = {};
    // The 0x80 test takes in VK_PROCESSKEY, 0xE5, but also the other codes with that bit, such as
    // the punctuation keys from 0xBA.
    if (::ImmGetDescriptionW(layout, description, kImeDescriptionChars) > 0 &&
        (IsFunctionKey(key) || (key & 0x80) != 0) && !IsFocusControl()) {
      return 0;
    }
  }
  m_pView->FireKeyDownEvent(key, flags, FALSE);
  Render();
  if (IsFunctionKey(key)) return 0;  // once, and it types nothing
  BYTE keyState[256] = {};
  ::GetKeyboardState(keyState);
  const UINT character = WkeKeyCharacter(key, keyState);
  if (character == 0) return 0;
  // The message loop has queued the key's character already when it
  // translated the key; the page gets exactly one.
  MSG pending;
  // Looks without removing first, so that a different character stays queued for the WM_CHAR case.
  // For a typed 'a' the queued 0x61 matches and is dropped, and the call below delivers it
  // instead.
  if (::PeekMessageW(&pending, hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE) && pending.wParam == character) {
    ::PeekMessageW(&pending, hwnd, WM_CHAR, WM_CHAR, PM_REMOVE);
  }
  m_pView->FireKeyPressEvent(character, flags, FALSE);
  Render();
  return 0;
}
