// Posted messages through one queue and a same-thread SendMessage round trip,
// each next to std::function calls doing the same work (the baseline ratio).
#include <benchmark/benchmark.h>

#include <functional>

#include "platform/user/user.h"

namespace {

// Compares window-message delivery with plain calls on one thread. Messages and baselines alike
// add to this sum, which keeps the handler's work the same on both sides. The posted pair handles
// a batch per iteration, the sent pair a single call.
long g_sum = 0;

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER) {
    g_sum += static_cast<long>(wParam);
    return static_cast<LRESULT>(wParam);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND Window() {
  // The static initialiser registers the class and creates the window on the first call only;
  // later benchmarks reuse the handle. Callers fetch it before their loops, so creation is not
  // timed.
  static HWND h = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"BenchWindow";
    RegisterClassExW(&wc);
    return CreateWindowExW(0, u"BenchWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }();
  return h;
}

constexpr int kBatch = 1000;

void BM_PostAndDispatch(benchmark::State& state) {
  HWND h = Window();
  MSG m;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) PostMessageW(h, WM_USER, static_cast<WPARAM>(i), 0);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  benchmark::DoNotOptimize(g_sum);
}
BENCHMARK(BM_PostAndDispatch);

void BM_QueuedStdFunctionBaseline(benchmark::State& state) {
  std::vector<std::function<void()>> queue;
  // Reserved once, and clear() keeps the capacity, so the vector does not reallocate while timed.
  queue.reserve(kBatch);
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) queue.emplace_back([i] { g_sum += i; });
    for (auto& f : queue) f();
    queue.clear();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  benchmark::DoNotOptimize(g_sum);
}
BENCHMARK(BM_QueuedStdFunctionBaseline);

void BM_SendSameThread(benchmark::State& state) {
  HWND h = Window();
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(h, WM_USER, ++i, 0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendSameThread);

void BM_StdFunctionCallBaseline(benchmark::State& state) {
  // Wraps the same Proc, so the gap to BM_SendSameThread is what SendMessageW adds.
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> f = Proc;
  HWND h = Window();
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(f(h, WM_USER, ++i, 0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdFunctionCallBaseline);

}  // namespace
