// GDI drawing into memory DCs, checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/geometry.h"
#include "platform/testing/pixels.h"

namespace {

// Draws with GDI calls into small memory bitmaps and compares the resulting pixels with
// hand-worked values. Most of the drawing goes through Canvas, whose DC, bitmap and pixel memory
// refer to one surface: a test draws through the DC and reads the result from the memory, so clip
// and origin settings cannot distort the check. Map turns the pixels of one colour into text, and
// MapOfRect and FrameMap build the expected text in the same layout, so a whole surface is
// compared at once and stray pixels fail too. Other tests cover object and handle lifetime, icons,
// device capabilities and MulDiv. Objects must be deselected before their final deletion.
constexpr COLORREF kBack = RGB(10, 20, 30);
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 220);

// A memory DC holding a top-down 32 bpp DIB section filled with kBack.
class Canvas {
 public:
  // The negative biHeight asks for a top-down section, so memory row 0 is the top row; a positive
  // one stores the bottom row first. The pixel memory behind bits belongs to the bitmap and goes
  // away with it. The DC's original bitmap is kept in old for the destructor.
  Canvas(int w, int h, bool bottomUp = false) : width(w), height(h), bottomUp(bottomUp) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = bottomUp ? h : -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    Fill(kBack);
  }
  // The order matters: DeleteObject refuses a bitmap that is still selected, so the original one
  // goes back into the DC first.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // Draws through the DC, so the current clip and origins apply. With a viewport origin of (2, 2),
  // for example, the two left columns and two top rows are not touched. The selected pen and brush
  // play no part.
  void Fill(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{0, 0, width, height};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  // Straight from the bits: GetPixel would answer CLR_INVALID outside the clip.
  COLORREF At(int x, int y) const {
    // Pixels are stored as 0xAARRGGBB while a COLORREF keeps red in the low byte, so the channels
    // are taken apart and repacked. The alpha is dropped: 0xFFC80000 reads as RGB(200, 0, 0). Use
    // Raw where alpha matters.
    std::uint32_t p = Raw(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  std::uint32_t Raw(int x, int y) const {
    // In a bottom-up canvas of height 2, y = 0 gives memory row 1. Rows of 32 bpp pixels need no
    // padding, so width is also the stride. The coordinates are not range-checked.
    int row = bottomUp ? height - 1 - y : y;
    return bits[static_cast<size_t>(row) * width + x];
  }
  // The set of pixels of colour c, as a string map for readable failures.
  std::string Map(COLORREF c) const {
    // One character per pixel and a newline after each row, so a canvas of width w has w + 1
    // characters per row. MapOfRect and FrameMap must keep this layout or the comparisons lose
    // their meaning.
    std::string s;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) s += At(x, y) == c ? '#' : '.';
      s += '\n';
    }
    return s;
  }
  std::string MapOfRect(RECT r) const {
    std::string s;
    for (int y = 0; y < height; ++y) {
      // Right and bottom are exclusive. An empty rectangle gives only dots, and parts of r outside
      // the canvas simply do not appear.
      for (int x = 0; x < width; ++x) s += (x >= r.left && x < r.right && y >= r.top && y < r.bottom) ? '#' : '.';
      s += '\n';
    }
    return s;
  }

  int width, height;
  bool bottomUp;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  std::uint32_t* bits = nullptr;
};

// Marks the one-pixel border lying just inside r. For {1, 1, 8, 6} that is columns 1 and 7 and
// rows 1 and 5, because right and bottom are exclusive.
std::string FrameMap(int w, int h, RECT r) {
  std::string s;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      bool edge = in && (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1);
      s += edge ? '#' : '.';
    }
    s += '\n';
  }
  return s;
}

TEST(GdiFill, FillRectCoversExactlyTheRectangleWithoutRightAndBottomEdges) {
  struct Case {
    RECT rect;
    RECT expected;
  };
  const Case cases[] = {
      {{2, 3, 7, 9}, {2, 3, 7, 9}},
      {{0, 0, 1, 1}, {0, 0, 1, 1}},
      {{5, 5, 5, 9}, {0, 0, 0, 0}},      // empty
      {{-3, -3, 2, 2}, {0, 0, 2, 2}},    // clipped at the bitmap
      {{10, 10, 40, 40}, {10, 10, 12, 12}},
  };
  for (const auto& c : cases) {
    // A new canvas per case keeps red pixels of an earlier case out of the map.
    Canvas canvas(12, 12);
    HBRUSH brush = CreateSolidBrush(kRed);
    EXPECT_TRUE(FillRect(canvas.dc, &c.rect, brush));
    DeleteObject(brush);
    EXPECT_EQ(canvas.Map(kRed), canvas.MapOfRect(c.expected)) << c.rect.left << "," << c.rect.top;
  }
}

TEST(GdiFill, FillsWriteOpaquePixelsAndLeaveOthersAlone) {
  Canvas canvas(4, 1);
  // 16 bytes are the four pixels of the 4x1 canvas. Starting from alpha 0 makes visible whether a
  // fill sets the alpha itself.
  std::memset(canvas.bits, 0, 16);  // transparent black
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  RECT r{1, 0, 3, 1};
  FillRect(canvas.dc, &r, brush);
  DeleteObject(brush);
  EXPECT_EQ(canvas.Raw(0, 0), 0u);
  // The fill has to write alpha 0xFF, and RGB(1, 2, 3) ends up with red in bits 16 to 23, the
  // reverse of its COLORREF order.
  EXPECT_EQ(canvas.Raw(1, 0), 0xFF010203u);
  EXPECT_EQ(canvas.Raw(2, 0), 0xFF010203u);
  EXPECT_EQ(canvas.Raw(3, 0), 0u);
}

TEST(GdiFill, FrameRectAndRectangleDrawOnTheOutermostPixels) {
  Canvas canvas(10, 8);
  HBRUSH brush = CreateSolidBrush(kRed);
  RECT r{1, 1, 8, 6};
  FrameRect(canvas.dc, &r, brush);
  DeleteObject(brush);
  EXPECT_EQ(canvas.Map(kRed), FrameMap(10, 8, r));

  Canvas rect(10, 8);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH fill = CreateSolidBrush(kBlue);
  HGDIOBJ oldPen = SelectObject(rect.dc, pen);
  HGDIOBJ oldBrush = SelectObject(rect.dc, fill);
  EXPECT_TRUE(Rectangle(rect.dc, 1, 1, 8, 6));
  EXPECT_EQ(rect.Map(kRed), FrameMap(10, 8, r));
  // The one-pixel pen takes columns 1 and 7 and rows 1 and 5 of the 1, 1, 8, 6 rectangle, which
  // leaves {2, 2, 7, 5} to the brush.
  EXPECT_EQ(rect.Map(kBlue), rect.MapOfRect(RECT{2, 2, 7, 5}));
  // Without a pen the filled area loses its last column and row.
  SelectObject(rect.dc, GetStockObject(NULL_PEN));
  // Clears the earlier drawing, whose blue interior would otherwise still be in the map.
  rect.Fill(kBack);
  Rectangle(rect.dc, 1, 1, 8, 6);
  EXPECT_EQ(rect.Map(kBlue), rect.MapOfRect(RECT{1, 1, 7, 5}));
  // Pen and brush leave the DC before they are deleted, since deleting a selected one is only
  // deferred.
  SelectObject(rect.dc, oldPen);
  SelectObject(rect.dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(fill);
}

TEST(GdiFill, LinesLeaveOutTheirLastPixel) {
  struct Case {
    POINT from, to;
    std::vector<POINT> expected;
  };
  // The expected points include the start and leave out the end. On the steep line from (1, 0) to
  // (3, 5), y advances by one per pixel and x is 1 + 2y/5 rounded: 1, 1.4, 1.8, 2.2, 2.6 give 1,
  // 1, 2, 2, 3. A line of no length draws nothing and still succeeds.
  const Case cases[] = {
      {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{2, 4}, {2, 1}, {{2, 4}, {2, 3}, {2, 2}}},
      {{4, 0}, {4, 5}, {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}}},
      {{1, 0}, {3, 5}, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {3, 4}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
      {{3, 3}, {3, 3}, {}},
  };
  for (const auto& c : cases) {
    Canvas canvas(6, 6);
    // Width 0 asks for a pen one pixel wide whatever the mapping.
    HPEN pen = CreatePen(PS_SOLID, 0, kRed);
    HGDIOBJ old = SelectObject(canvas.dc, pen);
    MoveToEx(canvas.dc, c.from.x, c.from.y, nullptr);
    EXPECT_TRUE(LineTo(canvas.dc, c.to.x, c.to.y));
    POINT cp;
    // The current position moves to the end point although that pixel is not drawn, so a following
    // LineTo would start there and fill it in.
    GetCurrentPositionEx(canvas.dc, &cp);
    EXPECT_EQ(cp.x, c.to.x);
    EXPECT_EQ(cp.y, c.to.y);
    // Built in Map's layout: six rows of six pixels plus a newline, so pixel (x, y) is at index y
    // * 7 + x.
    std::string expected(6 * 7, '.');
    for (int y = 0; y < 6; ++y) expected[y * 7 + 6] = '\n';
    for (auto p : c.expected) expected[p.y * 7 + p.x] = '#';
    EXPECT_EQ(canvas.Map(kRed), expected);
    SelectObject(canvas.dc, old);
    DeleteObject(pen);
  }
}

TEST(GdiFill, GradientFillRunsFromTheFirstToTheSecondColour) {
  Canvas canvas(256, 2);
  // Vertex colours are 16 bits per channel with the 8-bit value in the high byte, so 0xFF00 stands
  // for 255 and 0x8000 for 128. The second vertex lies at the exclusive corner (256, 2), so its
  // full colour is never reached.
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {256, 2, 0xFF00, 0x8000, 0, 0}};
  GRADIENT_RECT g{0, 1};
  ASSERT_TRUE(GradientFill(canvas.dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));
  // Halfway across, red is 255 * 128 / 256 = 127.5, cut to 127, and green is 128 * 128 / 256 = 64.
  // In the last column red is 255 * 255 / 256, cut to 254.
  EXPECT_EQ(canvas.At(128, 1), RGB(127, 64, 0));
  EXPECT_EQ(canvas.At(255, 0), RGB(254, 127, 0));
  // The vertices carry alpha 0, yet the pixels written must be opaque.
  EXPECT_EQ(canvas.Raw(100, 0) >> 24, 0xFFu);
}

// ---------------------------------------------------------------------------
TEST(GdiBlit, BitBltCopiesAndReadsBackWhatWasDrawn) {
  Canvas src(8, 8), dst(8, 8), back(8, 8);
  src.Fill(kBlue);
  SetPixel(src.dc, 0, 0, kRed);
  SetPixel(src.dc, 3, 2, kRed);
  // The copy covers columns 2 to 5 and rows 1 to 3 of the destination. The red source pixel (3, 2)
  // lands at (2 + 3, 1 + 2) = (5, 3).
  ASSERT_TRUE(BitBlt(dst.dc, 2, 1, 4, 3, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(dst.At(2, 1), kRed);
  EXPECT_EQ(dst.At(5, 3), kRed);
  EXPECT_EQ(dst.At(4, 2), kBlue);
  EXPECT_EQ(dst.At(6, 1), kBack);  // right edge excluded
  EXPECT_EQ(dst.At(2, 4), kBack);
  // Read back from the destination.
  ASSERT_TRUE(BitBlt(back.dc, 0, 0, 8, 8, dst.dc, 0, 0, SRCCOPY));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(back.Raw(x, y), dst.Raw(x, y)) << x << "," << y;
}

TEST(GdiBlit, OverlappingCopyWithinOneBitmapScrolls) {
  Canvas c(6, 1);
  for (int x = 0; x < 6; ++x) SetPixel(c.dc, x, 0, RGB(x * 10, 0, 0));
  // Source and destination overlap by four pixels. Copying from left to right in place would
  // spread pixel 0 over the whole row; the result must be as if the source had been read first: 0,
  // 0, 10, 20, 30, 40.
  ASSERT_TRUE(BitBlt(c.dc, 1, 0, 5, 1, c.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(c.At(0, 0), RGB(0, 0, 0));
  for (int x = 1; x < 6; ++x) EXPECT_EQ(c.At(x, 0), RGB((x - 1) * 10, 0, 0));
}

TEST(GdiBlit, RasterOperationsCombineSourceDestinationAndBrush) {
  // The operations work bit by bit, so computing them on COLORREFs gives the right channels in
  // spite of the different byte order in memory. SRCAND, for example, gives RGB(0x30, 0x03, 0x55).
  // The 0xFFFFFF masks matter after a complement, which also sets the top byte that At leaves at
  // zero.
  const COLORREF s = RGB(0xF0, 0x0F, 0x55), d = RGB(0x3C, 0xC3, 0xFF), p = RGB(0x11, 0x22, 0x33);
  struct Case {
    DWORD rop;
    COLORREF expected;
  };
  const Case cases[] = {
      {SRCCOPY, s},
      {SRCAND, s & d},
      {SRCPAINT, s | d},
      {SRCINVERT, (s ^ d) & 0xFFFFFF},
      {NOTSRCCOPY, ~s & 0xFFFFFF},
      {DSTINVERT, ~d & 0xFFFFFF},
      {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},
      {PATCOPY, p},
      {PATINVERT, (p ^ d) & 0xFFFFFF},
      {MERGECOPY, p & s},
  };
  for (const auto& c : cases) {
    Canvas src(2, 2), dst(2, 2);
    src.Fill(s);
    dst.Fill(d);
    HBRUSH brush = CreateSolidBrush(p);
    // The pattern operations take their brush from the destination DC, so it must be selected
    // there and not in the source.
    HGDIOBJ old = SelectObject(dst.dc, brush);
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, c.rop)) << std::hex << c.rop;
    EXPECT_EQ(dst.At(0, 0), c.expected) << std::hex << c.rop;
    // The blit is one pixel in size, so the opposite corner must keep the old colour even for
    // operations that ignore the source.
    EXPECT_EQ(dst.At(1, 1), d) << std::hex << c.rop;
    SelectObject(dst.dc, old);
    DeleteObject(brush);
  }
}

TEST(GdiBlit, StretchBltScalesAndMirrors) {
  Canvas src(2, 2), dst(4, 4);
  SetPixel(src.dc, 0, 0, RGB(1, 0, 0));
  SetPixel(src.dc, 1, 0, RGB(2, 0, 0));
  SetPixel(src.dc, 0, 1, RGB(3, 0, 0));
  SetPixel(src.dc, 1, 1, RGB(4, 0, 0));
  // In this mode source pixels are repeated without blending, so exact colours can be expected:
  // destination (3, 2) takes source (1, 1), which is 1 + 1 + 2 = 4.
  SetStretchBltMode(dst.dc, COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.At(x, y), RGB(1 + x / 2 + 2 * (y / 2), 0, 0)) << x << "," << y;
  // A negative destination width mirrors left and right.
  ASSERT_TRUE(StretchBlt(dst.dc, 3, 0, -4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
  // The columns run leftwards from x = 3, so source column 0 shows at the right edge and source
  // column 1 at the left.
  EXPECT_EQ(dst.At(0, 0), RGB(2, 0, 0));
  EXPECT_EQ(dst.At(3, 1), RGB(1, 0, 0));
}

TEST(GdiBlit, AlphaBlendWithConstantAlpha) {
  struct Case {
    BYTE alpha;
    COLORREF src, dst, expected;
  };
  // Each channel is (src * alpha + dst * (255 - alpha)) / 255. For alpha 64 that is (200 * 64 +
  // 100 * 191) / 255, about 125.
  const Case cases[] = {
      {255, RGB(200, 100, 0), RGB(0, 0, 0), RGB(200, 100, 0)},
      {0, RGB(200, 100, 0), RGB(10, 20, 30), RGB(10, 20, 30)},
      {128, RGB(255, 0, 0), RGB(0, 0, 255), RGB(128, 0, 127)},
      {64, RGB(200, 200, 200), RGB(100, 100, 100), RGB(125, 125, 125)},
  };
  for (const auto& c : cases) {
    Canvas src(3, 3), dst(3, 3);
    src.Fill(c.src);
    dst.Fill(c.dst);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, c.alpha, 0};
    // Only the centre pixel is blended, which lets the check of (0, 0) catch a blend that spills
    // over.
    ASSERT_TRUE(AlphaBlend(dst.dc, 1, 1, 1, 1, src.dc, 0, 0, 1, 1, bf));
    COLORREF got = dst.At(1, 1);
    // The tolerance of 1 leaves the blend free to round or to cut off its division by 255.
    EXPECT_NEAR(GetRValue(got), GetRValue(c.expected), 1) << int(c.alpha);
    EXPECT_NEAR(GetGValue(got), GetGValue(c.expected), 1) << int(c.alpha);
    EXPECT_NEAR(GetBValue(got), GetBValue(c.expected), 1) << int(c.alpha);
    EXPECT_EQ(dst.At(0, 0), c.dst);
  }
}

TEST(GdiBlit, AlphaBlendWithPerPixelAlphaOnPremultipliedSource) {
  struct Case {
    std::uint32_t src;  // premultiplied ARGB
    BYTE constant;
    std::uint32_t dst;
    std::uint32_t expected;
  };
  // The colour is already multiplied by its alpha, so the result is src + dst * (255 - srcAlpha) /
  // 255 in all four channels. Red 0x80 over white gives 0x80 + 0x7F = 0xFF, while green and blue
  // give 0x7F. A constant of 128 first scales the whole source, alpha included, so opaque green
  // becomes 0x80008000 before it is blended.
  const Case cases[] = {
      {0x80800000u, 255, 0xFFFFFFFFu, 0xFFFF7F7Fu},  // half-transparent red over white
      {0x00000000u, 255, 0xFF102030u, 0xFF102030u},  // fully transparent
      {0xFF00FF00u, 255, 0xFF102030u, 0xFF00FF00u},  // opaque
      {0xFF00FF00u, 128, 0xFF000000u, 0xFF008000u},  // opaque source at half strength
      {0x80800000u, 255, 0x00000000u, 0x80800000u},  // onto transparent keeps alpha
  };
  for (const auto& c : cases) {
    Canvas src(1, 1), dst(1, 1);
    // The pixels go straight into memory because a COLORREF has no room for alpha, and fills write
    // opaque pixels.
    src.bits[0] = c.src;
    dst.bits[0] = c.dst;
    BLENDFUNCTION bf{AC_SRC_OVER, 0, c.constant, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bf));
    for (int shift = 0; shift < 32; shift += 8)
      EXPECT_NEAR(static_cast<int>((dst.Raw(0, 0) >> shift) & 0xFF), static_cast<int>((c.expected >> shift) & 0xFF), 1)
          << std::hex << c.src << " shift " << std::dec << shift;
  }
}

TEST(GdiBlit, AlphaBlendRejectsSourceOutsideTheBitmapAndNegativeSizes) {
  Canvas src(4, 4), dst(4, 4);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, 0};
  // Cleared first, so that the error code checked below can only come from the failing call.
  SetLastError(0);
  // A 4x4 source rectangle starting at (1, 1) ends at 5 in a bitmap of size 4. AlphaBlend refuses
  // it as a whole, whereas BitBlt copies the part that exists.
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 4, 4, src.dc, 1, 1, 4, 4, bf));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -1, 4, src.dc, 0, 0, 1, 4, bf));
  // AC_SRC_OVER, whose value is 0, is the only blend operation accepted.
  bf.BlendOp = 1;
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bf));
}

TEST(GdiBlit, TransparentBltSkipsTheKeyColour) {
  Canvas src(2, 1), dst(2, 1);
  SetPixel(src.dc, 0, 0, RGB(255, 0, 255));
  SetPixel(src.dc, 1, 0, kRed);
  ASSERT_TRUE(TransparentBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
  EXPECT_EQ(dst.At(0, 0), kBack);
  EXPECT_EQ(dst.At(1, 0), kRed);
}

// ---------------------------------------------------------------------------
TEST(GdiCoordinates, ViewportAndWindowOriginsMoveDrawing) {
  struct Case {
    POINT viewport, window;
    RECT expected;
  };
  // A logical point maps to point - window + viewport. In the last case the corner (1, 1) becomes
  // (1 - 2 + 5, 1 - 1 + 5) = (4, 5).
  const Case cases[] = {
      {{0, 0}, {0, 0}, {1, 1, 3, 3}},
      {{4, 2}, {0, 0}, {5, 3, 7, 5}},
      {{0, 0}, {1, 1}, {0, 0, 2, 2}},
      {{5, 5}, {2, 1}, {4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    Canvas canvas(10, 10);
    SetViewportOrgEx(canvas.dc, c.viewport.x, c.viewport.y, nullptr);
    SetWindowOrgEx(canvas.dc, c.window.x, c.window.y, nullptr);
    HBRUSH brush = CreateSolidBrush(kRed);
    RECT r{1, 1, 3, 3};
    FillRect(canvas.dc, &r, brush);
    DeleteObject(brush);
    SetViewportOrgEx(canvas.dc, 0, 0, nullptr);
    SetWindowOrgEx(canvas.dc, 0, 0, nullptr);
    EXPECT_EQ(canvas.Map(kRed), canvas.MapOfRect(c.expected)) << c.viewport.x << "," << c.window.x;
  }
}

TEST(GdiCoordinates, OffsetViewportAccumulatesAndBlitsHonourIt) {
  Canvas src(4, 4), dst(10, 10);
  src.Fill(kRed);
  POINT old;
  OffsetViewportOrgEx(dst.dc, 2, 3, &old);
  // The call returns the origin from before its own move, so old holds (2, 3) from the first call
  // while the origin is now (3, 4).
  OffsetViewportOrgEx(dst.dc, 1, 1, &old);
  EXPECT_EQ(old.x, 2);
  EXPECT_EQ(old.y, 3);
  BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, SRCCOPY);
  SetViewportOrgEx(dst.dc, 0, 0, nullptr);
  EXPECT_EQ(dst.Map(kRed), dst.MapOfRect(RECT{3, 4, 5, 6}));
}

// ---------------------------------------------------------------------------
TEST(GdiClip, ClipRectanglesAndRegionsLimitDrawing) {
  HBRUSH brush = CreateSolidBrush(kRed);
  RECT all{0, 0, 10, 10};
  {
    Canvas c(10, 10);
    EXPECT_EQ(IntersectClipRect(c.dc, 2, 2, 6, 5), SIMPLEREGION);
    FillRect(c.dc, &all, brush);
    EXPECT_EQ(c.Map(kRed), c.MapOfRect(RECT{2, 2, 6, 5}));
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    RECT expected{2, 2, 6, 5};
    EXPECT_TRUE(EqualRect(&box, &expected));
  }
  {
    Canvas c(10, 10);
    // Removing the upper nine rows leaves the single rectangle of row 9, hence SIMPLEREGION; a
    // remainder made of several rectangles would be reported as complex.
    EXPECT_EQ(ExcludeClipRect(c.dc, 0, 0, 10, 9), SIMPLEREGION);
    FillRect(c.dc, &all, brush);
    EXPECT_EQ(c.Map(kRed), c.MapOfRect(RECT{0, 9, 10, 10}));
  }
  {
    // Clip regions are in device coordinates: the viewport does not move them,
    // but IntersectClipRect's logical rectangle is converted.
    Canvas c(10, 10);
    HRGN rgn = CreateRectRgn(0, 0, 3, 3);
    SetViewportOrgEx(c.dc, 2, 2, nullptr);
    EXPECT_EQ(SelectClipRgn(c.dc, rgn), SIMPLEREGION);
    DeleteObject(rgn);  // the DC keeps its own copy
    FillRect(c.dc, &all, brush);
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    // The fill covers device pixels from (2, 2) on, and the region ends before 3, so one pixel is
    // left.
    EXPECT_EQ(c.Map(kRed), c.MapOfRect(RECT{2, 2, 3, 3}));
    // A null region removes the clip. Without this the Fill below could not reach beyond the old
    // region, and the next IntersectClipRect would narrow it instead of starting afresh.
    SelectClipRgn(c.dc, nullptr);
    SetViewportOrgEx(c.dc, 2, 2, nullptr);
    // The viewport is still at (2, 2), so this clears only from there on, which is enough as the
    // one red pixel is at (2, 2).
    c.Fill(kBack);
    IntersectClipRect(c.dc, 0, 0, 3, 3);
    FillRect(c.dc, &all, brush);
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    // The logical rectangle 0, 0, 3, 3 was converted with the origin (2, 2) when the clip was set,
    // so resetting the origin afterwards does not move it.
    EXPECT_EQ(c.Map(kRed), c.MapOfRect(RECT{2, 2, 5, 5}));
  }
  {
    Canvas c(10, 10);
    HRGN ellipse = CreateEllipticRgn(0, 0, 10, 10);
    SelectClipRgn(c.dc, ellipse);
    DeleteObject(ellipse);
    FillRect(c.dc, &all, brush);
    EXPECT_EQ(c.At(5, 5), kRed);
    EXPECT_EQ(c.At(0, 0), kBack);
    EXPECT_EQ(c.At(9, 9), kBack);
  }
  DeleteObject(brush);
}

TEST(GdiClip, RestoreDcBringsBackClipOriginAndObjects) {
  Canvas c(10, 10);
  HBRUSH brush = CreateSolidBrush(kRed);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  // SaveDC returns the level of the saved state, counted from 1; 0 means failure.
  int saved = SaveDC(c.dc);
  ASSERT_GT(saved, 0);
  IntersectClipRect(c.dc, 0, 0, 1, 1);
  SetViewportOrgEx(c.dc, 3, 3, nullptr);
  SelectObject(c.dc, pen);
  SetTextColor(c.dc, kRed);
  // -1 names the most recently saved state, which is also taken off the stack.
  ASSERT_TRUE(RestoreDC(c.dc, -1));
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0));
  RECT all{0, 0, 10, 10};
  FillRect(c.dc, &all, brush);
  // A full red canvas proves clip and origin at once: the one-pixel clip or the shift by (3, 3),
  // had either stayed, would leave pixels unpainted.
  EXPECT_EQ(c.Map(kRed), c.MapOfRect(all));
  EXPECT_FALSE(RestoreDC(c.dc, -1));  // nothing saved any more
  EXPECT_TRUE(DeleteObject(pen));
  DeleteObject(brush);
}

// ---------------------------------------------------------------------------
TEST(GdiBitmaps, BottomUpDibSectionKeepsWindowsRowOrder) {
  Canvas c(3, 2, /*bottomUp=*/true);
  HBRUSH brush = CreateSolidBrush(kRed);
  RECT top{0, 0, 3, 1};
  FillRect(c.dc, &top, brush);
  DeleteObject(brush);
  // Row 0 (the top) is the last row in memory.
  EXPECT_EQ(c.bits[3] & 0xFFFFFF, 0xC80000u);
  // Index 0 starts the bottom row, which the fill left at kBack: 10, 20, 30 is 0x0A141E. The mask
  // drops the alpha.
  EXPECT_EQ(c.bits[0] & 0xFFFFFF, 0x0A141Eu);
  EXPECT_EQ(c.At(0, 0), kRed);
  // Writing the memory shows through GetPixel.
  c.bits[0] = 0xFF0000FFu;
  // Memory index 0 is pixel (0, 1) of this canvas of height 2, and the low byte of a stored pixel
  // is blue.
  EXPECT_EQ(c.At(0, 1), RGB(0, 0, 255));
}

TEST(GdiBitmaps, GetDIBitsAndGetObjectDescribeTheBitmap) {
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, 5, 3);
  ASSERT_NE(bm, nullptr);
  BITMAP info{};
  // GetObject returns the number of bytes it wrote, not a plain success flag.
  ASSERT_EQ(GetObject(bm, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 5);
  EXPECT_EQ(info.bmHeight, 3);
  EXPECT_EQ(info.bmBitsPixel, 32);
  HGDIOBJ old = SelectObject(screen, bm);
  SetPixel(screen, 4, 0, kRed);
  // The bitmap must leave the DC, as the DeleteObject at the end would refuse it otherwise.
  SelectObject(screen, old);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // With no pixel buffer and a biBitCount of 0, GetDIBits only fills in the header. The calls
  // below reuse that header and change just the sign of the height.
  ASSERT_NE(GetDIBits(screen, bm, 0, 3, nullptr, &bi, DIB_RGB_COLORS), 0);
  EXPECT_EQ(bi.bmiHeader.biWidth, 5);
  EXPECT_EQ(bi.bmiHeader.biBitCount, 32);
  std::vector<std::uint32_t> px(15);
  bi.bmiHeader.biHeight = -3;  // top-down
  ASSERT_EQ(GetDIBits(screen, bm, 0, 3, px.data(), &bi, DIB_RGB_COLORS), 3);
  EXPECT_EQ(px[4] & 0xFFFFFF, 0xC80000u);
  bi.bmiHeader.biHeight = 3;  // bottom-up: the top row comes last
  ASSERT_EQ(GetDIBits(screen, bm, 0, 3, px.data(), &bi, DIB_RGB_COLORS), 3);
  // The top row is now the third one, so pixel (4, 0) sits at 2 * 5 + 4 = 14 instead of 4.
  EXPECT_EQ(px[14] & 0xFFFFFF, 0xC80000u);
  DeleteObject(bm);
  DeleteDC(screen);
}

// Small bitmaps take their memory from the heap and window-sized ones a
// mapping of their own: either way a new bitmap is blank, takes drawing to
// its last row and column, and goes away with its handle.
TEST(GdiBitmaps, NewBitmapsOfEverySizeStartBlankAndTakeDrawingEverywhere) {
  struct Case {
    int width, height;
    bool dibSection, bottomUp;
  };
  const Case cases[] = {{5, 3, false, false}, {600, 400, false, false}, {5, 3, true, true},
                        {600, 400, true, true}, {600, 400, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << (c.dibSection ? " DIB section" : "")
                                      << (c.bottomUp ? " bottom-up" : ""));
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bm = nullptr;
    if (c.dibSection) {
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      bi.bmiHeader.biWidth = c.width;
      bi.bmiHeader.biHeight = c.bottomUp ? c.height : -c.height;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 32;
      bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    } else {
      bm = CreateCompatibleBitmap(dc, c.width, c.height);
    }
    ASSERT_NE(bm, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = c.width;
    // The read-back is top-down for every case, whatever the row order of the bitmap itself.
    bi.bmiHeader.biHeight = -c.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    // The buffer starts out non-zero, so counting zeros shows both that the bitmap is blank and
    // that GetDIBits wrote every pixel.
    std::vector<std::uint32_t> px(static_cast<size_t>(c.width) * c.height, 0xDEADBEEFu);
    ASSERT_EQ(GetDIBits(dc, bm, 0, c.height, px.data(), &bi, DIB_RGB_COLORS), c.height);
    EXPECT_EQ(std::count(px.begin(), px.end(), 0u), static_cast<std::ptrdiff_t>(px.size())) << "blank";
    // Only a DIB section hands out its memory; for a compatible bitmap bits stays null. The last
    // word in memory is the bottom right pixel of a top-down section and the top right one of a
    // bottom-up section.
    if (bits) {
      EXPECT_EQ(static_cast<std::uint32_t*>(bits)[px.size() - 1], 0u);
    }
    HBRUSH brush = CreateSolidBrush(kRed);
    RECT all{0, 0, c.width, c.height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    EXPECT_EQ(GetPixel(dc, 0, 0), kRed);
    EXPECT_EQ(GetPixel(dc, c.width - 1, c.height - 1), kRed);
    if (bits) {
      EXPECT_EQ(static_cast<std::uint32_t*>(bits)[px.size() - 1] & 0xFFFFFF, 0xC80000u);
    }
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(dc);
  }
}

TEST(GdiObjects, DeletingSelectedObjectsFollowsWindows) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(dc, 2, 2);
  HGDIOBJ oldBitmap = SelectObject(dc, bm);
  EXPECT_FALSE(DeleteObject(bm));  // a bitmap in a DC stays
  HBITMAP other = CreateCompatibleBitmap(dc, 2, 2);
  HDC dc2 = CreateCompatibleDC(nullptr);
  // The null result means the selection failed and bm stays where it was, in dc.
  EXPECT_EQ(SelectObject(dc2, bm), nullptr);  // one DC at a time
  DeleteDC(dc2);
  DeleteObject(other);
  HBRUSH brush = CreateSolidBrush(kRed);
  SelectObject(dc, brush);
  EXPECT_TRUE(DeleteObject(brush));                // deferred
  EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));  // still selected, still alive
  // Selecting another brush returns the old handle as usual, although its deletion was already
  // requested; this is the moment the deletion takes effect.
  EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), brush);
  EXPECT_EQ(GetObjectType(brush), 0u);             // gone once deselected
  // Once the original bitmap is back in the DC, the deletion refused above succeeds.
  EXPECT_EQ(SelectObject(dc, oldBitmap), bm);
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));  // stock objects ignore deletion
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
  DeleteDC(dc);
}

TEST(GdiObjects, StaleAndForgedHandlesFailWithoutCrashing) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH brush = CreateSolidBrush(kRed);
  // Both objects are destroyed here on purpose, so that the calls below are made with handles that
  // were once valid.
  DeleteObject(brush);
  DeleteDC(dc);
  RECT r{0, 0, 1, 1};
  int local = 0;
  // The address of an ordinary local variable: readable memory that is not a GDI object.
  HDC forged = reinterpret_cast<HDC>(&local);
  SetLastError(0);
  EXPECT_EQ(FillRect(dc, &r, brush), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(SelectObject(forged, GetStockObject(BLACK_PEN)), nullptr);
  EXPECT_FALSE(BitBlt(forged, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetObject(reinterpret_cast<HGDIOBJ>(0x1234), 0, nullptr), 0);
  EXPECT_EQ(GetObjectType(nullptr), 0u);
  EXPECT_FALSE(Rectangle(nullptr, 0, 0, 1, 1));
  EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
  EXPECT_EQ(SaveDC(dc), 0);
  // A valid DC with a dead object.
  HDC live = CreateCompatibleDC(nullptr);
  // A valid DC does not make up for a dead object: the selection must fail and return null.
  EXPECT_EQ(SelectObject(live, brush), nullptr);
  DeleteDC(live);
}

TEST(GdiIcons, IconsTakeTheirTransparencyFromAlphaOrTheMask) {
  // Colour without alpha: the AND mask decides (left half transparent).
  std::vector<std::uint32_t> colour(16, 0x00C80000u);
  // Four 1 bpp pixels fit in one byte, but CreateBitmap wants rows padded to 16 bits, so four rows
  // take 4 * 2 = 8 bytes.
  std::vector<BYTE> maskBits(4 * 2, 0);  // word-aligned rows of a 4x4 1 bpp mask
  // The highest bit is the leftmost pixel, so 0xC0, binary 11000000, sets x = 0 and x = 1.
  for (int y = 0; y < 4; ++y) maskBits[y * 2] = 0xC0;  // x = 0, 1 set: transparent
  ICONINFO info{TRUE, 0, 0, CreateBitmap(4, 4, 1, 1, maskBits.data()), CreateBitmap(4, 4, 1, 32, colour.data())};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  // The icon holds copies of both bitmaps, so the originals are still the caller's to delete;
  // drawing afterwards shows that it does not depend on them.
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  Canvas canvas(6, 6);
  // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size, so it covers 1 to 4 in
  // both directions. Mask columns 0 and 1 fall on canvas columns 1 and 2, which keep the
  // background.
  ASSERT_TRUE(DrawIconEx(canvas.dc, 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(canvas.At(1, 1), kBack);
  EXPECT_EQ(canvas.At(2, 4), kBack);
  EXPECT_EQ(canvas.At(3, 1), kRed);
  EXPECT_EQ(canvas.At(4, 4), kRed);
  EXPECT_EQ(canvas.At(5, 4), kBack);
  ICONINFO back{};
  ASSERT_TRUE(GetIconInfo(icon, &back));
  BITMAP bm{};
  GetObject(back.hbmColor, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 4);
  // GetIconInfo creates new bitmaps for its caller, who has to delete them; the icon keeps its
  // own.
  DeleteObject(back.hbmColor);
  DeleteObject(back.hbmMask);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST(GdiMisc, DeviceCapsDescribeTheDisplay) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
  EXPECT_GT(GetDeviceCaps(dc, VERTRES), 0);
  // A null DC is treated as an invalid handle and yields 0, not the screen's values.
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 0);
  DeleteDC(dc);
}

TEST(GdiMisc, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  };
  // 5 * 3 / 2 = 7.5 rounds to 8 and -7.5 to -8. The product is formed in 64 bits, so 0x7FFFFFFF *
  // 2 / 2 comes back whole. A zero divisor or a result beyond 32 bits gives -1, which a caller
  // cannot tell from a true -1.
  const Case cases[] = {
      {10, 96, 72, 13},   {5, 3, 2, 8},          {-5, 3, 2, -8},     {5, -3, 2, -8},
      {7, 1, 2, 4},       {1, 1, 0, -1},         {0, 5, 3, 0},       {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
      {0x40000000, 4, 1, -1},  // overflow
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
