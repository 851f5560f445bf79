// The main window's error box (message 0x500) on the headless back end with
// the project's skin: it says what happened and shows its two answers;
// "重新登入" signs in again (the window closes and a restart is asked for),
// "離開程式" and its own close button end the main window for good.
#include <gtest/gtest.h>

#include <string>

#include "app/main/main_state.h"
#include "app/main/tq_main_dlg.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/box_user.h"
#include "tests/app/support/main_window_scene.h"

namespace {

namespace t = platform::testing;

struct ErrorBoxCase {
  const char* label;
  const char16_t* answer;
  INT_PTR ended;  // the main loop's end code
  bool restart;
};

class MainWindowErrorBox : public ::testing::TestWithParam<ErrorBoxCase> {};

TEST_P(MainWindowErrorBox, TheAnswerSignsInAgainOrLeaves) {
  apptest::MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  t::PumpUntilIdle();
  apptest::BoxUser user;
  user.box = u"dlg_ErrMsgBox";
  user.main = main;
  user.answers = {GetParam().answer};
  INT_PTR ended = -1;
  {
    apptest::PlayingUser playing(user);
    main->PostMessage(0x500, 0, 0);
    ended = main->RunModalLoop();
  }
  ASSERT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(user.seen[0].text, CString(u"連線發生異常，請重新登入。"));
  EXPECT_EQ(ended, GetParam().ended);
  EXPECT_EQ(MainState().restartRequested, GetParam().restart);
  EXPECT_EQ(main->GetNextMode(), CTQMainDlg::kNextModeClose);
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowErrorBox,
                         ::testing::Values(ErrorBoxCase{"relogin", u"button.ok", IDCANCEL, true},
                                           ErrorBoxCase{"leave", u"button.cancel", IDNO, false},
                                           ErrorBoxCase{"own_close", u"button.close", IDNO, false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
