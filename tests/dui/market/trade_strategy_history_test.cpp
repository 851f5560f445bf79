// The trade-strategy history chart in real dialogs (540 x 250 at 10,10):
// the step, virtual width and bar for few and many records, the wheel with
// its 50-pixel overscroll, values at the ends of the range, overlapping and
// late time labels, the markers, the forced skin settings and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dui/controls/dui_scroll.h"
#include "dui/market/trade_strategy_history.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

constexpr int kLeft = 10;
constexpr int kTop = 10;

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

// The longest run of exactly `color` on row y.
int RunOf(const t::PixelImage& image, COLORREF color, int y) {
  int best = 0, run = 0;
  for (int x = 0; x < image.width; ++x) {
    run = image.ColorAt(x, y) == color ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest()
      : env_("<res type=\"font\" name=\"default\" font=\"Arial\" size=\"12\"/>"
             "<res type=\"font\" name=\"big\" font=\"Arial\" size=\"20\" bold=\"true\"/>") {}
  ~HistoryTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  CDuiTradeStrategyBuySellHistory* Make(const std::string& attributes = "") {
    dialog_ = MakeBodyDialog("<tradestrategy_buysell_history name=\"chart\" pos=\"10,10,550,260\" " + attributes +
                                 "/>",
                             600, 300);
    chart_ = ControlAs<CDuiTradeStrategyBuySellHistory>(*dialog_, u"chart");
    EXPECT_NE(chart_, nullptr);
    return chart_;
  }
  // n records flat at 40 of 0 .. 100, except those given.
  void Feed(size_t n, std::vector<std::pair<size_t, double>> values = {}) {
    chart_->GetRecords().assign(n, TradeHistoryRecord{"", 0, 40});
    for (const auto& [i, v] : values) chart_->GetRecords()[i].value = v;
    chart_->SetValueRange(0, 100);
    chart_->UpdatePoints();
  }
  t::PixelImage Show() {
    chart_->UpdateControl(TRUE);
    t::PumpUntilIdle();
    return Capture(dialog_->m_hWnd);
  }

  MarketEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  CDuiTradeStrategyBuySellHistory* chart_ = nullptr;
};

TEST_F(HistoryTest, TheStepAndTheVirtualWidthFollowTheRecords) {
  struct Case {
    size_t records;
    float step;
    int virtualWidth;
    bool bar;
    float lastX;
  };
  const Case cases[] = {{100, 5.0f, 500, false, 495.0f}, {600, 2.0f, 1200, true, 1198.0f}, {0, 2.0f, 0, false, 0}};
  for (const Case& c : cases) {
    Make();
    Feed(c.records, c.records ? std::vector<std::pair<size_t, double>>{{0, 100}, {1, 0}}
                              : std::vector<std::pair<size_t, double>>{});
    EXPECT_FLOAT_EQ(chart_->GetStep(), c.step) << c.records;
    EXPECT_EQ(chart_->GetVirtualWidth(), c.virtualWidth) << c.records;
    EXPECT_EQ(chart_->GetHScrollBar()->GetVisible() != FALSE, c.bar) << c.records;
    ASSERT_EQ(chart_->GetPoints().size(), c.records);
    const t::PixelImage shot = Show();
    if (!c.records) {
      // No polyline and no markers: the plot stays empty.
      EXPECT_TRUE(InkBounds(shot, CRect(kLeft + 20, kTop + 20, kLeft + 480, kTop + 200)).IsRectEmpty());
      continue;
    }
    EXPECT_FLOAT_EQ(chart_->GetPoints().back().X, c.lastX);
    // The maximum at y 3, the minimum on the plot's bottom, 38 (and the
    // bar) above the chart's bottom.
    const float plot = 250.0f - 38 - (c.bar ? chart_->GetScrollWidth() : 0);
    EXPECT_FLOAT_EQ(chart_->GetPoints()[0].Y, 3.0f);
    EXPECT_FLOAT_EQ(chart_->GetPoints()[1].Y, 3.0f + plot);
    // The flat part drawn at 0.6 x plot + 3.
    const int y = kTop + static_cast<int>(0.6f * plot + 3.0f);
    EXPECT_GT(GetRValue(shot.ColorAt(kLeft + 300, y)), 0x60) << c.records;
  }
}

TEST_F(HistoryTest, TheWheelScrollsRecordsThatDoNotFitUpTo50PixelsPastTheirEnd) {
  Make();
  Feed(100);
  const CPoint point(200, 100);
  t::MouseMove(dialog_->m_hWnd, point);
  t::Wheel(dialog_->m_hWnd, point, -120);
  t::PumpUntilIdle();
  EXPECT_EQ(chart_->GetVirtualLeft(), 0) << "100 records fit";
  EXPECT_EQ(chart_->GetHScrollBar()->GetScrollCurrentPos(), 0);

  Feed(600);
  const int row = chart_->GetHScrollBar()->GetScrollRowRange();
  t::Wheel(dialog_->m_hWnd, point, -120);
  t::PumpUntilIdle();
  EXPECT_EQ(chart_->GetHScrollBar()->GetScrollCurrentPos(), row);
  EXPECT_EQ(chart_->GetVirtualLeft(), (1200 - 540 + 50) * row / 1200);
  for (int notch = 0; notch < 1200 / row + 1; ++notch) t::Wheel(dialog_->m_hWnd, point, -120);
  t::PumpUntilIdle();
  EXPECT_EQ(chart_->GetVirtualLeft(), 1200 - 540 + 50);
  // The chart's end (x 1200) shows at 490 of the view: the grid stops there.
  const t::PixelImage shot = Show();
  EXPECT_NE(shot.ColorAt(kLeft + 480, kTop + 3), kDialogBack);
  EXPECT_EQ(shot.ColorAt(kLeft + 495, kTop + 3), kDialogBack);
}

TEST_F(HistoryTest, OverlappingTimeLabelsDrawOnlyTheFirstAndTheLastEndsAtTheChartsEnd) {
  const auto band = [](const t::PixelImage& shot) {
    // Below the plot's bottom (250 - 35) and its line.
    t::PixelImage part;
    for (int y = kTop + 217; y < kTop + 250; ++y)
      for (int x = kLeft; x < kLeft + 500; ++x) part.pixels.push_back(shot.At(x, y));
    return part.pixels;
  };
  Make();
  Feed(100);
  chart_->GetTimeLabels() = {{0, u"", u"09:00", 0}, {0, u"", u"10:30", 40}};
  const auto two = band(Show());
  chart_->GetTimeLabels().push_back({0, u"", u"10:40", 42});
  EXPECT_EQ(band(Show()), two) << "the overlapping third label is not drawn";
  chart_->GetTimeLabels().push_back({0, u"", u"11:50", 60});
  EXPECT_NE(band(Show()), two) << "a label clear of the others is";

  // The width of "13:25:00" centred at record 50, then the same text at the
  // last record: moved left to end at VW + 1.
  chart_->GetTimeLabels() = {{0, u"", u"13:25:00", 50}};
  const CRect centred = InkBounds(Show(), CRect(kLeft, kTop + 217, kLeft + 500, kTop + 250));
  ASSERT_FALSE(centred.IsRectEmpty());
  chart_->GetTimeLabels() = {{0, u"", u"13:25:00", 99}};
  const CRect last = InkBounds(Show(), CRect(kLeft, kTop + 217, kLeft + 500, kTop + 250));
  EXPECT_NEAR(last.left, kLeft + 501 - centred.Width(), 4);
  // A prefix shows only when asked for.
  chart_->GetTimeLabels() = {{0, u"2024/03/05 ", u"09:00", 0}};
  const int plain = InkBounds(Show(), CRect(kLeft, kTop + 217, kLeft + 500, kTop + 250)).Width();
  chart_->SetShowPrefix(TRUE);
  EXPECT_GT(InkBounds(Show(), CRect(kLeft, kTop + 217, kLeft + 500, kTop + 250)).Width(), plain);
}

TEST_F(HistoryTest, MarkersBySideAndTheSelectedOneAmber) {
  struct Case {
    int side;
    bool selected;
    COLORREF color;  // at the point; the background when none is drawn
    int run;         // of that colour on the point's row, at most
  };
  // The point of record 50 lies at (250, 0.6 x 212 + 3 = 130.2).
  const Case cases[] = {
      {0, false, RGB(0xFF, 0, 0), 6}, {1, false, RGB(0, 0xC8, 0), 6}, {0, true, RGB(0xFF, 0xB6, 0), 8},
      {1, true, RGB(0xFF, 0xB6, 0), 8}, {2, false, 0, 0},
  };
  int plainRun = 0;
  for (const Case& c : cases) {
    Make();
    Feed(100);
    chart_->GetMarkers()["k"] = {50, c.side};
    chart_->GetMarkers()["far"] = {500, 0};  // past the points: skipped
    if (c.selected) chart_->SetSelectedKey("k");
    const t::PixelImage shot = Show();
    const int y = kTop + 130;
    if (c.run == 0) {
      EXPECT_EQ(RunOf(shot, RGB(0xFF, 0, 0), y), 0);
      EXPECT_EQ(RunOf(shot, RGB(0, 0xC8, 0), y), 0);
      continue;
    }
    EXPECT_EQ(shot.ColorAt(kLeft + 250, y), c.color) << c.side << c.selected;
    const int run = RunOf(shot, c.color, y);
    EXPECT_LE(run, c.run);
    if (!c.selected) plainRun = run;
    else EXPECT_GT(run, plainRun) << "radius 4 against 3";
  }
}

TEST_F(HistoryTest, TheSkinsFontAndScrollSettingsAreReplaced) {
  Make("font=\"big\" normal_scroll_skin=\"0\" scroll=\"0\" data_space=\"7.5\"");
  EXPECT_EQ(chart_->GetFontSize(), 12);
  EXPECT_EQ(chart_->GetFontStyleBits(), 0);
  EXPECT_EQ(chart_->GetScrollWidth(), 10);
  EXPECT_TRUE(chart_->GetScrollEnabled());
  // "data_space" lands in the step until the next layout.
  EXPECT_EQ(chart_->SetAttribute(u"data_space", u"7.5", TRUE), 1);
  EXPECT_FLOAT_EQ(chart_->GetStep(), 7.5f);
  EXPECT_EQ(chart_->SetAttribute(u"data_space", u"", TRUE), E_FAIL);
  chart_->SetRect(chart_->GetRect());
  EXPECT_FLOAT_EQ(chart_->GetStep(), 2.0f);
}

TEST_F(HistoryTest, BadValuesAndIndexesDrawNothingOutOfPlace) {
  Make();
  // A range of no width, and values that cannot be placed: a flat line
  // through the middle of the plot (212 high).
  const double nan = std::numeric_limits<double>::quiet_NaN();
  chart_->GetRecords() = {{"", 0, 10}, {"", 0, nan}, {"", 0, std::numeric_limits<double>::infinity()}};
  chart_->SetValueRange(5, 5);
  chart_->UpdatePoints();
  for (const auto& point : chart_->GetPoints()) EXPECT_FLOAT_EQ(point.Y, 3.0f + 106.0f);
  chart_->SetValueRange(0, 1);
  chart_->UpdatePoints();
  EXPECT_FLOAT_EQ(chart_->GetPoints()[1].Y, 3.0f + 106.0f);
  EXPECT_TRUE(std::isfinite(chart_->GetPoints()[2].Y));
  chart_->GetTimeLabels() = {{0, u"", u"x", -1}, {0, u"", u"y", 3}};
  chart_->GetMarkers()["a"] = {-1, 0};
  chart_->GetValueLabels() = {u"100", u"75", u"50", u"25", u"0"};
  Show();
  // A chart of no size.
  chart_->SetRect(CRect(10, 10, 10, 10));
  Show();
}

TEST_F(HistoryTest, PictureOfTheHistoryChart) {
  Make();
  const size_t n = 120;
  chart_->GetRecords().clear();
  for (size_t i = 0; i < n; ++i)
    chart_->GetRecords().push_back({"", 0, 50 + 35 * std::sin(static_cast<double>(i) / 9.0) + (i % 7)});
  chart_->SetValueRange(0, 100);
  chart_->GetValueLabels() = {u"100", u"75", u"50", u"25", u"0"};
  chart_->GetTimeLabels() = {{0, u"", u"09:00", 0}, {0, u"", u"10:00", 30}, {0, u"", u"11:00", 60},
                             {0, u"", u"12:00", 90}, {0, u"", u"13:25", 119}};
  chart_->GetMarkers() = {{"01", {12, 0}}, {"02", {40, 1}}, {"03", {71, 0}}, {"04", {100, 1}}};
  chart_->SetSelectedKey("03");
  chart_->UpdatePoints();
  Show();
  EXPECT_TRUE(t::WriteWindowPng(dialog_->m_hWnd, PngPath("trade_strategy_history.png")));
}

}  // namespace
