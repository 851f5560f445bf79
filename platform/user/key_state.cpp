// Key state: what GetKeyState reports as the thread retrieves key and button
// messages, what GetAsyncKeyState reports as keys are injected, and the
// routing of injected keys and text to the focus.
#include <cstring>

#include "platform/base/lasterror.h"
#include "platform/user/input.h"
#include "platform/user/input_injection.h"
#include "platform/user/input_state.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {
// A key message's lParam bit: the key was already down (a repeat).
constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;
}  // namespace

// Brings syncKeys up to date with one message, so GetKeyState and GetKeyboardState answer as of
// that message, not as of later injected keys. It also records the window that took each press,
// which IsStrayKeyReleaseLocked compares with the window of the release.
void ApplyKeyMessageLocked(const MSG& m) {
  auto& k = I().syncKeys;
  auto set = [&](UINT key, bool down) {
    if (key > 255) return;
    if (down) {
      // The toggle bit flips only on the change from up to down, so repeats leave it alone: 0x00
      // goes to 0x81 on a press, 0x01 on release, and 0x80 on the next press.
      if (!(k[key] & 0x80)) k[key] ^= 1;
      k[key] |= 0x80;
    } else {
      k[key] &= static_cast<BYTE>(~0x80);
    }
  };
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
      const UINT vk = static_cast<UINT>(m.wParam);
      // A repeat does not change the owner: if the focus moves while a key is held, the new window
      // has not taken the press.
      if (vk <= 255 && down && !(m.lParam & kKeyWasDown)) I().pressWindow[vk] = FindLocked(m.hwnd) ? m.hwnd : nullptr;
      else if (vk <= 255 && !down) I().pressWindow[vk] = nullptr;
      set(vk, down);
      // The left and right codes also drive the general one; a message for VK_SHIFT itself leaves
      // VK_LSHIFT as it was.
      if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT, down);
      if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL, down);
      if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU, down);
      break;
    }
    // A double click's second press arrives as DBLCLK instead of DOWN, so without these cases the
    // button would seem up.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: case WM_NCLBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: case WM_NCRBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
  }
}

// A release is stray when its window did not take the press, for example after a key-down closed a
// dialog. Call this before ApplyKeyMessageLocked for the same message, as that clears pressWindow
// and would make the release look stray.
bool IsStrayKeyReleaseLocked(const MSG& routed) {
  if (routed.message != WM_KEYUP && routed.message != WM_SYSKEYUP) return false;
  const auto vk = static_cast<UINT>(routed.wParam);
  if (vk > 255) return false;
  return !routed.hwnd || I().pressWindow[vk] != routed.hwnd;
}

}  // namespace platform::user

using namespace platform::user;

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard lock(S().mu);
  const BYTE k = I().syncKeys[vk];
  // A held, toggled key (0x81) gives 0x8001, which is negative as a SHORT, so callers can test for
  // less than zero.
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard lock(S().mu);
  // Only the held bit is reported: 0x81 gives 0x8000, without the toggle.
  return static_cast<SHORT>((I().keys[vk] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* keyState) {
  if (!keyState) return FALSE;
  std::lock_guard lock(S().mu);
  // The caller's buffer must hold 256 bytes.
  std::memcpy(keyState, I().syncKeys, 256);
  return TRUE;
}

// ---- injection --------------------------------------------------------------

namespace platform {

void InjectKey(UINT vk, bool down, ULONG_PTR extraInfo) {
  if (vk > 255) return;
  HWND target;
  bool sys;
  bool sysWithFocus;
  LPARAM lParam;
  {
    std::lock_guard lock(S().mu);
    auto& k = I().keys;
    // Taken before the table changes, because it becomes the repeat bit of lParam.
    const bool wasDown = (k[vk] & 0x80) != 0;
    auto set = [&](UINT key) {
      if (down) {
        if (!(k[key] & 0x80)) k[key] ^= 1;  // toggle on each press
        k[key] |= 0x80;
      } else {
        k[key] &= static_cast<BYTE>(~0x80);
      }
    };
    set(vk);
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU);
    // Alt's own release has already cleared its bit, so the key code is tested too.
    const bool alt = (k[VK_MENU] & 0x80) != 0 || vk == VK_MENU;
    target = FocusTargetLocked();
    // Ctrl with Alt makes ordinary key messages, except for F10.
    sys = sysWithFocus = (alt && !(k[VK_CONTROL] & 0x80)) || vk == VK_F10;
    // Without a focus the active window gets the key as a system key; sysWithFocus keeps the form
    // it takes if a focus appears before retrieval.
    if (!target) {
      target = FindLocked(S().active) ? S().active : nullptr;
      sys = true;
    }
    // Repeat count 1, then Alt, previous state and release bits: a plain first press is
    // 0x00000001, its release 0xC0000001, and a repeat with Alt 0x60000001.
    lParam = 1 | ((alt ? 1 : 0) << 29) | ((wasDown ? 1 : 0) << 30) | (down ? 0 : (1u << 31));
  }
  if (!target) return;
  auto message = [down](bool system) {
    return down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  };
  InputRoute route;
  route.kind = InputRoute::Kind::Focus;
  route.focusMessage = message(sysWithFocus);
  PostInput(target, message(sys), vk, static_cast<LPARAM>(static_cast<DWORD>(lParam)), QS_KEY, extraInfo, route);
}

void InjectLockKeys(bool capsLock, bool numLock) {
  std::lock_guard lock(S().mu);
  auto apply = [](BYTE* keys, UINT vk, bool on) {
    keys[vk] = static_cast<BYTE>((keys[vk] & ~1) | (on ? 1 : 0));
  };
  // Both tables change at once, since no key message follows to update the second. The held bit
  // survives: 0x81 switched off becomes 0x80.
  for (BYTE* keys : {I().keys, I().syncKeys}) {
    apply(keys, VK_CAPITAL, capsLock);
    apply(keys, VK_NUMLOCK, numLock);
  }
}

void InjectText(const std::u16string& text) {
  HWND target;
  {
    std::lock_guard lock(S().mu);
    target = FocusTargetLocked();
  }
  if (!target) return;
  InputRoute route;
  route.kind = InputRoute::Kind::Focus;
  // Every unit carries the focus route, so text still queued can follow a change of focus.
  for (char16_t c : text) PostInput(target, WM_CHAR, c, 1, QS_KEY, 0, route);
}

}  // namespace platform
