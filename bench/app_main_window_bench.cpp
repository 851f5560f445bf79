// A full repaint of the 1280 x 800 main window of the project's skin
// ("dlg_main" of SYS\SET\TQ.ui beside the benchmark, without modules):
// invalidate the whole client area and let WM_PAINT draw every control.
// BM_RawCairoFillAndCopy fills and copies the same area with Cairo alone,
// the floor any repaint pays; the counter "ratio" of the repaint is its
// time over that floor's.
#include <benchmark/benchmark.h>

#include "bench/support/main_skin_window.h"
#include "bench/support/raw_cairo_floor.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// The floor fills with the main skin's dark background.
constexpr bench::FillColour kFloorColour{0.08, 0.09, 0.11};

void BM_MainWindowRepaint(benchmark::State& state) {
  CTQMainDlg* main = bench::MainSkinWindow(kWidth, kHeight, true);
  if (!main) {
    state.SkipWithError("the main skin (SYS/SET/TQ.ui) did not build the main window");
    return;
  }
  bench::RawFillAndCopy floor(kWidth, kHeight, kFloorColour);
  bench::MeasureAgainstFloor(state, floor, [main] {
    main->Invalidate(FALSE);
    main->UpdateWindow();
  });
}
BENCHMARK(BM_MainWindowRepaint)->Unit(benchmark::kMillisecond);

void BM_RawCairoFillAndCopy(benchmark::State& state) {
  bench::RawFillAndCopy floor(kWidth, kHeight, kFloorColour);
  bench::RunFloor(state, floor);
}
BENCHMARK(BM_RawCairoFillAndCopy)->Unit(benchmark::kMillisecond);

}  // namespace
