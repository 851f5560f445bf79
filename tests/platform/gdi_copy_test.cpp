// Plain copies (BitBlt with SRCCOPY): every pixel that GDI would copy lands,
// and no other. The destination's clip region, its logical origin, a source
// with an origin of its own, a source rectangle that runs off the source,
// bottom-up bitmaps on either side, and a window's paint DC with a child
// window cut out; each result is read back and compared pixel by pixel with
// the copy worked out from those rules.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"

namespace {

// A distinct opaque colour for every pixel of a picture, so that a pixel
// copied from the wrong place shows.
std::uint32_t Pattern(int seed, int x, int y) {
  return 0xFF000000u | (static_cast<std::uint32_t>(seed) << 16) | (static_cast<std::uint32_t>(y) << 8) |
         static_cast<std::uint32_t>(x);
}

// A memory DC holding a 32 bpp DIB section whose pixel (x, y) is
// Pattern(seed, x, y).
class Picture {
 public:
  Picture(int w, int h, bool bottomUp, int seed) : width(w), height(h), bottomUp_(bottomUp) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = bottomUp ? h : -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc, bitmap_);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) Pixel(x, y) = Pattern(seed, x, y);
  }
  ~Picture() {
    SelectObject(dc, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  std::uint32_t& Pixel(int x, int y) {
    const int row = bottomUp_ ? height - 1 - y : y;
    return bits_[static_cast<size_t>(row) * width + x];
  }

  const int width, height;
  HDC dc = nullptr;

 private:
  bool bottomUp_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

// The differing pixels of two pictures, for a readable failure.
std::string Differences(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want, int width) {
  std::string out;
  int shown = 0;
  for (size_t i = 0; i < got.size() && shown < 8; ++i) {
    if (got[i] == want[i]) continue;
    char line[96];
    std::snprintf(line, sizeof line, "(%zu, %zu): %08x, expected %08x\n", i % static_cast<size_t>(width),
                  i / static_cast<size_t>(width), got[i], want[i]);
    out += line;
    ++shown;
  }
  return out;
}

struct CopyCase {
  const char* what;
  bool sourceBottomUp, targetBottomUp;
  POINT targetViewport;                 // the destination's logical origin moved
  POINT sourceViewport;                 // the source's
  std::vector<RECT> clip;               // device rectangles; empty: no clip
  int x, y, width, height, xSrc, ySrc;  // the BitBlt
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.what; }

constexpr int kTargetW = 24, kTargetH = 18, kSourceW = 14, kSourceH = 10;

class GdiCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(GdiCopy, CopiesExactlyThePixelsGdiCopies) {
  const CopyCase& c = GetParam();
  Picture source(kSourceW, kSourceH, c.sourceBottomUp, 0x40);
  Picture target(kTargetW, kTargetH, c.targetBottomUp, 0x80);
  std::vector<std::uint32_t> want;
  for (int y = 0; y < kTargetH; ++y)
    for (int x = 0; x < kTargetW; ++x) want.push_back(target.Pixel(x, y));

  SetViewportOrgEx(target.dc, c.targetViewport.x, c.targetViewport.y, nullptr);
  SetViewportOrgEx(source.dc, c.sourceViewport.x, c.sourceViewport.y, nullptr);
  if (!c.clip.empty()) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : c.clip) {
      HRGN part = CreateRectRgnIndirect(&r);
      CombineRgn(region, region, part, RGN_OR);
      DeleteObject(part);
    }
    SelectClipRgn(target.dc, region);
    DeleteObject(region);
  }
  ASSERT_TRUE(BitBlt(target.dc, c.x, c.y, c.width, c.height, source.dc, c.xSrc, c.ySrc, SRCCOPY));

  // Device pixel (dx, dy) of the target is logical (dx, dy) - viewport; it
  // takes the source pixel at the same offset from the source rectangle's
  // corner, in the source's device space, when that pixel exists and the
  // clip holds (dx, dy).
  for (int dy = 0; dy < kTargetH; ++dy) {
    for (int dx = 0; dx < kTargetW; ++dx) {
      const int lx = dx - c.targetViewport.x, ly = dy - c.targetViewport.y;
      if (lx < c.x || lx >= c.x + c.width || ly < c.y || ly >= c.y + c.height) continue;
      bool clipped = !c.clip.empty();
      for (const RECT& r : c.clip)
        if (dx >= r.left && dx < r.right && dy >= r.top && dy < r.bottom) clipped = false;
      const int sx = c.xSrc + (lx - c.x) + c.sourceViewport.x, sy = c.ySrc + (ly - c.y) + c.sourceViewport.y;
      if (clipped || sx < 0 || sy < 0 || sx >= kSourceW || sy >= kSourceH) continue;
      want[static_cast<size_t>(dy) * kTargetW + dx] = source.Pixel(sx, sy);
    }
  }
  std::vector<std::uint32_t> got;
  for (int y = 0; y < kTargetH; ++y)
    for (int x = 0; x < kTargetW; ++x) got.push_back(target.Pixel(x, y));
  EXPECT_EQ(got, want) << Differences(got, want, kTargetW);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GdiCopy,
    ::testing::Values(
        CopyCase{"whole source", false, false, {0, 0}, {0, 0}, {}, 3, 2, kSourceW, kSourceH, 0, 0},
        CopyCase{"part of the source", false, false, {0, 0}, {0, 0}, {}, 5, 4, 6, 5, 7, 3},
        CopyCase{"source rectangle off every edge", false, false, {0, 0}, {0, 0}, {}, 2, 1, 20, 16, -3, -2},
        CopyCase{"destination off the target", false, false, {0, 0}, {0, 0}, {}, -4, 12, 14, 10, 0, 0},
        CopyCase{"bottom-up source", true, false, {0, 0}, {0, 0}, {}, 1, 3, 12, 7, 2, 1},
        CopyCase{"bottom-up target", false, true, {0, 0}, {0, 0}, {}, 4, 2, 12, 8, 1, 2},
        CopyCase{"both bottom-up", true, true, {0, 0}, {0, 0}, {}, 0, 0, 14, 10, 0, 0},
        CopyCase{"target origin moved", false, false, {5, -3}, {0, 0}, {}, 2, 6, 10, 8, 1, 1},
        CopyCase{"source origin moved", false, false, {0, 0}, {-2, 3}, {}, 2, 2, 12, 9, 1, 0},
        CopyCase{"clip of two rectangles",
                 false, false, {0, 0}, {0, 0}, {{0, 0, 8, 18}, {12, 4, 20, 9}}, 2, 1, 14, 10, 0, 0},
        CopyCase{"clip with a hole and a moved origin",
                 false, true, {3, 2}, {1, 0}, {{0, 0, 24, 5}, {0, 5, 6, 12}, {10, 5, 24, 12}}, 0, 0, 13, 10, 0, 0},
        CopyCase{"clip outside the copy", false, false, {0, 0}, {0, 0}, {{20, 15, 24, 18}}, 0, 0, 10, 8, 0, 0}),
    [](const ::testing::TestParamInfo<CopyCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// A window's paint DC: the copy covers the update rectangle but not the
// child window, at the window's place in the top-level surface.
constexpr COLORREF kChildColour = RGB(0, 160, 0);
Picture* g_source = nullptr;

LRESULT CopyingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (g_source) BitBlt(dc, 0, 0, g_source->width, g_source->height, g_source->dc, 0, 0, SRCCOPY);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH brush = CreateSolidBrush(kChildColour);
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(GdiCopyOnAWindow, APaintCopiesIntoItsUpdateRectangleAroundTheChildWindows) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = CopyingProc;
  wc.lpszClassName = u"GdiCopyTestWindow";
  RegisterClassExW(&wc);
  wc.lpfnWndProc = ChildProc;
  wc.lpszClassName = u"GdiCopyTestChild";
  RegisterClassExW(&wc);
  constexpr int kW = 60, kH = 40;
  HWND top = CreateWindowExW(0, u"GdiCopyTestWindow", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kW, kH,
                             nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  // The content sits inside the top-level window, as a dialog's own windows do.
  HWND content = CreateWindowExW(0, u"GdiCopyTestWindow", u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 7, 5, 48, 30,
                                 top, nullptr, nullptr, nullptr);
  const RECT childRect{10, 6, 22, 14};  // in the content's client area
  HWND child = CreateWindowExW(0, u"GdiCopyTestChild", u"", WS_CHILD | WS_VISIBLE, childRect.left, childRect.top,
                               childRect.right - childRect.left, childRect.bottom - childRect.top, content, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(content && child);
  platform::testing::PumpUntilIdle();
  platform::testing::PixelImage before;
  ASSERT_TRUE(platform::testing::ReadWindowPixels(content, true, before));

  Picture source(48, 30, false, 0x20);
  g_source = &source;
  const RECT update{4, 3, 30, 25};
  InvalidateRect(content, &update, FALSE);
  UpdateWindow(content);
  g_source = nullptr;

  platform::testing::PixelImage after;
  ASSERT_TRUE(platform::testing::ReadWindowPixels(content, true, after));
  ASSERT_EQ(after.width, 48);
  ASSERT_EQ(after.height, 30);
  std::vector<std::uint32_t> want = before.pixels;
  for (int y = update.top; y < update.bottom; ++y)
    for (int x = update.left; x < update.right; ++x) {
      const bool onChild = x >= childRect.left && x < childRect.right && y >= childRect.top && y < childRect.bottom;
      if (!onChild) want[static_cast<size_t>(y) * 48 + x] = source.Pixel(x, y);
    }
  EXPECT_EQ(after.pixels, want) << Differences(after.pixels, want, 48);
  EXPECT_EQ(after.ColorAt(childRect.left + 1, childRect.top + 1), kChildColour);
  DestroyWindow(top);
}

// Two DCs of one window wrap the same pixels: a copy from one to the other
// that overlaps itself moves them as a scroll does.
TEST(GdiCopyOnAWindow, ACopyBetweenTwoDcsOfOneWindowMovesItsPixelsAsAScroll) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = CopyingProc;
  wc.lpszClassName = u"GdiCopyScrollWindow";
  RegisterClassExW(&wc);
  constexpr int kW = 40, kH = 20;
  HWND top = CreateWindowExW(0, u"GdiCopyScrollWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  platform::testing::PumpUntilIdle();
  Picture source(kW, kH, false, 0x60);
  HDC from = GetDC(top), to = GetDC(top);
  ASSERT_TRUE(BitBlt(from, 0, 0, kW, kH, source.dc, 0, 0, SRCCOPY));
  ASSERT_TRUE(BitBlt(to, 3, 2, kW - 3, kH - 2, from, 0, 0, SRCCOPY));
  ReleaseDC(top, to);
  ReleaseDC(top, from);
  platform::testing::PixelImage after;
  ASSERT_TRUE(platform::testing::ReadWindowPixels(top, true, after));
  std::vector<std::uint32_t> want;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) want.push_back(x < 3 || y < 2 ? source.Pixel(x, y) : source.Pixel(x - 3, y - 2));
  EXPECT_EQ(after.pixels, want) << Differences(after.pixels, want, kW);
  DestroyWindow(top);
}

}  // namespace
