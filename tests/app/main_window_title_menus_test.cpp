// The main window's title-bar menus, clicked as a user does on the
// headless back end: the window-mode button opens the three modes and a
// chosen mode ends the window for its rebuild; the page button opens the
// split pages, and a chosen page shows in the content panel with its
// picture on the button (the single-line window has no page toolbar).
#include <gtest/gtest.h>

#include "app/main/main_controls.h"
#include "app/main/tq_main_dlg.h"
#include "dui/advanced/dui_menu.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/control_base_font.h"
#include "platform/base/utf.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/main_window_scene.h"

namespace {

namespace t = platform::testing;
using apptest::MainWindowScene;

void ClickCentre(HWND window, CControlBase* control) {
  const CRect rect = control->GetRect();
  const CPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  t::MouseMove(window, centre);
  t::PumpUntilIdle();
  t::Click(window, centre);
  t::PumpUntilIdle();
}

// Clicks the title-bar button `name` of the shown window; the menu that
// opened (null when none).
CDuiMenu* OpenTitleMenu(CTQMainDlg* main, const char16_t* name) {
  CControlBase* button = FindDialogControl(main, name);
  if (!button) return nullptr;
  ClickCentre(main->m_hWnd, button);
  for (HWND hwnd : t::TopLevelZOrder())
    if (auto* menu = dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(hwnd))) return menu;
  return nullptr;
}

struct ModeCase {
  int mode;          // the window's mode
  const char16_t* item;
  int chosen;        // the next mode asked for
};

class TitleModeMenu : public ::testing::TestWithParam<ModeCase> {};

TEST_P(TitleModeMenu, AChosenModeEndsTheWindowForItsRebuild) {
  MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build(GetParam().mode);
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  t::PumpUntilIdle();
  CDuiMenu* menu = OpenTitleMenu(main, u"dlg.mode.btn");
  ASSERT_NE(menu, nullptr);
  CControlBase* item = menu->GetControlByName(GetParam().item);
  ASSERT_NE(item, nullptr);
  ClickCentre(menu->m_hWnd, item);
  EXPECT_EQ(main->GetNextMode(), GetParam().chosen);
  EXPECT_EQ(main->RunModalLoop(), IDOK);
}

INSTANTIATE_TEST_SUITE_P(Modes, TitleModeMenu,
                         ::testing::Values(ModeCase{CTQMainDlg::kModeNormal, u"menuitem_mode.lite.mode", 2},
                                           ModeCase{CTQMainDlg::kModeSingleLine, u"menuitem_mode.normal.mode", 0},
                                           ModeCase{CTQMainDlg::kModeLite, u"menuitem_mode.single.line.mode", 1}));

TEST(TitlePageMenu, TheSingleLineWindowShowsTheChosenPage) {
  MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build(CTQMainDlg::kModeSingleLine);
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  t::PumpUntilIdle();
  CDuiMenu* menu = OpenTitleMenu(main, u"dlg.split.btn");
  ASSERT_NE(menu, nullptr);
  CControlBase* item = menu->GetControlByName(u"menuitem_split.3");
  ASSERT_NE(item, nullptr);
  ClickCentre(menu->m_hWnd, item);
  auto* layout = dynamic_cast<CDuiPanel*>(FindDialogControl(main, u"layout_full"));
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->GetXmlFileName().Right(2), CString(u"03"));
  auto* button = dynamic_cast<CControlBaseFont*>(FindDialogControl(main, u"dlg.split.btn"));
  ASSERT_NE(button, nullptr);
  EXPECT_NE(button->GetImageName().Find(u"STYLE03"), -1) << platform::Utf16ToUtf8(button->GetImageName().GetString());
  // The window stays.
  EXPECT_EQ(main->GetNextMode(), CTQMainDlg::kNextModeClose);
}

}  // namespace
