// The split layouts' own drawing, as a page switch makes it: each layout of
// split page 10 (the page of the project's skin with the most layouts: one
// of four rows, each row a layout of three areas) draws its dividers every
// time its look is out of date. For each divider but the last, what lies
// under its bar and its thumb is copied into the layout's memory DC, the
// split picture is drawn stretched over the bar and the thumb picture over
// the thumb, and that strip is copied back; nothing else of the layout's
// rectangle is touched. The project's skin gives its layouts no pictures,
// so they draw nothing at all; the layouts here have a split picture as
// thick as their bars (4 pixels) and a thumb picture thicker than them
// (24 x 8), as a skin with pictures gives them.
//
// BM_LayoutDividersOnPaintDC draws the page's five layouts (CDuiLayout and
// their empty panes, nothing else) on a real window's paint DC: a 1280 x 800
// top-level window of the headless window system, invalidated whole and
// painted through WM_PAINT, BeginPaint's DC handed to each layout's Draw
// with its look out of date. With the argument 1 the window holds the
// page's twelve view windows, as the modules' views sit on a page, so the
// paint DC's clip is the client area less twelve rectangles.
// BM_LayoutDividersOnBackBuffer draws the same layouts into a memory DC of
// the window's size, as a dialog paints into its back buffer.
//
// The time is that of the layouts' Draw calls alone. The floor does the
// same with the plain libraries, taken in turn with the layouts' rounds: for
// each strip, its rows copied with memcpy from a buffer of the window's size
// into one of the strip's size, the two pictures drawn over it with Cairo
// as the layout draws them (scaled into the bar and the thumb, the edges
// padded, bilinear), and the rows copied back. "x_floor" is the layouts'
// time over the floor's, "bytes_per_round" the bytes one round copies in
// and out.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dui/advanced/advanced_controls.h"
#include "dui/advanced/dui_layout.h"
#include "dui/controls/basic_controls.h"
#include "dui/core/dui_system.h"
#include "dui/core/dui_xml.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/cdc.h"
#include "platform/testing/pixels.h"
#include "platform/user/user.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 800;
// Page 10 inside the main window's content area: four rows of a quarter
// each, bars of 4 pixels between them; three areas to a row, a third each.
constexpr RECT kPage{1, 60, 1279, 766};
constexpr int kRows = 4, kAreas = 3, kSplit = 4;
constexpr int kThumbLength = 24, kThumbThickness = 8;
constexpr std::uint32_t kSplitArgb = 0xFF2B3139u, kThumbArgb = 0xFF5A6470u;
// The pictures, in a folder of their own below the program folder (where
// the framework looks for skin files on disk); made for the run and
// removed after it.
constexpr char kPictureFolder[] = "bench_layout_pictures";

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

std::filesystem::path PictureFolder() {
  return std::filesystem::path(platform::ToLinuxPath(platform::ProgramFolder())) / kPictureFolder;
}

// A solid picture of `width` x `height`.
std::string WriteSolid(const std::string& name, int width, int height, std::uint32_t argb) {
  platform::testing::PixelImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, argb);
  std::filesystem::create_directories(PictureFolder());
  platform::testing::WritePng(image, (PictureFolder() / name).string());
  return (PictureFolder() / name).string();
}

// The two pictures, written once and removed when the program ends.
struct Pictures {
  std::string split, thumb;  // their files
  Pictures() {
    split = WriteSolid("split.png", 6, kSplit, kSplitArgb);
    thumb = WriteSolid("thumb.png", kThumbLength, kThumbThickness, kThumbArgb);
  }
  ~Pictures() {
    std::error_code ignored;
    std::filesystem::remove_all(PictureFolder(), ignored);
  }
};

const Pictures& ThePictures() {
  static const Pictures pictures;
  return pictures;
}

// What one layout of the page is: its type and its panes' shares.
std::string LayoutXml(bool vertical, int panes) {
  std::string xml = std::string("<layout layout-type=\"") + (vertical ? "vertical" : "horizontal") +
                    "\" split-width=\"4\" img-split=\"" + kPictureFolder + "\\split.png\" img-thumb=\"" +
                    kPictureFolder + "\\thumb.png\">";
  const std::string share = vertical ? "%33.33" : "%25";
  for (int i = 0; i < panes; ++i) xml += "<layout-div div-pos=\"" + (i + 1 == panes ? "%100" : share) + "\"/>";
  return xml + "</layout>";
}

// The strips a layout draws: each divider's bar and thumb but the last's,
// cut to the layout.
std::vector<CRect> StripsOf(CDuiLayout& layout) {
  std::vector<CRect> strips;
  for (int i = 0; i + 1 < layout.GetDivisionCount(); ++i) {
    CRect strip;
    strip.UnionRect(&layout.GetDivision(i).barRect, &layout.GetDivision(i).thumbRect);
    const CRect rect = layout.GetRect();
    strip.IntersectRect(&strip, &rect);
    strips.push_back(strip);
  }
  return strips;
}

// The page's layouts, each of its rectangle, drawn with their looks out of
// date.
class PageLayouts {
 public:
  explicit PageLayouts(HWND owner) {
    const std::vector<RECT> rects = LayoutRects();
    for (size_t i = 0; i < rects.size(); ++i) {
      auto layout = std::make_unique<CDuiLayout>(owner, nullptr);
      layout->SetRect(CRect(rects[i]));
      DuiXmlDocument document;
      const bool outer = i == 0;
      document.LoadString(CString(platform::Utf8ToUtf16(LayoutXml(!outer, outer ? kRows : kAreas))));
      layout->Load(document.Child(u"layout"));
      layouts_.push_back(std::move(layout));
    }
  }
  // The time the layouts' Draw calls took.
  Clock::duration Draw(CDC& dc, const CRect& update) {
    for (auto& layout : layouts_) layout->SetUpdate(FALSE);
    const Clock::time_point start = Clock::now();
    for (auto& layout : layouts_) layout->Draw(dc, update);
    return Clock::now() - start;
  }
  std::vector<CRect> Strips() {
    std::vector<CRect> all;
    for (auto& layout : layouts_)
      for (const CRect& strip : StripsOf(*layout)) all.push_back(strip);
    return all;
  }
  // Where a strip's layout draws its pictures: the bars and thumbs that
  // meet the strip.
  std::vector<std::pair<CRect, bool>> PicturesOver(const CRect& strip) {
    std::vector<std::pair<CRect, bool>> pictures;  // the rectangle, and whether it is a thumb
    for (auto& layout : layouts_) {
      for (bool thumb : {false, true}) {
        for (int i = 0; i + 1 < layout->GetDivisionCount(); ++i) {
          const CRect at = thumb ? layout->GetDivision(i).thumbRect : layout->GetDivision(i).barRect;
          CRect meet;
          if (meet.IntersectRect(&at, &strip)) pictures.push_back({at, thumb});
        }
      }
    }
    return pictures;
  }

 private:
  std::vector<std::unique_ptr<CDuiLayout>> layouts_;
};

// The floor: the same strips copied in and out with memcpy, the pictures
// drawn over them with Cairo.
class PlainDividers {
 public:
  explicit PlainDividers(PageLayouts& layouts)
      : window_(static_cast<size_t>(kWidth) * kHeight, 0xFF102030u),
        split_(cairo_image_surface_create_from_png(ThePictures().split.c_str())),
        thumb_(cairo_image_surface_create_from_png(ThePictures().thumb.c_str())) {
    for (const CRect& strip : layouts.Strips()) {
      Strip s;
      s.rect = strip;
      s.pixels.resize(static_cast<size_t>(strip.Width()) * strip.Height());
      s.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(s.pixels.data()),
                                                      CAIRO_FORMAT_ARGB32, strip.Width(), strip.Height(),
                                                      strip.Width() * 4);
      s.pictures = layouts.PicturesOver(strip);
      strips_.push_back(std::move(s));
    }
  }
  ~PlainDividers() {
    for (Strip& s : strips_) cairo_surface_destroy(s.surface);
    cairo_surface_destroy(split_);
    cairo_surface_destroy(thumb_);
  }
  PlainDividers(const PlainDividers&) = delete;
  PlainDividers& operator=(const PlainDividers&) = delete;

  void Run() {
    for (Strip& s : strips_) {
      const CRect& r = s.rect;
      const int w = r.Width();
      for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(&s.pixels[static_cast<size_t>(y - r.top) * w], &window_[static_cast<size_t>(y) * kWidth + r.left],
                    static_cast<size_t>(w) * 4);
      cairo_surface_mark_dirty(s.surface);
      cairo_t* cr = cairo_create(s.surface);
      for (const auto& [at, thumb] : s.pictures) {
        cairo_surface_t* picture = thumb ? thumb_ : split_;
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        cairo_matrix_t matrix;
        cairo_matrix_init_scale(&matrix, cairo_image_surface_get_width(picture) / static_cast<double>(at.Width()),
                                cairo_image_surface_get_height(picture) / static_cast<double>(at.Height()));
        cairo_matrix_translate(&matrix, -(at.left - r.left), -(at.top - r.top));
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_rectangle(cr, at.left - r.left, at.top - r.top, at.Width(), at.Height());
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
      }
      cairo_destroy(cr);
      cairo_surface_flush(s.surface);
      for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(&window_[static_cast<size_t>(y) * kWidth + r.left], &s.pixels[static_cast<size_t>(y - r.top) * w],
                    static_cast<size_t>(w) * 4);
    }
    benchmark::DoNotOptimize(window_.data());
  }
  long long BytesPerRound() const {
    long long bytes = 0;
    for (const Strip& s : strips_) bytes += 2LL * s.rect.Width() * s.rect.Height() * 4;
    return bytes;
  }

 private:
  struct Strip {
    CRect rect;
    std::vector<std::uint32_t> pixels;
    cairo_surface_t* surface = nullptr;
    std::vector<std::pair<CRect, bool>> pictures;
  };
  std::vector<std::uint32_t> window_;
  cairo_surface_t* split_;
  cairo_surface_t* thumb_;
  std::vector<Strip> strips_;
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
    RegisterBasicControls();
    RegisterAdvancedControls();
    DuiSystem::Instance();
    ThePictures();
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

// Times the layouts' drawing against the floor, one in turn with the other.
template <typename Round>
void MeasureDividers(benchmark::State& state, PageLayouts& layouts, Round round) {
  PlainDividers floor(layouts);
  if (floor.BytesPerRound() == 0) return state.SkipWithError("the layouts have no dividers to draw");
  round();
  floor.Run();
  Clock::duration drawnTotal{}, floorTime{};
  for (auto _ : state) {
    const Clock::duration drawn = round();
    drawnTotal += drawn;
    const Clock::time_point floorStart = Clock::now();
    floor.Run();
    floorTime += Clock::now() - floorStart;
    state.SetIterationTime(std::chrono::duration<double>(drawn).count());
  }
  if (floorTime.count() > 0)
    state.counters["x_floor"] = static_cast<double>(drawnTotal.count()) / static_cast<double>(floorTime.count());
  state.counters["bytes_per_round"] = static_cast<double>(floor.BytesPerRound());
}

void BM_LayoutDividersOnPaintDC(benchmark::State& state) {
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
  MeasureDividers(state, layouts, [&] {
    g_drawn = {};
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    return g_drawn;
  });
  g_painting = nullptr;
  DestroyWindow(window);
}
BENCHMARK(BM_LayoutDividersOnPaintDC)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_LayoutDividersOnBackBuffer(benchmark::State& state) {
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
  {
    PageLayouts layouts(window);
    MeasureDividers(state, layouts, [&] { return layouts.Draw(back, CRect(0, 0, kWidth, kHeight)); });
  }
  back.SelectObject(old);
  DestroyWindow(window);
}
BENCHMARK(BM_LayoutDividersOnBackBuffer)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
