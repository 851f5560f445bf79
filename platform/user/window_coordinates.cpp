// Where windows are on the screen: their rectangles, mapping points between
// them, frame hit tests and the window under a point.
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/screens.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {
// Backs the desktop window's rectangle: the primary screen, with its top-left corner at the
// origin.
RECT PrimaryRect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }
}  // namespace

// Recurses through the parents: a child's rect is relative to its parent's client area, so the
// parent's client origin is added, which in turn needs the parent's own origin. A child at (10, 5)
// in a parent whose client area starts at (108, 81) gives (118, 86). The desktop ends the
// recursion at (0, 0), and a parent that can't be found adds nothing. The caller holds the lock.
POINT WindowOriginScreenLocked(const Window& w) {
  if (w.handle == S().desktop) return POINT{0, 0};
  POINT p{w.rect.left, w.rect.top};
  if (w.parent) {
    auto parent = FindLocked(w.parent);
    if (parent) {
      const POINT po = ClientOriginScreenLocked(*parent);
      p.x += po.x;
      p.y += po.y;
    }
  }
  return p;
}

// The client rectangle is stored relative to the window's own top-left corner, so moving a window
// leaves it unchanged and only the window origin has to be added here.
POINT ClientOriginScreenLocked(const Window& w) {
  if (w.handle == S().desktop) return POINT{0, 0};
  POINT p = WindowOriginScreenLocked(w);
  p.x += w.client.left;
  p.y += w.client.top;
  return p;
}

RECT WindowRectScreenLocked(const Window& w) {
  if (w.handle == S().desktop) return PrimaryRect();
  const POINT o = WindowOriginScreenLocked(w);
  return RECT{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
}

// A window counts as visible only if it and every ancestor have WS_VISIBLE. A chain that ends in a
// message-only window, or at a parent that no longer exists, is not visible.
bool VisibleLocked(const Window& w) {
  const Window* cur = &w;
  // Owns the ancestor that `cur` points to; without it the pointer could dangle once FindLocked's
  // result goes away.
  std::shared_ptr<Window> hold;
  for (;;) {
    if (!(cur->style & WS_VISIBLE)) return false;
    if (!cur->parent) return !cur->messageOnly;
    hold = FindLocked(cur->parent);
    if (!hold) return false;
    cur = hold.get();
  }
}

LRESULT DefNcHitTest(HWND hwnd, POINT pt) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w) return HTNOWHERE;
  const RECT r = WindowRectScreenLocked(*w);
  if (!Contains(r, pt)) return HTNOWHERE;
  const POINT co = ClientOriginScreenLocked(*w);
  const RECT client{co.x, co.y, co.x + (w->client.right - w->client.left), co.y + (w->client.bottom - w->client.top)};
  if (Contains(client, pt)) return HTCLIENT;
  // Only a resizable window that is neither minimised nor maximised has sizing edges; for others
  // these pixels fall through to the caption and border tests.
  if ((w->style & WS_THICKFRAME) && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    const int b = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    // Corners reach 16 pixels further along each edge than the border is thick, so they are easier
    // to grab. With b = 8 and the window at (0, 0), the point (20, 3) is HTTOPLEFT, as 20 < 24,
    // while (30, 3) is HTTOP.
    const int corner = b + 16;
    const bool left = pt.x < r.left + b, right = pt.x >= r.right - b;
    const bool top = pt.y < r.top + b, bottom = pt.y >= r.bottom - b;
    const bool nearLeft = pt.x < r.left + corner, nearRight = pt.x >= r.right - corner;
    const bool nearTop = pt.y < r.top + corner, nearBottom = pt.y >= r.bottom - corner;
    // The corners are tested before the plain edges, because a point in a corner also satisfies an
    // edge test.
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  if (const LRESULT bar = ScrollBarHitTestLocked(*w, pt)) return bar;
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so both are compared; testing for any
  // bit would give a merely bordered window a caption.
  if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < client.top) return HTCAPTION;
  return HTBORDER;
}

}  // namespace platform::user

using namespace platform::user;

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto w = Get(hwnd);
  if (!w) return FALSE;
  std::lock_guard lock(S().mu);
  *rect = WindowRectScreenLocked(*w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto w = Get(hwnd);
  if (!w) return FALSE;
  // The desktop's client area comes from the screen metrics and not from its Window record, as
  // PrimaryRect does for its window rectangle.
  if (hwnd == S().desktop) {
    *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  std::lock_guard lock(S().mu);
  *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  if (!point) return FALSE;
  auto w = Get(hwnd);
  if (!w) return FALSE;
  std::lock_guard lock(S().mu);
  const POINT o = ClientOriginScreenLocked(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  if (!point) return FALSE;
  auto w = Get(hwnd);
  if (!w) return FALSE;
  std::lock_guard lock(S().mu);
  const POINT o = ClientOriginScreenLocked(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

// Shifts the points by the difference between the two client origins; a null handle stands for the
// screen, with origin (0, 0). From origin (100, 50) to origin (30, 20), each point moves by (70,
// 30). Nothing is changed when either handle is invalid.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  {
    std::lock_guard lock(S().mu);
    if (from) {
      auto w = FindLocked(from);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      a = ClientOriginScreenLocked(*w);
    }
    if (to) {
      auto w = FindLocked(to);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
      }
      b = ClientOriginScreenLocked(*w);
    }
  }
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // A return of 0 is also correct when both origins coincide, so the cleared error code is what
  // tells success from failure.
  SetLastError(0);
  // Each shift is cut to 16 bits: -5 is returned as 0xFFFB, which the caller must read as a signed
  // short.
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Grows a wanted client rectangle to the window rectangle around it. With insets of 8, 31, 8, 8,
// the rectangle (0, 0, 400, 300) becomes (-8, -31, 408, 308). A menu bar adds one row's height at
// the top; a menu wrapped onto more rows is not accounted for.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT insets;
  FrameInsets(style, exStyle, insets);
  rect->left -= insets.left;
  rect->top -= insets.top;
  rect->right += insets.right;
  rect->bottom += insets.bottom;
  if (menu) rect->top -= GetSystemMetrics(SM_CYMENU);
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

namespace platform::user {
// The deepest visible, enabled window under a screen point.
HWND WindowFromPointLocked(POINT pt, bool skipTransparent) {
  auto& s = S();
  // The list runs from topmost down, so the first window containing the point wins.
  for (HWND h : s.topLevels) {
    auto w = FindLocked(h);
    if (!w || !(w->style & WS_VISIBLE) || w->messageOnly) continue;
    // A top-level window lets the point through only with both bits set; for children below,
    // WS_EX_TRANSPARENT alone is enough.
    if (skipTransparent && (w->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT))
      continue;
    if (!Contains(WindowRectScreenLocked(*w), pt)) continue;
    // Goes down one level per round and never backs out: once a child contains the point, its
    // siblings underneath are no longer considered.
    for (;;) {
      // A minimised window shows no client area, so its children can't be hit.
      if (w->style & WS_MINIMIZE) return w->handle;
      const POINT co = ClientOriginScreenLocked(*w);
      const POINT local{pt.x - co.x, pt.y - co.y};
      std::shared_ptr<Window> hit;
      for (HWND c : w->children) {
        auto cw = FindLocked(c);
        if (!cw || !(cw->style & WS_VISIBLE) || (cw->style & WS_DISABLED)) continue;
        if (skipTransparent && (cw->exStyle & WS_EX_TRANSPARENT)) continue;
        if (Contains(cw->rect, local)) {
          hit = cw;
          break;
        }
      }
      if (!hit) return w->handle;
      w = hit;
    }
  }
  return nullptr;
}
}  // namespace platform::user

HWND WindowFromPoint(POINT point) {
  std::lock_guard lock(S().mu);
  return WindowFromPointLocked(point, true);
}

namespace {
// Looks at direct children only, unlike WindowFromPointLocked. The point is in the parent's client
// coordinates; outside the client area the result is null, and inside it but over no child it is
// the parent itself.
HWND ChildFromPoint(HWND parent, POINT point, bool skipHidden) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(parent);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  if (parent != S().desktop && !Contains(client, point)) return nullptr;
  for (HWND c : (parent == S().desktop ? S().topLevels : w->children)) {
    auto cw = FindLocked(c);
    if (!cw) continue;
    if (skipHidden && !(cw->style & WS_VISIBLE)) continue;
    // A child's rect is already in the coordinates of `point`; for the desktop, top-level windows
    // are compared in screen coordinates.
    const RECT r = parent == S().desktop ? WindowRectScreenLocked(*cw) : cw->rect;
    if (Contains(r, point)) return c;
  }
  return parent;
}
}  // namespace

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildFromPoint(parent, point, false); }
HWND RealChildWindowFromPoint(HWND parent, POINT point) { return ChildFromPoint(parent, point, true); }
