// Window creation and destruction, re-parenting and the window system's
// shared state and clock (classes are in window_classes.cpp, a window's
// data and text in window_data.cpp, the default procedure in
// default_window_proc.cpp, the tree look-ups in window_tree.cpp).
#include "platform/user/window.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/base/clock.h"
#include "platform/base/lasterror.h"
#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/screens.h"
#include "platform/user/scroll_bars.h"
#include "platform/user/timers.h"
#include "platform/user/user_internal.h"

namespace platform::user {

namespace {
// Keeps the window table behind one lock and runs windows through their life, on a clock that
// tests can freeze or push forward. Functions whose names end in Locked expect the caller to hold
// S().mu; the others here take it briefly, copy what they need and release it before calling a
// window procedure. CreateWindowExW enters the window in the table first and then sends its
// creation messages, so a procedure can already use the handle. DestroyWindow sends its messages
// while the tree is still whole, and FinishDestroy then removes the windows one by one, deepest
// first.
std::atomic<std::int64_t> g_clockOffset{0};
// While frozen, the clock stands at g_frozenNow and moves only by AdvanceClock,
// so a test sees timers and hover due exactly when it says, however slowly it runs.
std::atomic<bool> g_clockFrozen{false};
std::atomic<std::int64_t> g_frozenNow{0};

// The window system's clock before the tests' offset: the program's clock
// (clock.h).
std::int64_t ProgramClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::now().time_since_epoch()).count();
}

// One hook per thread, so a hook set on one thread is not used up by a window that another thread
// creates.
thread_local CreateWindowHook t_createHook = nullptr;
thread_local void* t_createHookData = nullptr;
}  // namespace

std::uint64_t NowMs() {
  if (g_clockFrozen.load(std::memory_order_acquire)) return static_cast<std::uint64_t>(g_frozenNow.load());
  return static_cast<std::uint64_t>(ProgramClockMs() + g_clockOffset.load(std::memory_order_relaxed));
}

// Converts a program clock reading the caller already took, which spares a second read; a frozen
// clock ignores realMs altogether.
std::uint64_t NowMsAt(std::uint64_t realMs) {
  // A scheduled clock is not the real one: it is read once more.
  if (platform::ClockIsScheduled()) return NowMs();
  if (g_clockFrozen.load(std::memory_order_acquire)) return static_cast<std::uint64_t>(g_frozenNow.load());
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(realMs) + g_clockOffset.load(std::memory_order_relaxed));
}

// With the program clock at 5000 and an offset of 200, freezing stands at 5200. After
// AdvanceClock(1000) it stands at 6200, and thawing at program time 5050 sets the offset to 1150,
// so NowMs goes on from 6200.
void FreezeClock(bool frozen) {
  if (frozen == g_clockFrozen.load()) return;
  if (frozen) {
    // The frozen time is stored before the flag, so a reader that sees the flag set also finds the
    // time that belongs to it.
    g_frozenNow = ProgramClockMs() + g_clockOffset.load();
    g_clockFrozen = true;
  } else {
    // Go on from where the frozen clock stood, so it never runs backwards.
    g_clockOffset = g_frozenNow.load() - ProgramClockMs();
    g_clockFrozen = false;
  }
}

void AdvanceClock(std::uint64_t ms) {
  if (g_clockFrozen.load())
    g_frozenNow.fetch_add(static_cast<std::int64_t>(ms));
  else
    g_clockOffset.fetch_add(static_cast<std::int64_t>(ms));
  std::vector<std::shared_ptr<Queue>> queues;
  {
    std::lock_guard lock(S().mu);
    for (auto& [tid, q] : S().queues) {
      // A thread asleep on its queue worked out its wait from the old time; waking it lets it look
      // at the clock again.
      q->wake.notify_all();
      queues.push_back(q);
    }
  }
  NotifyWaiters();
}

// The state is built on first use and never deleted, so it can still be used while other static
// objects are being destroyed. The desktop is in the window table but not in topLevels, and it has
// no class.
State& S() {
  static State* state = [] {
    auto* s = new State;
    auto desktop = std::make_shared<Window>();
    desktop->handle = reinterpret_cast<HWND>(s->nextHandle);
    s->nextHandle += 0x10;
    desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    desktop->created = true;
    s->desktop = desktop->handle;
    s->windows.emplace(desktop->handle, desktop);
    return s;
  }();
  return *state;
}

// Needs S().mu held. A window marked destroyed counts as absent, even if someone still holds a
// pointer to it.
std::shared_ptr<Window> FindLocked(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& s = S();
  auto it = s.windows.find(hwnd);
  if (it == s.windows.end() || it->second->destroyed) return nullptr;
  return it->second;
}

// The returned pointer keeps the Window's memory alive, but not the window: it may be destroyed as
// soon as the lock is released.
std::shared_ptr<Window> Get(HWND hwnd) {
  std::shared_ptr<Window> w;
  {
    std::lock_guard lock(S().mu);
    w = FindLocked(hwnd);
  }
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

bool IsOwnThread(const Window& w) { return w.threadId == CurrentThreadId(); }

// Folds only A to Z, so "EDIT" and "Edit" both give "edit", while letters outside ASCII stay as
// they are and must match exactly.
std::u16string FoldCase(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

// The hook serves one window only: CreateWindowExW clears it on this thread before calling it.
void SetNextCreateWindowHook(CreateWindowHook hook, void* data) {
  t_createHook = hook;
  t_createHookData = data;
}

// Calls the procedure directly on the current thread. A window that is gone gives 0, which a
// caller cannot tell from a procedure's own 0, so creation checks IsWindow afterwards.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc = nullptr;
  {
    std::lock_guard lock(S().mu);
    auto it = S().windows.find(hwnd);
    if (it == S().windows.end() || it->second->destroyed) return 0;
    // The procedure is copied out and called with the lock released, since it will usually call
    // window functions that take the lock themselves.
    proc = it->second->proc;
  }
  if (!proc) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

// Follows parents, not owners. An unknown handle gives null; a parent that can't be found ends the
// climb at the last window reached.
HWND TopLevelOfLocked(HWND hwnd) {
  auto w = FindLocked(hwnd);
  while (w && w->parent) {
    auto p = FindLocked(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->handle : nullptr;
}

namespace {

std::vector<HWND>& SiblingsLocked(Window& w) {
  if (w.parent) {
    auto p = FindLocked(w.parent);
    if (p) return p->children;
  }
  return S().topLevels;
}

// Picks the list from w.parent, so it must run before the parent field is changed.
void UnlinkLocked(Window& w) {
  auto& list = SiblingsLocked(w);
  std::erase(list, w.handle);
}

// Top-level windows go to the top of their band; children to the bottom, so
// that the first child created is GW_CHILD (dialog tab order).
void LinkLocked(Window& w) {
  // Message-only windows are found by handle but stand in no list, so walks over topLevels don't
  // meet them.
  if (w.messageOnly) return;
  if (w.parent) {
    auto p = FindLocked(w.parent);
    if (p) p->children.push_back(w.handle);
    return;
  }
  auto& list = S().topLevels;
  auto pos = list.begin();
  // With topmost T1 and T2 above A, a new plain window lands between T2 and A, while a new topmost
  // one goes before T1.
  if (!(w.exStyle & WS_EX_TOPMOST)) {
    while (pos != list.end()) {
      auto o = FindLocked(*pos);
      if (!o || !(o->exStyle & WS_EX_TOPMOST)) break;
      ++pos;
    }
  }
  list.insert(pos, w.handle);
}

// Tells only the direct parent, and only for a WS_CHILD window without WS_EX_NOPARENTNOTIFY. The
// parent is read under the lock and the message sent outside it.
LRESULT SendNotifyParent(HWND child, UINT event, WPARAM id) {
  HWND parent = nullptr;
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(child);
    if (!w || !(w->style & WS_CHILD) || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return 0;
    parent = w->parent;
  }
  if (parent)
    Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id), reinterpret_cast<LPARAM>(child));
  return 0;
}

void GetMinMaxDefaults(const Window& w, MINMAXINFO& mmi);

}  // namespace

// True for a sizing frame, or for an overlapped window, which is one with neither WS_POPUP nor
// WS_CHILD.
bool IsMinMaxWindow(DWORD style) {
  return (style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD));
}

// Only the first matching frame style sets the border, while the edge styles add to it: a 1 pixel
// WS_BORDER with WS_EX_CLIENTEDGE gives 3 on each side.
void FrameInsets(DWORD style, DWORD exStyle, RECT& insets) {
  int border = 0;
  if (style & WS_THICKFRAME)
    border = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    border = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    border = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) border += 2;
  if (exStyle & WS_EX_STATICEDGE) border += 1;
  insets = RECT{border, border, border, border};
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; either bit
  // alone gives a border but no title bar.
  if ((style & WS_CAPTION) == WS_CAPTION)
    insets.top += (exStyle & WS_EX_TOOLWINDOW) ? 16 : GetSystemMetrics(SM_CYCAPTION);
}

}  // namespace platform::user

using namespace platform::user;

// ---- creation ---------------------------------------------------------------

namespace platform::user {
namespace {

// A maximized window hangs its borders outside the area: with an area of 1920 by 1080 at 0,0 and a
// border of 8, the position is -8,-8 and the size 1936 by 1096. Captioned windows fill the work
// area, others the whole screen.
void GetMinMaxDefaults(const Window& w, MINMAXINFO& mmi) {
  RECT insets;
  FrameInsets(w.style, w.exStyle, insets);
  const int border = insets.left;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if ((w.style & WS_CAPTION) == WS_CAPTION) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  mmi.ptReserved = POINT{0, 0};
  mmi.ptMaxSize = POINT{area.right - area.left + 2 * border, area.bottom - area.top + 2 * border};
  mmi.ptMaxPosition = POINT{area.left - border, area.top - border};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
}

}  // namespace

// Sends WM_GETMINMAXINFO with the defaults filled in and returns the answer.
MINMAXINFO QueryMinMax(HWND hwnd) {
  // Stays all zero if the window is already gone, so the caller has to check IsWindow before using
  // the limits.
  MINMAXINFO mmi{};
  {
    std::lock_guard lock(S().mu);
    auto w = FindLocked(hwnd);
    if (w) GetMinMaxDefaults(*w, mmi);
  }
  Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

}  // namespace platform::user

// Any message sent from here may destroy the window, which is why IsWindow is asked again between
// the steps. The local shared pointer keeps the Window object valid through all of them, whatever
// happens to the handle.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parentArg, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  // Must come before the class look-up, or the first window of a built-in class would not find it.
  EnsureSystemClasses();
  // A thread whose queue is already gone (its exit handlers) can own no
  // windows: nothing would ever destroy them.
  if (!ThisQueue()) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return nullptr;
  }
  auto& s = S();
  auto w = std::make_shared<Window>();
  HWND parent = nullptr;
  HWND owner = nullptr;
  {
    std::lock_guard lock(s.mu);
    auto cls = FindClassLocked(className);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    // With WS_VISIBLE removed here, the show step at the end is skipped for a message-only window.
    if (parentArg == HWND_MESSAGE) {
      w->messageOnly = true;
      style &= ~static_cast<DWORD>(WS_CHILD | WS_VISIBLE);
    } else if (parentArg && parentArg != s.desktop) {
      auto p = FindLocked(parentArg);
      if (!p) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      // The same argument means two things: a WS_CHILD window gets it as parent, any other gets
      // the top-level window above it as owner.
      if (style & WS_CHILD)
        parent = parentArg;
      else
        owner = TopLevelOfLocked(parentArg);
    } else if ((style & WS_CHILD) && !w->messageOnly) {
      // Reached when a WS_CHILD window names no parent or names the desktop.
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    // A plain overlapped window always has a caption and clips its siblings.
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION | WS_CLIPSIBLINGS;
    w->handle = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 0x10;
    w->threadId = CurrentThreadId();
    w->cls = cls;
    w->proc = cls->proc;
    // The show bits are held back so that the window stays hidden during its creation messages;
    // the local style keeps them for the end.
    w->style = style & ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    // For a child window the menu argument carries its control id, not a menu.
    w->id = (style & WS_CHILD) ? reinterpret_cast<LONG_PTR>(menu) : 0;
    w->instance = instance;
    w->parent = parent;
    w->owner = owner;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);

    if (x == CW_USEDEFAULT) {
      if (!parent && !(style & WS_POPUP)) {
        static int cascade = 0;
        // A default x replaces y too. Successive windows start at 0, 26, 52 and so on up to 182,
        // then again at 0.
        x = y = 26 * (cascade++ % 8);
      } else {
        x = y = 0;
      }
    }
    if (width == CW_USEDEFAULT) {
      if (!parent && !(style & WS_POPUP)) {
        // A default width replaces the height as well: a 1920 by 1080 screen gives 1440 by 810.
        width = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
        height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
      } else {
        width = height = 0;
      }
    }
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    w->rect = RECT{x, y, x + width, y + height};
    // Until WM_NCCALCSIZE is answered, the client area is the whole window.
    w->client = RECT{0, 0, width, height};
    w->normalRect = w->rect;
    s.windows.emplace(w->handle, w);
    LinkLocked(*w);
    if (!parent) ResizeSurfaceLocked(*w);
  }
  const HWND hwnd = w->handle;
  if (auto hook = t_createHook) {
    // Cleared before the call, so a window created inside the hook does not run it again.
    t_createHook = nullptr;
    hook(hwnd, t_createHookData);
  }
  if (!parent && !w->messageOnly) NotifyTopLevelCreated(hwnd);

  // For a window that is not a child, the parent field carries the owner.
  CREATESTRUCTW cs{param, instance, menu, parent ? parent : owner, height, width, y, x,
                   static_cast<LONG>(style), windowName, className, exStyle};
  if (IsMinMaxWindow(style) && !w->messageOnly) {
    MINMAXINFO mmi = QueryMinMax(hwnd);
    if (IsWindow(hwnd)) {
      std::lock_guard lock(s.mu);
      // The maximum is applied first and the minimum after it, so the minimum wins if the two
      // conflict. The minimum binds only windows with a sizing frame.
      int cx = std::min<int>(width, mmi.ptMaxTrackSize.x);
      int cy = std::min<int>(height, mmi.ptMaxTrackSize.y);
      if (style & WS_THICKFRAME) {
        cx = std::max<int>(cx, mmi.ptMinTrackSize.x);
        cy = std::max<int>(cy, mmi.ptMinTrackSize.y);
      }
      if (cx != width || cy != height) {
        width = cx, height = cy;
        w->rect = RECT{x, y, x + width, y + height};
        w->normalRect = w->rect;
        w->client = RECT{0, 0, width, height};
        ResizeSurfaceLocked(*w);
        // Keeps WM_NCCREATE and WM_CREATE in step with the limited size.
        cs.cx = width, cs.cy = height;
      }
    }
  }
  if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (IsWindow(hwnd)) {
      CallProc(hwnd, WM_NCDESTROY, 0, 0);
      DestroyWindow(hwnd);
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  {
    std::lock_guard lock(s.mu);
    w->created = true;
  }
  {
    RECT r;
    {
      std::lock_guard lock(s.mu);
      r = w->rect;
    }
    RECT calc = r;
    CallProc(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
    std::lock_guard lock(s.mu);
    // Turns the answer into offsets from the window's corner: a window at 100,50,500,350 answered
    // with 108,81,492,342 gets the client area 8,31,392,292.
    w->client = RECT{calc.left - r.left, calc.top - r.top, calc.right - r.left, calc.bottom - r.top};
    if (w->client.right < w->client.left) w->client.right = w->client.left;
    if (w->client.bottom < w->client.top) w->client.bottom = w->client.top;
  }
  if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The window may have been destroyed inside WM_CREATE, whatever that message returned.
  if (!IsWindow(hwnd)) return nullptr;
  {
    RECT client, r;
    {
      std::lock_guard lock(s.mu);
      client = w->client;
      r = w->rect;
    }
    CallProc(hwnd, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(client.right - client.left, client.bottom - client.top));
    CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(r.left + client.left, r.top + client.top));
  }
  if (parent) SendNotifyParent(hwnd, WM_CREATE, static_cast<WPARAM>(reinterpret_cast<UINT_PTR>(menu)));
  if (!IsWindow(hwnd)) return nullptr;
  if (style & WS_VISIBLE) {
    int cmd = SW_SHOW;
    // If both bits are set, minimized wins over maximized.
    if (style & WS_MINIMIZE)
      cmd = SW_SHOWMINIMIZED;
    else if (style & WS_MAXIMIZE)
      cmd = SW_SHOWMAXIMIZED;
    ShowWindow(hwnd, cmd);
  } else if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    std::lock_guard lock(s.mu);
    w->style |= style & (WS_MINIMIZE | WS_MAXIMIZE);
  }
  if (!IsWindow(hwnd)) return nullptr;
  return hwnd;
}

// ---- destruction ------------------------------------------------------------

namespace {

// Lists a window before its children: A with children B and D, where B holds C, gives A, B, C, D.
// Read backwards, every child comes before its parent.
void CollectSubtreeLocked(HWND hwnd, std::vector<HWND>& preorder) {
  auto w = FindLocked(hwnd);
  if (!w) return;
  preorder.push_back(hwnd);
  for (HWND c : w->children) CollectSubtreeLocked(c, preorder);
}

// Removes the window and everything below it from the tables. Called once
// WM_NCDESTROY has been sent.
void FinishDestroy(HWND hwnd) {
  // Keeps the Window alive past its removal from the table, so the drawing slot can be cleaned up
  // after the lock is released.
  std::vector<std::shared_ptr<Window>> gone;
  std::shared_ptr<Queue> queue;
  {
    auto& s = S();
    std::lock_guard lock(s.mu);
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end()) return;
    auto w = it->second;
    UnlinkLocked(*w);
    // Code that still holds a pointer to this window can tell from the flag that it is gone.
    w->destroyed = true;
    SyncPaintListLocked(*w);
    queue = QueueOfLocked(w->threadId);
    if (queue) {
      KillWindowTimersLocked(*queue, hwnd);
      // Keys and characters belong to the focus when they are taken, not to
      // the window that had it when they arrived: they stay, for the window
      // the focus goes to (or to be dropped with their key state applied).
      auto purge = [hwnd](std::deque<QueuedMessage>& d) {
        std::erase_if(d, [hwnd](const QueuedMessage& m) {
          return m.msg.hwnd == hwnd && m.route.kind != InputRoute::Kind::Focus;
        });
      };
      purge(queue->posted);
      purge(queue->input);
    }
    if (s.active == hwnd) s.active = nullptr;
    if (s.focus == hwnd) s.focus = nullptr;
    if (s.capture == hwnd) s.capture = nullptr;
    // Owned windows of other threads are not destroyed along with their owner, so they must not
    // keep its handle.
    for (auto& [h, o] : s.windows)
      if (o->owner == hwnd) o->owner = nullptr;
    gone.push_back(w);
    s.windows.erase(it);
  }
  InputWindowDestroyed(hwnd);
  CaretWindowDestroyed(hwnd);
  TextInputWindowDestroyed(hwnd);
  for (auto& w : gone) {
    if (w->drawingSlot) {
      RunDrawingSlotCleanup(w->handle, w->drawingSlot);
      w->drawingSlot = nullptr;
    }
  }
}

}  // namespace

// Only the thread that created a window may destroy it, and the desktop is refused.
BOOL DestroyWindow(HWND hwnd) {
  auto& s = S();
  bool isChild = false;
  bool wasVisible = false;
  std::vector<HWND> owned;
  {
    std::lock_guard lock(s.mu);
    auto w = FindLocked(hwnd);
    if (!w || hwnd == s.desktop) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (!IsOwnThread(*w)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A procedure that calls DestroyWindow again from its own WM_DESTROY gets TRUE, and the outer
    // call finishes the work.
    if (w->destroying) return TRUE;
    w->destroying = true;
    isChild = w->parent != nullptr;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    // The handles are collected first, because destroying each owned window changes topLevels.
    for (HWND t : s.topLevels) {
      auto o = FindLocked(t);
      if (o && o->owner == hwnd && o->threadId == w->threadId) owned.push_back(t);
    }
  }
  if (isChild) SendNotifyParent(hwnd, WM_DESTROY, static_cast<WPARAM>(GetDlgCtrlID(hwnd)));
  if (wasVisible) {
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
  if (!isChild) {
    bool wasActive;
    {
      std::lock_guard lock(s.mu);
      wasActive = s.active == hwnd;
    }
    if (wasActive) ActivateNextAfter(hwnd);
  }
  for (HWND o : owned) DestroyWindow(o);
  ReleaseFocusAndCaptureOf(hwnd);

  std::vector<HWND> subtree;
  {
    std::lock_guard lock(s.mu);
    // Collected only now, since the messages sent above may have changed the tree.
    CollectSubtreeLocked(hwnd, subtree);
    for (HWND h : subtree) {
      auto w = FindLocked(h);
      if (w) w->destroying = true;
    }
  }
  // WM_DESTROY goes from the top down while all the windows still exist; WM_NCDESTROY then goes
  // from the bottom up, each window being removed right after its own.
  for (HWND h : subtree) CallProc(h, WM_DESTROY, 0, 0);
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    CallProc(*it, WM_NCDESTROY, 0, 0);
    FinishDestroy(*it);
  }
  if (!isChild) NotifyTopLevelDestroyed(hwnd);
  return TRUE;
}

// shownEpoch moves only when WS_VISIBLE flips, so a change of visibility has to come through here
// to be counted.
void platform::user::SetStyleLocked(Window& w, DWORD style) {
  if ((w.style ^ style) & WS_VISIBLE) ++S().shownEpoch;
  w.style = style;
}

BOOL IsWindow(HWND hwnd) {
  std::lock_guard lock(S().mu);
  return FindLocked(hwnd) ? TRUE : FALSE;
}

// ---- tree -------------------------------------------------------------------

HWND SetParent(HWND child, HWND newParent) {
  // Moves the window in the tree only; its style bits, WS_CHILD among them, stay as they were.
  auto& s = S();
  HWND old = nullptr;
  {
    std::lock_guard lock(s.mu);
    auto w = FindLocked(child);
    if (!w || child == s.desktop) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (newParent == s.desktop) newParent = nullptr;
    std::shared_ptr<Window> p;
    if (newParent) {
      p = FindLocked(newParent);
      if (!p) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
      // Climbs from the new parent to its top. Meeting the child on the way, or at the start,
      // would make a loop in the tree.
      for (auto a = p; a; a = a->parent ? FindLocked(a->parent) : nullptr) {
        if (a->handle == child) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return nullptr;
        }
      }
    }
    // A top-level window reports the desktop as its old parent, which leaves null to mean failure.
    old = w->parent ? w->parent : s.desktop;
    // Has to precede the new parent value, or the handle would be removed from the wrong list.
    UnlinkLocked(*w);
    w->parent = newParent;
    ++s.shownEpoch;
    if (newParent) {
      // The moved window goes to the front of the children, unlike a newly created one, which goes
      // to the back.
      p->children.insert(p->children.begin(), child);
    } else {
      s.topLevels.insert(s.topLevels.begin(), child);
      // A window that becomes top-level needs a surface of its own size.
      ResizeSurfaceLocked(*w);
    }
  }
  return old;
}
