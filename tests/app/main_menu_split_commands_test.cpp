// The main menu's 分割版面 commands on the headless back end with the
// stand-in quote module: ≡ opens the menu, 分割版面 its page list, and
// 自訂模式, 儲存版面 or 還原預設視窗大小 opens its window from inside the item's
// click. The menus close in that window's loop when it takes the
// activation, and the user closes the window by Escape or by its ✕. The
// item's click then goes on to every handler listed after the main
// window's (the quote module's system bar among them) under the item's own
// id and name, and the window takes the next click. (The menus are freed
// only once the click's turn ends, so a handler loop that held the item's
// name by reference would still read it here: HandlerDelivery's renaming
// handler is the check for that.)
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/main/main_controls.h"
#include "app/main/tq_main_dlg.h"
#include "dui/advanced/dui_menu.h"
#include "dui/advanced/menu_item.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/dui_system.h"
#include "platform/base/utf.h"
#include "platform/testing/test_names.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/main_window_clicks.h"
#include "tests/app/support/box_user.h"
#include "tests/app/support/timed_steps.h"

namespace {

namespace t = platform::testing;
using apptest::ClickCentre;

// Listed last: the clicks of the page list's items as it hears them.
class CHearsSplitItems : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT uID, const CString& strName, UINT uMsg, WPARAM, LPARAM) override {
    if (uMsg == CTRL_MSG_BUTTON_UP && strName.Left(15) == u"menuitem_split.")
      heard.emplace_back(uID, platform::Utf16ToUtf8(strName.View()));
    return 0;
  }
  std::vector<std::pair<UINT, std::string>> heard;
};

// The menu window in front of the others, or null.
CDuiMenu* FrontMenu() {
  for (HWND hwnd : t::TopLevelZOrder())
    if (auto* menu = dynamic_cast<CDuiMenu*>(CDlgPopup::FromHandle(hwnd))) return menu;
  return nullptr;
}

enum class Leave { Escape, CloseButton };

struct CommandCase {
  const char16_t* item;    // in the page list
  const char16_t* window;  // the template of the window it opens
  Leave leave;
};

class MainMenuSplitCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(MainMenuSplitCommand, ClosingItsWindowLetsTheOtherHandlersHearTheItem) {
  const CommandCase& c = GetParam();
  apptest::ShownMainWindow window(CTQMainDlg::kModeNormal);
  CTQMainDlg* main = window.main;
  ASSERT_NE(main, nullptr);
  auto* last = new CHearsSplitItems;
  DuiSystem::Instance()->AddDuiHandler(last);

  CControlBase* menuButton = FindDialogControl(main, u"button.menu");
  ASSERT_NE(menuButton, nullptr);
  ClickCentre(main->m_hWnd, menuButton);
  CDuiMenu* menu = FrontMenu();
  ASSERT_NE(menu, nullptr) << "≡ opened no menu";
  auto* split = dynamic_cast<CMenuItem*>(menu->GetControlByName(u"menuitem_split"));
  ASSERT_NE(split, nullptr);
  const CRect splitRect = split->GetRect();
  t::MouseMove(menu->m_hWnd, splitRect.CenterPoint());
  t::PumpUntilIdle();
  CDuiMenu* pages = split->GetSubMenu();
  ASSERT_NE(pages, nullptr) << "分割版面 opened no list";
  const HWND menus[] = {menu->m_hWnd, pages->m_hWnd};
  CControlBase* item = pages->GetControlByName(c.item);
  ASSERT_NE(item, nullptr);
  const UINT id = item->GetID();

  const std::string windowName = platform::Utf16ToUtf8(c.window);
  bool menusClosedUnderIt = false;
  apptest::PlayingSteps user(
      {{windowName + " shown",
        [&] {
          CDlgBase* shown = apptest::ShownBox(c.window);
          if (!shown) return false;
          menusClosedUnderIt = !::IsWindow(menus[0]) && !::IsWindow(menus[1]);
          if (c.leave == Leave::Escape) {
            t::KeyPress(VK_ESCAPE);
          } else {
            CControlBase* close = apptest::VisibleButton(shown, u"button.close");
            EXPECT_NE(close, nullptr) << windowName << " shows no ✕";
            if (close) apptest::QueueClick(shown, close);
          }
          return true;
        }},
       {windowName + " closed", [&] { return apptest::ShownBox(c.window) == nullptr; }}},
      // A window that stays is ended, so that the click returns.
      [&] {
        if (CDlgBase* shown = apptest::ShownBox(c.window)) shown->EndDialog(IDCANCEL);
      });
  ClickCentre(pages->m_hWnd, item);

  EXPECT_TRUE(user.Settle()) << "still waiting for: " << user.Waiting()
                              << "; the screen shows: " << apptest::ShownWindowTitles();
  EXPECT_TRUE(menusClosedUnderIt) << "the menus were still open under " << windowName;
  EXPECT_EQ(apptest::ShownBox(c.window), nullptr);
  EXPECT_EQ(last->heard, (std::vector<std::pair<UINT, std::string>>{{id, platform::Utf16ToUtf8(c.item)}}));
  for (HWND hwnd : menus) EXPECT_FALSE(::IsWindow(hwnd));

  // The window goes on: a page of its toolbar still loads.
  CControlBase* page2 = FindDialogControl(main, u"toolbar.split.02");
  ASSERT_NE(page2, nullptr);
  t::AdvanceTime(1000);
  ClickCentre(main->m_hWnd, page2);
  auto* layout = dynamic_cast<CDuiPanel*>(FindDialogControl(main, u"layout_full"));
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->GetXmlFileName(), CString(u"layout_split_02"));
}

std::string CaseName(const ::testing::TestParamInfo<CommandCase>& info) {
  return platform::testing::TestNameOf(info.param.item) + (info.param.leave == Leave::Escape ? "_Escape" : "_Close");
}

INSTANTIATE_TEST_SUITE_P(
    Items, MainMenuSplitCommand,
    ::testing::Values(CommandCase{u"menuitem_split.custom", u"dlg_loadCustomView", Leave::Escape},
                      CommandCase{u"menuitem_split.custom", u"dlg_loadCustomView", Leave::CloseButton},
                      CommandCase{u"menuitem_split.save", u"dlg_saveCustomView", Leave::Escape},
                      CommandCase{u"menuitem_split.save", u"dlg_saveCustomView", Leave::CloseButton},
                      CommandCase{u"menuitem_split.reset", u"dlg_msgbox", Leave::Escape},
                      CommandCase{u"menuitem_split.reset", u"dlg_msgbox", Leave::CloseButton}),
    CaseName);

}  // namespace
