// The main window inside the start-up chain, on the headless window system
// with the probe builds of the stand-in modules and the project's skins:
// the modules' views are drawn where the split page puts them (pixels read
// back from the window), a click on a toolbar page button switches the
// page, the page shown when a window ends is the one the next window shows
// (after a mode switch and at the next start), single-line mode loads it
// without a toolbar, lite mode shows its own content, and a saved name
// that is not a page button is not clicked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/server_lists.h"
#include "app/main/main_controls.h"
#include "app/main/toolbar_split.h"
#include "app/main/tq_main_dlg.h"
#include "app/startup/main_window_seam.h"
#include "app/startup/startup_state.h"
#include "app/startup/tq_app.h"
#include "app/views/dui_my_view.h"
#include "app/views/view_registry.h"
#include "platform/base/utf.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/startup_scene.h"

namespace {

namespace t = platform::testing;

// What the stand-in views paint: the quote list's header row, and the fill
// of every other view.
constexpr COLORREF kQuoteListHeader = RGB(0x24, 0x2A, 0x36);
constexpr COLORREF kViewFill = RGB(0x14, 0x18, 0x20);
// The per-user file of the chosen page for platform "TQ", user "A123456789".
constexpr const char* kChosenPageFile = "USER/SCR/WTQ56789_toolbar_split.json";

// One pass of the mode loop: checks and input on the shown window; the mode
// the window then asks for (3 ends the program).
using PassStep = std::function<int(CTQMainDlg&)>;

// The program's main window, driven by the test's steps in place of a user.
class SteppedMainWindow : public StartupMainWindow {
 public:
  SteppedMainWindow(const std::vector<PassStep>& steps, std::size_t& pass, std::optional<bool>& shownBeforeFirstShow)
      : steps_(steps), pass_(pass), shownBeforeFirstShow_(shownBeforeFirstShow) {}
  bool Build(int mode, bool rebuild) override { return inner_->Build(mode, rebuild); }
  void LayOut() override { inner_->LayOut(); }
  void Hide() override { inner_->Hide(); }
  void ShowFirstTime() override {
    // What the login's loop, still running, left on the screen meanwhile.
    t::PumpUntilIdle();
    if (CDlgBase* dialog = inner_->Dialog()) shownBeforeFirstShow_ = ::IsWindowVisible(dialog->m_hWnd) != FALSE;
    inner_->ShowFirstTime();
  }
  INT_PTR RunModal() override {
    if (auto* dialog = dynamic_cast<CTQMainDlg*>(inner_->Dialog())) {
      t::PumpUntilIdle();
      const int next = pass_ < steps_.size() ? steps_[pass_](*dialog) : CTQMainDlg::kNextModeClose;
      ++pass_;
      // As the mode menu does: the next mode, then the window closes.
      dialog->SetNextMode(next);
      dialog->EndDialog(IDOK);
    }
    return inner_->RunModal();
  }
  int NextMode() const override { return inner_->NextMode(); }
  CDlgBase* Dialog() const override { return inner_->Dialog(); }

 private:
  std::unique_ptr<StartupMainWindow> inner_ = MakeMainDialogWindow();
  const std::vector<PassStep>& steps_;
  std::size_t& pass_;
  std::optional<bool>& shownBeforeFirstShow_;
};

void CollectViews(CControlBase* control, std::vector<CDuiMyView*>& views) {
  if (!control) return;
  if (auto* view = dynamic_cast<CDuiMyView*>(control)) views.push_back(view);
  for (CControlBase* child : control->GetControls()) CollectViews(child, views);
}

// The views inside `panel` of the shown window: each window visible exactly
// on its control's rectangle, and the module's picture inside it but not
// just outside.
std::vector<CString> DrawnViews(CTQMainDlg& dialog, const char16_t* panel) {
  std::vector<CDuiMyView*> views;
  CollectViews(FindDialogControl(&dialog, panel), views);
  ::UpdateWindow(dialog.m_hWnd);
  t::PumpUntilIdle();
  t::PixelImage image;
  EXPECT_TRUE(t::ReadWindowPixels(dialog.m_hWnd, true, image));
  std::vector<CString> types;
  for (CDuiMyView* view : views) {
    SCOPED_TRACE(platform::Utf16ToUtf8(view->GetName().GetString()));
    CWnd* window = view->GetNativeWnd();
    if (!window || !::IsWindowVisible(window->GetSafeHwnd())) {
      ADD_FAILURE() << "the view's window is not shown";
      continue;
    }
    CRect rect;
    ::GetWindowRect(window->GetSafeHwnd(), &rect);
    dialog.ScreenToClient(&rect);
    EXPECT_EQ(rect, view->GetRect());
    const COLORREF painted = view->GetViewType() == u"quote_list" ? kQuoteListHeader : kViewFill;
    if (rect.left < 0 || rect.top < 0 || rect.right > image.width || rect.bottom > image.height || rect.Width() < 3 ||
        rect.Height() < 3) {
      ADD_FAILURE() << "the view is not inside the window";
      continue;
    }
    EXPECT_EQ(image.ColorAt(rect.left + 1, rect.top + 1), painted);
    if (rect.left > 0 && rect.top > 0) {
      EXPECT_NE(image.ColorAt(rect.left - 1, rect.top - 1), painted);
    }
    types.push_back(view->GetViewType());
  }
  return types;
}

bool Selected(CTQMainDlg& dialog, const char16_t* button) {
  return IsSplitButtonSelected(FindDialogControl(&dialog, button));
}

void ClickControl(CTQMainDlg& dialog, const char16_t* name) {
  CControlBase* control = FindDialogControl(&dialog, name);
  ASSERT_NE(control, nullptr);
  const CRect rect = control->GetRect();
  const CPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  t::MouseMove(dialog.m_hWnd, centre);
  t::PumpUntilIdle();
  t::Click(dialog.m_hWnd, centre);
  t::PumpUntilIdle();
}

class MainWindowPagesTest : public apptest::StartupChainFixture {
 protected:
  void SetUp() override {
    StartupChainFixture::SetUp();
    StartupHooks hooks;
    hooks.answerDialog = [](const char16_t*) { return IDOK; };
    SetStartupHooks(std::move(hooks));
    SetStartupMainWindowFactory(
        [this] { return std::make_unique<SteppedMainWindow>(steps_, pass_, shownBeforeFirstShow_); });
  }

  // One start of the program through the steps; the passes run.
  std::size_t Start(std::vector<PassStep> steps) {
    steps_ = std::move(steps);
    pass_ = 0;
    PlatformRecord().platformId = u"TQ";
    PlatformRecord().userId = u"A123456789";
    CTQApp app;
    EXPECT_FALSE(Run(app));
    return pass_;
  }
  std::string ChosenPage() const { return modules_->Folder().Read(kChosenPageFile); }

  std::vector<PassStep> steps_;
  std::size_t pass_ = 0;
  std::optional<bool> shownBeforeFirstShow_;
};

using Types = std::vector<CString>;

TEST_F(MainWindowPagesTest, TheViewsFollowThePageThroughClicksModesAndStarts) {
  modules_->Folder().Write(kChosenPageFile, "{\"button_name\":\"toolbar.split.03\"}");
  const std::vector<PassStep> steps = {
      [](CTQMainDlg& main) {
        EXPECT_EQ(main.GetWindowMode(), 0);
        EXPECT_TRUE(::IsWindowVisible(main.m_hWnd));
        EXPECT_EQ(DrawnViews(main, u"layout_full"), (Types{u"quote_list", u"chart", u"order_ticket"}));
        EXPECT_TRUE(Selected(main, u"toolbar.split.03"));
        // The closed order bar's view stays hidden.
        auto* order = dynamic_cast<CDuiMyView*>(FindDialogControl(&main, u"order_bar.view"));
        EXPECT_TRUE(order && order->GetNativeWnd() && !::IsWindowVisible(order->GetNativeWnd()->GetSafeHwnd()));
        EXPECT_TRUE(t::WriteWindowPng(main.m_hWnd, std::string(APP_PNG_DIR) + "/main_window_page_03.png"));
        ClickControl(main, u"toolbar.split.02");
        EXPECT_EQ(DrawnViews(main, u"layout_full"), (Types{u"quote_list", u"chart"}));
        EXPECT_TRUE(Selected(main, u"toolbar.split.02"));
        EXPECT_FALSE(Selected(main, u"toolbar.split.03"));
        return CTQMainDlg::kModeSingleLine;
      },
      [](CTQMainDlg& main) {
        EXPECT_EQ(main.GetWindowMode(), 1);
        EXPECT_TRUE(::IsWindowVisible(main.m_hWnd));
        EXPECT_EQ(DrawnViews(main, u"layout_full"), (Types{u"quote_list", u"chart"}));
        EXPECT_TRUE(t::WriteWindowPng(main.m_hWnd, std::string(APP_PNG_DIR) + "/main_window_single_line.png"));
        return CTQMainDlg::kModeLite;
      },
      [](CTQMainDlg& main) {
        EXPECT_EQ(main.GetWindowMode(), 2);
        EXPECT_EQ(DrawnViews(main, u"layout_lite"), Types{u"quote_list"});
        EXPECT_TRUE(t::WriteWindowPng(main.m_hWnd, std::string(APP_PNG_DIR) + "/main_window_lite.png"));
        return CTQMainDlg::kModeNormal;
      },
      [](CTQMainDlg& main) {
        EXPECT_EQ(DrawnViews(main, u"layout_full"), (Types{u"quote_list", u"chart"}));
        EXPECT_TRUE(Selected(main, u"toolbar.split.02"));
        ClickControl(main, u"toolbar.split.04");
        EXPECT_EQ(DrawnViews(main, u"layout_full").size(), 4u);
        return CTQMainDlg::kNextModeClose;
      },
  };
  EXPECT_EQ(Start(steps), 4u);
  EXPECT_NE(ChosenPage().find("\"toolbar.split.04\""), std::string::npos) << ChosenPage();
  // The modules' views went with their windows.
  EXPECT_EQ(GetViewRegistry().Count(), 0);
  // Each window's layout went to the quote module as it ended.
  const std::vector<std::string> calls = apptest::CallNames("quote");
  EXPECT_GE(std::count(calls.begin(), calls.end(), "TQDlg_SaveLayoutSetting"), 4);

  // The next start opens on the page the last window showed.
  EXPECT_EQ(Start({[](CTQMainDlg& main) {
              EXPECT_EQ(DrawnViews(main, u"layout_full").size(), 4u);
              EXPECT_TRUE(Selected(main, u"toolbar.split.04"));
              return CTQMainDlg::kNextModeClose;
            }}),
            1u);
}

TEST_F(MainWindowPagesTest, WithoutAUsableSavedNameTheFirstPageShows) {
  struct Case {
    const char* label;
    const char* file;  // null: none
  };
  const Case cases[] = {
      {"first start", nullptr},
      {"not a page button", "{\"button_name\":\"button.close\"}"},
      {"not a name", "{\"button_name\":3}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.file) modules_->Folder().Write(kChosenPageFile, c.file);
    else std::remove((modules_->Folder().LinuxPath() + "/" + kChosenPageFile).c_str());
    EXPECT_EQ(Start({[](CTQMainDlg& main) {
                EXPECT_TRUE(::IsWindowVisible(main.m_hWnd));
                EXPECT_EQ(main.GetNextMode(), CTQMainDlg::kNextModeClose);
                EXPECT_EQ(DrawnViews(main, u"layout_full"), Types{u"quote_list"});
                EXPECT_TRUE(Selected(main, u"toolbar.split.01"));
                return CTQMainDlg::kNextModeClose;
              }}),
              1u);
    EXPECT_NE(ChosenPage().find("\"toolbar.split.01\""), std::string::npos) << ChosenPage();
  }
}

// The main window is built while the login's loop still runs; its dialog
// base shows it as it is made. It stays hidden until its first show: shown
// meanwhile, it was on the screen, a tool window behind the login, and
// the display's back end made its window anew when the first show turned it
// into an application window (the user saw it go and come back, and a click
// in between was lost).
TEST_F(MainWindowPagesTest, TheMainWindowStaysHiddenFromItsBuildToItsFirstShow) {
  EXPECT_EQ(Start({[](CTQMainDlg& main) {
              EXPECT_TRUE(::IsWindowVisible(main.m_hWnd));
              EXPECT_FALSE(::GetWindowLongPtrW(main.m_hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
              return CTQMainDlg::kNextModeClose;
            }}),
            1u);
  EXPECT_EQ(shownBeforeFirstShow_, std::optional<bool>(false));
}

}  // namespace
