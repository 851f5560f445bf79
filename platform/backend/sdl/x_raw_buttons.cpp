#include "platform/backend/sdl/x_raw_buttons.h"

#include <SDL.h>
#include <dlfcn.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#endif

namespace platform::sdl {

void HearNoRawButtons(void* connection) {
#if defined(SDL_VIDEO_DRIVER_X11)
  auto* display = static_cast<Display*>(connection);
  if (!display) return;
  // libXi as SDL loaded it: not loaded, SDL asked for nothing of XInput.
  void* xi = dlopen("libXi.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!xi || !xlib) return;
  const auto getSelected =
      reinterpret_cast<XIEventMask* (*)(Display*, Window, int*)>(dlsym(xi, "XIGetSelectedEvents"));
  const auto select = reinterpret_cast<int (*)(Display*, Window, XIEventMask*, int)>(dlsym(xi, "XISelectEvents"));
  const auto freeData = reinterpret_cast<int (*)(void*)>(dlsym(xlib, "XFree"));
  if (!getSelected || !select || !freeData) return;
  const Window root = DefaultRootWindow(display);
  int count = 0;
  XIEventMask* masks = getSelected(display, root, &count);
  if (!masks) return;
  for (int i = 0; i < count; ++i) {
    XIEventMask& m = masks[i];
    const int raw[] = {XI_RawButtonPress, XI_RawButtonRelease, XI_RawTouchBegin, XI_RawTouchUpdate, XI_RawTouchEnd};
    bool had = false;
    for (const int event : raw) {
      if (XIMaskLen(event) > m.mask_len || !XIMaskIsSet(m.mask, event)) continue;
      XIClearMask(m.mask, event);
      had = true;
    }
    if (had) select(display, root, &m, 1);
  }
  freeData(masks);
#else
  (void)connection;
#endif
}

}  // namespace platform::sdl
