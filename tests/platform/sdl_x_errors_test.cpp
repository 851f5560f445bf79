// Errors the X server answers on the SDL back end's connection, against a
// private Xvfb. A window manager destroys the frame around a window when the
// window is hidden, at a moment of its own, and SDL reads that frame (its
// place, its parent) when it moves the window: such a read finds a window
// gone, and Xlib's own answer to it, exit(1), ended the program. Skipped
// when Xvfb is not installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/support/sdl_x_fixture.h"

// SDL talks to D-Bus (input methods, screen saver); libdbus keeps a block for
// the life of the process that the leak checker would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace sdltest;

// The errors that reached the handler in place before the back end's.
std::vector<unsigned char> g_handedOn;

int HandOn(Display*, XErrorEvent* error) {
  g_handedOn.push_back(error->request_code);
  return 0;
}

Display* SdlConnectionOf(HWND hwnd) {
  static auto fromId = reinterpret_cast<SDL_Window* (*)(Uint32)>(dlsym(RTLD_DEFAULT, "SDL_GetWindowFromID"));
  const Uint32 id = platform::sdl::WindowIdOf(hwnd);
  return fromId && id ? static_cast<Display*>(platform::sdl::DisplayConnection(fromId(id))) : nullptr;
}

TEST_F(SdlBackend, AReadOfAWindowGoneMeanwhileIsNoEndOfTheProgram) {
  HWND w = Make(RECT{100, 100, 300, 250}, 0x204060);
  Settle();
  Display* sdl = SdlConnectionOf(w);
  ASSERT_NE(sdl, nullptr);
  Display* other = XOpenDisplay(g_display.c_str());
  ASSERT_NE(other, nullptr);
  // A window made and destroyed by another client, as a manager's frame.
  const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(other, gone);
  XSync(other, False);

  // The back end's handler goes over one that records what reaches it, as
  // it goes over SDL's and GTK's.
  XSetErrorHandler(HandOn);
  platform::sdl::KeepDisplayLossHandler();

  const struct {
    const char* what;
    Display* on;
    bool read;  // a read of the window (else a change to it)
    bool handedOn;
  } cases[] = {
      {"a read on SDL's connection", sdl, true, false},
      {"a read on another connection", other, true, true},
      {"a change on SDL's connection", sdl, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_handedOn.clear();
    if (c.read) {
      int atX = 0, atY = 0;
      Window child = 0;
      EXPECT_FALSE(XTranslateCoordinates(c.on, gone, DefaultRootWindow(c.on), 0, 0, &atX, &atY, &child));
    } else {
      XMapWindow(c.on, gone);
    }
    XSync(c.on, False);
    EXPECT_EQ(g_handedOn.size(), c.handedOn ? 1u : 0u);
  }
  XCloseDisplay(other);
  // The back end keeps working on the same connection.
  Fill(w, RECT{0, 0, 200, 150}, 0x406020);
  Settle();
  EXPECT_TRUE(platform::sdl::Flush());
}

}  // namespace
