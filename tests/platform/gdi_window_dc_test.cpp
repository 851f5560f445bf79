// Window DCs: drawing lands on the top-level window's surface at the window's
// place, clipped to it (and, with WS_CLIPCHILDREN / WS_CLIPSIBLINGS, around
// the windows it must not cover), and can be read back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"
#include "platform/user/window_composition.h"
#include "platform/user/window_surface.h"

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

// What a back end shows again is what drawing marked: a DC taken and given
// back without a drawing call (an erase that draws nothing) marks nothing,
// and a window's surface holds a picture only from its first drawing or
// ended paint after it took its size, so a back end that maps a new window
// once its first paint is in does not map it blank.
TEST_F(GdiWindowDc, OnlyDrawingMarksTheWindowDrawn) {
  auto paintedSinceSized = [](HWND hwnd) {
    platform::TopLevelSnapshot snapshot;
    EXPECT_TRUE(platform::SnapshotTopLevel(hwnd, false, snapshot));
    return snapshot.paintedSinceSized;
  };
  auto fill = [](HWND hwnd) {
    HDC dc = GetDC(hwnd);
    RECT r{0, 0, 4, 4};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(hwnd, dc);
  };
  platform::TakeWindowSurfaceDamage(top);
  const std::uint64_t before = platform::GetWindowSurfaceChangeCounter(top);
  ReleaseDC(top, GetDC(top));
  EXPECT_TRUE(platform::TakeWindowSurfaceDamage(top).empty());
  EXPECT_EQ(platform::GetWindowSurfaceChangeCounter(top), before);
  fill(top);
  EXPECT_FALSE(platform::TakeWindowSurfaceDamage(top).empty());
  EXPECT_NE(platform::GetWindowSurfaceChangeCounter(top), before);

  HWND fresh = CreateWindowExW(0, u"GdiTestWindow", u"", WS_POPUP, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(paintedSinceSized(fresh));
  ReleaseDC(fresh, GetDC(fresh));
  EXPECT_FALSE(paintedSinceSized(fresh));
  ShowWindow(fresh, SW_SHOWNOACTIVATE);
  EXPECT_FALSE(paintedSinceSized(fresh)) << "shown, not painted yet";
  UpdateWindow(fresh);
  EXPECT_TRUE(paintedSinceSized(fresh)) << "painted";
  const UINT resize = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
  ASSERT_TRUE(SetWindowPos(fresh, nullptr, 0, 0, 90, 50, resize));
  EXPECT_FALSE(paintedSinceSized(fresh)) << "resized";
  fill(fresh);
  EXPECT_TRUE(paintedSinceSized(fresh)) << "drawn after the resize";
  ASSERT_TRUE(SetWindowPos(fresh, nullptr, 0, 0, 70, 50, resize));
  ValidateRect(fresh, nullptr);
  EXPECT_TRUE(paintedSinceSized(fresh)) << "a paint that draws nothing ends it too";
  DestroyWindow(fresh);
}

// A dialog copies its whole back buffer into its window at every paint,
// and paints whole whenever it is activated or deactivated, most often
// copying back what the window already shows. Only the rows the copy
// changed are reported drawn, so a back end composes and puts only them;
// a paint that changes nothing still counts as drawing.
TEST_F(GdiWindowDc, ACopyIntoTheWindowReportsOnlyTheRowsItChanged) {
  static HDC backBuffer = nullptr;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg != WM_PAINT) return msg == WM_ERASEBKGND ? 1 : DefWindowProcW(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    BitBlt(dc, 0, 0, 100, 80, backBuffer, 0, 0, SRCCOPY);
    EndPaint(hwnd, &ps);
    return 0;
  };
  wc.lpszClassName = u"GdiCopyBackWindow";
  RegisterClassExW(&wc);
  HWND dialog = CreateWindowExW(0, u"GdiCopyBackWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  HDC screen = GetDC(nullptr);
  backBuffer = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 100, 80);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(backBuffer, bitmap);
  const RECT all{0, 0, 100, 80};
  FillRect(backBuffer, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  UpdateWindow(dialog);

  struct Case {
    const char* name;
    std::vector<RECT> red;  // drawn into the back buffer before the paint
    std::vector<RECT> drawn;
  };
  const Case cases[] = {
      {"the picture the window shows", {}, {}},
      {"five rows changed", {{10, 30, 50, 35}}, {{0, 30, 100, 35}}},
      {"the same picture again", {}, {}},
      {"two places apart", {{0, 0, 10, 2}, {0, 70, 10, 72}}, {{0, 0, 100, 2}, {0, 70, 100, 72}}},
  };
  HBRUSH red = CreateSolidBrush(kRed);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const RECT& r : c.red) FillRect(backBuffer, &r, red);
    platform::TakeWindowSurfaceDamage(dialog);
    const std::uint64_t before = platform::GetWindowSurfaceChangeCounter(dialog);
    InvalidateRect(dialog, nullptr, FALSE);
    UpdateWindow(dialog);
    const std::vector<RECT> drawn = platform::TakeWindowSurfaceDamage(dialog);
    ASSERT_EQ(drawn.size(), c.drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].left, c.drawn[i].left);
      EXPECT_EQ(drawn[i].top, c.drawn[i].top);
      EXPECT_EQ(drawn[i].right, c.drawn[i].right);
      EXPECT_EQ(drawn[i].bottom, c.drawn[i].bottom);
    }
    EXPECT_NE(platform::GetWindowSurfaceChangeCounter(dialog), before) << "the paint drew";
    platform::testing::PixelImage img;
    ASSERT_TRUE(platform::testing::ReadWindowPixels(dialog, true, img));
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_EQ(img.ColorAt(x, y), GetPixel(backBuffer, x, y)) << x << "," << y;
  }
  DeleteObject(red);
  SelectObject(backBuffer, old);
  DeleteObject(bitmap);
  DeleteDC(backBuffer);
  backBuffer = nullptr;
  DestroyWindow(dialog);
}

// A resized surface keeps what was drawn into it where the window still
// reaches, whichever size it was drawn at; what nothing drew stays blank.
TEST_F(GdiWindowDc, AResizedWindowKeepsTheLastPictureDrawnIntoIt) {
  struct Step {
    SIZE size;
    COLORREF fill;  // drawn after taking the size; CLR_INVALID: nothing drawn
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    COLORREF kept;  // at (5, 5) after the last step
  };
  const Case cases[] = {
      {"never drawn", {{{60, 40}, CLR_INVALID}, {{90, 50}, CLR_INVALID}}, RGB(0, 0, 0)},
      {"drawn, then grown", {{{60, 40}, kRed}, {{90, 50}, CLR_INVALID}}, kRed},
      {"drawn, then shrunk", {{{60, 40}, kRed}, {{30, 20}, CLR_INVALID}}, kRed},
      {"drawn at each size", {{{60, 40}, kRed}, {{90, 50}, kGreen}, {{70, 30}, CLR_INVALID}}, kGreen},
      {"drawn, resized twice", {{{60, 40}, kGreen}, {{90, 50}, CLR_INVALID}, {{80, 45}, CLR_INVALID}}, kGreen},
  };
  const UINT resize = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = CreateWindowExW(0, u"GdiTestWindow", u"", WS_POPUP, 0, 0, c.steps[0].size.cx, c.steps[0].size.cy,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    for (const Step& step : c.steps) {
      ASSERT_TRUE(SetWindowPos(w, nullptr, 0, 0, step.size.cx, step.size.cy, resize));
      if (step.fill == CLR_INVALID) continue;
      HDC dc = GetDC(w);
      HBRUSH brush = CreateSolidBrush(step.fill);
      RECT all{0, 0, step.size.cx, step.size.cy};
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      ReleaseDC(w, dc);
    }
    platform::testing::PixelImage image;
    ASSERT_TRUE(platform::testing::ReadWindowPixels(w, false, image));
    EXPECT_EQ(image.ColorAt(5, 5), c.kept);
    DestroyWindow(w);
  }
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

// Windows that paint their own colour (GWLP_USERDATA) on WM_PAINT and erase
// with the class brush, so that a parent's erase and paint both show.
constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr COLORREF kEraseGrey = RGB(128, 128, 128);

LRESULT ColourProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    RECT half;
    GetClientRect(hwnd, &half);
    half.bottom /= 2;  // the lower half keeps what the erase left
    FillRect(dc, &half, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class WindowClipping : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ColourProc;
    wc.hbrBackground = CreateSolidBrush(kEraseGrey);
    wc.lpszClassName = u"ClipTestWindow";
    RegisterClassExW(&wc);
  }
  void TearDown() override {
    if (HasFailure() && IsWindow(parent))
      platform::testing::WriteWindowPng(parent, ::testing::TempDir() + "window_clip_failure.png");
    if (IsWindow(parent)) DestroyWindow(parent);
  }
  HWND Make(DWORD style, DWORD exStyle, HWND owner, RECT r, COLORREF colour) {
    HWND h = CreateWindowExW(exStyle, u"ClipTestWindow", u"", style | WS_VISIBLE, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, owner, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    SetWindowLongPtrW(h, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    return h;
  }
  void MakeParent(DWORD style) {
    parent = Make(WS_POPUP | style, 0, nullptr, RECT{0, 0, 100, 80}, kGreen);
    platform::testing::PumpUntilIdle();
  }
  static void Fill(HWND hwnd, COLORREF colour) {
    HDC dc = GetDC(hwnd);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{-500, -500, 500, 500};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(hwnd, dc);
  }
  COLORREF At(int x, int y) {
    platform::testing::PixelImage img;
    EXPECT_TRUE(platform::testing::ReadWindowPixels(parent, true, img));
    return x < img.width && y < img.height ? img.ColorAt(x, y) : CLR_INVALID;
  }
  HWND parent = nullptr;
};

// A parent repainted in full, with erase, while its child shows: the quote
// list inside the main window must not vanish under the main window's paint.
TEST_F(WindowClipping, ParentRepaintLeavesChildrenOfAClipChildrenWindow) {
  MakeParent(WS_CLIPCHILDREN);
  HWND child = Make(WS_CHILD, 0, parent, RECT{20, 20, 60, 60}, kRed);
  platform::testing::PumpUntilIdle();
  ASSERT_EQ(At(30, 25), kRed);
  ASSERT_EQ(At(30, 50), kEraseGrey);

  InvalidateRect(parent, nullptr, TRUE);
  platform::testing::PumpUntilIdle();
  EXPECT_EQ(At(30, 25), kRed);        // the child's own paint
  EXPECT_EQ(At(30, 50), kEraseGrey);  // the child's own erase
  EXPECT_EQ(At(10, 10), kGreen);      // the parent's paint around it
  EXPECT_EQ(At(10, 70), kEraseGrey);  // and its erase

  // Hidden, the child no longer keeps the parent from painting there.
  ShowWindow(child, SW_HIDE);
  InvalidateRect(parent, nullptr, TRUE);
  platform::testing::PumpUntilIdle();
  EXPECT_EQ(At(30, 25), kGreen);
}

// What a parent draws over a child's place, as on Windows: cut out with
// WS_CLIPCHILDREN, painted over without it; a transparent child shows what
// lies beneath it, so it is never cut out.
TEST_F(WindowClipping, ParentDrawingCoversChildrenOnlyWithoutClipChildren) {
  struct Case {
    const char* name;
    DWORD parentStyle;
    DWORD childExStyle;
    COLORREF childArea;
  };
  const Case cases[] = {
      {"clip children", WS_CLIPCHILDREN, 0, kRed},
      {"no clip children", 0, 0, kBlue},
      {"transparent child", WS_CLIPCHILDREN, WS_EX_TRANSPARENT, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeParent(c.parentStyle);
    Make(WS_CHILD, c.childExStyle, parent, RECT{20, 20, 60, 60}, kRed);
    platform::testing::PumpUntilIdle();
    Fill(parent, kBlue);
    EXPECT_EQ(At(30, 25), c.childArea);
    EXPECT_EQ(At(19, 25), kBlue);
    EXPECT_EQ(At(60, 25), kBlue);
    DestroyWindow(parent);
  }
}

// A child reaches over its parent's frame until the parent lays it out for
// a new size (a window made smaller): it shows only inside the client area,
// so the frame a window DC draws there is not cut out for it. The frame kept
// the larger window's client pixels otherwise.
TEST_F(WindowClipping, AChildOverTheFrameShowsOnlyInsideTheClientArea) {
  MakeParent(WS_CLIPCHILDREN | WS_BORDER);
  RECT client;
  GetClientRect(parent, &client);
  POINT origin{0, 0};
  ClientToScreen(parent, &origin);
  RECT window;
  GetWindowRect(parent, &window);
  const int frame = origin.x - window.left;
  ASSERT_GT(frame, 0) << "the parent has no frame";
  // From the client's top-left corner to past the window's lower right.
  Make(WS_CHILD, 0, parent, RECT{0, 0, client.right + 10, client.bottom + 10}, kRed);
  platform::testing::PumpUntilIdle();
  HDC dc = GetWindowDC(parent);
  HBRUSH brush = CreateSolidBrush(kBlue);
  const RECT all{0, 0, window.right - window.left, window.bottom - window.top};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ReleaseDC(parent, dc);
  platform::testing::PixelImage img;
  ASSERT_TRUE(platform::testing::ReadWindowPixels(parent, false, img));
  const int right = img.width - 1, bottom = img.height - 1;
  EXPECT_EQ(img.ColorAt(right, bottom / 2), kBlue);   // the right frame beside the child
  EXPECT_EQ(img.ColorAt(img.width / 2, bottom), kBlue);  // the bottom frame under it
  EXPECT_EQ(img.ColorAt(right, bottom), kBlue);
  EXPECT_EQ(img.ColorAt(frame + 5, frame + 5), kRed);  // the child itself stays cut out
}

// Overlapping siblings: the first created lies on top; the one beneath draws
// around it only with WS_CLIPSIBLINGS. Siblings above the drawing window are
// cut out, those beneath it are not.
TEST_F(WindowClipping, ChildDrawingCoversSiblingsAboveOnlyWithClipSiblings) {
  struct Case {
    const char* name;
    DWORD style;
    COLORREF overlapWhenLowerDraws;
    COLORREF overlapWhenUpperDraws;
  };
  const Case cases[] = {
      {"clip siblings", WS_CLIPSIBLINGS, kRed, kGreen},
      {"no clip siblings", 0, kBlue, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeParent(WS_CLIPCHILDREN);
    HWND upper = Make(WS_CHILD | c.style, 0, parent, RECT{10, 10, 50, 50}, kRed);
    HWND lower = Make(WS_CHILD | c.style, 0, parent, RECT{30, 20, 70, 70}, kBlue);
    platform::testing::PumpUntilIdle();
    Fill(lower, kBlue);
    EXPECT_EQ(At(40, 25), c.overlapWhenLowerDraws);
    EXPECT_EQ(At(60, 60), kBlue);
    Fill(upper, kGreen);
    EXPECT_EQ(At(40, 25), c.overlapWhenUpperDraws);
    DestroyWindow(parent);
  }
}

}  // namespace
