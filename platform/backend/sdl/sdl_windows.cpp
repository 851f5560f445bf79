// The SDL windows kept in line with the top-level windows (made, placed,
// shown, iconified, stacked), the pictures they show and the cursor.
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/backend/compositor.h"
#include "platform/backend/sdl/sdl_backend_impl.h"
#include "platform/backend/sdl/sdl_display.h"
#include "platform/backend/sdl/x_raw_buttons.h"
#include "platform/backend/sdl/x_window_manager.h"
#include "platform/base/utf.h"
#include "platform/user/user.h"

namespace platform::sdl {

namespace {

// How long a window's first show waits for its first paint while its thread
// is busy (see FirstPaintPending) before it is shown as its surface is: the
// time after which Windows calls a thread that takes no messages hung.
constexpr auto kFirstPaintWait = std::chrono::seconds(5);
// Within this time of a first show the SDL thread looks every kPaintCheckMs
// whether the paint is in (a paint usually comes this soon), after it every
// kSlowPaintCheckMs: a thread busy for seconds is not watched at the cost of
// a look a millisecond.
constexpr auto kQuickFirstPaintSpan = std::chrono::milliseconds(100);
constexpr int kSlowPaintCheckMs = 10;
// How long a present waits for a paint pass under way to end (see
// WaitsForPaintPass) before it shows what is drawn so far.
constexpr auto kPaintPassWait = std::chrono::milliseconds(20);
// How often the SDL thread looks whether a paint it waits for (a pass to
// end, a window's first paint) is done, rather than at every step of the
// painting that tells it of drawing. Each look costs a few tens of
// microseconds; what the pass's end waits for a look is added to the time
// until the user sees what was painted (a page switch ends with a pass of
// its views), half the period on average.
constexpr int kPaintCheckMs = 1;

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Maps the pages of `bytes` at `at` for writing, as writing them would,
// without a trap for each page; where the system cannot, the first write
// maps each page.
void MapPages(void* at, size_t bytes) {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(at) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(at) + bytes) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

Placement PlacementOf(const TopLevelSnapshot& t) {
  return Placement{t.hwnd,        t.rect,         t.OnScreen(),   t.hasRegion,   t.region,
                   t.layered,     t.layeredKey,   t.layeredAlpha, t.layeredFlags, t.layeredAlphaFormat};
}

// Whether the window is placed as `p` says, without a copy of its region.
bool PlacedAs(const TopLevelSnapshot& t, const Placement& p) {
  return t.hwnd == p.hwnd && Same(t.rect, p.rect) && t.OnScreen() == p.onScreen && t.hasRegion == p.hasRegion &&
         t.layered == p.layered && t.layeredKey == p.layeredKey && t.layeredAlpha == p.layeredAlpha &&
         t.layeredFlags == p.layeredFlags && t.layeredAlphaFormat == p.layeredAlphaFormat &&
         std::equal(t.region.begin(), t.region.end(), p.region.begin(), p.region.end(), Same);
}

}  // namespace

// Brings the SDL windows in line with the window system and shows what
// changed; `flushing`: now, without waiting for a paint pass to end.
void SdlBackend::Sync(bool flushing) {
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

  SnapshotTopLevels(tops_);
  std::vector<TopLevelSnapshot>& tops = tops_;
  bool changed = false;
  paintWaitMs_ = -1;
  holdDrawingWakes_ = false;

  // The window the program activated is asked for before any window goes
  // from the screen: a manager whose active window goes first picks another
  // of its own choice, and that focus would reach the program after the
  // program's own choice and undo it. One not on the screen yet is asked
  // for at the end of the round.
  FollowActivation();

  // Windows that are gone.
  for (auto it = windows_.begin(); it != windows_.end();) {
    const bool alive = std::any_of(tops.begin(), tops.end(), [&](const auto& t) { return t.hwnd == it->first; });
    if (alive) {
      ++it;
      continue;
    }
    Destroy(it->second);
    std::erase(focusEchoes_, it->first);
    it = windows_.erase(it);
    changed = true;
  }

  // A window gets its SDL window once it is shown: the hidden ones a program
  // makes ahead (tool tips, popups, a dialog being built) cost the display
  // nothing until then. All are made before any is shown, so that an owner
  // shown with the window it owns has its own to be named by.
  for (const TopLevelSnapshot& t : tops) {
    if (!t.visible || windows_.count(t.hwnd)) continue;
    SdlWindow made;
    if (!Make(t, made)) continue;
    windows_.emplace(t.hwnd, made);
    changed = true;
  }

  std::vector<HWND> order;  // on screen, topmost first
  for (const TopLevelSnapshot& t : tops) {
    auto it = windows_.find(t.hwnd);
    if (it == windows_.end()) continue;
    if (((t.exStyle & WS_EX_TOOLWINDOW) != 0) != it->second.toolWindow) {
      // Whether the taskbar lists a window is fixed when SDL makes it: a
      // window that became a tool window or an application window again
      // is made anew.
      SdlWindow made;
      if (Make(t, made)) {
        // Its picture is in the window's surface already.
        made.everShown = it->second.everShown;
        Destroy(it->second);
        std::erase(focusEchoes_, t.hwnd);
        it->second = made;
        changed = true;
      }
    }
    SdlWindow& w = it->second;
    NameOwner(t, w);
    const bool hasArea = t.rect.right > t.rect.left && t.rect.bottom > t.rect.top;
    const Shown want = !t.visible || !hasArea ? Shown::Hidden : t.minimized ? Shown::Iconic : Shown::Normal;
    const bool onScreen = want == Shown::Normal;
    // An iconic window keeps its place on the desktop: the window system's
    // parking place for minimised windows is not one.
    if (want != Shown::Iconic && !SameRect(w.rect, t.rect)) {
      const int cx = std::max<LONG>(1, t.rect.right - t.rect.left);
      const int cy = std::max<LONG>(1, t.rect.bottom - t.rect.top);
      if (w.rect.right - w.rect.left != cx || w.rect.bottom - w.rect.top != cy) {
        SDL_SetWindowSize(w.window, cx, cy);
        w.composed = nullptr;
      }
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
    if (want != Shown::Normal) w.showAsked.reset();
    const bool waitsForPaint = !w.awaiting && want == Shown::Normal && FirstPaintPending(t, w);
    if (!w.awaiting && want != w.shown && !waitsForPaint) {
      Show(t.hwnd, w, want);
      changed = true;
    }
    if (w.counter != t.changeCounter) {
      w.counter = t.changeCounter;
      changed = true;
    }
    if (onScreen && !waitsForPaint) order.push_back(t.hwnd);
  }

  if (order != stacking_) {
    // Bottom to top, so each raise ends above the ones before it.
    // Only stacked: which window is active is asked for on its own (see
    // FollowActivation).
    for (auto it = order.rbegin(); it != order.rend(); ++it) RaiseWindow(windows_[*it].window);
    stacking_ = order;
    changed = true;
  }

  {
    std::lock_guard lock(mu_);
    ids_.clear();
    for (const auto& [hwnd, w] : windows_) ids_[hwnd] = w.id;
  }
  presentDue_ = presentDue_ || changed;
  const bool mapsDue = std::any_of(windows_.begin(), windows_.end(), [](const auto& w) { return w.second.mapDue; });
  const bool passWaitOver = std::exchange(passWaitOver_, false);
  if (presentDue_ && (flushing || mapsDue || !WaitsForPaintPass(tops, passWaitOver))) {
    presentDue_ = false;
    PresentAll(tops);
  }
  if (mapsDue) MapShownWindows(order);
  FollowActivation();
  // A caller waiting in Flush finds the pictures on the display.
  if (flushing) pictures_.Finish();
}

// The paints of a pass do not wake the SDL thread (any thread): its end
// does, and the pass's first paint arms a timer that wakes the thread
// should the pass not end within kPaintPassWait (its windows validated or
// hidden rather than painted, or their thread busy elsewhere), to show
// what is drawn. Woken at a paint, the thread would find the pass under
// way, show nothing and sleep again.
void SdlBackend::PaintDrawn(HWND, bool passEnded) {
  if (passEnded) {
    if (passTimerArmed_.exchange(false)) SetPassTimer(std::chrono::milliseconds(0));
    Wake();
    return;
  }
  if (passTimerFd_ < 0) {
    if (!drawingWakesHeld_) Wake();
    return;
  }
  if (!passTimerArmed_.exchange(true)) SetPassTimer(kPaintPassWait);
}

// Arms the pass's timer to fire once `after` from now; 0 disarms it.
void SdlBackend::SetPassTimer(std::chrono::milliseconds after) {
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(after.count() / 1000);
  when.it_value.tv_nsec = static_cast<long>(after.count() % 1000) * 1000000L;
  timerfd_settime(passTimerFd_, 0, &when, nullptr);
}

// A desktop's window manager keeps a window above the window it belongs to
// and treats it as that window's dialog only when it is named as its owner
// (Windows does both for an owned window): it is named before the window is
// first mapped, and again when its owner changes or gets a new SDL window.
void SdlBackend::NameOwner(const TopLevelSnapshot& t, SdlWindow& w) {
  auto owner = t.owner ? windows_.find(t.owner) : windows_.end();
  const Uint32 named = owner == windows_.end() ? 0 : owner->second.id;
  if (named == w.transientFor) return;
  SetTransientFor(w.window, named ? owner->second.window : nullptr);
  w.transientFor = named;
}

// The window the program activates (its foreground window) is the one the
// desktop's window manager is asked to make its active window, once it is
// on the screen: the manager's keys (Alt+F4 closes its active window) and
// the taskbar then act on the window the user works in. A manager that
// keeps no active window is not asked; one may refuse. The focus the
// manager gives it for the request is no request of the user's to activate
// it (see HandleWindowEvent).
void SdlBackend::FollowActivation() {
  const HWND active = GetForegroundWindow();
  if (!active) activeAsked_ = nullptr;
  if (active == activeAsked_) return;
  // One not on the screen yet is asked for once it is.
  auto it = windows_.find(active);
  if (it == windows_.end()) return;
  SdlWindow& w = it->second;
  if (w.shown != Shown::Normal || w.mapDue) return;
  activeAsked_ = active;
  if (!ManagerKeepsActiveWindow(w.window)) return;
  ExpectFocusEcho(active);
  AskToActivate(w.window, clockKnown_ ? inputServerMs_ : 0);
}

// Drawing comes in steps: a window paints, then each of its child windows
// in turn, each step telling the back end. A present made at every step
// shows half-painted windows and composes the same pixels again at the
// next one; so while only drawing changed and a paint of a shown window is
// still to come or has not ended, the present waits for it, and one
// present shows the whole pass. It waits at most kPaintPassWait: a window
// whose thread is busy elsewhere still shows what it drew. A window placed, shown, hidden,
// reshaped or relayered (a dialog's fade, step by step) is presented at
// once. The paints of a pass do not wake the SDL thread (see PaintDrawn);
// drawing outside a paint does, and while the pass it finds under way goes
// on, more such drawing does not: the thread looks every kPaintCheckMs
// whether the pass has ended.
bool SdlBackend::WaitsForPaintPass(const std::vector<TopLevelSnapshot>& tops, bool waitOver) {
  const bool replaced = !std::equal(tops.begin(), tops.end(), placements_.begin(), placements_.end(), PlacedAs);
  const bool underway = !replaced && std::any_of(tops.begin(), tops.end(), [&](const TopLevelSnapshot& t) {
    auto it = windows_.find(t.hwnd);
    return it != windows_.end() && it->second.shown == Shown::Normal && t.OnScreen() && t.paintUnderway;
  });
  if (!underway || waitOver) {
    paintPassSince_.reset();
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!paintPassSince_) paintPassSince_ = now;
  const auto waited = now - *paintPassSince_;
  if (waited >= kPaintPassWait) {
    paintPassSince_.reset();
    return false;
  }
  const int left = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(kPaintPassWait - waited).count());
  LookAgainIn(std::min(left, kPaintCheckMs));
  return true;
}

// Something waits for a paint (a pass to end, a first paint): the SDL
// thread looks again in `ms` milliseconds, and drawing meanwhile does not
// wake it.
void SdlBackend::LookAgainIn(int ms) {
  paintWaitMs_ = paintWaitMs_ < 0 ? ms : std::min(paintWaitMs_, ms);
  holdDrawingWakes_ = true;
}

// Hidden windows are unmapped; minimised ones are iconified, so that the
// desktop's taskbar lists them and gives them back (then SDL reports them
// shown and restored, see HandleWindowEvent). Without a window manager
// nothing can iconify a window: it stays on screen and the program is told
// it was restored, rather than leaving a window it cannot reach.
//
// A window shown from hidden is mapped once its picture is composed and made
// its background (MapShownWindows, after the present): the display shows it
// from the moment it maps it, never what was on the screen under it (black
// on a bare X server) until the picture's first put comes. Where SDL's
// window surface shows the picture it is mapped at once.
void SdlBackend::Show(HWND hwnd, SdlWindow& w, Shown want) {
  const Shown was = w.shown;
  w.shown = want;
  switch (want) {
    case Shown::Hidden:
      w.mapDue = false;
      pictures_.DropBackground(w.picture);
      SDL_HideWindow(w.window);
      return;
    case Shown::Normal:
      if (was == Shown::Hidden && w.picture) {
        w.mapDue = true;
        return;
      }
      // Without a window manager SDL gives a shown window the input focus.
      ExpectFocusEcho(hwnd);
      if (hwnd != GetForegroundWindow()) AskNoFocusOnMap(w.window);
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

// Maps the windows shown in this round, with their pictures as background
// (see Show), and stacks the windows above each in `order` (topmost first)
// over it again: SDL maps a window on top of the others.
void SdlBackend::MapShownWindows(const std::vector<HWND>& order) {
  size_t lowest = 0;  // the lowest place in `order` of a window mapped
  bool mapped = false;
  for (auto& [hwnd, w] : windows_) {
    if (!w.mapDue) continue;
    w.mapDue = false;
    // Without a window manager SDL gives a shown window the input focus.
    ExpectFocusEcho(hwnd);
    // Shown without being activated: the window manager is asked not to
    // focus it either (the program's active window is asked for after).
    if (hwnd != GetForegroundWindow()) AskNoFocusOnMap(w.window);
    SDL_ShowWindow(w.window);
    mapped = true;
    const auto at = std::find(order.begin(), order.end(), hwnd);
    if (at != order.end()) lowest = std::max(lowest, static_cast<size_t>(at - order.begin()));
  }
  if (!mapped) return;
  for (size_t i = lowest; i-- > 0;) RaiseWindow(windows_[order[i]].window);
}

// A window shown for the first time is mapped once its first paint is in its
// surface: until then the surface holds nothing (black), and the window
// would show that frame before its picture. It waits while it has a paint
// to come (an update region) or its surface holds no picture made since it
// took its size (a paint under way has taken its update region already), as
// long as its thread has not gone idle since the show was asked: a thread
// that sleeps in GetMessage has done every paint it had, so a window still
// unpainted then has none to come. A thread busy in the message that showed
// the window cannot paint it before that message ends (a dialog built hidden
// is shown by its base's initialisation and hidden again by its builder):
// its window waits, at most kFirstPaintWait, and one hidden again meanwhile
// is never mapped. Later shows find the last picture. The steps of the first
// paint do not wake the SDL thread each: it looks now and then whether the
// paint is in.
bool SdlBackend::FirstPaintPending(const TopLevelSnapshot& t, SdlWindow& w) {
  if (w.everShown || w.shown == Shown::Normal) {
    w.everShown = true;
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!w.showAsked) {
    w.showAsked = now;
    w.idleWaitsAtShow = t.threadIdleWaits;
  }
  const bool painted = t.paintedSinceSized && !GetUpdateRect(t.hwnd, nullptr, FALSE);
  const bool threadWentIdle = t.threadIdleWaits != w.idleWaitsAtShow;
  const auto waited = now - *w.showAsked;
  if (painted || threadWentIdle || waited >= kFirstPaintWait) {
    w.everShown = true;
    return false;
  }
  if (!w.memoryPrepared) {
    w.memoryPrepared = true;
    PrepareMemory(t, w);
  }
  const int left = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(kFirstPaintWait - waited).count());
  LookAgainIn(std::min(left, waited < kQuickFirstPaintSpan ? kPaintCheckMs : kSlowPaintCheckMs));
  return true;
}

// Meanwhile the picture's memory is made ready (the memory the display
// shares, the pages under it), so the show after the paint costs only the
// composition and its transfer. The first composition writes every pixel:
// the pages are only mapped here, not written; memory a window had before
// has its pages.
void SdlBackend::PrepareMemory(const TopLevelSnapshot& t, SdlWindow& w) {
  const int width = t.rect.right - t.rect.left, height = t.rect.bottom - t.rect.top;
  if (w.picture) {
    const PictureMemory memory = pictures_.Memory(w.picture, width, height);
    if (memory.pixels && !memory.kept)
      MapPages(memory.pixels, static_cast<size_t>(memory.stride) * static_cast<size_t>(memory.height));
    return;
  }
  if (SDL_Surface* surface = SDL_GetWindowSurface(w.window))
    MapPages(surface->pixels, static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h));
}

// Focus changes our own calls may cause arrive later, in the order of the
// calls (X delivers events in request order), however late the SDL thread
// gets to them. A focus gain for a window in the list is such an echo; the
// entries before it will not come any more.
void SdlBackend::ExpectFocusEcho(HWND hwnd) {
  std::erase(focusEchoes_, hwnd);
  focusEchoes_.push_back(hwnd);
  // Calls the window manager answered without a focus change leave entries
  // behind; keep the list short.
  if (focusEchoes_.size() > 64) focusEchoes_.pop_front();
}

bool SdlBackend::TakeFocusEcho(HWND hwnd) {
  auto it = std::find(focusEchoes_.begin(), focusEchoes_.end(), hwnd);
  if (it == focusEchoes_.end()) return false;
  focusEchoes_.erase(focusEchoes_.begin(), it + 1);
  return true;
}

bool SdlBackend::Make(const TopLevelSnapshot& t, SdlWindow& out) {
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
  if (!display_) {
    display_ = DisplayConnection(window);
    IgnoreGoneWindowReadsOn(display_);
    HearNoRawButtons(display_);
  }
  out.window = window;
  const WindowLook look = ReadWindowLook(window);
  out.colormap = look.colormap;
  out.picture = pictures_.Open(window, look);
  out.id = SDL_GetWindowID(window);
  out.rect = t.rect;
  out.title = t.title;
  out.topmost = (t.exStyle & WS_EX_TOPMOST) != 0;
  out.toolWindow = (t.exStyle & WS_EX_TOOLWINDOW) != 0;
  return true;
}

bool Placement::operator==(const Placement& o) const {
  return hwnd == o.hwnd && Same(rect, o.rect) && onScreen == o.onScreen && hasRegion == o.hasRegion &&
         layered == o.layered && layeredKey == o.layeredKey && layeredAlpha == o.layeredAlpha &&
         layeredFlags == o.layeredFlags && layeredAlphaFormat == o.layeredAlphaFormat &&
         std::equal(region.begin(), region.end(), o.region.begin(), o.region.end(), Same);
}

// Its picture's memory goes to the pool; its colormap goes with it unless
// another window shares it.
void SdlBackend::Destroy(SdlWindow& w) {
  pictures_.Close(w.picture);
  w.picture = nullptr;
  const bool shared = std::any_of(windows_.begin(), windows_.end(), [&](const auto& other) {
    return other.second.window != w.window && other.second.colormap == w.colormap;
  });
  DestroyWindow(w.window, shared ? 0 : w.colormap);
}

// Every shown window gets the picture of its rectangle: itself over the
// program's windows under it, over the desktop colour. It is composed
// straight from the windows' surfaces into the memory the display shares
// (see x_picture.h), or SDL's window surface where there is none (a
// window-sized copy of every window and a picture per present otherwise);
// only a display whose pixels are not 32-bit RGB takes a picture to convert.
// A present costs what changed: while the windows keep their places, a
// picture is composed again only where its window or one under it was
// drawn, and only those rectangles go to the display. A window moved,
// shown, hidden, reshaped or relayered composes whole the pictures it is
// in: its own and those of the windows above it. The windows above a
// window are not in its picture: a dialog shown over the main window
// leaves the main window's picture as it is.
void SdlBackend::PresentAll(std::vector<TopLevelSnapshot>& tops) {
  std::vector<Placement> before = std::move(placements_);
  placements_.clear();
  placements_.reserve(tops.size());
  for (const TopLevelSnapshot& t : tops) placements_.push_back(PlacementOf(t));
  const std::vector<std::vector<RECT>> drawn = TakeDrawnRects(tops);

  std::vector<RECT> parts;
  for (size_t i = 0; i < tops.size(); ++i) {
    auto it = windows_.find(tops[i].hwnd);
    if (it == windows_.end()) continue;
    SdlWindow& w = it->second;
    if (w.shown != Shown::Normal || !tops[i].OnScreen()) {
      // What is drawn meanwhile is not kept for it.
      w.composed = nullptr;
      continue;
    }
    const RECT& area = tops[i].rect;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0) continue;
    // Where its picture goes: its shared memory, else SDL's surface, the
    // same way when its pixels are 32-bit RGB of the window's size.
    PictureMemory memory;
    if (w.picture) {
      memory = pictures_.Memory(w.picture, width, height);
      if (!memory.pixels) {
        pictures_.Close(w.picture);
        w.picture = nullptr;
        w.composed = nullptr;
      }
    }
    SDL_Surface* surface = w.picture ? nullptr : SDL_GetWindowSurface(w.window);
    if (!w.picture && !surface) continue;
    const Uint32 format = surface ? surface->format->format : Uint32{SDL_PIXELFORMAT_RGB888};
    if (surface && (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) &&
        surface->w == width && surface->h == height)
      memory = PictureMemory{static_cast<std::uint32_t*>(surface->pixels), width, height, surface->pitch,
                             w.composed == surface};
    const bool direct = memory.pixels != nullptr;
    const void* into = w.picture ? static_cast<const void*>(w.picture) : surface;
    // Its picture as last composed: the same windows under it, placed the
    // same.
    const auto was = std::find_if(before.begin(), before.end(),
                                  [&](const Placement& p) { return p.hwnd == tops[i].hwnd; });
    const bool replaced =
        was == before.end() || !std::equal(placements_.begin() + static_cast<std::ptrdiff_t>(i), placements_.end(),
                                           was, before.end());
    const bool whole = replaced || !direct || !memory.kept || into != w.composed;
    if (whole) {
      parts.assign(1, area);
    } else {
      parts = ChangedParts(tops, i, drawn);
      if (parts.empty() && !w.mapDue) continue;
    }
    if (surface && SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) continue;
    if (direct && !whole && w.picture) {
      // The memory holds what the display shows: only the pixels that
      // changed are written and put.
      const ComposeTarget target{memory.pixels, width, height, memory.stride};
      std::vector<RECT>& changed = changedRects_;
      changed.clear();
      WithLiveSurfaces(tops, [&] {
        for (const RECT& part : parts)
          ComposeWindowsPartChanges(tops, area, kDesktopBackground, i, target, part, composeBand_, changed);
      });
      parts.swap(changed);
      if (parts.empty() && !w.mapDue) continue;
    } else if (direct) {
      const ComposeTarget target{memory.pixels, width, height, memory.stride};
      WithLiveSurfaces(tops, [&] {
        for (const RECT& part : parts) ComposeWindowsPart(tops, area, kDesktopBackground, i, target, part);
      });
    } else {
      converted_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
      const ComposeTarget target{converted_.data(), width, height, width * 4};
      WithLiveSurfaces(tops, [&] { ComposeWindowsInto(tops, area, kDesktopBackground, i, target); });
      const int cx = std::min(width, surface->w), cy = std::min(height, surface->h);
      SDL_ConvertPixels(cx, cy, SDL_PIXELFORMAT_ARGB8888, converted_.data(), width * 4, format, surface->pixels,
                        surface->pitch);
    }
    if (surface && SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (w.picture && w.mapDue) {
      pictures_.PutAsBackground(w.picture);
    } else if (w.picture) {
      std::vector<PictureRect>& rects = pictureRects_;
      rects.clear();
      for (const RECT& part : parts)
        rects.push_back(PictureRect{part.left - area.left, part.top - area.top, part.right - part.left,
                                    part.bottom - part.top});
      // Most rounds end with a put: what its flush took in of the display,
      // Xlib's queue holds, where DisplayRead looks, so the thread need not
      // have SDL read the display before it sleeps.
      if (pictures_.Put(w.picture, rects)) readMark_ = DisplayReadMark(display_);
    } else {
      std::vector<SDL_Rect>& updates = surfaceRects_;
      updates.clear();
      for (const RECT& part : parts)
        updates.push_back(SDL_Rect{part.left - area.left, part.top - area.top, part.right - part.left,
                                   part.bottom - part.top});
      SDL_UpdateWindowSurfaceRects(w.window, updates.data(), static_cast<int>(updates.size()));
    }
    w.composed = direct ? into : nullptr;
  }
}

// The display lost what the window showed (it was covered or unmapped):
// its last picture goes again.
void SdlBackend::PutAgain(SdlWindow& w) {
  if (w.picture)
    pictures_.PutAgain(w.picture);
  else
    SDL_UpdateWindowSurface(w.window);
}

void SdlBackend::ApplyCursor(HCURSOR cursor, const ColorCursor* color) {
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

bool SdlBackend::SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace platform::sdl
