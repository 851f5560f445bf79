// SDL's events into the window system: pointer, wheel and window events at
// screen coordinates, keys and text through the typed input, and the times
// the display gave them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/backend/sdl/sdl_backend_impl.h"
#include "platform/backend/sdl/sdl_display.h"
#include "platform/backend/sdl/x_window_manager.h"
#include "platform/user/input.h"
#include "platform/user/input_injection.h"
#include "platform/user/user.h"

namespace platform::sdl {

namespace {

// Input older than this is taken as this old: a clock that jumped is no
// reason to date an event further back.
constexpr Uint32 kMaxInputAgeMs = 60000;
// Positions kept for pointer events not handled yet; more are pointer
// events SDL dropped.
constexpr size_t kMaxPointerRoots = 256;

// The window system's button for SDL's (and the display's) button number;
// false for the others (the side buttons).
bool MouseButtonOf(Uint8 sdlButton, MouseButton& button) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: button = MouseButton::Left; return true;
    case SDL_BUTTON_RIGHT: button = MouseButton::Right; return true;
    case SDL_BUTTON_MIDDLE: button = MouseButton::Middle; return true;
    default: return false;
  }
}

// Whether an input method may answer SDL's text input over a channel of
// its own (D-Bus), which the SDL thread cannot wait on and must look at
// now and then, as SDL picks one: fcitx where the environment asks for it,
// else IBus where its address is given or a running IBus left its address
// file. Every other input method (XIM) answers over the display.
bool InputMethodBesideTheDisplay() {
  const auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value ? value : nullptr;
  };
  const char* module = named("SDL_IM_MODULE");
  const char* modifiers = named("XMODIFIERS");
  if (module ? std::strcmp(module, "fcitx") == 0 : modifiers && std::strstr(modifiers, "@im=fcitx")) return true;
  if (named("IBUS_ADDRESS")) return true;
  std::filesystem::path config;
  if (const char* xdg = named("XDG_CONFIG_HOME")) config = xdg;
  else if (const char* home = named("HOME")) config = std::filesystem::path(home) / ".config";
  else return false;
  std::error_code error;
  const std::filesystem::directory_iterator files(config / "ibus" / "bus", error);
  return !error && files != std::filesystem::directory_iterator();
}

}  // namespace

// SDL's event filter, run by the thread that adds an event. On the SDL
// thread the display's time of each pointer and key event comes in a
// system event just before SDL's own event for it; a button event gets that
// time (as SDL ticks) in place of the moment SDL read it, which is late when
// this thread was held up by a busy window. Pointer events keep the screen
// position the display gave them (see PointerScreen).
int SdlBackend::Filter(SDL_Event& e) {
  if (std::this_thread::get_id() != sdlThread_) return 1;
  if (e.type == SDL_SYSWMEVENT) {
    pointer_.Note(e);
    pressGrab_.GrabOrLetGo(e);
    int rootX = 0, rootY = 0;
    pointerRootKnown_ = DisplayPointerRoot(e, rootX, rootY);
    pointerRoot_ = POINT{rootX, rootY};
    if (pointerRootKnown_) lastPointer_ = pointerRoot_;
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
    // SDL takes a button as held until it hears its release, and drops a
    // press of a button it takes as held, so that only the release of that
    // press would reach the program. SDL hears no release that goes to a
    // window gone meanwhile (a popup that closed as the second press of a
    // double click opened a dialog) or to another program's window. Such a
    // press stays in the queue, and Handle gives the release SDL missed,
    // then the press.
    std::uint8_t button = 0;
    int pressX = 0, pressY = 0;
    std::uint32_t pressServer = 0;
    if (DisplayButtonPress(e, button, pressX, pressY, pressServer) &&
        (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(button)))
      return 1;
    // A pointer motion stays in the queue and moves the pointer itself (see
    // Handle): SDL makes no event of its own for a motion that leaves the
    // pointer where SDL last saw it in the window, and that is every motion
    // of a window that follows the pointer (a drag by its caption) once the
    // window kept up with the one before.
    displayMotionKept_ = IsDisplayPointerMotion(e);
    if (displayMotionKept_) {
      pointerRootKnown_ = false;
      return 1;
    }
    return 0;
  }
  // SDL's own event for the motion just kept, when it makes one: the kept
  // one moves the pointer already, to where the display said, where SDL's
  // is cut to the window (outside it while a press holds the pointer).
  if (e.type == SDL_MOUSEMOTION && displayMotionKept_) {
    displayMotionKept_ = false;
    return 0;
  }
  if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) && inputTimeKnown_) {
    e.button.timestamp = inputServerMs_ + clockOffset_;
    inputTimeKnown_ = false;
  }
  if ((e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
      pointerRootKnown_) {
    pointerRootKnown_ = false;
    const bool motion = e.type == SDL_MOUSEMOTION;
    if (pointerRoots_.size() >= kMaxPointerRoots) pointerRoots_.pop_front();
    pointerRoots_.push_back(PointerRoot{e.type, e.common.timestamp, motion ? e.motion.x : e.button.x,
                                        motion ? e.motion.y : e.button.y, pointerRoot_});
  }
  return 1;
}

// How long ago an event SDL stamped at `ticks` happened.
DWORD SdlBackend::AgeOf(Uint32 ticks) {
  const auto age = static_cast<Sint32>(SDL_GetTicks() - ticks);
  return age <= 0 ? 0 : std::min<Uint32>(static_cast<Uint32>(age), kMaxInputAgeMs);
}

// SDL thread: the display connection's descriptor, read from the first
// window made.
void SdlBackend::FindDisplayFd(SDL_Window* window) {
  if (displayFd_ < 0) displayFd_ = DisplayConnectionFd(window);
}

HWND SdlBackend::HwndOf(Uint32 id) const {
  for (const auto& [hwnd, w] : windows_)
    if (w.id == id) return hwnd;
  return nullptr;
}

// Screen point of a point in an SDL window: from the window's place as the
// window system has it, which takes the point back to the same point of the
// window (SDL's own idea of the place can be off, see x_window_manager.h).
POINT SdlBackend::ToScreen(Uint32 id, int x, int y) const {
  for (const auto& [hwnd, w] : windows_)
    if (w.id == id) return POINT{w.rect.left + x, w.rect.top + y};
  int gx = 0, gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  return POINT{gx, gy};
}

// Screen point of a pointer event: where the display said the pointer was
// when it made the event. A window position plus the event's position would
// be wrong while the window moves under the pointer (a drag by its caption:
// the window was moved after the event was made), and SDL cuts the event's
// position to the window (an edge resize drags outside it). SDL's global
// pointer state is no help either: without the display's raw motion events
// (input injected through XTEST, as remote desktops and test tools do) it
// keeps the first position of a drag.
POINT SdlBackend::PointerScreen(Uint32 type, Uint32 timestamp, Uint32 id, int x, int y) {
  auto it = std::find_if(pointerRoots_.begin(), pointerRoots_.end(), [&](const PointerRoot& r) {
    return r.type == type && r.timestamp == timestamp && r.x == x && r.y == y;
  });
  if (it == pointerRoots_.end()) return ToScreen(id, x, y);
  const POINT screen = it->screen;
  // Earlier entries belong to events SDL dropped.
  pointerRoots_.erase(pointerRoots_.begin(), it + 1);
  return screen;
}

POINT SdlBackend::GlobalMouse() {
  int gx = 0, gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  return POINT{gx, gy};
}

void SdlBackend::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      InjectMouseMove(PointerScreen(e.type, e.motion.timestamp, e.motion.windowID, e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      MouseButton button;
      if (!MouseButtonOf(e.button.button, button)) return;
      InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN,
                        PointerScreen(e.type, e.button.timestamp, e.button.windowID, e.button.x, e.button.y),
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
    case SDL_SYSWMEVENT: {
      // Only the display's pointer motions, and the presses SDL drops, stay
      // in the queue (see Filter).
      int x = 0, y = 0;
      std::uint8_t pressed = 0;
      std::uint32_t server = 0;
      MouseButton button;
      if (DisplayButtonPress(e, pressed, x, y, server)) {
        if (!MouseButtonOf(pressed, button)) break;
        // The release SDL did not hear first, so that the window that holds
        // the mouse captured lets it go, then the press.
        const DWORD age = AgeOf(server + clockOffset_);
        InjectMouseButton(button, false, POINT{x, y}, age);
        InjectMouseButton(button, true, POINT{x, y}, age);
      } else if (DisplayPointerRoot(e, x, y)) {
        InjectMouseMove(POINT{x, y});
      }
      break;
    }
    default: typed_.Handle(e); break;
  }
}

// Text input follows the focus window's wish (see TextInputChanged); the
// candidate list opens at its caret, given relative to the SDL window.
void SdlBackend::ApplyTextInput() {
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
  if (!SDL_IsTextInputActive()) {
    inputMethodBesideDisplay_ = InputMethodBesideTheDisplay();
    SDL_StartTextInput();
  }
  if (caret.right <= caret.left && caret.bottom <= caret.top) return;
  HWND top = GetAncestor(focus, GA_ROOT);
  auto it = windows_.find(top);
  const POINT origin = it == windows_.end() ? POINT{0, 0} : POINT{it->second.rect.left, it->second.rect.top};
  SDL_Rect r{caret.left - origin.x, caret.top - origin.y, std::max<LONG>(1, caret.right - caret.left),
             std::max<LONG>(1, caret.bottom - caret.top)};
  SDL_SetTextInputRect(&r);
}

void SdlBackend::HandleWindowEvent(const SDL_WindowEvent& e) {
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
      InjectMouseMove(lastPointer_ ? *lastPointer_ : GlobalMouse());
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // Focus that follows our own showing or raising is no request to
      // activate: by the time it arrives the program may have activated
      // another window, which must stay in front.
      // A disabled window hands activation to its modal dialog.
      if (!TakeFocusEcho(hwnd) && IsWindowVisible(hwnd)) {
        const HWND target = IsWindowEnabled(hwnd) ? hwnd : GetWindow(hwnd, GW_ENABLEDPOPUP);
        if (GetForegroundWindow() != target) SetForegroundWindow(target);
        // The window manager made this window its active one: when the
        // program keeps another (the dialog the window waits for), the
        // manager is asked for that one again (see FollowActivation), so
        // that its keys reach the window the user works in.
        activeAsked_ = hwnd;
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
      // Placement the window manager chose (ours comes back unchanged), as
      // the display shows it: SDL's own reading of it can be off (see
      // x_window_manager.h), and a window placed where it is not takes the
      // clicks meant for it as clicks beside it.
      auto it = windows_.find(hwnd);
      if (it == windows_.end() || it->second.shown == Shown::Iconic) break;
      POINT at{e.data1, e.data2};
      ScreenPlaceOf(it->second.window, at);
      RECT& r = it->second.rect;
      if (at.x == r.left && at.y == r.top) break;
      const int cx = r.right - r.left, cy = r.bottom - r.top;
      r = RECT{at.x, at.y, at.x + cx, at.y + cy};
      SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // SDL makes the window's surface anew: its picture is composed whole.
      auto it = windows_.find(hwnd);
      if (it != windows_.end()) it->second.composed = nullptr;
      break;
    }
    case SDL_WINDOWEVENT_EXPOSED: {
      auto it = windows_.find(hwnd);
      if (it == windows_.end() || it->second.shown != Shown::Normal) break;
      // Exposed, a window mapped with its picture as background (see Show)
      // shows it: the background is old from now on, and the picture goes
      // again only when parts were put since (put to a window not yet
      // viewable, under a window manager that maps its frame later, they
      // were lost).
      if (!pictures_.DropBackground(it->second.picture)) PutAgain(it->second);
      break;
    }
    default: break;
  }
}

}  // namespace platform::sdl
