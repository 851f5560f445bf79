#include "platform/backend/sdl/x_window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace platform::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Xlib as SDL loaded it, looked up at run time so that the platform library
// needs no Xlib of its own (see sdl_display.cpp).
struct Xlib {
  Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
  int (*getProperty)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                     unsigned char**) = nullptr;
  int (*changeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*, int) = nullptr;
  int (*deleteProperty)(Display*, Window, Atom) = nullptr;
  int (*free)(void*) = nullptr;
  Bool (*translate)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
  Window (*rootOf)(Display*) = nullptr;
  int (*raise)(Display*, Window) = nullptr;
  Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
  int (*flush)(Display*) = nullptr;
  bool ok = false;
};

const Xlib& TheXlib() {
  static const Xlib xlib = [] {
    Xlib x;
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!lib) return x;
    x.internAtom = reinterpret_cast<decltype(x.internAtom)>(dlsym(lib, "XInternAtom"));
    x.getProperty = reinterpret_cast<decltype(x.getProperty)>(dlsym(lib, "XGetWindowProperty"));
    x.changeProperty = reinterpret_cast<decltype(x.changeProperty)>(dlsym(lib, "XChangeProperty"));
    x.deleteProperty = reinterpret_cast<decltype(x.deleteProperty)>(dlsym(lib, "XDeleteProperty"));
    x.free = reinterpret_cast<decltype(x.free)>(dlsym(lib, "XFree"));
    x.translate = reinterpret_cast<decltype(x.translate)>(dlsym(lib, "XTranslateCoordinates"));
    x.rootOf = reinterpret_cast<decltype(x.rootOf)>(dlsym(lib, "XDefaultRootWindow"));
    x.raise = reinterpret_cast<decltype(x.raise)>(dlsym(lib, "XRaiseWindow"));
    x.sendEvent = reinterpret_cast<decltype(x.sendEvent)>(dlsym(lib, "XSendEvent"));
    x.flush = reinterpret_cast<decltype(x.flush)>(dlsym(lib, "XFlush"));
    x.ok = x.internAtom && x.getProperty && x.changeProperty && x.deleteProperty && x.free && x.translate &&
           x.rootOf && x.raise && x.sendEvent && x.flush;
    return x;
  }();
  return xlib;
}

// The X window and display of an SDL window; false where there are none.
bool X11Of(SDL_Window* window, Display*& display, Window& xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!TheXlib().ok || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      !info.info.x11.display)
    return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return true;
}

// The window a WINDOW property of `on` names; None when it names none.
Window WindowProperty(Display* display, Window on, Atom property) {
  const Xlib& x = TheXlib();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = None;
  if (x.getProperty(display, on, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      data && type == XA_WINDOW && format == 32 && count == 1)
    named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) x.free(data);
  return named;
}

}  // namespace

bool ScreenPlaceOf(SDL_Window* window, POINT& topLeft) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return false;
  int x = 0, y = 0;
  Window child = None;
  if (!TheXlib().translate(display, xwindow, TheXlib().rootOf(display), 0, 0, &x, &y, &child)) return false;
  topLeft = POINT{x, y};
  return true;
}

void SetTransientFor(SDL_Window* window, SDL_Window* owner) {
  Display* display = nullptr;
  Window xwindow = 0, xowner = 0;
  if (!X11Of(window, display, xwindow)) return;
  const Xlib& x = TheXlib();
  if (owner && X11Of(owner, display, xowner)) {
    const unsigned long value = xowner;
    x.changeProperty(display, xwindow, XA_WM_TRANSIENT_FOR, XA_WINDOW, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(&value), 1);
  } else {
    x.deleteProperty(display, xwindow, XA_WM_TRANSIENT_FOR);
  }
}

void RaiseWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return;
  TheXlib().raise(display, xwindow);
  TheXlib().flush(display);
}

bool ManagerKeepsActiveWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return false;
  const Xlib& x = TheXlib();
  const Window root = x.rootOf(display);
  const Atom check = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Window own = WindowProperty(display, root, check);
  // The answer for the manager that named itself by this window last time:
  // a manager that starts names a window of its own.
  static Window answeredFor = None;
  static bool answer = false;
  if (own != None && own == answeredFor) return answer;
  if (own == None || WindowProperty(display, own, check) != own) return false;
  const Atom supported = x.internAtom(display, "_NET_SUPPORTED", False);
  const Atom active = x.internAtom(display, "_NET_ACTIVE_WINDOW", False);
  // A list of atoms, read in pieces of a bounded size.
  constexpr long kAtomsAtOnce = 256;
  for (long offset = 0;; offset += kAtomsAtOnce) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (x.getProperty(display, root, supported, offset, kAtomsAtOnce, False, XA_ATOM, &type, &format, &count, &after,
                      &data) != Success)
      return false;
    bool found = false;
    if (data && type == XA_ATOM && format == 32) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == active;
    }
    if (data) x.free(data);
    if (found || after == 0 || count == 0) {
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
  const Xlib& x = TheXlib();
  // EWMH: the request goes to the root window; source 1 is an application
  // (the program activates its own window); no window of the program is
  // named as the one active before.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xwindow;
  e.xclient.message_type = x.internAtom(display, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;
  e.xclient.data.l[1] = static_cast<long>(time);
  e.xclient.data.l[2] = None;
  x.sendEvent(display, x.rootOf(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  x.flush(display);
}

void AskNoFocusOnMap(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!X11Of(window, display, xwindow)) return;
  const Xlib& x = TheXlib();
  const unsigned long never = 0;
  x.changeProperty(display, xwindow, x.internAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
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
