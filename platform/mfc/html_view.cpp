#include "platform/mfc/html_view.h"

#include <cstring>

#include "platform/base/debug_output.h"
#include "platform/gdi/gdi.h"
#include "platform/user/input.h"
#include "platform/user/messages.h"
#include "platform/web/web_view.h"

namespace {

constexpr DWORD kBrowserStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
constexpr DWORD kContextMenuDefault = 0;
constexpr DWORD kNoStatus = 0;

short SignedLow(LPARAM value) { return static_cast<short>(LOWORD(value)); }
short SignedHigh(LPARAM value) { return static_cast<short>(HIWORD(value)); }

}  // namespace

// The browser window: hands every message to its view.
class CHtmlView::BrowserWnd : public CWnd {
 public:
  explicit BrowserWnd(CHtmlView& view) : view_(view) {}

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    return view_.BrowserMessage(m_hWnd, msg, wParam, lParam);
  }

 private:
  CHtmlView& view_;
};

// The engine's events, turned into the view's virtual operations.
class CHtmlView::EventSink final : public IPlatformWebViewEvents {
 public:
  explicit EventSink(CHtmlView& view) : view_(view) {}
  ~EventSink() = default;

  void OnTitleChanged(LPCWSTR title) override { view_.OnTitleChange(title); }
  void OnUrlChanged(LPCWSTR) override {}
  bool OnNavigation(LPCWSTR url) override {
    BOOL cancel = FALSE;
    CByteArray posted;
    view_.OnBeforeNavigate2(url, 0, nullptr, posted, nullptr, &cancel);
    return cancel == FALSE;
  }
  void OnLoadStarted(LPCWSTR) override {
    view_.m_bBusy = TRUE;
    view_.OnDownloadBegin();
  }
  void OnLoadCommitted(LPCWSTR url) override { view_.OnNavigateComplete2(url); }
  void OnDocumentReady(LPCWSTR url) override { view_.OnDocumentComplete(url); }
  void OnLoadingFinished(LPCWSTR url, int result, LPCWSTR) override {
    view_.m_bBusy = FALSE;
    view_.OnDownloadComplete();
    if (result == kWebLoadFailed) {
      BOOL cancel = FALSE;
      view_.OnNavigateError(url, nullptr, kNoStatus, &cancel);
    }
  }
  void OnPaintUpdated(int x, int y, int width, int height) override {
    CWnd* browser = view_.GetBrowserWnd();
    if (browser == nullptr || browser->GetSafeHwnd() == nullptr) return;
    const RECT area{x, y, x + width, y + height};
    ::InvalidateRect(browser->GetSafeHwnd(), &area, FALSE);
  }
  bool OnDownload(LPCWSTR) override {
    // The host never runs downloads.
    return false;
  }
  bool OnContextMenu(int x, int y) override {
    POINT point{x, y};
    if (CWnd* browser = view_.GetBrowserWnd()) ::ClientToScreen(browser->GetSafeHwnd(), &point);
    return view_.OnShowContextMenu(kContextMenuDefault, &point, nullptr, nullptr) == S_FALSE;
  }

 private:
  CHtmlView& view_;
};

CHtmlView::CHtmlView() = default;

CHtmlView::~CHtmlView() {
  // The windows go first: their messages still reach this object.
  if (m_hWnd != nullptr) CWnd::DestroyWindow();
  ReleaseBrowser();
}

BOOL CHtmlView::Create(LPCWSTR, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                       CCreateContext* context) {
  m_pContext = context;
  if (!CreateEx(0, nullptr, windowName, style | WS_CLIPCHILDREN, rect, parent, id)) return FALSE;
  m_pBrowserWnd = new BrowserWnd(*this);
  RECT client{};
  GetClientRect(&client);
  if (!m_pBrowserWnd->CreateEx(0, nullptr, u"", kBrowserStyle, client, this, 0)) {
    OutputDebugStringW(u"CHtmlView: the browser window could not be created\n");
    return TRUE;
  }
  m_pBrowser = CreatePlatformWebView();
  if (m_pBrowser == nullptr) {
    OutputDebugStringW(u"CHtmlView: no web engine (no display); the view stays empty\n");
    return TRUE;
  }
  m_pEvents = new EventSink(*this);
  m_pBrowser->SetEvents(m_pEvents);
  m_pBrowser->SetHostWindow(m_pBrowserWnd->GetSafeHwnd());
  m_pBrowser->Resize(client.right - client.left, client.bottom - client.top);
  return TRUE;
}

BOOL CHtmlView::DestroyWindow() {
  const BOOL result = CWnd::DestroyWindow();
  ReleaseBrowser();
  return result;
}

void CHtmlView::ReleaseBrowser() {
  if (m_pBrowser != nullptr) {
    m_pBrowser->SetEvents(nullptr);
    m_pBrowser->Release();
    m_pBrowser = nullptr;
  }
  delete m_pEvents;
  m_pEvents = nullptr;
  if (m_pBrowserWnd != nullptr) {
    if (m_pBrowserWnd->GetSafeHwnd() != nullptr) m_pBrowserWnd->DestroyWindow();
    delete m_pBrowserWnd;
    m_pBrowserWnd = nullptr;
  }
  if (m_hBufferDC != nullptr) ::DeleteDC(m_hBufferDC);
  if (m_hBuffer != nullptr) ::DeleteObject(m_hBuffer);
  m_hBufferDC = nullptr;
  m_hBuffer = nullptr;
  m_pBufferBits = nullptr;
  m_nBufferWidth = m_nBufferHeight = 0;
}

void CHtmlView::Navigate(LPCWSTR url, DWORD flags, LPCWSTR targetFrameName, LPCWSTR headers, LPVOID postedData,
                         DWORD postedLength) {
  Navigate2(url, flags, targetFrameName, headers, postedData, postedLength);
}

void CHtmlView::Navigate2(LPCWSTR url, DWORD, LPCWSTR, LPCWSTR, LPVOID, DWORD) {
  if (m_pBrowser != nullptr && url != nullptr) m_pBrowser->LoadURL(url);
}

void CHtmlView::Stop() {
  if (m_pBrowser != nullptr) m_pBrowser->StopLoading();
}

void CHtmlView::Refresh() {
  if (m_pBrowser != nullptr) m_pBrowser->Reload();
}

void CHtmlView::GoBack() {
  if (m_pBrowser != nullptr) m_pBrowser->GoBack();
}

void CHtmlView::GoForward() {
  if (m_pBrowser != nullptr) m_pBrowser->GoForward();
}

CString CHtmlView::GetLocationURL() const {
  if (m_pBrowser == nullptr) return CString();
  BSTR url = m_pBrowser->GetURL();
  CString out(url != nullptr ? url : u"");
  SysFreeString(url);
  return out;
}

CString CHtmlView::GetLocationName() const {
  if (m_pBrowser == nullptr) return CString();
  BSTR title = m_pBrowser->GetTitle();
  CString out(title != nullptr ? title : u"");
  SysFreeString(title);
  return out;
}

CWnd* CHtmlView::GetBrowserWnd() const { return m_pBrowserWnd; }

void CHtmlView::OnBeforeNavigate2(LPCWSTR, DWORD, LPCWSTR, CByteArray&, LPCWSTR, BOOL*) {}
void CHtmlView::OnNavigateComplete2(LPCWSTR) {}
void CHtmlView::OnDocumentComplete(LPCWSTR) {}
void CHtmlView::OnNavigateError(LPCWSTR, LPCWSTR, DWORD, BOOL*) {}
void CHtmlView::OnTitleChange(LPCWSTR) {}
void CHtmlView::OnDownloadBegin() {}
void CHtmlView::OnDownloadComplete() {}
HRESULT CHtmlView::OnTranslateAccelerator(LPMSG, const GUID*, DWORD) { return S_FALSE; }
HRESULT CHtmlView::OnShowContextMenu(DWORD, LPPOINT, IUnknown*, IUnknown*) { return S_FALSE; }

void CHtmlView::OnSize(UINT, int cx, int cy) {
  if (m_pBrowserWnd != nullptr && m_pBrowserWnd->GetSafeHwnd() != nullptr) {
    m_pBrowserWnd->MoveWindow(0, 0, cx, cy, TRUE);
  }
}

LRESULT CHtmlView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE:
      OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFOCUS:
      if (m_pBrowserWnd != nullptr && m_pBrowserWnd->GetSafeHwnd() != nullptr) ::SetFocus(m_pBrowserWnd->GetSafeHwnd());
      return 0;
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}

void CHtmlView::PaintBrowser(HWND hwnd) {
  PAINTSTRUCT paint{};
  HDC dc = ::BeginPaint(hwnd, &paint);
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const int width = client.right;
  const int height = client.bottom;
  if (m_pBrowser != nullptr && width > 0 && height > 0) {
    if (m_hBuffer == nullptr || width != m_nBufferWidth || height != m_nBufferHeight) {
      if (m_hBufferDC == nullptr) m_hBufferDC = ::CreateCompatibleDC(nullptr);
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = width;
      info.bmiHeader.biHeight = -height;  // top-down, as the engine paints
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &m_pBufferBits, nullptr, 0);
      if (bitmap != nullptr) {
        // Opaque white until the page paints.
        std::memset(m_pBufferBits, 0xFF, static_cast<size_t>(width) * height * 4);
        HGDIOBJ old = ::SelectObject(m_hBufferDC, bitmap);
        if (m_hBuffer != nullptr && old == m_hBuffer) ::DeleteObject(m_hBuffer);
        m_hBuffer = bitmap;
        m_nBufferWidth = width;
        m_nBufferHeight = height;
      }
    }
    if (m_hBuffer != nullptr) {
      m_pBrowser->Paint(m_pBufferBits, m_nBufferWidth, m_nBufferHeight, m_nBufferWidth * 4);
      ::BitBlt(dc, 0, 0, width, height, m_hBufferDC, 0, 0, SRCCOPY);
    }
  }
  ::EndPaint(hwnd, &paint);
}

LRESULT CHtmlView::BrowserMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_pBrowser == nullptr) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  const UINT keyFlags = HIWORD(lParam);
  switch (msg) {
    case WM_PAINT:
      PaintBrowser(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      m_pBrowser->Resize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_SETFOCUS:
      m_pBrowser->SetFocus();
      return 0;
    case WM_KILLFOCUS:
      m_pBrowser->KillFocus();
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      MSG message{hwnd, msg, wParam, lParam, 0, {0, 0}};
      if (OnTranslateAccelerator(&message, nullptr, 0) == S_OK) return 0;
      m_pBrowser->FireKeyDownEvent(static_cast<UINT>(wParam), keyFlags, msg == WM_SYSKEYDOWN);
      return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      m_pBrowser->FireKeyUpEvent(static_cast<UINT>(wParam), keyFlags, msg == WM_SYSKEYUP);
      return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
      m_pBrowser->FireKeyPressEvent(static_cast<UINT>(wParam), keyFlags, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      ::SetFocus(hwnd);
      ::SetCapture(hwnd);
      m_pBrowser->FireMouseEvent(msg, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (::GetCapture() == hwnd) ::ReleaseCapture();
      m_pBrowser->FireMouseEvent(msg, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam));
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      m_pBrowser->FireMouseEvent(msg, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      POINT point{SignedLow(lParam), SignedHigh(lParam)};
      ::ScreenToClient(hwnd, &point);
      m_pBrowser->FireMouseWheelEvent(point.x, point.y, static_cast<short>(HIWORD(wParam)), LOWORD(wParam));
      return 0;
    }
    default:
      return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}
