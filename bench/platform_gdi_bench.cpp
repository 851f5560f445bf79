// GDI costs of a full repaint of a 1280x800 memory DC (background, 200 text
// labels, 50 alpha-blended pictures) and of blitting the whole surface. The
// repaint's floor draws the same labels and pictures with Cairo and Pango
// directly, the libraries under the GDI layer; the blit's floor is a plain
// fill and copy of the same pixels.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/gdi/gdi.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;

struct Surface {
  Surface(int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  void* bits = nullptr;
};

// The labels and the picture of both repaints.
std::vector<std::u16string> Labels() {
  std::vector<std::u16string> labels;
  for (int i = 0; i < 200; ++i) labels.push_back(u"台積電 " + std::u16string(1, u'0' + i % 10) + u"33.5 +1.2%");
  return labels;
}

void FillPicture(void* bits) {
  auto* px = static_cast<std::uint32_t*>(bits);
  for (int i = 0; i < 48 * 48; ++i) px[i] = (i % 48 < 24) ? 0x80400000u : 0xFF00A0FFu;  // premultiplied
}

RECT LabelRect(int i) { return {(i % 8) * 160, (i / 8) * 32, (i % 8) * 160 + 150, (i / 8) * 32 + 30}; }
POINT PicturePlace(int i) { return {(i % 10) * 120, 400 + (i / 10) * 60}; }

// The repaint through GDI.
class GdiRepaint {
 public:
  GdiRepaint() : canvas_(kWidth, kHeight), picture_(48, 48), labels_(Labels()) {
    FillPicture(picture_.bits);
    font_ = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"微軟正黑體");
    oldFont_ = SelectObject(canvas_.dc, font_);
    SetBkMode(canvas_.dc, TRANSPARENT);
    SetTextColor(canvas_.dc, RGB(230, 230, 230));
    background_ = CreateSolidBrush(RGB(32, 32, 32));
  }
  ~GdiRepaint() {
    SelectObject(canvas_.dc, oldFont_);
    DeleteObject(font_);
    DeleteObject(background_);
  }
  void Draw() {
    RECT all{0, 0, kWidth, kHeight};
    FillRect(canvas_.dc, &all, background_);
    for (int i = 0; i < 200; ++i) {
      RECT r = LabelRect(i);
      DrawTextW(canvas_.dc, labels_[i].c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    for (int i = 0; i < 50; ++i) {
      const POINT at = PicturePlace(i);
      AlphaBlend(canvas_.dc, at.x, at.y, 48, 48, picture_.dc, 0, 0, 48, 48, bf);
    }
  }

 private:
  Surface canvas_, picture_;
  std::vector<std::u16string> labels_;
  HFONT font_;
  HGDIOBJ oldFont_;
  HBRUSH background_;
};

// The same repaint with Cairo and Pango called directly: one layout reused
// for every label, the face the GDI font name maps to, the same colours,
// ellipsis and centring.
class CairoPangoRepaint {
 public:
  CairoPangoRepaint() {
    canvas_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    picture_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 48, 48);
    cairo_surface_flush(picture_);
    FillPicture(cairo_image_surface_get_data(picture_));
    cairo_surface_mark_dirty(picture_);
    cr_ = cairo_create(canvas_);
    layout_ = pango_cairo_create_layout(cr_);
    PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK TC");
    pango_font_description_set_absolute_size(font, 14 * PANGO_SCALE);
    pango_layout_set_font_description(layout_, font);
    pango_font_description_free(font);
    pango_layout_set_width(layout_, 150 * PANGO_SCALE);
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
    pango_layout_set_single_paragraph_mode(layout_, TRUE);
    for (const std::u16string& label : Labels()) labels_.push_back(platform::Utf16ToUtf8(label));
  }
  ~CairoPangoRepaint() {
    g_object_unref(layout_);
    cairo_destroy(cr_);
    cairo_surface_destroy(picture_);
    cairo_surface_destroy(canvas_);
  }
  void Draw() {
    cairo_set_source_rgb(cr_, 32 / 255.0, 32 / 255.0, 32 / 255.0);
    cairo_paint(cr_);
    cairo_set_source_rgb(cr_, 230 / 255.0, 230 / 255.0, 230 / 255.0);
    for (int i = 0; i < 200; ++i) {
      const RECT r = LabelRect(i);
      pango_layout_set_text(layout_, labels_[i].c_str(), static_cast<int>(labels_[i].size()));
      int width = 0, height = 0;
      pango_layout_get_pixel_size(layout_, &width, &height);
      cairo_move_to(cr_, r.left, r.top + (r.bottom - r.top - height) / 2);
      pango_cairo_show_layout(cr_, layout_);
    }
    for (int i = 0; i < 50; ++i) {
      const POINT at = PicturePlace(i);
      cairo_set_source_surface(cr_, picture_, at.x, at.y);
      cairo_paint(cr_);
    }
    cairo_surface_flush(canvas_);
  }

 private:
  cairo_surface_t* canvas_;
  cairo_surface_t* picture_;
  cairo_t* cr_;
  PangoLayout* layout_;
  std::vector<std::string> labels_;
};

using Clock = std::chrono::steady_clock;

// Each iteration repaints through GDI (timed), then draws the floor with
// the timer paused; "x_cairo_pango" is GDI time over floor time, both taken
// in turn under the same load.
void BM_GdiFullRepaint(benchmark::State& state) {
  GdiRepaint gdi;
  CairoPangoRepaint floor;
  gdi.Draw();
  floor.Draw();
  Clock::duration gdiTime{}, floorTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    gdi.Draw();
    gdiTime += Clock::now() - start;
    state.PauseTiming();
    const Clock::time_point floorStart = Clock::now();
    floor.Draw();
    floorTime += Clock::now() - floorStart;
    state.ResumeTiming();
  }
  if (floorTime.count() > 0)
    state.counters["x_cairo_pango"] = static_cast<double>(gdiTime.count()) / static_cast<double>(floorTime.count());
}
BENCHMARK(BM_GdiFullRepaint)->Unit(benchmark::kMillisecond);

// The repaint's floor on its own.
void BM_CairoPangoFullRepaint(benchmark::State& state) {
  CairoPangoRepaint floor;
  for (auto _ : state) floor.Draw();
}
BENCHMARK(BM_CairoPangoFullRepaint)->Unit(benchmark::kMillisecond);

void BM_GdiBitBltWholeSurface(benchmark::State& state) {
  Surface from(kWidth, kHeight), to(kWidth, kHeight);
  for (auto _ : state) BitBlt(to.dc, 0, 0, kWidth, kHeight, from.dc, 0, 0, SRCCOPY);
}
BENCHMARK(BM_GdiBitBltWholeSurface)->Unit(benchmark::kMicrosecond);

void BM_GdiFillWholeSurface(benchmark::State& state) {
  Surface canvas(kWidth, kHeight);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  RECT all{0, 0, kWidth, kHeight};
  for (auto _ : state) FillRect(canvas.dc, &all, brush);
  DeleteObject(brush);
}
BENCHMARK(BM_GdiFillWholeSurface)->Unit(benchmark::kMicrosecond);

// The blit's floor: the same pixels filled and copied with no drawing layer.
void BM_RawFillAndCopy(benchmark::State& state) {
  std::vector<std::uint32_t> a(static_cast<size_t>(kWidth) * kHeight), b(a.size());
  for (auto _ : state) {
    std::fill(a.begin(), a.end(), 0xFF010203u);
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_RawFillAndCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
