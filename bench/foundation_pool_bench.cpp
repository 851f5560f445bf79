#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "foundation/char_pool.h"

namespace {

// Pool alloc/free against new/delete of the same sizes, in one run; the
// counter "new_over_pool" is the ratio of their times (above 1: the pool is
// faster).
void BM_PoolAgainstNewDelete(benchmark::State& state) {
  // The sizes the payload cipher asks for; 16 buffers in flight per size,
  // as when several messages are on their way at once.
  const std::uint32_t sizes[] = {512, 1024, 2048, 4096, 1048576};
  constexpr int kInFlight = 16;
  vrkCharPool pool;
  char* held[kInFlight];
  using Clock = std::chrono::steady_clock;
  Clock::duration poolTime{}, newTime{};
  for (auto _ : state) {
    for (std::uint32_t size : sizes) {
      const auto t0 = Clock::now();
      for (char*& p : held) {
        p = pool.Alloc(size);
        p[0] = 1;
      }
      benchmark::DoNotOptimize(held);
      for (char* p : held) pool.Free(size, p);
      const auto t1 = Clock::now();
      for (char*& p : held) {
        p = new char[size];
        p[0] = 1;
      }
      benchmark::DoNotOptimize(held);
      for (char* p : held) delete[] p;
      const auto t2 = Clock::now();
      poolTime += t1 - t0;
      newTime += t2 - t1;
    }
  }
  const double ops = static_cast<double>(state.iterations()) * std::size(sizes) * kInFlight;
  const auto ns = [](Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
  };
  state.counters["pool_ns_per_op"] = ns(poolTime) / ops;
  state.counters["new_ns_per_op"] = ns(newTime) / ops;
  state.counters["new_over_pool"] = ns(newTime) / (ns(poolTime) > 0 ? ns(poolTime) : 1);
}
BENCHMARK(BM_PoolAgainstNewDelete);

}  // namespace
