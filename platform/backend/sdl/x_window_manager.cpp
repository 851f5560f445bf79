#include "platform/backend/sdl/x_window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace platform::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Xlib as SDL loaded it, looked up at run time so that the platform library
// needs no Xlib of its own (see sdl_display.cpp).
struct Xlib {
  Bool (*translate)(Display*, Window, Window, int, int, int*, int*, Window*) = nullptr;
  Window (*rootOf)(Display*) = nullptr;
  bool ok = false;
};

const Xlib& TheXlib() {
  static const Xlib xlib = [] {
    Xlib x;
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!lib) return x;
    x.translate = reinterpret_cast<decltype(x.translate)>(dlsym(lib, "XTranslateCoordinates"));
    x.rootOf = reinterpret_cast<decltype(x.rootOf)>(dlsym(lib, "XDefaultRootWindow"));
    x.ok = x.translate && x.rootOf;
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

#else

bool ScreenPlaceOf(SDL_Window*, POINT&) { return false; }

#endif

}  // namespace platform::sdl
