// The shape controls on a real dialog: the area's transparency ramp, the
// rectangle's opacity, rounding, outline and default colour, the dash
// words, the line's position rule and drawing, the star's points and the
// circle's outline, all read back from the window.
#include "dui/advanced/shape_controls.h"

#include <cmath>

#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

constexpr int kBack = 0x20;  // each channel of the dialog's background

// The channel value of `color` at `alpha` over the background.
int Over(int channel, int alpha) { return (channel * alpha + kBack * (255 - alpha)) / 255; }

class Shapes : public ::testing::Test {
 protected:
  Shapes() : env_("<res type=\"str\" name=\"clr_default\" value=\"FF0000\"/>") {}
  AdvancedEnvironment env_;
};

TEST_F(Shapes, AreaBlendsItsColourThroughTheRamp) {
  auto dialog = MakeBodyDialog(
      "<area name=\"plain\" pos=\"10,10,30,60\"/>"
      "<area name=\"ramp\" pos=\"40,10,60,110\" begin-transparent=\"0\" end-transparent=\"100\"/>"
      "<area name=\"across\" pos=\"70,10,170,20\" transparent-type=\"horizontal\" begin-transparent=\"0\""
      " end-transparent=\"100\" color=\"0000FF\"/>");
  const t::PixelImage shot = Capture(dialog->m_hWnd);
  // The defaults: white at alpha 127 in every row.
  for (int y = 10; y < 60; ++y) ASSERT_NEAR(GetRValue(shot.ColorAt(20, y)), Over(255, 127), 1) << "row " << y;
  // 0 to 100 over 100 rows: 255 at row 0, 2 at row 99.
  EXPECT_EQ(shot.ColorAt(50, 10), RGB(255, 255, 255));
  EXPECT_NEAR(GetRValue(shot.ColorAt(50, 109)), Over(255, 2), 1);
  EXPECT_NEAR(GetRValue(shot.ColorAt(50, 59)), Over(255, 130), 1);  // 255 - 49 * 2.55
  // Across, column by column; the colour text is RRGGBB.
  EXPECT_EQ(shot.ColorAt(70, 15), RGB(0, 0, 255));
  EXPECT_NEAR(GetBValue(shot.ColorAt(169, 15)), Over(255, 2), 1);
}

TEST_F(Shapes, RectangleOpacityRoundingOutlineAndDefaultColour) {
  auto dialog = MakeBodyDialog(
      "<rect name=\"opaque\" pos=\"10,10,40,40\" color=\"FF0000\"/>"
      "<rect name=\"clear\" pos=\"50,10,80,40\" color=\"FF0000\" begin-transparent=\"0\" end-transparent=\"0\"/>"
      "<rect name=\"framed\" pos=\"90,10,130,40\" color=\"FF0000\" round=\"true\" round-radius=\"4\""
      " crframe=\"FFFFFF\"/>"
      "<rect name=\"rounded\" pos=\"140,10,180,40\" color=\"FF0000\" round=\"true\" round-radius=\"4\"/>"
      "<rect name=\"square\" pos=\"190,10,230,40\" color=\"FF0000\" round=\"0\" crframe=\"FFFFFF\"/>"
      "<rect name=\"default\" pos=\"240,10,270,40\" defclr=\"clr_default\" color=\"00FF00\"/>");
  const t::PixelImage shot = Capture(dialog->m_hWnd);
  EXPECT_EQ(shot.ColorAt(25, 25), RGB(255, 0, 0));
  EXPECT_EQ(shot.ColorAt(65, 25), RGB(kBack, kBack, kBack));

  // Outlined on (0, 0, W - 1, H - 1): the outline covers the first and the
  // last row; unframed, the fill of (0, 0, W, H) covers the last row.
  const COLORREF framedTop = shot.ColorAt(110, 10);
  const COLORREF framedBottom = shot.ColorAt(110, 39);
  EXPECT_EQ(framedTop, RGB(255, 255, 255));
  EXPECT_EQ(framedBottom, RGB(255, 255, 255));
  EXPECT_EQ(shot.ColorAt(110, 25), RGB(255, 0, 0));
  EXPECT_EQ(shot.ColorAt(160, 39), RGB(255, 0, 0));
  EXPECT_EQ(shot.ColorAt(160, 11), RGB(255, 0, 0));
  // Rounded corners leave the background at the very corner and fill the
  // rest of each quarter circle.
  EXPECT_EQ(shot.ColorAt(140, 10), RGB(kBack, kBack, kBack));
  for (const CPoint inside : {CPoint(143, 13), CPoint(176, 13), CPoint(143, 36), CPoint(176, 36)})
    EXPECT_EQ(shot.ColorAt(inside.x, inside.y), RGB(255, 0, 0)) << inside.x << "," << inside.y;
  // Not rounded: a plain rectangle with its outline inside the frame width.
  EXPECT_EQ(shot.ColorAt(190, 10), RGB(255, 0, 0));
  EXPECT_EQ(shot.ColorAt(210, 25), RGB(255, 0, 0));
  EXPECT_GT(GetGValue(shot.ColorAt(210, 11)), 100);

  // The default colour wins at the first paint only.
  EXPECT_EQ(shot.ColorAt(255, 25), RGB(255, 0, 0));
  auto* rect = ControlAs<CRectangle>(*dialog, u"default");
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->GetFillColor(), 0xFFFF0000u);
  rect->SetAttribute(u"color", u"0000FF", FALSE);
  rect->UpdateControl(TRUE);
  t::PumpUntilIdle();
  EXPECT_EQ(Capture(dialog->m_hWnd).ColorAt(255, 25), RGB(0, 0, 255));

  EXPECT_EQ(rect->SetFrameColor(u"FF00FF00", 1), 1);
  EXPECT_TRUE(rect->IsFrameOn());
  EXPECT_EQ(rect->SetFrameColor(u"FF00FF00", 0), 0);
  EXPECT_FALSE(rect->IsFrameOn());
}

TEST_F(Shapes, DashWordsDifferBetweenRectangleAndLine) {
  auto dialog = MakeBodyDialog("<rect name=\"r\" pos=\"10,10,40,40\"/><line name=\"l\" pos=\"10,50,11,90\"/>");
  auto* rect = ControlAs<CRectangle>(*dialog, u"r");
  auto* line = ControlAs<CDuiLine>(*dialog, u"l");
  ASSERT_TRUE(rect && line);
  const struct {
    CControlBase* control;
    const char16_t* attribute;
    const char16_t* word;
    HRESULT answer;
  } rows[] = {
      {rect, u"dashstyle", u"dashdot", 0},       {rect, u"dashstyle", u"dotdot", 0},
      {rect, u"dashstyle", u"custom", 0},        {rect, u"dashstyle", u"dash-dot", E_FAIL},
      {line, u"style", u"dash-dot", 0},          {line, u"style", u"dash-dot-dot", 0},
      {line, u"style", u"dashdot", E_FAIL},      {line, u"direction", u"diagonal", E_FAIL},
      {rect, u"transparent-type", u"up", E_FAIL}, {rect, u"round", u"yes", 0},
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.control->SetAttribute(row.attribute, row.word, TRUE), row.answer)
        << Narrow(row.attribute) << " " << Narrow(row.word);
  EXPECT_EQ(rect->GetDashStyle(), 5);
}

TEST_F(Shapes, LinePositionRuleAndDrawing) {
  auto dialog = MakeBodyDialog(
      "<line name=\"tall\" pos=\"10,10\" height=\"30\" color=\"FFFFFF\"/>"
      "<line name=\"dot\" pos=\"10,10\" color=\"FFFFFF\"/>"
      "<line name=\"wide\" pos=\"10,10\" width=\"20\" direction=\"horizontal\"/>"
      "<line name=\"four\" pos=\"50,10,51,60\" color=\"FFFFFF\"/>"
      "<line name=\"empty\" pos=\"60,10,60,10\"/>"
      "<line name=\"three\" pos=\"60,10,70\"/>"
      "<line name=\"dash\" pos=\"100,100,200,103\" direction=\"horizontal\" style=\"dash\" color=\"FFFFFF\"/>");
  const struct {
    const char16_t* name;
    CRect rect;
  } rows[] = {
      {u"tall", CRect(10, 10, 10, 40)}, {u"dot", CRect(10, 10, 10, 10)}, {u"wide", CRect(10, 10, 30, 10)},
      {u"four", CRect(50, 10, 51, 60)}, {u"empty", CRect(0, 0, 0, 0)},  {u"three", CRect(0, 0, 0, 0)},
  };
  for (const auto& row : rows) EXPECT_EQ(dialog->GetControl(row.name)->GetRect(), row.rect) << Narrow(row.name);

  const t::PixelImage shot = Capture(dialog->m_hWnd);
  // A zero-width line's rectangle holds no pixel: nothing is drawn.
  EXPECT_EQ(InkCount(shot, RGB(kBack, kBack, kBack), CRect(0, 0, 45, 45)), 0);
  EXPECT_EQ(BoundsOf(shot, RGB(255, 255, 255), CRect(45, 0, 60, 70)), CRect(50, 10, 51, 60));
  // A dashed line: its dashes in the first row, and beside them (the gaps
  // and the rows below) the background, never the black of a new bitmap.
  const CRect dash(100, 100, 200, 103);
  EXPECT_GT(shot.CountColor(RGB(255, 255, 255), CRect(100, 100, 200, 101)), 20);
  EXPECT_LT(shot.CountColor(RGB(255, 255, 255), CRect(100, 100, 200, 101)), 100);
  EXPECT_EQ(shot.CountColor(RGB(0, 0, 0), dash), 0);
  EXPECT_EQ(InkCount(shot, RGB(kBack, kBack, kBack), CRect(100, 101, 200, 103)), 0);
}

TEST_F(Shapes, StarPointsAndCircleOutline) {
  auto dialog = MakeBodyDialog(
      "<star name=\"star\" pos=\"10,10,50,30\" color=\"FFFFFF\"/>"
      "<circle name=\"ring\" pos=\"60,10,80,30\" color=\"FF0000\" crframe=\"FFFFFF\"/>"
      "<circle name=\"disc\" pos=\"90,10,110,30\" color=\"FF0000\"/>");
  const t::PixelImage shot = Capture(dialog->m_hWnd);
  const COLORREF back = RGB(kBack, kBack, kBack);
  // 40 x 20: centre (20, 10), outer points 10 away, inner points 5 away.
  // The outer points reach y 0 (up), x 10.5 and 29.5, y 18.1 (the feet);
  // the 2-pixel outline adds a pixel.
  const CRect star(10, 10, 50, 30);
  constexpr double kPi = 3.14159265358979323846;
  auto pixelAt = [&](int point, double distance) {
    const double angle = point * kPi / 5 - kPi / 2;
    return shot.ColorAt(star.left + static_cast<int>(std::floor(20 + distance * std::cos(angle))),
                        star.top + static_cast<int>(std::floor(10 + distance * std::sin(angle))));
  };
  for (int i = 0; i < 10; ++i) {
    if (i % 2 == 0) {
      EXPECT_EQ(pixelAt(i, 8.5), RGB(255, 255, 255)) << "outer point " << i;
    } else {
      EXPECT_EQ(pixelAt(i, 3.5), RGB(255, 255, 255)) << "inner point " << i;
      EXPECT_EQ(pixelAt(i, 7.5), back) << "beyond inner point " << i;
    }
  }
  EXPECT_EQ(shot.ColorAt(star.left + 20, star.top + 10), RGB(255, 255, 255));
  EXPECT_EQ(shot.ColorAt(star.left + 3, star.top + 10), back);

  // The outline shows at the top of the ring, not of the disc; both are
  // filled inside.
  EXPECT_GT(GetGValue(shot.ColorAt(70, 10)), 100);
  EXPECT_LT(GetGValue(shot.ColorAt(100, 10)), 50);
  EXPECT_EQ(shot.ColorAt(70, 20), RGB(255, 0, 0));
  EXPECT_EQ(shot.ColorAt(100, 20), RGB(255, 0, 0));
}

}  // namespace
