// The input state the mouse, key, focus, input-method and dropped-file code
// share. Internal to those files (input_state.cpp, mouse.cpp, key_state.cpp,
// focus_capture.cpp, input_method.cpp, dropped_files.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/user/input.h"
#include "platform/user/input_injection.h"
#include "platform/user/messages.h"

namespace platform::user {

constexpr UINT kDoubleClickMs = 500;
constexpr DWORD kDefaultHoverMs = 400;

struct Tracking {
  HWND hwnd = nullptr;
  bool leave = false;
  bool hover = false;
  bool nonClient = false;
  DWORD hoverMs = kDefaultHoverMs;
  std::uint64_t hoverStart = 0;
  POINT anchor{0, 0};
};

struct LastClick {
  UINT downMsg = 0;
  HWND hwnd = nullptr;
  std::uint64_t time = 0;
  POINT pt{0, 0};
};

struct ImeContext {
  HWND hwnd = nullptr;
  std::u16string result;
  std::u16string composition;
  int cursor = 0;  // in the composition, UTF-16 units
  bool composing = false;
  COMPOSITIONFORM form{};
  CANDIDATEFORM candidate{};
};

struct DropData {
  std::vector<std::u16string> files;
  POINT pt{0, 0};
  bool nonClient = false;
};

// Moving a window by its caption (hit HTCAPTION: the pointer keeps `offset`
// from the window's origin) or sizing it by a border (HTLEFT..HTBOTTOMRIGHT:
// the borders that `hit` names follow the pointer from `press`, the window
// stays within its tracking sizes), until the left button goes up.
struct SystemMove {
  HWND hwnd = nullptr;
  POINT offset{0, 0};
  LRESULT hit = HTCAPTION;
  POINT press{0, 0};
  RECT start{0, 0, 0, 0};  // window rectangle at the press, screen coordinates
  POINT minTrack{0, 0};
  POINT maxTrack{0, 0};
};

// Guarded by S().mu.
struct InputState {
  POINT cursor{960, 540};
  HCURSOR shape = nullptr;
  int showCount = 0;
  BYTE keys[256] = {};      // as injected (GetAsyncKeyState)
  BYTE syncKeys[256] = {};  // as of the messages retrieved (GetKeyState)
  // The window that took each key's last press (its first key-down, not a
  // repeat), until the key is released; null when the press went to no
  // window that is still there.
  HWND pressWindow[256] = {};
  Tracking track;
  LastClick click;
  // The left button's last press was routed and its release not yet: a
  // window moved or sized by the mouse starts only then, whatever input
  // came in meanwhile and waits to be routed.
  bool leftDownRouted = false;
  HWND mouseWindow = nullptr;  // window the mouse was last over
  LRESULT mouseHit = HTNOWHERE;
  // A window where the pointer rests was shown, hidden, moved, sized,
  // restacked, enabled or disabled since the last move was routed: what is
  // under the pointer, or what that window knows of it, may be out of date.
  bool pointerStale = false;
  std::map<HIMC, ImeContext> imcs;
  std::uintptr_t nextImc = 0x5000;
  std::map<HDROP, DropData> drops;
  std::uintptr_t nextDrop = 0x6000;
  SystemMove move;
};

InputState& I();

// A pointer event as it came in. What the system keeps of it at once (where
// the pointer is, the buttons held) is kept then; which window it goes to and
// what that window is told is decided when it is routed.
struct PointerEvent {
  enum class Kind { Move, Button };
  Kind kind = Kind::Move;
  POINT screen{0, 0};
  WPARAM keys = 0;  // MK_ flags as the event came
  MouseButton button = MouseButton::Left;
  bool down = false;
  std::uint64_t at = 0;  // Button: when it moved, on the window clock
};

// Hit-tests the event and tells the windows (WM_NCHITTEST, WM_SETCURSOR,
// WM_MOUSEACTIVATE, the input message), on the thread of its window.
void RoutePointerEvent(const PointerEvent& e);

// MK_ flags of the buttons and modifier keys held now (under S().mu).
WPARAM MouseKeysLocked();
// The window the mouse is over and the hit-test code, with HTTRANSPARENT
// windows letting the point through to their parent. Over a disabled
// top-level window: that window and HTERROR.
void HitTest(POINT pt, HWND& hwnd, LRESULT& hit);
// A screen point in the window's client coordinates, as a mouse LPARAM.
LPARAM ClientPoint(HWND hwnd, POINT screen);
// The focus window if it is still there (under S().mu).
HWND FocusTargetLocked();

}  // namespace platform::user
