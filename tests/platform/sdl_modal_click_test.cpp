// A button clicked again where the pointer rests once the modal dialog it
// opened has ended, on the SDL back end against a private Xvfb driven by
// XTest. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include "tests/platform/support/sdl_x_fixture.h"

// SDL talks to D-Bus (input methods, screen saver); libdbus keeps a block for
// the life of the process that the leak checker would otherwise report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace sdltest;

enum class Closing { Escape, Enter, CloseButton };

// A window with one button drawn in it, as a skinned window has them: the
// button is hot while the pointer is over it (the window tracks the mouse
// and drops the hot state when the pointer leaves or the window is
// deactivated), a press counts only on a hot button, and the first click
// opens a modal dialog. Owner and dialog paint in colours of their own, so
// that the user's hand sees when the dialog is up and when it is gone.
constexpr std::uint32_t kOwnerColour = 0xC80000;
constexpr std::uint32_t kDialogColour = 0x0000C8;
constexpr RECT kOwnerRect{100, 100, 500, 400};
constexpr RECT kButton{10, 10, 90, 40};  // client coordinates
constexpr POINT kPress{150, 125};        // screen, inside the button

struct HotButton {
  bool tracking = false;
  bool hot = false;
  bool pressed = false;
  int clicks = 0;
  std::vector<UINT> seen;  // mouse messages, in order
  RECT dialogRect{};       // screen
  std::atomic<bool> dialogEnded{false};
};
HotButton* g_hot = nullptr;

// The modal dialog: Escape and Enter end it through the dialog manager; a
// click on its close button (its top-left 60 x 50 pixels) ends it too.
class ClosingDialog : public CDialog {
 public:
  BOOL OnInitDialog() override {
    const RECT& r = g_hot->dialogRect;
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_ERASEBKGND: return 1;
      case WM_PAINT: PaintWhole(m_hWnd, kDialogColour); return 0;
      case WM_LBUTTONUP:
        if (GET_X_LPARAM(lParam) < 60 && GET_Y_LPARAM(lParam) < 50) EndDialog(IDCANCEL);
        return 0;
      default: return CDialog::WindowProc(msg, wParam, lParam);
    }
  }
};

LRESULT HotButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HotButton& h = *g_hot;
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintWhole(hwnd, kOwnerColour); return 0;
    case WM_NCACTIVATE:
      if (!wParam) h.tracking = h.hot = false;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_MOUSEMOVE:
      h.seen.push_back(msg);
      if (!h.tracking) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
        h.tracking = TrackMouseEvent(&track);
      }
      h.hot = h.tracking && PtInRect(&kButton, pt);
      return 0;
    case WM_MOUSELEAVE:
      h.seen.push_back(msg);
      h.tracking = h.hot = false;
      return 0;
    case WM_LBUTTONDOWN:
      h.seen.push_back(msg);
      h.pressed = h.hot && PtInRect(&kButton, pt);
      if (h.pressed) SetCapture(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      h.seen.push_back(msg);
      ReleaseCapture();
      if (!h.pressed || !PtInRect(&kButton, pt)) return 0;
      h.pressed = false;
      if (++h.clicks == 1) {
        std::array<WORD, 32> memory{};
        DLGTEMPLATE header{};
        header.style = WS_POPUP | WS_VISIBLE;
        std::memcpy(memory.data(), &header, sizeof header);
        ClosingDialog dialog;
        dialog.InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATE>(memory.data()), CWnd::FromHandle(hwnd));
        dialog.DoModal();
        h.dialogEnded = true;
      }
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The user clicks a button that opens a modal dialog, closes the dialog and
// clicks the button again without moving the pointer: the second click
// counts as the first did, and the window under the pointer tracks it
// again (it hears when the pointer leaves). The dialog lies away from the
// button or over it, and ends by Escape, by Enter or by its close button
// over the button.
TEST_F(SdlBackend, AButtonClickedAgainWhereTheClosedDialogLeftThePointerCounts) {
  XScreen screen;
  ASSERT_TRUE(screen.Ok());
  if (!screen.HasXTest()) GTEST_SKIP() << "the display has no XTest";
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = HotButtonProc;
  wc.lpszClassName = u"SdlTestHotButton";
  RegisterClassExW(&wc);
  struct Row {
    const char* what;
    Closing closing;
    RECT dialog;  // screen
  } rows[] = {
      {"Escape, dialog away from the button", Closing::Escape, {600, 400, 800, 550}},
      {"Escape, dialog over the button", Closing::Escape, {120, 100, 320, 250}},
      {"Enter, dialog away from the button", Closing::Enter, {600, 400, 800, 550}},
      {"close button over the button", Closing::CloseButton, {120, 100, 320, 250}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HotButton hot;
    hot.dialogRect = row.dialog;
    g_hot = &hot;
    HWND w = CreateWindowExW(0, u"SdlTestHotButton", u"SDL test", WS_POPUP | WS_VISIBLE, kOwnerRect.left,
                             kOwnerRect.top, kOwnerRect.right - kOwnerRect.left, kOwnerRect.bottom - kOwnerRect.top,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    windows_.push_back(w);
    Settle();
    // The user, on another thread: the main one runs the window and then
    // the dialog's own loop. Each step waits for what the screen shows.
    std::atomic<bool> userDone{false};
    std::thread user([&] {
      XScreen hand;
      auto shows = [&](POINT p, std::uint32_t colour, bool is = true) {
        for (const auto start = std::chrono::steady_clock::now();
             std::chrono::steady_clock::now() - start < std::chrono::seconds(10);
             std::this_thread::sleep_for(std::chrono::milliseconds(10)))
          if ((hand.Pixel(p.x, p.y) == colour) == is) return true;
        return false;
      };
      const POINT inDialog{row.dialog.left + 20, row.dialog.top + 20};
      if (shows(kPress, kOwnerColour)) {
        hand.MoveTo(kPress.x + 5, kPress.y + 5);
        hand.Click(kPress.x, kPress.y);
        if (shows(inDialog, kDialogColour)) {
          switch (row.closing) {
            case Closing::Escape: hand.Key("Escape"); break;
            case Closing::Enter: hand.Key("Return"); break;
            case Closing::CloseButton: hand.Click(kPress.x, kPress.y); break;
          }
          for (const auto start = std::chrono::steady_clock::now();
               !hot.dialogEnded && std::chrono::steady_clock::now() - start < std::chrono::seconds(10);)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (shows(inDialog, kDialogColour, false)) {
            // Pressed and released where the pointer rests.
            hand.Button(true);
            hand.Button(false);
          }
        }
      }
      userDone = true;
    });
    EXPECT_TRUE(platform::testing::PumpUntil([&] { return userDone.load(); }, 30000));
    user.join();
    platform::testing::PumpUntil([&] { return hot.clicks >= 2; }, 2000);
    std::string seen;
    for (UINT m : hot.seen) seen += std::to_string(m) + " ";
    EXPECT_TRUE(hot.dialogEnded);
    EXPECT_EQ(hot.clicks, 2) << "mouse messages: " << seen;
    // The pointer leaves the window: it hears so.
    screen.MoveTo(900, 700);
    EXPECT_TRUE(platform::testing::PumpUntil(
        [&] { return !hot.seen.empty() && hot.seen.back() == static_cast<UINT>(WM_MOUSELEAVE); }, 5000));
    DestroyWindow(w);
    Settle();
    g_hot = nullptr;
  }
}

}  // namespace
