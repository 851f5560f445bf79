#include <benchmark/benchmark.h>

#include <string>

#include "platform/base/utf.h"

// Conversions sit on every file-name and library boundary, and on every
// platform request and reply (the JSON body both ways).
namespace {

// Text of `units` UTF-16 units: all '訊' (range 1), or JSON-like ASCII
// (range 0), as request and reply bodies mostly are.
std::u16string Text(benchmark::State& state) {
  const auto units = static_cast<std::size_t>(state.range(0));
  return state.range(1) != 0 ? std::u16string(units, u'訊') : std::u16string(units, u'a');
}

void BM_Utf16ToUtf8(benchmark::State& state) {
  const std::u16string text = Text(state);
  for (auto _ : state) benchmark::DoNotOptimize(platform::Utf16ToUtf8(text));
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_Utf16ToUtf8)->Args({64, 1})->Args({4096, 1})->Args({65536, 0});

void BM_Utf8ToUtf16(benchmark::State& state) {
  const std::string text = platform::Utf16ToUtf8(Text(state));
  for (auto _ : state) benchmark::DoNotOptimize(platform::Utf8ToUtf16(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Utf8ToUtf16)->Args({4096, 1})->Args({65536, 0});

}  // namespace
