// The main window's controls that open something, walked by a user under a
// small window manager with real input through XTest: the status bar's ▲
// opens the order bar and the bar's ✕ closes it; a page chosen in the main
// menu's "分割版面" sub-menu closes both menus, and on that page the divider
// between its views follows a drag and "還原版面" with "確定" puts it back;
// "會員中心" on the title bar opens the member centre, and its ✕ closes it.
// A PNG of every step goes to the build folder's "client_walk". Skips when
// Xvfb or XTest is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <string>
#include <vector>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

using smoke::ClientWalk;
using smoke::Settle;
using smoke::XWindowInfo;
using std::chrono::seconds;

// The stand-in quote module's colour of rising prices, which its order
// ticket's "買進" is filled with.
constexpr unsigned long kQuoteRise = 0xFF4040;
// The thickness of the split pages' dividers ("split-width").
constexpr int kDividerWidth = 4;

// The untitled windows shown: the popup menus (and nothing else while the
// main window runs).
std::vector<XWindowInfo> Menus(smoke::XSession& x) {
  std::vector<XWindowInfo> menus;
  for (const XWindowInfo& w : x.Windows())
    if (w.title.empty() && w.width > 0 && w.height > 0) menus.push_back(w);
  return menus;
}

TEST_F(ClientWalk, OrderBarSubMenuChoiceAndMemberCentre) {
  if (!StartWalk("tq_smoke_controls", {.windowManager = true})) return;
  smoke::XSession& x = X();
  smoke::LocalRun& run = Run();
  auto window = [&](const std::string& title) { return x.FindWindow(title); };
  auto main = [&] { return MainWindow(); };
  ASSERT_NO_FATAL_FAILURE(SignInToMain("controls"));
  XWindowInfo shown;
  ASSERT_TRUE(MainShown(shown, "controls_0_no_main")) << run.ClientLog();
  // Its normal size, so that the main menu and its sub-menu fit the screen.
  ASSERT_NO_FATAL_FAILURE(NormalSizeMain(shown, "controls_0_not_normal_size"));

  // 1. The status bar's ▲ opens the order bar with the module's ticket in
  // it; the bar's ✕ (its upper right corner) closes it again.
  // The bar lies between 176 and 28 pixels above the window's bottom.
  const int barTop = shown.y + shown.height - 176;
  const int barHeight = 176 - 28;
  auto ticketInk = [&] { return x.CountColor(shown.x, barTop, shown.width, barHeight, kQuoteRise); };
  const int closedInk = ticketInk();
  x.Click(shown.x + 20, shown.y + shown.height - 15);
  ASSERT_TRUE(SeenOrShot(x, [&] { return ticketInk() > closedInk + 200; }, seconds(10), "controls_1_no_order_bar"))
      << run.ClientLog();
  Settle(500);
  Shot(x, "controls_1_order_bar_open");
  x.Click(shown.x + shown.width - 17, barTop + 15);
  ASSERT_TRUE(SeenOrShot(x, [&] { return ticketInk() <= closedInk; }, seconds(10), "controls_1_order_bar_stays"))
      << run.ClientLog();
  Settle(500);
  Shot(x, "controls_1_order_bar_closed");

  // 2. The main menu ("button.menu"), its "分割版面" opens the pages, and
  // "版面02" there closes the sub-menu and the menu.
  ASSERT_TRUE(Menus(x).empty());
  x.Click(shown.x + shown.width - 115, shown.y + 18);
  ASSERT_TRUE(SeenOrShot(x, [&] { return Menus(x).size() == 1; }, seconds(10), "controls_2_no_menu"))
      << run.ClientLog();
  Settle(500);
  const XWindowInfo menu = Menus(x).front();
  // Items of 28 pixels under a 2-pixel top: "分割版面" is the second.
  x.Click(menu.x + menu.width / 2, menu.y + 2 + 28 + 14);
  ASSERT_TRUE(SeenOrShot(x, [&] { return Menus(x).size() == 2; }, seconds(10), "controls_2_no_sub_menu"))
      << run.ClientLog();
  Settle(500);
  Shot(x, "controls_2_sub_menu");
  XWindowInfo sub{};
  for (const XWindowInfo& w : Menus(x))
    if (w.id != menu.id) sub = w;
  x.Click(sub.x + sub.width / 2, sub.y + 2 + 28 + 14);
  ASSERT_TRUE(SeenOrShot(x, [&] { return Menus(x).empty(); }, seconds(10), "controls_2_menu_stays"))
      << run.ClientLog();
  ASSERT_TRUE(MainShown(shown, "controls_2_no_main")) << run.ClientLog();

  // The divider between page 02's two views follows a drag to the right;
  // "還原版面" on the toolbar asks, and "確定" puts it back in the middle.
  // The divider is the first run of the window's ground (as beside the
  // page, in the content panel's first column, inside the window's one-pixel
  // border) across the middle of the page.
  const int rowY = shown.y + shown.height / 2;
  const unsigned long ground = x.PixelAt(shown.x + 1, rowY);
  auto divider = [&] {
    for (int px = shown.x + shown.width / 4; px < shown.x + shown.width * 3 / 4; ++px) {
      bool run = true;
      for (int k = 0; k < kDividerWidth && run; ++k) run = x.PixelAt(px + k, rowY) == ground;
      if (run) return px;
    }
    return -1;
  };
  int middle = -1;
  ASSERT_TRUE(SeenOrShot(x, [&] { return (middle = divider()) > 0; }, seconds(10), "controls_2_no_divider"))
      << "no divider on page 02\n"
      << run.ClientLog();
  Shot(x, "controls_2_page_02");
  constexpr int kDrag = 150;
  // The run begins two pixels before the bar (the edges of the panes
  // beside their frames); the press goes on the bar.
  x.Drag(middle + 3, rowY, kDrag, 0);
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return std::abs(divider() - (middle + kDrag)) <= 2; }, seconds(10), "controls_2_divider_stays"))
      << "divider at " << divider() << ", wanted " << middle + kDrag << "\n"
      << run.ClientLog();
  Settle(500);
  Shot(x, "controls_2_divider_dragged");
  x.Click(shown.x + 476, shown.y + 50);
  XWindowInfo resetQuestion;
  ASSERT_TRUE(Shown("訊息通知", resetQuestion, "controls_2_no_reset_question")) << run.ClientLog();
  x.Click(resetQuestion.x + resetQuestion.width - 165, resetQuestion.y + resetQuestion.height - 31);
  ASSERT_TRUE(SeenOrShot(
      x, [&] { return !window("訊息通知").has_value() && divider() == middle; }, seconds(10),
      "controls_2_divider_not_reset"))
      << "divider at " << divider() << ", wanted " << middle << "\n"
      << run.ClientLog();
  Settle(500);
  Shot(x, "controls_2_divider_reset");

  // 3. "會員中心" on the title bar opens the member centre; its ✕ closes it
  // and the main window stays.
  x.Click(shown.x + 180 + 268, shown.y + 18);
  XWindowInfo centre;
  ASSERT_TRUE(Shown("會員中心", centre, "controls_3_no_member")) << run.ClientLog();
  Shot(x, "controls_3_member_centre");
  x.Click(centre.x + centre.width - 21, centre.y + 20);
  ASSERT_TRUE(SeenOrShot(x, [&] { return !window("會員中心").has_value(); }, seconds(10), "controls_3_member_stays"))
      << run.ClientLog();
  Settle(500);
  Shot(x, "controls_3_member_closed");
  EXPECT_TRUE(main().has_value());
  EXPECT_TRUE(Client().Running());

  // Leaving: the close button and "確定"; the program ends with 0.
  ASSERT_TRUE(MainShown(shown, "controls_4_no_main")) << run.ClientLog();
  x.Click(shown.x + shown.width - 19, shown.y + 18);
  XWindowInfo question;
  ASSERT_TRUE(Shown("訊息通知", question, "controls_4_no_question")) << run.ClientLog();
  x.Click(question.x + question.width - 165, question.y + question.height - 31);
  EXPECT_EQ(Client().WaitExit(seconds(30)), 0) << run.ClientLog();
  EXPECT_EQ(run.StopPeer(seconds(20)), 0);
}

}  // namespace
