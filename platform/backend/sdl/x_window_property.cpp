/*
 * Fetches a property with one Xlib request, copies the matching items into a value the caller owns
 * and frees Xlib's buffer; the named-window lookup is that same read limited to one item.
 */
#include "platform/backend/sdl/x_window_property.h"

#include <X11/Xatom.h>

namespace platform::sdl {

XWindowProperty ReadWindowProperty(Display* display, Window window, Atom property, Atom type, int format,
                                   long offset, long length) {
  XWindowProperty read;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  read.answered = XGetWindowProperty(display, window, property, offset, length, False, type, &read.type,
                                     &read.format, &count, &read.bytesLeft, &data) == Success;
  if (!read.answered) read = XWindowProperty{};
  // On a type mismatch Xlib still reports the property's real type and format but hands over no
  // items, so Exists() can be true with nothing read.
  const bool wanted = read.type != None && (type == AnyPropertyType || read.type == type) && read.format == format;
  if (data && wanted && format == 32) {
    // Xlib stores 32-bit items as longs, eight bytes each on 64-bit Linux.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    read.longs.assign(items, items + count);
  } else if (data && wanted && format == 8) {
    read.bytes.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return read;
}

Window NamedWindow(Display* display, Window window, Atom property) {
  const XWindowProperty read = ReadWindowProperty(display, window, property, XA_WINDOW, 32, 0, 1);
  return read.longs.size() == 1 ? static_cast<Window>(read.longs[0]) : None;
}

}  // namespace platform::sdl
