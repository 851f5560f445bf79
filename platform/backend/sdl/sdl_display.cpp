#include "platform/backend/sdl/sdl_display.h"

#include <SDL.h>
#include <SDL_syswm.h>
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
#include <X11/Xauth.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "platform/backend/sdl/x_window_property.h"
#endif

namespace platform::sdl {

bool PrepareXlibForThreads() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!XInitThreads()) return false;
  // Every connection asks libXau (loaded with Xlib) for the name of the
  // authority file, which it keeps in a buffer made on the first call,
  // without a lock: two threads making their first connections at once
  // could each free and make it while the other writes the name into it,
  // and the heap is corrupt. Made here, while one thread uses Xlib; later
  // calls write the same name into it.
  XauFileName();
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

std::atomic<Display*> g_goneWindowReadsIgnoredOn{nullptr};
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
  if (display == g_goneWindowReadsIgnoredOn.load() &&
      (error->error_code == BadWindow || error->error_code == BadDrawable) && ReadsAWindow(error->request_code))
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
  XSetIOErrorHandler(&OnXlibConnectionBroken);
  if (const XErrorHandler before = XSetErrorHandler(&OnXlibError); before != &OnXlibError) g_beforeOurs = before;
#endif
}

void IgnoreGoneWindowReadsOn(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
  g_goneWindowReadsIgnoredOn = static_cast<Display*>(display);
#else
  (void)display;
#endif
}

namespace {

// What the X server at `name` answers to a connection, "" when it takes it.
// Xlib opens its connections through xcb, which alone tells why one failed:
// Xlib only says that it did.
std::string XConnectionError(const char* name) {
#if defined(SDL_VIDEO_DRIVER_X11)
  errno = 0;
  xcb_connection_t* connection = xcb_connect(name, nullptr);
  const int connectErrno = errno;
  const int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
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
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const Window root = DefaultRootWindow(display);
  bool read = false;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    if (monitors && count == 1) {
      const XRRMonitorInfo& m = monitors[0];
      out.monitor = RECT{m.x, m.y, m.x + m.width, m.y + m.height};
      // SDL: the desktop's work area (_NET_WORKAREA) cut to the monitor,
      // the monitor itself when the desktop gives none; the horizontal DPI
      // from the width in millimetres, 96 where the display's is nonsense.
      out.work = out.monitor;
      const XWindowProperty workArea =
          ReadWindowProperty(display, root, XInternAtom(display, "_NET_WORKAREA", False), XA_CARDINAL, 32, 0, 4);
      if (workArea.longs.size() >= 4) {
        // x, y, width, height: CARDINALs, which Xlib hands as longs.
        const long x = static_cast<long>(workArea.longs[0]), y = static_cast<long>(workArea.longs[1]);
        const long width = static_cast<long>(workArea.longs[2]), height = static_cast<long>(workArea.longs[3]);
        const RECT area{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + width),
                        static_cast<LONG>(y + height)};
        out.work = RECT{std::max(area.left, out.monitor.left), std::max(area.top, out.monitor.top),
                        std::min(area.right, out.monitor.right), std::min(area.bottom, out.monitor.bottom)};
        if (out.work.left >= out.work.right || out.work.top >= out.work.bottom) out.work = RECT{0, 0, 0, 0};
      }
      const float hdpi = m.mwidth > 0 ? static_cast<float>(m.width) * 25.4f / static_cast<float>(m.mwidth) : 0.0f;
      out.dpi = hdpi >= 72 && hdpi <= 480 ? static_cast<UINT>(hdpi + 0.5f) : 96;
      read = true;
    }
    if (monitors) XRRFreeMonitors(monitors);
  }
  if (hold) {
    hold->Close();
    hold->display_ = display;
  } else {
    XCloseDisplay(display);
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
  XCloseDisplay(static_cast<Display*>(display_));
  display_ = nullptr;
#endif
}

bool OpenPointerDisplay(HeldDisplay& out) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = XOpenDisplay(nullptr);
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
  Display* d = static_cast<Display*>(display.display_);
  if (!d) return false;
  Window root = 0, child = 0;
  int rootX = 0, rootY = 0, x = 0, y = 0;
  unsigned int mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &x, &y, &mask)) return false;
  screen = POINT{rootX, rootY};
  return true;
#else
  (void)display;
  (void)screen;
  return false;
#endif
}

DisplayAnswer AskDisplay(HeldDisplay& display, std::chrono::steady_clock::time_point deadline, int stopFd) {
#if defined(SDL_VIDEO_DRIVER_X11)
  constexpr std::int64_t kSharedAskSliceMs = 5;
  // A round trip over Xlib's connection as xcb sees it can be awaited with
  // a deadline; one over Xlib cannot.
  xcb_connection_t* c = display.display_ ? XGetXCBConnection(static_cast<Display*>(display.display_)) : nullptr;
  if (!c || xcb_connection_has_error(c)) return DisplayAnswer::CannotAsk;
  const unsigned int request = xcb_get_input_focus(c).sequence;
  if (xcb_flush(c) <= 0) return DisplayAnswer::CannotAsk;
  const int fd = xcb_get_file_descriptor(c);
  for (;;) {
    // Reads what the connection holds without waiting for more.
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(c, request, &reply, &error)) {
      std::free(reply);
      std::free(error);
      return xcb_connection_has_error(c) ? DisplayAnswer::CannotAsk : DisplayAnswer::Answered;
    }
    if (xcb_connection_has_error(c)) return DisplayAnswer::CannotAsk;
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
    int opcode = 0, firstEvent = 0, firstError = 0;
    xinput = XQueryExtension(e.xgeneric.display, "XInputExtension", &opcode, &firstEvent, &firstError) ? opcode : -1;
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
  // A window manager is the one client that redirects the root window's
  // children (ICCCM); without one an iconify request goes unanswered.
  XWindowAttributes root{};
  if (!XGetWindowAttributes(info.info.x11.display, DefaultRootWindow(info.info.x11.display), &root)) return true;
  return (root.all_event_masks & SubstructureRedirectMask) != 0;
#else
  (void)window;
  return true;
#endif
}

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// SDL's window-system information of `window`, into `info`; false unless the
// window is shown on an X display.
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
  return X11Of(window, info) ? info.info.x11.display : nullptr;
#else
  (void)window;
  return nullptr;
#endif
}

unsigned long DisplayReadMark(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
  return display ? XNextRequest(static_cast<Display*>(display)) : 0;
#else
  (void)display;
  return 0;
#endif
}

bool DisplayReadSince(void* display, unsigned long mark) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!display) return true;
  Display* d = static_cast<Display*>(display);
  return XNextRequest(d) != mark || XEventsQueued(d, QueuedAlready) > 0;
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
  if (!X11Of(window, info)) return look;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) || !attributes.screen)
    return look;
  if (attributes.colormap != XDefaultColormapOfScreen(attributes.screen)) look.colormap = attributes.colormap;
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
  Display* display = colormap && X11Of(window, info) ? info.info.x11.display : nullptr;
  SDL_DestroyWindow(window);
  if (!display) return;
  // Errors of the requests before it reach the handler in place through
  // ours, so one round trip after the free serves them all.
  g_freeing = colormap;
  g_previousHandler = XSetErrorHandler(IgnoreFreedColormap);
  XFreeColormap(display, colormap);
  XSync(display, False);
  XSetErrorHandler(g_previousHandler);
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
