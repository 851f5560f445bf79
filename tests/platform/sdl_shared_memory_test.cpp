// The SDL back end's shared picture memory (MIT-SHM) driven straight, on a
// private Xvfb, over SDL windows of the test's own: memory let go of in the
// round that made it, before the server has come to attaching it, must not
// make the display report errors, and memory is not written again while
// the server may still read it. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/backend/sdl/sdl_display.h"
#include "platform/backend/sdl/x_picture.h"
#include "platform/testing/xvfb.h"

// After the platform headers: Xlib's macros would clobber their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// SDL talks to D-Bus (input methods, screen saver); libdbus keeps a block for
// the life of the process that the leak checker would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using platform::sdl::XPicture;
using platform::sdl::XPictures;

int g_errors = 0;

int CountError(Display*, XErrorEvent*) {
  ++g_errors;
  return 0;
}

class SdlSharedMemory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (platform::testing::StartXvfb().empty()) return;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdlUp_ = SDL_Init(SDL_INIT_VIDEO) == 0;
  }
  static void TearDownTestSuite() {
    if (sdlUp_) SDL_Quit();
  }
  void SetUp() override {
    if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(sdlUp_) << SDL_GetError();
    for (SDL_Window*& w : windows_) {
      w = SDL_CreateWindow("shared memory", 0, 0, 64, 64, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
      ASSERT_NE(w, nullptr) << SDL_GetError();
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(windows_[0], &info) && info.subsystem == SDL_SYSWM_X11);
    display_ = info.info.x11.display;
  }
  void TearDown() override {
    for (SDL_Window* w : windows_)
      if (w) SDL_DestroyWindow(w);
  }

  static inline bool sdlUp_ = false;
  SDL_Window* windows_[2] = {nullptr, nullptr};
  Display* display_ = nullptr;
};

void Fill(const platform::sdl::PictureMemory& memory, std::uint32_t pixel) {
  for (int y = 0; y < memory.height; ++y)
    for (int x = 0; x < memory.width; ++x) memory.pixels[y * (memory.stride / 4) + x] = pixel;
}

// A window's picture larger than the pool keeps, made and let go of with no
// round trip between: its window ends, it takes another size, the back end
// stops. The display reports no error for the memory.
TEST_F(SdlSharedMemory, MemoryLetGoOfBeforeTheServerAttachedItMakesNoError) {
  struct Case {
    const char* what;
    std::function<void(XPictures&, XPicture*)> letGo;
  };
  const Case cases[] = {
      {"its window ends", [](XPictures& p, XPicture* large) { p.Close(large); }},
      {"it takes another size", [](XPictures& p, XPicture* large) { p.Memory(large, 64, 64); }},
      {"the back end stops", [](XPictures& p, XPicture*) { p.CloseAll(); }},
  };
  for (const Case& c : cases) {
    XPictures pictures;
    XPicture* small = pictures.Open(windows_[0], platform::sdl::ReadWindowLook(windows_[0]));
    ASSERT_NE(small, nullptr) << c.what;
    // The first memory, whose attach is checked with a round trip.
    ASSERT_NE(pictures.Memory(small, 64, 64).pixels, nullptr) << c.what;
    XPicture* large = pictures.Open(windows_[1], platform::sdl::ReadWindowLook(windows_[1]));
    ASSERT_NE(large, nullptr) << c.what;
    ASSERT_NE(pictures.Memory(large, 1024, 768).pixels, nullptr) << c.what;

    g_errors = 0;
    const XErrorHandler previous = XSetErrorHandler(CountError);
    c.letGo(pictures, large);
    XSync(display_, False);
    XSetErrorHandler(previous);
    EXPECT_EQ(g_errors, 0) << c.what;
    pictures.CloseAll();
  }
}

// A present composes the next frame into the memory the last one was put
// from: the server must have read that put first, or the window shows a
// frame torn between the two. Another client holds the server (as a window
// manager does while it moves a window) well past any wait a busy machine
// makes, so the put waits in the server; the memory asked for again comes
// only once the server is let go and has read it, and the window shows the
// frame put, not the one written after.
TEST_F(SdlSharedMemory, MemoryIsWrittenAgainOnlyOnceTheServerReadItsLastPut) {
  constexpr std::uint32_t kPut = 0x00C03020, kWrittenAfter = 0x0020A0F0;
  SDL_ShowWindow(windows_[0]);
  XPictures pictures;
  XPicture* picture = pictures.Open(windows_[0], platform::sdl::ReadWindowLook(windows_[0]));
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(pictures.Memory(picture, 64, 64).pixels, nullptr);
  XSync(display_, False);

  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XGrabServer(other);
  XSync(other, False);
  const platform::sdl::PictureMemory memory = pictures.Memory(picture, 64, 64);
  ASSERT_NE(memory.pixels, nullptr);
  Fill(memory, kPut);
  pictures.Put(picture, {platform::sdl::PictureRect{0, 0, 64, 64}});
  std::atomic<bool> letGo{false};
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    letGo = true;
    XUngrabServer(other);
    XSync(other, False);
  });
  // As a present does: the next frame is written as soon as the memory
  // comes back.
  const platform::sdl::PictureMemory again = pictures.Memory(picture, 64, 64);
  const bool cameAfterTheServerWasLetGo = letGo;
  ASSERT_EQ(again.pixels, memory.pixels);
  Fill(again, kWrittenAfter);
  holder.join();
  XCloseDisplay(other);
  EXPECT_TRUE(cameAfterTheServerWasLetGo) << "the memory came back while the server could not have read the put";
  XSync(display_, False);

  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(windows_[0], &info));
  XImage* shown = XGetImage(display_, info.info.x11.window, 0, 0, 64, 64, ~0UL, ZPixmap);
  ASSERT_NE(shown, nullptr);
  const unsigned long corner = XGetPixel(shown, 0, 0), middle = XGetPixel(shown, 32, 32), last = XGetPixel(shown, 63, 63);
  XDestroyImage(shown);
  EXPECT_EQ(corner & 0xFFFFFF, kPut);
  EXPECT_EQ(middle & 0xFFFFFF, kPut);
  EXPECT_EQ(last & 0xFFFFFF, kPut);
  pictures.CloseAll();
}

}  // namespace
