// Window geometry, show state, activation and z-order, with the non-client
// message order Windows uses:
//   SetWindowPos: WM_WINDOWPOSCHANGING (-> WM_GETMINMAXINFO), WM_NCCALCSIZE,
//   [activation], WM_NCPAINT, WM_WINDOWPOSCHANGED (-> WM_MOVE, WM_SIZE).
//   ShowWindow adds WM_SHOWWINDOW first; activation is WM_NCACTIVATE and
//   WM_ACTIVATE to the old window, then to the new one, then the focus moves.
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/screens.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {
constexpr int kMinimizedWidth = 160;
constexpr int kMinimizedHeight = 28;
// A minimized top-level window is parked far off at this coordinate on both axes, so its rectangle
// is (-32000, -32000) to (-31840, -31972). Minimized children stay inside their parent instead.
constexpr int kMinimizedPos = -32000;

RECT PrimaryRect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }
}  // namespace

// Climbs the parent chain together with ClientOriginScreenLocked: a child's rect is relative to
// its parent's client area, and the recursion ends at a window without a parent or at the desktop.
// With a parent at (100, 50) whose client area starts at (8, 30), a child at (10, 20) has its
// origin at (118, 100). The caller holds S().mu, as for the other functions ending in Locked.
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

// `client` is stored relative to the window's own top left corner, so moving a window leaves it
// unchanged.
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

// A window counts as visible only if it and its whole parent chain carry WS_VISIBLE. A parent that
// can't be found, or a message-only window at the root, makes the answer false. `hold` keeps the
// current ancestor alive while `cur` points into it.
bool VisibleLocked(const Window& w) {
  const Window* cur = &w;
  std::shared_ptr<Window> hold;
  for (;;) {
    if (!(cur->style & WS_VISIBLE)) return false;
    if (!cur->parent) return !cur->messageOnly;
    hold = FindLocked(cur->parent);
    if (!hold) return false;
    cur = hold.get();
  }
}

namespace {

bool IsTopmostLocked(HWND h) {
  auto w = FindLocked(h);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

// Counts the topmost windows at the front of the list, which is also the index where the ordinary
// ones begin. It relies on the list running front to back with the topmost band first, and gives
// the list size if every window is topmost.
size_t FirstNonTopmost(const std::vector<HWND>& list) {
  size_t i = 0;
  while (i < list.size() && IsTopmostLocked(list[i])) ++i;
  return i;
}

// Keeps windows owned by `owner` directly above it, in their current order.
void RaiseOwnedLocked(HWND owner) {
  auto& list = S().topLevels;
  // Collected first, because the loop below takes these windows out of the list and puts them
  // back.
  std::vector<HWND> owned;
  for (HWND h : list) {
    auto w = FindLocked(h);
    if (w && w->owner == owner && h != owner) owned.push_back(h);
  }
  if (owned.empty()) return;
  const bool ownerTopmost = IsTopmostLocked(owner);
  for (HWND h : owned) std::erase(list, h);
  // Looked up after the erasing, which invalidates iterators.
  auto pos = std::find(list.begin(), list.end(), owner);
  // Walking backwards and inserting in front of the previous one keeps the order: with A and B
  // owned by O, B goes before O, then A before B, giving A, B, O.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    auto w = FindLocked(*it);
    if (ownerTopmost) w->exStyle |= WS_EX_TOPMOST;
    if (!ownerTopmost && (w->exStyle & WS_EX_TOPMOST)) {
      // A topmost popup stays in the topmost band.
      list.insert(list.begin(), *it);
      // The insertion at the front invalidated `pos`.
      pos = std::find(list.begin(), list.end(), owner);
      continue;
    }
    pos = list.insert(pos, *it);
  }
  // The owned windows have moved, so the windows they own must follow them. The recursion ends at
  // windows that own nothing.
  for (HWND h : owned) RaiseOwnedLocked(h);
}

// The front of a list is the top of the z-order. A child is reordered among its siblings and has
// no topmost band; a top-level window also gets WS_EX_TOPMOST set or cleared to match the band it
// lands in. The window is taken out before a position is computed, so that indexes don't count it.
void ApplyZOrderLocked(Window& w, HWND after, bool ownerZOrder) {
  if (w.messageOnly) return;
  if (w.parent) {
    auto p = FindLocked(w.parent);
    if (!p) return;
    auto& list = p->children;
    std::erase(list, w.handle);
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
      list.insert(list.begin(), w.handle);
    } else if (after == HWND_BOTTOM) {
      list.push_back(w.handle);
    } else {
      auto it = std::find(list.begin(), list.end(), after);
      // If `after` is not a sibling, the window goes to the top.
      list.insert(it == list.end() ? list.begin() : it + 1, w.handle);
    }
    return;
  }
  auto& list = S().topLevels;
  std::erase(list, w.handle);
  size_t pos;
  if (after == HWND_TOPMOST) {
    w.exStyle |= WS_EX_TOPMOST;
    pos = 0;
  } else if (after == HWND_NOTOPMOST) {
    w.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    pos = FirstNonTopmost(list);
  } else if (after == HWND_TOP) {
    // An ordinary window goes to the top of its own band: with topmost T1 and T2 ahead of N1, the
    // index is 2, just below T2.
    pos = (w.exStyle & WS_EX_TOPMOST) ? 0 : FirstNonTopmost(list);
  } else if (after == HWND_BOTTOM) {
    w.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    pos = list.size();
  } else {
    auto it = std::find(list.begin(), list.end(), after);
    if (it == list.end()) {
      pos = (w.exStyle & WS_EX_TOPMOST) ? 0 : FirstNonTopmost(list);
    } else {
      // The window takes over the band of the one it is placed behind. Behind T1 in T1, T2, N1 it
      // becomes topmost at index 1; behind N1 it becomes ordinary at index 3.
      pos = static_cast<size_t>(it - list.begin()) + 1;
      if (IsTopmostLocked(after))
        w.exStyle |= WS_EX_TOPMOST;
      else
        w.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
      // Never below a window of the other band.
      const size_t band = FirstNonTopmost(list);
      if (w.exStyle & WS_EX_TOPMOST) pos = std::min(pos, band);
      else pos = std::max(pos, band);
    }
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(pos), w.handle);
  if (ownerZOrder) RaiseOwnedLocked(w.handle);
}

void InvalidateParentAreaLocked(const Window& w, const RECT& rectInParent) {
  if (!w.parent) return;
  auto p = FindLocked(w.parent);
  if (!p) return;
  // Parent client coordinates are the coordinates the child rectangle uses.
  InvalidateLocked(*p, &rectInParent, true, true);
}

LRESULT DoSetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);

}  // namespace

// Covers the window and its descendants, by walking up from the focus and capture windows until
// hwnd is met. Both are cleared under the lock before any message goes out, so handlers already
// see them gone.
void ReleaseFocusAndCaptureOf(HWND hwnd) {
  HWND focus = nullptr;
  HWND capture = nullptr;
  {
    std::lock_guard lock(S().mu);
    auto inside = [&](HWND h) {
      for (auto w = FindLocked(h); w; w = w->parent ? FindLocked(w->parent) : nullptr)
        if (w->handle == hwnd) return true;
      return false;
    };
    if (S().focus && inside(S().focus)) {
      focus = S().focus;
      S().focus = nullptr;
    }
    if (S().capture && inside(S().capture)) {
      capture = S().capture;
      S().capture = nullptr;
    }
  }
  if (capture) Send(capture, WM_CAPTURECHANGED, 0, 0);
  if (focus) Send(focus, WM_KILLFOCUS, 0, 0);
}

// Records the new active window and raises it with its owned windows first, then tells the old
// window and after it the new one. A child handle stands for its top-level window. Null leaves no
// window active and also takes the focus away.
void Activate(HWND hwnd, WORD how) {
  HWND old;
  {
    std::lock_guard lock(S().mu);
    if (hwnd) {
      hwnd = TopLevelOfLocked(hwnd);
      auto w = FindLocked(hwnd);
      if (!w || w->messageOnly) return;
    }
    old = S().active;
    // Activating the active window again sends nothing, which also stops a handler that calls back
    // with the same window from looping.
    if (old == hwnd) return;
    S().active = hwnd;
    if (hwnd) {
      auto w = FindLocked(hwnd);
      ApplyZOrderLocked(*w, HWND_TOP, true);
    }
  }
  if (old && IsWindow(old)) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    // The high word tells the handler whether the window is minimized.
    Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd && IsWindow(hwnd)) {
    {
      std::lock_guard lock(S().mu);
      // The old window's handlers may have activated another window; then this one must not be
      // told that it is active.
      if (S().active != hwnd) return;
    }
    Send(hwnd, WM_NCACTIVATE, TRUE, 0);
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  } else if (!hwnd) {
    HWND focus;
    {
      std::lock_guard lock(S().mu);
      focus = S().focus;
      S().focus = nullptr;
    }
    if (focus) Send(focus, WM_KILLFOCUS, 0, 0);
  }
}

// Picks the owner if it can be used, otherwise the first usable window from the top of the
// z-order. If there is none, `next` stays null and Activate leaves no window active. ChangeState
// and DoSetWindowPos call this only after checking that the window was the active one.
void ActivateNextAfter(HWND hiding) {
  HWND next = nullptr;
  {
    std::lock_guard lock(S().mu);
    auto h = FindLocked(hiding);
    auto usable = [&](HWND c) {
      auto w = FindLocked(c);
      // `hiding` itself is ruled out, so activation can't return to the window that is giving it
      // up.
      return w && c != hiding && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) &&
             !(w->style & WS_MINIMIZE) && !(w->exStyle & WS_EX_NOACTIVATE) && !w->messageOnly;
    };
    if (h && h->owner && usable(h->owner)) {
      next = h->owner;
    } else {
      for (HWND c : S().topLevels) {
        if (usable(c)) {
          next = c;
          break;
        }
      }
    }
  }
  Activate(next, WA_ACTIVE);
}

namespace {

// Takes a snapshot under the lock, lets the window amend the request, works out the new
// rectangles, stores them, and then activates, paints and reports. SetWindowPos, ShowWindow and
// ShowOwnedPopups bring it onto the window's thread through RunOnWindowThread. The lock is never
// held during a message, and a handler may destroy the window, so it is looked up or tested again
// afterwards.
LRESULT DoSetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  auto& s = S();
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
  RECT oldRect, oldClient;
  bool wasVisible;
  bool isChild;
  {
    std::lock_guard lock(s.mu);
    auto w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasVisible = (w->style & WS_VISIBLE) != 0;
    isChild = w->parent != nullptr;
    // Showing a visible window or hiding a hidden one is dropped here, so a show or hide flag that
    // remains stands for a real change. Message-only windows can't be shown this way.
    if (wasVisible) wp.flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
    if (!wasVisible) wp.flags &= ~static_cast<UINT>(SWP_HIDEWINDOW);
    if (w->messageOnly) wp.flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
    oldRect = w->rect;
    oldClient = w->client;
    // Arguments the flags tell us to ignore are replaced by the current values, so that the
    // WM_WINDOWPOSCHANGING handler reads the real position and size.
    if (wp.flags & SWP_NOMOVE) {
      wp.x = oldRect.left;
      wp.y = oldRect.top;
    }
    if (wp.flags & SWP_NOSIZE) {
      wp.cx = oldRect.right - oldRect.left;
      wp.cy = oldRect.bottom - oldRect.top;
    }
    if (wp.cx < 0) wp.cx = 0;
    if (wp.cy < 0) wp.cy = 0;
    // A window can't be placed behind itself, so the z-order is left alone.
    if (after == hwnd) wp.flags |= SWP_NOZORDER;
  }
  if (!(wp.flags & SWP_NOSENDCHANGING)) CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (!IsWindow(hwnd)) return FALSE;
  // The handler may have rewritten `wp`, so negative sizes are caught a second time. From here on
  // `wp` counts, not the arguments.
  wp.cx = std::max(wp.cx, 0);
  wp.cy = std::max(wp.cy, 0);
  RECT newRect = oldRect;
  if (!(wp.flags & SWP_NOMOVE)) newRect = Offset(newRect, wp.x - oldRect.left, wp.y - oldRect.top);
  if (!(wp.flags & SWP_NOSIZE)) {
    newRect.right = newRect.left + wp.cx;
    newRect.bottom = newRect.top + wp.cy;
  }
  const bool sizeChanged = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                           (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
  const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  RECT newClient = oldClient;
  // A plain move skips this, as the client rectangle is relative to the window and stays valid.
  if (sizeChanged || (wp.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p{};
    // On the way in, the first rectangle is the proposed window, followed by the old window and
    // the old client area, all in the parent's coordinates. On return the first one holds the new
    // client area.
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = Offset(oldClient, oldRect.left, oldRect.top);
    p.lppos = &wp;
    CallProc(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    RECT c = p.rgrc[0];
    // A frame larger than the window can give a reversed rectangle, which is cut to an empty one.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    // Back to window-relative form: for a window at (100, 50), a client area of (108, 80) to (492,
    // 342) is stored as (8, 30) to (392, 292).
    newClient = Offset(c, -newRect.left, -newRect.top);
  }
  if (!IsWindow(hwnd)) return FALSE;
  const bool showing = (wp.flags & SWP_SHOWWINDOW) != 0;
  const bool hiding = (wp.flags & SWP_HIDEWINDOW) != 0;
  bool visibleNow;
  RECT screenRect;
  {
    std::lock_guard lock(s.mu);
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    // Read again instead of using oldRect, because a handler may have moved the window in the
    // meantime.
    const RECT oldInParent = w->rect;
    w->rect = newRect;
    w->client = newClient;
    if (showing) w->style |= WS_VISIBLE;
    if (hiding) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (!(wp.flags & SWP_NOZORDER)) ApplyZOrderLocked(*w, wp.hwndInsertAfter, !(wp.flags & SWP_NOOWNERZORDER));
    // Must follow the assignment of the new rectangle above. Children don't resize a surface here.
    if (!isChild && sizeChanged) ResizeSurfaceLocked(*w);
    visibleNow = VisibleLocked(*w);
    screenRect = WindowRectScreenLocked(*w);
    if (!(wp.flags & SWP_NOREDRAW)) {
      if (visibleNow && (showing || sizeChanged || (wp.flags & SWP_FRAMECHANGED))) {
        InvalidateLocked(*w, nullptr, true, true);
        w->ncPaintPending = true;
      }
      // The parent has to repaint what a moved or hidden child uncovered. The new area is added
      // too, unless the child is now hidden.
      if (isChild && (hiding || ((moved || sizeChanged) && visibleNow))) {
        InvalidateParentAreaLocked(*w, oldInParent);
        if (!hiding) InvalidateParentAreaLocked(*w, newRect);
      }
    }
  }
  if (!isChild) {
    if (showing || hiding) NotifyTopLevelShown(hwnd, showing);
    if (moved || sizeChanged) NotifyTopLevelMoved(hwnd, screenRect);
  }
  // Needs the whole parent chain to be visible. A child gets WM_CHILDACTIVATE instead of becoming
  // the active window, and disabled or WS_EX_NOACTIVATE windows are shown without being activated.
  if (!(wp.flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && visibleNow) {
    if (isChild) {
      Send(hwnd, WM_CHILDACTIVATE, 0, 0);
    } else {
      DWORD style, ex;
      {
        std::lock_guard lock(s.mu);
        auto w = FindLocked(hwnd);
        style = w ? w->style : 0;
        ex = w ? w->exStyle : 0;
      }
      if (!(style & WS_DISABLED) && !(ex & WS_EX_NOACTIVATE)) Activate(hwnd, WA_ACTIVE);
    }
  }
  bool ncPaint = false;
  {
    std::lock_guard lock(s.mu);
    auto w = FindLocked(hwnd);
    if (w && w->ncPaintPending && visibleNow) {
      // Cleared before WM_NCPAINT is sent, so a nested SetWindowPos doesn't paint the frame again.
      w->ncPaintPending = false;
      ncPaint = true;
    }
  }
  if (ncPaint) {
    CallProc(hwnd, WM_NCPAINT, 1, 0);
    // The newly shown or resized area is erased now, as SetWindowPos does;
    // the WM_PAINT that follows finds nothing left to erase.
    bool erase = false;
    RECT area{};
    if (!(wp.flags & SWP_DEFERERASE)) {
      std::lock_guard lock(s.mu);
      auto w = FindLocked(hwnd);
      if (w && w->updateErase) {
        erase = true;
        area = w->update;
        // Taken over here under the lock; set again below if the handler returns 0, so the erase
        // stays due for the next paint.
        w->updateErase = false;
      }
    }
    if (erase) {
      HDC dc = GetDC(hwnd);
      if (dc) {
        IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
        if (!CallProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) {
          std::lock_guard lock(s.mu);
          if (auto w = FindLocked(hwnd)) w->updateErase = true;
        }
        ReleaseDC(hwnd, dc);
      }
    }
  }
  const bool clientSized = (newClient.right - newClient.left) != (oldClient.right - oldClient.left) ||
                           (newClient.bottom - newClient.top) != (oldClient.bottom - oldClient.top);
  // Compares client origins in the parent's coordinates, so a changed frame width counts as a move
  // even if the window stayed in place.
  const bool clientMoved = newRect.left + newClient.left != oldRect.left + oldClient.left ||
                           newRect.top + newClient.top != oldRect.top + oldClient.top;
  // The handler gets the final geometry. The two flags added below tell DefWindowPosChanged
  // whether WM_MOVE and WM_SIZE are due.
  wp.x = newRect.left;
  wp.y = newRect.top;
  wp.cx = newRect.right - newRect.left;
  wp.cy = newRect.bottom - newRect.top;
  if (!clientSized) wp.flags |= SWP_NOCLIENTSIZE;
  if (!clientMoved) wp.flags |= SWP_NOCLIENTMOVE;
  if (IsWindow(hwnd)) CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  if (hiding && IsWindow(hwnd)) {
    bool wasActive;
    {
      std::lock_guard lock(s.mu);
      // Checked only now, after the window was hidden and told about it. Another window is
      // activated before any focus or capture left inside this one is released.
      wasActive = s.active == hwnd;
    }
    if (wasActive) ActivateNextAfter(hwnd);
    ReleaseFocusAndCaptureOf(hwnd);
  }
  return TRUE;
}

enum class ShowState { Normal, Minimized, Maximized };

// Switches between normal, minimized and maximized, and returns whether the window was visible
// before, or FALSE if it is gone. The style bits and the saved rectangle are updated first;
// DoSetWindowPos then applies the new rectangle and sends the messages.
BOOL ChangeState(HWND hwnd, ShowState target, bool show, bool activate) {
  auto& s = S();
  ShowState current;
  bool visible;
  bool restoreMax;
  {
    std::lock_guard lock(s.mu);
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    current = (w->style & WS_MINIMIZE)   ? ShowState::Minimized
              : (w->style & WS_MAXIMIZE) ? ShowState::Maximized
                                         : ShowState::Normal;
    visible = (w->style & WS_VISIBLE) != 0;
    restoreMax = w->restoreToMaximized;
  }
  if (target == ShowState::Normal && current == ShowState::Minimized) {
    // The window can refuse to be restored by answering 0. If it was maximized when it was
    // minimized, it goes back to maximized.
    if (!Send(hwnd, WM_QUERYOPEN, 0, 0)) return visible;
    if (restoreMax) target = ShowState::Maximized;
  }
  // Without a change of state there is no new rectangle, so the window is just shown or, if
  // already visible, activated.
  if (target == current) {
    if (show && !visible) {
      Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
      DoSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | (activate ? 0 : SWP_NOACTIVATE));
    } else if (activate) {
      HWND top;
      {
        std::lock_guard lock(s.mu);
        auto w = FindLocked(hwnd);
        top = w && !w->parent ? hwnd : nullptr;
      }
      if (top) Activate(top, WA_ACTIVE);
    }
    return visible;
  }
  RECT r{};
  if (target == ShowState::Maximized) {
    const MINMAXINFO mmi = QueryMinMax(hwnd);
    std::lock_guard lock(s.mu);
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    // A maximized child fills its parent's client area and ignores the position and size from
    // QueryMinMax, which apply to top-level windows.
    if (w->parent) {
      auto p = FindLocked(w->parent);
      r = p ? RECT{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top} : RECT{};
    } else {
      r = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
               mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
    }
  }
  {
    std::lock_guard lock(s.mu);
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    // Saved only when leaving the normal state. Going from minimized to maximized must not replace
    // it with the iconic rectangle.
    if (current == ShowState::Normal) w->normalRect = w->rect;
    if (target == ShowState::Minimized) {
      w->restoreToMaximized = current == ShowState::Maximized;
      if (w->parent) {
        auto p = FindLocked(w->parent);
        const LONG h = p ? p->client.bottom - p->client.top : 0;
        // Bottom left corner of the parent's client area: with a height of 600 this is (0, 572) to
        // (160, 600).
        r = RECT{0, h - kMinimizedHeight, kMinimizedWidth, h};
      } else {
        r = RECT{kMinimizedPos, kMinimizedPos, kMinimizedPos + kMinimizedWidth, kMinimizedPos + kMinimizedHeight};
      }
      // The bits must be right before DoSetWindowPos runs. DefWindowPosChanging reads them to
      // exempt an iconic window from the minimum size, and DefWindowPosChanged to choose the
      // WM_SIZE type.
      w->style = (w->style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
    } else if (target == ShowState::Maximized) {
      w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
    } else {
      r = w->normalRect;
      w->restoreToMaximized = false;
      w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
    }
  }
  if (show && !visible) Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
  // SWP_FRAMECHANGED forces a new WM_NCCALCSIZE, and SWP_STATECHANGED makes DefWindowPosChanged
  // send WM_SIZE even if the client size came out the same.
  UINT flags = SWP_FRAMECHANGED | SWP_STATECHANGED | SWP_NOZORDER;
  if (show) flags |= SWP_SHOWWINDOW;
  // Activation of a minimized window is settled below, after the move.
  if (!activate || target == ShowState::Minimized) flags |= SWP_NOACTIVATE;
  DoSetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
  if (target == ShowState::Minimized) {
    bool wasActive;
    {
      std::lock_guard lock(s.mu);
      wasActive = s.active == hwnd;
    }
    if (wasActive) {
      if (activate) {
        // SW_SHOWMINIMIZED keeps the window active, only iconic.
      } else {
        ActivateNextAfter(hwnd);
      }
    } else if (activate) {
      Activate(hwnd, WA_ACTIVE);
    }
  }
  return visible;
}

// Maps the SW_ commands to ChangeState calls. The result is the visibility before the call, not
// success, so showing a hidden window returns FALSE.
BOOL DoShowWindow(HWND hwnd, int cmd) {
  auto& s = S();
  bool visible, minimized, maximized;
  {
    std::lock_guard lock(s.mu);
    auto w = FindLocked(hwnd);
    if (!w || hwnd == s.desktop) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    visible = (w->style & WS_VISIBLE) != 0;
    minimized = (w->style & WS_MINIMIZE) != 0;
    maximized = (w->style & WS_MAXIMIZE) != 0;
  }
  switch (cmd) {
    case SW_HIDE:
      if (!visible) return FALSE;
      Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
      DoSetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    // SW_FORCEMINIMIZE doesn't show a hidden window, as `show` is then false; the other two do.
    // None of the three activates it.
    case SW_FORCEMINIMIZE: ChangeState(hwnd, ShowState::Minimized, cmd != SW_FORCEMINIMIZE || visible, false); return visible;
    case SW_SHOWMINIMIZED: ChangeState(hwnd, ShowState::Minimized, true, true); return visible;
    case SW_SHOWMAXIMIZED: ChangeState(hwnd, ShowState::Maximized, true, true); return visible;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
      if (minimized || maximized)
        ChangeState(hwnd, ShowState::Normal, true, true);
      else
        ChangeState(hwnd, ShowState::Normal, true, true);
      return visible;
    case SW_SHOWNOACTIVATE:
      // A minimized window is restored, while a maximized one stays maximized.
      ChangeState(hwnd, minimized ? ShowState::Normal : (maximized ? ShowState::Maximized : ShowState::Normal),
                  true, false);
      return visible;
    case SW_SHOW:
    case SW_SHOWNA: {
      // Keeps the current state, so a hidden minimized window appears minimized. SW_SHOW differs
      // from SW_SHOWNA only in activating.
      const ShowState keep = minimized ? ShowState::Minimized : maximized ? ShowState::Maximized : ShowState::Normal;
      ChangeState(hwnd, keep, true, cmd == SW_SHOW);
      return visible;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

}  // namespace

// The order of the tests decides where areas meet: client area first, then sizing border, scroll
// bars, caption, and HTBORDER for the rest.
LRESULT DefNcHitTest(HWND hwnd, POINT pt) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w) return HTNOWHERE;
  const RECT r = WindowRectScreenLocked(*w);
  if (!Contains(r, pt)) return HTNOWHERE;
  const POINT co = ClientOriginScreenLocked(*w);
  const RECT client{co.x, co.y, co.x + (w->client.right - w->client.left), co.y + (w->client.bottom - w->client.top)};
  if (Contains(client, pt)) return HTCLIENT;
  // Minimized and maximized windows have no sizing border, so their edges fall through to the
  // tests below.
  if ((w->style & WS_THICKFRAME) && !(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    const int b = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    // Corners reach 16 pixels further along the edges than the border is thick. If b is 8, a point
    // 3 pixels below the top edge gives HTTOPLEFT at 20 pixels from the left, but HTTOP at 30.
    const int corner = b + 16;
    const bool left = pt.x < r.left + b, right = pt.x >= r.right - b;
    const bool top = pt.y < r.top + b, bottom = pt.y >= r.bottom - b;
    const bool nearLeft = pt.x < r.left + corner, nearRight = pt.x >= r.right - corner;
    const bool nearTop = pt.y < r.top + corner, nearBottom = pt.y >= r.bottom - corner;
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
  // WS_CAPTION is made of two bits, and WS_BORDER alone is one of them, so the whole mask has to
  // match.
  if ((w->style & WS_CAPTION) == WS_CAPTION && pt.y < client.top) return HTCAPTION;
  return HTBORDER;
}

// Limits a requested size in place, before DoSetWindowPos reads it back. The maximum is applied
// first, so the minimum wins if the two conflict.
LRESULT DefWindowPosChanging(HWND hwnd, WINDOWPOS* wp) {
  if (!wp || (wp->flags & SWP_NOSIZE)) return 0;
  DWORD style;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w) return 0;
    style = w->style;
  }
  if (!IsMinMaxWindow(style)) return 0;
  const MINMAXINFO mmi = QueryMinMax(hwnd);
  wp->cx = std::min<int>(wp->cx, mmi.ptMaxTrackSize.x);
  wp->cy = std::min<int>(wp->cy, mmi.ptMaxTrackSize.y);
  // Otherwise the small iconic rectangle would be stretched to the minimum tracking size.
  if (!(style & WS_MINIMIZE)) {
    wp->cx = std::max<int>(wp->cx, mmi.ptMinTrackSize.x);
    wp->cy = std::max<int>(wp->cy, mmi.ptMinTrackSize.y);
  }
  return 0;
}

// Turns WM_WINDOWPOSCHANGED into WM_MOVE and WM_SIZE. A window procedure that handles the message
// without passing it on here gets neither from this path.
LRESULT DefWindowPosChanged(HWND hwnd, const WINDOWPOS* wp) {
  if (!wp) return 0;
  RECT client, rect;
  DWORD style;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w) return 0;
    client = w->client;
    rect = w->rect;
    style = w->style;
  }
  if (!(wp->flags & SWP_NOCLIENTMOVE))
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(rect.left + client.left, rect.top + client.top));
  // A change of state is reported even if the client size is the same.
  if (!(wp->flags & SWP_NOCLIENTSIZE) || (wp->flags & SWP_STATECHANGED)) {
    const WPARAM type = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    Send(hwnd, WM_SIZE, type, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  }
  return 0;
}

}  // namespace platform::user

using namespace platform::user;

// Checks the handles on the calling thread, then has the window's own thread do the work, where
// its handlers must run. TRUE needs both: that the call ran and that DoSetWindowPos succeeded.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = Get(hwnd);
  if (!w || hwnd == S().desktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The handle to insert behind matters only if the z-order is going to change.
  if (insertAfter && insertAfter != HWND_BOTTOM && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST &&
      !(flags & SWP_NOZORDER) && !IsWindow(insertAfter)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool ok = false;
  const LRESULT r = RunOnWindowThread(
      hwnd, [=] { return DoSetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags); }, &ok);
  return ok && r ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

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
  // The desktop's size comes from the system metrics, not from a stored rectangle.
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

// A null handle stands for the screen, with origin (0, 0). From a client area at (100, 50) to one
// at (30, 20) the offset is (70, 30), so (5, 5) becomes (75, 35). Null points are allowed and just
// give the offset.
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
  // An offset of zero also returns 0, so the cleared error code lets the caller tell it from a
  // failure.
  SetLastError(0);
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// Grows a wanted client rectangle outwards to the window rectangle around it, so left and top may
// become negative. The menu adds the height of a single row.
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

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  if (!placement) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto w = Get(hwnd);
  if (!w) return FALSE;
  std::lock_guard lock(S().mu);
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = w->restoreToMaximized ? 2 : 0;
  placement->showCmd = (w->style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (w->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                  : SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  // normalRect is saved when a window leaves the normal state, so while it is in that state the
  // live rectangle is the current one.
  placement->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  if (!placement) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto w = Get(hwnd);
  if (!w) return FALSE;
  bool normal;
  {
    std::lock_guard lock(S().mu);
    // For a minimized or maximized window this is enough: ChangeState uses the rectangle at the
    // next return to normal. A normal window is moved right away.
    w->normalRect = placement->rcNormalPosition;
    normal = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
  }
  if (normal) {
    const RECT& r = placement->rcNormalPosition;
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Comes last, so a show command that restores the window finds the new rectangle.
  ShowWindow(hwnd, static_cast<int>(placement->showCmd));
  return TRUE;
}

namespace platform::user {
// The deepest visible, enabled window under a screen point.
HWND WindowFromPointLocked(POINT pt, bool skipTransparent) {
  auto& s = S();
  // The list runs front to back, so the first window that contains the point wins; the inner loop
  // then goes down one level of children at a time.
  for (HWND h : s.topLevels) {
    auto w = FindLocked(h);
    if (!w || !(w->style & WS_VISIBLE) || w->messageOnly) continue;
    // A top-level window needs both styles to be passed over; for a child below, WS_EX_TRANSPARENT
    // is enough.
    if (skipTransparent && (w->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT))
      continue;
    if (!Contains(WindowRectScreenLocked(*w), pt)) continue;
    for (;;) {
      // The children of a minimized window are not searched.
      if (w->style & WS_MINIMIZE) return w->handle;
      const POINT co = ClientOriginScreenLocked(*w);
      const POINT local{pt.x - co.x, pt.y - co.y};
      std::shared_ptr<Window> hit;
      for (HWND c : w->children) {
        auto cw = FindLocked(c);
        // Disabled children are passed over, so the point goes to a sibling underneath or to the
        // parent.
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
// Looks at direct children only, with the point in the parent's client coordinates. Outside the
// client area the result is null; inside it, but over no child, it is the parent itself.
HWND ChildFromPoint(HWND parent, POINT point, bool skipHidden) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(parent);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  if (parent != S().desktop && !Contains(client, point)) return nullptr;
  // The desktop has the top-level windows as its children, and those are compared in screen
  // coordinates.
  for (HWND c : (parent == S().desktop ? S().topLevels : w->children)) {
    auto cw = FindLocked(c);
    if (!cw) continue;
    if (skipHidden && !(cw->style & WS_VISIBLE)) continue;
    const RECT r = parent == S().desktop ? WindowRectScreenLocked(*cw) : cw->rect;
    if (Contains(r, point)) return c;
  }
  return parent;
}
}  // namespace

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildFromPoint(parent, point, false); }
HWND RealChildWindowFromPoint(HWND parent, POINT point) { return ChildFromPoint(parent, point, true); }

// Runs on the window's thread, like SetWindowPos. The result is the earlier visibility, so FALSE
// doesn't have to mean failure.
BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  bool ok = false;
  const LRESULT r = RunOnWindowThread(hwnd, [=] { return static_cast<LRESULT>(DoShowWindow(hwnd, cmd)); }, &ok);
  return ok && r ? TRUE : FALSE;
}

BOOL ShowOwnedPopups(HWND owner, BOOL show) {
  if (!Get(owner)) return FALSE;
  std::vector<HWND> popups;
  {
    std::lock_guard lock(S().mu);
    for (HWND h : S().topLevels) {
      auto w = FindLocked(h);
      if (!w || w->owner != owner || !(w->style & WS_POPUP)) continue;
      // Showing brings back only popups marked as hidden by an earlier call, so one that was
      // hidden on its own stays hidden. The handles are gathered first, because the handlers
      // called below may change the list.
      if (show ? w->hiddenByOwner : (w->style & WS_VISIBLE) != 0) popups.push_back(h);
    }
  }
  for (HWND h : popups) {
    {
      std::lock_guard lock(S().mu);
      auto w = FindLocked(h);
      // An earlier popup's handlers may have destroyed this one.
      if (!w) continue;
      w->hiddenByOwner = !show;
    }
    Send(h, WM_SHOWWINDOW, show, show ? SW_PARENTOPENING : SW_PARENTCLOSING);
    RunOnWindowThread(h, [h, show] {
      return DoSetWindowPos(h, nullptr, 0, 0, 0, 0,
                            (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER |
                                SWP_NOACTIVATE);
    });
  }
  return TRUE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  return w && VisibleLocked(*w) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call, not whether the call succeeded.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard lock(S().mu);
    wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable)
      w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else
      w->style |= WS_DISABLED;
  }
  // True when nothing changes: a disabled window with enable FALSE compares true with true.
  // WM_ENABLE is then not sent.
  if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
  // A disabled window must not keep the keyboard or the mouse, nor may its children, so both are
  // released before it is told.
  if (!enable) ReleaseFocusAndCaptureOf(hwnd);
  Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL BringWindowToTop(HWND hwnd) {
  // SWP_NOACTIVATE is left out, so a visible top-level window is also activated unless it is
  // disabled or has WS_EX_NOACTIVATE.
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }

BOOL SetForegroundWindow(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w || hwnd == S().desktop) return FALSE;
  HWND top;
  {
    std::lock_guard lock(S().mu);
    top = TopLevelOfLocked(hwnd);
  }
  // Activate sends messages to the window, so it runs on that window's thread. The outcome isn't
  // passed back to the caller.
  RunOnWindowThread(top, [top] {
    Activate(top, WA_ACTIVE);
    return LRESULT{0};
  });
  return TRUE;
}

// There is one active window in the shared state, and it is returned whichever thread owns it.
// GetActiveWindow reads the same field but gives null for another thread's window.
HWND GetForegroundWindow() {
  std::lock_guard lock(S().mu);
  return S().active;
}

// Accepts only windows of the calling thread, and hands back the previous one only if it belongs
// to that thread too. A disabled window is refused without setting an error. Null leaves no window
// active.
HWND SetActiveWindow(HWND hwnd) {
  HWND old;
  {
    std::lock_guard lock(S().mu);
    old = S().active;
    if (hwnd) {
      auto w = FindLocked(hwnd);
      if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      if (!IsOwnThread(*w)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      if (w->style & WS_DISABLED) return nullptr;
    }
    auto ow = FindLocked(old);
    if (ow && !IsOwnThread(*ow)) old = nullptr;
  }
  Activate(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(S().active);
  return w && IsOwnThread(*w) ? w->handle : nullptr;
}

// Minimizes the window; it is not destroyed.
BOOL CloseWindow(HWND hwnd) {
  if (!Get(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_MINIMIZE);
  return TRUE;
}

BOOL OpenIcon(HWND hwnd) {
  if (!Get(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_RESTORE);
  return TRUE;
}

BOOL FlashWindow(HWND hwnd, BOOL) {
  std::lock_guard lock(S().mu);
  return S().active == hwnd ? TRUE : FALSE;
}
