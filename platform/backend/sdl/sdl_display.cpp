#include "platform/backend/sdl/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace platform::sdl {

int DisplayConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
    return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
#endif
  return -1;
}

bool WindowManagerRuns(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
    return true;
  // SDL loads Xlib itself; the same library answers here, looked up at run
  // time so that the platform library needs no Xlib of its own.
  static void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!xlib) return true;
  using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
  using RootOf = Window (*)(Display*);
  static const auto getAttributes = reinterpret_cast<GetAttributes>(dlsym(xlib, "XGetWindowAttributes"));
  static const auto rootOf = reinterpret_cast<RootOf>(dlsym(xlib, "XDefaultRootWindow"));
  if (!getAttributes || !rootOf) return true;
  // A window manager is the one client that redirects the root window's
  // children (ICCCM); without one an iconify request goes unanswered.
  XWindowAttributes root{};
  if (!getAttributes(info.info.x11.display, rootOf(info.info.x11.display), &root)) return true;
  return (root.all_event_masks & SubstructureRedirectMask) != 0;
#else
  (void)window;
  return true;
#endif
}

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib as SDL loaded it (see WindowManagerRuns).
struct Xlib {
  Status (*getAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
  Colormap (*defaultColormap)(Screen*) = nullptr;
  int (*freeColormap)(Display*, Colormap) = nullptr;
  int (*sync)(Display*, Bool) = nullptr;
  XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
  bool ok = false;
};

const Xlib& TheXlib() {
  static const Xlib xlib = [] {
    Xlib x;
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!lib) return x;
    x.getAttributes = reinterpret_cast<decltype(x.getAttributes)>(dlsym(lib, "XGetWindowAttributes"));
    x.defaultColormap = reinterpret_cast<decltype(x.defaultColormap)>(dlsym(lib, "XDefaultColormapOfScreen"));
    x.freeColormap = reinterpret_cast<decltype(x.freeColormap)>(dlsym(lib, "XFreeColormap"));
    x.sync = reinterpret_cast<decltype(x.sync)>(dlsym(lib, "XSync"));
    x.setErrorHandler = reinterpret_cast<decltype(x.setErrorHandler)>(dlsym(lib, "XSetErrorHandler"));
    x.ok = x.getAttributes && x.defaultColormap && x.freeColormap && x.sync && x.setErrorHandler;
    return x;
  }();
  return xlib;
}

bool X11Of(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display;
}

// While a colormap is freed: an SDL that frees it too (a later version)
// makes the display answer with BadColor, which is no fault; any other
// error goes to the handler that was in place.
Colormap g_freeing = 0;
XErrorHandler g_previousHandler = nullptr;

int IgnoreFreedColormap(Display* display, XErrorEvent* error) {
  if (error->error_code == BadColor && error->resourceid == g_freeing) return 0;
  return g_previousHandler ? g_previousHandler(display, error) : 0;
}
#endif

}  // namespace

unsigned long WindowColormap(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  const Xlib& x = TheXlib();
  if (!x.ok || !X11Of(window, info)) return 0;
  XWindowAttributes attributes{};
  if (!x.getAttributes(info.info.x11.display, info.info.x11.window, &attributes) || !attributes.screen) return 0;
  if (attributes.colormap == x.defaultColormap(attributes.screen)) return 0;
  return attributes.colormap;
#else
  (void)window;
  return 0;
#endif
}

void DestroyWindow(SDL_Window* window, bool freeColormap) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  const Xlib& x = TheXlib();
  const Colormap colormap = freeColormap ? WindowColormap(window) : 0;
  Display* display = colormap && X11Of(window, info) ? info.info.x11.display : nullptr;
  SDL_DestroyWindow(window);
  if (!display || !x.ok) return;
  x.sync(display, False);
  g_freeing = colormap;
  g_previousHandler = x.setErrorHandler(IgnoreFreedColormap);
  x.freeColormap(display, colormap);
  x.sync(display, False);
  x.setErrorHandler(g_previousHandler);
  g_freeing = 0;
#else
  (void)freeColormap;
  SDL_DestroyWindow(window);
#endif
}

bool DisplayInputTime(const SDL_Event& event, std::uint32_t& serverMs) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  switch (x.type) {
    case ButtonPress:
    case ButtonRelease: serverMs = static_cast<std::uint32_t>(x.xbutton.time); return true;
    case KeyPress:
    case KeyRelease: serverMs = static_cast<std::uint32_t>(x.xkey.time); return true;
    case MotionNotify: serverMs = static_cast<std::uint32_t>(x.xmotion.time); return true;
    default: return false;
  }
#else
  (void)event;
  (void)serverMs;
  return false;
#endif
}

bool DisplayPointerRoot(const SDL_Event& event, int& x, int& y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = event.syswm.msg->msg.x11.event;
  switch (e.type) {
    case ButtonPress:
    case ButtonRelease:
      x = e.xbutton.x_root;
      y = e.xbutton.y_root;
      return true;
    case MotionNotify:
      x = e.xmotion.x_root;
      y = e.xmotion.y_root;
      return true;
    case EnterNotify:
    case LeaveNotify:
      x = e.xcrossing.x_root;
      y = e.xcrossing.y_root;
      return true;
    default: return false;
  }
#else
  (void)event;
  (void)x;
  (void)y;
  return false;
#endif
}

}  // namespace platform::sdl
