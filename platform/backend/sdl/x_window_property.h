// A window's property read from an X display: the one reader of the SDL
// back end, and of the tests that look at what the back end and a window
// manager put on the display. It includes Xlib, whose macros (None, Status,
// Window...) would rewrite the platform's own names: include it only after
// the platform's headers, in files compiled outside the library's batches
// (see platform/CMakeLists.txt).
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace platform::sdl {

// What ReadWindowProperty found.
struct XWindowProperty {
  // Whether the display answered with the property; false on an error (a
  // window gone meanwhile, a broken connection), which went to the
  // connection's error handler.
  bool answered = false;
  Atom type = None;       // the property's type; None: the window has no such property
  int format = 0;         // bits per item of the property as the display holds it
  // The items read, when the property has the type and format asked for:
  // 32-bit items as Xlib hands them (longs), 8-bit ones as bytes.
  std::vector<unsigned long> longs;
  std::string bytes;
  unsigned long bytesLeft = 0;  // what the property holds past the items read
  bool Exists() const { return type != None; }
};

// Reads `property` of `window` in one round trip: at most `length` 32-bit
// units of it from unit `offset`, its items kept when its type is `type`
// (AnyPropertyType: any) and its format `format` (8 or 32).
XWindowProperty ReadWindowProperty(Display* display, Window window, Atom property, Atom type, int format,
                                   long offset, long length);

// The window that a WINDOW property of `window` names (WM_TRANSIENT_FOR,
// _NET_ACTIVE_WINDOW of the root window); None when it names none.
Window NamedWindow(Display* display, Window window, Atom property);

}  // namespace platform::sdl
