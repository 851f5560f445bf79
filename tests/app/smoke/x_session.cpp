#include "tests/app/smoke/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace smoke {
namespace {

std::string Title(Display* display, Window window) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

void PutU32(std::string& out, unsigned long value) {
  out += static_cast<char>((value >> 24) & 0xFF);
  out += static_cast<char>((value >> 16) & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  PutU32(png, data.size());
  std::string body(type, 4);
  body += data;
  png += body;
  PutU32(png, crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
}

// Windows come and go between a query and the next request about them; a
// request about a window that went is no fault of the observer (Xlib's own
// handler would end the process).
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XSession::XSession(const std::string& display) {
  XSetErrorHandler(IgnoreErrors);
  display_ = reinterpret_cast<_XDisplay*>(XOpenDisplay(display.c_str()));
  if (!display_) return;
  int event = 0, error = 0, major = 0, minor = 0;
  xtest_ = XTestQueryExtension(reinterpret_cast<Display*>(display_), &event, &error, &major, &minor);
}

XSession::~XSession() {
  if (display_) XCloseDisplay(reinterpret_cast<Display*>(display_));
}

std::vector<XWindowInfo> XSession::Windows() {
  std::vector<XWindowInfo> list;
  if (!display_) return list;
  auto* display = reinterpret_cast<Display*>(display_);
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return list;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    XWindowInfo info;
    info.id = children[i];
    info.title = Title(display, children[i]);
    info.x = attributes.x;
    info.y = attributes.y;
    info.width = attributes.width;
    info.height = attributes.height;
    info.viewable = attributes.map_state == IsViewable;
    if (info.viewable) list.push_back(info);
  }
  if (children) XFree(children);
  return list;
}

std::optional<XWindowInfo> XSession::FindWindow(const std::string& part) {
  for (const XWindowInfo& window : Windows())
    if (window.title.find(part) != std::string::npos) return window;
  return std::nullopt;
}

bool XSession::SaveScreen(const std::string& path) {
  if (!display_) return false;
  auto* display = reinterpret_cast<Display*>(display_);
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  std::string raw;
  raw.reserve(static_cast<std::size_t>(attributes.height) * (attributes.width * 3 + 1));
  for (int y = 0; y < attributes.height; ++y) {
    raw += '\0';
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      raw += static_cast<char>((pixel >> 16) & 0xFF);
      raw += static_cast<char>((pixel >> 8) & 0xFF);
      raw += static_cast<char>(pixel & 0xFF);
    }
  }
  XDestroyImage(image);
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                raw.size(), 6) != Z_OK)
    return false;
  packed.resize(size);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  PutU32(header, attributes.width);
  PutU32(header, attributes.height);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", std::string());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}

double XSession::Coverage(int x, int y, int width, int height) {
  if (!display_ || width <= 0 || height <= 0) return 0;
  auto* display = reinterpret_cast<Display*>(display_);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (!image) return 0;
  double sum = 0;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      const unsigned long pixel = XGetPixel(image, i, j);
      sum += ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    }
  XDestroyImage(image);
  return sum / (3.0 * 255.0 * width * height);
}

int XSession::CountColor(int x, int y, int width, int height, unsigned long rgb) {
  if (!display_ || width <= 0 || height <= 0) return 0;
  auto* display = reinterpret_cast<Display*>(display_);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (!image) return 0;
  int count = 0;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) count += (XGetPixel(image, i, j) & 0xFFFFFF) == rgb;
  XDestroyImage(image);
  return count;
}

void XSession::Flush() {
  XFlush(reinterpret_cast<Display*>(display_));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void XSession::Click(int x, int y) {
  if (!xtest_) return;
  auto* display = reinterpret_cast<Display*>(display_);
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  Flush();
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  Flush();
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  Flush();
}

void XSession::Wheel(int x, int y, bool down, int notches) {
  if (!xtest_) return;
  auto* display = reinterpret_cast<Display*>(display_);
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  Flush();
  for (int i = 0; i < notches; ++i) {
    XTestFakeButtonEvent(display, down ? 5 : 4, True, CurrentTime);
    XTestFakeButtonEvent(display, down ? 5 : 4, False, CurrentTime);
    Flush();
  }
}

void XSession::Key(const std::string& keysym) {
  if (!xtest_) return;
  auto* display = reinterpret_cast<Display*>(display_);
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
  if (!code) return;
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  Flush();
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  Flush();
}

void XSession::Type(const std::string& ascii) {
  for (char c : ascii) {
    if (c >= '0' && c <= '9') Key(std::string(1, c));
    else if (c >= 'a' && c <= 'z') Key(std::string(1, c));
  }
}

}  // namespace smoke
