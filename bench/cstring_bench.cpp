/*
 * Times four string operations one by one: formatting a log line, converting text from and to the
 * ANSI code page, and comparing without regard to case; inputs are built before each timed loop.
 */
#include <benchmark/benchmark.h>

#include "platform/base/codepage.h"
#include "platform/mfc/cstring.h"

namespace {

// A log line as the application log formats it, many times a second.
void BM_FormatLogLine(benchmark::State& state) {
  const CString text(u"下單成功 2330 台積電 1000股");
  CString line;
  for (auto _ : state) {
    line.Format(u"%04d/%02d/%02d %02d:%02d:%02d %03d = %c = %s\r\n", 2024, 1, 31, 9, 5, 7, 12,
                u'I', text);
    benchmark::DoNotOptimize(line.GetString());
  }
}
BENCHMARK(BM_FormatLogLine);

void BM_AnsiToWide950(benchmark::State& state) {
  // The space after \x71 ends that hex escape; digits directly behind it would be read as part of
  // it.
  const std::string big5 = "\xa5\x78\xbf\x6e\xb9\x71 2330 \xc3\xd2\xa8\xe9\xb6\x52\xbd\xe6";
  for (auto _ : state) benchmark::DoNotOptimize(platform::AnsiToWide(big5));
}
BENCHMARK(BM_AnsiToWide950);

void BM_WideToAnsi950(benchmark::State& state) {
  const std::u16string text = u"台積電 2330 證券買賣";
  for (auto _ : state) benchmark::DoNotOptimize(platform::WideToAnsi(text));
}
BENCHMARK(BM_WideToAnsi950);

void BM_CompareNoCase(benchmark::State& state) {
  // Both texts match in all 30 characters but for case, so no mismatch can end the comparison
  // early.
  const CString a(u"Connection-Environment-Develop");
  const CString b(u"connection-environment-DEVELOP");
  for (auto _ : state) benchmark::DoNotOptimize(a.CompareNoCase(b));
}
BENCHMARK(BM_CompareNoCase);

}  // namespace
