// The arrow and the pie chart in real dialogs: the arrow's geometry, state
// colours, pixels and clicks; the pie's sweeps, square and hole, the
// selected slice's frame and the background around it.
#include <gtest/gtest.h>

#include <cmath>

#include "dui/core/control_message.h"
#include "dui/market/dui_arrow.h"
#include "dui/market/pie_chart.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

// Leaves room for smoothed edges, where a thin stroke blends with the background and seldom gives
// pure red.
bool MostlyRed(COLORREF color) { return GetRValue(color) > 150 && GetGValue(color) < 100 && GetBValue(color) < 100; }

class ArrowPieTest : public ::testing::Test {
 protected:
  ~ArrowPieTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  // The element text must name its control "c", or the lookup fails. Calling again destroys the
  // previous dialog, so controls from earlier calls must not be used after that.
  template <typename T>
  T* Make(const std::string& element) {
    dialog_ = MakeBodyDialog(element);
    auto* control = ControlAs<T>(*dialog_, u"c");
    EXPECT_NE(control, nullptr);
    return control;
  }
  // Repaints before capturing, so the image shows the current state and not what an earlier paint
  // left behind.
  t::PixelImage Shot() {
    RepaintAll(*dialog_);
    return Capture(dialog_->m_hWnd);
  }

  MarketEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
};

// ---- arrow ---------------------------------------------------------------------------

TEST(ArrowGeometry, PointsFollowDirectionSizeAndPen) {
  struct Case {
    int direction, size, pen, width, height;
    float points[3][2];
  };
  // Along the wide axis the ends sit at inset + p from both edges; across it the points lie F - p
  // from the middle. First case: 7 + 0.5 = 7.5 and 20 - 7.5 = 12.5, then 10 - 2.8 = 7.2 and 10 +
  // 2.8 = 12.8. The inset grows with the width in the 50 wide case but not in those of 20 and 24.
  const Case cases[] = {
      // Inset 7, F = (25 - 18.4) / 2 = 3.3, p = 0.5.
      {CDuiArrow::Down, CDuiArrow::Default, 1, 20, 20, {{7.5f, 7.2f}, {10, 12.8f}, {12.5f, 7.2f}}},
      {CDuiArrow::Up, CDuiArrow::Default, 1, 20, 20, {{7.5f, 12.8f}, {10, 7.2f}, {12.5f, 12.8f}}},
      {CDuiArrow::Left, CDuiArrow::Default, 1, 20, 20, {{12.8f, 7.5f}, {7.2f, 10}, {12.8f, 12.5f}}},
      {CDuiArrow::Right, CDuiArrow::Default, 1, 20, 20, {{7.2f, 7.5f}, {12.8f, 10}, {7.2f, 12.5f}}},
      // 50 wide, mini: inset 9 x 50 / 25 = 18, F = 2, pen 2 gives p = 1.
      {CDuiArrow::Up, CDuiArrow::Mini, 2, 50, 20, {{19, 11}, {25, 9}, {31, 11}}},
      // Big: inset 4, F = 5.
      {CDuiArrow::Down, CDuiArrow::Big, 1, 24, 24, {{4.5f, 7.5f}, {12, 16.5f}, {19.5f, 7.5f}}},
  };
  for (const Case& c : cases) {
    Gdiplus::PointF points[3];
    ASSERT_TRUE(CDuiArrow::ComputePoints(c.direction, c.size, c.pen, c.width, c.height, points));
    for (int i = 0; i < 3; ++i) {
      // The comparison allows a small difference because values such as 3.3 have no exact binary
      // form.
      EXPECT_NEAR(points[i].X, c.points[i][0], 1e-4) << c.direction << "/" << c.size << " point " << i;
      EXPECT_NEAR(points[i].Y, c.points[i][1], 1e-4) << c.direction << "/" << c.size << " point " << i;
    }
  }
  Gdiplus::PointF points[3];
  // A direction outside the four known ones is refused, so callers have to check the result before
  // using the points.
  EXPECT_FALSE(CDuiArrow::ComputePoints(4, CDuiArrow::Default, 1, 20, 20, points));
}

TEST_F(ArrowPieTest, StateColoursFallBackInOrder) {
  struct Case {
    const char* attributes;
    DWORD hover;
    DWORD pressed;
  };
  // Pressed takes crdown, then crhover, then the plain colour. Hover takes crhover, then the plain
  // colour, and does not borrow crdown, as the second case shows. Six-digit colours come back with
  // an opaque alpha byte, so 102030 reads as 0xFF102030.
  const Case cases[] = {
      {"", 0xFF102030, 0xFF102030},
      {"crdown=\"FF0000\"", 0xFF102030, 0xFFFF0000},
      {"crhover=\"00FF00\"", 0xFF00FF00, 0xFF00FF00},
      {"crhover=\"00FF00\" crdown=\"0000FF\"", 0xFF00FF00, 0xFF0000FF},
  };
  for (const Case& c : cases) {
    auto* arrow = Make<CDuiArrow>(std::string("<arrow name=\"c\" pos=\"10,10,30,30\" color=\"102030\" ") +
                                  c.attributes + "/>");
    EXPECT_EQ(arrow->GetStateColor(CDuiArrow::Normal), 0xFF102030u) << c.attributes;
    EXPECT_EQ(arrow->GetStateColor(CDuiArrow::Hover), c.hover) << c.attributes;
    EXPECT_EQ(arrow->GetStateColor(CDuiArrow::Pressed), c.pressed) << c.attributes;
  }
}

TEST_F(ArrowPieTest, UnknownWordsAreRefusedAndKeepTheOldValue) {
  auto* arrow = Make<CDuiArrow>("<arrow name=\"c\" pos=\"10,10,30,30\" direction=\"left\" size=\"big\"/>");
  EXPECT_EQ(arrow->SetAttribute(u"direction", u"north", TRUE), E_FAIL);
  EXPECT_EQ(arrow->SetAttribute(u"size", u"huge", TRUE), E_FAIL);
  // An empty colour is refused too and does not count as set, so the hover colour goes on
  // following the plain one below.
  EXPECT_EQ(arrow->SetAttribute(u"crhover", u"", TRUE), E_FAIL);
  EXPECT_EQ(arrow->GetDirection(), CDuiArrow::Left);
  EXPECT_EQ(arrow->GetSize(), CDuiArrow::Big);
  EXPECT_EQ(arrow->GetStateColor(CDuiArrow::Hover), arrow->GetColor());
  EXPECT_EQ(arrow->SetAttribute(u"crhover", u"FF0000", TRUE), 1);
  EXPECT_EQ(arrow->SetAttribute(u"crhover", u"FF0000", FALSE), 0);
  for (const char16_t* value : {u"0", u"no", u"false"}) {
    arrow->SetAttribute(u"filled", value, TRUE);
    EXPECT_FALSE(arrow->GetFilled());
  }
  arrow->SetAttribute(u"filled", u"true", TRUE);
  EXPECT_TRUE(arrow->GetFilled());
}

TEST_F(ArrowPieTest, AFilledTriangleCoversItsMiddleAndAChevronDoesNot) {
  for (const bool filled : {true, false}) {
    Make<CDuiArrow>(std::string("<arrow name=\"c\" pos=\"10,10,60,60\" color=\"FF0000\" size=\"big\" "
                                "direction=\"down\" pen-width=\"2\" filled=\"") +
                    (filled ? "1" : "0") + "\"/>");
    // The sampled middle is (25, 24) inside the control. That is between the arms and above the
    // tip at y 29, so the fill covers it, while a pen 2 wide along the two strokes does not reach
    // it.
    const t::PixelImage shot = Shot();
    // Inset 4 x 2 = 8, F = 5, p = 1: the points (9, 21), (25, 29), (41, 21)
    // of the control, which starts at (10, 10).
    const COLORREF middle = shot.ColorAt(35, 34);
    if (filled) {
      EXPECT_EQ(middle, RGB(0xFF, 0, 0));
    } else {
      EXPECT_EQ(middle, kDialogBack);
    }
    // The chevron's first stroke is drawn either way; the corners show the dialog.
    EXPECT_TRUE(MostlyRed(shot.ColorAt(27, 35))) << filled;
    // The stroke sample above, (27, 35), is the midpoint of the first stroke: (9, 21) to (25, 29)
    // gives (17, 25), plus the control's origin at 10.
    EXPECT_EQ(shot.ColorAt(11, 11), kDialogBack) << filled;
  }
}

TEST_F(ArrowPieTest, APressAndReleaseInsideClickOnlyThere) {
  auto* arrow = Make<CDuiArrow>(
      "<arrow name=\"c\" pos=\"10,10,40,40\" color=\"FFFFFF\" crhover=\"00FF00\" crdown=\"FF0000\" filled=\"1\" "
      "size=\"big\"/>");
  const CPoint centre = CenterOf(arrow);
  const HWND hwnd = dialog_->m_hWnd;
  t::MouseMove(hwnd, centre);
  t::PumpUntilIdle();
  EXPECT_EQ(arrow->GetState(), CDuiArrow::Hover);
  // Drops whatever hovering sent, so the list compared below starts with the press.
  Messages().clear();
  t::MouseDown(hwnd, centre);
  t::PumpUntilIdle();
  EXPECT_EQ(arrow->GetState(), CDuiArrow::Pressed);
  EXPECT_EQ(Shot().ColorAt(centre.x, centre.y + 2), RGB(0xFF, 0, 0));
  // A small move that stays inside the control must not cancel the press; the release still counts
  // and the state returns to hover, not normal.
  t::MouseMove(hwnd, centre + CPoint(3, 2));
  t::MouseUp(hwnd, centre + CPoint(3, 2));
  t::PumpUntilIdle();
  EXPECT_EQ(MessagesOf(u"c"), (std::vector<UINT>{CTRL_MSG_BUTTON_DOWN, CTRL_MSG_BUTTON_UP}));
  EXPECT_EQ(arrow->GetState(), CDuiArrow::Hover);

  Messages().clear();
  // The same press, but dragged to a point outside the control's 10 to 40 before the release. The
  // down message has already been sent, no up message follows, and the state goes straight to
  // normal.
  t::MouseDown(hwnd, centre);
  t::MouseMove(hwnd, CPoint(100, 100));
  t::MouseUp(hwnd, CPoint(100, 100));
  t::PumpUntilIdle();
  EXPECT_EQ(MessagesOf(u"c"), (std::vector<UINT>{CTRL_MSG_BUTTON_DOWN}));
  EXPECT_EQ(arrow->GetState(), CDuiArrow::Normal);
  EXPECT_EQ(Shot().ColorAt(centre.x, centre.y + 2), RGB(0xFF, 0xFF, 0xFF));

  // Disabled: no state change, no message.
  arrow->SetDisable(TRUE);
  // Cleared again so that the empty list below speaks for the disabled arrow alone.
  Messages().clear();
  ClickAt(hwnd, centre);
  EXPECT_TRUE(MessagesOf(u"c").empty());
  EXPECT_EQ(arrow->GetState(), CDuiArrow::Normal);
}

// ---- pie chart -----------------------------------------------------------------------

TEST_F(ArrowPieTest, SlicesSweepTheirShareFromThreeOClock) {
  struct Case {
    const char* normalize;
    std::vector<float> percentages;
    std::vector<std::pair<float, float>> slices;  // start, sweep
  };
  // Unnormalised shares are percentages of the full circle: 30 gives 108 degrees. Normalised ones
  // are divided by their sum, so 30 of 50 gives 216. In the third case the sum is 40, as -10 adds
  // nothing, yet that entry keeps a slice with sweep 0, so slice and entry indexes still match.
  const Case cases[] = {
      {"0", {30, 20}, {{0, 108}, {108, 72}}},
      {"1", {30, 20}, {{0, 216}, {216, 144}}},
      // A negative share counts as nothing.
      {"1", {30, -10, 10}, {{0, 270}, {270, 0}, {270, 90}}},
      // Nothing to share out: no slices.
      {"1", {0, 0}, {}},
      {"0", {}, {}},
  };
  for (const Case& c : cases) {
    auto* pie = Make<CDuiPieChart>("<pie_chart name=\"c\" pos=\"0,0,100,100\"/>");
    // Entries are added straight to the pie's list, without BuildSlices. Setting the attribute or
    // reading the slices afterwards has to bring them up to date.
    for (float percentage : c.percentages) pie->GetEntries().push_back(PieEntry{0xFF336699, percentage});
    pie->SetAttribute(u"normalize-percentage", CString(platform::Utf8ToUtf16(c.normalize)), TRUE);
    const std::vector<PieSlice>& slices = pie->GetSlices();
    // Stops on a different count, because the loop below uses the same index for both lists.
    ASSERT_EQ(slices.size(), c.slices.size()) << c.normalize;
    for (size_t i = 0; i < slices.size(); ++i) {
      EXPECT_NEAR(slices[i].startAngle, c.slices[i].first, 1e-3) << c.normalize << " slice " << i;
      EXPECT_NEAR(slices[i].sweepAngle, c.slices[i].second, 1e-3) << c.normalize << " slice " << i;
    }
    Shot();  // draws without dividing by zero
  }
}

TEST_F(ArrowPieTest, TheSquareAndTheHoleSitInTheMiddle) {
  auto* pie = Make<CDuiPieChart>("<pie_chart name=\"c\" pos=\"0,0,101,61\" inner-width=\"%50\"/>");
  // The shorter side less one gives the diameter, 61 - 1 = 60, and the spare width is split to put
  // x at 20. Half of 60 makes a hole of 30, set in by (60 - 30) / 2 = 15, hence 35 and 15.
  CDuiPieChart::Layout layout = pie->ComputeLayout(101, 61);
  EXPECT_EQ(layout.x, 20);
  EXPECT_EQ(layout.y, 0);
  EXPECT_EQ(layout.diameter, 60);
  ASSERT_TRUE(layout.hasHole);
  EXPECT_EQ(layout.holeSize, 30);
  EXPECT_EQ(layout.holeX, 35);
  EXPECT_EQ(layout.holeY, 15);
  // Without the percent sign the width is in pixels: a hole of 20 starts at 20 + (60 - 20) / 2 =
  // 40.
  pie->SetAttribute(u"inner-width", u"20", TRUE);
  layout = pie->ComputeLayout(101, 61);
  EXPECT_EQ(layout.holeSize, 20);
  EXPECT_EQ(layout.holeX, 40);
  // With no number in front there is no hole, whether the text is empty or starts with a bar.
  for (const char16_t* none : {u"", u"|10"}) {
    pie->SetAttribute(u"inner-width", none, TRUE);
    EXPECT_FALSE(pie->ComputeLayout(101, 61).hasHole) << Narrow(none);
  }
}

TEST_F(ArrowPieTest, ARingShowsItsSlicesHoleFrameAndTheBackgroundAround) {
  auto* pie = Make<CDuiPieChart>(
      "<pie_chart name=\"c\" pos=\"10,10,111,71\" inner-width=\"%50\" inner-clr=\"FFFFFF\" "
      "select-frame-width=\"3\" select-clr=\"FFFF00\"/>");
  // The control is again 101 by 61, so the layout matches the previous test shifted by 10. A
  // quarter and three quarters put the border between slices at six o'clock and three o'clock.
  pie->SetEntries({PieEntry{0xFFFF0000, 25}, PieEntry{0xFF0000FF, 75}});
  pie->SetSelectedSlice(2);  // one past the end: no frame
  pie->BuildSlices();
  pie->UpdateControl(TRUE);
  const t::PixelImage plain = Shot();
  // The pie spans 30 .. 90 x 10 .. 70 of the dialog, the hole 45 .. 75 x 25 .. 55.
  EXPECT_EQ(plain.ColorAt(12, 12), kDialogBack);
  EXPECT_EQ(plain.ColorAt(108, 40), kDialogBack);
  EXPECT_EQ(plain.ColorAt(60, 40), RGB(0xFF, 0xFF, 0xFF));
  // Angles grow clockwise, so the first 90 degrees from three o'clock lie below right. From the
  // centre (60, 40) this point is about 24 away, between the hole's radius of 15 and the outer 30.
  EXPECT_EQ(plain.ColorAt(70, 62), RGB(0xFF, 0, 0));  // first quarter, below right
  EXPECT_EQ(plain.ColorAt(40, 40), RGB(0, 0, 0xFF));
  EXPECT_EQ(plain.ColorAt(78, 50), RGB(0xFF, 0, 0));
  pie->SetSelectedSlice(0);
  pie->UpdateControl(TRUE);
  // A frame 3 wide that ends at radius 30 has its middle at 28.5. The point (80, 60) lies 20 right
  // and 20 below the centre, about 28.3 away, so it falls within the frame.
  const t::PixelImage framed = Shot();
  // The frame runs along the first slice's outer edge, 28.5 from the centre.
  const COLORREF edge = framed.ColorAt(80, 60);
  EXPECT_TRUE(GetRValue(edge) > 200 && GetGValue(edge) > 200 && GetBValue(edge) < 80) << std::hex << edge;
  // Compares with the picture taken while the selection was out of range, which shows that
  // selecting slice 0 is what changed this pixel.
  EXPECT_EQ(plain.ColorAt(80, 60) != edge, true);
  // The other slice keeps its own colour when the first is selected.
  EXPECT_EQ(framed.ColorAt(40, 40), RGB(0, 0, 0xFF));
  ASSERT_TRUE(t::WritePng(framed, PngPath("pie_chart.png")));
}

}  // namespace
