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

}  // namespace platform::sdl
