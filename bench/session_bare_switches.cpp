// The session benchmark's floor for its page switches: a program that sets
// SDL up as the SDL back end does (the same hints, from
// platform/backend/sdl/sdl_hints.h; system events on, text input off),
// shows a borderless window of the main window's size with a row of ten
// page buttons where the client's toolbar has its own, and shows what a
// switch changes as the back end shows it, copied into a picture the X
// server shares and put from there (support/shm_picture.h), a request per
// rectangle and no round trip: the button the pointer comes to lit and the
// one it left plain again, the button pressed, and at the release the page
// (the window below the toolbar) copied from the next of two pictures and
// the button lit again. What is left is what SDL and the X requests cost a
// switch: no window is drawn, no second thread woken, the pointer not held
// through the press.
//
// It sleeps as the back end does (support/bare_sdl_events.h), runs until it
// is told to end (a signal), and says on its standard error why it ended.
//
//   app_session_bare_switches
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/bare_sdl_events.h"
#include "platform/backend/sdl/sdl_hints.h"
// Xlib's macros (Bool, Status) last.
#include "bench/support/shm_picture.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;
// The buttons where the session clicks the client's: centred 30 pixels
// apart from (20, 50).
constexpr int kButtons = 10, kButtonLeft = 5, kButtonTop = 35, kButtonSize = 30;
constexpr int kPageTop = 80;
constexpr std::uint32_t kPlain = 0x303030, kLit = 0x5080c0, kPressed = 0x305080;

int Failed(const char* what) {
  std::fprintf(stderr, "app_session_bare_switches: %s: %s\n", what, SDL_GetError());
  return 1;
}

// The button under (x, y), or -1.
int ButtonAt(int x, int y) {
  if (y < kButtonTop || y >= kButtonTop + kButtonSize || x < kButtonLeft) return -1;
  const int button = (x - kButtonLeft) / kButtonSize;
  return button < kButtons ? button : -1;
}

class BareMainWindow {
 public:
  BareMainWindow(Display* display, ::Window window) : display_(display), window_(window), picture_(display, kWidth, kHeight) {
    if (!picture_.ok()) return;
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    for (std::size_t p = 0; p < pages_.size(); ++p)
      pages_[p].assign(static_cast<std::size_t>(kWidth) * kHeight, p == 0 ? 0x406040 : 0x604040);
    std::fill_n(picture_.pixels(), static_cast<std::size_t>(kWidth) * kHeight, kPlain);
    Put(0, 0, kWidth, kHeight);
  }
  ~BareMainWindow() {
    if (gc_) XFreeGC(display_, gc_);
  }
  BareMainWindow(const BareMainWindow&) = delete;
  BareMainWindow& operator=(const BareMainWindow&) = delete;
  bool ok() const { return gc_ != nullptr; }

  void Hover(int button) {
    if (button == hovered_) return;
    if (hovered_ >= 0) ShowButton(hovered_, kPlain);
    hovered_ = button;
    if (hovered_ >= 0) ShowButton(hovered_, kLit);
  }
  void Press() {
    if (hovered_ >= 0) ShowButton(hovered_, kPressed);
  }
  void Release() {
    if (hovered_ < 0) return;
    page_ = (page_ + 1) % pages_.size();
    const std::size_t first = static_cast<std::size_t>(kPageTop) * kWidth;
    std::memcpy(picture_.pixels() + first, pages_[page_].data() + first,
                (static_cast<std::size_t>(kWidth) * kHeight - first) * sizeof(std::uint32_t));
    picture_.Put(window_, gc_, 0, kPageTop, kWidth, kHeight - kPageTop);
    ShowButton(hovered_, kLit);
  }

 private:
  void ShowButton(int button, std::uint32_t colour) {
    const int left = kButtonLeft + button * kButtonSize;
    for (int y = kButtonTop; y < kButtonTop + kButtonSize; ++y)
      std::fill_n(picture_.pixels() + static_cast<std::size_t>(y) * kWidth + left, kButtonSize, colour);
    Put(left, kButtonTop, kButtonSize, kButtonSize);
  }
  void Put(int x, int y, int width, int height) {
    picture_.Put(window_, gc_, x, y, width, height);
    XFlush(display_);
  }

  Display* display_;
  ::Window window_;
  bench::ShmPicture picture_;
  GC gc_ = nullptr;
  std::array<std::vector<std::uint32_t>, 2> pages_;
  std::size_t page_ = 0;
  int hovered_ = -1;
};

}  // namespace

int main() {
  platform::sdl::SetProgramHints();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Failed("SDL_Init");
  // The back end holds the pointer through a press with a grab of its own
  // that waits for nothing; SDL's would wait for the display. The floor
  // holds it not at all.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_StopTextInput();
  SDL_Window* main = SDL_CreateWindow("bare main", 100, 50, kWidth, kHeight, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!main) return Failed("the main window");
  SDL_ShowWindow(main);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(main, &info) || info.subsystem != SDL_SYSWM_X11) return Failed("the display's connection");
  {
    BareMainWindow window(info.info.x11.display, info.info.x11.window);
    if (!window.ok()) return Failed("no picture shared with the X server (MIT-SHM)");
    SDL_Event event;
    bool failed = false;
    while (bench::NextBareEvent(ConnectionNumber(info.info.x11.display), "app_session_bare_switches", event, failed)) {
      if (event.type == SDL_MOUSEMOTION) window.Hover(ButtonAt(event.motion.x, event.motion.y));
      if (event.type == SDL_MOUSEBUTTONDOWN) window.Press();
      if (event.type == SDL_MOUSEBUTTONUP) window.Release();
    }
    if (failed) return 1;
  }
  SDL_DestroyWindow(main);
  SDL_Quit();
  return 0;
}
