// Where the pointer is while it is outside every window of the program, on
// the SDL back end against a private Xvfb whose pointer XTest moves (the
// display tells the program's windows nothing of it there). Skipped when
// Xvfb is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "tests/platform/support/sdl_x_fixture.h"

// SDL talks to D-Bus (input methods, screen saver); libdbus keeps a block for
// the life of the process that the leak checker would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace sdltest;

constexpr RECT kWindow{100, 100, 300, 250};

bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

class SdlPointer : public SdlBackend {
 protected:
  void SetUp() override {
    SdlBackend::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(screen_.Ok());
    if (!screen_.HasXTest()) GTEST_SKIP() << "the display has no XTest";
  }
  // Waits (bounded) until GetCursorPos reads `want`, letting the back end
  // take in what the display sent; false, with what it read last, when it
  // never does.
  static bool CursorReaches(POINT want, POINT& read) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      ::GetCursorPos(&read);
      if (SamePoint(read, want) || std::chrono::steady_clock::now() >= limit) return SamePoint(read, want);
      Settle();
    }
  }
  // A window of another thread of the program: shown at `r` in `rgb`, it
  // fills itself with the colour posted to it as WM_APP's wParam, until its
  // thread is told to end.
  class OtherThreadWindow {
   public:
    OtherThreadWindow(RECT r, std::uint32_t rgb) {
      std::promise<HWND> made;
      auto hwnd = made.get_future();
      thread_ = std::thread([r, rgb, &made] {
        RegisterProcClass(u"SdlTestOtherThread", Proc);
        // Shown without taking the activation, which would wait for the
        // thread making it.
        HWND w = CreateWindowExW(0, u"SdlTestOtherThread", u"SDL test", WS_POPUP, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(w, SW_SHOWNOACTIVATE);
        platform::testing::PumpUntilIdle();
        Fill(w, RECT{0, 0, r.right - r.left, r.bottom - r.top}, rgb);
        made.set_value(w);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
          if (msg.hwnd == w && msg.message == WM_APP)
            Fill(w, RECT{0, 0, r.right - r.left, r.bottom - r.top}, static_cast<std::uint32_t>(msg.wParam));
          DispatchMessageW(&msg);
        }
        DestroyWindow(w);
      });
      hwnd_ = hwnd.get();
    }
    ~OtherThreadWindow() {
      PostMessageW(hwnd_, WM_QUIT, 0, 0);
      thread_.join();
    }
    void FillWith(std::uint32_t rgb) { PostMessageW(hwnd_, WM_APP, rgb, 0); }

   private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
      if (msg == WM_ERASEBKGND) return 1;
      if (msg == WM_PAINT) {
        ValidateRect(hwnd, nullptr);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    HWND hwnd_ = nullptr;
    std::thread thread_;
  };
  XScreen screen_;
};

// The pointer's path over one window and off it, as a user's hand takes it:
// wherever it goes, GetCursorPos says where it is, as on Windows, also
// where no window of the program is told (the second step off the window
// and on: the display sent the window its last event on the way out).
TEST_F(SdlPointer, GetCursorPosFollowsThePointerOutsideEveryWindow) {
  Make(kWindow, 0xC80000);
  Settle();
  struct Step {
    const char* what;
    POINT to;
  };
  const Step steps[] = {
      {"over the window", {150, 150}},
      {"off it", {800, 600}},
      {"on, far from it", {900, 700}},
      {"to the screen's corner", {0, 0}},
      {"back over the window", {200, 200}},
      {"off again", {1000, 40}},
      {"a pixel on", {1001, 40}},
  };
  for (const Step& s : steps) {
    screen_.MoveTo(s.to.x, s.to.y);
    POINT read{};
    EXPECT_TRUE(CursorReaches(s.to, read)) << s.what << ": read " << read.x << "," << read.y;
  }
}

int g_leaves = 0;

LRESULT CALLBACK LeaveCountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSELEAVE) ++g_leaves;
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A window hidden under the resting pointer (minimised from its own button)
// and shown again once the pointer went elsewhere (to the taskbar) last had
// the pointer over it; laid out anew, it asks where the pointer is, and to
// hear when it leaves, as a skinned dialog does to find the control to
// hover. The pointer is elsewhere: the window hears at once that it left.
TEST_F(SdlPointer, AWindowShownAgainLearnsThatThePointerWentElsewhere) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = LeaveCountingProc;
  wc.lpszClassName = u"SdlTestLeaveCounting";
  RegisterClassExW(&wc);
  HWND w = CreateWindowExW(0, u"SdlTestLeaveCounting", u"SDL test", WS_POPUP | WS_VISIBLE, kWindow.left,
                           kWindow.top, kWindow.right - kWindow.left, kWindow.bottom - kWindow.top, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  windows_.push_back(w);
  Settle();
  const POINT over{160, 120}, taskbar{640, 790};
  screen_.MoveTo(over.x, over.y);
  POINT read{};
  ASSERT_TRUE(CursorReaches(over, read));

  ShowWindow(w, SW_HIDE);
  Settle();
  screen_.MoveTo(taskbar.x, taskbar.y);
  Settle();
  ShowWindow(w, SW_SHOWNORMAL);
  Settle();

  EXPECT_TRUE(CursorReaches(taskbar, read)) << "read " << read.x << "," << read.y;
  g_leaves = 0;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = w;
  ASSERT_TRUE(TrackMouseEvent(&track));
  platform::testing::PumpUntilIdle();
  EXPECT_EQ(g_leaves, 1);
}

// Clicks in another program's window, or on the desktop, are none of the
// program's business: they do not wake the back end's thread. The pointer
// stays where it is: its moves are heard everywhere (see above).
TEST_F(SdlPointer, ClicksOutsideEveryWindowLeaveTheBackEndAsleep) {
  Make(kWindow, 0xC80000);
  Settle();
  const POINT desktop{800, 600};
  screen_.MoveTo(desktop.x, desktop.y);
  POINT read{};
  ASSERT_TRUE(CursorReaches(desktop, read)) << "read " << read.x << "," << read.y;
  const std::uint64_t before = SdlThreadWaitsOnceQuiet();
  constexpr std::uint64_t kClicks = 5;
  for (std::uint64_t i = 0; i < kClicks; ++i) {
    screen_.Button(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    screen_.Button(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::uint64_t woken = SdlThreadWaitsOnceQuiet() - before;
  EXPECT_LT(woken, kClicks) << "the back end's thread woke " << woken << " times for " << kClicks
                            << " clicks on the desktop";
}

// The pointer moves over a window whose thread is busy (it takes no message
// for a while): the back end goes on meanwhile, and what another thread's
// window draws shows at once, not once the busy thread comes back to its
// messages.
TEST_F(SdlPointer, APointerOverABusyWindowHoldsUpNoOtherWindow) {
  Make(kWindow, 0xC80000);
  const RECT otherAt{400, 100, 600, 250};
  OtherThreadWindow other(otherAt, 0x00A000);
  Settle();
  const POINT otherMiddle{500, 175};
  ASSERT_TRUE(ShowsSoon(screen_, otherMiddle.x, otherMiddle.y, 0x00A000));
  // From here the window's thread is busy: it takes no message until the
  // end of the test.
  const POINT steps[] = {{150, 150}, {170, 160}};
  const std::uint32_t colours[] = {0x0000B0, 0xB0B000};
  for (int i = 0; i < 2; ++i) {
    screen_.MoveTo(steps[i].x, steps[i].y);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    POINT read{};
    while (::GetCursorPos(&read), !SamePoint(read, steps[i]) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(SamePoint(read, steps[i])) << "the move was not taken in";
    other.FillWith(colours[i]);
    EXPECT_TRUE(ShowsSoon(screen_, otherMiddle.x, otherMiddle.y, colours[i]))
        << "the other window's drawing did not show while the pointer was over the busy one";
  }
  Settle();
}

}  // namespace
