// Per-character ends of one long line (GetTextExtentExPoint's dx array), for
// lines of 1,000 to 200,000 characters of mixed Chinese, digits and Latin.
// The target is linear growth: 200,000 characters within about 200 times
// the cost of 1,000 (a quadratic measurement took minutes there). Complexity
// is reported as the fitted big-O.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gdi/text_layout.h"

namespace {

std::u16string MixedLine(size_t length) {
  const std::u16string pattern = u"台積電 2330 TSMC 收盤 1,085.00 漲 +5 ";
  std::u16string line;
  line.reserve(length);
  while (line.size() < length) line += pattern;
  line.resize(length);
  return line;
}

void BM_MeasureCharacterEnds(benchmark::State& state) {
  const std::u16string line = MixedLine(static_cast<size_t>(state.range(0)));
  const platform::FontSpec font{u"微軟正黑體", 16};
  for (auto _ : state) {
    std::vector<double> ends = platform::MeasureCharacterEnds(font, line);
    benchmark::DoNotOptimize(ends.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MeasureCharacterEnds)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
