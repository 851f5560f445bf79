// Wake-up cost of the wait machinery, the lateness of multimedia timers and
// the cost of reading the tick count.
#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/base/handles.h"
#include "platform/base/mmtimer.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"

namespace {

// One event hand-off to another thread and back.
void BM_EventPingPong(benchmark::State& state) {
  HANDLE ping = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> quit{false};
  std::thread peer([&] {
    while (WaitForSingleObject(ping, INFINITE) == WAIT_OBJECT_0 && !quit) SetEvent(pong);
  });
  for (auto _ : state) {
    SetEvent(ping);
    WaitForSingleObject(pong, INFINITE);
  }
  quit = true;
  SetEvent(ping);
  peer.join();
  CloseHandle(ping);
  CloseHandle(pong);
}
BENCHMARK(BM_EventPingPong);

void BM_UncontendedCriticalSection(benchmark::State& state) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  for (auto _ : state) {
    EnterCriticalSection(&section);
    LeaveCriticalSection(&section);
  }
  DeleteCriticalSection(&section);
}
BENCHMARK(BM_UncontendedCriticalSection);

// Time from timeSetEvent(1 ms, one-shot) to the callback; the target is
// lateness below 2 ms on an idle machine (reported as "late_us").
void CALLBACK SetDone(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  reinterpret_cast<std::atomic<bool>*>(user)->store(true);
}

void BM_MultimediaOneShotLatency(benchmark::State& state) {
  double lateUs = 0;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    timeSetEvent(1, 1, SetDone, reinterpret_cast<DWORD_PTR>(&done), TIME_ONESHOT);
    while (!done) std::this_thread::yield();
    lateUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                  .count() -
              1000.0;
  }
  state.counters["late_us"] = benchmark::Counter(lateUs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MultimediaOneShotLatency)->Iterations(200);

// GetTickCount64 reads the program's clock, which without PLATFORM_CLOCK
// is the system's boot-time clock behind one branch; the floor reads that
// clock directly.
void BM_GetTickCount64(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GetTickCount64());
}
BENCHMARK(BM_GetTickCount64);

void BM_BootTimeClockBaseline(benchmark::State& state) {
  for (auto _ : state) {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    benchmark::DoNotOptimize(static_cast<unsigned long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
  }
}
BENCHMARK(BM_BootTimeClockBaseline);

}  // namespace
