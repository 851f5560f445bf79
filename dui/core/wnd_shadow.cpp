/*
 * Builds a shadow picture in a 32-bit bitmap and hands it to a layered window that is kept around
 * its parent. Create enters the object in the parent map and replaces the parent's window
 * procedure; from then on ParentProc finds the object by handle, lets OnParentMessage react and
 * passes the message on to the earlier procedure. OnParentMessage decides between rebuilding with
 * Update, moving, showing and hiding, guided by the m_Status bits. Detach undoes Create, whether
 * the object or the parent goes first.
 */
#include "dui/core/wnd_shadow.h"

#include <algorithm>
#include <map>

#include "dui/core/draw_helpers.h"
#include "platform/base/module.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/user/user.h"

namespace {

using UpdateLayeredWindowFunc = BOOL (*)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD);

constexpr const char16_t* kShadowClass = u"TarnoShadowWnd";

// Process-wide, touched on the UI thread only.
struct ShadowGlobals {
  UpdateLayeredWindowFunc updateLayeredWindow = nullptr;
  HINSTANCE instance = nullptr;
  // An entry exists from Create until Detach. It is what links a message for the parent to its
  // object, and it limits a parent to one shadow.
  std::map<HWND, CWndShadow*> parents;
};

ShadowGlobals& Globals() {
  static ShadowGlobals globals;
  return globals;
}

CWndShadow* FindShadow(HWND parent) {
  auto& parents = Globals().parents;
  const auto it = parents.find(parent);
  return it == parents.end() ? nullptr : it->second;
}

}  // namespace

CWndShadow::CWndShadow() = default;

CWndShadow::~CWndShadow() { Detach(); }

BOOL CWndShadow::Initialize(HINSTANCE instance) {
  ShadowGlobals& globals = Globals();
  // The stored pointer doubles as the flag for a finished Initialize; Create tests it too.
  if (globals.updateLayeredWindow) return FALSE;
  auto function = reinterpret_cast<UpdateLayeredWindowFunc>(
      GetProcAddress(GetModuleHandleW(u"USER32.DLL"), "UpdateLayeredWindow"));
  if (!function) return FALSE;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kShadowClass;
  RegisterClassExW(&wc);
  globals.updateLayeredWindow = function;
  globals.instance = instance;
  return TRUE;
}

void CWndShadow::Create(HWND parent) {
  ShadowGlobals& globals = Globals();
  if (!globals.updateLayeredWindow || !parent || m_hParent || FindShadow(parent)) return;
  m_hWnd = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClass, nullptr, WS_POPUPWINDOW, CW_USEDEFAULT,
                           0, 0, 0, parent, nullptr, globals.instance, nullptr);
  if (!m_hWnd) return;
  m_hParent = parent;
  // Entered before the procedure is replaced below, because ParentProc treats a window without an
  // entry as having no shadow and goes straight to DefWindowProcW.
  globals.parents[parent] = this;
  const LONG_PTR style = GetWindowLongPtrW(parent, GWL_STYLE);
  m_Status = kEnabled;
  // A parent already on screen gets its shadow now, unless it is maximised or minimised. A hidden
  // one waits for WM_SHOWWINDOW and the WM_SIZE after it.
  if (style & WS_VISIBLE) {
    m_Status |= kParentVisible;
    if (!(style & (WS_MAXIMIZE | WS_MINIMIZE))) {
      m_Status |= kShadowVisible;
      ShowWindow(m_hWnd, SW_SHOWNA);
      Update(parent);
    }
  }
  m_OriParentProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWndShadow::ParentProc)));
}

void CWndShadow::Detach() {
  // Makes a second call harmless: after WM_NCDESTROY has detached the object, its destructor stops
  // here.
  if (!m_hParent) return;
  const HWND parent = m_hParent;
  // Put the procedure back only while it is still ours: a later subclass
  // keeps its chain (and, finding no object, ours hands on to the default).
  if (IsWindow(parent) && m_OriParentProc &&
      GetWindowLongPtrW(parent, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CWndShadow::ParentProc))
    SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OriParentProc));
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  Globals().parents.erase(parent);
  m_hParent = nullptr;
  m_Status = 0;
}

BOOL CWndShadow::SetSize(int size) {
  if (size < -kLimit || size > kLimit) return FALSE;
  m_look.size = size;
  // While the shadow is hidden the value is just stored; the WM_SIZE that shows it again also
  // rebuilds it with the new look.
  if ((m_Status & kShadowVisible) && m_hParent) Update(m_hParent);
  return TRUE;
}

BOOL CWndShadow::SetPosition(int x, int y) {
  if (x < -kLimit || x > kLimit || y < -kLimit || y > kLimit) return FALSE;
  m_look.xOffset = x;
  m_look.yOffset = y;
  if ((m_Status & kShadowVisible) && m_hParent) Update(m_hParent);
  return TRUE;
}

BOOL CWndShadow::SetShadowImage(Gdiplus::Image* image, int left, int top, int right, int bottom) {
  // The caller must keep the image alive while it is set, since Update and ShadowOrigin read the
  // pointer later. The four margins say how far the picture reaches past the parent's sides and
  // also serve as its nine-grid borders.
  m_pImage = image;
  m_nImageLeft = left;
  m_nImageTop = top;
  m_nImageRight = right;
  m_nImageBottom = bottom;
  return TRUE;
}

POINT CWndShadow::ShadowOrigin(const RECT& parentRect) const {
  if (m_pImage) return POINT{parentRect.left - m_nImageLeft, parentRect.top - m_nImageTop};
  // For a parent at x = 100 with size 8 and xOffset 2 the shadow starts at 94. A 200 wide parent
  // gives a 216 wide shadow, so it shows 6 pixels on the left and 10 on the right.
  return POINT{parentRect.left + m_look.xOffset - m_look.size, parentRect.top + m_look.yOffset - m_look.size};
}

std::vector<std::uint32_t> CWndShadow::MakeShadow(HWND parent, const RECT& parentRect, const ShadowLook& look) {
  const int width = parentRect.right - parentRect.left;
  const int height = parentRect.bottom - parentRect.top;
  std::vector<ShadowSpan> rows(static_cast<size_t>(std::max(height, 0)));
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies the parent's region into ours. For a window without one it returns ERROR,
  // and the rows keep their default spans.
  if (region && GetWindowRgn(parent, region) != ERROR) {
    for (int y = 0; y < height; ++y) {
      ShadowSpan& span = rows[static_cast<size_t>(y)];
      // Each row is reduced to its first and last pixel inside the region, both inclusive. Holes
      // are bridged: pixels 3-10 and 14-20 give the span 3-20. The scan from the right stops at
      // span.left at the latest, so a single pixel gives left equal to right.
      int x = 0;
      while (x < width && !PtInRegion(region, x, y)) ++x;
      if (x == width) continue;
      span.left = x;
      x = width - 1;
      while (x > span.left && !PtInRegion(region, x, y)) --x;
      span.right = x;
    }
  }
  if (region) DeleteObject(region);
  return MakeShadowPixels(rows, width, height, look);
}

void CWndShadow::Update(HWND parent) {
  ShadowGlobals& globals = Globals();
  if (!m_hWnd || !globals.updateLayeredWindow) return;
  RECT rect{};
  GetWindowRect(parent, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const int shadowWidth = m_pImage ? width + m_nImageLeft + m_nImageRight : width + 2 * m_look.size;
  const int shadowHeight = m_pImage ? height + m_nImageTop + m_nImageBottom : height + 2 * m_look.size;
  // A negative size can use up the whole window: width 30 with size -20 gives 30 - 40 = -10.
  // Nothing is drawn then and the previous picture stays.
  if (width <= 0 || height <= 0 || shadowWidth <= 0 || shadowHeight <= 0) return;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = shadowWidth;
  info.bmiHeader.biHeight = -shadowHeight;  // rows from the top, as the pixels are made
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return;
  }
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  if (m_pImage) {
    // Zero is fully transparent, so whatever the image leaves uncovered shows what lies behind.
    std::fill(pixels, pixels + static_cast<size_t>(shadowWidth) * shadowHeight, 0u);
    Gdiplus::Graphics graphics(memory);
    DrawImageFrameEx(graphics, m_pImage, CRect(0, 0, shadowWidth, shadowHeight), 0, 0,
                     static_cast<int>(m_pImage->GetWidth()), static_cast<int>(m_pImage->GetHeight()), m_nImageLeft,
                     m_nImageTop, m_nImageRight + 1, m_nImageBottom + 1);
  } else {
    const std::vector<std::uint32_t> shadow = MakeShadow(parent, rect, m_look);
    std::copy(shadow.begin(), shadow.end(), pixels);
  }
  // GDI may batch its calls; this completes them before the bitmap is used as the source.
  GdiFlush();

  POINT origin = ShadowOrigin(rect);
  MoveWindow(m_hWnd, origin.x, origin.y, shadowWidth, shadowHeight, FALSE);
  SIZE size{shadowWidth, shadowHeight};
  POINT source{0, 0};
  // Constant alpha 255 leaves the blending to the pixels' own alpha. AC_SRC_ALPHA requires colour
  // values already multiplied by that alpha.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  globals.updateLayeredWindow(m_hWnd, nullptr, &origin, &size, memory, &source, 0, &blend, ULW_ALPHA);
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ++m_nRebuilds;
}

void CWndShadow::Show() {
  if (!m_hWnd) return;
  // SW_SHOWNA shows the window without activating it, so the parent keeps the activation.
  ShowWindow(m_hWnd, SW_SHOWNA);
  m_Status |= kShadowVisible;
}

void CWndShadow::Hide() {
  if (m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
  m_Status &= static_cast<BYTE>(~kShadowVisible);
}

void CWndShadow::OnParentMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      if (m_bUpdate) {
        Update(hwnd);
        m_bUpdate = FALSE;
      }
      break;
    case WM_DESTROY:
      if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
      // The map entry stays until WM_NCDESTROY so that the parent's last messages still reach its
      // earlier procedure. With m_hWnd null, Update and Show do nothing meanwhile.
      m_hWnd = nullptr;
      break;
    case WM_MOVE:
      if ((m_Status & kShadowVisible) && m_hWnd) {
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        const POINT origin = ShadowOrigin(rect);
        SetWindowPos(m_hWnd, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
      }
      break;
    case WM_SIZE:
      if (m_Status & kEnabled) {
        const WORD width = LOWORD(lParam);
        const WORD height = HIWORD(lParam);
        if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED) {
          Hide();
        } else if (m_Status & kParentVisible) {
          // Growth in either direction waits for the paint: 300 x 200 to 310 x 190 sets the flag,
          // to 280 x 200 rebuilds at once. The remembered size starts at 0 x 0, so the first
          // restored size counts as growth.
          if (width > m_WndWidth || height > m_WndHeight) m_bUpdate = TRUE;
          else Update(hwnd);
          if (!(m_Status & kShadowVisible)) Show();
        }
        m_WndWidth = width;
        m_WndHeight = height;
      }
      break;
    case WM_SHOWWINDOW:
      if (m_Status & kEnabled) {
        // Hidden in both cases. When the parent is being shown, the cleared kShadowVisible bit
        // makes the following WM_SIZE call Show.
        Hide();
        if (!wParam) {
          m_Status &= static_cast<BYTE>(~kParentVisible);
        } else {
          // Visible again: the WM_SIZE below brings the shadow back, rebuilt
          // at the next paint.
          m_Status |= kParentVisible;
          m_bUpdate = TRUE;
          // For a popup the WM_SIZE is made here from its present client size and state. It is
          // posted, so it is handled after this message has run its course.
          if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_POPUP) {
            RECT client{};
            GetClientRect(hwnd, &client);
            const WPARAM kind = IsZoomed(hwnd) ? SIZE_MAXIMIZED : IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED;
            PostMessageW(hwnd, WM_SIZE, kind, MAKELPARAM(client.right - client.left, client.bottom - client.top));
          }
        }
      }
      break;
    case WM_EXITSIZEMOVE:
      // Brings the picture to the final size once a drag ends, without waiting for a paint.
      if (m_Status & kShadowVisible) Update(hwnd);
      break;
    default:
      break;
  }
}

LRESULT CALLBACK CWndShadow::ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWndShadow* shadow = FindShadow(hwnd);
  if (!shadow) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // Taken before the message is handled, so the final call needs nothing from the object after
  // Detach.
  const WNDPROC previous = shadow->m_OriParentProc;
  shadow->OnParentMessage(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) shadow->Detach();
  return previous ? CallWindowProcW(previous, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}
