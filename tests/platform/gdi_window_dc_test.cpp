// Window DCs: drawing lands on the top-level window's surface at the window's
// place, clipped to it, and can be read back.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/testing/pixels.h"
#include "platform/user/user.h"

namespace {

constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kGreen = RGB(0, 180, 0);

RECT g_paintRect;
int g_paints = 0;

LRESULT PaintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    g_paintRect = ps.rcPaint;
    ++g_paints;
    HBRUSH brush = CreateSolidBrush(kGreen);
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, brush);  // clipped to the update rectangle
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class GdiWindowDc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PaintingProc;
    wc.lpszClassName = u"GdiTestWindow";
    RegisterClassExW(&wc);
  }
  void SetUp() override {
    top = CreateWindowExW(0, u"GdiTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr, nullptr,
                          nullptr);
    ASSERT_NE(top, nullptr);
    // Start from a known background, after the first paint.
    UpdateWindow(top);
    HDC dc = GetDC(top);
    RECT all{0, 0, 100, 80};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(top, dc);
  }
  void TearDown() override {
    if (HasFailure()) platform::testing::WriteWindowPng(top, ::testing::TempDir() + "gdi_window_dc_failure.png");
    if (IsWindow(top)) DestroyWindow(top);
  }
  platform::testing::PixelImage Pixels() {
    platform::testing::PixelImage img;
    EXPECT_TRUE(platform::testing::ReadWindowPixels(top, true, img));
    return img;
  }
  HWND top = nullptr;
};

TEST_F(GdiWindowDc, DrawingLandsOnTheWindowAndReadsBack) {
  HDC dc = GetDC(top);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), top);
  HBRUSH brush = CreateSolidBrush(kRed);
  RECT r{5, 6, 15, 16};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  EXPECT_EQ(GetPixel(dc, 5, 6), kRed);
  EXPECT_EQ(GetPixel(dc, 15, 6), RGB(255, 255, 255));
  // From the window DC into memory.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, 20, 20);
  HGDIOBJ old = SelectObject(mem, bm);
  ASSERT_TRUE(BitBlt(mem, 0, 0, 20, 20, dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mem, 5, 6), kRed);
  EXPECT_EQ(GetPixel(mem, 14, 15), kRed);
  EXPECT_EQ(GetPixel(mem, 4, 6), RGB(255, 255, 255));
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  EXPECT_EQ(ReleaseDC(top, dc), 1);

  auto img = Pixels();
  ASSERT_GE(img.width, 100);
  EXPECT_EQ(img.CountColor(kRed, RECT{0, 0, img.width, img.height}), 100);
  EXPECT_EQ(img.ColorAt(5, 6), kRed);
  EXPECT_EQ(img.ColorAt(14, 15), kRed);
}

TEST_F(GdiWindowDc, ChildWindowDcIsPlacedAndClippedToTheChild) {
  HWND child = CreateWindowExW(0, u"GdiTestWindow", u"", WS_CHILD | WS_VISIBLE, 20, 30, 10, 8, top, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(child, nullptr);
  HDC dc = GetDC(child);
  ASSERT_NE(dc, nullptr);
  HBRUSH brush = CreateSolidBrush(kRed);
  RECT all{-50, -50, 500, 500};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  RECT clip;
  EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
  EXPECT_EQ(clip.right - clip.left, 10);
  EXPECT_EQ(clip.bottom - clip.top, 8);
  ReleaseDC(child, dc);
  auto img = Pixels();
  EXPECT_EQ(img.CountColor(kRed, RECT{0, 0, img.width, img.height}), 80);
  EXPECT_EQ(img.ColorAt(20, 30), kRed);
  EXPECT_EQ(img.ColorAt(29, 37), kRed);
  EXPECT_NE(img.ColorAt(30, 37), kRed);
  DestroyWindow(child);
}

TEST_F(GdiWindowDc, PaintingThroughBeginPaintIsClippedToTheUpdateRectangle) {
  g_paints = 0;
  RECT dirty{10, 10, 20, 15};
  InvalidateRect(top, &dirty, FALSE);
  UpdateWindow(top);
  ASSERT_EQ(g_paints, 1);
  EXPECT_EQ(g_paintRect.left, 10);
  auto img = Pixels();
  EXPECT_EQ(img.CountColor(kGreen, RECT{0, 0, img.width, img.height}), 50);
  EXPECT_EQ(img.ColorAt(10, 10), kGreen);
  EXPECT_EQ(img.ColorAt(19, 14), kGreen);
}

TEST_F(GdiWindowDc, DcOfADestroyedWindowDrawsNothingAndNewOnesFail) {
  HDC dc = GetDC(top);
  ASSERT_NE(dc, nullptr);
  DestroyWindow(top);
  HBRUSH brush = CreateSolidBrush(kRed);
  RECT r{0, 0, 10, 10};
  FillRect(dc, &r, brush);  // must not touch freed pixels
  DeleteObject(brush);
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  ReleaseDC(top, dc);
  EXPECT_EQ(GetDC(top), nullptr);
  EXPECT_EQ(ReleaseDC(top, nullptr), 0);
}

}  // namespace
