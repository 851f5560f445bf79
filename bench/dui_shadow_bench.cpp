/*
 * Times MakeShadowPixels on a 1200 x 800 shape and reports the result in units of one plain copy
 * of an equally large 32-bit bitmap, so the figure depends less on the machine. Each shadow run
 * measures that copy first, before its own clock starts. A separate benchmark times the same copy
 * alone.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "dui/core/shadow_bitmap.h"

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 800;

std::vector<ShadowSpan> DialogShape() {
  // Rounded corners of 4 pixels, as skinned dialogs have.
  std::vector<ShadowSpan> rows(kHeight, ShadowSpan{0, kWidth - 1});
  for (int y = 0; y < 4; ++y) {
    // Both ends are inclusive columns: row 0 becomes 4 to 1195, row 3 becomes 1 to 1198. The next
    // line mirrors row 0 to row 799.
    rows[static_cast<size_t>(y)] = ShadowSpan{4 - y, kWidth - 1 - (4 - y)};
    rows[static_cast<size_t>(kHeight - 1 - y)] = rows[static_cast<size_t>(y)];
  }
  return rows;
}

// Nanoseconds for one copy of a bitmap of the dialog's size: the yardstick.
double CopyNanoseconds() {
  const std::vector<std::uint32_t> source(static_cast<size_t>(kWidth) * kHeight, 0x80000000u);
  // Sized up front so that the assignments below reuse this storage and the timing holds no
  // allocation.
  std::vector<std::uint32_t> target(source.size());
  constexpr int kRounds = 50;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    target = source;
    // Without these two barriers the compiler could drop the repeated, identical copies.
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::nano>(elapsed).count() / kRounds;
}

// The computed shadow of a 1200 x 800 dialog; "copies" is its time in
// copies of a bitmap of the same size.
void BM_ShadowOfDialog(benchmark::State& state) {
  const std::vector<ShadowSpan> shape = DialogShape();
  ShadowLook look;
  look.size = static_cast<int>(state.range(0));
  look.xOffset = look.yOffset = 0;
  const double copy = CopyNanoseconds();
  const auto start = std::chrono::steady_clock::now();
  std::int64_t rounds = 0;
  for (auto _ : state) {
    auto pixels = MakeShadowPixels(shape, kWidth, kHeight, look);
    benchmark::DoNotOptimize(pixels.data());
    ++rounds;
  }
  const double each =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
  // For example, 3 ms per shadow against a 0.5 ms copy gives 6.
  state.counters["copies"] = copy > 0 ? each / copy : 0;
}
BENCHMARK(BM_ShadowOfDialog)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_CopyDialogBitmap(benchmark::State& state) {
  const std::vector<std::uint32_t> source(static_cast<size_t>(kWidth) * kHeight, 0x80000000u);
  std::vector<std::uint32_t> target(source.size());
  for (auto _ : state) {
    target = source;
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyDialogBitmap)->Unit(benchmark::kMillisecond);

}  // namespace
