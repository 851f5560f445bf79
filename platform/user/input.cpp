// Focus, capture, mouse tracking, the cursor, key state, input-method results
// and dropped files; and the routing of injected input to windows.
#include "platform/user/input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/base/lasterror.h"
#include "platform/user/input_injection.h"
#include "platform/user/backend.h"
#include "platform/user/message_queue.h"
#include "platform/user/screens.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {

constexpr UINT kDoubleClickMs = 500;
constexpr DWORD kDefaultHoverMs = 400;
// Set only around the Activate call in SetFocus and read through ActivatingForFocus(). Being
// thread_local, it leaves activations running on other threads unaffected.
thread_local bool t_activatingForFocus = false;

// One record serves the whole process, so a request for a second window replaces the first. A null
// hwnd means nothing is tracked. Leave and hover are armed separately and each fires once:
// PostLeaveIfNeeded wipes the whole record, while HoverDueLocked clears only the hover flag.
struct Tracking {
  HWND hwnd = nullptr;
  bool leave = false;
  bool hover = false;
  bool nonClient = false;
  DWORD hoverMs = kDefaultHoverMs;
  std::uint64_t hoverStart = 0;
  POINT anchor{0, 0};
};

// The last button press that may still become the first half of a double click. It is emptied once
// a double click is made, so a quick third press counts as a new first press.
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
  // True while the composition text is not empty. The injection functions use it to post
  // WM_IME_STARTCOMPOSITION only when no composition is already running.
  bool composing = false;
  COMPOSITIONFORM form{};
  CANDIDATEFORM candidate{};
};

struct DropData {
  std::vector<std::u16string> files;
  POINT pt{0, 0};
  bool nonClient = false;
};

// A window being dragged by the system. The offset runs from the window's origin to the point
// where it was grabbed and stays fixed for the whole drag; a null hwnd means no drag.
struct SystemMove {
  HWND hwnd = nullptr;
  POINT offset{0, 0};
};

// Guarded by S().mu.
struct InputState {
  POINT cursor{960, 540};
  HCURSOR shape = nullptr;
  int showCount = 0;
  BYTE keys[256] = {};      // as injected (GetAsyncKeyState)
  BYTE syncKeys[256] = {};  // as of the messages retrieved (GetKeyState)
  Tracking track;
  LastClick click;
  HWND mouseWindow = nullptr;  // window the mouse was last over
  LRESULT mouseHit = HTNOWHERE;
  std::map<HIMC, ImeContext> imcs;
  // Handles are counters, not pointers: 0x5000, 0x5010 and so on. A stale handle therefore just
  // misses in the map and is never dereferenced.
  std::uintptr_t nextImc = 0x5000;
  std::map<HDROP, DropData> drops;
  std::uintptr_t nextDrop = 0x6000;
  SystemMove move;
};

// Allocated on first use and never deleted, so the state can still be reached by code that runs
// during static destruction.
InputState& I() {
  static auto* state = new InputState;
  return *state;
}

// Reads the injected state and not syncKeys, so a mouse message carries the buttons and modifiers
// as they are when it is posted. The caller holds S().mu.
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

// The window the mouse is over and the hit-test code, with HTTRANSPARENT
// windows letting the point through to their parent.
void HitTest(POINT pt, HWND& hwnd, LRESULT& hit) {
  {
    // The lock covers only the lookup. The Send below runs window procedures, which may call back
    // into functions here that take the same lock.
    std::lock_guard lock(S().mu);
    hwnd = WindowFromPointLocked(pt, true);
  }
  hit = HTNOWHERE;
  while (hwnd) {
    hit = Send(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    if (hit != HTTRANSPARENT) return;
    // The window may have been destroyed while it handled the message, so it is looked up again.
    // If it is gone, or has no parent, the walk ends with a null window and HTNOWHERE.
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    hwnd = w ? w->parent : nullptr;
  }
  hit = HTNOWHERE;
}

// Each coordinate is cut to 16 bits, so the receiver must read the words as signed. A point 5 left
// of and 10 below the client origin becomes 0x000AFFFB.
LPARAM ClientPoint(HWND hwnd, POINT screen) {
  POINT p = screen;
  ScreenToClient(hwnd, &p);
  return MAKELPARAM(p.x, p.y);
}

// Posts the leave notice once the mouse is off the tracked area. The record is reset under the
// lock before posting, so one request gives one notice, and a hover still pending for it is
// dropped as well.
void PostLeaveIfNeeded(HWND now, LRESULT hit) {
  HWND target = nullptr;
  bool nc = false;
  {
    std::lock_guard lock(S().mu);
    auto& t = I().track;
    if (!t.hwnd || !t.leave) return;
    // Being over the right window is not enough, the area must match too. With client tracking,
    // moving onto the caption of the same window already counts as leaving.
    const bool inside = now == t.hwnd && (t.nonClient ? hit != HTCLIENT : hit == HTCLIENT);
    if (inside) return;
    target = t.hwnd;
    nc = t.nonClient;
    t = Tracking{};
  }
  PostMessageW(target, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

// Small jitter does not restart the hover time. With the anchor at (100,100), a move to (102,98)
// changes nothing, while (103,100) becomes the new anchor and starts the wait again.
void ResetHoverIfMoved(POINT pt) {
  std::lock_guard lock(S().mu);
  auto& t = I().track;
  if (!t.hwnd || !t.hover) return;
  if (std::abs(pt.x - t.anchor.x) > 2 || std::abs(pt.y - t.anchor.y) > 2) {
    t.anchor = pt;
    t.hoverStart = NowMs();
  }
}

// A focus handle whose window no longer exists is treated as no focus, which spares the injection
// functions a check of their own. The caller holds S().mu.
HWND FocusTargetLocked() {
  auto& s = S();
  if (s.focus && FindLocked(s.focus)) return s.focus;
  return nullptr;
}

}  // namespace

// Clears the records kept here that name the window, so later input is not matched against a dead
// handle. Contexts are removed by their owning window, using the iterator erase returns because
// the erased one is no longer valid.
void InputWindowDestroyed(HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto& in = I();
  if (in.track.hwnd == hwnd) in.track = Tracking{};
  if (in.mouseWindow == hwnd) in.mouseWindow = nullptr;
  if (in.click.hwnd == hwnd) in.click = LastClick{};
  if (in.move.hwnd == hwnd) in.move = SystemMove{};
  for (auto it = in.imcs.begin(); it != in.imcs.end();) {
    if (it->second.hwnd == hwnd)
      it = in.imcs.erase(it);
    else
      ++it;
  }
}

bool ActivatingForFocus() { return t_activatingForFocus; }

// Clears focus, capture and activation directly, without sending the usual messages. Input
// contexts, drops, the cursor shape and the show count keep their values.
void ResetInputForTesting(POINT cursor) {
  std::lock_guard lock(S().mu);
  auto& in = I();
  in.cursor = cursor;
  std::memset(in.keys, 0, sizeof in.keys);
  std::memset(in.syncKeys, 0, sizeof in.syncKeys);
  in.track = Tracking{};
  in.click = LastClick{};
  in.move = SystemMove{};
  in.mouseWindow = nullptr;
  S().focus = nullptr;
  S().capture = nullptr;
  S().active = nullptr;
}

// Advances syncKeys by one message, so GetKeyState follows the order of the messages and not the
// live keyboard. The caller holds S().mu.
void ApplyKeyMessageLocked(const MSG& m) {
  auto& k = I().syncKeys;
  auto set = [&](UINT key, bool down) {
    if (key > 255) return;
    if (down) {
      // Bit 0 flips only when the key goes from up to down, so auto-repeat leaves it alone.
      // Starting from 0x00, press gives 0x81, release 0x01, and the next press 0x80.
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
      set(vk, down);
      // The sided keys also drive the generic one, since callers may ask for VK_SHIFT when the
      // message named VK_LSHIFT.
      if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT, down);
      if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL, down);
      if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU, down);
      break;
    }
    // A double-click message replaces the second press, so it has to mark the button as down just
    // like an ordinary press.
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: case WM_NCLBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: case WM_NCRBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
  }
}

// Builds the hover message when the wait is over, but only for the thread that owns the tracked
// window; for other threads it returns false and leaves the request armed. The caller holds
// S().mu.
bool HoverDueLocked(DWORD threadId, std::uint64_t now, MSG& out) {
  auto& t = I().track;
  if (!t.hwnd || !t.hover) return false;
  auto w = FindLocked(t.hwnd);
  if (!w || w->threadId != threadId) return false;
  if (now < t.hoverStart + t.hoverMs) return false;
  // Cleared as the message is handed out, so one request yields one hover. A leave request in the
  // same record stays armed.
  t.hover = false;
  // Client hover reports the cursor relative to the client origin, non-client hover in screen
  // coordinates.
  const POINT co = ClientOriginScreenLocked(*w);
  const POINT c = I().cursor;
  out = MSG{t.hwnd, t.nonClient ? static_cast<UINT>(WM_NCMOUSEHOVER) : static_cast<UINT>(WM_MOUSEHOVER),
            MouseKeysLocked(),
            t.nonClient ? MAKELPARAM(c.x, c.y) : MAKELPARAM(c.x - co.x, c.y - co.y), static_cast<DWORD>(now), c};
  return true;
}

// Gives the time at which HoverDueLocked first answers true: a hover started at 10000 with 400 ms
// is due at 10400. UINT64_MAX means no deadline, so the value can be compared directly with other
// wake-up times.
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
  // A drag starts only while the left button is held in the injected state. Its release is what
  // InjectMouseButton uses to end the drag, so a request coming after the release must not start
  // one.
  if (!w || !(I().keys[VK_LBUTTON] & 0x80)) return;
  const POINT o = WindowOriginScreenLocked(*w);
  // With the window at (200,100) and the grab at (230,110) the offset is (30,10). A later move to
  // (330,160) then puts the window at (300,150).
  I().move = SystemMove{hwnd, POINT{screen.x - o.x, screen.y - o.y}};
}

LRESULT DefSetCursor(HWND hwnd, WPARAM, LPARAM lParam) {
  HWND parent = nullptr;
  HCURSOR cls = nullptr;
  {
    // Parent and class cursor are copied out here because the Send to the parent runs without the
    // lock, and the window may change meanwhile.
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w) return FALSE;
    if (w->style & WS_CHILD) parent = w->parent;
    if (w->cls) cls = w->cls->cursor;
  }
  // A child lets its parent decide first; a nonzero answer means the cursor is settled and nothing
  // is changed here.
  if (parent && Send(parent, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), lParam)) return TRUE;
  // The hit code is sign-extended from the low word, because some codes are negative:
  // HTTRANSPARENT is -1.
  const short hit = static_cast<short>(LOWORD(lParam));
  LPCWSTR shape = nullptr;
  switch (hit) {
    case HTCLIENT:
      // Without a class cursor the shape stays as it is, and FALSE tells the sender that nobody
      // chose one.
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

// Turns committed text into one WM_IME_CHAR for each UTF-16 unit, so a character outside the BMP
// arrives as two messages. Notices without GCS_RESULTSTR produce nothing.
void DefImeComposition(HWND hwnd, LPARAM lParam) {
  if (!(lParam & GCS_RESULTSTR)) return;
  std::u16string text;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (!w || !w->imc) return;
    auto it = I().imcs.find(w->imc);
    if (it == I().imcs.end()) return;
    // Copied under the lock, since the window procedures called below may cause the stored result
    // to change during the loop.
    text = it->second.result;
  }
  for (char16_t c : text) Send(hwnd, WM_IME_CHAR, c, 1);
}

}  // namespace platform::user

using namespace platform::user;

// ---- focus and capture ------------------------------------------------------

HWND SetFocus(HWND hwnd) {
  HWND top = nullptr;
  // A null handle is allowed: it takes the focus away and skips both the checks and the
  // activation.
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
    top = TopLevelOfLocked(hwnd);
  }
  HWND previous;
  {
    std::lock_guard lock(S().mu);
    // Read before activation, which may itself move the focus. The return value is thus the focus
    // as it was when the call began.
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
    // Activation ran window procedures, so the window may be gone by now even though it passed the
    // check above.
    if (hwnd && !FindLocked(hwnd)) return nullptr;
    old = S().focus;
    // The focus is already where it should be, either from the start or through the activation, so
    // no kill or set message is sent.
    if (old == hwnd) {
      auto pw = FindLocked(previous);
      return pw && IsOwnThread(*pw) ? previous : nullptr;
    }
    S().focus = hwnd;
    // A previous window that no longer exists gets no WM_KILLFOCUS, and WM_SETFOCUS then names
    // null as the window losing the focus.
    if (old && !FindLocked(old)) old = nullptr;
  }
  if (old) Send(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have destroyed the new window, hence the second check.
  if (hwnd && IsWindow(hwnd)) Send(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  // Asks for the focus again and does not pass hwnd, because either handler may have moved it once
  // more.
  TextInputFocusChanged(GetFocus());
  std::lock_guard lock(S().mu);
  auto pw = FindLocked(previous);
  return pw && IsOwnThread(*pw) ? previous : nullptr;
}

// Answers only for the calling thread: if the focus is in another thread's window, the result is
// null.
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
    // Stored before the old window is notified, so a GetCapture call made while WM_CAPTURECHANGED
    // is handled no longer finds the old window. Capturing the same window again sends nothing.
    S().capture = hwnd;
  }
  if (old && old != hwnd) Send(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard lock(S().mu);
    old = S().capture;
    S().capture = nullptr;
    // Giving up the capture also ends a system drag, so later moves go to windows again.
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

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A query wins over the other flags and overwrites the caller's structure. The hover time
  // returned is the one in effect, never HOVER_DEFAULT.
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
    // Cancelling for a window that is not tracked succeeds and changes nothing. Once neither leave
    // nor hover remains, the whole record is reset.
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
  // Sends WM_NCHITTEST to windows, so it has to run before the lock below is taken.
  HitTest(pt, under, hit);
  const bool inside = under == tme->hwndTrack && (nc ? hit != HTCLIENT : hit == HTCLIENT);
  if (!inside) {
    if (tme->dwFlags & TME_LEAVE) PostMessageW(tme->hwndTrack, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  std::lock_guard lock(S().mu);
  auto& t = I().track;
  // Another window's request is dropped without a leave notice. For the same window the flags add
  // up: asking for leave and later for hover keeps both armed.
  if (t.hwnd != tme->hwndTrack) t = Tracking{};
  t.hwnd = tme->hwndTrack;
  t.nonClient = nc;
  if (tme->dwFlags & TME_LEAVE) t.leave = true;
  if (tme->dwFlags & TME_HOVER) {
    t.hover = true;
    t.hoverMs = tme->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : tme->dwHoverTime;
    t.hoverStart = NowMs();
    t.anchor = pt;
    // Wakes the threads waiting on the owning queue, so that a wait begun earlier can take the new
    // hover deadline into account.
    if (auto w = FindLocked(t.hwnd))
      if (auto q = QueueOfLocked(w->threadId)) q->cv.notify_all();
  }
  return TRUE;
}

// ---- cursor -----------------------------------------------------------------

BOOL GetCursorPos(LPPOINT point) {
  if (!point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(S().mu);
  *point = I().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Takes the same path as real movement, so windows get the hit test, the leave notices and the
  // move message.
  platform::InjectMouseMove(POINT{x, y});
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    std::lock_guard lock(S().mu);
    old = I().shape;
    // The backend is told only of a real change, and after the lock is released.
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
    // System cursors are plain numbers: IDC_ARROW, 32512 or 0x7F00, becomes 0x27F00. DestroyCursor
    // recognises the same range, so the two must be changed together.
    if (id >= 32512 && id <= 32651) return reinterpret_cast<HCURSOR>(0x20000 + id);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

int ShowCursor(BOOL show) {
  std::lock_guard lock(S().mu);
  // Returns the new count, so the first call with FALSE from the starting value gives -1.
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

// ---- keys -------------------------------------------------------------------

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard lock(S().mu);
  const BYTE k = I().syncKeys[vk];
  // Down goes to bit 15 and toggle to bit 0: a stored 0x81 becomes 0x8001, which is negative as a
  // SHORT.
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  std::lock_guard lock(S().mu);
  // Uses the injected table, so a press shows here before its message is retrieved. Only the down
  // bit is reported, not the toggle.
  return static_cast<SHORT>((I().keys[vk] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* keyState) {
  if (!keyState) return FALSE;
  std::lock_guard lock(S().mu);
  // Copies the raw bytes, with 0x80 for down and 0x01 for toggle; the caller's buffer must hold
  // 256 of them.
  std::memcpy(keyState, I().syncKeys, 256);
  return TRUE;
}

UINT GetDoubleClickTime() { return kDoubleClickMs; }

// ---- input method -----------------------------------------------------------

HIMC ImmGetContext(HWND hwnd) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The context is made on the first request and stored in the window, so later calls return the
  // same handle.
  if (!w->imc) {
    w->imc = reinterpret_cast<HIMC>(I().nextImc);
    I().nextImc += 0x10;
    I().imcs[w->imc].hwnd = hwnd;
  }
  return w->imc;
}

// Nothing is freed here: the context stays with its window until InputWindowDestroyed removes it.
BOOL ImmReleaseContext(HWND, HIMC context) { return context ? TRUE : FALSE; }

LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bufferBytes) {
  std::lock_guard lock(S().mu);
  auto it = I().imcs.find(context);
  if (it == I().imcs.end()) return IMM_ERROR_GENERAL;
  std::u16string text;
  if (index == GCS_RESULTSTR || index == GCS_RESULTREADSTR)
    text = it->second.result;
  else if (index == GCS_COMPSTR || index == GCS_COMPREADSTR)
    text = it->second.composition;
  else if (index == GCS_CURSORPOS)
    return it->second.cursor;
  else
    return IMM_ERROR_NODATA;
  const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(char16_t));
  // A size query; the answer is in bytes, not characters.
  if (!buffer || bufferBytes == 0) return static_cast<LONG>(bytes);
  // Rounded down to whole UTF-16 units, and no terminator is added. Three units are 6 bytes; a
  // 5-byte buffer gets 4 of them, that is two units.
  const DWORD n = std::min(bytes, bufferBytes) & ~1u;
  std::memcpy(buffer, text.data(), n);
  return static_cast<LONG>(n);
}

BOOL ImmSetCompositionWindow(HIMC context, LPCOMPOSITIONFORM form) {
  if (!form) return FALSE;
  std::lock_guard lock(S().mu);
  auto it = I().imcs.find(context);
  if (it == I().imcs.end()) return FALSE;
  it->second.form = *form;
  return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC context, LPCOMPOSITIONFORM form) {
  if (!form) return FALSE;
  std::lock_guard lock(S().mu);
  auto it = I().imcs.find(context);
  if (it == I().imcs.end()) return FALSE;
  *form = it->second.form;
  return TRUE;
}

BOOL ImmSetCandidateWindow(HIMC context, CANDIDATEFORM* form) {
  if (!form) return FALSE;
  std::lock_guard lock(S().mu);
  auto it = I().imcs.find(context);
  if (it == I().imcs.end()) return FALSE;
  it->second.candidate = *form;
  return TRUE;
}

BOOL ImmGetCandidateWindow(HIMC context, DWORD, CANDIDATEFORM* form) {
  if (!form) return FALSE;
  std::lock_guard lock(S().mu);
  auto it = I().imcs.find(context);
  if (it == I().imcs.end()) return FALSE;
  *form = it->second.candidate;
  return TRUE;
}

// Passing null detaches the input method from the window. The detached context keeps its record,
// so the returned handle can be associated again later.
HIMC ImmAssociateContext(HWND hwnd, HIMC context) {
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w) return nullptr;
  HIMC old = w->imc;
  w->imc = context;
  if (context) I().imcs[context].hwnd = hwnd;
  return old;
}

// ---- dropped files ----------------------------------------------------------

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  // Only sets or clears the style bit that InjectDropFiles looks for when it chooses the receiving
  // window.
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w) return;
  if (accept)
    w->exStyle |= WS_EX_ACCEPTFILES;
  else
    w->exStyle &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT bufferChars) {
  std::lock_guard lock(S().mu);
  auto it = I().drops.find(drop);
  if (it == I().drops.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const auto& files = it->second.files;
  // This index asks for the number of files and not for a name.
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(files.size());
  if (index >= files.size()) return 0;
  const auto& f = files[index];
  if (!buffer || bufferChars == 0) return static_cast<UINT>(f.size());
  // One unit is kept for the terminator, so a cut name is still terminated. With room for 4,
  // "a.txt" becomes "a.t" and the result is 3; the size query above leaves the terminator out of
  // its count.
  const size_t n = std::min<size_t>(f.size(), bufferChars - 1);
  std::memcpy(buffer, f.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
  std::lock_guard lock(S().mu);
  auto it = I().drops.find(drop);
  if (it == I().drops.end() || !point) return FALSE;
  *point = it->second.pt;
  // The point is filled in either way; FALSE for a known drop means it lies outside the client
  // area.
  return it->second.nonClient ? FALSE : TRUE;
}

void DragFinish(HDROP drop) {
  std::lock_guard lock(S().mu);
  // The file list lives until this call; afterwards the handle is unknown to the query functions.
  I().drops.erase(drop);
}

// ---- injection --------------------------------------------------------------

namespace platform {

void InjectMouseMove(POINT pt) {
  HWND moving = nullptr;
  POINT offset{};
  HWND capture;
  {
    std::lock_guard lock(S().mu);
    I().cursor = pt;
    // The dragged window may have disappeared in the meantime; without this, moves would keep
    // going to a dead handle.
    if (I().move.hwnd && !FindLocked(I().move.hwnd)) I().move = {};
    moving = I().move.hwnd;
    offset = I().move.offset;
    capture = FindLocked(S().capture) ? S().capture : nullptr;
  }
  // During a system drag the move only repositions the window: no hit test, no cursor message and
  // no WM_MOUSEMOVE.
  if (moving) {
    POINT o{pt.x - offset.x, pt.y - offset.y};
    SetWindowPos(moving, nullptr, o.x, o.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  HWND under;
  LRESULT hit;
  HitTest(pt, under, hit);
  // Judged by the window really under the mouse, before capture replaces the target. A capturing
  // window therefore still gets its leave notice when the mouse goes off it.
  PostLeaveIfNeeded(under, hit);
  ResetHoverIfMoved(pt);
  HWND target = capture ? capture : under;
  // Captured input is delivered as client input wherever the mouse is, so its coordinates can be
  // negative or larger than the client area.
  if (capture) hit = HTCLIENT;
  {
    std::lock_guard lock(S().mu);
    I().mouseWindow = under;
    I().mouseHit = hit;
  }
  if (!target) return;
  // Lets the window choose the cursor before the move is posted. With capture this is skipped, so
  // the shape stays as the capturing window left it.
  if (!capture) Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, WM_MOUSEMOVE));
  WPARAM keys;
  {
    std::lock_guard lock(S().mu);
    keys = MouseKeysLocked();
  }
  if (hit == HTCLIENT)
    PostInput(target, WM_MOUSEMOVE, keys, ClientPoint(target, pt), QS_MOUSEMOVE);
  else
    PostInput(target, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y), QS_MOUSEMOVE);
}

void InjectMouseButton(MouseButton button, bool down, POINT pt) {
  const int vk = button == MouseButton::Left ? VK_LBUTTON : button == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
  const UINT base = button == MouseButton::Left ? WM_LBUTTONDOWN : button == MouseButton::Right ? WM_RBUTTONDOWN
                                                                                                 : WM_MBUTTONDOWN;
  const UINT ncBase = button == MouseButton::Left    ? WM_NCLBUTTONDOWN
                      : button == MouseButton::Right ? WM_NCRBUTTONDOWN
                                                     : WM_NCMBUTTONDOWN;
  bool cursorMoved;
  HWND capture;
  {
    std::lock_guard lock(S().mu);
    // The key table is updated before the move is injected, so the WM_MOUSEMOVE posted first
    // already carries the new button state.
    cursorMoved = I().cursor.x != pt.x || I().cursor.y != pt.y;
    if (down)
      I().keys[vk] |= 0x80;
    else
      I().keys[vk] &= static_cast<BYTE>(~0x80);
    // The release that ends a system drag is consumed here, and no button-up message is posted.
    if (!down && vk == VK_LBUTTON && I().move.hwnd) {
      I().move = SystemMove{};
      return;
    }
    capture = FindLocked(S().capture) ? S().capture : nullptr;
  }
  if (cursorMoved) InjectMouseMove(pt);
  HWND under;
  LRESULT hit;
  HitTest(pt, under, hit);
  HWND target = capture ? capture : under;
  if (capture) hit = HTCLIENT;
  if (!target) return;
  // Relies on the message numbers being consecutive: down 0x0201, up 0x0202 and double click
  // 0x0203 for the left button. The non-client messages keep the same spacing.
  UINT msg = down ? base : base + 1;
  if (down) {
    HWND top;
    bool inactive;
    {
      std::lock_guard lock(S().mu);
      top = TopLevelOfLocked(target);
      inactive = S().active != top;
    }
    // The window is asked about activation only if its top-level window is not active and nobody
    // holds the capture.
    if (inactive && !capture) {
      const LRESULT ma = Send(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), MAKELPARAM(hit, base));
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) {
        DWORD style, ex;
        {
          std::lock_guard lock(S().mu);
          auto w = FindLocked(top);
          // A top-level window that has vanished is given the disabled style, so the test below
          // skips the activation.
          style = w ? w->style : WS_DISABLED;
          ex = w ? w->exStyle : 0;
        }
        if (!(style & WS_DISABLED) && !(ex & WS_EX_NOACTIVATE)) Activate(top, WA_CLICKACTIVE);
      }
      // The two "eat" answers swallow the press: no button message follows, and it is not
      // remembered as a first click.
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
    }
    // The handlers and the activation above may have destroyed the target.
    if (!IsWindow(target)) return;
    if (!capture) Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, base));
    // Double clicks: same button, same window and place, within the time.
    std::lock_guard lock(S().mu);
    auto w = FindLocked(target);
    auto& c = I().click;
    const std::uint64_t now = NowMs();
    const bool dblClass = w && w->cls && (w->cls->style & CS_DBLCLKS);
    // A press 500 ms after the first still counts. The distance limit is half the system metric
    // each way, so a width of 4 allows 2 pixels left or right. A press that fails any test becomes
    // the new first click.
    if (dblClass && c.downMsg == base && c.hwnd == target && now - c.time <= kDoubleClickMs &&
        std::abs(c.pt.x - pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
        std::abs(c.pt.y - pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2) {
      msg = base + 2;
      c = LastClick{};
    } else {
      c = LastClick{base, target, now, pt};
    }
  }
  WPARAM keys;
  {
    std::lock_guard lock(S().mu);
    keys = MouseKeysLocked();
  }
  // The offset from base carries over to the non-client message: a double click on a caption gives
  // 0x00A1 + 2, which is WM_NCLBUTTONDBLCLK.
  if (hit == HTCLIENT)
    PostInput(target, msg, keys, ClientPoint(target, pt), QS_MOUSEBUTTON);
  else
    PostInput(target, ncBase + (msg - base), static_cast<WPARAM>(hit), MAKELPARAM(pt.x, pt.y), QS_MOUSEBUTTON);
}

void InjectMouseWheel(POINT pt, int delta, bool horizontal) {
  HWND target;
  WPARAM keys;
  {
    std::lock_guard lock(S().mu);
    // Moves the stored cursor without posting a move message.
    I().cursor = pt;
    // The capturing window comes first, then the one under the mouse, and the focus window only if
    // there is neither.
    target = FindLocked(S().capture) ? S().capture : WindowFromPointLocked(pt, true);
    if (!target) target = FocusTargetLocked();
    keys = MouseKeysLocked();
  }
  if (!target) return;
  // The delta sits in the high word as a signed 16-bit number: -120 is stored as 0xFF88. The point
  // stays in screen coordinates, unlike that of the client button messages.
  PostInput(target, horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
            MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(static_cast<short>(delta))),
            MAKELPARAM(pt.x, pt.y), QS_MOUSEBUTTON);
}

void InjectKey(UINT vk, bool down, ULONG_PTR extraInfo) {
  if (vk > 255) return;
  HWND target;
  bool sys;
  LPARAM lParam;
  {
    std::lock_guard lock(S().mu);
    auto& k = I().keys;
    // Read before the table changes; it becomes bit 30 of lParam, which tells a repeat from a
    // first press.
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
    // When VK_MENU itself is released its down bit is already cleared, so the key code is tested
    // too; otherwise that release would not count as an Alt key.
    const bool alt = (k[VK_MENU] & 0x80) != 0 || vk == VK_MENU;
    target = FocusTargetLocked();
    // Alt makes a system key unless Ctrl is held as well, and F10 is one regardless of modifiers.
    sys = (alt && !(k[VK_CONTROL] & 0x80)) || vk == VK_F10;
    // With no focus window the key goes to the active window, and then as a system key.
    if (!target) {
      target = FindLocked(S().active) ? S().active : nullptr;
      sys = true;
    }
    // The repeat count is always 1. A plain key gives 0x00000001 on the first press, 0x40000001
    // when repeated and 0xC0000001 on release; Alt adds bit 29.
    lParam = 1 | ((alt ? 1 : 0) << 29) | ((wasDown ? 1 : 0) << 30) | (down ? 0 : (1u << 31));
  }
  if (!target) return;
  const UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  PostInput(target, msg, vk, static_cast<LPARAM>(static_cast<DWORD>(lParam)), QS_KEY, extraInfo);
}

void InjectLockKeys(bool capsLock, bool numLock) {
  std::lock_guard lock(S().mu);
  auto apply = [](BYTE* keys, UINT vk, bool on) {
    keys[vk] = static_cast<BYTE>((keys[vk] & ~1) | (on ? 1 : 0));
  };
  // Both tables are set, so GetKeyState sees the lock state at once, without waiting for a
  // message. Only the toggle bit changes; a key held down stays down.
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
  // Characters are posted directly, one for each UTF-16 unit, with no key-down or key-up around
  // them and no change to the key tables.
  for (char16_t c : text) PostInput(target, WM_CHAR, c, 1, QS_KEY);
}

void InjectImeComposition(const std::u16string& text, int cursor) {
  HWND target;
  {
    std::lock_guard lock(S().mu);
    target = FocusTargetLocked();
  }
  if (!target) return;
  // Called outside the lock because it takes the lock itself. It creates the context if the window
  // has none yet.
  HIMC imc = ImmGetContext(target);
  bool wasComposing;
  {
    std::lock_guard lock(S().mu);
    auto& c = I().imcs[imc];
    wasComposing = c.composing;
    c.composition = text;
    // Keeps the caret inside the text, whose end is a valid position: for three units the range is
    // 0 to 3.
    c.cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
    c.composing = !text.empty();
  }
  // Empty text cancels the composition. If none was running there is nothing to end, and no
  // message is posted.
  if (text.empty()) {
    if (!wasComposing) return;
    PostInput(target, WM_IME_COMPOSITION, 0, 0, QS_KEY);
    PostInput(target, WM_IME_ENDCOMPOSITION, 0, 0, QS_KEY);
    return;
  }
  if (!wasComposing) PostInput(target, WM_IME_STARTCOMPOSITION, 0, 0, QS_KEY);
  // The message only says which parts changed. The window reads the text from the context when it
  // handles the message, so after quick updates it may already see a later text.
  PostInput(target, WM_IME_COMPOSITION, text[0], GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS, QS_KEY);
}

void InjectImeResult(const std::u16string& text) {
  HWND target;
  {
    std::lock_guard lock(S().mu);
    target = FocusTargetLocked();
  }
  if (!target) return;
  HIMC imc = ImmGetContext(target);
  bool wasComposing;
  {
    std::lock_guard lock(S().mu);
    auto& c = I().imcs[imc];
    wasComposing = c.composing;
    c.result = text;
    c.composition.clear();
    c.cursor = 0;
    c.composing = false;
  }
  // A result without a running composition still gets a start message, so the receiver sees start,
  // result and end in order.
  if (!wasComposing) PostInput(target, WM_IME_STARTCOMPOSITION, 0, 0, QS_KEY);
  PostInput(target, WM_IME_COMPOSITION, text.empty() ? 0 : text[0], GCS_RESULTSTR | GCS_RESULTREADSTR, QS_KEY);
  PostInput(target, WM_IME_ENDCOMPOSITION, 0, 0, QS_KEY);
}

bool InjectDropFiles(POINT pt, const std::vector<std::u16string>& paths) {
  HWND target = nullptr;
  HDROP drop;
  {
    std::lock_guard lock(S().mu);
    I().cursor = pt;
    // Climbs from the window under the mouse to the nearest one accepting files, so a child
    // without the style passes the drop to its parent.
    for (auto w = FindLocked(WindowFromPointLocked(pt, true)); w; w = w->parent ? FindLocked(w->parent) : nullptr) {
      if (w->exStyle & WS_EX_ACCEPTFILES) {
        target = w->handle;
        break;
      }
    }
    if (!target) return false;
    auto w = FindLocked(target);
    const POINT co = ClientOriginScreenLocked(*w);
    DropData d;
    d.files = paths;
    d.pt = POINT{pt.x - co.x, pt.y - co.y};
    // The client rectangle is shifted to start at (0,0), because the drop point has just been made
    // relative to the client origin.
    const RECT client{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    d.nonClient = !Contains(client, d.pt);
    drop = reinterpret_cast<HDROP>(I().nextDrop);
    I().nextDrop += 0x10;
    // Stored before the message is posted, so the receiver can query the handle as soon as
    // WM_DROPFILES arrives.
    I().drops.emplace(drop, std::move(d));
  }
  return PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0) != FALSE;
}

}  // namespace platform
