// Window position, size, show state and z-order, with the non-client
// message order Windows uses:
//   SetWindowPos: WM_WINDOWPOSCHANGING (-> WM_GETMINMAXINFO), WM_NCCALCSIZE,
//   [activation], WM_NCPAINT, WM_WINDOWPOSCHANGED (-> WM_MOVE, WM_SIZE).
//   ShowWindow adds WM_SHOWWINDOW first; activation is WM_NCACTIVATE and
//   WM_ACTIVATE to the old window, then to the new one, then the focus moves.
// Activation is in activation.cpp; rectangles, point mapping and hit tests
// are in window_coordinates.cpp.
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/screens.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {
// Size of a minimised window. Top-level windows are parked at kMinimizedPos, far off any usual
// screen, while children sit at the bottom of their parent.
constexpr int kMinimizedWidth = 160;
constexpr int kMinimizedHeight = 28;
constexpr int kMinimizedPos = -32000;

bool IsTopmostLocked(HWND h) {
  auto w = FindLocked(h);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

// Relies on topLevels keeping its topmost windows together at the front; the index returned is
// where the ordinary band starts, or the list's size if there is no ordinary window.
size_t FirstNonTopmost(const std::vector<HWND>& list) {
  size_t i = 0;
  while (i < list.size() && IsTopmostLocked(list[i])) ++i;
  return i;
}

// Keeps windows owned by `owner` directly above it, in their current order.
void RaiseOwnedLocked(HWND owner) {
  auto& list = S().topLevels;
  std::vector<HWND> owned;
  // Collected front to back, before anything is removed, so their relative order is known when
  // they are put back.
  for (HWND h : list) {
    auto w = FindLocked(h);
    if (w && w->owner == owner && h != owner) owned.push_back(h);
  }
  if (owned.empty()) return;
  const bool ownerTopmost = IsTopmostLocked(owner);
  for (HWND h : owned) std::erase(list, h);
  auto pos = std::find(list.begin(), list.end(), owner);
  // Inserting in reverse, each in front of the last, restores the order. With owner O and the list
  // B, X, C, O, the removal leaves X, O; C goes in before O, then B before C, giving X, B, C, O.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    auto w = FindLocked(*it);
    // Windows owned by a topmost window become topmost too; otherwise ordinary windows would stand
    // inside the topmost band and break the order FirstNonTopmost needs.
    if (ownerTopmost) w->exStyle |= WS_EX_TOPMOST;
    if (!ownerTopmost && (w->exStyle & WS_EX_TOPMOST)) {
      // A topmost popup stays in the topmost band.
      list.insert(list.begin(), *it);
      // The insertion at the front invalidated `pos`, so the owner is looked up again.
      pos = std::find(list.begin(), list.end(), owner);
      continue;
    }
    pos = list.insert(pos, *it);
  }
  // Owned windows may own others, which must in turn end up above them.
  for (HWND h : owned) RaiseOwnedLocked(h);
}

}  // namespace

// Moves a window within its parent's children or, without a parent, within the top-level list,
// both ordered from the top down. Child lists have no topmost band. For top-level windows
// WS_EX_TOPMOST is kept in step with the place: each branch sets or clears the bit to match the
// band it inserts into. The caller holds the lock.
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
      // Directly below `after`; if that is not a sibling, the window goes to the top.
      list.insert(it == list.end() ? list.begin() : it + 1, w.handle);
    }
    return;
  }
  auto& list = S().topLevels;
  // Taken out first, so positions computed below refer to the list without the window itself.
  std::erase(list, w.handle);
  size_t pos;
  if (after == HWND_TOPMOST) {
    w.exStyle |= WS_EX_TOPMOST;
    pos = 0;
  } else if (after == HWND_NOTOPMOST) {
    w.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    pos = FirstNonTopmost(list);
  } else if (after == HWND_TOP) {
    // HWND_TOP means the top of the window's own band and leaves its topmost bit alone.
    pos = (w.exStyle & WS_EX_TOPMOST) ? 0 : FirstNonTopmost(list);
  } else if (after == HWND_BOTTOM) {
    // Sending a topmost window to the bottom also ends its being topmost.
    w.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    pos = list.size();
  } else {
    auto it = std::find(list.begin(), list.end(), after);
    if (it == list.end()) {
      pos = (w.exStyle & WS_EX_TOPMOST) ? 0 : FirstNonTopmost(list);
    } else {
      pos = static_cast<size_t>(it - list.begin()) + 1;
      // The window joins the band of the one it is placed under. In T1, T2, N1, placing it after
      // T1 gives position 1 and makes it topmost; after N1 it gets position 3 and loses the bit.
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

namespace {

// Makes the parent repaint what a child uncovers or newly covers; top-level windows have no parent
// and are skipped.
void InvalidateParentAreaLocked(const Window& w, const RECT& rectInParent) {
  if (!w.parent) return;
  auto p = FindLocked(w.parent);
  if (!p) return;
  // Parent client coordinates are the coordinates the child rectangle uses.
  InvalidateLocked(*p, &rectInParent, true, true);
}

// Carries out a move, resize, show or hide on the window's own thread. State is read and written
// in short stretches under the lock, and messages are sent between them without it, since handlers
// may call back in, change `wp` or destroy the window. That is why the window is looked up again
// after each message before its record is touched.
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
    // Showing a visible window or hiding a hidden one is dropped, so `showing` and `hiding` below
    // stand for real changes.
    if (wasVisible) wp.flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
    if (!wasVisible) wp.flags &= ~static_cast<UINT>(SWP_HIDEWINDOW);
    if (w->messageOnly) wp.flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
    oldRect = w->rect;
    oldClient = w->client;
    // Handlers of WM_WINDOWPOSCHANGING see the actual place and size even when the caller passed
    // meaningless values along with SWP_NOMOVE or SWP_NOSIZE.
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
    // A window can't be placed below itself, so the order is left as it is.
    if (after == hwnd) wp.flags |= SWP_NOZORDER;
  }
  if (!(wp.flags & SWP_NOSENDCHANGING)) CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  if (!IsWindow(hwnd)) return FALSE;
  // Clamped a second time because the handler may have written a negative size.
  wp.cx = std::max(wp.cx, 0);
  wp.cy = std::max(wp.cy, 0);
  RECT newRect = oldRect;
  // The flags are read from `wp` again, not from the parameter: a handler can cancel the move or
  // the resize by setting them.
  if (!(wp.flags & SWP_NOMOVE)) newRect = Offset(newRect, wp.x - oldRect.left, wp.y - oldRect.top);
  if (!(wp.flags & SWP_NOSIZE)) {
    newRect.right = newRect.left + wp.cx;
    newRect.bottom = newRect.top + wp.cy;
  }
  const bool sizeChanged = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                           (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
  const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
  RECT newClient = oldClient;
  // The client area is kept relative to the window, so a plain move leaves it valid; only a new
  // size or an explicit frame change asks for it again.
  if (sizeChanged || (wp.flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p{};
    // On entry the three rectangles are the new window, the old window and the old client area,
    // all in the parent's coordinates, hence the offset on the third. On return the first holds
    // the new client area.
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = Offset(oldClient, oldRect.left, oldRect.top);
    p.lppos = &wp;
    CallProc(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    RECT c = p.rgrc[0];
    // A frame larger than the window would give an inverted rectangle; it is collapsed to an empty
    // one.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    // Back to window-relative form: a window at (100, 50) whose client area is returned starting
    // at (108, 81) stores (8, 31).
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
    // Old visibility and screen rectangle have to be taken before the record is overwritten just
    // below.
    const bool visibleBefore = VisibleLocked(*w);
    const RECT oldScreen = WindowRectScreenLocked(*w);
    const RECT oldInParent = w->rect;
    w->rect = newRect;
    w->client = newClient;
    // Cleared under the same lock that stores the new rectangle, so no reader sees the window as
    // restored while it is still at its parking place.
    w->leavingMinimized = false;
    if (showing) SetStyleLocked(*w, w->style | WS_VISIBLE);
    if (hiding) SetStyleLocked(*w, w->style & ~static_cast<DWORD>(WS_VISIBLE));
    if (!(wp.flags & SWP_NOZORDER)) ApplyZOrderLocked(*w, wp.hwndInsertAfter, !(wp.flags & SWP_NOOWNERZORDER));
    if (!isChild && sizeChanged) ResizeSurfaceLocked(*w);
    visibleNow = VisibleLocked(*w);
    screenRect = WindowRectScreenLocked(*w);
    if (showing || hiding || moved || sizeChanged || !(wp.flags & SWP_NOZORDER)) {
      // Both the area left and the area taken may now have another window under the pointer.
      if (visibleBefore) WindowChangedUnderPointerLocked(oldScreen);
      if (visibleNow) WindowChangedUnderPointerLocked(screenRect);
    }
    if (!(wp.flags & SWP_NOREDRAW)) {
      // A plain move needs no repaint of the window itself. The frame is only marked here, because
      // WM_NCPAINT can't be sent under the lock.
      if (visibleNow && (showing || sizeChanged || (wp.flags & SWP_FRAMECHANGED))) {
        InvalidateLocked(*w, nullptr, true, true);
        w->ncPaintPending = true;
      }
      // A child that moves or hides uncovers part of its parent: the old area is repainted, and
      // the new one too unless it is now hidden.
      if (isChild && (hiding || ((moved || sizeChanged) && visibleNow))) {
        InvalidateParentAreaLocked(*w, oldInParent);
        if (!hiding) InvalidateParentAreaLocked(*w, newRect);
      }
    }
  }
  if (!isChild) {
    // The notifications run after the lock is released and concern top-level windows only.
    if (showing || hiding) NotifyTopLevelShown(hwnd, showing);
    if (moved || sizeChanged) NotifyTopLevelMoved(hwnd, screenRect);
    if (!(wp.flags & SWP_NOZORDER) || (wp.flags & SWP_FRAMECHANGED)) NotifyTopLevelChanged(hwnd);
  }
  // Activation happens before the frame is painted, so a frame that depends on the active state is
  // drawn once in its final look.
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
    // The flag is taken and cleared in one step under the lock, so if painting during the
    // activation has already dealt with the frame, it isn't drawn again here.
    if (w && w->ncPaintPending && visibleNow) {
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
        // Cleared before WM_ERASEBKGND is sent, so painting done by the handler doesn't erase a
        // second time.
        w->updateErase = false;
      }
    }
    if (erase) {
      HDC dc = GetDC(hwnd);
      if (dc) {
        IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
        // A handler that returns 0 has not erased, so the mark is put back and the erase stays due
        // for the later paint.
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
  // Compares the client origin in the parent's coordinates, not the window's. If the left edge
  // goes from 100 to 92 while the frame grows from 0 to 8, the client area still starts at 100 and
  // has not moved.
  const bool clientMoved = newRect.left + newClient.left != oldRect.left + oldClient.left ||
                           newRect.top + newClient.top != oldRect.top + oldClient.top;
  // WM_WINDOWPOSCHANGED reports what was really applied, with the two NOCLIENT flags added;
  // DefWindowPosChanged decides from them whether WM_MOVE and WM_SIZE follow.
  wp.x = newRect.left;
  wp.y = newRect.top;
  wp.cx = newRect.right - newRect.left;
  wp.cy = newRect.bottom - newRect.top;
  if (!clientSized) wp.flags |= SWP_NOCLIENTSIZE;
  if (!clientMoved) wp.flags |= SWP_NOCLIENTMOVE;
  if (IsWindow(hwnd)) CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  // Done last, when the window is already hidden: if it was active, another window is activated,
  // and it gives up focus and capture in either case.
  if (hiding && IsWindow(hwnd)) {
    bool wasActive;
    {
      std::lock_guard lock(s.mu);
      wasActive = s.active == hwnd;
    }
    if (wasActive) ActivateNextAfter(hwnd);
    ReleaseFocusAndCaptureOf(hwnd);
  }
  return TRUE;
}

enum class ShowState { Normal, Minimized, Maximized };

// Moves a window between normal, minimised and maximised, works out the rectangle for the new
// state and leaves the move to DoSetWindowPos. The result is whether the window was visible
// before, not whether the change worked; FALSE also stands for a window that is gone.
BOOL ChangeState(HWND hwnd, ShowState target, bool show, bool activate) {
  auto& s = S();
  ShowState current;
  bool visible;
  bool restoreMax;
  {
    std::lock_guard lock(s.mu);
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    // WS_MINIMIZE is tested first, so it wins if both bits are set.
    current = (w->style & WS_MINIMIZE)   ? ShowState::Minimized
              : (w->style & WS_MAXIMIZE) ? ShowState::Maximized
                                         : ShowState::Normal;
    visible = (w->style & WS_VISIBLE) != 0;
    restoreMax = w->restoreToMaximized;
  }
  if (target == ShowState::Normal && current == ShowState::Minimized) {
    // A window may refuse to be opened from its minimised state by answering WM_QUERYOPEN with 0;
    // nothing has been changed by then.
    if (!Send(hwnd, WM_QUERYOPEN, 0, 0)) return visible;
    // A window minimised while maximised goes back to maximised, not to its normal size.
    if (restoreMax) target = ShowState::Maximized;
  }
  // With no state to change, only showing or activating remains. A window shown here keeps its
  // place, size and position in the z-order.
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
    // Queried before the lock is taken, and the window is looked up again afterwards.
    const MINMAXINFO mmi = QueryMinMax(hwnd);
    std::lock_guard lock(s.mu);
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    // A maximised child fills its parent's client area; a top-level window uses the limits just
    // queried. A position of (-8, -8) with a size of 1936 by 1056 gives (-8, -8, 1928, 1048).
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
    // Saved only when leaving the normal state. Going from maximised to minimised must not
    // overwrite it, or the later restore would return to the maximised rectangle.
    if (current == ShowState::Normal) w->normalRect = w->rect;
    if (target == ShowState::Minimized) {
      w->restoreToMaximized = current == ShowState::Maximized;
      if (w->parent) {
        auto p = FindLocked(w->parent);
        const LONG h = p ? p->client.bottom - p->client.top : 0;
        // Bottom-left corner of the parent's client area: with a height of 400, the rectangle is
        // (0, 372, 160, 400).
        r = RECT{0, h - kMinimizedHeight, kMinimizedWidth, h};
      } else {
        r = RECT{kMinimizedPos, kMinimizedPos, kMinimizedPos + kMinimizedWidth, kMinimizedPos + kMinimizedHeight};
      }
      w->style = (w->style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
    } else if (target == ShowState::Maximized) {
      w->style = (w->style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
    } else {
      r = w->normalRect;
      w->restoreToMaximized = false;
      w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
    }
    // The messages before the move see the new state, the back ends the
    // old one until the window has left the parking place.
    if (current == ShowState::Minimized && target != ShowState::Minimized) w->leavingMinimized = true;
  }
  if (show && !visible) Send(hwnd, WM_SHOWWINDOW, TRUE, 0);
  // SWP_FRAMECHANGED has the client area computed again even if the size stays the same, and
  // SWP_STATECHANGED makes DefWindowPosChanged send WM_SIZE in that case too. With SWP_NOZORDER
  // the HWND_TOP passed below has no effect.
  UINT flags = SWP_FRAMECHANGED | SWP_STATECHANGED | SWP_NOZORDER;
  if (show) flags |= SWP_SHOWWINDOW;
  // A window being minimised is never activated by the move itself; the active window is settled
  // afterwards.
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

// Maps each SW_ command to a target state and to whether the window is shown and activated. The
// result is the visibility before the call, as ShowWindow returns it, so showing a hidden window
// yields FALSE on success.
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
      // Already hidden: no WM_SHOWWINDOW is sent a second time.
      if (!visible) return FALSE;
      Send(hwnd, WM_SHOWWINDOW, FALSE, 0);
      DoSetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    // SW_FORCEMINIMIZE does not show a hidden window, while the other two do. None of the three
    // activates it.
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
      // Opens a minimised window but leaves a maximised one maximised.
      ChangeState(hwnd, minimized ? ShowState::Normal : (maximized ? ShowState::Maximized : ShowState::Normal),
                  true, false);
      return visible;
    case SW_SHOW:
    case SW_SHOWNA: {
      // Shows the window in the state it already has, so ChangeState takes its short path; the two
      // commands differ only in activation.
      const ShowState keep = minimized ? ShowState::Minimized : maximized ? ShowState::Maximized : ShowState::Normal;
      ChangeState(hwnd, keep, true, cmd == SW_SHOW);
      return visible;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

}  // namespace

// Default answer to WM_WINDOWPOSCHANGING: limits the proposed size to the window's tracking range
// by editing `wp` in place, which DoSetWindowPos then reads back.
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
  // The minimum is applied after the maximum and so wins if the two conflict. A minimised window
  // is exempt, since its 160 by 28 size may be below the minimum.
  if (!(style & WS_MINIMIZE)) {
    wp->cx = std::max<int>(wp->cx, mmi.ptMinTrackSize.x);
    wp->cy = std::max<int>(wp->cy, mmi.ptMinTrackSize.y);
  }
  return 0;
}

// Default answer to WM_WINDOWPOSCHANGED and the source of WM_MOVE and WM_SIZE: a window that
// handles the message without passing it on gets neither from here.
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
  if (!(wp->flags & SWP_NOCLIENTSIZE) || (wp->flags & SWP_STATECHANGED)) {
    // The position sent with WM_MOVE is that of the client area, while WM_SIZE carries the client
    // size and the state as it is now stored.
    const WPARAM type = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    Send(hwnd, WM_SIZE, type, MAKELPARAM(client.right - client.left, client.bottom - client.top));
  }
  return 0;
}

}  // namespace platform::user

using namespace platform::user;

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto w = Get(hwnd);
  if (!w || hwnd == S().desktop) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // `insertAfter` has to be a live window only if the z-order is to change. HWND_TOP is null and
  // passes the first test.
  if (insertAfter && insertAfter != HWND_BOTTOM && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST &&
      !(flags & SWP_NOZORDER) && !IsWindow(insertAfter)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Stays false unless the call was carried out on the window's thread; only then does `r` count.
  bool ok = false;
  const LRESULT r = RunOnWindowThread(
      hwnd, [=] { return DoSetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags); }, &ok);
  return ok && r ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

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
  // normalRect is up to date only while the window is minimised or maximised; otherwise the
  // current rectangle is the normal one.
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
    // For a minimised or maximised window this only changes where a later restore leads; a normal
    // window is moved at once.
    w->normalRect = placement->rcNormalPosition;
    normal = !(w->style & (WS_MINIMIZE | WS_MAXIMIZE));
  }
  if (normal) {
    const RECT& r = placement->rcNormalPosition;
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Comes after the move on purpose: if it minimises or maximises the window, ChangeState saves
  // the current rectangle as the normal one, and that must already be the new one.
  ShowWindow(hwnd, static_cast<int>(placement->showCmd));
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  bool ok = false;
  const LRESULT r = RunOnWindowThread(hwnd, [=] { return static_cast<LRESULT>(DoShowWindow(hwnd, cmd)); }, &ok);
  return ok && r ? TRUE : FALSE;
}

// Hides the visible popups of an owner or brings back those hidden this way. hiddenByOwner
// remembers which they were, so a popup its program had hidden itself stays hidden.
BOOL ShowOwnedPopups(HWND owner, BOOL show) {
  if (!Get(owner)) return FALSE;
  // The handles are gathered first because the messages below must be sent without the lock and
  // may change the list.
  std::vector<HWND> popups;
  {
    std::lock_guard lock(S().mu);
    for (HWND h : S().topLevels) {
      auto w = FindLocked(h);
      if (!w || w->owner != owner || !(w->style & WS_POPUP)) continue;
      if (show ? w->hiddenByOwner : (w->style & WS_VISIBLE) != 0) popups.push_back(h);
    }
  }
  for (HWND h : popups) {
    {
      std::lock_guard lock(S().mu);
      auto w = FindLocked(h);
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

// Takes the ancestors into account, so a child with WS_VISIBLE in a hidden parent is not visible.
// IsIconic and IsZoomed look at the window's own style only.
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

// Returns whether the window was disabled before the call, not whether it succeeded; FALSE also
// stands for an invalid handle.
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
    // `!enable` is the new disabled state, so this asks whether anything changes. A disabled child
    // no longer takes the pointer, so what lies under it may differ.
    if (wasDisabled != !enable && VisibleLocked(*w)) WindowChangedUnderPointerLocked(WindowRectScreenLocked(*w));
  }
  // No change: neither focus nor capture is touched and no WM_ENABLE is sent.
  if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
  if (!enable) ReleaseFocusAndCaptureOf(hwnd);
  Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Minimises the window and destroys nothing, whatever the name suggests. TRUE means only that the
// handle was valid.
BOOL CloseWindow(HWND hwnd) {
  if (!Get(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_MINIMIZE);
  return TRUE;
}

// The counterpart of CloseWindow. SW_RESTORE also takes a maximised window back to its normal
// size, and a window may refuse through WM_QUERYOPEN while TRUE is still returned.
BOOL OpenIcon(HWND hwnd) {
  if (!Get(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_RESTORE);
  return TRUE;
}
