// The layered repaint of an 800 x 600 region dialog with round corners:
// draw the dialog into a 32-bit picture, premultiply it by the corner mask
// and hand it to UpdateLayeredWindow. BM_RawCairoFillAndCopy fills and
// copies the same area with Cairo alone, the floor any repaint pays; the
// counter "ratio" of the repaint is its time over that floor's.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/region_dialog/rgn_dlg_base.h"
#include "bench/support/raw_cairo_floor.h"
#include "dui/core/dui_system.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr UINT kTemplateId = 102;

// The floor fills with the dialog's own colour (crbk 336699).
constexpr bench::FillColour kFloorColour{0.2, 0.4, 0.6};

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
  bench::RawFillAndCopy floor(kWidth, kHeight, kFloorColour);
  bench::MeasureAgainstFloor(state, floor, [&dialog] { dialog->LayeredRepaint(); });
}
BENCHMARK(BM_RegionDialogRepaint)->Unit(benchmark::kMillisecond);

void BM_RawCairoFillAndCopy(benchmark::State& state) {
  bench::RawFillAndCopy floor(kWidth, kHeight, kFloorColour);
  bench::RunFloor(state, floor);
}
BENCHMARK(BM_RawCairoFillAndCopy)->Unit(benchmark::kMillisecond);

}  // namespace
