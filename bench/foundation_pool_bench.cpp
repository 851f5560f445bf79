#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "foundation/char_pool.h"

namespace {

// Pool alloc/free against new/delete of the same sizes, in one run; the
// counter "new_over_pool" is the ratio of their times (above 1: the pool is
// faster).
void BM_PoolAgainstNewDelete(benchmark::State& state) {
  const std::uint32_t sizes[] = {512, 1024, 2048, 4096, 1048576};
  vrkCharPool pool;
  using Clock = std::chrono::steady_clock;
  Clock::duration poolTime{}, newTime{};
  for (auto _ : state) {
    for (std::uint32_t size : sizes) {
      const auto t0 = Clock::now();
      char* p = pool.Alloc(size);
      p[0] = 1;
      benchmark::DoNotOptimize(p);
      pool.Free(size, p);
      const auto t1 = Clock::now();
      char* q = new char[size];
      q[0] = 1;
      benchmark::DoNotOptimize(q);
      delete[] q;
      const auto t2 = Clock::now();
      poolTime += t1 - t0;
      newTime += t2 - t1;
    }
  }
  state.counters["pool_ns_per_op"] = benchmark::Counter(
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(poolTime).count()) /
      static_cast<double>(state.iterations() * std::size(sizes)));
  state.counters["new_ns_per_op"] = benchmark::Counter(
      static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(newTime).count()) /
      static_cast<double>(state.iterations() * std::size(sizes)));
  state.counters["new_over_pool"] =
      static_cast<double>(newTime.count()) / static_cast<double>(poolTime.count() ? poolTime.count() : 1);
}
BENCHMARK(BM_PoolAgainstNewDelete);

}  // namespace
