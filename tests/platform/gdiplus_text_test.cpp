/*
 * Draws, measures and outlines text through the Gdiplus classes and checks the pixels or
 * rectangles that come out. The drawing tests paint on a bitmap in one ink colour, and FindInk
 * reduces that bitmap to a bounding box, a pixel count and a colour flag to hold against the
 * layout box. The measuring tests need a Graphics but no pixels to look at, so a 1x1 bitmap serves
 * them. The path tests compare outline bounds with those of a larger font, with the flattened
 * points or with MeasureString. Most expectations are limits and ratios with some slack rather
 * than exact glyph sizes; only the flattened outline must match exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdiplus/gdiplus.h"

using namespace Gdiplus;

namespace {

// Alpha FF, red FF, green and blue 0: opaque red. The colour limits in FindInk are written for
// this value, so the two must change together.
constexpr ARGB kInk = 0xFFFF0000;

// Bounding box of pixels that carry ink (alpha above a threshold).
struct Ink {
  // The extremes start inside out, so the first ink pixel replaces all four. On a blank bitmap
  // they stay that way (left 1 << 30, right -1), so check empty() before using the box. The right
  // and bottom edges are inclusive: they name the last ink pixel, not the one after it.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int count = 0;
  bool wrongColour = false;
  bool empty() const { return count == 0; }
};

// Scans the whole bitmap, which starts out transparent, so alpha alone separates text from
// background.
Ink FindInk(Bitmap& b) {
  Ink ink;
  for (int y = 0; y < static_cast<int>(b.GetHeight()); ++y) {
    for (int x = 0; x < static_cast<int>(b.GetWidth()); ++x) {
      Color c;
      b.GetPixel(x, y, &c);
      // Pixels covered less than 96 parts in 255 are skipped, so the faint fringe of antialiased
      // glyphs neither widens the box nor adds to the count.
      if (c.GetA() < 96) continue;
      ++ink.count;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      // Holds for half-covered edge pixels too, because the colour is read without alpha mixed in.
      // If it were premultiplied, a pixel of alpha 96 would read as red 96 and be flagged.
      if (c.GetR() < 200 || c.GetG() > 40 || c.GetB() > 40) ink.wrongColour = true;
    }
  }
  return ink;
}

// The name becomes the suffix of the generated test's name, so it has to be unique in the table
// and made of letters and digits.
struct AlignCase {
  const char* name;
  StringAlignment align;
  StringAlignment lineAlign;
};

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

// A short word in a 200x60 box at (20,20) lands in the right third and band.
TEST_P(TextAlignment, DrawsInTheBrushColourInsideTheBox) {
  // The canvas leaves 20 pixels around the box on each side, so text that strays outside it still
  // lands on the bitmap and is seen.
  Bitmap canvas(240, 100);
  Graphics g(&canvas);
  g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
  Font font(u"Arial", 16, FontStyleRegular, UnitPixel);
  ASSERT_EQ(font.GetLastStatus(), Ok);
  StringFormat format;
  format.SetAlignment(GetParam().align);
  format.SetLineAlignment(GetParam().lineAlign);
  // The braces matter: with parentheses, SolidBrush brush(Color(kInk)) would declare a function.
  SolidBrush brush{Color(kInk)};
  const RectF box(20, 20, 200, 60);
  ASSERT_EQ(g.DrawString(u"Quote", -1, &font, box, &format, &brush), Ok);
  const Ink ink = FindInk(canvas);
  // Has to come before the edge checks, since a blank canvas has no meaningful edges.
  ASSERT_FALSE(ink.empty());
  EXPECT_FALSE(ink.wrongColour);
  EXPECT_GE(ink.left, 20);
  // The box covers x from 20 up to but not including 220, so 219 is the last column allowed; in
  // the same way 79 is the last row.
  EXPECT_LE(ink.right, 219);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 79);
  const double cx = (ink.left + ink.right) / 2.0, cy = (ink.top + ink.bottom) / 2.0;
  // A third of the 200 pixel width is 66.7. Near text must therefore centre left of 86.7 and far
  // text right of 153.3, while centred text lies within 6 pixels of 20 + 100 = 120.
  switch (GetParam().align) {
    case StringAlignmentNear:
      EXPECT_LT(cx, 20 + 200 / 3.0);
      break;
    case StringAlignmentCenter:
      EXPECT_NEAR(cx, 120, 6);
      break;
    case StringAlignmentFar:
      EXPECT_GT(cx, 20 + 2 * 200 / 3.0);
      break;
  }
  // The 60 pixel height splits into bands of 20: above 40 is near, below 60 is far, and the middle
  // is 50.
  switch (GetParam().lineAlign) {
    case StringAlignmentNear:
      EXPECT_LT(cy, 40);
      break;
    case StringAlignmentCenter:
      EXPECT_NEAR(cy, 50, 6);
      break;
    case StringAlignmentFar:
      EXPECT_GT(cy, 60);
      break;
  }
}

// The two mixed rows, FarNear and NearFar, are the ones that fail if the horizontal and vertical
// settings are swapped; the other three look the same either way.
INSTANTIATE_TEST_SUITE_P(
    Table, TextAlignment,
    ::testing::Values(AlignCase{"NearNear", StringAlignmentNear, StringAlignmentNear},
                      AlignCase{"CenterCenter", StringAlignmentCenter, StringAlignmentCenter},
                      AlignCase{"FarFar", StringAlignmentFar, StringAlignmentFar},
                      AlignCase{"FarNear", StringAlignmentFar, StringAlignmentNear},
                      AlignCase{"NearFar", StringAlignmentNear, StringAlignmentFar}),
    [](const auto& info) { return std::string(info.param.name); });

// Draws one long line into an 80 pixel box on a 400 pixel canvas, with and without the no-clip
// flag, and looks at how far right the ink goes.
TEST(GdiplusText, ClippedToTheLayoutBoxUnlessNoClip) {
  Font font(u"Arial", 20, FontStyleRegular, UnitPixel);
  SolidBrush brush{Color(kInk)};
  const char16_t* text = u"A long line of text that will not fit";
  for (bool noClip : {false, true}) {
    Bitmap canvas(400, 40);
    Graphics g(&canvas);
    // NoWrap is set in both passes. Otherwise the text would break at the box width and not run
    // past it even with clipping off.
    StringFormat format(noClip ? StringFormatFlagsNoWrap | StringFormatFlagsNoClip : StringFormatFlagsNoWrap);
    // With trimming off, the clip alone decides where the line ends.
    format.SetTrimming(StringTrimmingNone);
    g.DrawString(text, -1, &font, RectF(0, 0, 80, 30), &format, &brush);
    const Ink ink = FindInk(canvas);
    if (noClip) {
      // 150 is nearly twice the box width, so a glyph merely hanging over the edge does not pass
      // for unclipped text.
      EXPECT_GT(ink.right, 150);
    } else {
      EXPECT_LE(ink.right, 79);
    }
  }
}

TEST(GdiplusText, EllipsisTrimmingShortensTheDrawnText) {
  Font font(u"Arial", 16, FontStyleRegular, UnitPixel);
  SolidBrush brush{Color(kInk)};
  const char16_t* text = u"Taiwan stock exchange weighted index";
  // The full bitmap is the untrimmed reference that the trimmed one is compared with.
  Bitmap full(600, 30), trimmed(600, 30);
  StringFormat noWrap(StringFormatFlagsNoWrap);
  // The temporary Graphics is gone at the end of the statement, before FindInk reads the bitmap.
  Graphics(&full).DrawString(text, -1, &font, RectF(0, 0, 600, 30), &noWrap, &brush);
  // NoClip makes trimming do the work: with clipping on, an overlong line would be cut at the box
  // and pass anyway.
  StringFormat ellipsis(StringFormatFlagsNoWrap | StringFormatFlagsNoClip);
  ellipsis.SetTrimming(StringTrimmingEllipsisCharacter);
  Graphics(&trimmed).DrawString(text, -1, &font, RectF(0, 0, 120, 30), &ellipsis, &brush);
  const Ink a = FindInk(full), b = FindInk(trimmed);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  // Proves that the text needs more than 200 pixels, so a 120 pixel box really forces it to be
  // trimmed.
  EXPECT_GT(a.right, 200);
  EXPECT_LE(b.right, 120);  // fits even without clipping
  EXPECT_LT(b.count, a.count);

  Bitmap canvas(1, 1);
  Graphics g(&canvas);
  RectF box;
  // Measuring with the same format must report the shortened line, not the full one.
  g.MeasureString(text, -1, &font, RectF(0, 0, 120, 30), &ellipsis, &box);
  EXPECT_LE(box.Width, 120);
}

TEST(GdiplusText, MeasureStringGrowsWithTextAndChineseIsWiderThanSpaces) {
  Bitmap canvas(1, 1);
  Graphics g(&canvas);
  Font font(u"微軟正黑體", 14, FontStyleRegular, UnitPixel);
  ASSERT_EQ(font.GetLastStatus(), Ok);
  // Trailing spaces have to count here, because the string of three blanks measured below is
  // nothing but trailing space.
  StringFormat format(StringFormatFlagsNoWrap | StringFormatFlagsMeasureTrailingSpaces);
  // Measures from a point, so no layout width limits the result. ASSERT_EQ returns without a value
  // and cannot be used in a lambda that returns a width, hence EXPECT_EQ.
  auto width = [&](const char16_t* s) {
    RectF box;
    EXPECT_EQ(g.MeasureString(s, -1, &font, PointF(0, 0), &format, &box), Ok);
    return box.Width;
  };
  EXPECT_LT(width(u"1"), width(u"12"));
  EXPECT_LT(width(u"12"), width(u"12345"));
  EXPECT_GT(width(u"台積電"), width(u"   "));
  // Chinese characters are about one em wide, so three at 14 pixels take roughly 42, more than
  // three Latin letters.
  EXPECT_GT(width(u"台積電"), width(u"abc"));

  // Without MeasureTrailingSpaces trailing blanks take no room.
  StringFormat plain(StringFormatFlagsNoWrap);
  RectF a, b;
  g.MeasureString(u"ab", -1, &font, PointF(0, 0), &plain, &a);
  g.MeasureString(u"ab   ", -1, &font, PointF(0, 0), &plain, &b);
  EXPECT_NEAR(a.Width, b.Width, 0.5);

  // Height is one line per line.
  RectF one, two;
  g.MeasureString(u"line", -1, &font, PointF(0, 0), &format, &one);
  // NoWrap stops breaks at the layout width only; a newline still starts a second line.
  g.MeasureString(u"line\nline", -1, &font, PointF(0, 0), &format, &two);
  EXPECT_NEAR(two.Height, 2 * one.Height, 1.5);
  EXPECT_NEAR(one.Height, font.GetHeight(&g), 1.5);
}

TEST(GdiplusText, FontUnitsScaleTheText) {
  Bitmap canvas(1, 1);
  Graphics g(&canvas);
  StringFormat format(StringFormatFlagsNoWrap);
  const Font pixels(u"Arial", 16, FontStyleRegular, UnitPixel);
  const Font points(u"Arial", 12, FontStyleRegular, UnitPoint);  // 12pt = 16px at 96 dpi
  const Font big(u"Arial", 32, FontStyleRegular, UnitPixel);
  RectF a, b, c;
  g.MeasureString(u"Volume", -1, &pixels, PointF(0, 0), &format, &a);
  g.MeasureString(u"Volume", -1, &points, PointF(0, 0), &format, &b);
  g.MeasureString(u"Volume", -1, &big, PointF(0, 0), &format, &c);
  EXPECT_NEAR(a.Width, b.Width, 0.5);
  // Twice the pixel size should give twice the width; the 2 pixels of slack absorb rounding of the
  // glyph widths.
  EXPECT_NEAR(c.Width, 2 * a.Width, 2);
}

TEST(GdiplusText, WrapsWithinTheWidth) {
  Bitmap canvas(1, 1);
  Graphics g(&canvas);
  Font font(u"Arial", 14, FontStyleRegular, UnitPixel);
  RectF box;
  INT lines = 0;
  // A layout height of 0 sets no limit, so only the 80 pixel width shapes the text. The null
  // format means the default one, which wraps.
  ASSERT_EQ(g.MeasureString(u"one two three four five six seven", -1, &font, RectF(0, 0, 80, 0), nullptr, &box,
                            nullptr, &lines),
            Ok);
  EXPECT_GT(lines, 1);
  EXPECT_LE(box.Width, 80);
}

TEST(GdiplusText, AddStringPathBoundsFollowTheText) {
  FontFamily family(u"Arial");
  GraphicsPath small, large;
  ASSERT_EQ(small.AddString(u"Price", -1, &family, FontStyleRegular, 12, PointF(0, 0), nullptr), Ok);
  ASSERT_EQ(large.AddString(u"Price", -1, &family, FontStyleBold, 24, PointF(0, 0), nullptr), Ok);
  RectF a, b;
  small.GetBounds(&a);
  large.GetBounds(&b);
  EXPECT_GT(a.Width, 10);
  // Doubling the size alone should about double the width, and bold tends to add more. The floors
  // of 1.8 and 1.5 leave room for shapes that do not scale exactly.
  EXPECT_GT(b.Width, 1.8 * a.Width);
  EXPECT_GT(b.Height, 1.5 * a.Height);
  EXPECT_GE(a.Y, 0);
}

// A text's outline is bounded by its flattened outline: the bounds are the
// extremes of the points Flatten leaves, to the last bit, for Latin and CJK
// text, one line or several, regular or bold, beside a curve.
TEST(GdiplusText, OutlineBoundsAreThoseOfTheFlattenedOutline) {
  const struct {
    const char16_t* face;
    const char16_t* text;
    INT style;
    REAL size;
  } rows[] = {
      {u"Arial", u"Price 1,085.00", FontStyleRegular, 12},
      {u"微軟正黑體", u"程式更新中，請稍候…", FontStyleRegular, 16},
      {u"微軟正黑體", u"雲杉股市", FontStyleBold, 22},
      {u"微軟正黑體", u"2026/12/14 12:00:00 開始更新\n檔案更新伺服器 連線中.....", FontStyleRegular, 14},
  };
  for (const auto& row : rows) {
    FontFamily family(row.face);
    GraphicsPath path;
    ASSERT_EQ(path.AddString(row.text, -1, &family, row.style, row.size, RectF(3, 5, 400, 1000), nullptr), Ok);
    // A curve whose control points lie beyond it, as glyphs' seldom do.
    ASSERT_EQ(path.AddBezier(PointF(0, 300), PointF(0, 400), PointF(500, 400), PointF(500, 300)), Ok);
    // Bounds taken from the control points would reach y = 400, but the curve turns at its middle,
    // where y = 300 / 4 + 3 * 400 / 4 = 375.
    RectF bounds;
    ASSERT_EQ(path.GetBounds(&bounds), Ok);
    // Flatten rewrites a path in place, so it works on a copy. Clone hands over a new object,
    // which the unique_ptr deletes.
    std::unique_ptr<GraphicsPath> flat(path.Clone());
    ASSERT_EQ(flat->Flatten(), Ok);
    std::vector<PointF> points(static_cast<size_t>(flat->GetPointCount()));
    ASSERT_FALSE(points.empty());
    ASSERT_EQ(flat->GetPathPoints(points.data(), static_cast<INT>(points.size())), Ok);
    // Starting from the first point is why the list must not be empty.
    REAL x0 = points[0].X, y0 = points[0].Y, x1 = x0, y1 = y0;
    for (const PointF& p : points) {
      x0 = std::min(x0, p.X);
      y0 = std::min(y0, p.Y);
      x1 = std::max(x1, p.X);
      y1 = std::max(y1, p.Y);
    }
    EXPECT_EQ(bounds.X, x0);
    EXPECT_EQ(bounds.Y, y0);
    EXPECT_EQ(bounds.Width, x1 - x0);
    EXPECT_EQ(bounds.Height, y1 - y0);
  }
}

TEST(GdiplusText, AddStringKeepsLongLinesAndManyLines) {
  // The outline of a long line and of many lines is whole, as measured by
  // MeasureString: nothing is left out past the first hundred pixels or
  // the first few lines.
  FontFamily family(u"Arial");
  // Same family and size as the AddString call below, so that the two results can be compared.
  Font font(&family, 12, FontStyleRegular, UnitPixel);
  Bitmap canvas(1, 1);
  Graphics g(&canvas);
  for (int lines : {1, 8, 30}) {
    std::u16string text;
    for (int i = 0; i < lines; ++i) text += u"A line of text that is well over two hundred pixels wide.\n";
    GraphicsPath path;
    ASSERT_EQ(path.AddString(text.c_str(), -1, &family, FontStyleRegular, 12, RectF(0, 0, 2000, 100000), nullptr), Ok);
    RectF outline, measured;
    path.GetBounds(&outline);
    ASSERT_EQ(g.MeasureString(text.c_str(), -1, &font, RectF(0, 0, 2000, 100000), nullptr, &measured), Ok);
    EXPECT_GT(outline.Width, 250) << lines;
    // The measured width includes some room beside the glyphs that an outline lacks; one em, 12
    // pixels, is allowed for it.
    EXPECT_GT(outline.Width, measured.Width - 12) << lines;
    // Two lines of about 14 pixels are allowed for the space above and below the glyphs. The
    // allowance does not grow with the text, so at 30 lines an outline that stops after the first
    // few falls far short.
    EXPECT_GT(outline.Height, measured.Height - 2 * 14) << lines;
  }
}

TEST(GdiplusText, BadArgumentsFail) {
  Bitmap canvas(1, 1);
  Graphics g(&canvas);
  Font font(u"Arial", 14, FontStyleRegular, UnitPixel);
  SolidBrush brush{Color(kInk)};
  // Each call has one null argument and is otherwise valid, so the status can only be due to that
  // argument.
  EXPECT_EQ(g.DrawString(nullptr, -1, &font, PointF(0, 0), &brush), InvalidParameter);
  EXPECT_EQ(g.DrawString(u"x", -1, nullptr, PointF(0, 0), &brush), InvalidParameter);
  EXPECT_EQ(g.DrawString(u"x", -1, &font, PointF(0, 0), nullptr), InvalidParameter);
  RectF box;
  EXPECT_EQ(g.MeasureString(u"x", -1, nullptr, PointF(0, 0), &box), InvalidParameter);
  // A constructor cannot return a status, so the failure of a zero size is read from the object
  // afterwards.
  Font zero(u"Arial", 0, FontStyleRegular, UnitPixel);
  EXPECT_NE(zero.GetLastStatus(), Ok);
}

}  // namespace
