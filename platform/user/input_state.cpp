// The input state shared by the mouse, keys, focus, input method and dropped
// files, and what happens to it when a window goes or a test starts afresh.
#include "platform/user/input_state.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/user/message_queue.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

// Holds the one InputState, made on first use and never freed, and keeps it in step with the
// windows it refers to. HitTest finds the window for a point, and RoutedInputLocked redirects a
// queued message to the present focus or capture. Functions named Locked rely on the caller
// holding S().mu; HitTest, InputWindowDestroyed and ResetInputForTesting take it themselves.
InputState& I() {
  static auto* state = new InputState;
  return *state;
}

// Reads the injected keys, not those synchronised with retrieved messages, so the flags can run
// ahead of the message being handled.
WPARAM MouseKeysLocked() {
  auto& k = I().keys;
  WPARAM f = 0;
  if (k[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (k[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (k[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (k[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (k[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

void HitTest(POINT pt, HWND& hwnd, LRESULT& hit) {
  {
    std::lock_guard lock(S().mu);
    hwnd = WindowFromPointLocked(pt, true);
    // A disabled top-level window (the owner of a modal dialog) takes no
    // mouse input anywhere on it, its child windows included.
    if (hwnd) {
      const HWND top = TopLevelOfLocked(hwnd);
      auto t = FindLocked(top);
      if (t && (t->style & WS_DISABLED)) {
        hwnd = top;
        hit = HTERROR;
        return;
      }
    }
  }
  hit = HTNOWHERE;
  while (hwnd) {
    hit = Send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    if (hit != HTTRANSPARENT) return;
    // Send ran a window procedure with the lock free, so the window may be gone; it is looked up
    // again before its parent is read.
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    hwnd = w ? w->parent : nullptr;
  }
  // Reached when no window took the point; hwnd is null and the last HTTRANSPARENT must not leak
  // out.
  hit = HTNOWHERE;
}

void WindowChangedUnderPointerLocked(const RECT& screen) {
  const POINT p = I().cursor;
  // Right and bottom edges are outside: a rectangle from 0 to 100 contains 99 but not 100.
  if (p.x >= screen.left && p.x < screen.right && p.y >= screen.top && p.y < screen.bottom) I().pointerStale = true;
}

LPARAM ClientPoint(HWND hwnd, POINT screen) {
  POINT p = screen;
  ScreenToClient(hwnd, &p);
  // Each coordinate keeps 16 bits, so -1 is stored as 0xFFFF and must be sign-extended when read.
  return MAKELPARAM(p.x, p.y);
}

HWND FocusTargetLocked() {
  auto& s = S();
  if (s.focus && FindLocked(s.focus)) return s.focus;
  return nullptr;
}

MSG RoutedInputLocked(const QueuedMessage& queued, DWORD threadId) {
  MSG m = queued.msg;
  const InputRoute& route = queued.route;
  if (route.kind == InputRoute::Kind::Focus) {
    auto focus = FindLocked(S().focus);
    // A focus window of another thread cannot be served from this thread's queue, so the message
    // stays as posted.
    if (!focus || focus->threadId != threadId) return m;
    m.hwnd = focus->handle;
    // A key posted as a system key for want of a focus takes its normal form if a focus exists by
    // now.
    if (route.focusMessage) m.message = route.focusMessage;
  } else if (route.kind == InputRoute::Kind::Pointer) {
    auto capture = FindLocked(S().capture);
    if (!capture || capture->threadId != threadId || capture->handle == m.hwnd) return m;
    // The capture window takes the mouse as client input wherever it is.
    if (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)
      m.message = m.message - WM_NCMOUSEMOVE + WM_MOUSEMOVE;
    // The old lParam was relative to another window. With the origin at (100, 50), screen point
    // (90, 60) becomes (-10, 10).
    const POINT origin = ClientOriginScreenLocked(*capture);
    m.hwnd = capture->handle;
    m.wParam = route.mouseKeys;
    m.lParam = MAKELPARAM(route.screen.x - origin.x, route.screen.y - origin.y);
  }
  return m;
}

void InputWindowDestroyed(HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto& in = I();
  if (in.track.hwnd == hwnd) in.track = Tracking{};
  if (in.mouseWindow == hwnd) in.mouseWindow = nullptr;
  if (in.click.hwnd == hwnd) in.click = LastClick{};
  if (in.move.hwnd == hwnd) in.move = SystemMove{};
  for (HWND& pressed : in.pressWindow)
    if (pressed == hwnd) pressed = nullptr;
  // The iterator returned by erase is used, since the erased one is no longer valid.
  for (auto it = in.imcs.begin(); it != in.imcs.end();) {
    if (it->second.hwnd == hwnd)
      it = in.imcs.erase(it);
    else
      ++it;
  }
}

// Contexts, drops and their handle counters are kept, so a test should not expect particular
// handle values.
void ResetInputForTesting(POINT cursor) {
  std::lock_guard lock(S().mu);
  auto& in = I();
  in.cursor = cursor;
  std::memset(in.keys, 0, sizeof in.keys);
  std::memset(in.syncKeys, 0, sizeof in.syncKeys);
  std::fill(std::begin(in.pressWindow), std::end(in.pressWindow), nullptr);
  in.track = Tracking{};
  in.click = LastClick{};
  in.move = SystemMove{};
  in.leftDownRouted = false;
  in.mouseWindow = nullptr;
  in.pointerStale = false;
  S().focus = nullptr;
  S().capture = nullptr;
  S().active = nullptr;
}

}  // namespace platform::user
