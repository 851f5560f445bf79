// The caret. It is drawn by inverting its rectangle on the freshly painted
// window and taken away by having the window paint that rectangle again, so a
// parent or sibling that paints over it never leaves half a caret behind.
#include "platform/user/caret.h"

#include <mutex>

#include "platform/base/lasterror.h"
#include "platform/gdi/gdi.h"
#include "platform/user/timers.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"

namespace platform::user {

namespace {

constexpr UINT kDefaultBlinkMs = 530;

// One caret serves the whole process, guarded by CaretMutex(). A null `hwnd` means there is none,
// and `threadId` is the thread that created it; the calls that show, hide, move or destroy it
// return FALSE on other threads.
struct Caret {
  HWND hwnd = nullptr;
  DWORD threadId = 0;
  int width = 1;
  int height = 1;
  POINT pos{0, 0};
  // Hides nest: after two HideCaret calls it takes two ShowCaret calls to bring the caret back. A
  // new caret starts at 1, so it needs one ShowCaret.
  int hideCount = 1;  // shown at 0
  bool phaseOn = true;  // the blink's half in which the caret shows
  // Whether the inverted pixels are on the window. Inverting twice restores the original, so
  // Invert must run only when this goes from false to true or after a repaint.
  bool drawn = false;
  UINT_PTR timer = 0;
};

std::mutex& CaretMutex() {
  static std::mutex m;
  return m;
}
Caret& TheCaret() {
  static Caret caret;
  return caret;
}
UINT g_blinkMs = kDefaultBlinkMs;

// Right and bottom are exclusive: a 1 by 16 caret at (10, 20) gives {10, 20, 11, 36}.
RECT RectOf(const Caret& c) { return RECT{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height}; }

void Invert(HWND hwnd, const RECT& r) {
  // A hidden window's DC still reaches the pixels of what shows there.
  if (!IsWindowVisible(hwnd)) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  InvertRect(dc, &r);
  ReleaseDC(hwnd, dc);
}

// Takes the caret's pixels away: the window paints them again.
void Erase(HWND hwnd, const RECT& r) { InvalidateRect(hwnd, &r, TRUE); }

void BlinkTick(HWND, UINT, UINT_PTR, DWORD) {
  HWND hwnd;
  RECT r;
  bool draw, erase;
  {
    std::lock_guard lock(CaretMutex());
    Caret& c = TheCaret();
    // A tick that comes after the caret is gone or belongs to another thread changes nothing.
    if (!c.hwnd || c.threadId != CurrentThreadId()) return;
    c.phaseOn = !c.phaseOn;
    const bool want = c.hideCount == 0 && c.phaseOn;
    // Only a change touches the window. With the caret just shown, the first tick turns the phase
    // off and erases; the second turns it on and inverts.
    draw = want && !c.drawn;
    erase = !want && c.drawn;
    c.drawn = want;
    hwnd = c.hwnd;
    r = RectOf(c);
  }
  // Drawing waits until the mutex is released, because it is not recursive and a paint that led
  // back to CaretWindowPainted would deadlock.
  if (draw) Invert(hwnd, r);
  if (erase) Erase(hwnd, r);
}

// Restarts the blink with the caret showing, as Windows does after a move.
void RestartBlinkLocked(Caret& c) {
  c.phaseOn = true;
  // A fresh timer gives the caret a full interval before it first goes off. The caller holds
  // CaretMutex() and runs on the caret's thread, to which the timer belongs.
  if (c.timer) KillTimer(nullptr, c.timer);
  c.timer = SetTimer(nullptr, 0, g_blinkMs, BlinkTick);
}

}  // namespace

void CaretWindowPainted(HWND hwnd, const RECT& painted) {
  RECT r;
  {
    std::lock_guard lock(CaretMutex());
    Caret& c = TheCaret();
    if (c.hwnd != hwnd) return;
    r = RectOf(c);
    if (RectEmpty(Intersect(r, painted))) return;
    // The paint is taken to have replaced the caret's pixels, so the old value of `drawn` does not
    // count here.
    c.drawn = c.hideCount == 0 && c.phaseOn;
    if (!c.drawn) return;
  }
  Invert(hwnd, r);
}

void CaretWindowDestroyed(HWND hwnd) {
  UINT_PTR timer;
  {
    std::lock_guard lock(CaretMutex());
    if (TheCaret().hwnd != hwnd || TheCaret().threadId != CurrentThreadId()) return;
    timer = TheCaret().timer;
    TheCaret() = Caret{};
  }
  if (timer) KillTimer(nullptr, timer);
}

}  // namespace platform::user

using namespace platform::user;

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Removes this thread's earlier caret with its timer and pixels. It takes CaretMutex() itself,
  // so it must come before the lock below.
  DestroyCaret();
  {
    std::lock_guard lock(CaretMutex());
    Caret& c = TheCaret();
    c.hwnd = hwnd;
    c.threadId = CurrentThreadId();
    // A size of zero or less falls back to a default: 0 by 0 becomes 1 by 16.
    c.width = width > 0 ? width : 1;
    c.height = height > 0 ? height : 16;
    c.hideCount = 1;
    c.drawn = false;
    RestartBlinkLocked(c);
  }
  TextInputCaretMoved(hwnd, RECT{0, 0, width, height});
  return TRUE;
}

BOOL DestroyCaret() {
  HWND hwnd;
  RECT r;
  bool drawn;
  UINT_PTR timer;
  {
    std::lock_guard lock(CaretMutex());
    Caret& c = TheCaret();
    if (!c.hwnd || c.threadId != CurrentThreadId()) return FALSE;
    hwnd = c.hwnd;
    r = RectOf(c);
    drawn = c.drawn;
    timer = c.timer;
    c = Caret{};
  }
  if (timer) KillTimer(nullptr, timer);
  if (drawn) Erase(hwnd, r);
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  HWND target;
  RECT r;
  {
    std::lock_guard lock(CaretMutex());
    Caret& c = TheCaret();
    // A null `hwnd` stands for whichever window holds this thread's caret.
    if (!c.hwnd || c.threadId != CurrentThreadId() || (hwnd && hwnd != c.hwnd)) return FALSE;
    if (c.hideCount == 0) return TRUE;
    if (--c.hideCount > 0 || c.drawn) return TRUE;
    RestartBlinkLocked(c);
    c.drawn = true;
    target = c.hwnd;
    r = RectOf(c);
  }
  Invert(target, r);
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  HWND target;
  RECT r;
  {
    std::lock_guard lock(CaretMutex());
    Caret& c = TheCaret();
    if (!c.hwnd || c.threadId != CurrentThreadId() || (hwnd && hwnd != c.hwnd)) return FALSE;
    // Counted even when the blink has the caret off, so that the next tick does not draw it.
    ++c.hideCount;
    if (!c.drawn) return TRUE;
    c.drawn = false;
    target = c.hwnd;
    r = RectOf(c);
  }
  Erase(target, r);
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  HWND hwnd;
  RECT old, now;
  bool wasDrawn, draw;
  {
    std::lock_guard lock(CaretMutex());
    Caret& c = TheCaret();
    if (!c.hwnd || c.threadId != CurrentThreadId()) return FALSE;
    // An unchanged position leaves the blink alone; restarting it on each repeated call would keep
    // the caret from ever going off.
    if (c.pos.x == x && c.pos.y == y) return TRUE;
    hwnd = c.hwnd;
    old = RectOf(c);
    wasDrawn = c.drawn;
    c.pos = POINT{x, y};
    now = RectOf(c);
    RestartBlinkLocked(c);
    // The phase needs no test, since RestartBlinkLocked has just turned it on.
    draw = c.hideCount == 0;
    c.drawn = draw;
  }
  if (wasDrawn) Erase(hwnd, old);
  if (draw) Invert(hwnd, now);
  TextInputCaretMoved(hwnd, now);
  return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
  if (!point) return FALSE;
  std::lock_guard lock(CaretMutex());
  const Caret& c = TheCaret();
  if (!c.hwnd || c.threadId != CurrentThreadId()) return FALSE;
  *point = c.pos;
  return TRUE;
}

UINT GetCaretBlinkTime() {
  std::lock_guard lock(CaretMutex());
  return g_blinkMs;
}

BOOL SetCaretBlinkTime(UINT milliseconds) {
  std::lock_guard lock(CaretMutex());
  // Zero restores the default. A running timer keeps its interval until RestartBlinkLocked next
  // replaces it.
  g_blinkMs = milliseconds ? milliseconds : kDefaultBlinkMs;
  return TRUE;
}
