// The signed-in client under a private Xvfb (with the small window manager)
// and the local platform peer (support/client_session.h), as a user leaves
// it and uses it (its page switch is timed in app_page_switch_bench.cpp):
//
// BM_ClientIdleAtMainWindow: the main window left alone, measured for ten
// seconds per iteration. "wakeups_per_s" counts the times the client's
// threads went to sleep, their voluntary context switches
// (/proc/<pid>/task/*/status: each sleep ends in one wake-up),
// "wakeups_ui_per_s" those of its UI thread alone; "preemptions_per_s"
// counts their involuntary switches apart, the times a running thread gave
// its core to another process, which the load on the machine decides;
// "cpu_percent" is its CPU time over the wall time (per cent of one core,
// from the threads' scheduler statistics). The floor is what the program
// does when idle: its dialogs' 30 ms tick, 33.3 wake-ups a second
// ("tick_per_s"), and the timers its windows run. "floor_cpu_percent" is
// the CPU time, measured in the same ten seconds, of a bare thread of this
// process that sleeps on a condition variable until each 30 ms tick, as the
// UI thread waits for its timers: what the tick's wake-ups alone cost on
// this machine, before any work is done in them. "ui_cpu_percent" is the
// UI thread's share alone, and "us_per_ui_wakeup" its CPU time per wake-up
// beside "floor_us_per_wakeup", the bare thread's per tick. The second
// floor is what the framework's timers impose on an idle window: every
// dialog runs its own 30 ms timer, delivered one by one through the
// thread's message loop and the framework's timer procedure to the dialog,
// however little its tick has to do. "ticks_floor_cpu_percent" is the CPU
// time of a thread of this process that runs a message loop as the
// program's (GetMessage, the pre-translation walk, TranslateMessage,
// DispatchMessage) over one such timer per dialog the client holds at its
// main window, each owned by a timer owner whose tick does nothing.
// "x_bare" and "x_dialog_ticks" are the client's CPU time over each floor's
// in the same ten seconds, "dialog_ticks_x_bare" the second floor's over the
// first's, and "ui_x_dialog_ticks" the UI thread's alone over the second
// floor's (what is left is the client's other threads). "allocs_per_s" counts the calls to the allocator
// of all the client's threads, "ui_allocs_per_tick" those of its UI thread
// per 30 ms tick, through a counter preloaded into the client (none in a
// sanitizer build).
//
// BM_ClientSessionPresentShare: page switches on the main window's toolbar
// and the save-layout dialog opened and closed, as a user works. "sdl_share"
// is the CPU time of the SDL back end's thread (which composes the windows
// and hands the pictures to the X server) over the client's whole CPU time
// in the session, "sdl_wakeups" the times that thread woke in it;
// "cpu_s" is the client's CPU time; "dialogs_opened" of
// "dialog_cycles" tells how many of the dialog cycles ran as meant.
// "sdl_ms_per_switch" and "sdl_ms_per_dialog_cycle" are the SDL thread's
// CPU time in each part of the session (from its scheduler statistics).
// Its first session is the one a profile asked for takes (support/
// perf_record.h).
//
// BM_SdlDialogCycleFloor: the floor of the dialog cycles' SDL part, the
// same cycles driven the same way on a program that has SDL alone do what
// they ask of it (session_bare_dialogs.cpp) under the same window manager:
// "cpu_ms_per_cycle" is that program's CPU time per cycle.
//
// BM_SdlPageSwitchFloor: the floor of the page switches' SDL part, the
// session's switches driven the same way on a program that has SDL take in
// the pointer and puts what each switch changes, the buttons' looks and the
// page, as the back end puts a window's picture (session_bare_switches.cpp):
// "cpu_ms_per_switch" is that program's CPU time per switch.
//
// BM_ClientMemoryAfterSession: the client's resident memory (VmRSS) and its
// peak (VmHWM), in MiB, at the main window after sign-in ("main_rss_MiB",
// "main_peak_MiB") and after a working session of 30 page switches and 50
// cycles of the save-layout dialog ("rss_MiB", "peak_MiB"); a client of its
// own for each iteration. "faults_per_first_switch" counts the client's
// minor page faults per switch while each page shows for the first time
// (the first ten switches), "faults_per_switch" per switch after that: the
// memory a switch in steady state touches for the first time.
//
// Min, median and max of each figure over the iterations are reported.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/alloc_counts.h"
#include "bench/support/client_session.h"
#include "bench/support/perf_record.h"
#include "bench/support/process_stats.h"
#include "bench/support/spread.h"
#include "dui/core/dui_timer.h"
#include "platform/base/threads.h"
#include "platform/mfc/wnd.h"
#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/x_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;
using namespace bench;

constexpr auto kIdleSpan = seconds(10);
constexpr UINT kDialogTickMs = 30;
constexpr double kDialogTickPerSecond = 1000.0 / kDialogTickMs;
// The skinned dialogs the client holds at its main window, each with its
// tick: the main window, the notice window, the message centre and its
// message list (the last three hidden).
constexpr int kDialogsAtMainWindow = 4;
constexpr int kPageSwitches = 30;
constexpr int kDialogCycles = 10;

// The floor of the idle figures: a thread that sleeps on a condition
// variable until every 30 ms tick and does nothing when woken.
class BareTick {
 public:
  BareTick() {
    std::promise<pid_t> started;
    auto tid = started.get_future();
    thread_ = std::thread([this, &started] {
      started.set_value(static_cast<pid_t>(gettid()));
      std::unique_lock lock(mu_);
      auto next = Clock::now();
      while (!stop_) {
        next += std::chrono::milliseconds(30);
        cv_.wait_until(lock, next, [&] { return stop_; });
      }
    });
    tid_ = std::to_string(tid.get());
  }
  ~BareTick() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  double RunSeconds() const { return ThreadRunSeconds(getpid(), tid_); }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::string tid_;
  std::thread thread_;
};

// The floor of the framework's timers (see above): a thread that runs a
// message loop as the program's over `dialogs` framework timers of the
// dialogs' tick, each owned by a timer owner whose tick does nothing.
class DialogTicks {
 public:
  explicit DialogTicks(int dialogs) {
    std::promise<std::pair<pid_t, DWORD>> started;
    auto ids = started.get_future();
    thread_ = std::thread([dialogs, &started] {
      std::vector<std::unique_ptr<RestingOwner>> owners;
      for (int i = 0; i < dialogs; ++i) {
        owners.push_back(std::make_unique<RestingOwner>());
        owners.back()->AddDuiTimer(kDialogTickMs, CString(), 0);
      }
      started.set_value({static_cast<pid_t>(gettid()), ::GetCurrentThreadId()});
      MSG msg;
      while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (AfxWalkPreTranslateMessage(&msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
    });
    const auto [tid, threadId] = ids.get();
    tid_ = std::to_string(tid);
    threadId_ = threadId;
  }
  ~DialogTicks() {
    ::PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  DialogTicks(const DialogTicks&) = delete;
  DialogTicks& operator=(const DialogTicks&) = delete;
  double RunSeconds() const { return ThreadRunSeconds(getpid(), tid_); }

 private:
  struct RestingOwner : CTimer {
    void OnTimer(UINT) override {}
  };
  std::string tid_;
  DWORD threadId_ = 0;
  std::thread thread_;
};

void BM_ClientIdleAtMainWindow(benchmark::State& state) {
  const bench::AllocCounter allocs(smoke::BinFolder() / bench::kAllocCounterLibrary,
                                   std::filesystem::temp_directory_path() /
                                       ("tq_session_bench_allocs_" + std::to_string(getpid())));
  const std::unique_ptr<Session> s = SignIn(allocs.Environment());
  if (!s->error.empty()) return state.SkipWithError(s->error.c_str());
  const pid_t pid = s->client->pid();
  // The pointer away from the program's windows: hover is no idle state.
  s->x->Click(s->main.x + s->main.width / 2, s->main.y + s->main.height + 20);
  smoke::Settle(1000);
  const std::string ui = std::to_string(pid);  // the main thread runs the UI
  Spread wakeups, uiWakeups, preemptions, cpu, floorCpu, ticksFloorCpu, xBare, xTicks, ticksXBare, uiXTicks, uiCpu,
      uiWakeupCost, floorWakeupCost, allocsPerSecond, uiAllocsPerTick;
  for (auto _ : state) {
    const BareTick bare;
    const DialogTicks ticks(kDialogsAtMainWindow);
    const Switches switches = ProcessSwitches(pid), uiSwitches = ThreadSwitches(pid, ui);
    const double cpuStart = ProcessRunSeconds(pid), floorStart = bare.RunSeconds(), ticksStart = ticks.RunSeconds();
    const std::uint64_t allocsStart = allocs.All(), uiAllocsStart = allocs.Main();
    const double uiStart = ThreadRunSeconds(pid, ui);
    // The first idle span profiled when asked (support/perf_record.h).
    std::optional<bench::PerfRecord> profile;
    if (cpu.values.empty()) profile.emplace(pid, "idle");
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(kIdleSpan);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    profile.reset();
    const Switches switchesEnd = ProcessSwitches(pid);
    wakeups.Add(static_cast<double>(switchesEnd.slept - switches.slept) / wall);
    preemptions.Add(static_cast<double>(switchesEnd.preempted - switches.preempted) / wall);
    const double uiSlept = static_cast<double>(ThreadSwitches(pid, ui).slept - uiSwitches.slept);
    const double uiRan = ThreadRunSeconds(pid, ui) - uiStart, floorRan = bare.RunSeconds() - floorStart;
    const double ticksRan = ticks.RunSeconds() - ticksStart, ran = ProcessRunSeconds(pid) - cpuStart;
    uiWakeups.Add(uiSlept / wall);
    cpu.Add(ran / wall * 100.0);
    floorCpu.Add(floorRan / wall * 100.0);
    ticksFloorCpu.Add(ticksRan / wall * 100.0);
    if (floorRan > 0) xBare.Add(ran / floorRan);
    if (ticksRan > 0) xTicks.Add(ran / ticksRan);
    if (floorRan > 0) ticksXBare.Add(ticksRan / floorRan);
    if (ticksRan > 0) uiXTicks.Add(uiRan / ticksRan);
    if (allocs.ok()) {
      allocsPerSecond.Add(static_cast<double>(allocs.All() - allocsStart) / wall);
      uiAllocsPerTick.Add(static_cast<double>(allocs.Main() - uiAllocsStart) / (wall * kDialogTickPerSecond));
    }
    uiCpu.Add(uiRan / wall * 100.0);
    if (uiSlept > 0) uiWakeupCost.Add(uiRan / uiSlept * 1e6);
    floorWakeupCost.Add(floorRan / (wall * kDialogTickPerSecond) * 1e6);
    state.SetIterationTime(wall);
  }
  wakeups.Report(state, "wakeups_per_s");
  uiWakeups.Report(state, "wakeups_ui_per_s");
  preemptions.Report(state, "preemptions_per_s");
  cpu.Report(state, "cpu_percent");
  floorCpu.Report(state, "floor_cpu_percent");
  ticksFloorCpu.Report(state, "ticks_floor_cpu_percent");
  xBare.Report(state, "x_bare");
  xTicks.Report(state, "x_dialog_ticks");
  ticksXBare.Report(state, "dialog_ticks_x_bare");
  uiXTicks.Report(state, "ui_x_dialog_ticks");
  allocsPerSecond.Report(state, "allocs_per_s");
  uiAllocsPerTick.Report(state, "ui_allocs_per_tick");
  uiCpu.Report(state, "ui_cpu_percent");
  uiWakeupCost.Report(state, "us_per_ui_wakeup");
  floorWakeupCost.Report(state, "floor_us_per_wakeup");
  state.counters["tick_per_s"] = kDialogTickPerSecond;
}
BENCHMARK(BM_ClientIdleAtMainWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// The ten page buttons of the toolbar, in turn, `count` clicks from the
// button `first` (counted from 0).
void SwitchPages(smoke::XSession& x, const smoke::XWindowInfo& main, int count, int first = 0) {
  for (int i = first; i < first + count; ++i) {
    x.Click(main.x + 20 + 30 * (i % 10), main.y + 50);
    smoke::Settle(300);
  }
}

// A click on the main window's "儲存版面" opens a dialog titled `title`;
// Escape closes it. The pointer comes to the button from below it each
// time, as a hand does. The number of cycles in which the dialog opened.
int CycleDialog(smoke::XSession& x, const smoke::XWindowInfo& main, const char* title, int count) {
  int opened = 0;
  for (int i = 0; i < count; ++i) {
    x.Move(main.x + 392, main.y + 120);
    smoke::Settle(50);
    x.Click(main.x + 392, main.y + 50);
    if (smoke::WaitFor([&] { return x.FindWindow(title).has_value(); }, seconds(10))) ++opened;
    smoke::Settle(300);
    x.Key("Escape");
    smoke::WaitFor([&] { return !x.FindWindow(title).has_value(); }, seconds(10));
    smoke::Settle(300);
  }
  return opened;
}

int CycleSaveLayoutDialog(smoke::XSession& x, const smoke::XWindowInfo& main, int count) {
  return CycleDialog(x, main, "儲存版面", count);
}

void BM_ClientSessionPresentShare(benchmark::State& state) {
  const std::unique_ptr<Session> s = SignIn();
  if (!s->error.empty()) return state.SkipWithError(s->error.c_str());
  const pid_t pid = s->client->pid();
  smoke::XSession& x = *s->x;
  const smoke::XWindowInfo& main = s->main;
  const std::string sdl = ThreadNamed(pid, "sdl");
  Spread share, cpu, sdlWakeups, sdlPerSwitch, sdlPerDialogCycle;
  int opened = 0;
  for (auto _ : state) {
    // The first session profiled when asked (support/perf_record.h).
    std::optional<bench::PerfRecord> profile;
    if (cpu.values.empty()) profile.emplace(pid, "session");
    const long long sdlSlept = sdl.empty() ? 0 : ThreadSwitches(pid, sdl).slept;
    const double cpuStart = ProcessCpu(pid), sdlStart = ThreadCpu(pid, "sdl");
    const Clock::time_point start = Clock::now();
    const double sdlRanAtStart = sdl.empty() ? 0 : ThreadRunSeconds(pid, sdl);
    SwitchPages(x, main, kPageSwitches);
    const double sdlRanAfterSwitches = sdl.empty() ? 0 : ThreadRunSeconds(pid, sdl);
    opened += CycleSaveLayoutDialog(x, main, kDialogCycles);
    const double used = ProcessCpu(pid) - cpuStart;
    profile.reset();
    share.Add(used > 0 ? (ThreadCpu(pid, "sdl") - sdlStart) / used : 0);
    cpu.Add(used);
    if (!sdl.empty()) {
      sdlWakeups.Add(static_cast<double>(ThreadSwitches(pid, sdl).slept - sdlSlept));
      sdlPerSwitch.Add((sdlRanAfterSwitches - sdlRanAtStart) * 1e3 / kPageSwitches);
      sdlPerDialogCycle.Add((ThreadRunSeconds(pid, sdl) - sdlRanAfterSwitches) * 1e3 / kDialogCycles);
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  share.Report(state, "sdl_share");
  cpu.Report(state, "cpu_s");
  sdlWakeups.Report(state, "sdl_wakeups");
  sdlPerSwitch.Report(state, "sdl_ms_per_switch");
  sdlPerDialogCycle.Report(state, "sdl_ms_per_dialog_cycle");
  // A dialog that did not open leaves its cycle mostly idle.
  state.counters["dialogs_opened"] = opened;
  state.counters["dialog_cycles"] = static_cast<double>(kDialogCycles * state.iterations());
}
BENCHMARK(BM_ClientSessionPresentShare)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// A floor program (`name`, in this program's folder) started on a private
// Xvfb under the same window manager as the client, its window "bare main"
// shown, and the session's part `drive` run on it once per iteration:
// "cpu_ms_per_<part>" is the program's CPU time per `count` of them.
template <typename Drive>
void RunSdlFloor(benchmark::State& state, const std::string& name, const std::string& part, int count, Drive drive) {
  smoke::PrivateDisplay display;
  if (!smoke::FindOnPath("Xvfb") || !display.ok()) return state.SkipWithError("Xvfb is missing or did not start");
  const smoke::WindowManager manager(display.name());
  smoke::XSession x(display.name());
  if (!x.ok() || !x.HasXTest()) return state.SkipWithError("cannot open the display or it has no XTest");
  const std::filesystem::path output =
      std::filesystem::temp_directory_path() / ("tq_" + name + "_" + std::to_string(getpid()) + ".txt");
  smoke::ChildProcess bare({(smoke::BinFolder() / name).string()}, {"DISPLAY=" + display.name()}, output.string());
  // A floor taken on a program that ended is no floor: the run says why.
  auto ended = [&](const char* when) {
    const std::string why = "the floor program ended " + std::string(when) + ": " + smoke::ReadFile(output);
    std::filesystem::remove(output);
    state.SkipWithError(why.c_str());
  };
  if (!smoke::WaitFor([&] { return x.FindWindow("bare main").has_value(); }, seconds(20)))
    return ended("or showed no window");
  smoke::Settle(1000);
  const smoke::XWindowInfo main = *x.FindWindow("bare main");
  const pid_t pid = bare.pid();
  Spread perPart;
  for (auto _ : state) {
    const double ranAtStart = ProcessRunSeconds(pid);
    const Clock::time_point start = Clock::now();
    drive(x, main);
    if (!bare.Running()) {
      ended(("while its " + part + "s were run").c_str());
      break;
    }
    perPart.Add((ProcessRunSeconds(pid) - ranAtStart) * 1e3 / count);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  if (state.error_occurred()) return;
  std::filesystem::remove(output);
  perPart.Report(state, "cpu_ms_per_" + part);
}

void BM_SdlDialogCycleFloor(benchmark::State& state) {
  int opened = 0;
  RunSdlFloor(state, "app_session_bare_dialogs", "cycle", kDialogCycles,
              [&](smoke::XSession& x, const smoke::XWindowInfo& main) {
                opened += CycleDialog(x, main, "bare dialog", kDialogCycles);
              });
  if (state.error_occurred()) return;
  state.counters["dialogs_opened"] = opened;
  state.counters["dialog_cycles"] = static_cast<double>(kDialogCycles * state.iterations());
}
BENCHMARK(BM_SdlDialogCycleFloor)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

void BM_SdlPageSwitchFloor(benchmark::State& state) {
  RunSdlFloor(state, "app_session_bare_switches", "switch", kPageSwitches,
              [](smoke::XSession& x, const smoke::XWindowInfo& main) { SwitchPages(x, main, kPageSwitches); });
}
BENCHMARK(BM_SdlPageSwitchFloor)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

// The working session after which the memory is read (see above).
constexpr int kMemoryDialogCycles = 50;
// The switches that show each page for the first time; the faults of the
// later ones are those of a switch in steady state.
constexpr int kFirstRound = 10;

double StatusMiB(pid_t pid, const std::string& key) {
  return static_cast<double>(StatusField(ReadText("/proc/" + std::to_string(pid) + "/status"), key)) / 1024.0;
}

void BM_ClientMemoryAfterSession(benchmark::State& state) {
  Spread mainRss, mainPeak, rss, peak, firstFaults, faults;
  int opened = 0;
  for (auto _ : state) {
    const std::unique_ptr<Session> s = SignIn();
    if (!s->error.empty()) return state.SkipWithError(s->error.c_str());
    const pid_t pid = s->client->pid();
    mainRss.Add(StatusMiB(pid, "VmRSS"));
    mainPeak.Add(StatusMiB(pid, "VmHWM"));
    const Clock::time_point start = Clock::now();
    const long long faultsAtStart = MinorFaults(pid);
    SwitchPages(*s->x, s->main, kFirstRound);
    const long long faultsAfterFirstRound = MinorFaults(pid);
    {
      // The first client's switches after the first round profiled when
      // asked (support/perf_record.h).
      std::optional<bench::PerfRecord> profile;
      if (faults.values.empty()) profile.emplace(pid, "switches");
      SwitchPages(*s->x, s->main, kPageSwitches - kFirstRound, kFirstRound);
    }
    firstFaults.Add(static_cast<double>(faultsAfterFirstRound - faultsAtStart) / kFirstRound);
    faults.Add(static_cast<double>(MinorFaults(pid) - faultsAfterFirstRound) / (kPageSwitches - kFirstRound));
    opened += CycleSaveLayoutDialog(*s->x, s->main, kMemoryDialogCycles);
    smoke::Settle(1000);
    rss.Add(StatusMiB(pid, "VmRSS"));
    peak.Add(StatusMiB(pid, "VmHWM"));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  mainRss.Report(state, "main_rss_MiB");
  mainPeak.Report(state, "main_peak_MiB");
  rss.Report(state, "rss_MiB");
  peak.Report(state, "peak_MiB");
  firstFaults.Report(state, "faults_per_first_switch");
  faults.Report(state, "faults_per_switch");
  state.counters["dialogs_opened"] = opened;
  state.counters["dialog_cycles"] = static_cast<double>(kMemoryDialogCycles * state.iterations());
}
BENCHMARK(BM_ClientMemoryAfterSession)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
