// Nine-grid frames, fades, averages, alignment, colour scaling, rounded
// corners and the star, checked on pixels.
#include <gtest/gtest.h>

#include "dui/core/color_object.h"
#include "dui/core/draw_helpers.h"
#include "dui/core/star_shape.h"
#include "platform/testing/pixels.h"

namespace {

namespace t = platform::testing;

// A memory DC over a 32-bit DIB, filled with one colour.
struct Surface {
  Surface(int w, int h, COLORREF fill) : width(w), height(h) {
    dc.CreateCompatibleDC(nullptr);
    bitmap = CreateDIB32(CRect(0, 0, w, h));
    old = ::SelectObject(dc, bitmap);
    dc.FillSolidRect(0, 0, w, h, fill);
  }
  // The first object goes back into the DC before the bitmap is deleted, because GDI does not
  // delete a bitmap that is still selected. The dc member is destroyed after this body, so it is
  // still valid here.
  ~Surface() {
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
  }
  t::PixelImage Read() {
    t::PixelImage image;
    // EXPECT rather than ASSERT, as ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(t::ReadDcPixels(dc, image));
    return image;
  }
  int width, height;
  CDC dc;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

TEST(Fades, AlphaRunsLinearlyBetweenThePercentages) {
  // The percentages are transparency, not opacity: 0 gives alpha 255 and 100 gives 0. The last
  // position is length - 1, so a fade ends just short of its final value, which is why the end
  // checks allow a difference of one.
  EXPECT_EQ(FadeAlphaAt(0, 100, 256, 0), 255);
  EXPECT_LE(FadeAlphaAt(0, 100, 256, 255), 1);
  EXPECT_EQ(FadeAlphaAt(100, 0, 256, 0), 0);
  EXPECT_GE(FadeAlphaAt(100, 0, 256, 255), 254);
  // Half of 255 is 127.5, cut down to 127; with equal percentages the position has no effect.
  EXPECT_EQ(FadeAlphaAt(50, 50, 10, 7), 127);
  EXPECT_EQ(FadeAlphaAt(0, 100, 0, 0), 255);  // nothing to fade over
  EXPECT_EQ(FadeAlphaAt(-50, 400, 10, 0), 255);  // percentages out of range are bounded
}

TEST(Fades, HorizontalAndVerticalFadesOnPixels) {
  Surface dest(256, 4, RGB(0, 0, 0));
  Surface source(256, 4, RGB(255, 255, 255));
  // White over black makes each result channel equal to the alpha used, so pixels can be compared
  // with the fade directly. Column 128 of 256 is half way, hence about 128.
  EXPECT_LE(AlphaBlendFadeHorz(dest.dc, source.dc, CRect(0, 0, 256, 4), POINT{0, 0}, 0, 100), 1);
  t::PixelImage image = dest.Read();
  EXPECT_EQ(image.ColorAt(0, 0), RGB(255, 255, 255));
  EXPECT_LE(GetRValue(image.ColorAt(255, 3)), 2);
  EXPECT_NEAR(GetRValue(image.ColorAt(128, 2)), 128, 3);

  Surface down(4, 100, RGB(0, 0, 0));
  Surface white(4, 100, RGB(255, 255, 255));
  AlphaBlendFadeVert(down.dc, white.dc, CRect(0, 0, 4, 100), POINT{0, 0}, 100, 0);
  image = down.Read();
  EXPECT_EQ(image.ColorAt(1, 0), RGB(0, 0, 0));
  // Row 99 of 100 has alpha of about 255 * 99 / 100 = 252, so full white is not expected.
  EXPECT_GE(GetRValue(image.ColorAt(1, 99)), 250);
  // With no rows to draw, the result is the opaque starting value, not the near-zero end value
  // that the full horizontal fade returned.
  EXPECT_EQ(AlphaBlendFadeVert(down.dc, white.dc, CRect(0, 0, 4, 0), POINT{0, 0}, 0, 100), 255);
}

TEST(Fades, CornerFadeIsRadial) {
  Surface dest(20, 20, RGB(0, 0, 0));
  Surface source(20, 20, RGB(255, 255, 255));
  AlphaBlendCornerFade(dest.dc, source.dc, 0, 0, 20, 20, 10);  // square 10..19
  t::PixelImage image = dest.Read();
  EXPECT_EQ(image.ColorAt(10, 10), RGB(255, 255, 255));  // distance 0
  EXPECT_EQ(image.ColorAt(19, 19), RGB(0, 0, 0));        // beyond the radius
  EXPECT_EQ(image.ColorAt(5, 5), RGB(0, 0, 0));          // outside the square
  // Five pixels from the square's corner at (10, 10) is half the radius of 10, so about half of
  // 255 remains. The far pixel (19, 19) is about 12.7 away and gets nothing.
  EXPECT_NEAR(GetRValue(image.ColorAt(15, 10)), 128, 2);
  AlphaBlendCornerFade(dest.dc, source.dc, 0, 0, 20, 20, 0);  // zero size: nothing
}

TEST(NineGrid, CornersKeepTheirSizeAndTheCentreStretches) {
  // A 30x30 source: 10-pixel red corners, green edges, blue centre.
  Gdiplus::Bitmap source(30, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool edgeX = x < 10 || x >= 20, edgeY = y < 10 || y >= 20;
      const DWORD argb = edgeX && edgeY ? 0xFFFF0000 : (edgeX || edgeY ? 0xFF00FF00 : 0xFF0000FF);
      source.SetPixel(x, y, Gdiplus::Color(argb));
    }
  Surface dest(100, 60, RGB(255, 255, 255));
  {
    // The block destroys the Graphics object before the pixels are read, so that its drawing has
    // reached the DC.
    Gdiplus::Graphics graphics(dest.dc.m_hDC);
    EXPECT_EQ(DrawImageFrame(graphics, &source, CRect(0, 0, 100, 60), 0, 0, 30, 30, 10), Gdiplus::Ok);
  }
  t::PixelImage image = dest.Read();
  EXPECT_EQ(image.ColorAt(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(image.ColorAt(94, 54), RGB(255, 0, 0));
  EXPECT_EQ(image.ColorAt(50, 5), RGB(0, 255, 0));
  EXPECT_EQ(image.ColorAt(5, 30), RGB(0, 255, 0));
  EXPECT_EQ(image.ColorAt(50, 30), RGB(0, 0, 255));
  // This pixel tells a nine-grid from a plain stretch: scaling 30x30 to 100x60 would spread the
  // red corner to about 33 by 20 and cover (12, 12). With fixed 10-pixel borders the centre starts
  // at (10, 10).
  EXPECT_EQ(image.ColorAt(12, 12), RGB(0, 0, 255));
  // Borders wider than the destination draw what fits, without failing.
  Gdiplus::Graphics graphics(dest.dc.m_hDC);
  EXPECT_EQ(DrawImageFrame(graphics, &source, CRect(0, 0, 8, 8), 0, 0, 30, 30, 10), Gdiplus::Ok);
  EXPECT_EQ(DrawImageFrame(graphics, nullptr, CRect(0, 0, 8, 8), 0, 0, 30, 30, 10), Gdiplus::InvalidParameter);
}

TEST(Measures, AverageAlignScale) {
  Surface half(10, 10, RGB(0, 0, 0));
  half.dc.FillSolidRect(0, 0, 5, 10, RGB(200, 100, 50));
  COLORREF average = 0;
  ASSERT_TRUE(AverageBitmapColor(half.dc, half.bitmap, SIZE{10, 10}, average));
  // Half the pixels are black, so each channel is halved: 200, 100, 50 become 100, 50, 25.
  EXPECT_EQ(average, RGB(100, 50, 25));
  // An empty size still succeeds and overwrites the previous average with black, so there is no
  // division by a zero pixel count.
  EXPECT_TRUE(AverageBitmapColor(half.dc, half.bitmap, SIZE{0, 0}, average));
  EXPECT_EQ(average, RGB(0, 0, 0));

  // Arguments are the outer size, the inner size, then the horizontal and vertical flags. Flags 1
  // and 4 centre, (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20; 2 and 8 move to the far edge, 100 -
  // 20 = 80 and 50 - 10 = 40.
  EXPECT_EQ(GetAlignOffset(100, 50, 20, 10, 1, 4), CPoint(40, 20));
  EXPECT_EQ(GetAlignOffset(100, 50, 20, 10, 2, 8), CPoint(80, 40));
  EXPECT_EQ(GetAlignOffset(100, 50, 20, 10, 0, 0), CPoint(0, 0));

  // Alpha in the top byte is left alone, and fractions are cut: 0xFF * 0.5 = 127.5 gives 0x7F.
  EXPECT_EQ(ScaleColor(0x80FF8040, 0.5), 0x807F4020u);
  EXPECT_EQ(ScaleColor(0xFF808080, 2.0), 0xFFFFFFFFu);  // a brightened grey stays white
  // Channels are limited one by one: 0x80 * 3 = 384 stops at 0xFF, while 0x40 and 0x20 become 0xC0
  // and 0x60. The huge and negative factors below check that the limit holds at both ends.
  EXPECT_EQ(ScaleColor(0x40804020, 3.0), 0x40FFC060u);
  EXPECT_EQ(ScaleColor(0xFF010203, 1e300), 0xFFFFFFFFu);
  EXPECT_EQ(ScaleColor(0xFF102030, -1.0), 0xFF000000u);
}

TEST(Shapes, RoundedCornersOnlyWhereFlagged) {
  Surface dest(40, 40, RGB(255, 255, 255));
  {
    Gdiplus::Graphics graphics(dest.dc.m_hDC);
    Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF000000));
    // Each corner has its own bit, so 5 sets two of the four and GetAllCornersMask returns 15 for
    // all of them. The square corners are sampled as well, since they would turn white if the mask
    // were ignored.
    const int left = 5;  // top-left and bottom-left
    FillRoundRectPath(graphics, Gdiplus::RectF(0, 0, 40, 40), 15, &brush, nullptr, &left);
  }
  t::PixelImage image = dest.Read();
  EXPECT_EQ(image.ColorAt(0, 0), RGB(255, 255, 255));    // rounded
  EXPECT_EQ(image.ColorAt(1, 38), RGB(255, 255, 255));   // rounded
  EXPECT_EQ(image.ColorAt(38, 1), RGB(0, 0, 0));         // square
  EXPECT_EQ(image.ColorAt(38, 38), RGB(0, 0, 0));        // square
  EXPECT_EQ(GetAllCornersMask(), 15);
}

TEST(Star, DrawnInsideItsRectangleInItsColour) {
  CControlBase parent(nullptr, nullptr, 1, CRect(0, 0, 100, 100));
  auto* star = new CDuiStar(nullptr, &parent);
  parent.AddControl(star);
  // The return codes differ by attribute: color and radius give 0, pos gives 1, and an unknown
  // name gives E_FAIL. Text that is not a number is accepted as radius 0.
  EXPECT_EQ(star->SetAttribute(u"color", u"00FF00", TRUE), 0);
  EXPECT_EQ(star->SetAttribute(u"pos", u"20,20,60,80", TRUE), 1);
  EXPECT_EQ(star->SetAttribute(u"radius", u"x", TRUE), 0);
  EXPECT_EQ(star->GetRadius(), 0);
  EXPECT_EQ(star->SetAttribute(u"points", u"5", TRUE), E_FAIL);
  EXPECT_TRUE(star->MatchClassName(u"star"));
  EXPECT_TRUE(star->MatchClassName(u"control"));
  // Class names are case-sensitive, and the base name "control" matches too.
  EXPECT_FALSE(star->MatchClassName(u"Star"));

  Surface dest(100, 100, RGB(255, 255, 255));
  star->Draw(dest.dc, CRect(0, 0, 100, 100));
  t::PixelImage image = dest.Read();
  int outside = 0, inside = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      if (image.ColorAt(x, y) == RGB(255, 255, 255)) continue;
      // PtInRect leaves out the right and bottom edges, so a pixel at x = 60 or y = 80 counts as
      // outside. Blended edge pixels count as drawn, since anything not pure white does.
      if (CRect(20, 20, 60, 80).PtInRect(CPoint(x, y))) ++inside; else ++outside;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 200);
  EXPECT_EQ(image.ColorAt(40, 50), RGB(0, 255, 0));      // centre
  // This lies 19 pixels above the centre at (40, 50), so the star has to reach almost half the
  // 40-pixel width of its rectangle.
  EXPECT_EQ(image.ColorAt(40, 31), RGB(0, 255, 0));      // the top point, straight up
  EXPECT_EQ(image.ColorAt(21, 31), RGB(255, 255, 255));  // between points
  // An empty rectangle draws nothing.
  star->SetRect(CRect(10, 10, 10, 10));
  // The call only has to return; the pixels are not read again.
  star->Draw(dest.dc, CRect(0, 0, 100, 100));
}

}  // namespace
