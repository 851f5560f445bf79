// A figure taken once per switch, session or span, reported as Google
// Benchmark counters by its min, median and max.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

struct Spread {
  std::vector<double> values;
  void Add(double v) { values.push_back(v); }
  void Report(benchmark::State& state, const std::string& name) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    state.counters[name + "_min"] = values.front();
    state.counters[name + "_med"] = values[values.size() / 2];
    state.counters[name + "_max"] = values.back();
  }
};

}  // namespace bench
