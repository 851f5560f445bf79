// DrawEdge: the sunken and raised 3-D borders in the system colours, pixel by
// pixel, with BF_ADJUST and BF_MIDDLE.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/gdi.h"
#include "platform/user/sys_colors.h"

namespace {

constexpr COLORREF kBack = RGB(10, 20, 30);

// A 6 x 5 memory bitmap filled with kBack; its pixels as a map of letters.
class EdgeCanvas {
 public:
  EdgeCanvas() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = -kHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(kBack);
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~EdgeCanvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // One letter per pixel: S shadow, H highlight, D dark shadow, L light,
  // F face, . background, ? anything else; rows separated by '|'.
  std::string Map() const {
    std::string map;
    for (int y = 0; y < kHeight; ++y) {
      if (y) map += '|';
      for (int x = 0; x < kWidth; ++x) map += Letter(GetPixel(dc, x, y));
    }
    return map;
  }

  static constexpr int kWidth = 6;
  static constexpr int kHeight = 5;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;

 private:
  static char Letter(COLORREF c) {
    if (c == kBack) return '.';
    if (c == GetSysColor(COLOR_3DSHADOW)) return 'S';
    if (c == GetSysColor(COLOR_3DHIGHLIGHT)) return 'H';
    if (c == GetSysColor(COLOR_3DDKSHADOW)) return 'D';
    if (c == GetSysColor(COLOR_3DLIGHT)) return 'L';
    if (c == GetSysColor(COLOR_3DFACE)) return 'F';
    return '?';
  }
};

TEST(DrawEdge, DrawsTwoBordersOnTheSidesAskedFor) {
  // The system colours must differ for the map to tell them apart.
  ASSERT_NE(GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DDKSHADOW));
  ASSERT_NE(GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DLIGHT));
  struct Case {
    const char* what;
    UINT edge;
    UINT flags;
    std::string map;
  } cases[] = {
      {"sunken, all sides", EDGE_SUNKEN, BF_RECT, "SSSSSH|SDDDLH|SD..LH|SLLLLH|HHHHHH"},
      {"raised, all sides", EDGE_RAISED, BF_RECT, "LLLLLD|LHHHSD|LH..SD|LSSSSD|DDDDDD"},
      {"sunken, top and left", EDGE_SUNKEN, BF_TOPLEFT, "SSSSS.|SDDDD.|SD....|SD....|......"},
      {"sunken with the middle", EDGE_SUNKEN, BF_RECT | BF_MIDDLE, "SSSSSH|SDDDLH|SDFFLH|SLLLLH|HHHHHH"},
      {"outer border only", BDR_SUNKENOUTER, BF_RECT, "SSSSSH|S....H|S....H|S....H|HHHHHH"},
  };
  for (const Case& c : cases) {
    EdgeCanvas canvas;
    RECT rect{0, 0, EdgeCanvas::kWidth, EdgeCanvas::kHeight};
    ASSERT_TRUE(DrawEdge(canvas.dc, &rect, c.edge, c.flags)) << c.what;
    EXPECT_EQ(canvas.Map(), c.map) << c.what;
    EXPECT_EQ(rect.left, 0) << c.what << ": without BF_ADJUST the rectangle stays";
  }
}

TEST(DrawEdge, AdjustShrinksTheRectangleByTheBordersDrawn) {
  EdgeCanvas canvas;
  RECT rect{0, 0, 6, 5};
  ASSERT_TRUE(DrawEdge(canvas.dc, &rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
  EXPECT_EQ(rect.left, 2);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right, 4);
  EXPECT_EQ(rect.bottom, 3);
  RECT left{0, 0, 6, 5};
  ASSERT_TRUE(DrawEdge(canvas.dc, &left, BDR_RAISEDINNER, BF_LEFT | BF_ADJUST));
  EXPECT_EQ(left.left, 1);
  EXPECT_EQ(left.right, 6);
  EXPECT_FALSE(DrawEdge(nullptr, &left, EDGE_SUNKEN, BF_RECT));
  EXPECT_FALSE(DrawEdge(canvas.dc, nullptr, EDGE_SUNKEN, BF_RECT));
}

}  // namespace
