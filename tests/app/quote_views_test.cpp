// The stand-in quote module's views as they are drawn, read back from the
// pixels of their windows on the headless back end: a narrow quote list
// shows every price and change whole (the name gives up the room), and the
// order tickets of one split page take one form whatever the height of
// their row, while the main window's order bar stays a bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main/main_controls.h"
#include "app/main/toolbar_split.h"
#include "app/views/dui_my_view.h"
#include "dui/core/control_message.h"
#include "foundation/behavior_analysis.h"
#include "foundation/singleton_manager.h"
#include "platform/base/utf.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/main_window_clicks.h"
#include "tests/app/support/app_dialog_env.h"

namespace {

namespace t = platform::testing;

// The views' colours of rising and falling prices.
constexpr COLORREF kRise = RGB(0xFF, 0x40, 0x40);
constexpr COLORREF kFall = RGB(0x20, 0xC0, 0x60);
constexpr int kRowHeight = 24;

// A quote list 800 pixels wide and others beside it, in one dialog: the
// price and change texts of each row leave as much ink in a narrow list as
// in the wide one.
TEST(QuoteViews, ANarrowQuoteListShowsEveryNumberWhole) {
  apptest::AppDialogEnvironment env;
  env.LoadModules("RIDuzaz");
  const int widths[] = {800, 300, 210, 170};
  std::string body;
  int x = 0;
  for (const int width : widths) {
    body += "<myview name='list" + std::to_string(width) + "' type='quote_list' pos='" + std::to_string(x) +
            ",0," + std::to_string(x + width) + ",150'/>";
    x += width + 10;
  }
  auto dialog = apptest::MakeTQDialog(apptest::DialogXml(body, x, 150));
  dialog->ShowWindow(SW_SHOW);
  t::PumpUntilIdle();
  t::PixelImage image;
  ASSERT_TRUE(t::ReadWindowPixels(dialog->GetSafeHwnd(), true, image));
  ASSERT_TRUE(t::WritePng(image, std::string(APP_PNG_DIR) + "/quote_views_narrow_lists.png"));
  // Ink of one row of a list, in the rising and the falling colour.
  auto ink = [&](int left, int width, int row) {
    const RECT band{left, row * kRowHeight, left + width, (row + 1) * kRowHeight};
    return image.CountColor(kRise, band) + image.CountColor(kFall, band);
  };
  x = widths[0] + 10;
  for (std::size_t i = 1; i < std::size(widths); ++i) {
    SCOPED_TRACE(widths[i]);
    for (int row = 1; row <= 5; ++row) {
      SCOPED_TRACE(row);
      const int whole = ink(0, widths[0], row);
      ASSERT_GT(whole, 20);
      EXPECT_EQ(ink(x, widths[i], row), whole);
    }
    x += widths[i] + 10;
  }
}

// The first column of a window's area that holds the rising colour: an
// order ticket's 買進 button, at its left edge in a ticket drawn as a
// window, after its four fields in one drawn as a bar.
int FirstRiseColumn(const t::PixelImage& image, const CRect& area) {
  for (int px = area.left; px < area.right; ++px)
    if (image.CountColor(kRise, RECT{px, area.top, px + 1, area.bottom}) > 0) return px - area.left;
  return -1;
}

std::vector<CRect> TicketRects(CTQMainDlg* main) {
  std::vector<CRect> rects;
  for (int area = 1; area <= 12; ++area) {
    CString name;
    name.Format(u"split.view.%d", area);
    auto* view = dynamic_cast<CDuiMyView*>(FindDialogControl(main, name));
    if (view && view->GetViewType() == u"order_ticket") rects.push_back(view->GetRect());
  }
  return rects;
}

// Page 10's four rows each hold a ticket; the last row is lower than the
// others by the dividers above it. At heights of the main window where the
// last row's ticket is lower than a ticket window needs and the others are
// not, all four are drawn the same, as windows: a ticket's form does not
// follow its height alone.
TEST(QuoteViews, ThePageTicketsTakeOneFormWhateverTheirRowsHeight) {
  apptest::ShownMainWindow shown{CTQMainDlg::kModeNormal};
  ASSERT_NE(shown.main, nullptr);
  const HWND hwnd = shown.main->m_hWnd;
  PassSplitCommand(FindDialogControl(shown.main, u"layout_full"), 0, u"toolbar.split.10", CTRL_MSG_BUTTON_UP, 0, 0);
  t::PumpUntilIdle();
  ASSERT_EQ(ShownSplitPage(shown.main), 10);
  for (const int height : {700, 800, 820, 1000}) {
    SCOPED_TRACE(height);
    ::SetWindowPos(hwnd, nullptr, 0, 0, 1280, height, SWP_NOMOVE | SWP_NOZORDER);
    ::UpdateWindow(hwnd);
    t::PumpUntilIdle();
    t::PixelImage image;
    ASSERT_TRUE(t::ReadWindowPixels(hwnd, true, image));
    const std::vector<CRect> tickets = TicketRects(shown.main);
    ASSERT_EQ(tickets.size(), 4u);
    // The rows do differ in height.
    EXPECT_LT(tickets[3].Height(), tickets[0].Height());
    for (const CRect& ticket : tickets) {
      SCOPED_TRACE(ticket.top);
      const int buy = FirstRiseColumn(image, ticket);
      EXPECT_GE(buy, 0);
      EXPECT_LT(buy, 20);
    }
    if (height == 800) {
      ASSERT_TRUE(t::WritePng(image, std::string(APP_PNG_DIR) + "/quote_views_page_10.png"));
    }
  }

  // The order bar, as low as a ticket of those rows, is a bar.
  apptest::ClickCentre(hwnd, FindDialogControl(shown.main, u"statusbar_btn_order"));
  t::PumpUntilIdle();
  auto* bar = dynamic_cast<CDuiMyView*>(FindDialogControl(shown.main, u"order_bar.view"));
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->GetVisible());
  ::UpdateWindow(hwnd);
  t::PumpUntilIdle();
  t::PixelImage image;
  ASSERT_TRUE(t::ReadWindowPixels(hwnd, true, image));
  EXPECT_GT(FirstRiseColumn(image, bar->GetRect()), bar->GetRect().Width() / 2);
}

// The application's analytics log (its services made, as at start-up)
// while the switch is on and the main window gives a time; put back as it
// was at the end.
class RecordingAnalytics {
 public:
  RecordingAnalytics() {
    GetSingletonManager()->CreateServices();
    log_ = GetSingletonManager()->m_pBehaviorAnalysis;
    log_->SetSwitchSet(&switches_);
    SetMainWindowTimeSource([](std::int64_t& seconds) {
      seconds = kTime;
      return true;
    });
    log_->TakeEventBatch();
  }
  ~RecordingAnalytics() {
    log_->TakeEventBatch();
    SetMainWindowTimeSource(nullptr);
    log_->SetSwitchSet(nullptr);
  }
  std::string Batch() { return platform::Utf16ToUtf8(log_->TakeEventBatch().View()); }
  static constexpr std::int64_t kTime = 1717372800;

 private:
  const SwitchSet switches_{u"behavioranalysis"};
  std::shared_ptr<CBehaviorAnalysis> log_;
};

// The module tells the log what the user opens, as a quote module does: the
// views a page shows as page events, a view in a window of its own as a
// window event, each with its page code.
TEST(QuoteViews, WhatTheUserOpensReachesTheAnalyticsLog) {
  apptest::ShownMainWindow shown{CTQMainDlg::kModeNormal};
  ASSERT_NE(shown.main, nullptr);
  RecordingAnalytics analytics;
  // Page 2: a quote list and a chart.
  PassSplitCommand(FindDialogControl(shown.main, u"layout_full"), 0, u"toolbar.split.02", CTRL_MSG_BUTTON_UP, 0, 0);
  t::PumpUntilIdle();
  ASSERT_EQ(ShownSplitPage(shown.main), 2);
  // Beside the page's own event, which the shell's split-page loader
  // records.
  const std::string time = std::to_string(RecordingAnalytics::kTime);
  const std::string page = analytics.Batch();
  EXPECT_NE(page.find("{\"wnd\":\"0\",\"key\":\"pc_v1201_c01\",\"time\":" + time +
                      "},{\"wnd\":\"0\",\"key\":\"pc_v1206\",\"time\":" + time + "}]}}"),
            std::string::npos)
      << page;

  // A futures quotes detail: a window with a chart.
  DuiSystem* dui = DuiSystem::Instance();
  IDuiSystemDialog* detail =
      dui->CreateDuiDialog(u"dlg_fo_quotesdetail", shown.main, CString(), FALSE, 0, TRUE, TRUE, 0, CString());
  ASSERT_NE(detail, nullptr);
  t::PumpUntilIdle();
  EXPECT_EQ(analytics.Batch(),
            ",\"log\":{\"events\":[{\"wnd\":\"1\",\"key\":\"pc_v1206\",\"time\":" + time + "}]}}");
  dui->RemoveDuiDialog(detail);
}

}  // namespace
