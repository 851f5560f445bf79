#include <benchmark/benchmark.h>

#include "platform/base/utf.h"

// Conversions sit on every file-name and library boundary.
static void BM_Utf16ToUtf8(benchmark::State& state) {
  const std::u16string text(static_cast<size_t>(state.range(0)), u'訊');
  for (auto _ : state) benchmark::DoNotOptimize(platform::Utf16ToUtf8(text));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_Utf16ToUtf8)->Arg(64)->Arg(4096);
