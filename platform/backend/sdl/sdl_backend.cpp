#include "platform/backend/sdl/sdl_backend.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/backend/compositor.h"
#include "platform/backend/sdl/sdl_cursor.h"
#include "platform/backend/sdl/sdl_display.h"
#include "platform/backend/sdl/sdl_typed_input.h"
#include "platform/base/lasterror.h"
#include "platform/base/utf.h"
#include "platform/gdi/dc_internal.h"
#include "platform/user/backend.h"
#include "platform/user/clipboard_bridge.h"
#include "platform/user/input.h"
#include "platform/user/input_injection.h"
#include "platform/user/user.h"
#include "platform/user/window_composition.h"

namespace platform::sdl {

namespace {

// How often the back end looks at the window system when nobody woke it, so
// changes that come without a notification (layering, regions, titles,
// z-order) still show.
constexpr int kPollMs = 50;
// While text input is on (an input method may answer over its own channel)
// or without the display connection to wait on (a desktop other than X11),
// the SDL thread looks for input this often.
constexpr int kInputPollMs = 10;
// Input older than this is taken as this old: a clock that jumped is no
// reason to date an event further back.
constexpr Uint32 kMaxInputAgeMs = 60000;

// How an SDL window is shown: unmapped, mapped, or iconified (by the window
// manager, so that its taskbar can give it back).
enum class Shown { Hidden, Normal, Iconic };

struct SdlWindow {
  SDL_Window* window = nullptr;
  Uint32 id = 0;
  RECT rect{0, 0, 0, 0};  // last placement given to SDL (kept while iconic)
  Shown shown = Shown::Hidden;
  // A state the back end asked the program to take (the window manager
  // iconified or restored the window, or could not iconify it): SDL keeps
  // the window as it is until the program's window is in that state.
  std::optional<Shown> awaiting;
  bool topmost = false;
  bool toolWindow = false;  // made with SDL_WINDOW_SKIP_TASKBAR
  std::u16string title;
  std::uint64_t counter = ~std::uint64_t{0};
};

class SdlBackend final : public WindowBackend, public ClipboardBridge {
 public:
  SdlBackend() = default;

  // Starts the SDL thread; false (and nothing left running) when SDL cannot
  // open the display.
  bool Start() {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) return false;
    std::promise<bool> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] { Run(ready); });
    if (!started.get()) {
      thread_.join();
      ::close(wakeFd_);
      wakeFd_ = -1;
      return false;
    }
    return true;
  }

  const char* Name() const override { return "sdl"; }

  std::vector<MonitorDesc> Monitors() const override {
    std::lock_guard lock(mu_);
    return monitors_;
  }

  void TopLevelCreated(HWND) override { Wake(); }
  void TopLevelDestroyed(HWND) override { Wake(); }
  void TopLevelShown(HWND, bool) override { Wake(); }
  void TopLevelMoved(HWND, const RECT&) override { Wake(); }
  void Present(HWND) override { Wake(); }
  void TextInputChanged(HWND focus, bool wanted, const RECT& caret) override {
    {
      std::lock_guard lock(mu_);
      textInputFocus_ = focus;
      textInputWanted_ = wanted;
      textInputCaret_ = caret;
      textInputChanged_ = true;
    }
    Wake();
  }
  // Whether SDL's text input is on, as the SDL thread last set it.
  bool TextInputActive() {
    bool on = false;
    RunOnSdlThread([&] { on = SDL_IsTextInputActive(); });
    return on;
  }
  void CursorChanged(HCURSOR cursor) override {
    // A cursor made from a picture is copied here, on the thread that owns
    // it: it may be destroyed before the SDL thread gets to it.
    ColorCursor color;
    const DWORD lastError = GetLastError();
    const bool isColor =
        cursor && platform::gdi::CopyIconImage(cursor, color.pixels, color.width, color.height, color.hotX, color.hotY);
    SetLastError(lastError);
    {
      std::lock_guard lock(mu_);
      cursor_ = cursor;
      cursorColor_ = isColor ? std::make_shared<ColorCursor>(std::move(color)) : nullptr;
      cursorChanged_ = true;
    }
    Wake();
  }

  std::uint32_t WindowIdOf(HWND hwnd) {
    if (!Flush()) return 0;
    std::lock_guard lock(mu_);
    auto it = ids_.find(hwnd);
    return it == ids_.end() ? 0 : it->second;
  }

  // The desktop clipboard is reached on the SDL thread only.
  bool GetText(std::u16string& out) override {
    bool ok = false;
    RunOnSdlThread([&] {
      if (!SDL_HasClipboardText()) return;
      char* text = SDL_GetClipboardText();
      if (text) ok = TryUtf8ToUtf16(text, out);
      SDL_free(text);
    });
    return ok;
  }
  void SetText(const std::u16string& text) override {
    const std::string utf8 = Utf16ToUtf8(text);
    RunOnSdlThread([&] { SDL_SetClipboardText(utf8.c_str()); });
  }

  bool Flush() {
    std::unique_lock lock(mu_);
    if (stopped_) return false;
    const std::uint64_t want = ++requested_;
    lock.unlock();
    Wake(true);
    return WaitServingSends([&] { return done_ >= want || stopped_; }, std::chrono::seconds(5)) && !Stopped();
  }

  void Stop() {
    {
      std::lock_guard lock(mu_);
      if (stopped_ || !thread_.joinable()) return;
      stopRequested_ = true;
    }
    Wake(true);
    // A bounded stop: a thread stuck in a send to a window whose thread is
    // gone is left behind rather than holding up the exit. No messages are
    // served here: this runs during exit, after the thread's queue is gone.
    std::unique_lock lock(mu_);
    const bool ended = doneCv_.wait_for(lock, std::chrono::seconds(2), [&] { return stopped_; });
    lock.unlock();
    // The wake descriptor stays open: a thread that ends during exit may
    // still notify, and the number must not be handed out again meanwhile.
    if (ended) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }

 private:
  // Runs `task` on the SDL thread and waits for it (bounded); false when it
  // did not run.
  bool RunOnSdlThread(const std::function<void()>& task) {
    struct State {
      bool done = false;
      bool cancelled = false;
    };
    auto state = std::make_shared<State>();
    {
      std::lock_guard lock(mu_);
      if (stopped_) return false;
      // Runs under mu_ (see RunTasks), so `cancelled` and `done` need no more.
      tasks_.push_back([task, state] {
        if (state->cancelled) return;
        task();
        state->done = true;
      });
    }
    Wake(true);
    WaitServingSends([&] { return state->done || stopped_; }, std::chrono::seconds(5));
    std::lock_guard lock(mu_);
    // A task that has not run by now never will: it refers to our frame.
    state->cancelled = true;
    return state->done;
  }

  void RunTasks() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(mu_);
      tasks.swap(tasks_);
    }
    for (auto& t : tasks) {
      // The flag a waiter reads is set under the lock.
      std::lock_guard lock(mu_);
      t();
    }
  }

  bool Stopped() const {
    std::lock_guard lock(mu_);
    return stopped_;
  }

  // Waits for the SDL thread while serving the messages other threads send to
  // this one: feeding input in sends to the windows (WM_NCHITTEST, ...), so
  // the SDL thread may be waiting for this very thread.
  template <typename Pred>
  bool WaitServingSends(Pred done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      {
        std::unique_lock lock(mu_);
        if (doneCv_.wait_for(lock, std::chrono::milliseconds(2), done)) return true;
      }
      if (std::chrono::steady_clock::now() >= end) return false;
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
  }

  // Wakes the SDL thread without calling SDL from this thread: SDL would
  // answer an event pushed from another thread with a message to one of its
  // windows, which the SDL thread may be destroying at that moment, and the
  // display's error for it ends the process.
  void Wake(bool force = false) {
    if (!running_) return;
    if (!force && wakePending_.exchange(true)) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
  }

  // SDL thread: waits until a wake, input from the display or `limitMs`.
  void WaitForWork(int limitMs) {
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {displayFd_, POLLIN, 0}};
    const bool display = displayFd_ >= 0;
    if (!display || SDL_IsTextInputActive()) limitMs = std::min(limitMs, kInputPollMs);
    ::poll(fds, display ? 2 : 1, limitMs);
    std::uint64_t count = 0;
    if (::read(wakeFd_, &count, sizeof count) > 0) wakePending_ = false;
  }

  static int FilterEvent(void* self, SDL_Event* e) { return static_cast<SdlBackend*>(self)->Filter(*e); }

  // SDL's event filter, run by the thread that adds an event. On the SDL
  // thread the display's time of each pointer and key event comes in a
  // system event just before SDL's own event for it; a button event gets that
  // time (as SDL ticks) in place of the moment SDL read it, which is late when
  // this thread was held up by a busy window.
  int Filter(SDL_Event& e) {
    if (std::this_thread::get_id() != sdlThread_) return 1;
    if (e.type == SDL_SYSWMEVENT) {
      std::uint32_t server = 0;
      inputTimeKnown_ = DisplayInputTime(e, server);
      if (inputTimeKnown_) {
        // The smallest distance seen between the two clocks has the least
        // delay in it.
        const Uint32 offset = SDL_GetTicks() - server;
        if (!clockKnown_ || static_cast<Sint32>(offset - clockOffset_) < 0) clockOffset_ = offset;
        clockKnown_ = true;
        inputServerMs_ = server;
      }
      return 0;
    }
    if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && inputTimeKnown_) {
      e.button.timestamp = inputServerMs_ + clockOffset_;
      inputTimeKnown_ = false;
    }
    return 1;
  }

  // How long ago an event SDL stamped at `ticks` happened.
  static DWORD AgeOf(Uint32 ticks) {
    const auto age = static_cast<Sint32>(SDL_GetTicks() - ticks);
    return age <= 0 ? 0 : std::min<Uint32>(static_cast<Uint32>(age), kMaxInputAgeMs);
  }

  // SDL thread: the display connection's descriptor, read from the first
  // window made.
  void FindDisplayFd(SDL_Window* window) {
    if (displayFd_ < 0) displayFd_ = DisplayConnectionFd(window);
  }

  // ---- the SDL thread -------------------------------------------------------

  void Run(std::promise<bool>& ready) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Window surfaces straight through the X server, not through GL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Compositions longer than SDL_TEXTEDITING's 32 bytes come whole.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "sdl back end: %s\n", SDL_GetError());
      ready.set_value(false);
      return;
    }
    sdlThread_ = std::this_thread::get_id();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_SetEventFilter(FilterEvent, this);
    running_ = true;
    ReadMonitors();
    // Off until a focus window asks for characters.
    SDL_StopTextInput();
    ready.set_value(true);

    bool stop = false;
    while (!stop) {
      std::uint64_t serving;
      {
        std::lock_guard lock(mu_);
        serving = requested_;
      }
      SDL_Event e;
      while (SDL_PollEvent(&e)) Handle(e);
      RunTasks();
      Sync();
      ApplyTextInput();
      {
        std::lock_guard lock(mu_);
        done_ = std::max(done_, serving);
        stop = stopRequested_;
      }
      doneCv_.notify_all();
      // Requests that came in during this round get one more round at once.
      bool again;
      {
        std::lock_guard lock(mu_);
        again = requested_ > done_;
      }
      if (!stop && !again) WaitForWork(kPollMs);
    }
    running_ = false;
    SDL_SetEventFilter(nullptr, nullptr);
    for (auto& [hwnd, w] : windows_) SDL_DestroyWindow(w.window);
    windows_.clear();
    for (auto& [id, c] : cursors_) SDL_FreeCursor(c);
    cursors_.clear();
    if (colorCursor_) SDL_FreeCursor(colorCursor_);
    colorCursor_ = nullptr;
    SDL_Quit();
    {
      std::lock_guard lock(mu_);
      stopped_ = true;
      ids_.clear();
    }
    doneCv_.notify_all();
  }

  void ReadMonitors() {
    std::vector<MonitorDesc> list;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
      SDL_Rect b, u;
      if (SDL_GetDisplayBounds(i, &b) != 0) continue;
      if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
      MonitorDesc m;
      m.monitor = RECT{b.x, b.y, b.x + b.w, b.y + b.h};
      m.work = RECT{u.x, u.y, u.x + u.w, u.y + u.h};
      float hdpi = 0;
      // X servers often report nonsense (Xvfb: about 96 or 0); keep 96 then.
      if (SDL_GetDisplayDPI(i, nullptr, &hdpi, nullptr) == 0 && hdpi >= 72 && hdpi <= 480)
        m.dpi = static_cast<UINT>(hdpi + 0.5f);
      list.push_back(m);
    }
    if (list.empty()) list.push_back(MonitorDesc{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}, 96});
    std::lock_guard lock(mu_);
    monitors_ = std::move(list);
  }

  HWND HwndOf(Uint32 id) const {
    for (const auto& [hwnd, w] : windows_)
      if (w.id == id) return hwnd;
    return nullptr;
  }

  // Screen point of a point in an SDL window.
  POINT ToScreen(Uint32 id, int x, int y) const {
    for (const auto& [hwnd, w] : windows_) {
      if (w.id != id) continue;
      int wx = 0, wy = 0;
      SDL_GetWindowPosition(w.window, &wx, &wy);
      return POINT{wx + x, wy + y};
    }
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    return POINT{gx, gy};
  }

  static POINT GlobalMouse() {
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    return POINT{gx, gy};
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEMOTION: {
        // While a button is held the window may be moving under the pointer
        // (a drag by its caption): the pointer's own screen position is the
        // one that stays right.
        const POINT p = e.motion.state ? GlobalMouse() : ToScreen(e.motion.windowID, e.motion.x, e.motion.y);
        InjectMouseMove(p);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        MouseButton button;
        switch (e.button.button) {
          case SDL_BUTTON_LEFT: button = MouseButton::Left; break;
          case SDL_BUTTON_RIGHT: button = MouseButton::Right; break;
          case SDL_BUTTON_MIDDLE: button = MouseButton::Middle; break;
          default: return;
        }
        InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN, ToScreen(e.button.windowID, e.button.x, e.button.y),
                          AgeOf(e.button.timestamp));
        break;
      }
      case SDL_MOUSEWHEEL: {
        const int sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        const POINT p = ToScreen(e.wheel.windowID, e.wheel.mouseX, e.wheel.mouseY);
        if (e.wheel.y) InjectMouseWheel(p, sign * e.wheel.y * WHEEL_DELTA, false);
        if (e.wheel.x) InjectMouseWheel(p, sign * e.wheel.x * WHEEL_DELTA, true);
        break;
      }
      case SDL_WINDOWEVENT:
        HandleWindowEvent(e.window);
        break;
      case SDL_DISPLAYEVENT:
        ReadMonitors();
        break;
      default: typed_.Handle(e); break;
    }
  }

  // Text input follows the focus window's wish (see TextInputChanged); the
  // candidate list opens at its caret, given relative to the SDL window.
  void ApplyTextInput() {
    bool wanted;
    HWND focus;
    RECT caret;
    {
      std::lock_guard lock(mu_);
      if (!textInputChanged_) return;
      textInputChanged_ = false;
      wanted = textInputWanted_;
      focus = textInputFocus_;
      caret = textInputCaret_;
    }
    if (!wanted) {
      if (SDL_IsTextInputActive()) SDL_StopTextInput();
      typed_.TextInputStopped();
      return;
    }
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    if (caret.right <= caret.left && caret.bottom <= caret.top) return;
    HWND top = GetAncestor(focus, GA_ROOT);
    auto it = windows_.find(top);
    const POINT origin = it == windows_.end() ? POINT{0, 0} : POINT{it->second.rect.left, it->second.rect.top};
    SDL_Rect r{caret.left - origin.x, caret.top - origin.y, std::max<LONG>(1, caret.right - caret.left),
               std::max<LONG>(1, caret.bottom - caret.top)};
    SDL_SetTextInputRect(&r);
  }

  void HandleWindowEvent(const SDL_WindowEvent& e) {
    HWND hwnd = HwndOf(e.windowID);
    if (!hwnd) return;
    switch (e.event) {
      case SDL_WINDOWEVENT_CLOSE:
        // A window disabled for its modal dialog does not close: the dialog
        // comes to the front instead.
        if (IsWindowEnabled(hwnd)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
        else SetForegroundWindow(GetWindow(hwnd, GW_ENABLEDPOPUP));
        break;
      case SDL_WINDOWEVENT_LEAVE:
        // The pointer went to another program's window or the desktop: a
        // move there lets the window system send WM_MOUSELEAVE.
        InjectMouseMove(GlobalMouse());
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Focus that follows our own showing or raising is no request to
        // activate: by the time it arrives the program may have activated
        // another window, which must stay in front.
        // A disabled window hands activation to its modal dialog.
        if (!TakeFocusEcho(hwnd) && IsWindowVisible(hwnd)) {
          const HWND target = IsWindowEnabled(hwnd) ? hwnd : GetWindow(hwnd, GW_ENABLEDPOPUP);
          if (GetForegroundWindow() != target) SetForegroundWindow(target);
        }
        break;
      case SDL_WINDOWEVENT_MINIMIZED: {
        auto it = windows_.find(hwnd);
        if (it == windows_.end() || it->second.shown == Shown::Hidden) break;
        it->second.shown = Shown::Iconic;
        if (!IsIconic(hwnd)) {
          it->second.awaiting = Shown::Iconic;
          PostMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        }
        break;
      }
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED: {
        // The window manager gave an iconic window back (its taskbar): the
        // program restores it too.
        auto it = windows_.find(hwnd);
        if (it == windows_.end() || it->second.shown != Shown::Iconic) break;
        if (!(SDL_GetWindowFlags(it->second.window) & SDL_WINDOW_SHOWN)) break;
        it->second.shown = Shown::Normal;
        it->second.awaiting.reset();
        ExpectFocusEcho(hwnd);
        if (IsIconic(hwnd)) {
          it->second.awaiting = Shown::Normal;
          PostMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        }
        break;
      }
      case SDL_WINDOWEVENT_MOVED: {
        // Placement the window manager chose (ours comes back unchanged).
        auto it = windows_.find(hwnd);
        if (it == windows_.end() || it->second.shown == Shown::Iconic) break;
        RECT& r = it->second.rect;
        if (e.data1 == r.left && e.data2 == r.top) break;
        const int cx = r.right - r.left, cy = r.bottom - r.top;
        r = RECT{e.data1, e.data2, e.data1 + cx, e.data2 + cy};
        SetWindowPos(hwnd, nullptr, e.data1, e.data2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        break;
      }
      case SDL_WINDOWEVENT_EXPOSED: {
        auto it = windows_.find(hwnd);
        if (it != windows_.end() && it->second.shown == Shown::Normal) SDL_UpdateWindowSurface(it->second.window);
        break;
      }
      default: break;
    }
  }

  // Brings the SDL windows in line with the window system and shows what
  // changed.
  void Sync() {
    HCURSOR cursor = nullptr;
    std::shared_ptr<ColorCursor> color;
    bool cursorChanged = false;
    {
      std::lock_guard lock(mu_);
      std::swap(cursorChanged, cursorChanged_);
      cursor = cursor_;
      color = cursorColor_;
    }
    if (cursorChanged) ApplyCursor(cursor, color.get());

    std::vector<TopLevelSnapshot> tops = SnapshotTopLevels(false);
    bool changed = false;

    // Windows that are gone.
    for (auto it = windows_.begin(); it != windows_.end();) {
      const bool alive = std::any_of(tops.begin(), tops.end(), [&](const auto& t) { return t.hwnd == it->first; });
      if (alive) {
        ++it;
        continue;
      }
      SDL_DestroyWindow(it->second.window);
      std::erase(focusEchoes_, it->first);
      it = windows_.erase(it);
      changed = true;
    }

    std::vector<HWND> order;  // on screen, topmost first
    for (const TopLevelSnapshot& t : tops) {
      auto it = windows_.find(t.hwnd);
      if (it == windows_.end()) {
        SdlWindow made;
        if (!Make(t, made)) continue;
        it = windows_.emplace(t.hwnd, made).first;
        changed = true;
      }
      if (((t.exStyle & WS_EX_TOOLWINDOW) != 0) != it->second.toolWindow) {
        // Whether the taskbar lists a window is fixed when SDL makes it: a
        // window that became a tool window or an application window again
        // is made anew.
        SdlWindow made;
        if (Make(t, made)) {
          SDL_DestroyWindow(it->second.window);
          std::erase(focusEchoes_, t.hwnd);
          it->second = made;
          changed = true;
        }
      }
      SdlWindow& w = it->second;
      const bool hasArea = t.rect.right > t.rect.left && t.rect.bottom > t.rect.top;
      const Shown want = !t.visible || !hasArea ? Shown::Hidden : t.minimized ? Shown::Iconic : Shown::Normal;
      const bool onScreen = want == Shown::Normal;
      // An iconic window keeps its place on the desktop: the window system's
      // parking place for minimised windows is not one.
      if (want != Shown::Iconic && !SameRect(w.rect, t.rect)) {
        const int cx = std::max<LONG>(1, t.rect.right - t.rect.left);
        const int cy = std::max<LONG>(1, t.rect.bottom - t.rect.top);
        if (w.rect.right - w.rect.left != cx || w.rect.bottom - w.rect.top != cy) SDL_SetWindowSize(w.window, cx, cy);
        SDL_SetWindowPosition(w.window, t.rect.left, t.rect.top);
        w.rect = t.rect;
        changed = true;
      }
      if (w.title != t.title) {
        std::string utf8 = Utf16ToUtf8(t.title);
        SDL_SetWindowTitle(w.window, utf8.c_str());
        w.title = t.title;
      }
      const bool topmost = (t.exStyle & WS_EX_TOPMOST) != 0;
      if (topmost != w.topmost) {
        SDL_SetWindowAlwaysOnTop(w.window, topmost ? SDL_TRUE : SDL_FALSE);
        w.topmost = topmost;
      }
      if (w.awaiting && *w.awaiting == want) w.awaiting.reset();
      if (!w.awaiting && want != w.shown) {
        Show(t.hwnd, w, want);
        changed = true;
      }
      if (w.counter != t.changeCounter) {
        w.counter = t.changeCounter;
        changed = true;
      }
      if (onScreen) order.push_back(t.hwnd);
    }

    if (order != stacking_) {
      // Bottom to top, so each raise ends above the ones before it.
      // A window manager may answer each raise with the input focus.
      for (auto it = order.rbegin(); it != order.rend(); ++it) {
        ExpectFocusEcho(*it);
        SDL_RaiseWindow(windows_[*it].window);
      }
      stacking_ = order;
      changed = true;
    }

    {
      std::lock_guard lock(mu_);
      ids_.clear();
      for (const auto& [hwnd, w] : windows_) ids_[hwnd] = w.id;
    }
    if (changed) PresentAll();
  }

  // Hidden windows are unmapped; minimised ones are iconified, so that the
  // desktop's taskbar lists them and gives them back (then SDL reports them
  // shown and restored, see HandleWindowEvent). Without a window manager
  // nothing can iconify a window: it stays on screen and the program is told
  // it was restored, rather than leaving a window it cannot reach.
  void Show(HWND hwnd, SdlWindow& w, Shown want) {
    const Shown was = w.shown;
    w.shown = want;
    switch (want) {
      case Shown::Hidden: SDL_HideWindow(w.window); return;
      case Shown::Normal:
        // Without a window manager SDL gives a shown window the input focus.
        ExpectFocusEcho(hwnd);
        if (was == Shown::Iconic && (SDL_GetWindowFlags(w.window) & SDL_WINDOW_MINIMIZED)) SDL_RestoreWindow(w.window);
        SDL_ShowWindow(w.window);
        return;
      case Shown::Iconic:
        if (was == Shown::Hidden) {
          ExpectFocusEcho(hwnd);
          SDL_ShowWindow(w.window);
        }
        if (WindowManagerRuns(w.window)) {
          SDL_MinimizeWindow(w.window);
        } else {
          w.shown = Shown::Normal;
          w.awaiting = Shown::Normal;
          PostMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        }
        return;
    }
  }

  // Focus changes our own calls may cause arrive later, in the order of the
  // calls (X delivers events in request order), however late the SDL thread
  // gets to them. A focus gain for a window in the list is such an echo; the
  // entries before it will not come any more.
  void ExpectFocusEcho(HWND hwnd) {
    std::erase(focusEchoes_, hwnd);
    focusEchoes_.push_back(hwnd);
    // Calls the window manager answered without a focus change leave entries
    // behind; keep the list short.
    if (focusEchoes_.size() > 64) focusEchoes_.pop_front();
  }
  bool TakeFocusEcho(HWND hwnd) {
    auto it = std::find(focusEchoes_.begin(), focusEchoes_.end(), hwnd);
    if (it == focusEchoes_.end()) return false;
    focusEchoes_.erase(focusEchoes_.begin(), it + 1);
    return true;
  }

  bool Make(const TopLevelSnapshot& t, SdlWindow& out) {
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (t.exStyle & WS_EX_TOOLWINDOW) flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (t.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    const int cx = std::max<LONG>(1, t.rect.right - t.rect.left);
    const int cy = std::max<LONG>(1, t.rect.bottom - t.rect.top);
    const std::string title = Utf16ToUtf8(t.title);
    SDL_Window* window = SDL_CreateWindow(title.c_str(), t.rect.left, t.rect.top, cx, cy, flags);
    if (!window) {
      std::fprintf(stderr, "sdl back end: cannot make a window: %s\n", SDL_GetError());
      return false;
    }
    FindDisplayFd(window);
    out.window = window;
    out.id = SDL_GetWindowID(window);
    out.rect = t.rect;
    out.title = t.title;
    out.topmost = (t.exStyle & WS_EX_TOPMOST) != 0;
    out.toolWindow = (t.exStyle & WS_EX_TOOLWINDOW) != 0;
    return true;
  }

  // Every shown window gets the picture of its rectangle: itself over the
  // program's windows under it, over the desktop colour. It is composed
  // straight from the windows' surfaces into the SDL surface (a window-sized
  // copy of every window and a picture per present otherwise); only a
  // display whose pixels are not 32-bit RGB takes a picture to convert.
  void PresentAll() {
    std::vector<TopLevelSnapshot> tops = SnapshotTopLevels(false);
    for (size_t i = 0; i < tops.size(); ++i) {
      auto it = windows_.find(tops[i].hwnd);
      if (it == windows_.end() || it->second.shown != Shown::Normal || !tops[i].OnScreen()) continue;
      const RECT& area = tops[i].rect;
      const int width = area.right - area.left, height = area.bottom - area.top;
      if (width <= 0 || height <= 0) continue;
      SDL_Surface* surface = SDL_GetWindowSurface(it->second.window);
      if (!surface) continue;
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) continue;
      const Uint32 format = surface->format->format;
      if ((format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) && surface->w == width &&
          surface->h == height) {
        const ComposeTarget target{static_cast<std::uint32_t*>(surface->pixels), width, height, surface->pitch};
        WithLiveSurfaces(tops, [&] { ComposeWindowsInto(tops, area, kDesktopBackground, i, target); });
      } else {
        converted_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        const ComposeTarget target{converted_.data(), width, height, width * 4};
        WithLiveSurfaces(tops, [&] { ComposeWindowsInto(tops, area, kDesktopBackground, i, target); });
        const int cx = std::min(width, surface->w), cy = std::min(height, surface->h);
        SDL_ConvertPixels(cx, cy, SDL_PIXELFORMAT_ARGB8888, converted_.data(), width * 4, format, surface->pixels,
                          surface->pitch);
      }
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
      SDL_UpdateWindowSurface(it->second.window);
    }
  }

  void ApplyCursor(HCURSOR cursor, const ColorCursor* color) {
    if (!cursor) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_Cursor* shown = color ? CreateColorCursor(*color) : nullptr;
    if (!shown) {
      const auto id = static_cast<SDL_SystemCursor>(SystemCursorFor(cursor));
      auto it = cursors_.find(id);
      if (it == cursors_.end()) it = cursors_.emplace(id, SDL_CreateSystemCursor(id)).first;
      shown = it->second;
    }
    if (shown) SDL_SetCursor(shown);
    SDL_ShowCursor(SDL_ENABLE);
    // The colour cursor shown before is no longer SDL's current one.
    if (colorCursor_ && colorCursor_ != shown) SDL_FreeCursor(colorCursor_);
    colorCursor_ = color && shown ? shown : nullptr;
  }

  static bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }

  mutable std::mutex mu_;
  std::condition_variable doneCv_;
  std::vector<MonitorDesc> monitors_;
  HCURSOR cursor_ = nullptr;
  std::shared_ptr<ColorCursor> cursorColor_;  // the pixels of cursor_ when it is a picture
  bool cursorChanged_ = false;
  HWND textInputFocus_ = nullptr;
  bool textInputWanted_ = false;
  RECT textInputCaret_{0, 0, 0, 0};
  bool textInputChanged_ = false;
  std::uint64_t requested_ = 0;
  std::uint64_t done_ = 0;
  bool stopRequested_ = false;
  bool stopped_ = false;
  std::unordered_map<HWND, std::uint32_t> ids_;
  std::vector<std::function<void()>> tasks_;

  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> wakePending_{false};
  int wakeFd_ = -1;  // eventfd the SDL thread waits on with the display; never closed once running

  // SDL thread only.
  int displayFd_ = -1;  // the display connection, once a window exists
  std::thread::id sdlThread_;  // set before the event filter is installed, which reads it on any thread
  bool inputTimeKnown_ = false;  // the last system event was pointer or key input
  std::uint32_t inputServerMs_ = 0;  // its time on the display's clock
  bool clockKnown_ = false;
  Uint32 clockOffset_ = 0;  // SDL ticks minus the display's time
  std::map<HWND, SdlWindow> windows_;
  std::vector<HWND> stacking_;
  std::deque<HWND> focusEchoes_;
  std::map<SDL_SystemCursor, SDL_Cursor*> cursors_;
  SDL_Cursor* colorCursor_ = nullptr;  // the colour cursor shown, freed when another replaces it
  TypedInput typed_;
  std::vector<std::uint32_t> converted_;  // the picture for a display that is not 32-bit RGB
};

SdlBackend* g_backend = nullptr;

void StopAtExit() {
  SetClipboardBridge(nullptr);
  if (g_backend) g_backend->Stop();
}

std::unique_ptr<WindowBackend> MakeSdlBackend() {
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->Start()) return nullptr;
  g_backend = backend.get();
  SetClipboardBridge(backend.get());
  std::atexit(StopAtExit);
  return backend;
}

const bool g_registered = [] {
  RegisterWindowBackend("sdl", MakeSdlBackend);
  return true;
}();

}  // namespace

const char* ChooseBackendForDisplay() {
  const char* chosen = std::getenv("PLATFORM_BACKEND");
  if (chosen && *chosen) return chosen;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x && *x) || (wayland && *wayland)) {
    setenv("PLATFORM_BACKEND", "sdl", 1);
    return "sdl";
  }
  return "headless";
}

bool IsActive() { return dynamic_cast<SdlBackend*>(&Backend()) != nullptr; }

std::uint32_t WindowIdOf(HWND hwnd) {
  auto* b = dynamic_cast<SdlBackend*>(&Backend());
  return b ? b->WindowIdOf(hwnd) : 0;
}

bool Flush() {
  auto* b = dynamic_cast<SdlBackend*>(&Backend());
  return b && b->Flush();
}

bool TextInputActive() {
  auto* b = dynamic_cast<SdlBackend*>(&Backend());
  return b && b->Flush() && b->TextInputActive();
}

}  // namespace platform::sdl
