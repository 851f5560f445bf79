// The main-force controls in real dialogs: the win-rate chart's axes,
// captions, 50 % line, bubble colours and radii (also after a resize) and
// the order of its names; the five-day list taking its header along when
// its bar is dragged; the header drawing as a plain "div" at offset 0.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dui/controls/dui_scroll.h"
#include "dui/market/main_force_panels.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

// The chart spans 20,20 .. 320,220 of the dialog (300 x 200): the plot is
// 231 x 158, its corner at (53, 6) of the chart.
constexpr int kLeft = 20;
constexpr int kTop = 20;

// The bounding box of the pixels in `area` that differ from the background.
CRect InkBounds(const t::PixelImage& image, const CRect& area) {
  CRect box;
  bool found = false;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (image.ColorAt(x, y) == kDialogBack) continue;
      if (!found) box = CRect(x, y, x + 1, y + 1);
      box.UnionRect(&box, CRect(x, y, x + 1, y + 1));
      found = true;
    }
  }
  return box;
}

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 2 && std::abs(GetGValue(a) - GetGValue(b)) <= 2 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 2;
}

class MainForceTest : public ::testing::Test {
 protected:
  ~MainForceTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  CMainForceInvestPreferWinRate* MakeChart(const std::string& pos = "20,20,320,220") {
    dialog_ = MakeBodyDialog("<main_force_invest_prefer_win_rate name=\"chart\" pos=\"" + pos + "\"/>");
    auto* chart = ControlAs<CMainForceInvestPreferWinRate>(*dialog_, u"chart");
    EXPECT_NE(chart, nullptr);
    return chart;
  }
  t::PixelImage Show(CControlBase* control) {
    control->UpdateControl(TRUE);
    t::PumpUntilIdle();
    return Capture(dialog_->m_hWnd);
  }
  // One bubble without a name in the middle of the plot (winner count 50
  // of 0 .. 100): its centre and its reach to the right along the centre
  // row.
  static void OneBubble(CMainForceInvestPreferWinRate* chart, int winRate, int size, int sizeMin, int sizeMax) {
    chart->ClearItems();
    chart->SetXAxis(0, 100);
    // A range of no width: the bubble sits on the plot's middle, no 50 %
    // line crosses it.
    chart->SetWinRateRange(winRate, winRate);
    chart->SetSizeRange(sizeMin, sizeMax);
    chart->AddItem({u"", winRate, 50, size});
  }
  static float Reach(const t::PixelImage& shot, CControlBase* chart) {
    const CRect rc = chart->GetRect();
    const float cx = kLeft + 0.5f * (rc.Width() - 69) + 53;
    const int cy = kTop + 6 + (rc.Height() - 42) / 2;
    int x = static_cast<int>(cx);
    while (x < 399 && shot.ColorAt(x, cy) != kDialogBack) ++x;
    return static_cast<float>(x) - cx;
  }

  MarketEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
};

// ---- the win-rate chart --------------------------------------------------------------

TEST_F(MainForceTest, AxesAndCaptionsOfA300By200Chart) {
  CMainForceInvestPreferWinRate* chart = MakeChart();
  chart->SetWinRateRange(30, 40);
  const t::PixelImage shot = Show(chart);
  // The y axis on column 53 from 6 to 164, the x axis on row 164 to 284
  // (a line of width 1 on a whole co-ordinate inks the pixels on both
  // sides of it).
  const CRect y = InkBounds(shot, CRect(kLeft + 50, kTop + 2, kLeft + 60, kTop + 160));
  EXPECT_NEAR(y.left, kLeft + 53, 1);
  EXPECT_LE(y.Width(), 2);
  EXPECT_NEAR(y.top, kTop + 6, 1);
  const CRect x = InkBounds(shot, CRect(kLeft + 60, kTop + 100, kLeft + 300, kTop + 170));
  EXPECT_NEAR(x.top, kTop + 164, 1);
  EXPECT_LE(x.Height(), 2);
  EXPECT_NEAR(x.right, kLeft + 284, 1);
  // "贏家次數" below the x axis, ending at its end; "勝率" from x 17.
  const CRect winners = InkBounds(shot, CRect(kLeft + 60, kTop + 170, kLeft + 300, kTop + 200));
  EXPECT_GE(winners.right, kLeft + 280);
  EXPECT_LE(winners.right, kLeft + 286);
  EXPECT_GE(winners.top, kTop + 170);
  const CRect rate = InkBounds(shot, CRect(kLeft, kTop, kLeft + 52, kTop + 30));
  EXPECT_GE(rate.left, kLeft + 17);
  EXPECT_LE(rate.left, kLeft + 20);
}

TEST_F(MainForceTest, TheFiftyPercentLineShowsOnlyInsideTheRange) {
  struct Case {
    int minimum, maximum;
    bool drawn;
  };
  const Case cases[] = {{30, 70, true}, {55, 90, false}, {10, 45, false}, {30, 40, false}, {50, 50, false}};
  for (const Case& c : cases) {
    CMainForceInvestPreferWinRate* chart = MakeChart();
    chart->SetWinRateRange(c.minimum, c.maximum);
    const t::PixelImage shot = Show(chart);
    // y(50) = 0.5 x 158 + 6 = 85 with 30 .. 70.
    const CRect plot(kLeft + 60, kTop + 8, kLeft + 280, kTop + 160);
    const CRect ink = InkBounds(shot, plot);
    const CRect label = InkBounds(shot, CRect(kLeft, kTop + 70, kLeft + 50, kTop + 100));
    if (c.drawn) {
      EXPECT_NEAR(ink.top, kTop + 85, 1) << c.minimum;
      EXPECT_LE(ink.Height(), 2) << c.minimum;
      EXPECT_FALSE(label.IsRectEmpty()) << "the 50% label";
    } else {
      EXPECT_TRUE(ink.IsRectEmpty()) << c.minimum << ".." << c.maximum;
      EXPECT_TRUE(label.IsRectEmpty()) << c.minimum << ".." << c.maximum;
    }
  }
}

TEST_F(MainForceTest, BubbleColoursAndRadii) {
  // The chart lies on the dialog's 202020: a colour with alpha 0x66 shows
  // as 0.4 x colour + 0.6 x 20.
  struct Case {
    int winRate;
    int size, sizeMin, sizeMax;
    COLORREF centre;
    float radius;
  };
  const Case cases[] = {
      {51, 100, 100, 300, RGB(89, 19, 19), 24},  {49, 200, 100, 300, RGB(19, 55, 19), 42},
      {50, 300, 100, 300, RGB(121, 92, 19), 60}, {51, 700, 150, 150, RGB(89, 19, 19), 60},
  };
  for (const Case& c : cases) {
    CMainForceInvestPreferWinRate* chart = MakeChart();
    OneBubble(chart, c.winRate, c.size, c.sizeMin, c.sizeMax);
    const t::PixelImage shot = Show(chart);
    const COLORREF centre = shot.ColorAt(kLeft + 168, kTop + 85);
    EXPECT_TRUE(Near(centre, c.centre)) << c.winRate << ": " << std::hex << centre;
    EXPECT_NEAR(Reach(shot, chart), c.radius, 1.5f) << c.size;
  }
}

TEST_F(MainForceTest, ALaterWiderLayoutScalesTheRadiiButNotThePositions) {
  CMainForceInvestPreferWinRate* chart = MakeChart("20,20,220,220");
  OneBubble(chart, 51, 0, 0, 0);
  EXPECT_NEAR(Reach(Show(chart), chart), 60.0f, 1.5f);
  chart->SetRect(CRect(20, 20, 320, 220));
  EXPECT_EQ(chart->GetInitialWidth(), 200);
  EXPECT_FLOAT_EQ(chart->GetScale(), 1.5f);
  // The centre follows the new plot (168.5), the radius the scale.
  EXPECT_NEAR(Reach(Show(chart), chart), 90.0f, 1.5f);
}

TEST_F(MainForceTest, SmallBubblesNamesAreDrawnLast) {
  CMainForceInvestPreferWinRate* chart = MakeChart();
  chart->SetSizeRange(0, 36);
  // Radii 24 + size: 30 and 50, in both listing orders; unnamed slots skip.
  for (const bool smallFirst : {true, false}) {
    chart->ClearItems();
    chart->GetItems().push_back(nullptr);
    if (smallFirst) chart->AddItem({u"small", 60, 10, 6});
    chart->AddItem({u"large", 60, 10, 26});
    if (!smallFirst) chart->AddItem({u"small", 60, 10, 6});
    const auto order = chart->ItemsByLabelOrder();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0]->name, u"large");
    EXPECT_EQ(order[1]->name, u"small");
  }
  Show(chart);
}

TEST_F(MainForceTest, PictureOfTheWinRateChart) {
  dialog_ = MakeBodyDialog(
      "<main_force_invest_prefer_win_rate name=\"chart\" pos=\"10,10,390,290\" font=\"\" align=\"left\"/>", 400,
      300);
  auto* chart = ControlAs<CMainForceInvestPreferWinRate>(*dialog_, u"chart");
  ASSERT_NE(chart, nullptr);
  chart->SetXAxis(0, 40);
  chart->SetWinRateRange(20, 80);
  chart->SetSizeRange(0, 100);
  chart->GetTickValues() = {30, 40, 60, 70};
  chart->AddItem({u"外資", 62, 30, 90});
  chart->AddItem({u"投信", 50, 18, 40});
  chart->AddItem({u"自營商", 41, 8, 15});
  chart->AddItem({u"主力", 72, 25, 60});
  Show(chart);
  EXPECT_TRUE(t::WriteWindowPng(dialog_->m_hWnd, PngPath("main_force_win_rate.png")));
}

// ---- the five-day list and its header ------------------------------------------------------

// Columns that take no clicks: the press on the bar's thumb reaches it.
const char kColumns[] =
    "<rect pos=\"0,0,100,-0\" color=\"C02020\" response=\"0\"/><rect pos=\"100,0,200,-0\" color=\"20C020\" response=\"0\"/>"
    "<rect pos=\"200,0,300,-0\" color=\"2020C0\" response=\"0\"/><rect pos=\"300,0,400,-0\" color=\"C0C020\" response=\"0\"/>"
    "<rect pos=\"400,0,500,-0\" color=\"20C0C0\" response=\"0\"/><rect pos=\"500,0,600,-0\" color=\"C020C0\" response=\"0\"/>";
const COLORREF kColumnColors[] = {RGB(0xC0, 0x20, 0x20), RGB(0x20, 0xC0, 0x20), RGB(0x20, 0x20, 0xC0),
                                  RGB(0xC0, 0xC0, 0x20), RGB(0x20, 0xC0, 0xC0), RGB(0xC0, 0x20, 0xC0)};

TEST_F(MainForceTest, DraggingTheListsBarTakesTheTitleAlong) {
  dialog_ = MakeBodyDialog(
      "<main_force_5_days_title name=\"title\" pos=\"10,10,210,40\" virtual-width=\"600\" scroll-width=\"0\">" +
      std::string(kColumns) +
      "</main_force_5_days_title>"
      "<main_force_5_days_panel name=\"list\" pos=\"10,40,210,240\" scroll=\"1\" virtual-width=\"600\" "
      "virtual-height=\"100\">" +
      kColumns +
      "</main_force_5_days_panel>"
      "<div name=\"plain\" pos=\"10,250,210,280\" virtual-width=\"600\" scroll-width=\"0\">" + kColumns + "</div>");
  auto* title = ControlAs<CMainForce5DaysTitle>(*dialog_, u"title");
  auto* list = ControlAs<CMainForce5DaysPanel>(*dialog_, u"list");
  ASSERT_TRUE(title && list);
  HWND hwnd = dialog_->m_hWnd;
  // At offset 0 the title draws exactly as a plain "div".
  RepaintAll(*dialog_);
  t::PixelImage shot = Capture(hwnd);
  for (int x = 10; x < 210; x += 7) EXPECT_EQ(shot.ColorAt(x, 25), shot.ColorAt(x, 265)) << x;

  // The list's bar dragged before a title is linked: nothing to follow.
  CDuiScrollHorizontal* bar = list->GetHScrollBar();
  ASSERT_TRUE(bar->GetVisible());
  const auto drag = [&](int dx) {
    const CRect thumb = bar->GetThumbRect();
    const CPoint grip((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
    t::MouseMove(hwnd, grip);
    t::MouseDown(hwnd, grip);
    t::MouseMove(hwnd, CPoint(grip.x + dx, grip.y));
    t::MouseUp(hwnd, CPoint(grip.x + dx, grip.y));
    t::PumpUntilIdle();
  };
  drag(20);
  EXPECT_GT(bar->GetScrollCurrentPos(), 0);
  EXPECT_EQ(title->GetHScrollBar()->GetScrollCurrentPos(), 0);

  list->SetLinkedTitle(title);
  drag(30);
  const int position = bar->GetScrollCurrentPos();
  EXPECT_EQ(title->GetHScrollBar()->GetScrollCurrentPos(), position);
  const int offset = title->GetVirtualLeft();
  ASSERT_GT(offset, 0);
  EXPECT_EQ(offset, list->GetVirtualLeft());
  shot = Capture(hwnd);
  for (int x = 12; x < 200; x += 23) {
    const COLORREF expected = kColumnColors[(x - 10 + offset) / 100];
    EXPECT_EQ(shot.ColorAt(x, 25), expected) << "title at " << x;
  }
  // Moved by code, the title follows too.
  bar->SetScrollCurrentPos(0);
  t::PumpUntilIdle();
  EXPECT_EQ(title->GetHScrollBar()->GetScrollCurrentPos(), 0);
}

}  // namespace
