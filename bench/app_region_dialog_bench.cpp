// The layered repaint of an 800 x 600 region dialog with round corners:
// draw the dialog into a 32-bit picture, premultiply it by the corner mask
// and hand it to UpdateLayeredWindow. BM_RawCairoFillAndCopy fills and
// copies the same area with Cairo alone, the floor any repaint pays; the
// counter "ratio" of the repaint is its time over that floor's.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <memory>

#include "app/region_dialog/rgn_dlg_base.h"
#include "dui/core/dui_system.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr UINT kTemplateId = 102;

// Two Cairo surfaces of the dialog's size, made once: one round fills the
// first and copies it into the second.
class RawFillAndCopy {
 public:
  RawFillAndCopy()
      : picture_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight)),
        window_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight)),
        draw_(cairo_create(picture_)),
        copy_(cairo_create(window_)) {
    cairo_set_operator(copy_, CAIRO_OPERATOR_SOURCE);
  }
  ~RawFillAndCopy() {
    cairo_destroy(copy_);
    cairo_destroy(draw_);
    cairo_surface_destroy(window_);
    cairo_surface_destroy(picture_);
  }
  RawFillAndCopy(const RawFillAndCopy&) = delete;
  RawFillAndCopy& operator=(const RawFillAndCopy&) = delete;

  void Round() {
    cairo_set_source_rgb(draw_, 0.2, 0.4, 0.6);
    cairo_paint(draw_);
    cairo_surface_flush(picture_);
    cairo_set_source_surface(copy_, picture_, 0, 0);
    cairo_paint(copy_);
    cairo_surface_flush(window_);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(window_));
  }
  double SecondsPerRound(int rounds) {
    Round();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) Round();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
  }

 private:
  cairo_surface_t* picture_;
  cairo_surface_t* window_;
  cairo_t* draw_;
  cairo_t* copy_;
};

std::unique_ptr<CRgnDlgBase> MakeDialog() {
  RegisterDuiDialogTemplate(kTemplateId);
  DuiSystem::Instance();
  auto dialog = std::make_unique<CRgnDlgBase>(kTemplateId, nullptr, FALSE, kWidth, kHeight);
  dialog->SetXmlContent(
      u"<?xml version=\"1.0\" encoding=\"utf-8\"?><rgn_dlg width=\"800\" height=\"600\" crbk=\"336699\" "
      u"roundcorner=\"24\"/>");
  dialog->Create(kTemplateId, nullptr);
  return dialog;
}

void BM_RegionDialogRepaint(benchmark::State& state) {
  auto dialog = MakeDialog();
  RawFillAndCopy raw;
  const double floor = raw.SecondsPerRound(50);
  const auto start = std::chrono::steady_clock::now();
  std::int64_t rounds = 0;
  for (auto _ : state) {
    dialog->LayeredRepaint();
    ++rounds;
  }
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
  state.counters["ratio"] = floor > 0 ? each / floor : 0;
}
BENCHMARK(BM_RegionDialogRepaint)->Unit(benchmark::kMillisecond);

void BM_RawCairoFillAndCopy(benchmark::State& state) {
  RawFillAndCopy raw;
  for (auto _ : state) raw.Round();
}
BENCHMARK(BM_RawCairoFillAndCopy)->Unit(benchmark::kMillisecond);

}  // namespace
