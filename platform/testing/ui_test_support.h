// Driving the window system from tests on the headless back end: pumping,
// the window system's clock, injected input at client or screen points, and
// window state read back in one piece.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/user/backend.h"
#include "platform/user/input_injection.h"

namespace platform::testing {

// Handles everything the calling thread's queue has (sent, posted and input
// messages, WM_PAINT, due timers and hover notices) until nothing is left, or
// `limit` messages were dispatched. A WM_QUIT found is left in the queue.
// Returns the number of messages dispatched.
int PumpUntilIdle(int limit = 10000);
// PumpUntilIdle as the program's message loops run it: each message is first
// offered to the PreTranslateMessage of its window and of each parent up to
// the top-level window (AfxPreTranslateMessage), and only a message none of
// them takes is translated and dispatched. For tests of what a window sees
// of the messages to the windows inside it.
int PumpUntilIdleAsMessageLoop(int limit = 10000);

// Pumps the calling thread (as PumpUntilIdle, waiting for messages in
// between) until `done` answers true or `timeoutMs` of real time passed;
// returns the last answer of `done`. For engines that answer through the
// message loop (the web engine) on their own time.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

// Moves the window system's clock forward (timers, double-click time and
// hover use it); nothing runs until the owning threads pump.
void AdvanceTime(DWORD milliseconds);
// AdvanceTime, then PumpUntilIdle on the calling thread.
int AdvanceTimeAndPump(DWORD milliseconds);
// The most a timer's tick comes after its period: it may wait that long to
// share a wake-up with a timer of the same period on its thread.
inline constexpr DWORD kTimerLatenessMs = 16;

// While one lives, the window system's clock stands still except for
// AdvanceTime, so timer, hover and double-click checks do not depend on how
// fast the test runs. Waits on real time (time-outs, MsgWait) are unaffected.
class FrozenClock {
 public:
  FrozenClock();
  ~FrozenClock();
  FrozenClock(const FrozenClock&) = delete;
  FrozenClock& operator=(const FrozenClock&) = delete;
};

// While one lives, a thread of its own moves the window system's clock
// `stepMs` at a time and wakes the creating thread's queue after each
// step, so that a modal loop the test runs on that thread sees its timers
// come due (with a FrozenClock, only this moves them). The destructor stops
// and joins the thread.
class ClockMover {
 public:
  explicit ClockMover(DWORD stepMs);
  ~ClockMover();
  ClockMover(const ClockMover&) = delete;
  ClockMover& operator=(const ClockMover&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

POINT ClientToScreenPoint(HWND hwnd, POINT client);

// Input at a point of a window's client area (converted to the screen) or at
// a screen point. Each call only queues the messages; pump to deliver them.
void MouseMove(HWND hwnd, POINT client);
void MouseDown(HWND hwnd, POINT client, MouseButton button = MouseButton::Left);
void MouseUp(HWND hwnd, POINT client, MouseButton button = MouseButton::Left);
void Click(HWND hwnd, POINT client, MouseButton button = MouseButton::Left);
void MouseMoveScreen(POINT screen);
void ClickScreen(POINT screen, MouseButton button = MouseButton::Left);
// A user's drag with the left button: a press at `from` (screen), a move
// halfway and then by the whole (dx, dy), and the release there, each step
// pumped until idle.
void DragScreen(POINT from, int dx, int dy);
void Wheel(HWND hwnd, POINT client, int delta);
void KeyDown(UINT virtualKey);
void KeyUp(UINT virtualKey);
void KeyPress(UINT virtualKey);
void TypeText(const std::u16string& text);
void ImeCommit(const std::u16string& text);
// The composition so far with its cursor; an empty text cancels it.
void ImeCompose(const std::u16string& text, int cursor);
bool DropFiles(HWND hwnd, POINT client, const std::vector<std::u16string>& paths);

struct WindowState {
  RECT window{};  // screen
  RECT client{};  // client coordinates
  DWORD style = 0;
  DWORD exStyle = 0;
  bool visible = false;
  bool enabled = false;
  bool iconic = false;
  bool zoomed = false;
  bool active = false;
  bool focused = false;
  bool captured = false;
  std::u16string text;
  RECT update{};  // pending repaint, client coordinates
  HWND parent = nullptr;
  HWND owner = nullptr;
};
// False for an invalid window.
bool GetWindowState(HWND hwnd, WindowState& out);

// Top-level windows, topmost first.
std::vector<HWND> TopLevelZOrder();

// A pixel of the window's surface (0xAARRGGBB), at a client point (or a
// window point when `client` is false); 0 outside.
std::uint32_t SurfacePixel(HWND hwnd, int x, int y, bool client = true);

// Headless monitors and taskbar; an empty list restores the default monitor.
void SetMonitors(const std::vector<MonitorDesc>& monitors);
void SetTaskbarAutoHide(bool autoHide);

// How many times, process-wide, a GetMessage call looked at its queue and
// found nothing it may return. A GetMessage that waits properly adds one per
// wake-up; one that spins adds without end.
std::uint64_t GetMessageEmptyPasses();

// Where a thread waiting for messages can be held by a test, to do what
// another thread does at that moment: after a pass of its loop looked at the
// messages other threads sent it (before it looks at the rest of its
// queue), and after it decided to sleep, before the sleep begins. The hook
// runs on the waiting thread (every waiting thread: it checks which), with no
// lock of the window system held; null removes it.
enum class WaitStep { SendsLooked, GoingToSleep };
using WaitStepHook = void (*)(WaitStep step);
void SetWaitStepHook(WaitStepHook hook);

// Clears the mouse buttons and keys held, the cursor position (to x, y),
// focus, capture, activation and tracking left over from another test.
void ResetInput(POINT cursor = POINT{-1000, -1000});

}  // namespace platform::testing
