// The SDL back end against a real X server: a private Xvfb, windows shown
// through SDL and read back from the X screen, and SDL events reaching the
// window procedures (iconifying through a window manager is walked in the
// client walk). Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "tests/platform/support/sdl_x_fixture.h"

// SDL talks to D-Bus (input methods, screen saver); libdbus keeps a block for
// the life of the process that the leak checker would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace sdltest;

TEST_F(SdlBackend, MonitorsComeFromTheDisplay) {
  const auto monitors = platform::Backend().Monitors();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].monitor.right, 1280);
  EXPECT_EQ(monitors[0].monitor.bottom, 800);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
}

// The program places its first windows by the monitor read while SDL sets
// itself up: it is the monitor SDL reads, its bounds, DPI and work area,
// whatever work area the desktop gives (none, a panel's, one reaching past
// the monitor).
TEST_F(SdlBackend, TheMonitorReadBeforeSdlIsSetUpIsTheOneSdlReads) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  ASSERT_TRUE(platform::sdl::Flush());
  platform::MonitorDesc early;
  ASSERT_TRUE(platform::sdl::ReadSoleMonitor(early));
  const auto monitors = platform::Backend().Monitors();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(early.monitor.right, monitors[0].monitor.right);
  EXPECT_EQ(early.monitor.bottom, monitors[0].monitor.bottom);
  EXPECT_EQ(early.work.right, monitors[0].work.right);
  EXPECT_EQ(early.dpi, monitors[0].dpi);

  // SDL's own reading, from the back end's SDL.
  static auto usable = reinterpret_cast<int (*)(int, SDL_Rect*)>(dlsym(RTLD_DEFAULT, "SDL_GetDisplayUsableBounds"));
  ASSERT_NE(usable, nullptr);
  const std::vector<long> areas[] = {{}, {0, 30, 1280, 740}, {-20, 0, 2000, 900}, {100, 100, 300, 200}};
  for (const std::vector<long>& area : areas) {
    screen.SetWorkArea(area);
    ASSERT_TRUE(platform::sdl::ReadSoleMonitor(early));
    SDL_Rect sdl{};
    if (usable(0, &sdl) != 0) sdl = SDL_Rect{0, 0, 1280, 800};
    const std::string what = area.empty() ? "none" : std::to_string(area[0]) + "," + std::to_string(area[1]);
    EXPECT_EQ(early.work.left, sdl.x) << what;
    EXPECT_EQ(early.work.top, sdl.y) << what;
    EXPECT_EQ(early.work.right - early.work.left, sdl.w) << what;
    EXPECT_EQ(early.work.bottom - early.work.top, sdl.h) << what;
  }
  screen.SetWorkArea({});
}

TEST_F(SdlBackend, WindowsAreShownOnTheXScreen) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  HWND w = Make(RECT{100, 100, 300, 250}, 0xC80000);
  Fill(w, RECT{100, 0, 200, 150}, 0x00B400);
  Settle();
  EXPECT_EQ(screen.Pixel(110, 110), 0xC80000u);
  EXPECT_EQ(screen.Pixel(299, 249), 0x00B400u);
  // Xvfb runs with a black root window.
  EXPECT_EQ(screen.Pixel(300, 110), 0u);
  EXPECT_EQ(screen.Pixel(50, 50), 0u);

  // A half-transparent layered window over it is blended with what it covers.
  HWND over = Make(RECT{150, 150, 250, 200}, 0x0000C8, WS_EX_LAYERED);
  ASSERT_TRUE(SetLayeredWindowAttributes(over, 0, 128, LWA_ALPHA));
  Settle();
  const std::uint32_t blended = screen.Pixel(160, 160);
  EXPECT_NEAR((blended >> 16) & 0xFF, 100, 1);  // red under it
  EXPECT_NEAR(blended & 0xFF, 100, 1);
  const std::uint32_t onDesktop = screen.Pixel(240, 190);
  EXPECT_NEAR((onDesktop >> 8) & 0xFF, 0xB4 * 127 / 255, 1);  // green under it

  // Moving and hiding follow the window system.
  ASSERT_TRUE(SetWindowPos(w, nullptr, 500, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  ShowWindow(over, SW_HIDE);
  Settle();
  EXPECT_EQ(screen.Pixel(510, 410), 0xC80000u);
  EXPECT_EQ(screen.Pixel(110, 110), 0u);
  ShowWindow(w, SW_HIDE);
  Settle();
  EXPECT_EQ(screen.Pixel(510, 410), 0u);
}

// What the program does to a shown window is what the X screen shows after
// it: a window that grows shows all of its new area, drawn after the resize;
// and as Xvfb runs no window manager, nothing could iconify a window or give
// it back, so a minimised window stays on the screen and is restored rather
// than lost.
TEST_F(SdlBackend, ChangedWindowsShowOnTheXScreenAsTheyAre) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  struct Case {
    const char* what;
    RECT rect;
    std::uint32_t colour;
    // Changes the window; returns the colour it shows after.
    std::function<std::uint32_t(HWND)> change;
    std::vector<POINT> showing;  // screen points the window covers after
    POINT outside;               // the screen point just past it
  };
  const Case cases[] = {
      {"resized", RECT{100, 100, 200, 180}, 0xC80000,
       [](HWND w) {
         EXPECT_TRUE(SetWindowPos(w, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
         Fill(w, RECT{0, 0, 320, 240}, 0x00B400);
         return 0x00B400u;
       },
       {POINT{100, 100}, POINT{199, 179}, POINT{419, 339}}, POINT{420, 340}},
      {"minimised", RECT{120, 140, 320, 290}, 0x3060C0,
       [](HWND w) {
         ShowWindow(w, SW_MINIMIZE);
         return 0x3060C0u;
       },
       {POINT{130, 150}}, POINT{320, 290}},
  };
  for (const Case& c : cases) {
    HWND w = Make(c.rect, c.colour);
    Settle();
    ASSERT_EQ(screen.Pixel(c.rect.left + 10, c.rect.top + 10), c.colour) << c.what;
    const std::uint32_t after = c.change(w);
    // A window the window manager would not iconify is given back in a
    // second round.
    Settle();
    Settle();
    for (const POINT p : c.showing) EXPECT_EQ(screen.Pixel(p.x, p.y), after) << c.what << " " << p.x << "," << p.y;
    EXPECT_EQ(screen.Pixel(c.outside.x, c.outside.y), 0u) << c.what;
    EXPECT_FALSE(IsIconic(w)) << c.what;
    EXPECT_TRUE(IsWindowVisible(w)) << c.what;
    DestroyWindow(w);
    Settle();
  }
}

TEST_F(SdlBackend, SdlEventsReachTheWindow) {
  HWND w = Make(RECT{200, 100, 400, 300}, 0xFFFFFF);
  const Uint32 id = platform::sdl::WindowIdOf(w);
  ASSERT_NE(id, 0u);

  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = id;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.clicks = 1;
  e.button.x = 10;
  e.button.y = 20;
  ASSERT_EQ(PushEvent(&e), 1);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.state = SDL_RELEASED;
  ASSERT_EQ(PushEvent(&e), 1);
  Settle();
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(LOWORD(g_seen[0].lParam), 10);
  EXPECT_EQ(HIWORD(g_seen[0].lParam), 20);
  EXPECT_EQ(g_seen[1].msg, static_cast<UINT>(WM_LBUTTONUP));
  EXPECT_EQ(GetFocus(), w);  // the click activated it

  struct Case {
    const char* what;
    SDL_Event event;
    UINT msg;
    WPARAM wParam;
  };
  auto key = [&](SDL_Keycode sym, SDL_Scancode scan) {
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.windowID = id;
    k.key.state = SDL_PRESSED;
    k.key.keysym.sym = sym;
    k.key.keysym.scancode = scan;
    return k;
  };
  auto text = [&](const char* utf8) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = id;
    std::strncpy(t.text.text, utf8, sizeof t.text.text - 1);
    return t;
  };
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = id;
  wheel.wheel.y = -1;
  wheel.wheel.mouseX = 5;
  wheel.wheel.mouseY = 5;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = id;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  const Case cases[] = {
      {"letter key", key(SDLK_a, SDL_SCANCODE_A), WM_KEYDOWN, 'A'},
      {"function key", key(SDLK_F5, SDL_SCANCODE_F5), WM_KEYDOWN, VK_F5},
      {"Chinese text", text("\xE5\x8F\xB0"), WM_CHAR, 0x53F0},
      {"wheel down", wheel, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-WHEEL_DELTA)) << 16},
      {"close", close, WM_CLOSE, 0},
  };
  for (Case c : cases) {
    g_seen.clear();
    ASSERT_EQ(PushEvent(&c.event), 1) << c.what;
    Settle();
    bool found = false;
    for (const Seen& s : g_seen) found |= s.msg == c.msg && s.wParam == c.wParam;
    EXPECT_TRUE(found) << c.what;
  }
  // The window stayed: WM_CLOSE was handled by the window, not forced.
  EXPECT_TRUE(IsWindow(w));
  // Text without a key before it (an input method, a dead key) is typed
  // once.
  g_seen.clear();
  SDL_Event typed = text("a");
  ASSERT_EQ(PushEvent(&typed), 1);
  Settle();
  int chars = 0;
  for (const Seen& s : g_seen) chars += s.msg == WM_CHAR && s.wParam == u'a';
  EXPECT_EQ(chars, 1);
}

TEST_F(SdlBackend, ClipboardTextSurvivesTheDesktopBridge) {
  const std::u16string text = u"複製 copy";
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  std::memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(char16_t));
  GlobalUnlock(h);
  ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
  ASSERT_TRUE(CloseClipboard());

  // Read back through the desktop clipboard bridge, which must hand back the
  // same text rather than an older selection.
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE got = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(got))), text);
  GlobalUnlock(got);
  ASSERT_TRUE(CloseClipboard());
}

TEST_F(SdlBackend, PictureCursorsBecomeSdlColourCursors) {
  static auto getCursor = reinterpret_cast<SDL_Cursor* (*)()>(dlsym(RTLD_DEFAULT, "SDL_GetCursor"));
  ASSERT_NE(getCursor, nullptr);
  Make(RECT{100, 100, 200, 200}, 0xFFFFFF);
  std::vector<std::uint32_t> pixels(32 * 32, 0xFFFF0000u);
  HBITMAP color = CreateBitmap(32, 32, 1, 32, pixels.data());
  HBITMAP mask = CreateBitmap(32, 32, 1, 1, nullptr);
  ICONINFO info{FALSE, 3, 4, mask, color};
  HCURSOR picture = CreateIconIndirect(&info);
  DeleteObject(color);
  DeleteObject(mask);
  ASSERT_NE(picture, nullptr);

  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  Settle();
  SDL_Cursor* arrow = getCursor();
  SetCursor(picture);
  Settle();
  SDL_Cursor* colour = getCursor();
  EXPECT_NE(colour, nullptr);
  EXPECT_NE(colour, arrow);
  // Destroyed right away: the back end works from its own copy.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_TRUE(DestroyCursor(picture));
  Settle();
  EXPECT_EQ(getCursor(), arrow);
}

// The program is busy (its thread does not look at its messages) while the
// user clicks twice, well apart: taken in together afterwards, they are two
// clicks, not a double click.
TEST_F(SdlBackend, ClicksMadeWhileTheProgramIsBusyKeepTheirOwnTimes) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  if (!screen.HasXTest()) GTEST_SKIP() << "the display has no XTest";
  HWND w = CreateWindowExW(0, u"SdlTestDoubleClicks", u"SDL test", WS_POPUP | WS_VISIBLE, 300, 300, 200, 150, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  windows_.push_back(w);
  Settle();
  g_seen.clear();
  screen.Click(350, 350);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  screen.Click(350, 350);
  Settle();
  Settle();
  std::vector<UINT> seen;
  for (const Seen& s : g_seen) seen.push_back(s.msg);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// SDL makes a colormap for every X window it makes and leaves it on the
// display when the window goes: a window made and ended takes its colormap
// with it, however many come and go.
TEST_F(SdlBackend, AnEndedWindowLeavesNoColormapBehind) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  for (int i = 0; i < 5; ++i) {
    HWND w = Make(RECT{100 + 10 * i, 100, 200 + 10 * i, 200}, 0x204060);
    Settle();
    const unsigned long window = XWindowOf(w);
    ASSERT_NE(window, 0u);
    const unsigned long colormap = screen.ColormapOf(window);
    ASSERT_NE(colormap, 0u);
    ASSERT_TRUE(screen.ColormapExists(colormap));
    DestroyWindow(w);
    Settle();
    EXPECT_FALSE(screen.ColormapExists(colormap)) << i;
  }
}

// Input that the display sends while the back end asks something of it
// (a picture handed over with a round trip, a move, a title) is taken in
// with the answer, where a poll of the connection no longer sees it: it
// reaches the window all the same, though nothing wakes the back end after
// it. The program only takes its messages meanwhile.
TEST_F(SdlBackend, InputThatComesWhileTheBackEndAsksTheDisplayReachesTheWindow) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  if (!screen.HasXTest()) GTEST_SKIP() << "the display has no XTest";
  HWND w = Make(RECT{300, 300, 500, 450}, 0x404040);
  Settle();
  screen.Click(400, 375);  // the click that activates it, apart
  Settle();
  // Takes the window's messages, without a flush of the back end (which
  // would wake it), until it has seen `count` of them (bounded).
  auto seesWithoutWake = [&](size_t count) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (g_seen.size() < count && std::chrono::steady_clock::now() < limit) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return g_seen.size() >= count;
  };
  struct Case {
    const char* what;
    std::function<void(int)> ask;
  };
  const Case cases[] = {
      {"a drawing", [&](int i) { Fill(w, RECT{0, 0, 200, 150}, i % 2 ? 0x406080 : 0x804020); }},
      {"a move",
       [&](int i) { SetWindowPos(w, nullptr, 300 + i % 2, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }},
      {"a title", [&](int i) { SetWindowTextW(w, i % 2 ? u"SDL test one" : u"SDL test two"); }},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 10; ++i) {
      g_seen.clear();
      c.ask(i);
      screen.Click(400, 375);
      ASSERT_TRUE(seesWithoutWake(2)) << c.what << " " << i;
      EXPECT_EQ(g_seen[0].msg, static_cast<UINT>(WM_LBUTTONDOWN)) << c.what << " " << i;
      EXPECT_EQ(g_seen[1].msg, static_cast<UINT>(WM_LBUTTONUP)) << c.what << " " << i;
    }
  }
}

// Paints itself in one colour.
constexpr std::uint32_t kPaintedColour = 0x2080C0;
LRESULT PaintedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWhole(hwnd, kPaintedColour); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void RegisterPaintedClass(const char16_t* name) { RegisterProcClass(name, PaintedProc); }

// Whether SDL shows the window of that id, read from the back end's SDL.
bool SdlShows(Uint32 id) {
  static auto fromId = reinterpret_cast<SDL_Window* (*)(Uint32)>(dlsym(RTLD_DEFAULT, "SDL_GetWindowFromID"));
  static auto flags = reinterpret_cast<Uint32 (*)(SDL_Window*)>(dlsym(RTLD_DEFAULT, "SDL_GetWindowFlags"));
  SDL_Window* window = fromId && id ? fromId(id) : nullptr;
  return window && flags && (flags(window) & SDL_WINDOW_SHOWN) != 0;
}

// Looks at the screen as a user sees it, from a connection of its own and
// as fast as the display answers: from the moment the display has mapped a
// window at `rect` until Stop, every look there is to find the window's
// picture, one colour. Counts the looks that found anything else (black,
// or what was under the window).
class ScreenWatch {
 public:
  struct Seen {
    int maps = 0;
    int looks = 0;
    int wrong = 0;
    std::uint32_t firstWrong = 0;
  };

  ScreenWatch(const RECT& rect, std::uint32_t rgb) : thread_([this, rect, rgb] { Watch(rect, rgb); }) {
    std::unique_lock lock(mu_);
    readyCv_.wait(lock, [&] { return ready_; });
  }
  ~ScreenWatch() { Stop(); }

  // After one more look at what the display told until now.
  Seen Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  void Watch(const RECT& rect, std::uint32_t rgb) {
    XScreen screen;
    if (screen.Ok()) screen.WatchWindows();
    {
      std::lock_guard lock(mu_);
      ready_ = true;
    }
    readyCv_.notify_all();
    if (!screen.Ok()) return;
    bool mapped = false;
    for (bool last = false; !last;) {
      last = stop_;
      if (last) screen.Sent();  // every event sent before the stop is in
      XScreen::MapChange change;
      while (screen.NextMapChange(change)) {
        if (change.mapped && std::memcmp(&change.rect, &rect, sizeof rect) == 0) {
          mapped = true;
          ++seen_.maps;
        } else if (!change.mapped) {
          mapped = false;
        }
      }
      if (!mapped) continue;
      ++seen_.looks;
      std::uint32_t other = 0;
      if (!screen.Shows(rect, rgb, other) && seen_.wrong++ == 0) seen_.firstWrong = other;
    }
  }

  std::mutex mu_;
  std::condition_variable readyCv_;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  Seen seen_;
  std::thread thread_;
};

// Takes the calling thread's messages the way the program's loops do, in
// GetMessage, sleeping when there are none (a timer wakes it now and then),
// until `done` answers true or `limit` passed; returns the last answer.
bool TakeMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
  const auto end = std::chrono::steady_clock::now() + limit;
  bool answer = done();
  for (MSG msg; !answer && std::chrono::steady_clock::now() < end && GetMessageW(&msg, nullptr, 0, 0) > 0;
       answer = done())
    DispatchMessageW(&msg);
  KillTimer(nullptr, timer);
  return answer;
}

// A hidden window has no X window. A window shown is mapped with its first
// paint: a watch of the screen, from the moment the display maps it, never
// finds it without (the display shows a window that has no picture yet
// black, or with what was under it), shown for the first time or again. One
// with nothing to paint is shown once its thread waits for messages.
TEST_F(SdlBackend, NewWindowsAreMappedWithTheirFirstPaint) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  RegisterPaintedClass(u"SdlTestPainted");
  auto make = [&](const RECT& r) {
    HWND w = CreateWindowExW(0, u"SdlTestPainted", u"SDL test", WS_POPUP, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(w);
    return w;
  };

  // Several windows, each shown twice: one look in a blank moment is enough.
  for (int i = 0; i < 8; ++i) {
    const RECT rect{20 + 150 * i, 200, 140 + 150 * i, 290};
    HWND painted = make(rect);
    Settle();
    EXPECT_EQ(platform::sdl::WindowIdOf(painted), 0u) << "hidden";
    for (const char* when : {"shown first", "shown again"}) {
      ScreenWatch watch(rect, kPaintedColour);
      ShowWindow(painted, SW_SHOWNOACTIVATE);
      const Uint32 id = platform::sdl::WindowIdOf(painted);
      ASSERT_NE(id, 0u);
      // No message is taken here: a first paint is still to come.
      if (when == std::string("shown first")) {
        EXPECT_FALSE(SdlShows(id));
      }
      platform::testing::PumpUntilIdle();
      ASSERT_TRUE(platform::sdl::Flush());
      EXPECT_TRUE(SdlShows(id));
      EXPECT_EQ(screen.Pixel(rect.left + 10, rect.top + 10), kPaintedColour);
      const ScreenWatch::Seen seen = watch.Stop();
      EXPECT_GT(seen.maps, 0) << when;
      EXPECT_EQ(seen.wrong, 0) << "window " << i << " " << when << ": " << seen.wrong << " of " << seen.looks
                               << " looks found it without its picture, the first 0x" << std::hex
                               << seen.firstWrong;
      ShowWindow(painted, SW_HIDE);
      Settle();
    }
  }

  // Shown without a redraw: nothing invalid, nothing painted (validating
  // it would count as its first paint), so its first show waits for its
  // thread to go idle, well before the wait for a busy thread ends.
  HWND unpainted = make(RECT{500, 500, 620, 590});
  SetWindowPos(unpainted, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_NOREDRAW);
  ASSERT_FALSE(GetUpdateRect(unpainted, nullptr, FALSE));
  const Uint32 id = platform::sdl::WindowIdOf(unpainted);
  EXPECT_FALSE(SdlShows(id));
  EXPECT_TRUE(TakeMessagesUntil([&] { return SdlShows(id); }, std::chrono::seconds(2)));
}

// A window shown and hidden again while its thread is busy in one message (a
// dialog built hidden is shown by its base's initialisation, and hidden by
// its builder once that returns) is never mapped, however long the message
// takes, and leaves nothing on the screen.
TEST_F(SdlBackend, AWindowShownAndHiddenWithinOneBusyMessageIsNeverMapped) {
  RegisterPaintedClass(u"SdlTestBusyShown");
  const RECT rect{300, 300, 500, 420};
  HWND w = CreateWindowExW(0, u"SdlTestBusyShown", u"SDL test", WS_POPUP, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  windows_.push_back(w);
  Settle();
  ScreenWatch watch(rect, kPaintedColour);
  ShowWindow(w, SW_SHOWNOACTIVATE);
  const Uint32 id = platform::sdl::WindowIdOf(w);
  // Busy, as a loaded machine makes the thread between the show and the hide.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(SdlShows(id));
  ShowWindow(w, SW_HIDE);
  Settle();
  EXPECT_FALSE(SdlShows(id));
  EXPECT_EQ(watch.Stop().maps, 0);
}

// Drawing reaches the screen whatever paints are still to come: a pass in
// which a window and then its child window paint shows both, and what is
// drawn on a window whose thread has a paint of it pending and does not
// take it (busy elsewhere) shows all the same, without anyone flushing.
TEST_F(SdlBackend, DrawingShowsWhilePaintsAreStillToCome) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  RegisterPaintedClass(u"SdlTestPaintedChild");
  HWND w = Make(RECT{100, 100, 300, 250}, 0xC80000);
  HWND child = CreateWindowExW(0, u"SdlTestPaintedChild", u"", WS_CHILD | WS_VISIBLE, 100, 0, 100, 150, w, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  Settle();
  ASSERT_EQ(screen.Pixel(250, 110), kPaintedColour);

  // The window and its child in one pass.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  Fill(w, RECT{0, 0, 100, 150}, 0x00B400);
  platform::testing::PumpUntilIdle();
  EXPECT_TRUE(ShowsSoon(screen, 110, 110, 0x00B400u));
  EXPECT_TRUE(ShowsSoon(screen, 250, 110, kPaintedColour));

  // A paint is pending that nobody takes.
  InvalidateRect(w, nullptr, FALSE);
  Fill(w, RECT{0, 0, 100, 150}, 0x0000C8);
  EXPECT_TRUE(ShowsSoon(screen, 110, 110, 0x0000C8u));
  platform::testing::PumpUntilIdle();
}

// A paint shows whole: while a window's paint runs (its update region taken,
// its EndPaint still to come), what it has drawn so far is not put on the
// screen, and all of it is once the paint has ended.
HWND g_halfPainted = nullptr;
XScreen* g_watchedScreen = nullptr;
bool g_halfSeenMidPaint = false;
constexpr std::uint32_t kHalfColour = 0x10A050;
// How long the paint looks for its first half on the screen: well within
// the back end's wait for a paint pass, and many times what a present
// takes while nothing waits for it.
constexpr auto kMidPaintWatch = std::chrono::milliseconds(6);

LRESULT CALLBACK HalfThenHalfProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(hwnd, &paint);
  HBRUSH brush = CreateSolidBrush(RGB((kHalfColour >> 16) & 0xFF, (kHalfColour >> 8) & 0xFF, kHalfColour & 0xFF));
  const RECT left{0, 0, 50, 100}, right{50, 0, 100, 100};
  FillRect(dc, &left, brush);
  if (hwnd == g_halfPainted && g_watchedScreen)
    for (const auto start = std::chrono::steady_clock::now();
         !g_halfSeenMidPaint && std::chrono::steady_clock::now() - start < kMidPaintWatch;)
      g_halfSeenMidPaint = g_watchedScreen->Pixel(210, 110) == kHalfColour;
  FillRect(dc, &right, brush);
  DeleteObject(brush);
  EndPaint(hwnd, &paint);
  return 0;
}

TEST_F(SdlBackend, APaintIsShownOnceItHasEnded) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = HalfThenHalfProc;
  wc.lpszClassName = u"SdlTestHalfThenHalf";
  RegisterClassExW(&wc);
  HWND w = Make(RECT{100, 100, 300, 250}, 0xC80000);
  HWND child = CreateWindowExW(0, u"SdlTestHalfThenHalf", u"", WS_CHILD | WS_VISIBLE, 100, 0, 100, 100, w, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  Settle();
  ASSERT_EQ(screen.Pixel(210, 110), kHalfColour);
  Fill(w, RECT{0, 0, 200, 150}, 0xC80000);
  Settle();
  ASSERT_EQ(screen.Pixel(210, 110), 0xC80000u);

  g_halfPainted = child;
  g_watchedScreen = &screen;
  g_halfSeenMidPaint = false;
  InvalidateRect(child, nullptr, FALSE);
  platform::testing::PumpUntilIdle();
  g_halfPainted = nullptr;
  g_watchedScreen = nullptr;
  EXPECT_FALSE(g_halfSeenMidPaint) << "the first half of the paint was put on the screen before the paint ended";
  ASSERT_TRUE(platform::sdl::Flush());
  EXPECT_EQ(screen.Pixel(210, 110), kHalfColour);
  EXPECT_EQ(screen.Pixel(260, 190), kHalfColour);
}

// Paints its whole update area in g_passColour.
std::uint32_t g_passColour = 0xC80000;
LRESULT CALLBACK PassColourProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  PaintWhole(hwnd, g_passColour);
  return 0;
}

// A window painted, and the pass it began waits for a paint of its child
// that the thread does not take (busy elsewhere): what the window painted
// shows all the same, with nothing else to wake the back end.
TEST_F(SdlBackend, APaintShowsWhileItsPassWaitsForAPaintNotTaken) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  RegisterPaintedClass(u"SdlTestPassChild");
  g_passColour = 0xC80000;
  HWND w = MakeWithProc(u"SdlTestPassParent", PassColourProc, RECT{100, 100, 300, 250});
  HWND child = CreateWindowExW(0, u"SdlTestPassChild", u"", WS_CHILD | WS_VISIBLE, 100, 0, 100, 150, w, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  Settle();
  ASSERT_EQ(screen.Pixel(110, 110), 0xC80000u);

  g_passColour = 0x00B400;
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  SendMessageW(w, WM_PAINT, 0, 0);
  ASSERT_TRUE(GetUpdateRect(child, nullptr, FALSE)) << "the child's paint is to come";
  EXPECT_TRUE(ShowsSoon(screen, 110, 110, 0x00B400u))
      << "what the window painted never showed while its child's paint was to come";
  platform::testing::PumpUntilIdle();
}

// Paints as PaintedProc does, taking its time as a view full of figures
// does.
LRESULT CALLBACK SlowPaintedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return PaintedProc(hwnd, msg, wParam, lParam);
}

// A pass of a window and many child windows, each painting in its turn, is
// one word to the back end: its end. The back end's thread wakes for it, at
// most once more for what the display sends after its put, and once for the
// pass's time limit where a busy machine holds the pass beyond it (33 short
// sleeps of the painting thread).
TEST_F(SdlBackend, APassOfManyWindowsWakesTheBackEndForItsEnd) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  RegisterProcClass(u"SdlTestPassCell", SlowPaintedProc);
  g_passColour = 0xC80000;
  HWND w = MakeWithProc(u"SdlTestPassGrid", PassColourProc, RECT{100, 100, 420, 260});
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 8; ++column)
      ASSERT_NE(CreateWindowExW(0, u"SdlTestPassCell", u"", WS_CHILD | WS_VISIBLE, 40 * column, 40 * row, 36, 36, w,
                                nullptr, nullptr, nullptr),
                nullptr);
  Settle();
  const std::uint64_t before = SdlThreadWaitsOnceQuiet();

  g_passColour = 0x00B400;
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  platform::testing::PumpUntilIdle();
  const std::uint64_t woken = SdlThreadWaitsOnceQuiet() - before;
  EXPECT_EQ(screen.Pixel(100 + 38, 100 + 38), 0x00B400u);
  EXPECT_LE(woken, 3u) << "the back end's thread woke " << woken << " times for one pass of 33 windows";
}

// A window shown over another one and hidden again leaves the picture of
// the one under it as the program drew it meanwhile: what was drawn under
// the window above shows once it is gone, and what lay beside it all along.
TEST_F(SdlBackend, AWindowShownAndHiddenAboveLeavesThePictureUnderIt) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  HWND under = Make(RECT{100, 100, 400, 300}, 0xC80000);
  Settle();
  HWND above = Make(RECT{150, 150, 250, 250}, 0x0000C8);
  Settle();
  ASSERT_EQ(screen.Pixel(160, 160), 0x0000C8u);
  ASSERT_EQ(screen.Pixel(300, 160), 0xC80000u);
  Fill(under, RECT{40, 40, 200, 100}, 0x00B400);
  Settle();
  EXPECT_EQ(screen.Pixel(160, 160), 0x0000C8u);
  EXPECT_EQ(screen.Pixel(260, 160), 0x00B400u);
  ShowWindow(above, SW_HIDE);
  Settle();
  EXPECT_EQ(screen.Pixel(160, 160), 0x00B400u);
  EXPECT_EQ(screen.Pixel(160, 240), 0xC80000u);
  EXPECT_EQ(screen.Pixel(300, 250), 0xC80000u);
}

}  // namespace
