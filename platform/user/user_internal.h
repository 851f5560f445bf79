// The window system's shared state. Internal to platform/user and the back
// ends; nothing here reaches product code.
//
// Locking: one mutex (State::mu) guards every window, class, queue and timer
// field. It is never held while a window procedure, a TIMERPROC or the back end
// runs, and never while WaitLock() is taken (the order is WaitLock -> mu).
// The window surfaces' lock (window_surface.h) comes before it too: surfaces
// -> mu, never the other way.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/kernel_object.h"
#include "platform/base/wintypes.h"
#include "platform/user/messages.h"
#include "platform/user/queue_wake.h"
#include "platform/user/window_surface_pixels.h"

namespace platform::user {

// ---- time -------------------------------------------------------------------
// Milliseconds on the window system's clock: the program's clock (clock.h)
// plus an offset that tests move forward (timers, double clicks and hover
// use it).
std::uint64_t NowMs();
// The window system's clock at a reading of the real clock (RealMs), for a
// caller that needs both and reads the clock once (twice when the program's
// clock runs on a schedule).
std::uint64_t NowMsAt(std::uint64_t realMs);
void AdvanceClock(std::uint64_t ms);
// Frozen, the clock moves only by AdvanceClock (tests); thawed, it goes on
// with real time from where it stood.
void FreezeClock(bool frozen);

// The layer's own thread ids (kernel_object.h), one function under both names.
using platform::CurrentThreadId;

// ---- rectangles -------------------------------------------------------------
inline bool RectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
inline RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (RectEmpty(r)) r = RECT{0, 0, 0, 0};
  return r;
}
inline RECT Union(const RECT& a, const RECT& b) {
  if (RectEmpty(a)) return b;
  if (RectEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}
inline RECT Offset(RECT r, LONG dx, LONG dy) {
  r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
  return r;
}
inline bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline bool IsAtom(LPCWSTR name) { return (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0; }

// ---- classes ----------------------------------------------------------------
struct WindowClass {
  std::u16string name;
  std::u16string key;  // lower-case name
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::vector<BYTE> extra;
};

// By name (any case) or atom, under S().mu; null when unknown.
std::shared_ptr<WindowClass> FindClassLocked(LPCWSTR name);
// The classes every program has (the edit control), registered on first use.
void EnsureSystemClasses();

// ---- windows ----------------------------------------------------------------
// One of a window's own scroll bars (WS_HSCROLL / WS_VSCROLL).
struct ScrollBarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
};

struct Window {
  HWND handle = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  HINSTANCE instance = nullptr;
  std::u16string text;
  HWND parent = nullptr;  // null for top-level windows
  HWND owner = nullptr;
  std::vector<HWND> children;  // z-order, topmost first
  // Window rectangle in the parent's client coordinates (screen for top-level).
  RECT rect{0, 0, 0, 0};
  // Client rectangle relative to the window rectangle's top-left.
  RECT client{0, 0, 0, 0};
  RECT normalRect{0, 0, 0, 0};  // restored placement while minimised/maximised
  bool restoreToMaximized = false;
  // Restored or maximised from minimised, and its rectangle still the
  // minimised one: the back ends see it minimised until its new rectangle
  // is set, so that no display places it at the minimised parking place
  // (off the screen, where a window manager may pull it partly back).
  bool leavingMinimized = false;
  bool hiddenByOwner = false;  // hidden by ShowOwnedPopups(owner, FALSE)
  bool created = false;  // WM_NCCREATE accepted
  bool messageOnly = false;  // parent HWND_MESSAGE: never listed or shown
  bool destroying = false;
  bool destroyed = false;
  // Painting: the update area in client coordinates, as a few rectangles
  // (see AddKeptRect in paint.cpp), and their bounding box.
  std::vector<RECT> updateParts;
  RECT update{0, 0, 0, 0};
  bool updateErase = false;
  bool internalPaint = false;
  bool ncPaintPending = false;
  // Paints begun (BeginPaint) and not ended yet: what they draw is not
  // all in the surface.
  int paintsUnderway = 0;
  // Drawn into while a paint of it was under way: its EndPaint tells the
  // back end.
  bool drawnInPaint = false;
  // Listed in its queue's paintWindows (see SyncPaintListLocked).
  bool paintListed = false;
  std::map<std::u16string, HANDLE> props;
  std::vector<BYTE> extra;
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  HFONT font = nullptr;
  // Region and layering, read by the drawing layer.
  HRGN region = nullptr;
  // Counts the regions the window was given (SetWindowRgn), so that a
  // reader that kept a region's rectangles can tell they still hold: the
  // window owns its region, which nobody changes in place.
  std::uint64_t regionSerial = 0;
  COLORREF layeredKey = 0;
  BYTE layeredAlpha = 255;
  DWORD layeredFlags = 0;
  // BLENDFUNCTION::AlphaFormat of the last UpdateLayeredWindow with ULW_ALPHA
  // (AC_SRC_ALPHA: blend by the pixels' own alpha); 0 otherwise.
  BYTE layeredAlphaFormat = 0;
  // Surface of a top-level window.
  SurfacePixels pixels;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  std::uint64_t changeCounter = 0;
  // The surface holds a picture made since it took its size: something was
  // drawn into it, or a paint of the window ended (EndPaint, or its update
  // region validated without one).
  bool paintedSinceSized = false;
  // The surface may hold something other than zero: its pixels were handed
  // out for drawing (GetWindowPaintTarget), or it kept a part of a surface
  // that may.
  bool surfaceMayHoldPicture = false;
  // Surface rectangles drawn since a back end last took them (see
  // TakeWindowSurfaceDamage); a few, merged into one when there are more.
  std::vector<RECT> damage;
  void* drawingSlot = nullptr;
  // Input method.
  HIMC imc = nullptr;
  // Own scroll bars, SB_HORZ then SB_VERT.
  ScrollBarState scroll[2];
};

// ---- queues -----------------------------------------------------------------
struct Queue;

struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Set for work the window's thread runs on behalf of another thread
  // (geometry calls made from the wrong thread).
  std::function<LRESULT()> call;
  std::shared_ptr<Queue> sender;  // null for notifications (nobody waits)
  LRESULT result = 0;
  bool started = false;
  bool done = false;
  bool abandoned = false;
  bool failed = false;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t due = 0;
};

// How an input message finds its window when its thread takes it. Input
// handled earlier may have moved the focus or taken the capture (a click that
// focuses another field, a press that captures the mouse); what was typed or
// released after it belongs to the window that holds them then, as it does for
// a user, not to the one that held them when the input arrived.
struct InputRoute {
  enum class Kind {
    Fixed,    // stays with the window it was posted to
    Focus,    // a key or character: the thread's focus window
    Pointer,  // a mouse move or button: the thread's capture window
  };
  Kind kind = Kind::Fixed;
  UINT focusMessage = 0;  // Focus: the message when a focus window takes it
  POINT screen{0, 0};     // Pointer: where the event happened
  WPARAM mouseKeys = 0;   // Pointer: the MK_ flags with it
};

struct PointerEvent;  // input_state.h

struct QueuedMessage {
  MSG msg;
  UINT kind;  // QS_POSTMESSAGE, QS_KEY, QS_MOUSEMOVE, QS_MOUSEBUTTON
  ULONG_PTR extraInfo = 0;  // GetMessageExtraInfo once retrieved
  InputRoute route;
  // Set for a pointer event still to be routed by the queue's thread (see
  // queued_pointer_input.h): no message yet, and none behind it is taken
  // before it is routed.
  std::shared_ptr<const PointerEvent> pointer;
};

// The message as the thread `threadId` takes it now (under S().mu): sent to
// its focus or capture window when the route asks for it and that window is
// one of the thread's.
MSG RoutedInputLocked(const QueuedMessage& queued, DWORD threadId);

struct Queue : Waitable {
  explicit Queue(DWORD tid) : threadId(tid) {}
  bool IsSignaledLocked(DWORD threadId) const override;
  // QS_ bits of what is waiting now (under State::mu).
  UINT ContentBitsLocked() const;

  DWORD threadId;
  QueueWake wake;  // waits on State::mu
  std::deque<QueuedMessage> posted;
  std::deque<QueuedMessage> input;
  std::deque<std::shared_ptr<SentMessage>> sent;
  // Set with every send queued (under State::mu), cleared by the queue's own
  // thread when it finds `sent` empty: while it is clear, the thread's
  // message passes look at no lock for sends. A send that comes after the
  // look is seen under the lock before the thread sleeps, or wakes it.
  std::atomic<bool> sentPending{false};
  std::vector<std::shared_ptr<SentMessage>> replyStack;  // sends being handled
  // The record of this thread's last send across threads, emptied, kept for
  // its next one (cross_thread_send.cpp). The queue's own thread only.
  std::shared_ptr<SentMessage> spareSent;
  std::vector<Timer> timers;
  // The pointer events in `input` still to be routed by this thread, and the
  // one it is routing, which the messages it makes are queued in front of
  // (under State::mu).
  int pointerEvents = 0;
  bool routingPointer = false;
  const PointerEvent* routingAt = nullptr;
  bool quit = false;
  int quitCode = 0;
  bool alive = true;
  // QS_ bits that arrived since the thread last looked at its queue.
  UINT newBits = 0;
  // MsgWaitForMultipleObjects in progress: the wake mask, 0 when none.
  UINT waitMask = 0;
  bool waitInputAvailable = false;
  std::atomic<bool> inMsgWait{false};
  // Hang detection for SMTO_ABORTIFHUNG (real time, not the test clock).
  std::uint64_t lastCheckRealMs = 0;
  bool waitingForMessages = false;
  // Times GetMessage went to sleep with nothing to take: each time, every
  // paint of the thread's shown windows was done before (a paint is taken
  // before the thread sleeps). Read by the display's back end to tell a
  // window that is still to paint from one that will not.
  std::uint64_t idleWaits = 0;
  // The thread's windows that have an update area or an internal paint
  // pending, hidden ones included (see SyncPaintListLocked): while none of
  // them is shown, no message pass looks through the windows for one to
  // paint.
  std::vector<Window*> paintWindows;
  // Set when a look found every listed window hidden, at this shown epoch
  // (State::shownEpoch): until a window is shown or hidden, moves to another
  // parent or joins the list, the answer stands and the windows are not
  // looked at again. Read and written under State::mu.
  mutable bool paintAllHidden = false;
  mutable std::uint64_t paintAllHiddenAt = 0;
  MSG lastMsg{};
  ULONG_PTR lastExtraInfo = 0;
};

// ---- state ------------------------------------------------------------------
struct State {
  std::mutex mu;
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevels;  // z-order, topmost first
  std::map<std::u16string, std::shared_ptr<WindowClass>> classes;  // by lower-case name
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
  std::uintptr_t nextHandle = 0x10010;
  ATOM nextAtom = 0xC100;
  HWND desktop = nullptr;
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  UINT_PTR nextTimerId = 0x7F00;
  // Moves on whenever a window's WS_VISIBLE or its parent changes, so that
  // what was found about windows being shown can be kept until it does.
  std::uint64_t shownEpoch = 0;
};

State& S();

// Every change of a window's style goes through here (under S().mu): a
// change of WS_VISIBLE moves State::shownEpoch on.
void SetStyleLocked(Window& w, DWORD style);

// Lookups under S().mu. Null for unknown and destroyed handles.
std::shared_ptr<Window> FindLocked(HWND hwnd);
// Lookup that sets ERROR_INVALID_WINDOW_HANDLE on failure. Takes the lock.
std::shared_ptr<Window> Get(HWND hwnd);

// The calling thread's queue, made on first use; empty once the thread's
// queue was dropped. The reference stays valid while the thread runs.
const std::shared_ptr<Queue>& ThisQueue();
std::shared_ptr<Queue> QueueOfLocked(DWORD threadId);
// Calls made after the thread's queue went away fail with this error.
void SetNoQueueError();

// Passes of GetMessage's retrieval loop that found nothing (for tests).
std::uint64_t GetMessageEmptyPasses();

// Wake the queue's thread (condition and MsgWait waiters). Call without the
// lock held when `notifyWaiters` may be needed; see PostLocked.
void WakeLocked(Queue& q, UINT bits);
void PostLocked(Queue& q, const MSG& msg, UINT kind, bool front = false);
std::uint64_t RealMs();
void WakeWaitersIfNeeded(const std::shared_ptr<Queue>& q);
// Test hook (ui_test_support.h) run by a thread waiting for messages at the
// steps below, without any lock held.
using WaitStepHook = void (*)(int step);
inline constexpr int kWaitStepSendsLooked = 0;   // a pass looked at the sends, before its lock
inline constexpr int kWaitStepGoingToSleep = 1;  // the lock let go, the sleep about to begin
extern std::atomic<WaitStepHook> g_waitStepHook;
inline void RunWaitStepHook(int step) {
  if (const WaitStepHook hook = g_waitStepHook.load(std::memory_order_relaxed)) hook(step);
}

// Sends across threads (cross_thread_send.cpp).
// Handles the sends other threads made to this thread's windows.
void ProcessPendingSends(const std::shared_ptr<Queue>& q);
// Queues a send for the queue's thread and wakes it (under State::mu).
void PushSentLocked(Queue& q, std::shared_ptr<SentMessage> sm);

// The top-level windows HWND_BROADCAST reaches (message-only ones are left
// out). Takes the lock.
std::vector<HWND> BroadcastTargets();

// Calls the window procedure (unlocked). 0 for a window that is gone.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Same thread: a direct call; another thread: a cross-thread send.
LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs `fn` on the thread of `hwnd` (directly when that is this thread) and
// returns its result. `ok` is false when the window is gone.
LRESULT RunOnWindowThread(HWND hwnd, const std::function<LRESULT()>& fn, bool* ok = nullptr);
bool IsOwnThread(const Window& w);

// Input messages go through the input queue of the window's thread.
void PostInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT kind, ULONG_PTR extraInfo = 0,
               const InputRoute& route = {});

// Geometry helpers (window_coordinates.cpp, window_position.cpp, activation.cpp).
POINT ClientOriginScreenLocked(const Window& w);
POINT WindowOriginScreenLocked(const Window& w);
RECT WindowRectScreenLocked(const Window& w);
bool VisibleLocked(const Window& w);  // WS_VISIBLE here and on every ancestor
HWND TopLevelOfLocked(HWND hwnd);
void FrameInsets(DWORD style, DWORD exStyle, RECT& insets);
void Activate(HWND hwnd, WORD how);
void ActivateNextAfter(HWND hiding);
// Moves the window in its sibling list as SetWindowPos's insert-after says;
// `ownerZOrder` keeps its owned windows above it.
void ApplyZOrderLocked(Window& w, HWND after, bool ownerZOrder);
void ReleaseFocusAndCaptureOf(HWND hwnd);
HWND WindowFromPointLocked(POINT screen, bool skipTransparent);
// The topmost visible, enabled window that `owner` owns (directly or through
// other owned windows): the modal dialog a disabled owner waits for. Null
// when there is none.
HWND EnabledPopupLocked(HWND owner);

// WS_THICKFRAME or overlapped: WM_GETMINMAXINFO limits its size.
bool IsMinMaxWindow(DWORD style);
// Sends WM_GETMINMAXINFO with the defaults filled in.
MINMAXINFO QueryMinMax(HWND hwnd);

// Painting helpers (paint.cpp).
void InvalidateLocked(Window& w, const RECT* clientRect, bool erase, bool children);
// The rectangles of `region` into `out`; false (and none) when it cannot be
// read (a region deleted meanwhile).
bool RegionRects(HRGN region, std::vector<RECT>& out);
// Whether a paint of the window, or of a shown window in it, is still to
// come or under way (`top`: the window itself counts whether shown or not).
bool PaintInTreeLocked(const Window& w, bool top);
// The window of the queue's thread that WM_PAINT goes to next.
bool FindPaintWindowLocked(const Queue& q, HWND filter, HWND& out);
// Brings the window's thread's list of windows that want WM_PAINT up to
// date after the window's update area, internal-paint mark or life changed.
void SyncPaintListLocked(Window& w);
void ResizeSurfaceLocked(Window& w);

void RunDrawingSlotCleanup(HWND hwnd, void* slot);

// Timers (timers.cpp).
// How much later than its period an expiry may come to fall on an expiry of
// another timer of the same thread and period. Windows fires timers on its
// clock tick, 15.6 ms apart, so a timer there is up to that late anyway.
inline constexpr std::uint64_t kTimerShareWindowMs = 16;
bool NextDueTimerLocked(Queue& q, HWND filter, std::uint64_t now, MSG& out, bool remove);
std::uint64_t EarliestTimerLocked(const Queue& q);
// The same among the timers a GetMessage window filter lets through.
std::uint64_t EarliestTimerLocked(const Queue& q, HWND filter);
void KillWindowTimersLocked(Queue& q, HWND hwnd);

// Input (input_state.cpp, mouse.cpp, key_state.cpp, focus_capture.cpp).
void InputWindowDestroyed(HWND hwnd);
// A window covering `screen` (screen coordinates) was shown, hidden, moved,
// sized, restacked, enabled or disabled (under S().mu). When the pointer
// rests in `screen`, the window under it may be another one now, or one
// that forgot the pointer while it was disabled or inactive (a skinned
// window drops its hot control when deactivated for a modal dialog): the
// next press there comes after a move where the pointer rests, as the
// system sends one when windows change under the pointer.
void WindowChangedUnderPointerLocked(const RECT& screen);
bool HoverDueLocked(DWORD threadId, std::uint64_t now, MSG& out);
std::uint64_t HoverDeadlineLocked(DWORD threadId);
void SystemMoveStart(HWND hwnd, POINT screen);
// Sizing by the border `hit` names (HTLEFT..HTBOTTOMRIGHT), within `limits`.
void SystemSizeStart(HWND hwnd, POINT screen, LRESULT hit, const MINMAXINFO& limits);
void ResetInputForTesting(POINT cursor);
// The key state GetKeyState reports follows the key and button messages as
// the thread retrieves them; a key's press also notes the window it went to.
void ApplyKeyMessageLocked(const MSG& msg);
// Whether `routed`, a key release from the input queue as the thread takes it
// now, belongs to a press that went to another window (or to none of the
// program's): a press that closed a question on its way down, or that the
// desktop gave another program. Such a release is no key of the window the
// focus has moved to; the thread drops it, its key state applied, unless
// its press still waits in the queue ahead of it.
bool IsStrayKeyReleaseLocked(const MSG& routed);
bool ActivatingForFocus();

// A window's own scroll bars (scroll_bars.cpp).
// Non-client room they take, added to the frame's.
void ScrollBarInsets(DWORD style, RECT& insets);
// HTVSCROLL / HTHSCROLL for a point on one of them, else HTNOWHERE.
LRESULT ScrollBarHitTestLocked(const Window& w, POINT screen);
void DrawScrollBars(HWND hwnd);
// WM_NCLBUTTONDOWN on a scroll bar: WM_HSCROLL / WM_VSCROLL until release.
void TrackScrollBar(HWND hwnd, int bar, POINT screen);

// Caret and text input (caret.cpp, text_input.cpp).
void CaretWindowDestroyed(HWND hwnd);
// After a WM_PAINT of the window: the caret goes back over what was painted.
void CaretWindowPainted(HWND hwnd, const RECT& painted);
void TextInputFocusChanged(HWND focus);
void TextInputCaretMoved(HWND hwnd, const RECT& client);
void TextInputWindowDestroyed(HWND hwnd);

// A per-thread hook run once, for the next window the thread creates, before
// the window receives its first message (the MFC layer attaches its objects).
using CreateWindowHook = void (*)(HWND hwnd, void* data);
void SetNextCreateWindowHook(CreateWindowHook hook, void* data);

std::u16string FoldCase(std::u16string_view text);

// Messages registered by name: the only ones a broadcast carries to other
// processes of the program.
inline bool IsRegisteredMessage(UINT msg) { return msg >= 0xC000 && msg <= 0xFFFF; }

// Cross-process broadcasts (cross_process.cpp).
bool BroadcastToOtherProcesses(UINT msg, WPARAM wParam, LPARAM lParam, bool send, UINT flags,
                               UINT timeoutMs, DWORD_PTR* result);
void EnsureBroadcastListener();

// Back end notifications (call without the lock).
void NotifyTopLevelCreated(HWND hwnd);
void NotifyTopLevelDestroyed(HWND hwnd);
void NotifyTopLevelShown(HWND hwnd, bool visible);
void NotifyTopLevelMoved(HWND hwnd, const RECT& rect);
void NotifyPresent(HWND hwnd);
void NotifyPaintPassEnded(HWND topLevel);
void NotifyPaintDrawn(HWND topLevel, bool passEnded);
void NotifyTopLevelChanged(HWND hwnd);

}  // namespace platform::user
