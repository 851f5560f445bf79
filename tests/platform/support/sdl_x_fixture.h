// What the SDL back-end tests share: a private Xvfb started once per test
// program, the X screen read and driven through Xlib and XTest, and a
// fixture that makes plain painted windows and lets the back end catch up.
#pragma once

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/compositor.h"
#include "platform/backend/sdl/sdl_backend.h"
#include "platform/backend/sdl/sdl_display.h"
#include "platform/backend/sdl/sdl_testing.h"
#include "platform/gdi/gdi.h"
#include "platform/base/globalmem.h"
#include "platform/mfc/dialog.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/clipboard.h"
#include "platform/user/user.h"
#include "platform/testing/xvfb.h"

// After the platform headers: Xlib's macros (KeyPress, None, ...) would
// clobber their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <SDL2/SDL_syswm.h>

#include "platform/backend/sdl/x_window_property.h"

namespace sdltest {

inline std::string g_display;

// Reads and drives the X screen over a connection of its own.
class XScreen {
 public:
  XScreen() : display_(XOpenDisplay(g_display.c_str())) {
    int event = 0, error = 0, major = 0, minor = 0;
    xtest_ = display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
  }
  ~XScreen() {
    if (display_) XCloseDisplay(display_);
  }
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;
  bool Ok() const { return display_ != nullptr; }
  // Whether the display takes input made up by a client (XTest), as the
  // clicks, moves and keys below are.
  bool HasXTest() const { return xtest_; }
  // A left click at a screen point, as the user's mouse makes it.
  void Click(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, 0);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XTestFakeButtonEvent(display_, 1, False, 0);
    Sent();
  }
  // A click at a point and, at once, a press there dragged to another: the
  // display takes them all in before the program hears of the first.
  void ClickThenDrag(int x, int y, int toX, int toY) {
    XTestFakeMotionEvent(display_, -1, x, y, 0);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XTestFakeButtonEvent(display_, 1, False, 0);
    XTestFakeButtonEvent(display_, 1, True, 0);
    XTestFakeMotionEvent(display_, -1, toX, toY, 0);
    Sent();
  }
  // One notch of the wheel at a screen point (down: towards the user).
  void Wheel(int x, int y, bool down) {
    XTestFakeMotionEvent(display_, -1, x, y, 0);
    XTestFakeButtonEvent(display_, down ? 5 : 4, True, 0);
    XTestFakeButtonEvent(display_, down ? 5 : 4, False, 0);
    Sent();
  }
  // The left button by XTest, and pointer moves with it held.
  void Button(bool down) {
    XTestFakeButtonEvent(display_, 1, down ? True : False, 0);
    Sent();
  }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, 0);
    Sent();
  }
  // A key pressed and released by XTest ("Escape", "Return").
  void Key(const char* name) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    Sent();
  }
  // Whether no program holds the pointer (a grab of it from here succeeds;
  // it is let go at once).
  bool PointerFree() {
    const int status = XGrabPointer(display_, DefaultRootWindow(display_), False, ButtonPressMask, GrabModeAsync,
                                    GrabModeAsync, None, None, CurrentTime);
    if (status != GrabSuccess) return false;
    XUngrabPointer(display_, CurrentTime);
    Sent();
    return true;
  }
  // Waits until the server has taken the fake input in: a flush alone
  // leaves it queued, and the back end's own round trip may then come back
  // before the server has made the events it waits for.
  void Sent() { XSync(display_, False); }
  // The window a WINDOW property of `window` names (WM_TRANSIENT_FOR,
  // _NET_ACTIVE_WINDOW of the root window); 0 when it names none.
  unsigned long NamedWindow(unsigned long window, const char* property) {
    return platform::sdl::NamedWindow(display_, window, XInternAtom(display_, property, False));
  }
  unsigned long Root() { return DefaultRootWindow(display_); }
  // Asks the window manager to activate `window` as a taskbar or pager
  // does for the user (EWMH _NET_ACTIVE_WINDOW, source 2).
  void AskToActivate(unsigned long window) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    Sent();
  }
  // From now on the display tells this connection of the root window's
  // property changes (see RootPropertyChanges).
  void WatchRootProperties() {
    XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
    XSync(display_, False);
  }
  // How often the root window's `property` changed since the last call (as
  // far as the display has told).
  int RootPropertyChanges(const char* property) {
    const Atom atom = XInternAtom(display_, property, False);
    int changes = 0;
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.type == PropertyNotify && e.xproperty.atom == atom) ++changes;
    }
    return changes;
  }
  // The colormap of an X window (0 when it cannot be read).
  unsigned long ColormapOf(unsigned long window) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, window, &a) ? a.colormap : 0;
  }
  // Whether the display still knows the colormap: a query of it meets no
  // BadColor.
  bool ColormapExists(unsigned long colormap) {
    XSync(display_, False);
    g_badColor = false;
    auto previous = XSetErrorHandler(+[](Display*, XErrorEvent* e) {
      if (e->error_code == BadColor) g_badColor = true;
      return 0;
    });
    XColor c{};
    c.pixel = 0;
    XQueryColor(display_, colormap, &c);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return !g_badColor;
  }
  // The desktop's work area (_NET_WORKAREA of the root window: x, y, width,
  // height), as a window manager sets it; none when `area` is empty.
  void SetWorkArea(const std::vector<long>& area) {
    const Atom workArea = XInternAtom(display_, "_NET_WORKAREA", False);
    if (area.empty()) {
      XDeleteProperty(display_, DefaultRootWindow(display_), workArea);
    } else {
      XChangeProperty(display_, DefaultRootWindow(display_), workArea, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(area.data()), static_cast<int>(area.size()));
    }
    XSync(display_, False);
  }
  // From now on the display tells this connection of the top-level windows
  // it maps and unmaps (see NextMapChange).
  void WatchWindows() {
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }
  // A top-level window the display mapped (with its place) or unmapped, as
  // it told since the last call; false when it told of none.
  struct MapChange {
    unsigned long window = 0;
    bool mapped = false;
    RECT rect{0, 0, 0, 0};
  };
  bool NextMapChange(MapChange& change) {
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.type == UnmapNotify) {
        change = MapChange{e.xunmap.window, false, RECT{0, 0, 0, 0}};
        return true;
      }
      XWindowAttributes a{};
      if (e.type == MapNotify && XGetWindowAttributes(display_, e.xmap.window, &a)) {
        change = MapChange{e.xmap.window, true, RECT{a.x, a.y, a.x + a.width, a.y + a.height}};
        return true;
      }
    }
    return false;
  }
  // Whether every pixel of the screen rectangle `r` is 0xRRGGBB `rgb`; the
  // first one that is not goes to `other`.
  bool Shows(const RECT& r, std::uint32_t rgb, std::uint32_t& other) {
    XImage* img = XGetImage(display_, DefaultRootWindow(display_), r.left, r.top, static_cast<unsigned>(r.right - r.left),
                       static_cast<unsigned>(r.bottom - r.top), AllPlanes, ZPixmap);
    if (!img) return false;
    bool all = true;
    for (int y = 0; all && y < img->height; ++y)
      for (int x = 0; all && x < img->width; ++x) {
        const auto p = static_cast<std::uint32_t>(img->f.get_pixel(img, x, y) & 0xFFFFFF);
        if (p != rgb) {
          other = p;
          all = false;
        }
      }
    img->f.destroy_image(img);
    return all;
  }
  // 0xRRGGBB of a screen pixel.
  std::uint32_t Pixel(int x, int y) {
    XImage* img = XGetImage(display_, DefaultRootWindow(display_), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0xFFFFFFFF;
    const unsigned long p = img->f.get_pixel(img, 0, 0);
    img->f.destroy_image(img);
    return static_cast<std::uint32_t>(p & 0xFFFFFF);
  }

 private:
  static inline bool g_badColor = false;
  Display* display_ = nullptr;
  bool xtest_ = false;
};

struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
inline std::vector<Seen> g_seen;

inline LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_MOUSEWHEEL:
    case WM_CLOSE:
      g_seen.push_back({msg, wParam, lParam});
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The X window that shows a program window (0 when there is none), read
// from the back end's SDL.
inline unsigned long XWindowOf(HWND hwnd) {
  static auto fromId = reinterpret_cast<SDL_Window* (*)(Uint32)>(dlsym(RTLD_DEFAULT, "SDL_GetWindowFromID"));
  static auto wmInfo = reinterpret_cast<SDL_bool (*)(SDL_Window*, SDL_SysWMinfo*)>(dlsym(RTLD_DEFAULT, "SDL_GetWindowWMInfo"));
  if (!fromId || !wmInfo) return 0;
  const Uint32 id = platform::sdl::WindowIdOf(hwnd);
  SDL_Window* window = id ? fromId(id) : nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !wmInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

inline int PushEvent(SDL_Event* e) {
  // The back end's SDL, the one the platform library loaded.
  static auto push = reinterpret_cast<int (*)(SDL_Event*)>(dlsym(RTLD_DEFAULT, "SDL_PushEvent"));
  return push ? push(e) : -1;
}

// A paint (BeginPaint to EndPaint) of the window's whole update area in
// `rgb`, for a window procedure's WM_PAINT.
inline void PaintWhole(HWND hwnd, std::uint32_t rgb) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  FillRect(dc, &ps.rcPaint, brush);
  DeleteObject(brush);
  EndPaint(hwnd, &ps);
}

// A window class of `name` whose procedure is `proc`.
inline void RegisterProcClass(const char16_t* name, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

// Waits (bounded) until the back end's thread has gone 300 ms without its
// wait for work ending; how many times it has ended then.
inline std::uint64_t SdlThreadWaitsOnceQuiet() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::uint64_t last = platform::sdl::testing::SdlThreadWaitsEnded();
  while (std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::uint64_t now = platform::sdl::testing::SdlThreadWaitsEnded();
    if (now == last) break;
    last = now;
  }
  return last;
}

// Whether the screen shows `colour` at x,y within a few seconds, the test's
// thread taking no message meanwhile (the back end shows it on its own).
inline bool ShowsSoon(XScreen& screen, int x, int y, std::uint32_t colour) {
  for (const auto start = std::chrono::steady_clock::now();
       std::chrono::steady_clock::now() - start < std::chrono::seconds(5);
       std::this_thread::sleep_for(std::chrono::milliseconds(10)))
    if (screen.Pixel(x, y) == colour) return true;
  return false;
}

class SdlBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_display = platform::testing::StartXvfb();
    if (g_display.empty()) return;
    setenv("PLATFORM_BACKEND", "sdl", 1);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"SdlTestWindow";
    RegisterClassExW(&wc);
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = u"SdlTestDoubleClicks";
    RegisterClassExW(&wc);
  }
  void SetUp() override {
    if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(g_display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(platform::sdl::IsActive()) << "the sdl back end did not start";
    // SDL may still be setting itself up (the back end answers before it
    // is); the test's own connection to the display comes after it.
    ASSERT_TRUE(platform::sdl::Flush());
    g_seen.clear();
  }
  void TearDown() override {
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    platform::testing::PumpUntilIdle();
  }
  HWND Make(RECT r, std::uint32_t rgb, DWORD exStyle = 0) {
    HWND w = CreateWindowExW(exStyle, u"SdlTestWindow", u"SDL test", WS_POPUP | WS_VISIBLE, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    windows_.push_back(w);
    platform::testing::PumpUntilIdle();
    Fill(w, RECT{0, 0, r.right - r.left, r.bottom - r.top}, rgb);
    return w;
  }
  // A shown window of its own class whose procedure is `proc`, at `r`.
  HWND MakeWithProc(const char16_t* className, WNDPROC proc, RECT r) {
    RegisterProcClass(className, proc);
    HWND w = CreateWindowExW(0, className, u"SDL test", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    windows_.push_back(w);
    Settle();
    return w;
  }
  // Waits (bounded) until `done`, letting the windows take in what the
  // display sent meanwhile.
  static bool SettleUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < limit) Settle();
    return done();
  }
  static void Fill(HWND w, RECT r, std::uint32_t rgb) {
    HDC dc = GetWindowDC(w);
    HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(w, dc);
  }
  // Lets the back end catch up, then delivers what it fed in. A window
  // shown meanwhile is mapped once its first paint, taken in here, is in: the
  // back end catches up once more.
  static void Settle() {
    ASSERT_TRUE(platform::sdl::Flush());
    platform::testing::PumpUntilIdle();
    ASSERT_TRUE(platform::sdl::Flush());
    platform::testing::PumpUntilIdle();
  }
  std::vector<HWND> windows_;
};

}  // namespace sdltest
