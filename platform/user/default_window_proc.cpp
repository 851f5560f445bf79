// DefWindowProcW: what a window does with the messages its procedure leaves.
#include <cstring>

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {
LRESULT DefNcHitTest(HWND hwnd, POINT screen);
LRESULT DefWindowPosChanging(HWND hwnd, WINDOWPOS* pos);
LRESULT DefWindowPosChanged(HWND hwnd, const WINDOWPOS* pos);
void DefPaint(HWND hwnd);
LRESULT DefSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam);
void DefImeComposition(HWND hwnd, LPARAM lParam);
}  // namespace platform::user

using namespace platform::user;

namespace {

// A null pointer gives an empty string, so WM_SETTEXT with lParam 0 clears the text.
std::u16string CopyText(LPCWSTR text) {
  if (!text) return {};
  return std::u16string(text);
}

// The style is copied under the lock and the lock let go before Send, because the window procedure
// that Send runs may take it again. A maximized window is sent SC_RESTORE, any other SC_MAXIMIZE,
// and one without WS_MAXIMIZEBOX nothing.
LRESULT DefCaptionDoubleClick(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  DWORD style;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w) return 0;
    style = w->style;
  }
  if (wParam == HTCAPTION && (style & WS_MAXIMIZEBOX))
    Send(hwnd, WM_SYSCOMMAND, (style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
  return 0;
}
}  // namespace

// Holding w keeps the Window record alive even when a handler below destroys the window. Its
// fields are read and written under S().mu, and cases that call out to other windows or window
// functions first copy what they need and release the lock. Messages without a case answer 0.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Get(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      // An atom in lpszName is a number, not a pointer to text, so it must not be read as a
      // string. TRUE is returned either way, since 0 would make the creation fail.
      if (cs && cs->lpszName && !IsAtom(cs->lpszName)) {
        std::lock_guard lock(S().mu);
        w->text = CopyText(cs->lpszName);
      }
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      RECT insets;
      DWORD style, ex;
      {
        std::lock_guard lock(S().mu);
        style = w->style;
        ex = w->exStyle;
      }
      if (style & WS_MINIMIZE) insets = RECT{0, 0, 0, 0};
      else FrameInsets(style, ex, insets);
      ScrollBarInsets(style, insets);
      // lParam points to a RECT or to an NCCALCSIZE_PARAMS, whose first member is the window RECT,
      // so one cast serves both forms of the message.
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (r) {
        r->left += insets.left;
        r->top += insets.top;
        r->right -= insets.right;
        r->bottom -= insets.bottom;
        // A window smaller than its frame gets an empty client area, not an inverted one: left 0
        // and right 10 with insets of 8 become 8 and 2, and right is then raised to 8.
        if (r->right < r->left) r->right = r->left;
        if (r->bottom < r->top) r->bottom = r->top;
      }
      return 0;
    }
    case WM_NCHITTEST: return DefNcHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_WINDOWPOSCHANGING: return DefWindowPosChanging(hwnd, reinterpret_cast<WINDOWPOS*>(lParam));
    case WM_WINDOWPOSCHANGED: return DefWindowPosChanged(hwnd, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_SETTEXT: {
      {
        std::lock_guard lock(S().mu);
        w->text = CopyText(reinterpret_cast<LPCWSTR>(lParam));
      }
      NotifyTopLevelChanged(hwnd);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<LPWSTR>(lParam);
      if (!buf || wParam == 0) return 0;
      std::lock_guard lock(S().mu);
      // wParam counts the terminator too: with wParam 5 the text "Window" is cut to 4 characters
      // and 4 is returned. The test for 0 above keeps wParam - 1 from wrapping to a huge count.
      const size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::memcpy(buf, w->text.data(), n * sizeof(char16_t));
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard lock(S().mu);
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: DefPaint(hwnd); return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush;
      {
        std::lock_guard lock(S().mu);
        brush = w->cls ? w->cls->background : nullptr;
      }
      // Returning 0 tells the sender that the background is still to be erased.
      if (!brush || !wParam) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
      return 1;
    }
    case WM_NCACTIVATE: return TRUE;
    case WM_ACTIVATE:
      // Only the low word is the activation state; the high word carries the minimized flag and
      // would spoil the comparison.
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd) && !ActivatingForFocus()) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE: {
      HWND parent = nullptr;
      {
        std::lock_guard lock(S().mu);
        if (w->style & WS_CHILD) parent = w->parent;
      }
      // The parent is asked first and any answer but 0 wins. A parent that leaves the message to
      // this function asks its own parent in turn, up to the first window without WS_CHILD.
      if (parent) {
        LRESULT r = Send(parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_SETCURSOR: return DefSetCursor(hwnd, wParam, lParam);
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU: {
      HWND parent = nullptr;
      {
        std::lock_guard lock(S().mu);
        if (w->style & WS_CHILD) parent = w->parent;
      }
      // Passes the message up one level at a time until a procedure handles it or a window without
      // WS_CHILD ends the climb with 0.
      return parent ? Send(parent, msg, wParam, lParam) : 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits are used by the system and must be masked off: 0xF032, a maximize from a
      // caption double click, becomes 0xF030, SC_MAXIMIZE.
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        // Goes through WM_CLOSE so that the window's procedure can refuse; the window is destroyed
        // only if the message comes back to the WM_CLOSE case above.
        case SC_CLOSE: Send(hwnd, WM_CLOSE, 0, 0); return 0;
        default: return 0;
      }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      // Tested before the double click, so the second of two quick clicks on a scroll bar acts as
      // another press.
      if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
        TrackScrollBar(hwnd, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                       POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      }
      if (msg == WM_NCLBUTTONDBLCLK) return DefCaptionDoubleClick(hwnd, wParam, lParam);
      if (wParam == HTCAPTION) {
        SetForegroundWindow(hwnd);
        SystemMoveStart(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      } else if (static_cast<LRESULT>(wParam) >= HTLEFT && static_cast<LRESULT>(wParam) <= HTBOTTOMRIGHT) {
        DWORD style;
        {
          std::lock_guard lock(S().mu);
          style = w->style;
        }
        // The hit codes from HTLEFT to HTBOTTOMRIGHT are consecutive and cover the edges and
        // corners; they start sizing only on a window with a sizing border.
        if (style & WS_THICKFRAME) {
          SetForegroundWindow(hwnd);
          SystemSizeStart(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, static_cast<LRESULT>(wParam),
                          QueryMinMax(hwnd));
        }
      }
      return 0;
    // Bit 29 of lParam, 0x2000 in its high word, is set while Alt is down.
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window, whichever of its windows has the focus.
      if (wParam == VK_F4 && (HIWORD(lParam) & 0x2000)) Send(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_IME_COMPOSITION: DefImeComposition(hwnd, lParam); return 0;
    case WM_IME_CHAR: PostMessageW(hwnd, WM_CHAR, wParam, lParam); return 0;
    case WM_GETICON: {
      std::lock_guard lock(S().mu);
      // Any wParam other than ICON_BIG selects the small icon, here and in WM_SETICON.
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_SETICON: {
      std::lock_guard lock(S().mu);
      HICON old;
      if (wParam == ICON_BIG) {
        old = w->iconBig;
        w->iconBig = reinterpret_cast<HICON>(lParam);
      } else {
        old = w->iconSmall;
        w->iconSmall = reinterpret_cast<HICON>(lParam);
      }
      // The replaced icon is not destroyed; its handle goes back to the sender.
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETFONT: {
      std::lock_guard lock(S().mu);
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard lock(S().mu);
      return reinterpret_cast<LRESULT>(w->font);
    }
    // TRUE is consent, to being restored from an icon or to the session ending; the default of 0
    // would refuse.
    case WM_QUERYOPEN:
    case WM_QUERYENDSESSION: return TRUE;
    case WM_NCPAINT: DrawScrollBars(hwnd); return 0;
    case WM_SHOWWINDOW:
    default: return 0;
  }
}
