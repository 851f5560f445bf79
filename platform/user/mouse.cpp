// The mouse: where it is and what it is over, leave and hover tracking, the
// cursor shape, moving a window by its caption and sizing it by its borders,
// and the routing of injected moves, clicks (activation, double clicks) and
// wheel turns.
#include <algorithm>
#include <cstdlib>

#include "platform/user/backend.h"
#include "platform/base/lasterror.h"
#include "platform/user/input.h"
#include "platform/user/input_injection.h"
#include "platform/user/input_state.h"
#include "platform/user/message_queue.h"
#include "platform/user/screens.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {

void PostLeaveIfNeeded(HWND now, LRESULT hit) {
  HWND target = nullptr;
  bool nc = false;
  {
    std::lock_guard lock(S().mu);
    auto& t = I().track;
    if (!t.hwnd || !t.leave) return;
    const bool inside = now == t.hwnd && (t.nonClient ? hit != HTCLIENT : hit == HTCLIENT);
    if (inside) return;
    target = t.hwnd;
    nc = t.nonClient;
    t = Tracking{};
  }
  PostMessageW(target, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

InputRoute PointerRoute(POINT screen, WPARAM keys) {
  InputRoute route;
  route.kind = InputRoute::Kind::Pointer;
  route.screen = screen;
  route.mouseKeys = keys;
  return route;
}

// The window rectangle while sizing: the borders the hit names follow the
// pointer; the opposite borders stay, also when a tracking size stops the
// pointer's border.
RECT SizedRect(const SystemMove& move, POINT pt) {
  const LONG dx = pt.x - move.press.x, dy = pt.y - move.press.y;
  const LRESULT h = move.hit;
  const bool left = h == HTLEFT || h == HTTOPLEFT || h == HTBOTTOMLEFT;
  const bool right = h == HTRIGHT || h == HTTOPRIGHT || h == HTBOTTOMRIGHT;
  const bool top = h == HTTOP || h == HTTOPLEFT || h == HTTOPRIGHT;
  const bool bottom = h == HTBOTTOM || h == HTBOTTOMLEFT || h == HTBOTTOMRIGHT;
  auto fit = [](LONG length, LONG least, LONG most) { return std::max(least, std::min(length, most)); };
  RECT r = move.start;
  if (left) r.left = r.right - fit(r.right - (r.left + dx), move.minTrack.x, move.maxTrack.x);
  if (right) r.right = r.left + fit(r.right + dx - r.left, move.minTrack.x, move.maxTrack.x);
  if (top) r.top = r.bottom - fit(r.bottom - (r.top + dy), move.minTrack.y, move.maxTrack.y);
  if (bottom) r.bottom = r.top + fit(r.bottom + dy - r.top, move.minTrack.y, move.maxTrack.y);
  return r;
}

void ResetHoverIfMoved(POINT pt) {
  std::lock_guard lock(S().mu);
  auto& t = I().track;
  if (!t.hwnd || !t.hover) return;
  if (std::abs(pt.x - t.anchor.x) > 2 || std::abs(pt.y - t.anchor.y) > 2) {
    t.anchor = pt;
    t.hoverStart = NowMs();
  }
}

void RouteMouseMove(const PointerEvent& e) {
  const POINT pt = e.screen;
  SystemMove move;
  HWND capture;
  {
    std::lock_guard lock(S().mu);
    if (I().move.hwnd && !FindLocked(I().move.hwnd)) I().move = {};
    move = I().move;
    capture = FindLocked(S().capture) ? S().capture : nullptr;
  }
  if (move.hwnd && move.hit == HTCAPTION) {
    POINT o{pt.x - move.offset.x, pt.y - move.offset.y};
    SetWindowPos(move.hwnd, nullptr, o.x, o.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  if (move.hwnd) {
    const RECT r = SizedRect(move, pt);
    SetWindowPos(move.hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  HWND under;
  LRESULT hit;
  HitTest(pt, under, hit);
  PostLeaveIfNeeded(under, hit);
  ResetHoverIfMoved(pt);
  HWND target = capture ? capture : under;
  if (capture) hit = HTCLIENT;
  {
    std::lock_guard lock(S().mu);
    I().mouseWindow = under;
    I().mouseHit = hit;
  }
  if (!target) return;
  if (!capture) Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, WM_MOUSEMOVE));
  if (hit == HTERROR) return;
  const InputRoute route = PointerRoute(pt, e.keys);
  if (hit == HTCLIENT)
    PostInput(target, WM_MOUSEMOVE, e.keys, ClientPoint(target, pt), QS_MOUSEMOVE, 0, route);
  else
    PostInput(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y), QS_MOUSEMOVE, 0, route);
}

void RouteMouseButton(const PointerEvent& e) {
  const POINT pt = e.screen;
  const bool down = e.down;
  const MouseButton button = e.button;
  const UINT base = button == MouseButton::Left ? WM_LBUTTONDOWN : button == MouseButton::Right ? WM_RBUTTONDOWN
                                                                                                 : WM_MBUTTONDOWN;
  const UINT ncBase = button == MouseButton::Left    ? WM_NCLBUTTONDOWN
                      : button == MouseButton::Right ? WM_NCRBUTTONDOWN
                                                     : WM_NCMBUTTONDOWN;
  HWND capture;
  {
    std::lock_guard lock(S().mu);
    if (button == MouseButton::Left) {
      I().leftDownRouted = down;
      // The release ends moving or sizing a window by the mouse, and goes
      // nowhere else.
      if (!down && I().move.hwnd) {
        I().move = SystemMove{};
        return;
      }
    }
    capture = FindLocked(S().capture) ? S().capture : nullptr;
  }
  // A window that holds the mouse takes the button in its client area
  // wherever the pointer is: the window under it is not asked.
  HWND under = nullptr;
  LRESULT hit = HTCLIENT;
  if (!capture) HitTest(pt, under, hit);
  HWND target = capture ? capture : under;
  if (!target) return;
  if (hit == HTERROR) {
    // A disabled window: the press only tells it (WM_SETCURSOR), which
    // brings its modal dialog forward.
    if (down) Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, base));
    return;
  }
  UINT msg = down ? base : base + 1;
  if (down) {
    HWND top;
    bool inactive;
    {
      std::lock_guard lock(S().mu);
      top = TopLevelOfLocked(target);
      inactive = S().active != top;
    }
    if (inactive && !capture) {
      const LRESULT ma = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, base));
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) {
        DWORD style, ex;
        {
          std::lock_guard lock(S().mu);
          auto w = FindLocked(top);
          style = w ? w->style : WS_DISABLED;
          ex = w ? w->exStyle : 0;
        }
        if (!(style & WS_DISABLED) && !(ex & WS_EX_NOACTIVATE)) Activate(top, WA_CLICKACTIVE);
      }
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
    }
    if (!IsWindow(target)) return;
    if (!capture) Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, base));
    // Double clicks: same button, same window and place, within the time.
    std::lock_guard lock(S().mu);
    auto w = FindLocked(target);
    auto& c = I().click;
    const bool dblClass = w && w->cls && (w->cls->style & CS_DBLCLKS);
    if (dblClass && c.downMsg == base && c.hwnd == target && e.at >= c.time && e.at - c.time <= kDoubleClickMs &&
        std::abs(c.pt.x - pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        std::abs(c.pt.y - pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
      msg = base + 2;
      c = LastClick{};
    } else {
      c = LastClick{base, target, e.at, pt};
    }
  }
  const InputRoute route = PointerRoute(pt, e.keys);
  if (hit == HTCLIENT)
    PostInput(target, msg, e.keys, ClientPoint(target, pt), QS_MOUSEBUTTON, 0, route);
  else
    PostInput(target, ncBase + (msg - base), static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y), QS_MOUSEBUTTON, 0,
              route);
}

// The thread that routes a pointer event: the one of the window that holds
// the mouse, is moved or sized by it, is under it, or last heard of it (its
// leave is due). Events for one thread are routed in the order they came.
DWORD PointerThreadLocked(POINT pt) {
  auto threadOf = [](HWND hwnd) -> DWORD {
    auto w = hwnd ? FindLocked(hwnd) : nullptr;
    return w ? w->threadId : 0;
  };
  for (HWND hwnd : {S().capture, I().move.hwnd, WindowFromPointLocked(pt, true), I().track.hwnd, I().mouseWindow})
    if (const DWORD thread = threadOf(hwnd)) return thread;
  return 0;
}

// Routed at once on the thread of its window; queued for that thread when
// it is another, so that the thread feeding input in (a back end's) does not
// wait while the window's thread hit-tests and sets the cursor, as it would
// for each send across threads, and behind the events queued before it.
void RouteOnPointerThread(const PointerEvent& e) {
  std::shared_ptr<Queue> q;
  {
    std::lock_guard lock(S().mu);
    const DWORD thread = PointerThreadLocked(e.screen);
    if (thread) q = QueueOfLocked(thread);
    if (q && (thread != CurrentThreadId() || q->pointerEvents > 0) && q->alive)
      QueuePointerEventLocked(*q, e);
    else
      q = nullptr;
  }
  if (q)
    WakeWaitersIfNeeded(q);
  else
    RoutePointerEvent(e);
}

}  // namespace

void RoutePointerEvent(const PointerEvent& e) {
  if (e.kind == PointerEvent::Kind::Move)
    RouteMouseMove(e);
  else
    RouteMouseButton(e);
}

bool HoverDueLocked(DWORD threadId, std::uint64_t now, MSG& out) {
  auto& t = I().track;
  if (!t.hwnd || !t.hover) return false;
  auto w = FindLocked(t.hwnd);
  if (!w || w->threadId != threadId) return false;
  if (now < t.hoverStart + t.hoverMs) return false;
  t.hover = false;
  const POINT co = ClientOriginScreenLocked(*w);
  const POINT c = I().cursor;
  out = MSG{t.hwnd, t.nonClient ? static_cast<UINT>(WM_NCMOUSEHOVER) : static_cast<UINT>(WM_MOUSEHOVER),
            MouseKeysLocked(),
            t.nonClient ? MAKELPARAM(c.x, c.y) : MAKELPARAM(c.x - co.x, c.y - co.y), static_cast<DWORD>(now), c};
  return true;
}

std::uint64_t HoverDeadlineLocked(DWORD threadId) {
  auto& t = I().track;
  if (!t.hwnd || !t.hover) return UINT64_MAX;
  auto w = FindLocked(t.hwnd);
  if (!w || w->threadId != threadId) return UINT64_MAX;
  return t.hoverStart + t.hoverMs;
}

void SystemMoveStart(HWND hwnd, POINT screen) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  // A maximised window keeps its place.
  if (!w || !I().leftDownRouted || (w->style & WS_MAXIMIZE)) return;
  const POINT o = WindowOriginScreenLocked(*w);
  I().move = SystemMove{hwnd, POINT{screen.x - o.x, screen.y - o.y}};
}

void SystemSizeStart(HWND hwnd, POINT screen, LRESULT hit, const MINMAXINFO& limits) {
  if (hit < HTLEFT || hit > HTBOTTOMRIGHT) return;
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w || !I().leftDownRouted || (w->style & (WS_MAXIMIZE | WS_MINIMIZE))) return;
  SystemMove move;
  move.hwnd = hwnd;
  move.hit = hit;
  move.press = screen;
  move.start = WindowRectScreenLocked(*w);
  move.minTrack = limits.ptMinTrackSize;
  move.maxTrack = limits.ptMaxTrackSize;
  I().move = move;
}

LRESULT DefSetCursor(HWND hwnd, WPARAM, LPARAM lParam) {
  HWND parent = nullptr;
  HCURSOR cls = nullptr;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    if (w->style & WS_CHILD) parent = w->parent;
    if (w->cls) cls = w->cls->cursor;
  }
  if (parent && Send(parent, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), lParam)) return TRUE;
  const short hit = static_cast<short>(LOWORD(lParam));
  LPCWSTR shape = nullptr;
  if (hit == HTERROR) {
    // A press on a window disabled for its modal dialog brings the dialog
    // to the front.
    const UINT mouse = HIWORD(lParam);
    if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) {
      HWND popup;
      {
        std::lock_guard lock(S().mu);
        popup = EnabledPopupLocked(TopLevelOfLocked(hwnd));
      }
      if (popup) SetForegroundWindow(popup);
    }
  }
  switch (hit) {
    case HTCLIENT:
      if (cls) {
        SetCursor(cls);
        return TRUE;
      }
      return FALSE;
    case HTLEFT:
    case HTRIGHT: shape = IDC_SIZEWE; break;
    case HTTOP:
    case HTBOTTOM: shape = IDC_SIZENS; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
    default: shape = IDC_ARROW; break;
  }
  SetCursor(LoadCursorW(nullptr, shape));
  return TRUE;
}

}  // namespace platform::user

using namespace platform::user;

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (tme->dwFlags & TME_QUERY) {
    std::lock_guard lock(S().mu);
    auto& t = I().track;
    tme->hwndTrack = t.hwnd;
    tme->dwFlags = (t.leave ? TME_LEAVE : 0) | (t.hover ? TME_HOVER : 0) | (t.nonClient ? TME_NONCLIENT : 0);
    tme->dwHoverTime = t.hoverMs;
    return TRUE;
  }
  if (!IsWindow(tme->hwndTrack)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool nc = (tme->dwFlags & TME_NONCLIENT) != 0;
  if (tme->dwFlags & TME_CANCEL) {
    std::lock_guard lock(S().mu);
    auto& t = I().track;
    if (t.hwnd == tme->hwndTrack) {
      if (tme->dwFlags & TME_LEAVE) t.leave = false;
      if (tme->dwFlags & TME_HOVER) t.hover = false;
      if (!t.leave && !t.hover) t = Tracking{};
    }
    return TRUE;
  }
  // The mouse must be over the window (its client area unless TME_NONCLIENT);
  // otherwise the leave notice comes at once.
  POINT pt;
  GetCursorPos(&pt);
  HWND under;
  LRESULT hit;
  HitTest(pt, under, hit);
  const bool inside = under == tme->hwndTrack && (nc ? hit != HTCLIENT : hit == HTCLIENT);
  if (!inside) {
    if (tme->dwFlags & TME_LEAVE) PostMessageW(tme->hwndTrack, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  std::lock_guard lock(S().mu);
  auto& t = I().track;
  if (t.hwnd != tme->hwndTrack) t = Tracking{};
  t.hwnd = tme->hwndTrack;
  t.nonClient = nc;
  if (tme->dwFlags & TME_LEAVE) t.leave = true;
  if (tme->dwFlags & TME_HOVER) {
    t.hover = true;
    t.hoverMs = tme->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : tme->dwHoverTime;
    t.hoverStart = NowMs();
    t.anchor = pt;
    if (auto w = FindLocked(t.hwnd))
      if (auto q = QueueOfLocked(w->threadId)) q->wake.notify_all();
  }
  return TRUE;
}

// ---- cursor -----------------------------------------------------------------

BOOL GetCursorPos(LPPOINT point) {
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Where the pointer went outside the program's windows, only the back
  // end can tell; the window system keeps it from then on.
  POINT elsewhere;
  const bool moved = platform::Backend().PointerPosition(elsewhere);
  std::lock_guard lock(S().mu);
  if (moved) I().cursor = elsewhere;
  *point = I().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  platform::InjectMouseMove(POINT{x, y});
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    std::lock_guard lock(S().mu);
    old = I().shape;
    if (old == cursor) return old;
    I().shape = cursor;
  }
  platform::Backend().CursorChanged(cursor);
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard lock(S().mu);
  return I().shape;
}

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  if (!instance && IsAtom(name)) {
    const auto id = reinterpret_cast<ULONG_PTR>(name);
    if (id >= 32512 && id <= 32651) return reinterpret_cast<HCURSOR>(0x20000 + id);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

int ShowCursor(BOOL show) {
  std::lock_guard lock(S().mu);
  return show ? ++I().showCount : --I().showCount;
}

BOOL DestroyCursor(HCURSOR cursor) {
  // The system cursors are no objects; a cursor made from a picture is an
  // icon.
  const auto value = reinterpret_cast<ULONG_PTR>(cursor);
  if (value >= 0x20000 + 32512 && value <= 0x20000 + 32651) return TRUE;
  return DestroyIcon(cursor);
}
BOOL ClipCursor(const RECT*) { return TRUE; }

UINT GetDoubleClickTime() { return kDoubleClickMs; }

// ---- injection --------------------------------------------------------------

namespace platform {

void InjectMouseMove(POINT pt) {
  PointerEvent e;
  e.screen = pt;
  {
    std::lock_guard lock(S().mu);
    I().cursor = pt;
    I().pointerStale = false;
    e.keys = MouseKeysLocked();
  }
  RouteOnPointerThread(e);
}

void InjectMouseButton(MouseButton button, bool down, POINT pt, DWORD ageMs) {
  const int vk = button == MouseButton::Left ? VK_LBUTTON : button == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
  PointerEvent e;
  e.kind = PointerEvent::Kind::Button;
  e.screen = pt;
  e.button = button;
  e.down = down;
  const std::uint64_t now = NowMs();
  e.at = now > ageMs ? now - ageMs : 0;
  bool moveFirst;
  {
    std::lock_guard lock(S().mu);
    // A press where windows changed under the resting pointer comes after
    // a move there, so the window under it knows the pointer is over it.
    moveFirst = I().cursor.x != pt.x || I().cursor.y != pt.y || (down && I().pointerStale);
    if (down)
      I().keys[vk] |= 0x80;
    else
      I().keys[vk] &= static_cast<BYTE>(~0x80);
    e.keys = MouseKeysLocked();
  }
  if (moveFirst) InjectMouseMove(pt);
  RouteOnPointerThread(e);
}

void InjectMouseWheel(POINT pt, int delta, bool horizontal) {
  HWND target;
  WPARAM keys;
  {
    std::lock_guard lock(S().mu);
    I().cursor = pt;
    target = FindLocked(S().capture) ? S().capture : WindowFromPointLocked(pt, true);
    // Not to a disabled window: to the focus, which its modal dialog holds.
    if (target) {
      auto top = FindLocked(TopLevelOfLocked(target));
      if (top && (top->style & WS_DISABLED)) target = nullptr;
    }
    if (!target) target = FocusTargetLocked();
    keys = MouseKeysLocked();
  }
  if (!target) return;
  PostInput(target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
            MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(static_cast<short>(delta))),
            MAKELPARAM(pt.x, pt.y), QS_MOUSEBUTTON);
}

}  // namespace platform
