/*
 * Looks at an X screen from outside the programs on it and drives it as a user would. The
 * observing half lists top-level windows, reads pixels through XGetImage and builds a PNG with
 * zlib; the input half fakes pointer and key events through XTest and paces them with Flush().
 * WindowManager runs Serve() on a thread with a second connection, and its public calls hand that
 * thread work through lists guarded by a mutex. X errors go to a process-wide handler that
 * XSession's constructor installs, so failures show in return values.
 */
#include "tests/app/smoke/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <zlib.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/backend/sdl/x_window_property.h"

namespace smoke {
namespace {

std::string Title(Display* display, Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  constexpr long kTitleLongs = 1024;  // the walk's bound: 4 KiB holds any title the program gives
  std::string title = platform::sdl::ReadWindowProperty(display, window, netName, utf8, 8, 0, kTitleLongs).bytes;
  if (title.empty()) {
    char* name = nullptr;
    // WM_NAME is the fallback for programs that set no _NET_WM_NAME. Xlib allocates the string, so
    // it is copied and then freed.
    if (XFetchName(display, window, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

// Appends the low 32 bits with the highest byte first, the order PNG uses: 800 (0x320) becomes 00
// 00 03 20.
void PutU32(std::string& out, unsigned long value) {
  out += static_cast<char>((value >> 24) & 0xFF);
  out += static_cast<char>((value >> 16) & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
  out += static_cast<char>(value & 0xFF);
}

// Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// CRC covers type and data, hence the joined body. With empty data the chunk is still 12 bytes
// long.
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
  // The handler belongs to the whole process, not to this connection, and stays in place after the
  // session is gone.
  XSetErrorHandler(IgnoreErrors);
  display_ = reinterpret_cast<_XDisplay*>(XOpenDisplay(display.c_str()));
  if (!display_) return;
  int event = 0, error = 0, major = 0, minor = 0;
  xtest_ = XTestQueryExtension(reinterpret_cast<Display*>(display_), &event, &error, &major, &minor);
}

XSession::~XSession() {
  if (display_) XCloseDisplay(reinterpret_cast<Display*>(display_));
}

namespace {

// Only the property's presence counts, so a window in any state passes, an iconified one too.
bool HasWmState(Display* display, Window window) {
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  return platform::sdl::ReadWindowProperty(display, window, wmState, AnyPropertyType, 32, 0, 0).Exists();
}

// The program's window that a window manager framed in `frame` (a top-level
// window of its own, the program's window reparented into it): the one
// below it that carries WM_STATE, which managers set on the windows they
// manage. None when `frame` holds none (no manager frames it, or it is the
// manager's own).
Window ClientIn(Display* display, Window frame) {
  constexpr int kFrameDepth = 3;  // frames nest a program's window a few levels deep
  // The search goes level by level, so the match nearest to the frame wins. The first pass looks
  // at the frame's children, the third and last at its great-grandchildren.
  std::vector<Window> level{frame};
  for (int depth = 0; depth < kFrameDepth && !level.empty(); ++depth) {
    std::vector<Window> next;
    for (Window w : level) {
      Window root = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      // A window that went since the last query fails here and is skipped; its siblings are still
      // searched.
      if (!XQueryTree(display, w, &root, &parent, &children, &count)) continue;
      for (unsigned int i = 0; i < count; ++i) {
        if (HasWmState(display, children[i])) {
          const Window found = children[i];
          // The list belongs to Xlib's caller, so it must be freed on this early way out as well.
          XFree(children);
          return found;
        }
        next.push_back(children[i]);
      }
      if (children) XFree(children);
    }
    level.swap(next);
  }
  return None;
}

}  // namespace

// Each call asks the server afresh. XQueryTree gives the children bottom to top, and the list
// keeps that order.
std::vector<XWindowInfo> XSession::Windows() {
  std::vector<XWindowInfo> list;
  if (!display_) return list;
  auto* display = reinterpret_cast<Display*>(display_);
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return list;
  for (unsigned int i = 0; i < count; ++i) {
    // Under a manager that frames windows, the window a program made lies
    // in the frame: it is the one listed.
    Window window = children[i];
    // A window that carries WM_STATE itself is taken as it is, which is the case under the
    // WindowManager below, since it makes no frames. Without any manager ClientIn() finds nothing
    // and the top-level window stays.
    if (!HasWmState(display, window)) {
      const Window client = ClientIn(display, window);
      if (client != None) window = client;
    }
    // Read at its place on the screen: a manager may have framed a window
    // listed here since (its own place is then the one in the frame).
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0, y = 0;
    // IsViewable also requires every ancestor to be mapped, so iconified windows drop out.
    // Translating the window's (0, 0) to the root gives its screen place: a window at (4, 24) in a
    // borderless frame at (100, 50) is reported at (104, 74).
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        !XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child))
      continue;
    XWindowInfo info;
    info.id = window;
    info.title = Title(display, window);
    info.x = x;
    info.y = y;
    info.width = attributes.width;
    info.height = attributes.height;
    info.viewable = true;
    list.push_back(info);
  }
  if (children) XFree(children);
  return list;
}

std::optional<unsigned long> XSession::ActiveWindow() {
  if (!display_) return std::nullopt;
  auto* display = reinterpret_cast<Display*>(display_);
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  const Window window = platform::sdl::NamedWindow(display, DefaultRootWindow(display), active);
  if (window == None) return std::nullopt;
  return window;
}

// Windows() lists from the bottom up, so among several matches the lowest in the stack is
// returned. An empty `part` matches the first window listed.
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
  // Each row takes three bytes per pixel plus one filter byte: 800 x 600 needs 600 * 2401 =
  // 1,440,600 bytes.
  raw.reserve(static_cast<std::size_t>(attributes.height) * (attributes.width * 3 + 1));
  for (int y = 0; y < attributes.height; ++y) {
    // PNG expects a filter type before each row; 0 means the bytes follow unfiltered.
    raw += '\0';
    for (int x = 0; x < attributes.width; ++x) {
      // The shifts below take red from bits 16-23, green from 8-15 and blue from 0-7, so they rely
      // on a visual with that pixel layout.
      const unsigned long pixel = XGetPixel(image, x, y);
      raw += static_cast<char>((pixel >> 16) & 0xFF);
      raw += static_cast<char>((pixel >> 8) & 0xFF);
      raw += static_cast<char>(pixel & 0xFF);
    }
  }
  XDestroyImage(image);
  // `size` goes into compress2 as the room available and comes out as the length used, so the
  // buffer starts at the worst case and is cut down afterwards.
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
  // Bit depth 8 and colour type 2 (RGB), then compression, filter and interlace methods, all 0.
  // The length is given because the zero bytes would otherwise end the string early.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", std::string());
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts too, as buffered bytes may fail to reach the disk only then.
  return std::fclose(file) == 0 && written;
}

// Sums the three channels and divides by the sum of an all-white rectangle, giving 0 for black and
// 1 for white. One white and one black pixel give 765 / (3 * 255 * 2) = 0.5. A rectangle that
// reaches past the screen cannot be read and also gives 0.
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

int XSession::ScreenWidth() const {
  auto* display = reinterpret_cast<Display*>(display_);
  return display ? DisplayWidth(display, DefaultScreen(display)) : 0;
}

int XSession::ScreenHeight() const {
  auto* display = reinterpret_cast<Display*>(display_);
  return display ? DisplayHeight(display, DefaultScreen(display)) : 0;
}

// Black is 0 as well, so a caller cannot tell it from a failed read; Pixels() can, by its empty
// result.
unsigned long XSession::PixelAt(int x, int y) {
  const std::vector<unsigned long> pixel = Pixels(x, y, 1, 1);
  return pixel.empty() ? 0 : pixel.front();
}

std::vector<unsigned long> XSession::Pixels(int x, int y, int width, int height) {
  std::vector<unsigned long> pixels;
  if (!display_ || width <= 0 || height <= 0) return pixels;
  auto* display = reinterpret_cast<Display*>(display_);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Pixel (i, j) of the rectangle lands at index j * width + i: with width 4, (1, 2) is entry 9.
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) pixels.push_back(XGetPixel(image, i, j) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

// Sends the queued requests and then pauses, so that programs have time to handle one step before
// the next arrives. It does not wait for any reply, and it needs an open display, which its
// callers check first.
void XSession::Flush() {
  XFlush(reinterpret_cast<Display*>(display_));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

void XSession::Move(int x, int y) {
  if (!xtest_) return;
  XTestFakeMotionEvent(reinterpret_cast<Display*>(display_), -1, x, y, CurrentTime);
  Flush();
}

// The pointer moves in a step of its own, because the button event carries no position and acts
// wherever the pointer is. The -1 means the screen the pointer is on.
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

void XSession::DoubleClick(int x, int y) {
  if (!xtest_) return;
  auto* display = reinterpret_cast<Display*>(display_);
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  Flush();
  // With two pauses of 30 ms between them, the presses are at least 60 ms apart.
  for (int click = 0; click < 2; ++click) {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    Flush();
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    Flush();
  }
}

void XSession::Drag(int x, int y, int dx, int dy) {
  if (!xtest_) return;
  auto* display = reinterpret_cast<Display*>(display_);
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  Flush();
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  Flush();
  constexpr int kSteps = 10;
  for (int i = 1; i <= kSteps; ++i) {
    // Multiplying before dividing keeps small drags from rounding to nothing until the end: dx =
    // 25 gives offsets 2, 5, 7, 10 and so on, and the last step is exactly 25.
    XTestFakeMotionEvent(display, -1, x + dx * i / kSteps, y + dy * i / kSteps, CurrentTime);
    Flush();
  }
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  Flush();
}

void XSession::Wheel(int x, int y, bool down, int notches) {
  if (!xtest_) return;
  auto* display = reinterpret_cast<Display*>(display_);
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  Flush();
  for (int i = 0; i < notches; ++i) {
    // X reports the wheel as buttons, 4 for up and 5 for down, with one press and release per
    // notch. A count of 0 or less only moves the pointer.
    XTestFakeButtonEvent(display, down ? 5 : 4, True, CurrentTime);
    XTestFakeButtonEvent(display, down ? 5 : 4, False, CurrentTime);
    Flush();
  }
}

void XSession::Key(const std::string& keysym) {
  if (!xtest_) return;
  auto* display = reinterpret_cast<Display*>(display_);
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
  // An unknown name or a keysym on no key of the current layout gives code 0, and nothing is sent.
  // The code names a key without its modifiers, so "A" presses the same key as "a".
  if (!code) return;
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  Flush();
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  Flush();
}

// An unknown modifier returns before anything is pressed. Once it is held, it is released whatever
// Key() does, even if `keysym` has no key; otherwise it would stay down for all later input.
void XSession::KeyWith(const std::string& modifier, const std::string& keysym) {
  if (!xtest_) return;
  auto* display = reinterpret_cast<Display*>(display_);
  const KeyCode held = XKeysymToKeycode(display, XStringToKeysym(modifier.c_str()));
  if (!held) return;
  XTestFakeKeyEvent(display, held, True, CurrentTime);
  Flush();
  Key(keysym);
  XTestFakeKeyEvent(display, held, False, CurrentTime);
  Flush();
}

void XSession::RequestClose(unsigned long id) {
  if (!display_) return;
  auto* display = reinterpret_cast<Display*>(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // That program decides what to do, so the window may still be there on return.
  XSendEvent(display, id, False, NoEventMask, &event);
  Flush();
}

void XSession::Type(const std::string& ascii) {
  for (char c : ascii) {
    // Digits and lower-case letters are their own keysym names and need no Shift. Other characters
    // are skipped: "ab-1" presses a, b and 1.
    if (c >= '0' && c <= '9') Key(std::string(1, c));
    else if (c >= 'a' && c <= 'z') Key(std::string(1, c));
  }
}

// ---- the window manager -------------------------------------------------------

namespace {
// The values ICCCM gives the state field of WM_STATE.
constexpr long kNormalState = 1;
constexpr long kIconicState = 3;
// A global, since an X error handler gets no pointer of the caller's. Only BadAccess sets it, the
// server's answer when another client already holds the redirect.
bool g_redirectRefused = false;
int NoteRedirectRefused(Display*, XErrorEvent* error) {
  if (error->error_code == BadAccess) g_redirectRefused = true;
  return 0;
}
}  // namespace

// What the public calls and the serving thread share. A restored window passes from `iconified` to
// `toRestore`, then to `focusOnMap`, and leaves that list when its MapNotify arrives.
struct WindowManager::State {
  Display* display = nullptr;
  Window root = 0;
  Atom wmState = 0, changeState = 0, activeWindow = 0;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex mu;
  std::vector<Window> iconified;    // under mu
  std::vector<Window> toRestore;    // asked for, under mu
  std::vector<Window> focusOnMap;   // restored, focused once mapped (thread only)

  void SetState(Window window, long state) {
    // WM_STATE holds the state and an icon window, here none. Xlib takes format-32 data as an
    // array of long, even where long has 64 bits.
    const long data[2] = {state, static_cast<long>(None)};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), 2);
  }
  // Takes `mu` itself, so the caller must not hold it. A second request for the same window
  // changes nothing, which keeps it from being listed twice.
  void Iconify(Window window) {
    std::lock_guard lock(mu);
    if (std::find(iconified.begin(), iconified.end(), window) != iconified.end()) return;
    XUnmapWindow(display, window);
    SetState(window, kIconicState);
    iconified.push_back(window);
  }
  void Map(Window window) {
    // The redirect does not apply to the client that holds it, so this maps the window instead of
    // raising another MapRequest.
    XMapRaised(display, window);
    SetState(window, kNormalState);
  }
  // A window asked to move wholly off the screen is kept a tenth inside it
  // at the nearest edges, as desktop window managers keep a window within
  // the user's reach.
  void KeepPartlyOnScreen(Window window, unsigned long mask, XWindowChanges& changes) {
    // A request that only resizes or restacks is passed on unchanged.
    if (!(mask & (CWX | CWY))) return;
    XWindowAttributes now{}, screen{};
    if (!XGetWindowAttributes(display, window, &now) || !XGetWindowAttributes(display, root, &screen)) return;
    const int width = (mask & CWWidth) ? changes.width : now.width;
    const int height = (mask & CWHeight) ? changes.height : now.height;
    int& x = changes.x;
    int& y = changes.y;
    // A coordinate the program did not ask for is filled from the present place, so that the test
    // below sees where the window would really end up.
    if (!(mask & CWX)) x = now.x;
    if (!(mask & CWY)) y = now.y;
    // Only a window with nothing left on the screen is corrected. At width 200, x = -199 still
    // shows one column and passes.
    const bool outside = x + width <= 0 || y + height <= 0 || x >= screen.width || y >= screen.height;
    if (!outside) return;
    // For width 200 on a 1000-pixel screen, x is held between -180 and 980: a request for 1500
    // becomes 980 and leaves 20 pixels showing.
    x = std::clamp(x, -width * 9 / 10, screen.width - width / 10);
    y = std::clamp(y, -height * 9 / 10, screen.height - height / 10);
  }
};

WindowManager::WindowManager(const std::string& display) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.display = XOpenDisplay(display.c_str());
  if (!s.display) return;
  s.root = DefaultRootWindow(s.display);
  s.wmState = XInternAtom(s.display, "WM_STATE", False);
  s.changeState = XInternAtom(s.display, "WM_CHANGE_STATE", False);
  s.activeWindow = XInternAtom(s.display, "_NET_ACTIVE_WINDOW", False);
  // Only one client may redirect the root's children: the manager.
  XSync(s.display, False);
  // The first XSync delivered errors of earlier requests to the old handler; the one after
  // XSelectInput waits for the server's answer while this handler is still in place. Without the
  // second, a refusal could arrive after the flag was read.
  auto previous = XSetErrorHandler(NoteRedirectRefused);
  g_redirectRefused = false;
  XSelectInput(s.display, s.root, SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(s.display, False);
  XSetErrorHandler(previous);
  if (g_redirectRefused) return;
  ok_ = true;
  // Started last, when the connection and the atoms are set; from here on the thread serves this
  // connection.
  s.thread = std::thread([this] { Serve(); });
}

WindowManager::~WindowManager() {
  State& s = *state_;
  s.stop = true;
  // The thread must end before its connection is closed. No thread exists if the constructor gave
  // up early, hence the joinable() test.
  if (s.thread.joinable()) s.thread.join();
  if (s.display) XCloseDisplay(s.display);
}

// Each pass first maps what was asked to be restored, then handles at most one event.
void WindowManager::Serve() {
  State& s = *state_;
  pollfd fd{ConnectionNumber(s.display), POLLIN, 0};
  while (!s.stop) {
    {
      std::vector<Window> restore;
      {
        std::lock_guard lock(s.mu);
        // Swapped out so that the lock is not held during X requests.
        restore.swap(s.toRestore);
      }
      for (Window w : restore) {
        s.Map(w);
        // Focus has to wait for MapNotify: the server refuses it for a window that is not yet
        // viewable.
        s.focusOnMap.push_back(w);
      }
      XFlush(s.display);
    }
    // Xlib may have read events into its own queue already, where poll() on the socket would not
    // see them, so the queue is asked first. The 20 ms limit bounds how long a stop or a restore
    // goes unnoticed when no events come.
    if (!XPending(s.display)) {
      ::poll(&fd, 1, 20);
      continue;
    }
    XEvent e;
    XNextEvent(s.display, &e);
    switch (e.type) {
      case MapRequest:
        // The redirect held the window back; it appears only because the manager maps it here.
        s.Map(e.xmaprequest.window);
        break;
      case ConfigureRequest: {
        const XConfigureRequestEvent& r = e.xconfigurerequest;
        XWindowChanges changes{};
        changes.x = r.x;
        changes.y = r.y;
        changes.width = r.width;
        changes.height = r.height;
        changes.border_width = r.border_width;
        changes.sibling = r.above;
        changes.stack_mode = r.detail;
        // Must come before XConfigureWindow, as it corrects `changes` in place. Only the fields
        // named in the mask take effect.
        s.KeepPartlyOnScreen(r.window, static_cast<unsigned long>(r.value_mask), changes);
        XConfigureWindow(s.display, r.window, static_cast<unsigned>(r.value_mask), &changes);
        break;
      }
      case CirculateRequest:
        if (e.xcirculaterequest.place == PlaceOnTop) XRaiseWindow(s.display, e.xcirculaterequest.window);
        else XLowerWindow(s.display, e.xcirculaterequest.window);
        break;
      case ClientMessage:
        if (e.xclient.message_type == s.changeState && e.xclient.data.l[0] == kIconicState) {
          s.Iconify(e.xclient.window);
        } else if (e.xclient.message_type == s.activeWindow) {
          // Activating an iconified window gives it back.
          std::lock_guard lock(s.mu);
          // The window is only queued here and mapped on the next pass, the same way Restore()
          // takes. A window that is not iconified is left alone.
          auto it = std::find(s.iconified.begin(), s.iconified.end(), e.xclient.window);
          if (it != s.iconified.end()) {
            s.iconified.erase(it);
            s.toRestore.push_back(e.xclient.window);
          }
        }
        break;
      case MapNotify: {
        auto it = std::find(s.focusOnMap.begin(), s.focusOnMap.end(), e.xmap.window);
        if (it != s.focusOnMap.end()) {
          s.focusOnMap.erase(it);
          XSetInputFocus(s.display, e.xmap.window, RevertToPointerRoot, CurrentTime);
        }
        break;
      }
      case DestroyNotify: {
        // The lock ends with this block, before the fall into the focus check, whose query waits
        // for the server.
        std::lock_guard lock(s.mu);
        std::erase(s.iconified, e.xdestroywindow.window);
      }
        [[fallthrough]];
      case UnmapNotify: {
        // A window that had the focus went (a question answered): the focus
        // goes back to the windows under the pointer, as a desktop gives it
        // back, instead of staying with no window.
        Window focus = None;
        int revert = 0;
        // Iconifying a window also unmaps it, so this check runs then too.
        XGetInputFocus(s.display, &focus, &revert);
        if (focus == None) XSetInputFocus(s.display, PointerRoot, RevertToPointerRoot, CurrentTime);
        break;
      }
      default: break;
    }
    XFlush(s.display);
  }
}

// Copies the list under the lock and reads the titles on a connection of its own, leaving the
// thread's connection to the thread. The manager's display must be open, since its name is taken
// from there. The result is also empty when the extra connection fails.
std::vector<std::string> WindowManager::Iconified() {
  std::vector<Window> windows;
  {
    std::lock_guard lock(state_->mu);
    windows = state_->iconified;
  }
  std::vector<std::string> titles;
  Display* display = XOpenDisplay(DisplayString(state_->display));
  if (!display) return titles;
  for (Window w : windows) titles.push_back(Title(display, w));
  XCloseDisplay(display);
  return titles;
}

// Looks titles up as Iconified() does, with the same need for an open display. If several match,
// the one iconified last wins.
bool WindowManager::Restore(const std::string& part) {
  std::vector<Window> windows;
  {
    std::lock_guard lock(state_->mu);
    windows = state_->iconified;
  }
  Display* display = XOpenDisplay(DisplayString(state_->display));
  if (!display) return false;
  Window found = 0;
  for (Window w : windows)
    if (Title(display, w).find(part) != std::string::npos) found = w;
  XCloseDisplay(display);
  if (!found) return false;
  std::lock_guard lock(state_->mu);
  std::erase(state_->iconified, found);
  // The serving thread does the mapping on a later pass, so true means the restore is queued, not
  // that the window is visible yet; callers have to wait for it.
  state_->toRestore.push_back(found);
  return true;
}

}  // namespace smoke
