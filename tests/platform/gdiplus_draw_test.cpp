/*
 * Checks GDI+ drawing by rendering small shapes into in-memory 32-bit ARGB bitmaps and reading the
 * pixels back. Most drawing tests build a Canvas, set state on its Graphics, fill or stroke, and
 * compare pixels through Px or ExactRect. Fill modes, transforms and clips are table-driven: a
 * case supplies the settings or a function that applies them, and one shared test body draws and
 * checks the result. The remaining tests cover startup, matrices, regions, gradients, dashes and
 * the error status that failed calls leave behind. State is set before the draw call it should
 * affect, and nothing is shared between tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/gdiplus/gdiplus.h"

using namespace Gdiplus;

namespace {

constexpr ARGB kRed = 0xFFFF0000;
constexpr ARGB kBlue = 0xFF0000FF;
constexpr ARGB kNone = 0x00000000;

// Uses EXPECT because ASSERT needs a function that returns void. A failed read is recorded as a
// test failure, and the caller still gets whatever c holds.
ARGB Px(Bitmap& b, int x, int y) {
  Color c;
  EXPECT_EQ(b.GetPixel(x, y, &c), Ok);
  return c.GetValue();
}

std::string Hex(ARGB v) {
  // Eight hex digits and the terminator need 9 bytes, so the buffer has room to spare.
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%08X", v);
  return buf;
}

// Every pixel of the bitmap is `inside` within [x0,x1) x [y0,y1) and
// `outside` elsewhere.
::testing::AssertionResult ExactRect(Bitmap& b, int x0, int y0, int x1, int y1, ARGB inside, ARGB outside) {
  // Stops at the first mismatch in row order, so a failure names one pixel instead of flooding the
  // log with up to 400 on a default canvas. The casts avoid comparing signed coordinates with
  // unsigned sizes.
  for (int y = 0; y < static_cast<int>(b.GetHeight()); ++y) {
    for (int x = 0; x < static_cast<int>(b.GetWidth()); ++x) {
      const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
      const ARGB want = in ? inside : outside;
      const ARGB got = Px(b, x, y);
      if (got != want) {
        return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << Hex(got) << ", want "
                                             << Hex(want);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The member order matters: bitmap is declared first, so it exists when g is constructed on it and
// is destroyed only after g. A new bitmap starts fully transparent, which is why tests expect
// kNone where nothing was drawn.
struct Canvas {
  Canvas(int w = 20, int h = 20) : bitmap(w, h, PixelFormat32bppARGB), g(&bitmap) {}
  Bitmap bitmap;
  Graphics g;
};

TEST(GdiplusStartup, Version1StartsAndOthersAreRefused) {
  ULONG_PTR token = 0;
  GdiplusStartupInput input;
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  EXPECT_NE(token, 0u);
  GdiplusShutdown(token);
  input.GdiplusVersion = 7;
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
  // The version in input is still 7 here, so this also pins the order of the checks: the null
  // token is reported before the unsupported version.
  EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
}

// FillRectangle covers exactly its pixels (right and bottom exclusive) in
// every mode where GDI+ does so.
struct FillCase {
  const char* name;
  SmoothingMode smoothing;
  PixelOffsetMode offset;
};

class FillExact : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillExact, IntegerRectangleCoversItsPixels) {
  Canvas c;
  c.g.SetSmoothingMode(GetParam().smoothing);
  c.g.SetPixelOffsetMode(GetParam().offset);
  SolidBrush red{Color(kRed)};
  ASSERT_EQ(c.g.FillRectangle(&red, 3, 4, 10, 5), Ok);
  // The width and height become exclusive ends: 3 + 10 = 13 and 4 + 5 = 9.
  EXPECT_TRUE(ExactRect(c.bitmap, 3, 4, 13, 9, kRed, kNone));
}

// Anti-aliasing without a half-pixel offset is absent from the table because it half covers the
// edges; the next test handles that mode. The generator turns each case's name into the test name,
// so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Modes, FillExact,
                         ::testing::Values(FillCase{"Aliased", SmoothingModeNone, PixelOffsetModeNone},
                                           FillCase{"AliasedDefault", SmoothingModeDefault, PixelOffsetModeDefault},
                                           FillCase{"AntiAliasHalf", SmoothingModeAntiAlias, PixelOffsetModeHalf},
                                           FillCase{"HighQualityOffset", SmoothingModeHighQuality,
                                                    PixelOffsetModeHighQuality}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GdiplusFill, AntiAliasWithoutOffsetHalfCoversTheEdges) {
  // GDI+ puts pixel centres on integers: an anti-aliased rectangle at
  // integer corners half covers its border pixels.
  Canvas c;
  c.g.SetSmoothingMode(SmoothingModeAntiAlias);
  SolidBrush red{Color(kRed)};
  c.g.FillRectangle(&red, 4, 4, 10, 10);
  EXPECT_EQ(Px(c.bitmap, 8, 8), kRed);
  // Pixel 4 spans 3.5 to 4.5 and the rectangle begins at 4.0, so half of it is covered and alpha
  // should be near 128. The range 100 to 160 leaves room for the coverage sampling. Pixel 3 ends
  // at 3.5 and must stay untouched.
  const BYTE edge = Color(Px(c.bitmap, 4, 8)).GetA();
  EXPECT_GT(edge, 100);
  EXPECT_LT(edge, 160);
  EXPECT_EQ(Px(c.bitmap, 3, 8), kNone);
}

TEST(GdiplusLines, OnePixelPenCoversItsRowAndRectangleOutlineIsWidthPlusOne) {
  Canvas c;
  Pen blue(Color(kBlue), 1);
  ASSERT_EQ(c.g.DrawLine(&blue, 2, 5, 12, 5), Ok);
  // The loop stops before x = 12, so the test takes no position on whether the line's end pixel is
  // drawn.
  for (int x = 2; x < 12; ++x) EXPECT_EQ(Px(c.bitmap, x, 5), kBlue) << x;
  EXPECT_EQ(Px(c.bitmap, 6, 4), kNone);
  EXPECT_EQ(Px(c.bitmap, 6, 6), kNone);

  Canvas r;
  ASSERT_EQ(r.g.DrawRectangle(&blue, 2, 2, 10, 6), Ok);
  // Outline on columns 2 and 12, rows 2 and 8: GDI+'s width+1 rectangle.
  EXPECT_EQ(Px(r.bitmap, 2, 5), kBlue);
  // The pen is centred on the path, so the right side falls on column 2 + 10 = 12 and the bottom
  // on row 2 + 6 = 8. That is 11 columns and 7 rows, one more each way than a fill of the same
  // size.
  EXPECT_EQ(Px(r.bitmap, 12, 5), kBlue);
  EXPECT_EQ(Px(r.bitmap, 7, 2), kBlue);
  EXPECT_EQ(Px(r.bitmap, 7, 8), kBlue);
  EXPECT_EQ(Px(r.bitmap, 7, 5), kNone);
  EXPECT_EQ(Px(r.bitmap, 13, 5), kNone);
  EXPECT_EQ(Px(r.bitmap, 7, 9), kNone);
}

TEST(GdiplusFill, SourceCopyReplacesAlphaSourceOverBlends) {
  constexpr ARGB halfRed = 0x80FF0000;
  for (CompositingMode mode : {CompositingModeSourceOver, CompositingModeSourceCopy}) {
    Canvas c(4, 4);
    SolidBrush blue{Color(kBlue)};
    c.g.FillRectangle(&blue, 0, 0, 4, 4);
    c.g.SetCompositingMode(mode);
    SolidBrush half{Color(halfRed)};
    c.g.FillRectangle(&half, 0, 0, 2, 4);
    // Pixel (1, 1) lies in the half that was painted twice; (3, 1) below lies outside the second
    // fill and shows that neither mode reaches past the shape.
    const Color got(Px(c.bitmap, 1, 1));
    if (mode == CompositingModeSourceCopy) {
      EXPECT_EQ(got.GetA(), 0x80);
      EXPECT_EQ(got.GetR(), 0xFF);
      EXPECT_EQ(got.GetB(), 0);
    } else {
      EXPECT_EQ(got.GetA(), 0xFF);
      // Source over: red is 255 * 128 / 255 = 128, and the blue beneath keeps 255 * 127 / 255 =
      // 127. The opaque background holds the alpha at 255.
      EXPECT_NEAR(got.GetR(), 0x80, 1);
      EXPECT_NEAR(got.GetB(), 0x7F, 1);
    }
    EXPECT_EQ(Px(c.bitmap, 3, 1), kBlue);
  }
}

TEST(GdiplusFill, ClearWritesTheColourEvenWhenTransparent) {
  Canvas c(4, 4);
  SolidBrush red{Color(kRed)};
  c.g.FillRectangle(&red, 0, 0, 4, 4);
  // Blending a colour with zero alpha would leave the red in place, so an alpha of 0 afterwards
  // proves that Clear overwrites. Only alpha is checked, leaving the stored colour bits open.
  ASSERT_EQ(c.g.Clear(Color(0x00000001)), Ok);
  EXPECT_EQ(Color(Px(c.bitmap, 2, 2)).GetA(), 0);
}

TEST(GdiplusShapes, AntiAliasedEllipseAndPathStayInsideTheirBounds) {
  Canvas c(40, 40);
  c.g.SetSmoothingMode(SmoothingModeAntiAlias);
  SolidBrush red{Color(kRed)};
  ASSERT_EQ(c.g.FillEllipse(&red, 10, 10, 20, 16), Ok);
  GraphicsPath path;
  // Angles run clockwise from the positive x axis, so 180 plus 90 goes from the left point (2, 34)
  // to the top point (6, 30), where the next line begins. The second arc goes from (30, 30) to
  // (34, 34) in the same way, giving a box with two rounded top corners.
  path.AddArc(2, 30, 8, 8, 180, 90);
  path.AddLine(6, 30, 30, 30);
  path.AddArc(26, 30, 8, 8, 270, 90);
  path.AddLine(34, 34, 34, 38);
  path.AddLine(34, 38, 2, 38);
  path.CloseFigure();
  ASSERT_EQ(c.g.FillPath(&red, &path), Ok);
  RectF bounds;
  ASSERT_EQ(path.GetBounds(&bounds), Ok);
  EXPECT_NEAR(bounds.X, 2, 0.01);
  EXPECT_NEAR(bounds.Y, 30, 0.01);
  EXPECT_NEAR(bounds.GetRight(), 34, 0.01);
  EXPECT_NEAR(bounds.GetBottom(), 38, 0.01);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      // Pixel centres sit on integers: a shape reaching x touches pixel x.
      const bool inEllipseBox = x >= 10 && x <= 30 && y >= 10 && y <= 26;
      const bool inPathBox = x >= 2 && x <= 34 && y >= 30 && y <= 38;
      if (!inEllipseBox && !inPathBox) {
        EXPECT_EQ(Px(c.bitmap, x, y), kNone) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(Px(c.bitmap, 20, 18), kRed);              // centre of the ellipse
  EXPECT_EQ(Color(Px(c.bitmap, 10, 10)).GetA(), 0);   // its corner stays empty
  EXPECT_EQ(Px(c.bitmap, 18, 34), kRed);
  const BYTE rounded = Color(Px(c.bitmap, 2, 30)).GetA();  // the rounded corner is not filled
  EXPECT_LT(rounded, 60);
}

TEST(GdiplusShapes, PieStartsAtThreeOClockAndTurnsClockwise) {
  Canvas c(40, 40);
  SolidBrush red{Color(kRed)};
  ASSERT_EQ(c.g.FillPie(&red, 0, 0, 40, 40, 0, 90), Ok);  // the lower-right quarter
  // The pie's centre is (20, 20), and the four probes sit 8 pixels from it on both axes, one in
  // each quarter. With y pointing down, a sweep from 0 to 90 fills only the lower right one.
  EXPECT_EQ(Px(c.bitmap, 28, 28), kRed);
  EXPECT_EQ(Px(c.bitmap, 28, 12), kNone);
  EXPECT_EQ(Px(c.bitmap, 12, 28), kNone);
  EXPECT_EQ(Px(c.bitmap, 12, 12), kNone);
}

struct TransformCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture anything.
  void (*apply)(Graphics&);
  // Half-open device bounds, passed straight to ExactRect.
  int x0, y0, x1, y1;  // where FillRectangle(0, 0, 4, 2) lands
};

class Transforms : public ::testing::TestWithParam<TransformCase> {};

TEST_P(Transforms, MoveTheFilledRectangle) {
  Canvas c;
  GetParam().apply(c.g);
  SolidBrush red{Color(kRed)};
  ASSERT_EQ(c.g.FillRectangle(&red, 0, 0, 4, 2), Ok);
  const TransformCase& t = GetParam();
  EXPECT_TRUE(ExactRect(c.bitmap, t.x0, t.y0, t.x1, t.y1, kRed, kNone));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Transforms,
    ::testing::Values(
        TransformCase{"Translate", [](Graphics& g) { g.TranslateTransform(5, 6); }, 5, 6, 9, 8},
        TransformCase{"Scale", [](Graphics& g) { g.ScaleTransform(2, 3); }, 0, 0, 8, 6},
        TransformCase{"TranslateThenScalePrepend",
                      [](Graphics& g) {
                        // A point is scaled first and then moved: x 0..4 becomes 0..8 and then
                        // 2..10, y 0..2 becomes 0..4 and then 2..6.
                        g.TranslateTransform(2, 2);
                        g.ScaleTransform(2, 2);  // prepended: scales before the move
                      },
                      2, 2, 10, 6},
        TransformCase{"ScaleAppend",
                      [](Graphics& g) {
                        g.TranslateTransform(2, 2);
                        // Here the move comes first: x 0..4 becomes 2..6 and then 4..12, y 0..2
                        // becomes 2..4 and then 4..8.
                        g.ScaleTransform(2, 2, MatrixOrderAppend);  // scales the move as well
                      },
                      4, 4, 12, 8},
        TransformCase{"Rotate90",
                      [](Graphics& g) {
                        g.TranslateTransform(10, 0);
                        // The rotation sends (x, y) to (-y, x). The 4x2 rectangle then spans x
                        // -2..0 and y 0..4, and the move by 10 brings it back onto the canvas at x
                        // 8..10.
                        g.RotateTransform(90);  // x axis points down
                      },
                      8, 0, 10, 4},
        TransformCase{"PageUnitPoint",
                      [](Graphics& g) {
                        // The width is 4 * 3 = 12 points, and 12 / 0.75 = 16 pixels; the height is
                        // 2 * 3 = 6 points, or 8 pixels. The scale of 3 keeps both results whole,
                        // as ExactRect needs.
                        g.SetPageUnit(UnitPoint);  // 0.75 point per pixel
                        g.ScaleTransform(3, 3);
                      },
                      0, 0, 16, 8},
        TransformCase{"SaveRestore",
                      [](Graphics& g) {
                        // The state is saved before the move, so restoring it must bring back the
                        // identity transform.
                        const GraphicsState s = g.Save();
                        g.TranslateTransform(7, 7);
                        g.Restore(s);
                      },
                      0, 0, 4, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GdiplusMatrix, InvertAndTransformPoints) {
  Matrix m;
  m.Translate(10, 20);
  m.Rotate(90);
  m.Scale(2, 3);
  PointF p(1, 1);
  m.TransformPoints(&p);
  // Scale, then rotate, then move (prepend order).
  EXPECT_NEAR(p.X, 10 - 3, 1e-4);
  EXPECT_NEAR(p.Y, 20 + 2, 1e-4);
  // Invert changes m in place, so the same object now maps the transformed point back to (1, 1).
  ASSERT_EQ(m.Invert(), Ok);
  m.TransformPoints(&p);
  EXPECT_NEAR(p.X, 1, 1e-4);
  EXPECT_NEAR(p.Y, 1, 1e-4);
  // The four linear terms are zero, so the determinant is zero and there is no inverse. The
  // translation of (1, 1) doesn't help.
  Matrix singular(0, 0, 0, 0, 1, 1);
  EXPECT_FALSE(singular.IsInvertible());
  EXPECT_EQ(singular.Invert(), InvalidParameter);
}

struct ClipCase {
  const char* name;
  void (*apply)(Graphics&);
  // States the expected clip independently of GDI+: the test asks it about each pixel of the 20x20
  // canvas, so both missing and stray pixels are caught.
  bool (*inside)(int x, int y);
};

class Clipping : public ::testing::TestWithParam<ClipCase> {};

TEST_P(Clipping, FillOnlyReachesTheClip) {
  Canvas c;
  GetParam().apply(c.g);
  SolidBrush red{Color(kRed)};
  // The fill covers the whole canvas under an identity transform, so the clip alone decides what
  // turns red. A case that changes the transform must reset it, as TransformedRect does.
  ASSERT_EQ(c.g.FillRectangle(&red, 0, 0, 20, 20), Ok);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      EXPECT_EQ(Px(c.bitmap, x, y), GetParam().inside(x, y) ? kRed : kNone) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Clipping,
    ::testing::Values(
        ClipCase{"Rect", [](Graphics& g) { g.SetClip(Rect(2, 3, 5, 4)); },
                 [](int x, int y) { return x >= 2 && x < 7 && y >= 3 && y < 7; }},
        ClipCase{"IntersectRects",
                 [](Graphics& g) {
                   g.SetClip(Rect(0, 0, 10, 10));
                   // The second rectangle runs to 15, but the first ends at 10, which leaves 5..9
                   // on both axes.
                   g.IntersectClip(Rect(5, 5, 10, 10));
                 },
                 [](int x, int y) { return x >= 5 && x < 10 && y >= 5 && y < 10; }},
        ClipCase{"UnionRects",
                 [](Graphics& g) {
                   g.SetClip(Rect(0, 0, 4, 4));
                   g.SetClip(Rect(10, 10, 4, 4), CombineModeUnion);
                 },
                 [](int x, int y) { return (x < 4 && y < 4) || (x >= 10 && x < 14 && y >= 10 && y < 14); }},
        ClipCase{"ExcludeRect", [](Graphics& g) { g.ExcludeClip(Rect(5, 0, 10, 20)); },
                 [](int x, int) { return x < 5 || x >= 15; }},
        ClipCase{"TransformedRect",
                 [](Graphics& g) {
                   g.TranslateTransform(10, 10);
                   g.SetClip(Rect(0, 0, 3, 3));
                   g.ResetTransform();  // the clip stays where it was set
                 },
                 [](int x, int y) { return x >= 10 && x < 13 && y >= 10 && y < 13; }},
        ClipCase{"XorRegion",
                 [](Graphics& g) {
                   Region r(Rect(0, 0, 10, 10));
                   r.Xor(Rect(5, 5, 10, 10));
                   // r is destroyed when the lambda returns, before the fill, so the clip must not
                   // depend on the Region object staying alive.
                   g.SetClip(&r);
                 },
                 [](int x, int y) {
                   const bool a = x < 10 && y < 10, b = x >= 5 && x < 15 && y >= 5 && y < 15;
                   return a != b;
                 }},
        ClipCase{"Reset",
                 [](Graphics& g) {
                   // Such a small clip makes a failed reset obvious, since only one pixel would
                   // turn red.
                   g.SetClip(Rect(0, 0, 1, 1));
                   g.ResetClip();
                 },
                 [](int, int) { return true; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GdiplusClip, SourceCopyUnderAUnionClipOnlyReplacesTheShape) {
  Canvas c;
  SolidBrush blue{Color(kBlue)};
  c.g.FillRectangle(&blue, 0, 0, 20, 20);
  c.g.SetClip(Rect(0, 0, 10, 10));
  c.g.SetClip(Rect(12, 12, 5, 5), CombineModeUnion);
  c.g.SetCompositingMode(CompositingModeSourceCopy);
  SolidBrush clear{Color(0x00000000)};
  // Source copy with a transparent brush erases. The risk is that it also clears clipped pixels
  // the shape doesn't cover, which the probes at (8, 8) and (14, 14) would reveal.
  ASSERT_EQ(c.g.FillRectangle(&clear, 2, 2, 4, 4), Ok);
  EXPECT_EQ(Px(c.bitmap, 3, 3), kNone);
  EXPECT_EQ(Px(c.bitmap, 8, 8), kBlue);    // clip, but outside the shape
  EXPECT_EQ(Px(c.bitmap, 14, 14), kBlue);  // the other part of the clip
  // Now the shape covers the whole canvas, so both parts of the clip are erased, while (11, 11)
  // lies after the first part ends at 10 and before the second starts at 12.
  c.g.FillRectangle(&clear, 0, 0, 20, 20);
  EXPECT_EQ(Px(c.bitmap, 14, 14), kNone);
  EXPECT_EQ(Px(c.bitmap, 11, 11), kBlue);  // between the clip's parts
}

TEST(GdiplusClip, PathClipKeepsTheCircleInterior) {
  Canvas c;
  GraphicsPath circle;
  circle.AddEllipse(0, 0, 20, 20);
  c.g.SetClip(&circle);
  SolidBrush red{Color(kRed)};
  c.g.FillRectangle(&red, 0, 0, 20, 20);
  EXPECT_EQ(Px(c.bitmap, 10, 10), kRed);
  EXPECT_EQ(Px(c.bitmap, 0, 0), kNone);
  // The corner is about 12.7 from the centre (10, 10), beyond the radius of 10, though still
  // inside the circle's bounding box.
  EXPECT_EQ(Px(c.bitmap, 19, 19), kNone);
  RectF bounds;
  c.g.GetClipBounds(&bounds);
  EXPECT_NEAR(bounds.Width, 20, 0.01);
  EXPECT_TRUE(c.g.IsVisible(10, 10));
  EXPECT_FALSE(c.g.IsVisible(0, 0));
}

TEST(GdiplusRegion, ContainmentBoundsAndEmptiness) {
  Region r(Rect(0, 0, 10, 10));
  // Removing the left half leaves x 5..9, so (2, 5) drops out and (7, 5) stays.
  r.Exclude(Rect(0, 0, 5, 10));
  EXPECT_FALSE(r.IsVisible(2, 5));
  EXPECT_TRUE(r.IsVisible(7, 5));
  Region e(Rect(0, 0, 4, 4));
  e.Intersect(Rect(10, 10, 4, 4));
  // No Graphics is passed to the queries in this test, so they have to be answered from the region
  // alone.
  EXPECT_TRUE(e.IsEmpty(nullptr));
  Region x(Rect(0, 0, 4, 4));
  // Xor with an identical rectangle cancels every point, a second route to emptiness besides the
  // disjoint intersection above.
  x.Xor(Rect(0, 0, 4, 4));
  EXPECT_TRUE(x.IsEmpty(nullptr));
  // A default-constructed Region covers the whole plane; it is not empty.
  Region inf;
  EXPECT_TRUE(inf.IsInfinite(nullptr));
  Region moved(Rect(0, 0, 2, 2));
  moved.Translate(5, 6);
  Rect b;
  moved.GetBounds(&b, nullptr);
  EXPECT_EQ(b.X, 5);
  EXPECT_EQ(b.Y, 6);
  EXPECT_EQ(b.Width, 2);
}

TEST(GdiplusGradient, HorizontalEndpointsAndMiddle) {
  Canvas c(100, 4);
  LinearGradientBrush brush(Rect(0, 0, 100, 4), Color(kRed), Color(kBlue), LinearGradientModeHorizontal);
  ASSERT_EQ(brush.GetLastStatus(), Ok);
  c.g.FillRectangle(&brush, 0, 0, 100, 4);
  const Color first(Px(c.bitmap, 0, 2)), last(Px(c.bitmap, 99, 2)), mid(Px(c.bitmap, 50, 2));
  // Across 100 pixels each channel changes by about 2.55 per pixel, so a tolerance of 5 allows the
  // end pixels to sit up to about two pixels from the pure colours.
  EXPECT_GE(first.GetR(), 250);
  EXPECT_LE(first.GetB(), 5);
  EXPECT_LE(last.GetR(), 5);
  EXPECT_GE(last.GetB(), 250);
  EXPECT_NEAR(mid.GetR(), 127, 4);
  EXPECT_NEAR(mid.GetB(), 127, 4);
  // Top and bottom rows agree: the gradient only runs along x.
  EXPECT_EQ(Px(c.bitmap, 30, 0), Px(c.bitmap, 30, 3));
}

TEST(GdiplusGradient, VerticalModeRunsDownAndDegenerateIsRefused) {
  Canvas c(4, 100);
  LinearGradientBrush brush(RectF(0, 0, 4, 100), Color(kRed), Color(kBlue), LinearGradientModeVertical);
  c.g.FillRectangle(&brush, 0, 0, 4, 100);
  EXPECT_GE(Color(Px(c.bitmap, 2, 0)).GetR(), 250);
  EXPECT_GE(Color(Px(c.bitmap, 2, 99)).GetB(), 250);
  // Equal start and end points give the gradient neither length nor direction, so the constructor
  // must leave an error status.
  LinearGradientBrush degenerate(PointF(3, 3), PointF(3, 3), Color(kRed), Color(kBlue));
  EXPECT_NE(degenerate.GetLastStatus(), Ok);
}

TEST(GdiplusPen, DashedLineLeavesGaps) {
  Canvas c(40, 3);
  Pen pen(Color(kBlue), 1);
  pen.SetDashStyle(DashStyleDash);  // 3 on, 1 off
  c.g.DrawLine(&pen, 0, 1, 40, 1);
  int on = 0;
  for (int x = 0; x < 40; ++x) on += Px(c.bitmap, x, 1) == kBlue ? 1 : 0;
  // The pattern repeats every 4 pixels, so 40 pixels hold 10 dashes of 3, about 30 blue. Four
  // either way tolerates differences in dash ends and phase, yet a solid line (40) still fails.
  EXPECT_GE(on, 26);
  EXPECT_LE(on, 34);
}

TEST(GdiplusErrors, NullArgumentsFailWithoutDrawing) {
  Canvas c(4, 4);
  SolidBrush red{Color(kRed)};
  EXPECT_EQ(c.g.FillRectangle(nullptr, 0, 0, 4, 4), InvalidParameter);
  EXPECT_EQ(c.g.DrawLine(nullptr, 0, 0, 4, 4), InvalidParameter);
  EXPECT_EQ(c.g.FillPath(&red, nullptr), InvalidParameter);
  EXPECT_EQ(c.g.DrawImage(nullptr, 0, 0), InvalidParameter);
  // The Graphics remembers the failure from the calls above until GetLastStatus is read, so the
  // order of these two checks matters.
  EXPECT_EQ(c.g.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(c.g.GetLastStatus(), Ok);  // reading resets it
  // The cast selects the Image constructor, since a bare nullptr would not say which pointer
  // overload is meant.
  Graphics none(static_cast<Image*>(nullptr));
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(none.FillRectangle(&red, 0, 0, 1, 1), InvalidParameter);
  // A zero width can't make a valid bitmap, and the object must then refuse pixel access as well.
  Bitmap bad(0, 5);
  EXPECT_NE(bad.GetLastStatus(), Ok);
  Color color;
  EXPECT_EQ(bad.GetPixel(0, 0, &color), InvalidParameter);
  // Valid columns on this canvas are 0..3, so 4 and -1 test the first coordinate past each end.
  EXPECT_EQ(c.bitmap.GetPixel(4, 0, &color), InvalidParameter);
  EXPECT_EQ(c.bitmap.SetPixel(-1, 0, color), InvalidParameter);
}

}  // namespace
