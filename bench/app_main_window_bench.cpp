// A full repaint of the 1280 x 800 main window of the project's skin
// ("dlg_main" of SYS\SET\TQ.ui beside the benchmark, without modules):
// invalidate the whole client area and let WM_PAINT draw every control.
// BM_RawCairoFillAndCopy fills and copies the same area with Cairo alone,
// the floor any repaint pays; the counter "ratio" of the repaint is its
// time over that floor's.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdlib>

#include "app/main/tq_main_dlg.h"
#include "app/plugin_abi.h"
#include "app/views/dui_my_view.h"
#include "dui/advanced/advanced_controls.h"
#include "dui/controls/basic_controls.h"
#include "dui/core/control_factory.h"
#include "dui/core/dui_system.h"
#include "dui/market/market_controls.h"
#include "platform/user/screens.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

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
    cairo_set_source_rgb(draw_, 0.08, 0.09, 0.11);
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

// The runtime on the built main skin and a shown main window; both live for
// the whole program.
CTQMainDlg* MainWindow() {
  static CTQMainDlg* main = [] {
    ::setenv("PLATFORM_BACKEND", "headless", 0);
    RegisterBasicControls();
    RegisterAdvancedControls();
    RegisterMarketControls();
    RegisterDuiDialogTemplate(kDuiDialogTemplateId);
    DuiStartRecord record;
    record.nLangId = 1028;
    record.strResourceFile = u".\\SYS\\SET\\TQ.ui";
    DuiSystem* dui = new DuiSystem(record);
    auto* entry = new ControlFactoryEntry;
    entry->tag = &CDuiMyView::GetClassNameStatic;
    entry->create = &DuiCreateControl<CDuiMyView>;
    dui->AddControlFactory(entry);
    static DuiDialogBuilderOf<CTQDlg> builder;
    DuiSystem::SetDialogBuilder(&builder);
    auto* dialog = new CTQMainDlg;
    if (!dialog->CreateFromSkin()) return static_cast<CTQMainDlg*>(nullptr);
    ::SetWindowPos(dialog->m_hWnd, nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    dialog->ShowWindow(SW_SHOWNORMAL);
    dialog->UpdateWindow();
    return dialog;
  }();
  return main;
}

void BM_MainWindowRepaint(benchmark::State& state) {
  CTQMainDlg* main = MainWindow();
  if (!main) {
    state.SkipWithError("the main skin (SYS/SET/TQ.ui) did not build the main window");
    return;
  }
  RawFillAndCopy raw;
  const double floor = raw.SecondsPerRound(50);
  const auto start = std::chrono::steady_clock::now();
  std::int64_t rounds = 0;
  for (auto _ : state) {
    main->Invalidate(FALSE);
    main->UpdateWindow();
    ++rounds;
  }
  const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
  state.counters["ratio"] = floor > 0 ? each / floor : 0;
}
BENCHMARK(BM_MainWindowRepaint)->Unit(benchmark::kMillisecond);

void BM_RawCairoFillAndCopy(benchmark::State& state) {
  RawFillAndCopy raw;
  for (auto _ : state) raw.Round();
}
BENCHMARK(BM_RawCairoFillAndCopy)->Unit(benchmark::kMillisecond);

}  // namespace
