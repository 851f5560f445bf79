// The main window's controls that open something, clicked as a user does on
// the headless back end with the stand-in quote module: the status bar's ▲
// and the order bar's close button (and the content panel's place around
// the bar), the system bar's buttons (on the bar
// and from its "更多" menu), a double click on them, the page pictures of
// the toolbar and the title bar, and the toolbar's restore of the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/main/main_controls.h"
#include "app/main/main_state.h"
#include "app/main/toolbar_split.h"
#include "app/main/tq_main_dlg.h"
#include "dui/advanced/dui_menu.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dui_system.h"
#include "platform/base/utf.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/support/box_user.h"
#include "tests/app/main_window_clicks.h"

// Rectangles in failure messages.
static void PrintTo(const CRect& rect, std::ostream* os) {
  *os << "(" << rect.left << "," << rect.top << ")-(" << rect.right << "," << rect.bottom << ")";
}

namespace {

namespace t = platform::testing;
using apptest::ClickCentre;
using apptest::MainWindowScene;

CString TitleOf(CControlBase* control) {
  auto* font = dynamic_cast<CControlBaseFont*>(control);
  return font ? font->GetTitle() : CString();
}

// The normal main window on the stand-in modules, shown.
class MainWindowControls : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(main_, nullptr); }
  CControlBase* Control(const char16_t* name) { return FindDialogControl(main_, name); }
  void Click(const char16_t* name) {
    CControlBase* control = Control(name);
    ASSERT_NE(control, nullptr) << platform::Utf16ToUtf8(name);
    ClickCentre(main_->m_hWnd, control);
  }

  apptest::ShownMainWindow shown_{CTQMainDlg::kModeNormal};
  MainWindowScene& scene_ = shown_.scene;
  CTQMainDlg* main_ = shown_.main;
};

// The ▲ of the status bar opens the order bar and, pressed again, closes
// it; so does the bar's own close button. The ▲ tells which it will do.
TEST_F(MainWindowControls, TheStatusBarArrowOpensAndClosesTheOrderBar) {
  CControlBase* bar = Control(u"order_bar");
  CControlBase* arrow = Control(u"statusbar_btn_order");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(arrow, nullptr);
  ASSERT_FALSE(bar->GetVisible());
  struct Step {
    const char16_t* press;
    bool open;
    const char16_t* arrowTitle;
  } steps[] = {{u"statusbar_btn_order", true, u"關閉下單"},
               {u"order.main.close", false, u"開啟下單"},
               {u"statusbar_btn_order", true, u"關閉下單"},
               {u"statusbar_btn_order", false, u"開啟下單"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(platform::Utf16ToUtf8(step.press));
    t::AdvanceTime(1000);  // each press a click of its own, never a double click
    Click(step.press);
    EXPECT_EQ(bar->GetVisible() != FALSE, step.open);
    EXPECT_EQ(MainState().orderBarOpen, step.open);
    EXPECT_EQ(TitleOf(arrow), CString(step.arrowTitle));
  }
  // Open, the bar covers the content panel's lower part; closed, the panel
  // reaches the status bar again.
  CControlBase* content = Control(u"layout_full");
  ASSERT_NE(content, nullptr);
  EXPECT_LE(content->GetRect().bottom, arrow->GetRect().top);
}

// The content panel stands where the skin puts it until the order bar first
// opens, ends where the bar begins while the bar is open, and stands where
// the skin put it again once the bar is closed: the window then looks as it
// did before.
TEST_F(MainWindowControls, TheContentPanelIsBackInItsPlaceOnceTheOrderBarCloses) {
  CControlBase* content = Control(u"layout_full");
  CControlBase* bar = Control(u"order_bar");
  ASSERT_NE(content, nullptr);
  ASSERT_NE(bar, nullptr);
  auto picture = [&] {
    t::MouseMove(main_->m_hWnd, CPoint(600, 400));
    t::PumpUntilIdle();
    ::UpdateWindow(main_->m_hWnd);
    t::PixelImage image;
    EXPECT_TRUE(t::ReadWindowPixels(main_->m_hWnd, true, image));
    return image.pixels;
  };
  const CRect atStart = content->GetRect();
  const auto before = picture();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    t::AdvanceTime(1000);
    Click(u"statusbar_btn_order");
    ASSERT_TRUE(bar->GetVisible());
    EXPECT_EQ(content->GetRect(), CRect(atStart.left, atStart.top, atStart.right, bar->GetRect().top));
    t::AdvanceTime(1000);
    Click(u"statusbar_btn_order");
    ASSERT_FALSE(bar->GetVisible());
    EXPECT_EQ(content->GetRect(), atStart);
    EXPECT_TRUE(picture() == before) << "the window closed looks otherwise than before the bar opened";
  }
}

// Each button of the system bar asks the quote module, which asks the main
// window for its window: the news window (news, announcements, channels),
// the message centre and the member centre, which is closed again.
TEST_F(MainWindowControls, TheSystemBarButtonsOpenTheirWindows) {
  // The message centre is made hidden at start, as the program does.
  IDuiSystemDialog* made = scene_.Dui().CreateDuiDialog(u"win_MessageCenter", nullptr, CString(), FALSE, 0, TRUE,
                                                        TRUE, 0, CString());
  ASSERT_NE(made, nullptr);
  CDlgBase* centre = made->GetSystemDlgBase();
  ASSERT_NE(centre, nullptr);
  centre->ShowWindow(SW_HIDE);

  // The news window shows another page for each of its three buttons.
  std::vector<std::uint32_t> pages;
  for (const char16_t* button : {u"systembar_news", u"systembar_announcement", u"systembar_youtube"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(button));
    Click(button);
    CDlgBase* news = scene_.Dui().GetDuiDialog(u"dlg_news");
    ASSERT_NE(news, nullptr);
    ASSERT_TRUE(::IsWindowVisible(news->m_hWnd));
    CControlBase* body = news->GetControl(u"view_newsbody");
    ASSERT_NE(body, nullptr);
    const HWND view = body->GetHWND();
    ASSERT_NE(view, news->m_hWnd);  // the module's view is hosted
    t::PixelImage image;
    ASSERT_TRUE(t::ReadWindowPixels(view, true, image));
    std::uint32_t sum = 0;
    for (int y = 0; y < std::min(image.height, 24); ++y)
      for (int x = 0; x < std::min(image.width, 120); ++x) sum = sum * 31 + image.ColorAt(x, y);
    pages.push_back(sum);
  }
  EXPECT_NE(pages[0], pages[1]);
  EXPECT_NE(pages[1], pages[2]);

  Click(u"systembar_message");
  EXPECT_TRUE(::IsWindowVisible(centre->m_hWnd));

  // The member centre runs modally; the user closes it with its ✕.
  apptest::BoxUser user;
  user.box = u"win_memberCenter";
  user.answers = {u"button.close"};
  {
    apptest::PlayingUser playing(user);
    Click(u"systembar_member");
  }
  EXPECT_EQ(user.seen.size(), 1u);
  EXPECT_EQ(scene_.Dui().FindDuiDialog(u"win_memberCenter"), nullptr);
  // Closed, not signed out: the main window stays.
  EXPECT_TRUE(::IsWindowVisible(main_->m_hWnd));
  EXPECT_FALSE(MainState().restartRequested);
}

// A double click on a system-bar button is two clicks of the button: the
// window keeps its size.
TEST_F(MainWindowControls, ADoubleClickOnASystemBarButtonDoesNotMaximise) {
  const HWND hwnd = main_->m_hWnd;
  if (::IsZoomed(hwnd)) main_->ShowWindow(SW_RESTORE);
  t::PumpUntilIdle();
  ASSERT_FALSE(::IsZoomed(hwnd));
  for (const char16_t* name : {u"systembar_news", u"systembar_announcement"}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(name));
    t::AdvanceTime(1000);
    CControlBase* button = Control(name);
    ASSERT_NE(button, nullptr);
    const POINT screen = t::ClientToScreenPoint(hwnd, button->GetRect().CenterPoint());
    t::MouseMoveScreen(screen);
    t::PumpUntilIdle();
    t::ClickScreen(screen);
    t::ClickScreen(screen);
    t::PumpUntilIdle();
    EXPECT_FALSE(::IsZoomed(hwnd));
    if (CDlgBase* news = scene_.Dui().GetDuiDialog(u"dlg_news")) {
      EXPECT_TRUE(::IsWindowVisible(news->m_hWnd));
    }
  }
}

// The chosen page's button is the one marked on the toolbar, and the title
// bar's page button shows that page, whether it was chosen on the toolbar
// or from the title bar's menu.
TEST_F(MainWindowControls, TheTitleBarShowsThePageTheToolbarChose) {
  CControlBase* icon = Control(u"dlg.split.btn");
  ASSERT_NE(icon, nullptr);
  auto picture = [&] { return dynamic_cast<CControlBaseFont*>(icon)->GetImageName(); };
  for (int page : {5, 3, 10}) {
    SCOPED_TRACE(page);
    CString name;
    name.Format(u"toolbar.split.%02d", page);
    Click(name.GetString());
    CString expected;
    expected.Format(u"IDB_PC_NAVI_ICON_STYLE%02d", page);
    EXPECT_EQ(picture(), expected);
    EXPECT_EQ(ShownSplitPage(main_), page);
    EXPECT_TRUE(IsSplitButtonSelected(Control(name.GetString())));
    EXPECT_FALSE(IsSplitButtonSelected(Control(u"toolbar.split.01")));
  }
}

}  // namespace
