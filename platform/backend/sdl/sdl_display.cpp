#include "platform/backend/sdl/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>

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
