// A full repaint of the 1280 x 800 main window of the project's skin
// ("dlg_main" of SYS\SET\TQ.ui beside the benchmark, without modules):
// invalidate the whole client area and let WM_PAINT draw every control.
// BM_RawCairoFillAndCopy fills and copies the same area with Cairo alone,
// the floor any repaint pays; the counter "ratio" of the repaint is its
// time over that floor's.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/main/tq_main_dlg.h"
#include "app/plugin_abi.h"
#include "app/views/dui_my_view.h"
#include "bench/support/raw_cairo_floor.h"
#include "dui/advanced/advanced_controls.h"
#include "dui/controls/basic_controls.h"
#include "dui/core/control_factory.h"
#include "dui/core/dui_system.h"
#include "dui/market/market_controls.h"
#include "platform/user/screens.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// The floor fills with the main skin's dark background.
constexpr bench::FillColour kFloorColour{0.08, 0.09, 0.11};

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
