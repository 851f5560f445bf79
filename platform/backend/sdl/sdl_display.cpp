#include "platform/backend/sdl/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#endif

namespace platform::sdl {

bool PrepareXlibForThreads() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // The library SDL loads for X11 (the same handle once SDL loads it).
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  const auto initThreads = xlib ? reinterpret_cast<Status (*)()>(dlsym(xlib, "XInitThreads")) : nullptr;
  if (!initThreads || !initThreads()) return false;
  // Every connection asks libXau (loaded with Xlib) for the name of the
  // authority file, which it keeps in a buffer made on the first call,
  // without a lock: two threads making their first connections at once
  // could each free and make it while the other writes the name into it,
  // and the heap is corrupt. Made here, while one thread uses Xlib; later
  // calls write the same name into it.
  if (void* xau = dlopen("libXau.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
    if (const auto fileName = reinterpret_cast<char* (*)()>(dlsym(xau, "XauFileName"))) fileName();
  return true;
#else
  return false;
#endif
}

namespace {

std::atomic<void (*)(const std::string&)> g_onDisplayLost{nullptr};

#if defined(SDL_VIDEO_DRIVER_X11)
int OnXlibConnectionBroken(Display* display) {
  const char* name = display ? DisplayString(display) : nullptr;
  const std::string why =
      std::string("the display \"") + (name ? name : "") + "\" went away: its X server closed the connection";
  if (const auto onLost = g_onDisplayLost.load()) onLost(why);
  // Back in Xlib, exit() would follow.
  for (;;) ::pause();
}
#endif

}  // namespace

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

std::atomic<Display*> g_passingWindowsOn{nullptr};
// The handler ours was put over; ours is never its own.
std::atomic<XErrorHandler> g_beforeOurs{nullptr};

bool ReadsAWindow(unsigned char request) {
  // The core protocol's request codes (X11/Xproto.h, whose types clash with
  // the platform's): GetWindowAttributes, GetGeometry, QueryTree,
  // GetProperty, QueryPointer, TranslateCoords.
  constexpr unsigned char kReads[] = {3, 14, 15, 20, 38, 40};
  return std::find(std::begin(kReads), std::end(kReads), request) != std::end(kReads);
}

int OnXlibError(Display* display, XErrorEvent* error) {
  if (display == g_passingWindowsOn.load() && (error->error_code == BadWindow || error->error_code == BadDrawable) &&
      ReadsAWindow(error->request_code))
    return 0;
  const XErrorHandler before = g_beforeOurs.load();
  return before ? before(display, error) : 0;
}

}  // namespace
#endif

void CatchDisplayLoss(void (*onLost)(const std::string& why)) {
  if (onLost) g_onDisplayLost = onLost;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!g_onDisplayLost.load()) return;
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  using Handler = int (*)(Display*);
  const auto set = xlib ? reinterpret_cast<Handler (*)(Handler)>(dlsym(xlib, "XSetIOErrorHandler")) : nullptr;
  if (set) set(&OnXlibConnectionBroken);
  const auto setErrors =
      xlib ? reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(xlib, "XSetErrorHandler")) : nullptr;
  if (setErrors)
    if (const XErrorHandler before = setErrors(&OnXlibError); before != &OnXlibError) g_beforeOurs = before;
#endif
}

void ToleratePassingWindows(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
  g_passingWindowsOn = static_cast<Display*>(display);
#else
  (void)display;
#endif
}

namespace {

// What the X server at `name` answers to a connection, "" when it takes it.
// Xlib opens its connections through xcb (loaded with it), which alone
// tells why one failed: Xlib only says that it did.
std::string XConnectionError(const char* name) {
#if defined(SDL_VIDEO_DRIVER_X11)
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  const auto connect = xcb ? reinterpret_cast<xcb_connection_t* (*)(const char*, int*)>(dlsym(xcb, "xcb_connect"))
                           : nullptr;
  const auto hasError =
      xcb ? reinterpret_cast<int (*)(xcb_connection_t*)>(dlsym(xcb, "xcb_connection_has_error")) : nullptr;
  const auto disconnect =
      xcb ? reinterpret_cast<void (*)(xcb_connection_t*)>(dlsym(xcb, "xcb_disconnect")) : nullptr;
  if (!connect || !hasError || !disconnect) return "the X library cannot be loaded";
  errno = 0;
  xcb_connection_t* connection = connect(name, nullptr);
  const int connectErrno = errno;
  const int error = hasError(connection);
  disconnect(connection);
  switch (error) {
    case 0: return "";
    case XCB_CONN_ERROR:
      // A socket that could not connect leaves its errno; a server that
      // turned the connection down while it was set up (no authorisation,
      // too many clients) wrote its reason to standard error through xcb.
      // A server that ended while the connection was set up resets it.
      if (connectErrno == ECONNREFUSED || connectErrno == ENOENT || connectErrno == ETIMEDOUT ||
          connectErrno == EHOSTUNREACH || connectErrno == ENETUNREACH || connectErrno == EACCES ||
          connectErrno == ECONNRESET || connectErrno == EPIPE)
        return std::string("no X server answers there (") + std::strerror(connectErrno) + ")";
      if (connectErrno == 0) return "no X server can be reached there";
      return "the X server refused the connection";
    case XCB_CONN_CLOSED_PARSE_ERR: return "the name is not a display's name";
    case XCB_CONN_CLOSED_INVALID_SCREEN: return "the X server has no such screen";
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT: return "out of memory";
    default: return "the X connection failed (xcb error " + std::to_string(error) + ")";
  }
#else
  (void)name;
  return "";
#endif
}

}  // namespace

std::string WhyNoWindowsCanBeShown(const std::string& sdlError) {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x && *x) {
    const std::string display = std::string("the display \"") + x + "\"";
    const std::string refused = XConnectionError(x);
    if (!refused.empty()) return display + " cannot be opened: " + refused;
    return "SDL cannot show windows on " + display + ": " + sdlError;
  }
  if (wayland && *wayland) return std::string("SDL cannot show windows on the Wayland display \"") + wayland + "\": " + sdlError;
  return "no display is named (DISPLAY is not set)";
}

bool ReadSoleMonitor(MonitorDesc& out, HeldDisplay* hold) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  // The libraries SDL loads for X11 (the same handles once SDL loads them).
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  void* xrandr = xlib ? dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL) : nullptr;
  if (!xrandr) return false;
  const auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(xlib, "XOpenDisplay"));
  const auto close = reinterpret_cast<int (*)(Display*)>(dlsym(xlib, "XCloseDisplay"));
  const auto internAtom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(xlib, "XInternAtom"));
  const auto getProperty =
      reinterpret_cast<int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                               unsigned long*, unsigned char**)>(dlsym(xlib, "XGetWindowProperty"));
  const auto xfree = reinterpret_cast<int (*)(void*)>(dlsym(xlib, "XFree"));
  const auto queryExtension = reinterpret_cast<Bool (*)(Display*, int*, int*)>(dlsym(xrandr, "XRRQueryExtension"));
  const auto queryVersion = reinterpret_cast<Status (*)(Display*, int*, int*)>(dlsym(xrandr, "XRRQueryVersion"));
  const auto getMonitors =
      reinterpret_cast<XRRMonitorInfo* (*)(Display*, Window, Bool, int*)>(dlsym(xrandr, "XRRGetMonitors"));
  const auto freeMonitors = reinterpret_cast<void (*)(XRRMonitorInfo*)>(dlsym(xrandr, "XRRFreeMonitors"));
  if (!open || !close || !internAtom || !getProperty || !xfree || !queryExtension || !queryVersion ||
      !getMonitors || !freeMonitors)
    return false;
  Display* display = open(nullptr);
  if (!display) return false;
  const Window root = DefaultRootWindow(display);
  bool read = false;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (queryExtension(display, &eventBase, &errorBase) && queryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* monitors = getMonitors(display, root, True, &count);
    if (monitors && count == 1) {
      const XRRMonitorInfo& m = monitors[0];
      out.monitor = RECT{m.x, m.y, m.x + m.width, m.y + m.height};
      // SDL: the desktop's work area (_NET_WORKAREA) cut to the monitor,
      // the monitor itself when the desktop gives none; the horizontal DPI
      // from the width in millimetres, 96 where the display's is nonsense.
      out.work = out.monitor;
      Atom type = None;
      int format = 0;
      unsigned long items = 0, left = 0;
      unsigned char* data = nullptr;
      if (getProperty(display, root, internAtom(display, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL, &type,
                      &format, &items, &left, &data) == Success &&
          items >= 4 && data) {
        const long* p = reinterpret_cast<const long*>(data);
        const RECT area{static_cast<LONG>(p[0]), static_cast<LONG>(p[1]), static_cast<LONG>(p[0] + p[2]),
                        static_cast<LONG>(p[1] + p[3])};
        out.work = RECT{std::max(area.left, out.monitor.left), std::max(area.top, out.monitor.top),
                        std::min(area.right, out.monitor.right), std::min(area.bottom, out.monitor.bottom)};
        if (out.work.left >= out.work.right || out.work.top >= out.work.bottom) out.work = RECT{0, 0, 0, 0};
      }
      if (data) xfree(data);
      const float hdpi = m.mwidth > 0 ? static_cast<float>(m.width) * 25.4f / static_cast<float>(m.mwidth) : 0.0f;
      out.dpi = hdpi >= 72 && hdpi <= 480 ? static_cast<UINT>(hdpi + 0.5f) : 96;
      read = true;
    }
    if (monitors) freeMonitors(monitors);
  }
  if (hold) {
    hold->Close();
    hold->display_ = display;
  } else {
    close(display);
  }
  return read;
#else
  (void)out;
  (void)hold;
  return false;
#endif
}

void HeldDisplay::Close() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!display_) return;
  // Opened through the same library (see ReadSoleMonitor), which is loaded.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  const auto close = xlib ? reinterpret_cast<int (*)(Display*)>(dlsym(xlib, "XCloseDisplay")) : nullptr;
  if (close) close(static_cast<Display*>(display_));
  display_ = nullptr;
#endif
}

bool OpenPointerDisplay(HeldDisplay& out) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // The library SDL loaded for X11 (see ReadSoleMonitor).
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  const auto open = xlib ? reinterpret_cast<Display* (*)(const char*)>(dlsym(xlib, "XOpenDisplay")) : nullptr;
  Display* display = open ? open(nullptr) : nullptr;
  if (!display) return false;
  out.Close();
  out.display_ = display;
  return true;
#else
  (void)out;
  return false;
#endif
}

bool QueryPointer(HeldDisplay& display, POINT& screen) {
#if defined(SDL_VIDEO_DRIVER_X11)
  using Query = Bool (*)(Display*, Window, Window*, Window*, int*, int*, int*, int*, unsigned int*);
  using RootOf = Window (*)(Display*);
  static void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  static const auto query = xlib ? reinterpret_cast<Query>(dlsym(xlib, "XQueryPointer")) : nullptr;
  static const auto rootOf = xlib ? reinterpret_cast<RootOf>(dlsym(xlib, "XDefaultRootWindow")) : nullptr;
  Display* d = static_cast<Display*>(display.display_);
  if (!d || !query || !rootOf) return false;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  if (!query(d, rootOf(d), &root, &child, &rootX, &rootY, &x, &y, &mask)) return false;
  screen = POINT{rootX, rootY};
  return true;
#else
  (void)display;
  (void)screen;
  return false;
#endif
}

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// xcb as Xlib loaded it, and the way from an Xlib connection to its xcb
// one: a round trip over xcb can be awaited with a deadline, one over Xlib
// cannot.
struct Xcb {
  xcb_connection_t* (*ofDisplay)(Display*) = nullptr;
  xcb_get_input_focus_cookie_t (*getInputFocus)(xcb_connection_t*) = nullptr;
  int (*flush)(xcb_connection_t*) = nullptr;
  int (*fileDescriptor)(xcb_connection_t*) = nullptr;
  int (*pollForReply)(xcb_connection_t*, unsigned int, void**, xcb_generic_error_t**) = nullptr;
  int (*hasError)(xcb_connection_t*) = nullptr;
  bool ok = false;
};

const Xcb& TheXcb() {
  static const Xcb xcb = [] {
    Xcb x;
    void* bridge = dlopen("libX11-xcb.so.1", RTLD_NOW | RTLD_LOCAL);
    void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!bridge || !lib) return x;
    x.ofDisplay = reinterpret_cast<decltype(x.ofDisplay)>(dlsym(bridge, "XGetXCBConnection"));
    x.getInputFocus = reinterpret_cast<decltype(x.getInputFocus)>(dlsym(lib, "xcb_get_input_focus"));
    x.flush = reinterpret_cast<decltype(x.flush)>(dlsym(lib, "xcb_flush"));
    x.fileDescriptor = reinterpret_cast<decltype(x.fileDescriptor)>(dlsym(lib, "xcb_get_file_descriptor"));
    x.pollForReply = reinterpret_cast<decltype(x.pollForReply)>(dlsym(lib, "xcb_poll_for_reply"));
    x.hasError = reinterpret_cast<decltype(x.hasError)>(dlsym(lib, "xcb_connection_has_error"));
    x.ok = x.ofDisplay && x.getInputFocus && x.flush && x.fileDescriptor && x.pollForReply && x.hasError;
    return x;
  }();
  return xcb;
}
#endif

}  // namespace

DisplayAnswer AskDisplay(HeldDisplay& display, std::chrono::steady_clock::time_point deadline, int stopFd) {
#if defined(SDL_VIDEO_DRIVER_X11)
  constexpr std::int64_t kSharedAskSliceMs = 5;
  const Xcb& x = TheXcb();
  xcb_connection_t* c = x.ok && display.display_ ? x.ofDisplay(static_cast<Display*>(display.display_)) : nullptr;
  if (!c || x.hasError(c)) return DisplayAnswer::CannotAsk;
  const unsigned int request = x.getInputFocus(c).sequence;
  if (x.flush(c) <= 0) return DisplayAnswer::CannotAsk;
  const int fd = x.fileDescriptor(c);
  for (;;) {
    // Reads what the connection holds without waiting for more.
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (x.pollForReply(c, request, &reply, &error)) {
      std::free(reply);
      std::free(error);
      return x.hasError(c) ? DisplayAnswer::CannotAsk : DisplayAnswer::Answered;
    }
    if (x.hasError(c)) return DisplayAnswer::CannotAsk;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return DisplayAnswer::Silent;
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    // A caller beside the watch shares its connection, and either may read
    // the other's answer into the connection's queue, which the descriptor
    // no longer shows: such a caller looks at the queue now and then.
    const std::int64_t slice = stopFd >= 0 ? 60000 : kSharedAskSliceMs;
    const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    const int ready = ::poll(fds, stopFd >= 0 ? 2 : 1, static_cast<int>(std::min<std::int64_t>(waitMs, slice)));
    if (ready < 0 && errno != EINTR) return DisplayAnswer::CannotAsk;
    if (ready > 0 && stopFd >= 0 && fds[1].revents != 0) return DisplayAnswer::Stopped;
  }
#else
  (void)display;
  (void)deadline;
  (void)stopFd;
  return DisplayAnswer::CannotAsk;
#endif
}

PointerNews DisplayPointerNews(const SDL_Event& event, int& xinput) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return PointerNews::Nothing;
  const XEvent& e = event.syswm.msg->msg.x11.event;
  switch (e.type) {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify: return PointerNews::Placed;
    case GenericEvent: break;
    default: return PointerNews::Nothing;
  }
  if (xinput == kXInputUnknown) {
    static void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    using QueryExtension = Bool (*)(Display*, const char*, int*, int*, int*);
    static const auto query = xlib ? reinterpret_cast<QueryExtension>(dlsym(xlib, "XQueryExtension")) : nullptr;
    int opcode = 0, firstEvent = 0, firstError = 0;
    xinput = query && query(e.xgeneric.display, "XInputExtension", &opcode, &firstEvent, &firstError) ? opcode : -1;
  }
  if (e.xgeneric.extension != xinput) return PointerNews::Nothing;
  switch (e.xgeneric.evtype) {
    case XI_RawMotion: return PointerNews::Moved;
    case XI_ButtonPress:
    case XI_ButtonRelease:
    case XI_Motion: return PointerNews::Placed;
    default: return PointerNews::Nothing;
  }
#else
  (void)event;
  (void)xinput;
  return PointerNews::Nothing;
#endif
}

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
  unsigned long (*nextRequest)(Display*) = nullptr;
  int (*eventsQueued)(Display*, int) = nullptr;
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
    x.nextRequest = reinterpret_cast<decltype(x.nextRequest)>(dlsym(lib, "XNextRequest"));
    x.eventsQueued = reinterpret_cast<decltype(x.eventsQueued)>(dlsym(lib, "XEventsQueued"));
    x.ok = x.getAttributes && x.defaultColormap && x.freeColormap && x.sync && x.setErrorHandler && x.nextRequest &&
           x.eventsQueued;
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

void* DisplayConnection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  return TheXlib().ok && X11Of(window, info) ? info.info.x11.display : nullptr;
#else
  (void)window;
  return nullptr;
#endif
}

unsigned long DisplayReadMark(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
  return display ? TheXlib().nextRequest(static_cast<Display*>(display)) : 0;
#else
  (void)display;
  return 0;
#endif
}

bool DisplayReadSince(void* display, unsigned long mark) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!display) return true;
  const Xlib& x = TheXlib();
  Display* d = static_cast<Display*>(display);
  return x.nextRequest(d) != mark || x.eventsQueued(d, QueuedAlready) > 0;
#else
  (void)display;
  (void)mark;
  return true;
#endif
}

WindowLook ReadWindowLook(SDL_Window* window) {
  WindowLook look;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  const Xlib& x = TheXlib();
  if (!x.ok || !X11Of(window, info)) return look;
  XWindowAttributes attributes{};
  if (!x.getAttributes(info.info.x11.display, info.info.x11.window, &attributes) || !attributes.screen) return look;
  if (attributes.colormap != x.defaultColormap(attributes.screen)) look.colormap = attributes.colormap;
  look.visual = attributes.visual;
  look.depth = attributes.depth;
#else
  (void)window;
#endif
  return look;
}

void DestroyWindow(SDL_Window* window, unsigned long colormap) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  const Xlib& x = TheXlib();
  Display* display = colormap && X11Of(window, info) ? info.info.x11.display : nullptr;
  SDL_DestroyWindow(window);
  if (!display || !x.ok) return;
  // Errors of the requests before it reach the handler in place through
  // ours, so one round trip after the free serves them all.
  g_freeing = colormap;
  g_previousHandler = x.setErrorHandler(IgnoreFreedColormap);
  x.freeColormap(display, colormap);
  x.sync(display, False);
  x.setErrorHandler(g_previousHandler);
  g_freeing = 0;
#else
  (void)colormap;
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

bool DisplayButtonPress(const SDL_Event& event, std::uint8_t& button, int& x, int& y, std::uint32_t& serverMs) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = event.syswm.msg->msg.x11.event;
  if (e.type != ButtonPress || e.xbutton.button < Button1 || e.xbutton.button > Button3) return false;
  button = static_cast<std::uint8_t>(e.xbutton.button);
  x = e.xbutton.x_root;
  y = e.xbutton.y_root;
  serverMs = static_cast<std::uint32_t>(e.xbutton.time);
  return true;
#else
  (void)event;
  (void)button;
  (void)x;
  (void)y;
  (void)serverMs;
  return false;
#endif
}

bool IsDisplayPointerMotion(const SDL_Event& event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  return event.type == SDL_SYSWMEVENT && event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
         event.syswm.msg->msg.x11.event.type == MotionNotify;
#else
  (void)event;
  return false;
#endif
}

}  // namespace platform::sdl
