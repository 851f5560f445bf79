/*
 * Lets a test act as the user and as the message loop at once. Input calls inject events, and the
 * pump functions then dispatch what reached the calling thread's queue. Time moves through the
 * window system's own clock, which a test can freeze, step by hand or have a second thread step.
 * State is read back under the window system's lock.
 */
#include "platform/testing/ui_test_support.h"

#include <chrono>
#include <thread>

#include "platform/backend/headless/headless_backend.h"
#include "platform/base/threads.h"
#include "platform/mfc/wnd.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_internal.h"
#include "platform/user/window.h"
#include "platform/user/window_surface.h"

namespace platform::testing {

// The header repeats the value for tests; the build stops here if the two ever differ.
static_assert(kTimerLatenessMs == platform::user::kTimerShareWindowMs);

namespace {

int Pump(int limit, bool preTranslate) {
  int count = 0;
  MSG msg;
  while (count < limit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PeekMessageW has already removed the quit message, so it is posted again for the loop
      // outside to find. It is not counted.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    ++count;
    // A message taken here is already counted, so it uses up the limit like a dispatched one.
    if (preTranslate && AfxPreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return count;
}

}  // namespace

int PumpUntilIdle(int limit) { return Pump(limit, false); }

int PumpUntilIdleAsMessageLoop(int limit) { return Pump(limit, true); }

// `done` is asked after each pump and before the deadline is checked, so a timeout of 0 still
// pumps once and asks once. The time is not checked during a pump, so a long one can overrun the
// timeout.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  // The wait slice keeps the loop responsive to sources that do not post
  // messages; it is not a sleep the test depends on.
  constexpr DWORD kSliceMs = 5;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    PumpUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // No handles are passed, so the wait ends with new input or messages, or after the slice, and
    // `done` is asked again either way.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kSliceMs, QS_ALLINPUT);
  }
}

void AdvanceTime(DWORD milliseconds) { user::AdvanceClock(milliseconds); }

std::uint64_t GetMessageEmptyPasses() { return user::GetMessageEmptyPasses(); }

namespace {
std::atomic<WaitStepHook> g_waitStepHook{nullptr};
// Translates the window system's step number to the test's enum. The hook is loaded once, so the
// pointer tested is the pointer called even if another thread removes it in between.
void RunWaitStep(int step) {
  if (const WaitStepHook hook = g_waitStepHook.load())
    hook(step == user::kWaitStepSendsLooked ? WaitStep::SendsLooked : WaitStep::GoingToSleep);
}
}  // namespace

void SetWaitStepHook(WaitStepHook hook) {
  // Stored before RunWaitStep is installed, so its first call already finds the hook. On removal,
  // a waiting thread that is already inside RunWaitStep reads null and calls nothing.
  g_waitStepHook = hook;
  user::g_waitStepHook = hook ? &RunWaitStep : nullptr;
}

FrozenClock::FrozenClock() { user::FreezeClock(true); }
FrozenClock::~FrozenClock() { user::FreezeClock(false); }

ClockMover::ClockMover(DWORD stepMs) {
  // Taken here because inside the lambda the call would give the new thread's own id.
  const DWORD owner = GetCurrentThreadId();
  thread_ = std::thread([this, owner, stepMs] {
    // The pause only paces the steps; no test depends on its length.
    constexpr auto kPace = std::chrono::milliseconds(1);
    while (!done_) {
      AdvanceTime(stepMs);
      // Moving the clock runs no timers by itself; this empty message wakes the owner's queue so
      // that its loop looks for timers now due.
      PostThreadMessageW(owner, WM_NULL, 0, 0);
      std::this_thread::sleep_for(kPace);
    }
  });
}

ClockMover::~ClockMover() {
  // The flag must be set before the join, or the loop would never end. The join in turn keeps the
  // thread from using `done_` after the object is gone.
  done_ = true;
  thread_.join();
}

int AdvanceTimeAndPump(DWORD milliseconds) {
  AdvanceTime(milliseconds);
  return PumpUntilIdle();
}

POINT ClientToScreenPoint(HWND hwnd, POINT client) {
  ::ClientToScreen(hwnd, &client);
  return client;
}

void MouseMove(HWND hwnd, POINT client) { InjectMouseMove(ClientToScreenPoint(hwnd, client)); }

void MouseDown(HWND hwnd, POINT client, MouseButton button) {
  InjectMouseButton(button, true, ClientToScreenPoint(hwnd, client));
}

void MouseUp(HWND hwnd, POINT client, MouseButton button) {
  InjectMouseButton(button, false, ClientToScreenPoint(hwnd, client));
}

void Click(HWND hwnd, POINT client, MouseButton button) {
  // Converted once, so that press and release carry the same screen point.
  const POINT p = ClientToScreenPoint(hwnd, client);
  InjectMouseButton(button, true, p);
  InjectMouseButton(button, false, p);
}

void MouseMoveScreen(POINT screen) { InjectMouseMove(screen); }

void ClickScreen(POINT screen, MouseButton button) {
  InjectMouseButton(button, true, screen);
  InjectMouseButton(button, false, screen);
}

// Each step is pumped before the next, so a window that reacts to the press, for example by taking
// the capture, has done so before the moves arrive. The halfway point rounds toward zero (dx 5
// gives 2, dx -5 gives -2), but the last move and the release use the full distance.
void DragScreen(POINT from, int dx, int dy) {
  InjectMouseMove(from);
  PumpUntilIdle();
  InjectMouseButton(MouseButton::Left, true, from);
  PumpUntilIdle();
  InjectMouseMove(POINT{from.x + dx / 2, from.y + dy / 2});
  PumpUntilIdle();
  const POINT to{from.x + dx, from.y + dy};
  InjectMouseMove(to);
  PumpUntilIdle();
  InjectMouseButton(MouseButton::Left, false, to);
  PumpUntilIdle();
}

void Wheel(HWND hwnd, POINT client, int delta) { InjectMouseWheel(ClientToScreenPoint(hwnd, client), delta); }

void KeyDown(UINT vk) { InjectKey(vk, true); }
void KeyUp(UINT vk) { InjectKey(vk, false); }
void KeyPress(UINT vk) {
  InjectKey(vk, true);
  InjectKey(vk, false);
}
void TypeText(const std::u16string& text) { InjectText(text); }
void ImeCommit(const std::u16string& text) { InjectImeResult(text); }
void ImeCompose(const std::u16string& text, int cursor) { InjectImeComposition(text, cursor); }

bool DropFiles(HWND hwnd, POINT client, const std::vector<std::u16string>& paths) {
  return InjectDropFiles(ClientToScreenPoint(hwnd, client), paths);
}

bool GetWindowState(HWND hwnd, WindowState& out) {
  using namespace platform::user;
  // Held for the whole read, so that all fields describe the same moment.
  std::lock_guard lock(S().mu);
  auto w = FindLocked(hwnd);
  if (!w) return false;
  out.window = WindowRectScreenLocked(*w);
  // Shifted to start at 0, 0: a client area from (4, 20) to (104, 70) is reported as 100 by 50.
  out.client = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  out.style = w->style;
  out.exStyle = w->exStyle;
  out.visible = VisibleLocked(*w);
  out.enabled = !(w->style & WS_DISABLED);
  out.iconic = (w->style & WS_MINIMIZE) != 0;
  out.zoomed = (w->style & WS_MAXIMIZE) != 0;
  out.active = S().active == hwnd;
  out.focused = S().focus == hwnd;
  out.captured = S().capture == hwnd;
  out.text = w->text;
  out.update = w->update;
  out.parent = w->parent;
  out.owner = w->owner;
  return true;
}

std::vector<HWND> TopLevelZOrder() {
  std::lock_guard lock(user::S().mu);
  return user::S().topLevels;
}

std::uint32_t SurfacePixel(HWND hwnd, int x, int y, bool client) {
  WindowPaintTarget t;
  // 0 also stands for a window without a surface, so it cannot be told apart from a pixel whose
  // value is 0.
  if (!GetWindowPaintTarget(hwnd, client, t) || !t.pixels) return 0;
  const int sx = t.origin.x + x, sy = t.origin.y + y;
  // The bounds are those of the surface, not of the client area: with an origin of (4, 20), the
  // point (-2, -5) becomes (2, 15) and still reads a pixel.
  if (sx < 0 || sy < 0 || sx >= t.width || sy >= t.height) return 0;
  // The stride is in bytes and a pixel takes 4: with a stride of 400, surface point (3, 2) is at
  // index 2 * 100 + 3 = 203.
  return t.pixels[static_cast<size_t>(sy) * static_cast<size_t>(t.stride / 4) + static_cast<size_t>(sx)];
}

void SetMonitors(const std::vector<MonitorDesc>& monitors) {
  // Does nothing when no headless back end is current.
  if (auto* b = headless::Current()) b->SetMonitors(monitors);
}

void SetTaskbarAutoHide(bool autoHide) {
  if (auto* b = headless::Current()) b->SetTaskbarAutoHide(autoHide);
}

void ResetInput(POINT cursor) { user::ResetInputForTesting(cursor); }

}  // namespace platform::testing
