// The keyboard focus and the mouse capture.

#include "platform/base/lasterror.h"
#include "platform/user/input.h"
#include "platform/user/input_injection.h"
#include "platform/user/input_state.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {
// Set only around the Activate call in SetFocus, so code running inside that call can tell it from
// an ordinary activation. Being per thread, it needs no lock.
thread_local bool t_activatingForFocus = false;
}  // namespace

bool ActivatingForFocus() { return t_activatingForFocus; }

}  // namespace platform::user

using namespace platform::user;

// Sends messages with S().mu released, because handlers may call back into functions that lock it;
// windows are therefore looked up again after the sends. A null hwnd skips the checks and the
// activation and just clears the focus.
HWND SetFocus(HWND hwnd) {
  HWND top = nullptr;
  if (hwnd) {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w || hwnd == S().desktop) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (!IsOwnThread(*w)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    // No keys for a disabled window or one inside a disabled window (an
    // owner while its modal dialog runs).
    for (auto a = w; a; a = (a->style & WS_CHILD) ? FindLocked(a->parent) : nullptr)
      if (a->style & WS_DISABLED) return nullptr;
    top = TopLevelOfLocked(hwnd);
  }
  // Read before Activate, whose handlers may move the focus. This is the return value; `old` below
  // is the window that gets WM_KILLFOCUS.
  HWND previous;
  {
    std::lock_guard lock(S().mu);
    previous = S().focus;
  }
  if (top) {
    bool activate;
    {
      std::lock_guard lock(S().mu);
      activate = S().active != top;
    }
    if (activate) {
      // The window's own WM_ACTIVATE must not move the focus to the
      // top-level window first: the focus goes straight to `hwnd`.
      t_activatingForFocus = true;
      Activate(top, WA_ACTIVE);
      t_activatingForFocus = false;
    }
  }
  HWND old;
  {
    std::lock_guard lock(S().mu);
    // Handlers run by Activate may have destroyed the window.
    if (hwnd && !FindLocked(hwnd)) return nullptr;
    old = S().focus;
    // The focus is already here, so no messages are sent.
    if (old == hwnd) {
      auto pw = FindLocked(previous);
      return pw && IsOwnThread(*pw) ? previous : nullptr;
    }
    S().focus = hwnd;
    if (old && !FindLocked(old)) old = nullptr;
  }
  if (old) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && IsWindow(hwnd)) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  // Asks again instead of passing hwnd, since the two handlers may have moved the focus.
  TextInputFocusChanged(GetFocus());
  std::lock_guard lock(S().mu);
  auto pw = FindLocked(previous);
  return pw && IsOwnThread(*pw) ? previous : nullptr;
}

HWND GetFocus() {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(S().focus);
  return w && IsOwnThread(*w) ? w->handle : nullptr;
}

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    old = S().capture;
    S().capture = hwnd;
  }
  // Capturing the same window again sends nothing.
  if (old && old != hwnd) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard lock(S().mu);
    old = S().capture;
    S().capture = nullptr;
    // The move state is dropped under the same lock as the capture.
    I().move = SystemMove{};
  }
  if (old) Send(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(S().capture);
  return w && IsOwnThread(*w) ? w->handle : nullptr;
}
