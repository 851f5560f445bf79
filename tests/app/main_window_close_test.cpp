// Leaving the main window, on the headless window system with the probe
// builds of the stand-in modules and the project's skins: the title bar's
// close button saves the layout and asks "確認是否要離開程式" in every window
// mode; "確定" ends the main loop and the program leaves through the
// shutdown dialog and the finishing step, the modules finished once;
// "取消" or the question's own close button keep the window. A re-login
// closes the window without asking. While a modal dialog of the main window
// runs, the window takes no clicks, and closing it ends the dialog too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/server_lists.h"
#include "app/main/main_state.h"
#include "app/main/tq_main_dlg.h"
#include "app/startup/main_window_seam.h"
#include "app/startup/startup_state.h"
#include "app/startup/tq_app.h"
#include "dui/core/dui_system.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/box_user.h"
#include "tests/app/support/main_window_scene.h"
#include "tests/app/support/startup_scene.h"

namespace {

namespace t = platform::testing;

// The per-user dialog-mode file for platform "TQ", account "A123456789".
constexpr const char* kModeFile = "USER/SCR/WTQ56789_dialog_mode.ini";

using apptest::BoxUser;

// The program's main window with a user who closes it.
class ClosedMainWindow : public StartupMainWindow {
 public:
  ClosedMainWindow(BoxUser& user, INT_PTR& ended) : user_(user), ended_(ended) {}
  bool Build(int mode, bool rebuild) override { return inner_->Build(mode, rebuild); }
  void LayOut() override { inner_->LayOut(); }
  void Hide() override { inner_->Hide(); }
  void ShowFirstTime() override { inner_->ShowFirstTime(); }
  INT_PTR RunModal() override {
    user_.main = inner_->Dialog();
    if (!user_.main) return -1;
    apptest::PlayingUser playing(user_);
    ended_ = inner_->RunModal();
    return ended_;
  }
  int NextMode() const override { return inner_->NextMode(); }
  CDlgBase* Dialog() const override { return inner_->Dialog(); }

 private:
  std::unique_ptr<StartupMainWindow> inner_ = MakeMainDialogWindow();
  BoxUser& user_;
  INT_PTR& ended_;
};

class MainWindowCloseTest : public apptest::StartupChainFixture {
 protected:
  void SetUp() override {
    StartupChainFixture::SetUp();
    SetStartupHooks(Hooks());
    SetStartupMainWindowFactory([this]() -> std::unique_ptr<StartupMainWindow> {
      ++windows_;
      return std::make_unique<ClosedMainWindow>(user_, ended_);
    });
  }

  // One start of the program in `mode`; the user closes its main window.
  void Start(int mode, std::vector<const char16_t*> answers) {
    user_ = BoxUser{};
    user_.pressesClose = true;
    ended_ = -1;
    user_.answers = std::move(answers);
    modules_->Folder().Write(kModeFile, "[dialog]\r\nmode=" + std::to_string(mode) + "\r\n");
    PlatformRecord().platformId = u"TQ";
    PlatformRecord().userId = u"A123456789";
    PlatformRecord().loginAccount = u"A123456789";
    CTQApp app;
    EXPECT_FALSE(Run(app));
  }

  BoxUser user_;
  int windows_ = 0;
  INT_PTR ended_ = -1;  // the main loop's end code
};

struct CloseCase {
  const char* label;
  int mode;
  std::vector<const char16_t*> answers;
};

class MainWindowCloseAnswers : public MainWindowCloseTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(MainWindowCloseAnswers, OnlyOkLeavesThroughTheShutdownDialog) {
  const CloseCase& c = GetParam();
  Start(c.mode, c.answers);
  // One main window: no answer rebuilt it in another mode.
  EXPECT_EQ(windows_, 1);
  ASSERT_EQ(user_.seen.size(), c.answers.size());
  for (const apptest::SeenBox& seen : user_.seen) {
    EXPECT_EQ(seen.text, CString(u"確認是否要離開程式"));
    EXPECT_TRUE(seen.mainShown);
    // The layout was saved before the question (the lite window has none).
    if (c.mode != CTQMainDlg::kModeLite) {
      EXPECT_GT(seen.savedLayouts, 0);
    }
  }
  EXPECT_EQ(ended_, IDNO);
  EXPECT_EQ(shutdownDialogs_, 1);
  EXPECT_EQ(finishingSteps_, 1);
  const std::vector<std::string> quote = apptest::CallNames("quote");
  const std::vector<std::string> trade = apptest::CallNames("trade");
  EXPECT_EQ(std::count(quote.begin(), quote.end(), "TQDlg_Finish"), 1);
  EXPECT_EQ(std::count(trade.begin(), trade.end(), "KoPlex_Finish"), 1);
  EXPECT_FALSE(MainState().restartRequested);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MainWindowCloseAnswers,
    ::testing::Values(CloseCase{"ok", CTQMainDlg::kModeNormal, {u"button.ok"}},
                      CloseCase{"cancel_then_ok", CTQMainDlg::kModeNormal, {u"button.cancel", u"button.ok"}},
                      CloseCase{"own_close_then_ok", CTQMainDlg::kModeNormal, {u"button.close", u"button.ok"}},
                      CloseCase{"single_line", CTQMainDlg::kModeSingleLine, {u"button.ok"}},
                      CloseCase{"lite", CTQMainDlg::kModeLite, {u"button.ok"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A re-login (0x511) closes the main window at once: no question stands
// between the user and the new login.
TEST(MainWindowClose, AReloginClosesWithoutTheQuestion) {
  apptest::MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  t::PumpUntilIdle();
  // A question would be an unplanned box.
  BoxUser user;
  user.main = main;
  INT_PTR ended = -1;
  {
    apptest::PlayingUser playing(user);
    main->PostMessage(0x511, 0, 0);
    ended = main->RunModalLoop();
  }
  EXPECT_EQ(ended, IDCANCEL);
  EXPECT_TRUE(user.seen.empty());
  EXPECT_EQ(main->GetNextMode(), CTQMainDlg::kNextModeClose);
  EXPECT_TRUE(MainState().restartRequested);
}

// The user of a main window with "儲存版面" open, played on a thread timer
// inside the dialog's own loop.
struct SaveDialogUser {
  CTQMainDlg* main = nullptr;
  int step = 0;
  bool ownerEnabled = true;  // the main window, while the dialog ran
  int pageLoads = 0;         // split pages the clicks loaded
  bool questionAsked = false;
  bool dialogOutlivedTheMain = false;
};
SaveDialogUser* g_saveUser = nullptr;

int SplitPageLoads() {
  const std::vector<std::string> calls = apptest::CallNames("quote");
  return static_cast<int>(std::count(calls.begin(), calls.end(), "TQDlg_LoadLayoutSetting"));
}

// A button of the main window's split-page toolbar.
CControlBase* SplitButton(CTQMainDlg* main, const char16_t* name) {
  CControlBase* toolbar = main->GetBaseControl(u"toolbar.split");
  return toolbar ? toolbar->GetControlByName(name) : nullptr;
}

CDlgBase* ShownDialog(const char16_t* xml) {
  CDlgBase* dialog = DuiSystem::Instance()->FindDuiDialog(xml);
  return dialog && dialog->m_hWnd && ::IsWindowVisible(dialog->m_hWnd) ? dialog : nullptr;
}

void CALLBACK PlaySaveDialogUser(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_saveUser) return;
  SaveDialogUser& user = *g_saveUser;
  CTQMainDlg* main = user.main;
  switch (user.step) {
    case 0:
      if (!ShownDialog(u"dlg_saveCustomView")) return;
      // The close button and a split page of the main window, clicked.
      user.ownerEnabled = ::IsWindowEnabled(main->m_hWnd) != FALSE;
      user.pageLoads = SplitPageLoads();
      apptest::QueueClick(main, main->GetBaseControl(u"button.close"));
      apptest::QueueClick(main, SplitButton(main, u"toolbar.split.02"));
      ++user.step;
      return;
    case 1:
      user.questionAsked = ShownDialog(u"dlg_CloseWindow") != nullptr;
      user.pageLoads = SplitPageLoads() - user.pageLoads;
      // The program closes its main window (a re-login) under the dialog.
      main->PostMessage(0x511, 0, 0);
      ++user.step;
      return;
    default:
      // Dialogs still running after their owner ended: end them, or the
      // test would wait on them.
      if (++user.step <= 5) return;
      for (const char16_t* xml : {u"dlg_CloseWindow", u"dlg_saveCustomView"}) {
        if (CDlgBase* open = ShownDialog(xml)) {
          user.dialogOutlivedTheMain = true;
          open->EndDialog(IDCANCEL);
        }
      }
      return;
  }
}

// "儲存版面" is modal: while it runs, the main window's close button and its
// split pages take no clicks; when the program closes the main window under
// it, the dialog ends with it instead of keeping the program alive.
TEST(MainWindowClose, TheMainWindowWaitsForItsModalDialogAndEndsIt) {
  apptest::MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  t::PumpUntilIdle();
  SaveDialogUser user;
  user.main = main;
  g_saveUser = &user;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, &PlaySaveDialogUser);
  CControlBase* save = SplitButton(main, u"toolbar.split.save");
  ASSERT_NE(save, nullptr);
  apptest::QueueClick(main, save);
  const INT_PTR ended = main->RunModalLoop();
  ::KillTimer(nullptr, timer);
  g_saveUser = nullptr;

  EXPECT_GE(user.step, 2);
  EXPECT_FALSE(user.ownerEnabled);
  EXPECT_FALSE(user.questionAsked);
  EXPECT_EQ(user.pageLoads, 0);
  EXPECT_EQ(ended, IDCANCEL);
  EXPECT_FALSE(user.dialogOutlivedTheMain);
  EXPECT_EQ(ShownDialog(u"dlg_saveCustomView"), nullptr);
  EXPECT_TRUE(::IsWindowEnabled(main->m_hWnd));
}

}  // namespace
