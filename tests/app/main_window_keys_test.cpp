// Keys and close requests on the main window, in each of its three modes,
// on the headless window system with the project's skins: Enter does
// nothing when no control takes it; Escape, Alt+F4, the desktop's close
// (WM_CLOSE) and the system menu's close (SC_CLOSE) ask "確認是否要離開程式"
// as the close button does, "取消" keeps the window and "確定" ends it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "app/main/main_state.h"
#include "app/main/tq_main_dlg.h"
#include "platform/base/threads.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/box_user.h"
#include "tests/app/support/main_window_scene.h"

namespace {

namespace t = platform::testing;

enum class Leave { kEscape, kAltF4, kCloseMessage, kSystemClose };

struct KeysCase {
  const char* label;
  int mode;
  Leave leave;
};

void AskToLeave(CTQMainDlg* main, Leave leave) {
  switch (leave) {
    case Leave::kEscape: t::KeyPress(VK_ESCAPE); break;
    case Leave::kAltF4:
      t::KeyDown(VK_MENU);
      t::KeyPress(VK_F4);
      t::KeyUp(VK_MENU);
      break;
    case Leave::kCloseMessage: main->PostMessage(WM_CLOSE, 0, 0); break;
    case Leave::kSystemClose: main->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0); break;
  }
}

class MainWindowKeys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(MainWindowKeys, EnterIsIgnoredAndLeavingAsksFirst) {
  const KeysCase& c = GetParam();
  apptest::MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build(c.mode);
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  t::PumpUntilIdle();
  const HWND focus = ::GetFocus();
  ASSERT_TRUE(focus == main->m_hWnd || ::IsChild(main->m_hWnd, focus));

  apptest::BoxUser user;
  user.main = main;
  user.pressesClose = true;
  user.leaves = [&] { AskToLeave(main, c.leave); };
  user.answers = {u"button.cancel", u"button.ok"};
  INT_PTR ended = -1;
  {
    // Enter reaches the loop first: it must neither end the window nor ask.
    t::KeyPress(VK_RETURN);
    apptest::PlayingUser playing(user);
    ended = main->RunModalLoop();
  }
  ASSERT_EQ(user.seen.size(), 2u);
  for (const apptest::SeenBox& seen : user.seen) {
    EXPECT_EQ(seen.text, CString(u"確認是否要離開程式"));
    EXPECT_TRUE(seen.mainShown);
  }
  EXPECT_EQ(ended, IDNO);
  EXPECT_EQ(main->GetNextMode(), CTQMainDlg::kNextModeClose);
  EXPECT_FALSE(MainState().restartRequested);
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, MainWindowKeys,
    ::testing::Values(KeysCase{"escape", CTQMainDlg::kModeNormal, Leave::kEscape},
                      KeysCase{"escape_single_line", CTQMainDlg::kModeSingleLine, Leave::kEscape},
                      KeysCase{"escape_lite", CTQMainDlg::kModeLite, Leave::kEscape},
                      KeysCase{"alt_f4", CTQMainDlg::kModeNormal, Leave::kAltF4},
                      KeysCase{"alt_f4_lite", CTQMainDlg::kModeLite, Leave::kAltF4},
                      KeysCase{"close_message", CTQMainDlg::kModeNormal, Leave::kCloseMessage},
                      KeysCase{"system_close_single_line", CTQMainDlg::kModeSingleLine, Leave::kSystemClose}),
    [](const auto& info) { return std::string(info.param.label); });

// The program's own close after a restart request (0x4FE, then SC_CLOSE, as
// a re-login and the member centre send them) asks nothing.
TEST(MainWindowOwnClose, ARestartRequestThenACloseAsksNothing) {
  apptest::MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  t::PumpUntilIdle();
  apptest::BoxUser user;  // a question would be an unplanned box
  user.main = main;
  INT_PTR ended = -1;
  {
    apptest::PlayingUser playing(user);
    main->PostMessage(0x4FE, 0, 0);
    main->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    ended = main->RunModalLoop();
  }
  EXPECT_EQ(ended, IDCANCEL);
  EXPECT_TRUE(user.seen.empty());
  EXPECT_TRUE(MainState().restartRequested);
}

// A handler of the window's own that destroys it ends its loop, which
// returns the result the window had (none).
TEST(MainWindowOwnClose, DestroyedByItsOwnHandlerTheLoopEnds) {
  apptest::MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  t::PumpUntilIdle();
  const HWND hwnd = main->m_hWnd;
  constexpr UINT_PTR kTimerId = 0x7A11;
  ASSERT_NE(::SetTimer(hwnd, kTimerId, USER_TIMER_MINIMUM, +[](HWND window, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(window, id);
    ::DestroyWindow(window);
  }), 0u);
  t::AdvanceTime(2 * USER_TIMER_MINIMUM);
  // A loop that missed the end would sleep for good: this ends it instead,
  // and the test sees that it was needed.
  std::atomic<bool> stopped{false};
  const DWORD ui = ::GetCurrentThreadId();
  std::thread backstop([&] {
    for (int i = 0; i < 400 && ::IsWindow(hwnd); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (!stopped) ::PostThreadMessageW(ui, WM_QUIT, 0, 0);
  });
  const INT_PTR ended = main->RunModalLoop();
  stopped = true;
  backstop.join();
  MSG quit;
  const bool needed = ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
  EXPECT_FALSE(needed) << "the loop went on after its window was destroyed";
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_EQ(ended, -1);
}

}  // namespace
