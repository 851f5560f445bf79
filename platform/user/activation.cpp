// Which top-level window is active (and in the foreground): activation
// messages, handing activation on when a window goes, and giving up the
// focus and capture a window holds.
// WM_NCACTIVATE and WM_ACTIVATE go to the old window, then to the new one,
// then the focus moves.
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/user/input.h"
#include "platform/user/input_injection.h"
#include "platform/user/message_queue.h"
#include "platform/user/screens.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

// Clears the state under the lock but sends the messages after releasing it, because a handler may
// call back into functions that take the lock. By then the window no longer counts as holding the
// focus or capture.
void ReleaseFocusAndCaptureOf(HWND hwnd) {
  HWND focus = nullptr;
  HWND capture = nullptr;
  {
    std::lock_guard lock(S().mu);
    auto inside = [&](HWND h) {
      // Climbs the parent chain, so a focus held by a child or deeper descendant of `hwnd` counts
      // too.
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

// Makes the top-level window of `hwnd` active, or none when it is null. The new state is set first
// and the messages follow without the lock, so a handler that asks for the foreground window
// already sees the new one.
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
    // Activating the window that is already active sends nothing and leaves the z-order alone.
    if (old == hwnd) return;
    S().active = hwnd;
    if (hwnd) {
      auto w = FindLocked(hwnd);
      ApplyZOrderLocked(*w, HWND_TOP, true);
      if (VisibleLocked(*w)) WindowChangedUnderPointerLocked(WindowRectScreenLocked(*w));
    }
  }
  if (hwnd) NotifyTopLevelChanged(hwnd);
  // The old window may have been destroyed since it was active.
  if (old && IsWindow(old)) {
    Send(old, WM_NCACTIVATE, FALSE, 0);
    Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd && IsWindow(hwnd)) {
    {
      std::lock_guard lock(S().mu);
      // A handler of the old window may have activated something else; this window then gets no
      // activation messages.
      if (S().active != hwnd) return;
    }
    Send(hwnd, WM_NCACTIVATE, TRUE, 0);
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  } else if (!hwnd) {
    // With no window active, nothing keeps the focus either.
    HWND focus;
    {
      std::lock_guard lock(S().mu);
      focus = S().focus;
      S().focus = nullptr;
    }
    if (focus) Send(focus, WM_KILLFOCUS, 0, 0);
  }
}

// Picks the window that takes over from `hiding`: its owner if that can be used, as when a dialog
// closes, otherwise the topmost usable top-level window. With no candidate `next` stays null, and
// the activation is cleared.
void ActivateNextAfter(HWND hiding) {
  HWND next = nullptr;
  {
    std::lock_guard lock(S().mu);
    auto h = FindLocked(hiding);
    // Hidden, disabled, minimized and message-only windows are passed over, as are those being
    // destroyed or marked WS_EX_NOACTIVATE.
    auto usable = [&](HWND c) {
      auto w = FindLocked(c);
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

}  // namespace platform::user

using namespace platform::user;

namespace platform {

void InjectActivationLeft() {
  HWND active;
  {
    std::lock_guard lock(S().mu);
    active = S().active;
  }
  if (!active) return;
  // On the window's thread, as SetForegroundWindow does it.
  RunOnWindowThread(active, [active] {
    // Something else may have been activated meanwhile: only the window that
    // was active loses the activation.
    if (GetForegroundWindow() == active) Activate(nullptr, WA_INACTIVE);
    return LRESULT{0};
  });
}

}  // namespace platform

BOOL BringWindowToTop(HWND hwnd) {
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
  // The activation runs on the thread that owns the window, which may not be the caller's.
  RunOnWindowThread(top, [top] {
    Activate(top, WA_ACTIVE);
    return LRESULT{0};
  });
  return TRUE;
}

HWND GetForegroundWindow() {
  std::lock_guard lock(S().mu);
  return S().active;
}

HWND SetActiveWindow(HWND hwnd) {
  HWND old;
  {
    std::lock_guard lock(S().mu);
    old = S().active;
    // A null window skips these checks and takes the activation from whichever window has it.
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
      // A disabled window is refused without setting an error code, unlike the two cases above.
      if (w->style & WS_DISABLED) return nullptr;
    }
    auto ow = FindLocked(old);
    // The caller learns of the previous window only if its own thread owns it; another thread's
    // window is reported as null.
    if (ow && !IsOwnThread(*ow)) old = nullptr;
  }
  Activate(hwnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(S().active);
  // Narrower than GetForegroundWindow, which returns the active window whatever thread owns it.
  return w && IsOwnThread(*w) ? w->handle : nullptr;
}

BOOL FlashWindow(HWND hwnd, BOOL) {
  std::lock_guard lock(S().mu);
  // Changes nothing on the screen; the answer is whether the window is active now.
  return S().active == hwnd ? TRUE : FALSE;
}
