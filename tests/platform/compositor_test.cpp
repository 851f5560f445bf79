// Composing the screen from top-level windows: z-order, hidden and minimised
// windows, window regions, and the three kinds of layering, checked on pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/backend/compositor.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/testing/screen.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"
#include "platform/user/window_composition.h"
#include "tests/platform/support/clipped_fill.h"

namespace {

using platform::ComposedImage;
using platform::ComposeScreen;

constexpr std::uint32_t kBackground = 0x102030;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) {
    ValidateRect(hwnd, nullptr);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::uint32_t At(const ComposedImage& img, int x, int y) {
  return img.pixels[static_cast<size_t>(y - img.area.top) * img.width + (x - img.area.left)] & 0xFFFFFF;
}

// Channels may differ by one from the exact product because of rounding.
void ExpectNear(std::uint32_t got, std::uint32_t want, const char* what) {
  for (int shift : {16, 8, 0}) {
    const int g = (got >> shift) & 0xFF, w = (want >> shift) & 0xFF;
    EXPECT_LE(std::abs(g - w), 1) << what << std::hex << ": got 0x" << got << " want 0x" << want;
  }
}

class Compositor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"CompositorTestWindow";
    RegisterClassExW(&wc);
  }
  void TearDown() override {
    if (HasFailure())
      platform::testing::WriteScreenPng(::testing::TempDir() + "compositor_failure.png");
    for (HWND w : windows_)
      if (IsWindow(w)) DestroyWindow(w);
    platform::testing::PumpUntilIdle();
  }
  // A popup at a screen rectangle, filled with one colour (0xRRGGBB).
  HWND Make(RECT r, std::uint32_t rgb, DWORD exStyle = 0) {
    HWND w = CreateWindowExW(exStyle, u"CompositorTestWindow", u"", WS_POPUP | WS_VISIBLE, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    windows_.push_back(w);
    platform::testing::PumpUntilIdle();
    Fill(w, RECT{0, 0, r.right - r.left, r.bottom - r.top}, rgb);
    return w;
  }
  // A layered popup at a screen rectangle, nothing put on it yet.
  HWND MakeLayered(RECT r) {
    HWND w = CreateWindowExW(WS_EX_LAYERED, u"CompositorTestWindow", u"", WS_POPUP | WS_VISIBLE, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    windows_.push_back(w);
    return w;
  }
  static void Fill(HWND w, RECT r, std::uint32_t rgb) {
    HDC dc = GetWindowDC(w);
    HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    ReleaseDC(w, dc);
  }
  static ComposedImage Screen() { return ComposeScreen(RECT{0, 0, 200, 200}, kBackground); }

  std::vector<HWND> windows_;
};

TEST_F(Compositor, WindowsStackInZOrderAndHiddenOrMinimisedOnesAreSkipped) {
  HWND red = Make(RECT{10, 10, 60, 60}, 0xC80000);
  HWND blue = Make(RECT{40, 40, 90, 90}, 0x0000C8);
  struct Step {
    const char* what;
    std::function<void()> act;
    std::uint32_t overlap, redOnly, blueOnly;
  };
  const Step steps[] = {
      {"newest on top", [] {}, 0x0000C8, 0xC80000, 0x0000C8},
      {"red raised", [&] { SetWindowPos(red, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, 0xC80000, 0xC80000,
       0x0000C8},
      {"red hidden", [&] { ShowWindow(red, SW_HIDE); }, 0x0000C8, kBackground, 0x0000C8},
      {"red shown, blue minimised",
       [&] {
         ShowWindow(red, SW_SHOWNOACTIVATE);
         ShowWindow(blue, SW_MINIMIZE);
       },
       0xC80000, 0xC80000, kBackground},
  };
  for (const Step& s : steps) {
    s.act();
    platform::testing::PumpUntilIdle();
    ComposedImage img = Screen();
    EXPECT_EQ(At(img, 50, 50), s.overlap) << s.what;
    EXPECT_EQ(At(img, 20, 20), s.redOnly) << s.what;
    EXPECT_EQ(At(img, 80, 80), s.blueOnly) << s.what;
    EXPECT_EQ(At(img, 5, 5), kBackground) << s.what;
    // Right and bottom edges are exclusive.
    EXPECT_EQ(At(img, 90, 85), kBackground) << s.what;
  }
}

TEST_F(Compositor, PictureCoversTheRequestedAreaOnly) {
  Make(RECT{100, 100, 120, 120}, 0x00FF00);
  ComposedImage img = ComposeScreen(RECT{110, 110, 130, 125}, kBackground);
  ASSERT_EQ(img.width, 20);
  ASSERT_EQ(img.height, 15);
  EXPECT_EQ(At(img, 110, 110), 0x00FF00u);
  EXPECT_EQ(At(img, 119, 119), 0x00FF00u);
  EXPECT_EQ(At(img, 120, 119), kBackground);
  EXPECT_EQ(At(img, 129, 124), kBackground);
  EXPECT_TRUE(ComposeScreen(RECT{10, 10, 10, 50}, kBackground).pixels.empty());
  EXPECT_TRUE(ComposeScreen(RECT{0, 0, 1 << 20, 1 << 20}, kBackground).pixels.empty());
}

// Rows are filled and copied in runs of pixels: windows of widths around
// a run's length, at an odd place, leave exactly their own pixels, opaque,
// and the background everywhere else.
TEST_F(Compositor, RowsOfAnyLengthAreCopiedWholeAndOpaque) {
  for (int width : {1, 7, 8, 9, 17, 23}) {
    HWND w = Make(RECT{3, 3, 3 + width, 5}, 0x336699);
    const ComposedImage img = ComposeScreen(RECT{0, 2, 40, 6}, kBackground);
    ASSERT_EQ(img.width, 40);
    for (int y = 2; y < 6; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= 3 && x < 3 + width && y >= 3 && y < 5;
        ASSERT_EQ(img.pixels[static_cast<size_t>(y - 2) * 40 + x], 0xFF000000u | (inside ? 0x336699u : kBackground))
            << "width " << width << " at " << x << "," << y;
      }
    DestroyWindow(w);
    platform::testing::PumpUntilIdle();
  }
}

TEST_F(Compositor, WindowRegionCutsTheWindow) {
  Make(RECT{0, 0, 100, 100}, 0xC80000);
  HWND top = Make(RECT{20, 20, 80, 80}, 0x0000C8);
  // Two rectangles in window coordinates: an L-shape.
  HRGN rgn = CreateRectRgn(0, 0, 30, 10);
  HRGN second = CreateRectRgn(0, 10, 10, 40);
  CombineRgn(rgn, rgn, second, RGN_OR);
  DeleteObject(second);
  ASSERT_TRUE(SetWindowRgn(top, rgn, TRUE));
  platform::testing::PumpUntilIdle();
  ComposedImage img = Screen();
  EXPECT_EQ(At(img, 20, 20), 0x0000C8u);
  EXPECT_EQ(At(img, 49, 29), 0x0000C8u);
  EXPECT_EQ(At(img, 50, 29), 0xC80000u);  // right of the first rectangle
  EXPECT_EQ(At(img, 29, 59), 0x0000C8u);
  EXPECT_EQ(At(img, 30, 59), 0xC80000u);
  EXPECT_EQ(At(img, 20, 60), 0xC80000u);  // below the region
  EXPECT_EQ(At(img, 70, 70), 0xC80000u);
  EXPECT_EQ(At(img, 90, 90), 0xC80000u);

  // An empty region hides the window; no region shows it whole again.
  ASSERT_TRUE(SetWindowRgn(top, CreateRectRgn(0, 0, 0, 0), TRUE));
  EXPECT_EQ(At(Screen(), 20, 20), 0xC80000u);
  ASSERT_TRUE(SetWindowRgn(top, nullptr, TRUE));
  EXPECT_EQ(At(Screen(), 70, 70), 0x0000C8u);
}

// A window with cut corners (as the skinned dialogs have) shows what lies
// under it at its corners and nothing under it elsewhere, in a picture
// composed whole and in one composed in parts: parts across the corner
// rows, inside them and between them.
TEST_F(Compositor, CutCornersShowWhatLiesUnderThem) {
  Make(RECT{0, 0, 120, 120}, 0xC80000);
  HWND shaped = Make(RECT{10, 10, 110, 90}, 0x0000C8);
  const int widths[] = {3, 2, 1};
  HRGN rgn = CreateRectRgn(0, 0, 100, 80);
  for (int row = 0; row < 3; ++row) {
    for (const int y : {row, 79 - row}) {
      for (const RECT cut : {RECT{0, y, widths[row], y + 1}, RECT{100 - widths[row], y, 100, y + 1}}) {
        HRGN corner = CreateRectRgn(cut.left, cut.top, cut.right, cut.bottom);
        CombineRgn(rgn, rgn, corner, RGN_DIFF);
        DeleteObject(corner);
      }
    }
  }
  ASSERT_TRUE(SetWindowRgn(shaped, rgn, TRUE));
  platform::testing::PumpUntilIdle();
  // What the screen shows at a point.
  auto expected = [&](int x, int y) -> std::uint32_t {
    const int wx = x - 10, wy = y - 10;
    if (wx >= 0 && wx < 100 && wy >= 0 && wy < 80) {
      const int row = std::min(wy, 79 - wy);
      const int cut = row < 3 ? widths[row] : 0;
      if (wx >= cut && wx < 100 - cut) return 0x0000C8u;
    }
    return x < 120 && y < 120 ? 0xC80000u : kBackground;
  };

  const ComposedImage whole = Screen();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(At(whole, x, y), expected(x, y)) << x << "," << y;

  std::vector<platform::TopLevelSnapshot> tops = platform::SnapshotTopLevels(true);
  const auto at = std::find_if(tops.begin(), tops.end(), [&](const auto& t) { return t.hwnd == shaped; });
  ASSERT_NE(at, tops.end());
  const size_t index = static_cast<size_t>(at - tops.begin());
  const RECT area = at->rect;
  const struct {
    const char* what;
    RECT part;
  } cases[] = {
      {"whole window", area},
      {"across the top corners", RECT{10, 10, 110, 40}},
      {"inside", RECT{20, 20, 60, 60}},
      {"across the bottom corners", RECT{5, 70, 110, 95}},
      {"one corner row", RECT{10, 11, 110, 12}},
  };
  for (const auto& c : cases) {
    ComposedImage img = platform::ComposeWindows(tops, area, kBackground, index);
    std::fill(img.pixels.begin(), img.pixels.end(), 0xFF123456u);
    const platform::ComposeTarget target{img.pixels.data(), img.width, img.height, img.width * 4};
    platform::ComposeWindowsPart(tops, area, kBackground, index, target, c.part);
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        const bool inPart = x >= c.part.left && x < c.part.right && y >= c.part.top && y < c.part.bottom;
        // Outside the part nothing is written.
        const std::uint32_t want = inPart ? expected(x, y) : 0x123456u;
        ASSERT_EQ(At(img, x, y), want) << c.what << ": " << x << "," << y;
      }
    }
  }
}

// The SDL back end snapshots the windows on its own thread while the
// program replaces a window's region (a dialog does on every resize), and
// SetWindowRgn frees the region it replaces: every snapshot holds one whole
// region the window had, never one freed under it (the thread sanitizer and
// the address sanitizer report the access to freed memory).
TEST_F(Compositor, SnapshotsReadWholeRegionsWhileTheyAreReplaced) {
  HWND top = Make(RECT{0, 0, 80, 80}, 0x0000C8);
  // Two staircases of 64 one-pixel bands (alternate widths keep the bands
  // apart), so that reading one takes a while.
  HRGN shapes[2];
  for (int s = 0; s < 2; ++s) {
    shapes[s] = CreateRectRgn(0, 0, 0, 0);
    for (int row = 0; row < 64; ++row) {
      HRGN band = CreateRectRgn(0, row, 30 + 10 * s + row % 2, row + 1);
      CombineRgn(shapes[s], shapes[s], band, RGN_OR);
      DeleteObject(band);
    }
  }
  std::atomic<bool> started{false}, done{false};
  int snapshots = 0, odd = 0;
  std::thread backEnd([&] {
    while (!done) {
      platform::TopLevelSnapshot snapshot;
      if (!platform::SnapshotTopLevel(top, false, snapshot)) continue;
      ++snapshots;
      started = true;
      if (!snapshot.hasRegion) continue;  // before the first region
      bool whole = snapshot.region.size() == 64;
      const LONG base = whole ? snapshot.region[0].right : 0;
      for (size_t row = 0; whole && row < 64; ++row)
        whole = snapshot.region[row].right == base + static_cast<LONG>(row % 2) &&
                snapshot.region[row].top == static_cast<LONG>(row);
      if (!whole || (base != 30 && base != 40)) ++odd;
    }
  });
  while (!started) std::this_thread::yield();
  for (int i = 0; i < 2000; ++i) {
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(copy, shapes[i % 2], nullptr, RGN_COPY);
    SetWindowRgn(top, copy, FALSE);
  }
  done = true;
  backEnd.join();
  DeleteObject(shapes[0]);
  DeleteObject(shapes[1]);
  EXPECT_EQ(odd, 0) << "of " << snapshots << " snapshots";
}

// A back end composes on its own thread while the program draws into a
// window's DC. Every drawing call below turns the one-coloured window into
// another single colour, so a picture that shows two colours caught a call
// half done. Whether the back end reads the surfaces in place or copies
// them, each call lands whole or not at all (and the thread sanitizer
// reports a write into the surface that the back end's read overlaps).
TEST_F(Compositor, PicturesComposedWhileTheProgramDrawsShowEachDrawingCallWhole) {
  constexpr int kWidth = 64, kHeight = 48;
  const RECT whole{0, 0, kWidth, kHeight};
  HWND top = Make(whole, 0x0000C8);
  HBRUSH brushes[2] = {CreateSolidBrush(RGB(200, 0, 0)), CreateSolidBrush(RGB(0, 200, 0))};
  HDC sources[2];
  HBITMAP bitmaps[2];
  for (int i = 0; i < 2; ++i) {
    sources[i] = CreateCompatibleDC(nullptr);
    bitmaps[i] = CreateCompatibleBitmap(sources[i], kWidth, kHeight);
    SelectObject(sources[i], bitmaps[i]);
    FillRect(sources[i], &whole, brushes[1 - i]);
  }
  struct Drawing {
    const char* what;
    std::function<void(HDC, int)> draw;  // the DC and the call's number
  };
  const Drawing drawings[] = {
      {"FillRect", [&](HDC dc, int i) { FillRect(dc, &whole, brushes[i % 2]); }},
      {"InvertRect", [&](HDC dc, int) { InvertRect(dc, &whole); }},
      {"PatBlt", [&](HDC dc, int) { PatBlt(dc, 0, 0, kWidth, kHeight, DSTINVERT); }},
      {"BitBlt", [&](HDC dc, int i) { BitBlt(dc, 0, 0, kWidth, kHeight, sources[i % 2], 0, 0, SRCCOPY); }},
      {"ExtTextOutW",
       [&](HDC dc, int i) {
         SetBkColor(dc, i % 2 ? RGB(0, 0, 200) : RGB(200, 200, 0));
         ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &whole, u"", 0, nullptr);
       }},
      {"GDI+ FillRectangle",
       [&](HDC dc, int i) {
         Gdiplus::Graphics graphics(dc);
         Gdiplus::SolidBrush brush(i % 2 ? Gdiplus::Color(255, 0, 200, 200) : Gdiplus::Color(255, 200, 0, 200));
         graphics.FillRectangle(&brush, 0, 0, kWidth, kHeight);
       }},
  };
  struct Reader {
    const char* what;
    std::function<ComposedImage()> compose;
  };
  const Reader readers[] = {
      {"live surfaces",
       [&] {
         ComposedImage img;
         img.area = whole;
         img.width = kWidth;
         img.height = kHeight;
         img.pixels.resize(static_cast<size_t>(kWidth) * kHeight);
         std::vector<platform::TopLevelSnapshot> tops = platform::SnapshotTopLevels(false);
         platform::WithLiveSurfaces(tops, [&] {
           platform::ComposeWindowsInto(tops, whole, kBackground, 0,
                                        platform::ComposeTarget{img.pixels.data(), kWidth, kHeight, kWidth * 4});
         });
         return img;
       }},
      {"copies", [&] { return ComposeScreen(whole, kBackground); }},
  };
  for (const Reader& reader : readers) {
    for (const Drawing& drawing : drawings) {
      std::atomic<bool> started{false}, done{false};
      int pictures = 0, torn = 0;
      std::thread backEnd([&] {
        while (!done) {
          const ComposedImage img = reader.compose();
          ++pictures;
          started = true;
          for (std::uint32_t p : img.pixels) {
            if (p != img.pixels[0]) {
              ++torn;
              break;
            }
          }
        }
      });
      while (!started) std::this_thread::yield();
      HDC dc = GetWindowDC(top);
      for (int i = 0; i < 300; ++i) drawing.draw(dc, i);
      ReleaseDC(top, dc);
      done = true;
      backEnd.join();
      EXPECT_EQ(torn, 0) << drawing.what << ", " << reader.what << ": of " << pictures << " pictures";
    }
  }
  for (int i = 0; i < 2; ++i) {
    DeleteDC(sources[i]);
    DeleteObject(bitmaps[i]);
    DeleteObject(brushes[i]);
  }
}

TEST_F(Compositor, LayeredConstantAlphaAndColourKey) {
  Make(RECT{0, 0, 100, 100}, 0x0000C8);
  HWND top = Make(RECT{10, 10, 60, 60}, 0xC80000, WS_EX_LAYERED);
  Fill(top, RECT{0, 0, 25, 50}, 0xFF00FF);  // left half in the key colour
  struct Case {
    const char* what;
    DWORD flags;
    BYTE alpha;
    std::uint32_t keyed, plain;
  };
  // 200 * 128 / 255 = 100.4, 200 * 127 / 255 = 99.6, 255 * 128 / 255 = 128.
  const Case cases[] = {
      {"opaque", LWA_ALPHA, 255, 0xFF00FF, 0xC80000},
      {"half", LWA_ALPHA, 128, 0x8000E4, 0x640064},
      {"invisible", LWA_ALPHA, 0, 0x0000C8, 0x0000C8},
      {"key", LWA_COLORKEY, 0, 0x0000C8, 0xC80000},
      {"key and half", LWA_COLORKEY | LWA_ALPHA, 128, 0x0000C8, 0x640064},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetLayeredWindowAttributes(top, RGB(255, 0, 255), c.alpha, c.flags));
    ComposedImage img = Screen();
    ExpectNear(At(img, 15, 30), c.keyed, c.what);
    ExpectNear(At(img, 45, 30), c.plain, c.what);
    EXPECT_EQ(At(img, 70, 30), 0x0000C8u) << c.what;
  }
}

// A 40x20 premultiplied picture in a memory DC: left half red at alpha 128,
// right half fully transparent, one opaque green pixel at (30, 5).
class LayeredPicture {
 public:
  LayeredPicture() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 40;
    bi.bmiHeader.biHeight = -20;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    screen_ = GetDC(nullptr);
    mem_ = CreateCompatibleDC(screen_);
    dib_ = CreateDIBSection(mem_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib_) return;
    old_ = SelectObject(mem_, dib_);
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) px[y * 40 + x] = x < 20 ? 0x80640000u : 0;
    px[5 * 40 + 30] = 0xFF00FF00u;
  }
  ~LayeredPicture() {
    if (dib_) {
      SelectObject(mem_, old_);
      DeleteObject(dib_);
    }
    DeleteDC(mem_);
    ReleaseDC(nullptr, screen_);
  }
  bool ok() const { return dib_ != nullptr; }
  HDC screen() const { return screen_; }
  HDC dc() const { return mem_; }

 private:
  HDC screen_ = nullptr;
  HDC mem_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(Compositor, UpdateLayeredWindowWithPerPixelAlpha) {
  Make(RECT{0, 0, 100, 100}, 0x0000C8);
  HWND top = MakeLayered(RECT{0, 0, 10, 10});
  ASSERT_NE(top, nullptr);
  LayeredPicture picture;
  ASSERT_TRUE(picture.ok());

  POINT dst{30, 40}, src{0, 0};
  SIZE size{40, 20};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(top, picture.screen(), &dst, &size, picture.dc(), &src, 0, &blend, ULW_ALPHA));
  ComposedImage img = Screen();
  // 100 + 200 * 127 / 255.
  ExpectNear(At(img, 35, 45), 0x640064, "half-transparent red");
  EXPECT_EQ(At(img, 55, 45), 0x0000C8u);
  EXPECT_EQ(At(img, 60, 45), 0x00FF00u);
  EXPECT_EQ(At(img, 35, 65), 0x0000C8u);  // below the window's new size

  // The constant alpha multiplies the pixels' own.
  blend.SourceConstantAlpha = 128;
  ASSERT_TRUE(UpdateLayeredWindow(top, picture.screen(), nullptr, nullptr, picture.dc(), &src, 0, &blend, ULW_ALPHA));
  img = Screen();
  // Source 50 at alpha 64 over 200: 50 + 200 * 191 / 255 = 150.
  ExpectNear(At(img, 35, 45), 0x320096, "red at quarter alpha");
  ExpectNear(At(img, 60, 45), 0x008064, "green at half alpha");
}

// Without AC_SRC_ALPHA (or with ULW_OPAQUE, or once SetLayeredWindowAttributes
// takes over) the pixels' alpha is not used: the picture is opaque and only
// the constant alpha blends it.
TEST_F(Compositor, PixelAlphaOnlyWithSourceAlphaFormat) {
  Make(RECT{0, 0, 100, 100}, 0x0000C8);
  HWND top = MakeLayered(RECT{30, 40, 70, 60});
  ASSERT_NE(top, nullptr);
  LayeredPicture picture;
  ASSERT_TRUE(picture.ok());
  POINT src{0, 0};
  struct Case {
    const char* what;
    BYTE alphaFormat;
    BYTE constantAlpha;
    DWORD flags;
    std::uint32_t red, clear;  // at a red and at a transparent pixel
  };
  // 100 * 128 / 255 = 50, 200 * 127 / 255 = 99.6.
  const Case cases[] = {
      {"constant opaque", 0, 255, ULW_ALPHA, 0x640000, 0x000000},
      {"constant half", 0, 128, ULW_ALPHA, 0x320064, 0x000064},
      {"opaque flag ignores the pixels' alpha", AC_SRC_ALPHA, 128, ULW_OPAQUE, 0x640000, 0x000000},
      {"per pixel", AC_SRC_ALPHA, 255, ULW_ALPHA, 0x640064, 0x0000C8},
  };
  for (const Case& c : cases) {
    BLENDFUNCTION blend{AC_SRC_OVER, 0, c.constantAlpha, c.alphaFormat};
    ASSERT_TRUE(UpdateLayeredWindow(top, picture.screen(), nullptr, nullptr, picture.dc(), &src, 0, &blend, c.flags))
        << c.what;
    ComposedImage img = Screen();
    ExpectNear(At(img, 35, 45), c.red, c.what);
    ExpectNear(At(img, 55, 45), c.clear, c.what);
  }
  // After per-pixel alpha, SetLayeredWindowAttributes alone decides again.
  ASSERT_TRUE(SetLayeredWindowAttributes(top, 0, 255, LWA_ALPHA));
  ComposedImage img = Screen();
  ExpectNear(At(img, 35, 45), 0x640000, "attributes after per-pixel alpha");
  ExpectNear(At(img, 55, 45), 0x000000, "attributes after per-pixel alpha");
}

// A back end composes from the windows' own surfaces, under the window
// system's lock, into a picture it holds (rows wider than the picture, as
// an SDL surface's may be): the same pixels as from copies, nothing written
// past a row, and no surface left pointed at after.
TEST_F(Compositor, ComposedFromTheLiveSurfacesIntoAPictureWithWiderRows) {
  Make(RECT{20, 20, 120, 120}, 0xC80000);
  HWND over = Make(RECT{60, 60, 160, 160}, 0x0000C8, WS_EX_LAYERED);
  ASSERT_TRUE(SetLayeredWindowAttributes(over, 0, 128, LWA_ALPHA));
  const RECT area{10, 10, 170, 170};
  const ComposedImage copied = ComposeScreen(area, kBackground);
  ASSERT_EQ(copied.width, 160);
  constexpr int kPitch = 168;
  constexpr std::uint32_t kUntouched = 0xDEADBEEF;
  std::vector<std::uint32_t> picture(static_cast<size_t>(kPitch) * 160, kUntouched);
  std::vector<platform::TopLevelSnapshot> tops = platform::SnapshotTopLevels(false);
  platform::WithLiveSurfaces(tops, [&] {
    for (const platform::TopLevelSnapshot& t : tops) {
      if (t.OnScreen()) {
        EXPECT_NE(t.Pixels(), nullptr);
      }
    }
    platform::ComposeWindowsInto(tops, area, kBackground, 0,
                                 platform::ComposeTarget{picture.data(), 160, 160, kPitch * 4});
  });
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 160; ++x)
      ASSERT_EQ(picture[static_cast<size_t>(y) * kPitch + x], copied.pixels[static_cast<size_t>(y) * 160 + x])
          << x << "," << y;
    for (int x = 160; x < kPitch; ++x) ASSERT_EQ(picture[static_cast<size_t>(y) * kPitch + x], kUntouched);
  }
  for (const platform::TopLevelSnapshot& t : tops) EXPECT_EQ(t.Pixels(), nullptr);
}

// Paints what it is asked to repaint in the colour kept in its user data.
LRESULT PaintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ERASEBKGND) return 1;
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    const auto rgb = static_cast<std::uint32_t>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    FillRect(dc, &ps.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool Inside(const RECT& in, const RECT& out) {
  return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}

// A present composes again only what was drawn (on a window, or under a
// window that shows it), and that gives the picture a whole compose gives:
// a child window's repaint, a repaint under a half-transparent layered
// window, a drawing on the layered window itself, an opaque window above.
TEST_F(Compositor, ComposingOnlyWhatWasDrawnGivesTheWholePicture) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PaintingProc;
  wc.lpszClassName = u"CompositorPaintingWindow";
  RegisterClassExW(&wc);
  HWND bottom = Make(RECT{0, 0, 160, 160}, 0x0000C8);
  HWND child = CreateWindowExW(0, u"CompositorPaintingWindow", u"", WS_CHILD | WS_VISIBLE, 20, 20, 40, 40, bottom,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  SetWindowLongPtrW(child, GWLP_USERDATA, 0x00B400);
  HWND layered = Make(RECT{100, 100, 180, 180}, 0xC80000, WS_EX_LAYERED);
  ASSERT_TRUE(SetLayeredWindowAttributes(layered, 0, 128, LWA_ALPHA));
  HWND above = Make(RECT{120, 0, 200, 60}, 0x808080);
  platform::testing::PumpUntilIdle();

  // The pictures as the back end shows them, composed whole; what was drawn
  // so far is in them.
  std::vector<platform::TopLevelSnapshot> tops = platform::SnapshotTopLevels(true);
  platform::TakeDrawnRects(tops);
  std::vector<ComposedImage> shown;
  for (size_t i = 0; i < tops.size(); ++i)
    shown.push_back(platform::ComposeWindows(tops, tops[i].rect, kBackground, i));

  // A part of the child repainted; a part of the bottom window under the
  // layered one drawn; a drawing on the layered window.
  SetWindowLongPtrW(child, GWLP_USERDATA, 0xE0E000);
  const RECT childPart{5, 5, 15, 15};
  InvalidateRect(child, &childPart, FALSE);
  UpdateWindow(child);
  platform::testing::FillClipped(bottom, RECT{110, 110, 130, 130}, 0x00FFFF);
  platform::testing::FillClipped(layered, RECT{50, 50, 70, 70}, 0xFF00FF);

  tops = platform::SnapshotTopLevels(true);
  const std::vector<std::vector<RECT>> drawn = platform::TakeDrawnRects(tops);
  ASSERT_EQ(drawn.size(), tops.size());
  for (size_t i = 0; i < tops.size(); ++i) {
    const ComposedImage whole = platform::ComposeWindows(tops, tops[i].rect, kBackground, i);
    const std::vector<RECT> parts = platform::ChangedParts(tops, i, drawn);
    if (tops[i].hwnd == above) {
      EXPECT_TRUE(parts.empty());
    }
    if (tops[i].hwnd == bottom) {
      // The child's repaint counts as its repainted part, not the window.
      const RECT repainted{25, 25, 35, 35};
      EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const RECT& r) { return Inside(repainted, r); }));
      for (const RECT& r : parts) EXPECT_LE((r.right - r.left) * (r.bottom - r.top), 20 * 20);
    }
    if (tops[i].hwnd == layered) {
      // What was drawn under it shows through it.
      const RECT under{110, 110, 130, 130};
      EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [&](const RECT& r) { return Inside(under, r); }));
    }
    ComposedImage updated = shown[i];
    const platform::ComposeTarget target{updated.pixels.data(), updated.width, updated.height, updated.width * 4};
    for (const RECT& part : parts)
      platform::ComposeWindowsPart(tops, tops[i].rect, kBackground, i, target, part);
    ASSERT_EQ(updated.pixels.size(), whole.pixels.size());
    const RECT& area = tops[i].rect;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        const bool inPart =
            std::any_of(parts.begin(), parts.end(), [&](const RECT& r) { return Inside(RECT{x, y, x + 1, y + 1}, r); });
        // Nothing outside the changed parts is written.
        if (!inPart) {
          ASSERT_EQ(At(updated, x, y), At(shown[i], x, y)) << i << ": " << x << "," << y;
        }
        ASSERT_EQ(At(updated, x, y), At(whole, x, y)) << i << ": " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(At(platform::ComposeWindows(tops, RECT{0, 0, 200, 200}, kBackground), 30, 30), 0xE0E000u);
}

// Rectangles as (left, top, right, bottom), in order, to compare as sets.
std::vector<std::tuple<LONG, LONG, LONG, LONG>> Corners(const std::vector<RECT>& rects) {
  std::vector<std::tuple<LONG, LONG, LONG, LONG>> corners;
  for (const RECT& r : rects) corners.emplace_back(r.left, r.top, r.right, r.bottom);
  std::sort(corners.begin(), corners.end());
  return corners;
}

// What was drawn on a window, as the parts its present composes: drawings
// that overlap are composed once, as their bounding box, where that box
// holds no more pixels than they do; drawings far apart stay apart.
TEST_F(Compositor, ChangedPartsComposeEachDrawnPixelOnce) {
  HWND window = Make(RECT{0, 0, 200, 200}, 0x0000C8);
  const struct {
    const char* what;
    std::vector<RECT> drawn;
    std::vector<RECT> parts;
  } cases[] = {
      {"one inside another", {{10, 10, 20, 20}, {0, 0, 50, 50}}, {{0, 0, 50, 50}}},
      {"two halves overlapping", {{0, 0, 100, 60}, {0, 40, 100, 100}}, {{0, 0, 100, 100}}},
      {"two side by side", {{0, 0, 50, 80}, {50, 0, 100, 80}}, {{0, 0, 100, 80}}},
      {"far apart", {{0, 0, 10, 10}, {150, 150, 160, 160}}, {{0, 0, 10, 10}, {150, 150, 160, 160}}},
      {"a corner's overlap, whose box would add pixels",
       {{0, 0, 60, 60}, {50, 50, 110, 110}},
       {{0, 0, 60, 60}, {50, 50, 110, 110}}},
      {"a third joining the box of two",
       {{0, 0, 40, 100}, {60, 0, 100, 100}, {20, 0, 80, 100}},
       {{0, 0, 100, 100}}},
      {"drawn past the window's edge", {{150, 150, 260, 260}}, {{150, 150, 200, 200}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<platform::TopLevelSnapshot> tops = platform::SnapshotTopLevels(true);
    const auto at = std::find_if(tops.begin(), tops.end(), [&](const auto& t) { return t.hwnd == window; });
    ASSERT_NE(at, tops.end());
    const size_t index = static_cast<size_t>(at - tops.begin());
    std::vector<std::vector<RECT>> drawn(tops.size());
    drawn[index] = c.drawn;
    EXPECT_EQ(Corners(platform::ChangedParts(tops, index, drawn)), Corners(c.parts));
  }
}

// Composed over the picture the display shows, only the pixels that
// changed are written and reported: a drawing in the colour already there
// is left out, and changes at a row's first and last pixel are in. A window
// with cut corners has its corners' rows composed over the desktop and the
// rows between compared with its own pixels: both ways hold.
TEST_F(Compositor, ComposingOverTheShownPictureReportsOnlyWhatChanged) {
  struct Case {
    const char* what;
    bool cutCorners;
  };
  const Case cases[] = {{"a window alone", false}, {"a window with cut corners", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND w = Make(RECT{0, 0, 160, 100}, 0x0000C8);
    if (c.cutCorners) {
      HRGN rgn = CreateRectRgn(4, 0, 156, 100);
      HRGN middle = CreateRectRgn(0, 4, 160, 96);
      CombineRgn(rgn, rgn, middle, RGN_OR);
      DeleteObject(middle);
      ASSERT_TRUE(SetWindowRgn(w, rgn, TRUE));
    }
    std::vector<platform::TopLevelSnapshot> tops = platform::SnapshotTopLevels(true);
    const RECT area = tops[0].rect;
    ComposedImage shown = platform::ComposeWindows(tops, area, kBackground, 0);

    const RECT changes[] = {{4, 0, 5, 1}, {0, 50, 1, 51}, {159, 40, 160, 41}, {70, 70, 73, 73}, {4, 99, 156, 100}};
    for (const RECT& r : changes) Fill(w, r, 0x00B400);
    Fill(w, RECT{10, 20, 50, 30}, 0x0000C8);  // drawn, but as it was
    tops = platform::SnapshotTopLevels(true);
    const ComposedImage whole = platform::ComposeWindows(tops, area, kBackground, 0);
    std::vector<std::uint32_t> scratch;
    std::vector<RECT> changed;
    const platform::ComposeTarget target{shown.pixels.data(), shown.width, shown.height, shown.width * 4};
    // In quarters, as the parts drawn come: each starts inside the window.
    const RECT quarters[] = {{0, 0, 80, 50}, {80, 0, 160, 50}, {0, 50, 80, 100}, {80, 50, 160, 100}};
    for (const RECT& part : quarters)
      platform::ComposeWindowsPartChanges(tops, area, kBackground, 0, target, part, scratch, changed);
    const size_t bandsPerQuarter = (50 + platform::kChangeBandRows - 1) / platform::kChangeBandRows;
    EXPECT_LE(changed.size(), std::size(quarters) * bandsPerQuarter);
    auto reported = [&](int x, int y) {
      return std::any_of(changed.begin(), changed.end(),
                         [&](const RECT& r) { return Inside(RECT{x, y, x + 1, y + 1}, r); });
    };
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) {
        ASSERT_EQ(At(shown, x, y), At(whole, x, y)) << x << "," << y;
        const bool inChange = std::any_of(std::begin(changes), std::end(changes),
                                          [&](const RECT& r) { return Inside(RECT{x, y, x + 1, y + 1}, r); });
        if (inChange) {
          ASSERT_TRUE(reported(x, y)) << x << "," << y;
        }
      }
    for (int y = 20; y < 30; ++y)
      for (int x = 10; x < 50; ++x) EXPECT_FALSE(reported(x, y)) << x << "," << y;

    // Nothing changed since: nothing is reported.
    changed.clear();
    platform::ComposeWindowsPartChanges(tops, area, kBackground, 0, target, area, scratch, changed);
    EXPECT_TRUE(changed.empty());
    DestroyWindow(w);
    platform::testing::PumpUntilIdle();
  }
}

// An opaque window's pixels count whatever alpha they carry: put again as
// they were, with an alpha other than the picture's, they are no change.
TEST_F(Compositor, PixelsPutAgainWithAnotherAlphaAreNoChange) {
  HWND top = MakeLayered(RECT{30, 40, 70, 60});
  ASSERT_NE(top, nullptr);
  LayeredPicture picture;
  ASSERT_TRUE(picture.ok());
  POINT src{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, 0};
  ASSERT_TRUE(UpdateLayeredWindow(top, picture.screen(), nullptr, nullptr, picture.dc(), &src, 0, &blend, ULW_OPAQUE));
  std::vector<platform::TopLevelSnapshot> tops = platform::SnapshotTopLevels(true);
  const RECT area = tops[0].rect;
  ComposedImage shown = platform::ComposeWindows(tops, area, kBackground, 0);
  const ComposedImage before = shown;

  ASSERT_TRUE(UpdateLayeredWindow(top, picture.screen(), nullptr, nullptr, picture.dc(), &src, 0, &blend, ULW_OPAQUE));
  tops = platform::SnapshotTopLevels(true);
  std::vector<std::uint32_t> scratch;
  std::vector<RECT> changed;
  const platform::ComposeTarget target{shown.pixels.data(), shown.width, shown.height, shown.width * 4};
  platform::ComposeWindowsPartChanges(tops, area, kBackground, 0, target, area, scratch, changed);
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(shown.pixels, before.pixels);
}

// A window drawn anew from some row on (a page switched) is composed
// straight once the rows of kChangingBandsToCompose bands in a row have
// changed: the picture is the whole compose's, and from there on every row
// is reported, changed or not, as nothing of it is compared.
TEST_F(Compositor, APictureDrawnAnewIsComposedStraightOnceItsRowsKeepChanging) {
  HWND w = Make(RECT{0, 0, 160, 200}, 0x0000C8);
  std::vector<platform::TopLevelSnapshot> tops = platform::SnapshotTopLevels(true);
  const RECT area = tops[0].rect;
  ComposedImage shown = platform::ComposeWindows(tops, area, kBackground, 0);
  // The first band as it was; then new rows; the last ones drawn as they were.
  const int firstNew = platform::kChangeBandRows, lastNew = 143;
  for (int y = firstNew; y <= lastNew; ++y) Fill(w, RECT{0, y, 160, y + 1}, 0x001000u * static_cast<unsigned>(y % 16 + 1));
  Fill(w, RECT{0, lastNew + 1, 160, 200}, 0x0000C8);
  tops = platform::SnapshotTopLevels(true);
  const ComposedImage whole = platform::ComposeWindows(tops, area, kBackground, 0);
  std::vector<std::uint32_t> scratch;
  std::vector<RECT> changed;
  const platform::ComposeTarget target{shown.pixels.data(), shown.width, shown.height, shown.width * 4};
  platform::ComposeWindowsPartChanges(tops, area, kBackground, 0, target, area, scratch, changed);
  auto reported = [&](int y) {
    return std::any_of(changed.begin(), changed.end(), [&](const RECT& r) { return Inside(RECT{80, y, 81, y + 1}, r); });
  };
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) ASSERT_EQ(At(shown, x, y), At(whole, x, y)) << x << "," << y;
    const bool expected = y >= firstNew;
    EXPECT_EQ(reported(y), expected) << "row " << y;
  }
}

// A snapshot kept from one look to the next, as the SDL back end keeps it,
// reads what a fresh one reads after every kind of change: a window given
// another region (its old rectangles are kept only while it keeps its
// region), retitled, gone or new, and a paint to come in it or in a shown
// child window.
TEST_F(Compositor, AKeptSnapshotFollowsTheWindowsAsAFreshOneDoes) {
  HWND a = Make(RECT{10, 10, 110, 110}, 0xC80000);
  HWND b = Make(RECT{50, 50, 150, 150}, 0x0000C8);
  HWND child = CreateWindowExW(0, u"CompositorTestWindow", u"", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, b, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  platform::testing::PumpUntilIdle();
  std::vector<platform::TopLevelSnapshot> kept;
  auto same = [&](const char* step) {
    SCOPED_TRACE(step);
    platform::SnapshotTopLevels(kept);
    const std::vector<platform::TopLevelSnapshot> fresh = platform::SnapshotTopLevels(false);
    ASSERT_EQ(kept.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
      EXPECT_EQ(kept[i].hwnd, fresh[i].hwnd) << i;
      EXPECT_TRUE(kept[i].title == fresh[i].title) << i;
      EXPECT_TRUE(Inside(kept[i].rect, fresh[i].rect) && Inside(fresh[i].rect, kept[i].rect)) << i;
      EXPECT_EQ(kept[i].hasRegion, fresh[i].hasRegion) << i;
      ASSERT_EQ(kept[i].region.size(), fresh[i].region.size()) << i;
      for (size_t r = 0; r < fresh[i].region.size(); ++r)
        EXPECT_TRUE(Inside(kept[i].region[r], fresh[i].region[r]) && Inside(fresh[i].region[r], kept[i].region[r]))
            << i << ": " << r;
      EXPECT_EQ(kept[i].paintUnderway, fresh[i].paintUnderway) << i;
    }
  };
  same("first look");
  SetWindowRgn(a, CreateRectRgn(0, 0, 50, 50), FALSE);
  same("a region given");
  SetWindowRgn(a, CreateRectRgn(10, 10, 40, 90), FALSE);
  same("another region");
  SetWindowRgn(a, nullptr, FALSE);
  same("the region taken away");
  SetWindowTextW(b, u"renamed");
  InvalidateRect(child, nullptr, FALSE);
  same("a title and a child's paint to come");
  EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const auto& t) { return t.hwnd == b && t.paintUnderway; }));
  platform::testing::PumpUntilIdle();
  same("painted");
  DestroyWindow(b);
  Make(RECT{20, 20, 40, 40}, 0x00C800);
  same("one gone, one new");
}

TEST_F(Compositor, MonitorPictureAndPng) {
  Make(RECT{0, 0, 30, 30}, 0x00FF00);
  platform::testing::PixelImage img;
  ASSERT_TRUE(platform::testing::ComposeMonitor(0, img));
  const auto monitors = platform::Backend().Monitors();
  EXPECT_EQ(img.width, monitors[0].monitor.right - monitors[0].monitor.left);
  EXPECT_EQ(img.ColorAt(10, 10), RGB(0, 255, 0));
  EXPECT_FALSE(platform::testing::ComposeMonitor(5, img));
  EXPECT_FALSE(platform::testing::ComposeMonitor(-1, img));
  const std::string path = ::testing::TempDir() + "compositor_monitor.png";
  EXPECT_TRUE(platform::testing::WriteScreenPng(path));
  EXPECT_FALSE(platform::testing::WriteScreenPng(path, 7));
}

}  // namespace
