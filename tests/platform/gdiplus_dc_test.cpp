// GDI+ over GDI: drawing into memory DCs, and bitmaps and icons crossing
// between the two.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"

using namespace Gdiplus;

namespace {

// A memory DC with a 32 bpp top-down DIB section whose pixels the test reads.
class DibCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kW;
    // The negative height makes the DIB top-down: row 0 comes first in memory, so At can index
    // without flipping y.
    info.bmiHeader.biHeight = -kH;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    void* bits = nullptr;
    dib_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib_, nullptr);
    bits_ = static_cast<std::uint32_t*>(bits);
    old_ = SelectObject(dc_, dib_);
  }
  void TearDown() override {
    // A bitmap can't be deleted properly while it is selected into a DC, so the original goes back
    // before dib_ and then dc_ are released.
    SelectObject(dc_, old_);
    DeleteObject(dib_);
    DeleteDC(dc_);
  }
  // Rows of 32 bpp pixels need no padding, so the stride is exactly kW: At(2, 3) reads bits_[3 *
  // 16 + 2], element 50. Coordinates are device pixels, untouched by the viewport origin, and
  // there is no range check.
  std::uint32_t At(int x, int y) const { return bits_[y * kW + x]; }

  static constexpr int kW = 16;
  static constexpr int kH = 12;
  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

TEST_F(DibCanvas, FillLandsOnTheDcPixels) {
  {
    Graphics g(dc_);
    ASSERT_EQ(g.GetLastStatus(), Ok);
    SolidBrush red{Color(0xFFFF0000)};
    ASSERT_EQ(g.FillRectangle(&red, 2, 3, 4, 5), Ok);
  }
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // The far edges are exclusive: 2 + 4 = 6 and 3 + 5 = 8. Pixels outside keep the zero that a
      // new DIB section starts with.
      const bool in = x >= 2 && x < 6 && y >= 3 && y < 8;
      EXPECT_EQ(At(x, y), in ? 0xFFFF0000u : 0u) << x << "," << y;
    }
  }
}

TEST_F(DibCanvas, ViewportOriginAndGdiClipAreHonoured) {
  // Logical (0, 0) becomes device (5, 4). The 6x2 fill below would therefore cover columns 5..10
  // and rows 4..5, and the GDI clip cuts it off before column 8.
  SetViewportOrgEx(dc_, 5, 4, nullptr);
  IntersectClipRect(dc_, 0, 0, 3, 100);  // logical: device columns 5..7
  Graphics g(dc_);
  SolidBrush blue{Color(0xFF0000FF)};
  ASSERT_EQ(g.FillRectangle(&blue, 0, 0, 6, 2), Ok);
  EXPECT_EQ(At(5, 4), 0xFF0000FFu);
  EXPECT_EQ(At(7, 5), 0xFF0000FFu);
  EXPECT_EQ(At(8, 4), 0u);  // GDI clip
  EXPECT_EQ(At(4, 4), 0u);
  EXPECT_EQ(At(5, 6), 0u);
  // GDI+ clipping adds to the DC's clip.
  g.SetClip(Rect(0, 1, 10, 10));
  SolidBrush red{Color(0xFFFF0000)};
  g.FillRectangle(&red, 0, 0, 6, 2);
  // Device row 4 is logical y 0, above the GDI+ clip that starts at y 1, so the earlier blue
  // survives. Row 5 is logical y 1 and turns red.
  EXPECT_EQ(At(6, 4), 0xFF0000FFu);
  EXPECT_EQ(At(6, 5), 0xFFFF0000u);
}

TEST_F(DibCanvas, GdiAndGdiplusDrawOnTheSamePixels) {
  RECT r{0, 0, kW, kH};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc_, &r, green);
  DeleteObject(green);
  Graphics g(dc_);
  Pen pen(Color(0xFFFF0000), 1);
  g.DrawLine(&pen, 0, 2, 10, 2);
  // GetPixel returns a COLORREF, which has no alpha, so the comparison uses RGB() and does not
  // depend on what the GDI fill left in the fourth byte.
  EXPECT_EQ(GetPixel(dc_, 3, 2), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc_, 3, 3), RGB(0, 255, 0));
}

TEST_F(DibCanvas, FontFromGdiFontMatchesThePixelFont) {
  // A negative height asks for the em height rather than the cell height, which is why GetSize can
  // be compared with exactly 16.
  HFONT hfont = CreateFontW(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, u"Arial");
  ASSERT_NE(hfont, nullptr);
  Font fromGdi(dc_, hfont);
  ASSERT_EQ(fromGdi.GetLastStatus(), Ok);
  EXPECT_EQ(fromGdi.GetStyle() & FontStyleBold, FontStyleBold);
  EXPECT_EQ(fromGdi.GetUnit(), UnitPixel);
  EXPECT_FLOAT_EQ(fromGdi.GetSize(), 16);
  HGDIOBJ old = SelectObject(dc_, hfont);
  // With a null HFONT the font comes from whatever is selected in the DC, so hfont has to be
  // selected first. The cast picks the HFONT constructor.
  Font selected(dc_, static_cast<HFONT>(nullptr));
  EXPECT_EQ(selected.GetLastStatus(), Ok);
  EXPECT_FLOAT_EQ(selected.GetSize(), 16);
  // The font is deselected before it is deleted, for the same reason as the bitmap in TearDown.
  SelectObject(dc_, old);
  DeleteObject(hfont);
  Font bad(dc_, reinterpret_cast<HFONT>(0x999));
  EXPECT_NE(bad.GetLastStatus(), Ok);
}

TEST(GdiplusDc, BadDcFailsWithoutDrawing) {
  Graphics g(reinterpret_cast<HDC>(0x1234));
  // A constructor can't return an error, so the failure is held in the object's status and later
  // drawing calls must fail too.
  EXPECT_NE(g.GetLastStatus(), Ok);
  SolidBrush red{Color(0xFFFF0000)};
  EXPECT_NE(g.FillRectangle(&red, 0, 0, 1, 1), Ok);
}

TEST(GdiplusHbitmap, RoundTripThroughGdiBitmaps) {
  Bitmap source(3, 2);
  source.SetPixel(0, 0, Color(0xFFFF0000));
  source.SetPixel(2, 1, Color(0x80000000 | 0x0000FF));  // half-transparent blue
  HBITMAP hbm = nullptr;
  // An HBITMAP made this way is flattened against the given background, so white shows through
  // wherever the source is not opaque.
  ASSERT_EQ(source.GetHBITMAP(Color(0xFFFFFFFF), &hbm), Ok);
  ASSERT_NE(hbm, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(hbm, sizeof(info), &info), static_cast<int>(sizeof(info)));
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);

  // FromHBITMAP allocates a new Bitmap that the caller deletes. The HBITMAP stays a separate GDI
  // object with its own DeleteObject.
  Bitmap* back = Bitmap::FromHBITMAP(hbm, nullptr);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetLastStatus(), Ok);
  Color c;
  back->GetPixel(0, 0, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
  back->GetPixel(1, 0, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFFFFFFu);  // transparent over the white background
  back->GetPixel(2, 1, &c);
  EXPECT_EQ(c.GetA(), 255);
  // Alpha 0x80 is 128, so white contributes 255 * 127 / 255 = 127 to red, while blue is 255 in
  // both layers and stays there.
  EXPECT_NEAR(c.GetR(), 127, 2);  // blended with white
  EXPECT_EQ(c.GetB(), 255);
  EXPECT_EQ(back->GetPixelFormat(), PixelFormat32bppRGB);
  delete back;
  DeleteObject(hbm);

  Bitmap* none = Bitmap::FromHBITMAP(reinterpret_cast<HBITMAP>(0x4321), nullptr);
  // A bad handle is still expected to yield an object, with the error in its status and a width of
  // 0, so it has to be deleted as well.
  EXPECT_NE(none->GetLastStatus(), Ok);
  EXPECT_EQ(none->GetWidth(), 0u);
  delete none;
}

TEST(GdiplusHicon, IconKeepsAlphaBothWays) {
  Bitmap source(4, 4);
  // The temporary Graphics is destroyed at the end of this statement, before SetPixel writes to
  // the bitmap directly.
  Graphics(&source).Clear(Color(0x00000000));
  source.SetPixel(1, 1, Color(0xFF00FF00));
  HICON icon = nullptr;
  ASSERT_EQ(source.GetHICON(&icon), Ok);
  ASSERT_NE(icon, nullptr);
  Bitmap back(icon);
  ASSERT_EQ(back.GetLastStatus(), Ok);
  Color c;
  back.GetPixel(1, 1, &c);
  EXPECT_EQ(c.GetValue(), 0xFF00FF00u);
  back.GetPixel(0, 0, &c);
  EXPECT_EQ(c.GetA(), 0);
  DestroyIcon(icon);
}

TEST(GdiplusRegionGdi, RegionsCrossBothWays) {
  HRGN rgn = CreateRectRgn(2, 2, 6, 6);
  HRGN other = CreateRectRgn(8, 2, 10, 4);
  // The result is two separate rectangles, columns 2..5 and 8..9. Column 7 lies in the gap, so the
  // checks there would fail if only the bounding box were carried across.
  CombineRgn(rgn, rgn, other, RGN_OR);
  DeleteObject(other);
  Region region(rgn);
  EXPECT_TRUE(region.IsVisible(3, 3));
  EXPECT_TRUE(region.IsVisible(9, 3));
  EXPECT_FALSE(region.IsVisible(7, 3));
  Bitmap canvas(12, 8);
  Graphics g(&canvas);
  g.SetClip(rgn, CombineModeReplace);
  SolidBrush red{Color(0xFFFF0000)};
  g.FillRectangle(&red, 0, 0, 12, 8);
  Color c;
  canvas.GetPixel(9, 3, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
  canvas.GetPixel(7, 3, &c);
  EXPECT_EQ(c.GetValue(), 0u);
  DeleteObject(rgn);

  GraphicsPath path;
  path.AddEllipse(0, 0, 20, 10);
  Region fromPath(&path);
  // The returned HRGN belongs to the caller, hence the DeleteObject at the end.
  HRGN back = fromPath.GetHRGN(&g);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(PtInRegion(back, 10, 5));
  // The corner of the bounding box is outside the ellipse, so this tells a real outline from a
  // plain rectangle.
  EXPECT_FALSE(PtInRegion(back, 0, 0));
  RECT box;
  GetRgnBox(back, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 20);
  DeleteObject(back);
}

}  // namespace
