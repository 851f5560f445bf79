/*
 * Reads back the XInput masks this client has on the root window, clears the raw button and touch
 * bits and selects the rest again.
 */
#include "platform/backend/sdl/x_raw_buttons.h"

#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#endif

namespace platform::sdl {

void HearNoRawButtons(void* connection) {
#if defined(SDL_VIDEO_DRIVER_X11)
  auto* display = static_cast<Display*>(connection);
  if (!display) return;
  const Window root = DefaultRootWindow(display);
  int count = 0;
  XIEventMask* masks = XIGetSelectedEvents(display, root, &count);
  if (!masks) return;
  for (int i = 0; i < count; ++i) {
    XIEventMask& m = masks[i];
    const int raw[] = {XI_RawButtonPress, XI_RawButtonRelease, XI_RawTouchBegin, XI_RawTouchUpdate, XI_RawTouchEnd};
    bool had = false;
    for (const int event : raw) {
      // A mask may be too short to hold the bit: event 24 needs (24 >> 3) + 1 = 4 bytes.
      if (XIMaskLen(event) > m.mask_len || !XIMaskIsSet(m.mask, event)) continue;
      XIClearMask(m.mask, event);
      had = true;
    }
    // A selection replaces the device's former mask, so the bits left in it keep their events
    // coming.
    if (had) XISelectEvents(display, root, &m, 1);
  }
  XFree(masks);
#else
  (void)connection;
#endif
}

}  // namespace platform::sdl
