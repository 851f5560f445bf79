/*
 * Talks to the X server and the window manager about a window's place, owner, stacking and
 * activation. The functions first get the X window and display through X11Of, and do nothing or
 * answer false where that fails. Raising and asking for activation are flushed at once; the
 * property changes wait in Xlib's buffer until something sends it. What the manager supports is
 * remembered in statics shared by all windows. Built without X11, only raising still does
 * something, through SDL.
 */
#include "platform/backend/sdl/x_window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/backend/sdl/x_window_property.h"
#endif

namespace platform::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The X window and display of an SDL window; false where there are none.
bool X11Of(SDL_Window* window, Display*& display, Window& xwindow) {
  SDL_SysWMinfo info;
  // SDL reads the version to know which layout of the struct the caller has, so it is filled in
  // before the call.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      !info.info.x11.display)
    return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return true;
}

}  // namespace

bool ScreenPlaceOf(SDL_Window* window, POINT& topLeft) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return false;
  int x = 0, y = 0;
  Window child = None;
  // The window's own corner (0, 0) expressed in the root's coordinates; the call waits for the
  // server's answer.
  if (!XTranslateCoordinates(display, xwindow, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return false;
  topLeft = POINT{x, y};
  return true;
}

void SetTransientFor(SDL_Window* window, SDL_Window* owner) {
  Display* display = nullptr;
  Window xwindow = 0, xowner = 0;
  if (!X11Of(window, display, xwindow)) return;
  if (owner && X11Of(owner, display, xowner)) {
    // Xlib takes format 32 data as an array of longs, also where a long has 64 bits, so the value
    // must not be a 32-bit integer.
    const unsigned long value = xowner;
    XChangeProperty(display, xwindow, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  } else {
    XDeleteProperty(display, xwindow, XA_WM_TRANSIENT_FOR);
  }
}

void RaiseWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return;
  XRaiseWindow(display, xwindow);
  XFlush(display);
}

bool ManagerKeepsActiveWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return false;
  const Window root = DefaultRootWindow(display);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window own = NamedWindow(display, root, check);
  // The answer for the manager that named itself by this window last time:
  // a manager that starts names a window of its own.
  static Window answeredFor = None;
  static bool answer = false;
  // Without the test for None, the initial answeredFor would match a desktop where no manager has
  // named itself.
  if (own != None && own == answeredFor) return answer;
  // The property on the root can outlive its manager, so the window it names must name itself too.
  if (own == None || NamedWindow(display, own, check) != own) return false;
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  // A list of atoms, read in pieces of a bounded size.
  constexpr long kAtomsAtOnce = 256;
  // The offset counts atoms: a list of 300 takes two reads, at 0 and at 256.
  for (long offset = 0;; offset += kAtomsAtOnce) {
    const XWindowProperty atoms = ReadWindowProperty(display, root, supported, XA_ATOM, 32, offset, kAtomsAtOnce);
    // Nothing is remembered here, so the next call asks again.
    if (!atoms.answered) return false;
    const bool found = std::find(atoms.longs.begin(), atoms.longs.end(), active) != atoms.longs.end();
    // An empty piece ends the loop even if bytes are said to be left, since further reads might
    // never finish.
    if (found || atoms.bytesLeft == 0 || atoms.longs.empty()) {
      answeredFor = own;
      answer = found;
      return found;
    }
  }
}

void AskToActivate(SDL_Window* window, std::uint32_t time) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return;
  // EWMH: the request goes to the root window; source 1 is an application
  // (the program activates its own window); no window of the program is
  // named as the one active before.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xwindow;
  e.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;
  e.xclient.data.l[1] = static_cast<long>(time);
  e.xclient.data.l[2] = None;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display);
}

void AskNoFocusOnMap(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return;
  // In EWMH a user time of 0 asks that the window not get the focus when it is mapped, so this has
  // to be set before then.
  const unsigned long never = 0;
  XChangeProperty(display, xwindow, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&never), 1);
}

#else

bool ScreenPlaceOf(SDL_Window*, POINT&) { return false; }
void SetTransientFor(SDL_Window*, SDL_Window*) {}
void RaiseWindow(SDL_Window* window) { SDL_RaiseWindow(window); }
bool ManagerKeepsActiveWindow(SDL_Window*) { return false; }
void AskToActivate(SDL_Window*, std::uint32_t) {}
void AskNoFocusOnMap(SDL_Window*) {}

#endif

}  // namespace platform::sdl
