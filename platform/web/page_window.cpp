/*
 * Shows an offscreen page in a child window and feeds that page the window's input. Create passes
 * the object through the window's creation data, WndProc stores it as the window's user data, and
 * later messages go through Handle to the page. Painting runs the other way: PageChanged only
 * marks an area invalid, and the next WM_PAINT has the page fill a bitmap that is then copied to
 * the screen. Whichever comes first, Destroy or the window's own end, cuts the link between window
 * and object, so neither reaches the other afterwards.
 */
#include "platform/web/page_window.h"

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/user/input.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/web/offscreen_page.h"

namespace platform::web {

namespace {

constexpr const char16_t* kClassName = u"PlatformWebPage";
constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

// The cast keeps the sign: during a drag captured past the left edge, a low word of 0xFFFB means
// -5, not 65531.
int SignedLow(LPARAM value) { return static_cast<short>(LOWORD(value)); }
int SignedHigh(LPARAM value) { return static_cast<short>(HIWORD(value)); }

}  // namespace

PageWindow::~PageWindow() { Destroy(); }

HWND PageWindow::Create(HWND parent, OffscreenPage* page, PageWindowHost* host) {
  Destroy();
  // Registered on every creation: a class of a window system that was
  // reset (tests) would be gone.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &PageWindow::WndProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  // Set before the window exists, because CreateWindowExW already sends messages to WndProc, which
  // hands them to the page only when page_ is set.
  page_ = page;
  host_ = host;
  HWND hwnd = CreateWindowExW(0, kClassName, u"", kStyle, 0, 0, 0, 0, parent, nullptr, nullptr, this);
  if (hwnd == nullptr) {
    page_ = nullptr;
    host_ = nullptr;
  }
  return hwnd;
}

void PageWindow::Destroy() {
  HWND hwnd = hwnd_;
  hwnd_ = nullptr;
  if (hwnd != nullptr && IsWindow(hwnd)) {
    // Detached first: a window whose parent is being destroyed goes later,
    // when this object may be gone.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
  page_ = nullptr;
  host_ = nullptr;
  // Needed here as well: once detached, the window's WM_NCDESTROY no longer finds this object and
  // cannot free the buffer.
  ReleaseBuffer();
}

void PageWindow::ReleaseBuffer() {
  if (bufferDc_ != nullptr) {
    // GDI does not delete a bitmap that is selected into a DC, so the DC's first bitmap goes back
    // in before buffer_ is deleted.
    if (firstBitmap_ != nullptr) SelectObject(bufferDc_, firstBitmap_);
    DeleteDC(bufferDc_);
  }
  if (buffer_ != nullptr) DeleteObject(buffer_);
  bufferDc_ = nullptr;
  buffer_ = nullptr;
  firstBitmap_ = nullptr;
  bufferBits_ = nullptr;
  bufferWidth_ = bufferHeight_ = 0;
}

void PageWindow::PageChanged(const RECT& area) {
  if (hwnd_ != nullptr) InvalidateRect(hwnd_, &area, FALSE);
}

LRESULT CALLBACK PageWindow::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* window = static_cast<PageWindow*>(create->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    // Stored now rather than after CreateWindowExW returns, because Handle and Paint use hwnd_ for
    // messages sent during creation.
    window->hwnd_ = hwnd;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  auto* window = reinterpret_cast<PageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCDESTROY && window != nullptr) {
    // Destroyed with its parent too: the object forgets the window.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    window->hwnd_ = nullptr;
    window->ReleaseBuffer();
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // Also covers messages that arrive before WM_NCCREATE, when no object is stored yet.
  if (window == nullptr || window->page_ == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return window->Handle(message, wParam, lParam);
}

void PageWindow::Paint() {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd_, &paint);
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int width = client.right;
  const int height = client.bottom;
  // The bitmap is rebuilt only when the client size changes. An empty client area keeps the old
  // one, and so does a failed allocation.
  if (width > 0 && height > 0 && (buffer_ == nullptr || width != bufferWidth_ || height != bufferHeight_)) {
    if (bufferDc_ == nullptr) bufferDc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as the page paints
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
      // Opaque white until the page paints.
      std::memset(bits, 0xFF, static_cast<size_t>(width) * height * 4);
      HGDIOBJ previous = SelectObject(bufferDc_, bitmap);
      // Only the first swap returns the DC's own bitmap; later swaps return the previous buffer,
      // which is deleted below now that it is deselected.
      if (firstBitmap_ == nullptr) firstBitmap_ = previous;
      if (buffer_ != nullptr) DeleteObject(buffer_);
      buffer_ = bitmap;
      bufferBits_ = bits;
      bufferWidth_ = width;
      bufferHeight_ = height;
    } else if (bitmap != nullptr) {
      DeleteObject(bitmap);
    }
  }
  if (buffer_ != nullptr) {
    // Rows of 32-bit pixels need no padding, so the stride is width times 4: 300 pixels take 1200
    // bytes.
    page_->Paint(bufferBits_, bufferWidth_, bufferHeight_, bufferWidth_ * 4);
    BitBlt(dc, 0, 0, bufferWidth_, bufferHeight_, bufferDc_, 0, 0, SRCCOPY);
  }
  EndPaint(hwnd_, &paint);
}

LRESULT PageWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = hwnd_;
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase as done, so no background flashes before the buffer is copied over it.
      return 1;
    case WM_SIZE:
      page_->Resize(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_GETDLGCODE:
      // Keeps a dialog's keyboard handling from taking Tab, Enter and the arrows before the page
      // gets them.
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_SETFOCUS:
      page_->Focus(true);
      return 0;
    case WM_KILLFOCUS:
      page_->Focus(false);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const MSG msg{hwnd, message, wParam, lParam, 0, {0, 0}};
      if (host_ != nullptr && host_->TakeKey(msg)) return 0;
      page_->KeyDown(static_cast<UINT>(wParam));
      return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      page_->KeyUp(static_cast<UINT>(wParam));
      return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
      page_->KeyPress(static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      SetFocus(hwnd);
      // With the capture, a drag that leaves the window still delivers its moves and the button's
      // release here.
      SetCapture(hwnd);
      page_->MouseEvent(message, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam));
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      page_->MouseEvent(message, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam));
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      page_->MouseEvent(message, SignedLow(lParam), SignedHigh(lParam), static_cast<UINT>(wParam));
      return 0;
    case WM_MOUSEWHEEL: {
      // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point is
      // mapped first. The signed high word of wParam is the distance: 120 is one notch forward,
      // -120 one back.
      POINT point{SignedLow(lParam), SignedHigh(lParam)};
      ScreenToClient(hwnd, &point);
      page_->WheelEvent(point.x, point.y, static_cast<short>(HIWORD(wParam)), LOWORD(wParam));
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

}  // namespace platform::web
