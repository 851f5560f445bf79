// The split layout's copies, as a page switch makes them: each layout of
// split page 10 (the page of the project's skin with the most layouts: one
// of four rows, each row a layout of three areas) copies what lies under it
// into its own memory DC and its memory DC back, every time its look is out
// of date.
//
// BM_LayoutCopiesOnPaintDC draws the page's five layouts (CDuiLayout,
// nothing else) on a real window's paint DC: a 1280 x 800 top-level window
// of the headless window system, invalidated whole and painted through
// WM_PAINT, BeginPaint's DC handed to each layout's Draw with its look out
// of date. With the argument 1 the window holds the page's twelve view
// windows, as the modules' views sit on a page, so the paint DC's clip is
// the client area less twelve rectangles (and the copies onto it skip
// them). BM_LayoutCopiesOnBackBuffer draws the same layouts into a memory
// DC of the window's size, as a dialog paints into its back buffer.
//
// The time is that of the layouts' Draw calls alone. The floor is memcpy of
// the same bytes: for each layout, the rows of its rectangle from a buffer
// of the window's size into one of the layout's size and back, taken in
// turn with the layouts' copies; "x_memcpy" is the layouts' time over the
// floor's, "bytes_per_round" the bytes one round of the five layouts copies.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "dui/advanced/dui_layout.h"
#include "dui/core/dui_system.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/cdc.h"
#include "platform/user/user.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 800;
// Page 10 inside the main window's content area: four rows of a quarter
// each, bars of 4 pixels between them; three areas to a row, a third each.
constexpr RECT kPage{1, 60, 1279, 766};
constexpr int kRows = 4, kAreas = 3, kSplit = 4;

std::vector<RECT> LayoutRects() {
  std::vector<RECT> rects{kPage};
  const int height = kPage.bottom - kPage.top;
  int top = kPage.top;
  for (int row = 0; row < kRows; ++row) {
    const int bottom = row == kRows - 1 ? kPage.bottom : top + height / kRows;
    rects.push_back({kPage.left, top, kPage.right, bottom});
    top = bottom + kSplit;
  }
  return rects;
}

// The view windows of the page's twelve areas (inside each area's frame).
std::vector<RECT> ViewRects() {
  std::vector<RECT> views;
  const std::vector<RECT> layouts = LayoutRects();
  const int width = kPage.right - kPage.left;
  for (size_t row = 1; row < layouts.size(); ++row) {
    int left = kPage.left;
    for (int area = 0; area < kAreas; ++area) {
      const int right = area == kAreas - 1 ? kPage.right : left + width / kAreas;
      views.push_back({left + 2, layouts[row].top + 2, right - 2, layouts[row].bottom - 2});
      left = right + kSplit;
    }
  }
  return views;
}

long long BytesPerRound() {
  long long bytes = 0;
  for (const RECT& r : LayoutRects()) bytes += 2LL * (r.right - r.left) * (r.bottom - r.top) * 4;
  return bytes;
}

// The floor: the same rows copied in and out with memcpy.
class MemcpyCopies {
 public:
  MemcpyCopies() : window_(static_cast<size_t>(kWidth) * kHeight, 0xFF102030u) {
    for (const RECT& r : LayoutRects())
      caches_.emplace_back(static_cast<size_t>(r.right - r.left) * (r.bottom - r.top), 0u);
  }
  void Run() {
    const std::vector<RECT>& rects = rects_;
    for (size_t i = 0; i < rects.size(); ++i) {
      const RECT& r = rects[i];
      const int w = r.right - r.left;
      std::uint32_t* cache = caches_[i].data();
      for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(cache + static_cast<size_t>(y - r.top) * w, &window_[static_cast<size_t>(y) * kWidth + r.left],
                    static_cast<size_t>(w) * 4);
      for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(&window_[static_cast<size_t>(y) * kWidth + r.left], cache + static_cast<size_t>(y - r.top) * w,
                    static_cast<size_t>(w) * 4);
    }
    benchmark::DoNotOptimize(window_.data());
  }

 private:
  std::vector<RECT> rects_ = LayoutRects();
  std::vector<std::uint32_t> window_;
  std::vector<std::vector<std::uint32_t>> caches_;
};

// The page's layouts, each of its rectangle, drawn with their looks out of
// date.
class PageLayouts {
 public:
  explicit PageLayouts(HWND owner) {
    for (const RECT& r : LayoutRects()) {
      layouts_.push_back(std::make_unique<CDuiLayout>(owner, nullptr));
      layouts_.back()->SetRect(CRect(r));
    }
  }
  // The time the layouts' Draw calls took.
  Clock::duration Draw(CDC& dc, const CRect& update) {
    for (auto& layout : layouts_) layout->SetUpdate(FALSE);
    const Clock::time_point start = Clock::now();
    for (auto& layout : layouts_) layout->Draw(dc, update);
    return Clock::now() - start;
  }

 private:
  std::vector<std::unique_ptr<CDuiLayout>> layouts_;
};

PageLayouts* g_painting = nullptr;
Clock::duration g_drawn{};

LRESULT PageWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    if (g_painting) g_drawn += g_painting->Draw(*CDC::FromHandle(dc), CRect(paint.rcPaint));
    EndPaint(hwnd, &paint);
    return 0;
  }
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterClasses() {
  static const bool registered = [] {
    ::setenv("PLATFORM_BACKEND", "headless", 0);
    DuiSystem::Instance();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PageWindowProc;
    wc.lpszClassName = u"LayoutBenchPage";
    RegisterClassExW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"LayoutBenchView";
    RegisterClassExW(&wc);
    return true;
  }();
  (void)registered;
}

// Times the layouts' copies against the floor, one in turn with the other.
template <typename Round>
void MeasureCopies(benchmark::State& state, Round round) {
  MemcpyCopies floor;
  round();
  floor.Run();
  Clock::duration layouts{}, floorTime{};
  for (auto _ : state) {
    const Clock::duration drawn = round();
    layouts += drawn;
    const Clock::time_point floorStart = Clock::now();
    floor.Run();
    floorTime += Clock::now() - floorStart;
    state.SetIterationTime(std::chrono::duration<double>(drawn).count());
  }
  if (floorTime.count() > 0)
    state.counters["x_memcpy"] = static_cast<double>(layouts.count()) / static_cast<double>(floorTime.count());
  state.counters["bytes_per_round"] = static_cast<double>(BytesPerRound());
}

void BM_LayoutCopiesOnPaintDC(benchmark::State& state) {
  RegisterClasses();
  HWND window = CreateWindowExW(0, u"LayoutBenchPage", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth,
                                kHeight, nullptr, nullptr, nullptr, nullptr);
  if (!window) return state.SkipWithError("the window was not created");
  if (state.range(0) == 1) {
    for (const RECT& v : ViewRects())
      CreateWindowExW(0, u"LayoutBenchView", u"", WS_CHILD | WS_VISIBLE, v.left, v.top, v.right - v.left,
                      v.bottom - v.top, window, nullptr, nullptr, nullptr);
  }
  UpdateWindow(window);
  PageLayouts layouts(window);
  g_painting = &layouts;
  MeasureCopies(state, [&] {
    g_drawn = {};
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    return g_drawn;
  });
  g_painting = nullptr;
  DestroyWindow(window);
}
BENCHMARK(BM_LayoutCopiesOnPaintDC)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LayoutCopiesOnBackBuffer(benchmark::State& state) {
  RegisterClasses();
  HWND window = CreateWindowExW(0, u"LayoutBenchPage", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                nullptr, nullptr, nullptr);
  if (!window) return state.SkipWithError("the window was not created");
  HDC screen = GetDC(window);
  CDC back;
  back.CreateCompatibleDC(CDC::FromHandle(screen));
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(CDC::FromHandle(screen), kWidth, kHeight);
  CBitmap* old = back.SelectObject(&bitmap);
  ReleaseDC(window, screen);
  PageLayouts layouts(window);
  MeasureCopies(state, [&] { return layouts.Draw(back, CRect(0, 0, kWidth, kHeight)); });
  back.SelectObject(old);
  DestroyWindow(window);
}
BENCHMARK(BM_LayoutCopiesOnBackBuffer)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
