// The signed-in client under a private Xvfb (with the small window manager)
// and the local platform peer, as a user leaves it and uses it:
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
// "dialog_cycles" tells how many of the dialog cycles ran as meant. Its
// first session is the one a profile asked for takes (support/
// perf_record.h).
//
// BM_ClientPageSwitch times a page switch as the user sees it: from the
// release of the click on a page button of the toolbar ("toolbar.split.01"
// to "toolbar.split.10", in turn, page 10 included; the button held down
// for a quick click's time before, so that its pressed look is shown
// first) to the page presented on the X screen. The page's settled picture is taken once beforehand
// (twice, 700 ms apart, so that what the modules' views change on their
// own is left out); the switch is presented once 99 % of the pixels in which
// the settled pictures of the page and of the one before differ show the
// new page's colours. The screen is read after each change the X server
// reports (DAMAGE), not polled, so that watching takes no time from the
// client on its two cores; the switch counts as presented when the change
// that completed the page came. Its floor is the same page built and
// painted once off screen by the framework in this process, on the
// headless window system, from the same skin, with the stand-in quote
// module loaded as the client loads it: the module stores the page shown
// (for a user of the floor's own), the page is loaded into the main
// window's "layout_full" panel (its controls created and laid out, its
// views made by the module) and the module restores the page's stored
// layout, as a switch asks; the panel is drawn into a memory DC of the
// window's size, each view paints in its window, and the panel is copied
// once to a second DC. "x_offscreen" is each switch's time over its page's
// floor (min, median, max over every switch), "x_offscreen_page10" that of
// page 10 alone; "switch_ms" and "floor_ms" give the times, "missed" the
// switches whose page did not show within the time limit. The floor builds
// every page once before the switches are timed, as the client has shown
// each page once when the settled pictures were taken. "cpu_ms" is the
// client's CPU time (all its threads) from the release to 300 ms after the
// page showed, what the switch costs it with what it finishes after the
// picture ("cpu_ms_page10" for page 10 alone). After the timed switches
// the floor's window is switched to each page in turn by a click on its
// button, through its messages as the client's: "filled_x_repainted" is
// the pixels the switches' fills wrote over the pixels their paints showed
// again (platform/testing/paint_counts.h), beside both per switch.
// "sdl_cpu_ms" is the CPU time of the client's SDL thread over the same span
// as "cpu_ms", and "sdl_wakeups" the times it woke; "present_floor_ms" the
// CPU time of the present's floor (support/present_floor.h: the rows that
// tell the page from the one before copied once and put on the display),
// and "sdl_x_present_floor" the SDL thread's time over it, switch by
// switch.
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
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api/server_lists.h"
#include "app/main/main_controls.h"
#include "app/module/module_host.h"
#include "bench/support/alloc_counts.h"
#include "bench/support/main_skin_window.h"
#include "bench/support/perf_record.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/dui_timer.h"
#include "foundation/vrf_record.h"
#include "platform/base/paths.h"
#include "platform/base/threads.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/wnd.h"
#include "platform/testing/paint_counts.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/x_session.h"
// Xlib's macros (Bool, Status) last, after every header that uses the names.
#include "bench/support/present_floor.h"
#include "bench/support/screen_damage.h"
#include "bench/support/screen_reader.h"
#include <X11/extensions/XTest.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

constexpr const char* kMainTitle = "雲杉股市";
constexpr int kMainMinWidth = 800;
constexpr auto kIdleSpan = seconds(10);
// The settling time after sign-in: the modules' first quotes, the login's
// own timers.
constexpr int kAfterSignInMs = 5000;
constexpr UINT kDialogTickMs = 30;
constexpr double kDialogTickPerSecond = 1000.0 / kDialogTickMs;
// The skinned dialogs the client holds at its main window, each with its
// tick: the main window, the notice window, the message centre and its
// message list (the last three hidden).
constexpr int kDialogsAtMainWindow = 4;
constexpr int kPageSwitches = 30;
constexpr int kDialogCycles = 10;

// The client signed in, its main window painted.
struct Session {
  smoke::PrivateDisplay display;
  std::unique_ptr<smoke::WindowManager> manager;
  std::optional<smoke::XSession> x;
  std::unique_ptr<smoke::LocalRun> run;
  std::unique_ptr<smoke::ChildProcess> client;
  smoke::XWindowInfo main;
  std::string error;
};

std::optional<smoke::XWindowInfo> MainWindow(smoke::XSession& x) {
  auto found = x.FindWindow(kMainTitle);
  if (found && found->title == kMainTitle && found->width >= kMainMinWidth) return found;
  return std::nullopt;
}

// `env`: what the client gets in its environment besides the run's.
std::unique_ptr<Session> SignIn(const std::vector<std::string>& env = {}) {
  auto s = std::make_unique<Session>();
  if (!smoke::FindOnPath("Xvfb") || !s->display.ok()) {
    s->error = "Xvfb is missing or did not start";
    return s;
  }
  s->manager = std::make_unique<smoke::WindowManager>(s->display.name());
  s->x.emplace(s->display.name());
  if (!s->x->ok() || !s->x->HasXTest()) {
    s->error = "cannot open the display or it has no XTest";
    return s;
  }
  s->run = std::make_unique<smoke::LocalRun>("tq_session_bench");
  if (!s->run->StartPeer()) {
    s->error = "the local platform peer did not start";
    return s;
  }
  s->run->AcceptAgreement();
  s->client = s->run->StartClient(s->display.name(), env);
  if (!smoke::WaitFor([&] { return s->x->FindWindow("登入").has_value(); }, seconds(60))) {
    s->error = "no login dialog: " + s->run->ClientLog();
    return s;
  }
  smoke::Settle(700);
  smoke::TypeDemoMember(*s->x, *s->x->FindWindow("登入"));
  s->x->Key("Return");
  if (!smoke::WaitFor([&] { return MainWindow(*s->x).has_value(); }, seconds(60))) {
    s->error = "no main window: " + s->run->ClientLog();
    return s;
  }
  smoke::Settle(kAfterSignInMs);
  s->main = *MainWindow(*s->x);
  return s;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The client's threads: their ids under /proc/<pid>/task.
std::vector<std::string> Threads(pid_t pid) {
  std::vector<std::string> out;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.emplace_back(e->d_name);
    closedir(d);
  }
  return out;
}

long long StatusField(const std::string& status, const std::string& key) {
  const size_t at = status.find(key + ":");
  return at == std::string::npos ? 0 : std::stoll(status.substr(at + key.size() + 1));
}

// Context switches of a thread or a process: the voluntary ones (it went to
// sleep) and the others (it was preempted).
struct Switches {
  long long slept = 0;
  long long preempted = 0;
};

Switches ThreadSwitches(pid_t pid, const std::string& tid) {
  const std::string status = ReadText("/proc/" + std::to_string(pid) + "/task/" + tid + "/status");
  return {StatusField(status, "voluntary_ctxt_switches"), StatusField(status, "nonvoluntary_ctxt_switches")};
}

Switches ProcessSwitches(pid_t pid) {
  Switches total;
  for (const std::string& tid : Threads(pid)) {
    const Switches thread = ThreadSwitches(pid, tid);
    total.slept += thread.slept;
    total.preempted += thread.preempted;
  }
  return total;
}

// Nanoseconds a thread ran (the first field of its schedstat): exact, where
// /proc/<pid>/stat counts clock ticks.
double ThreadRunSeconds(pid_t pid, const std::string& tid) {
  const std::string text = ReadText("/proc/" + std::to_string(pid) + "/task/" + tid + "/schedstat");
  return text.empty() ? 0 : static_cast<double>(std::stoll(text)) / 1e9;
}

double ProcessRunSeconds(pid_t pid) {
  double total = 0;
  for (const std::string& tid : Threads(pid)) total += ThreadRunSeconds(pid, tid);
  return total;
}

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

// Field `number` (counted from 1, as proc(5) counts them) of a
// /proc/.../stat line; 0 when it has none.
long long StatField(const std::string& stat, int number) {
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; fields >> field; ++i)
    if (i == number) return std::stoll(field);
  return 0;
}

// utime + stime in clock ticks of a /proc/.../stat line.
double CpuSeconds(const std::string& stat) {
  return static_cast<double>(StatField(stat, 14) + StatField(stat, 15)) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The minor page faults of the process, all its threads, so far.
long long MinorFaults(pid_t pid) { return StatField(ReadText("/proc/" + std::to_string(pid) + "/stat"), 10); }

double ProcessCpu(pid_t pid) { return CpuSeconds(ReadText("/proc/" + std::to_string(pid) + "/stat")); }

// The id of the client's first thread named `name`; empty when none is.
std::string ThreadNamed(pid_t pid, const std::string& name) {
  for (const std::string& tid : Threads(pid)) {
    std::string comm = ReadText("/proc/" + std::to_string(pid) + "/task/" + tid + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) return tid;
  }
  return {};
}

// CPU time of the client's threads named `name` (the SDL back end names
// its thread "sdl").
double ThreadCpu(pid_t pid, const std::string& name) {
  double total = 0;
  for (const std::string& tid : Threads(pid)) {
    const std::string base = "/proc/" + std::to_string(pid) + "/task/" + tid;
    std::string comm = ReadText(base + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) total += CpuSeconds(ReadText(base + "/stat"));
  }
  return total;
}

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

// "儲存版面" opens its dialog; Escape closes it. The pointer comes to the
// button from below it each time, as a hand does. The number of cycles in
// which the dialog opened.
int CycleSaveLayoutDialog(smoke::XSession& x, const smoke::XWindowInfo& main, int count) {
  int opened = 0;
  for (int i = 0; i < count; ++i) {
    x.Move(main.x + 392, main.y + 120);
    smoke::Settle(50);
    x.Click(main.x + 392, main.y + 50);
    if (smoke::WaitFor([&] { return x.FindWindow("儲存版面").has_value(); }, seconds(10))) ++opened;
    smoke::Settle(300);
    x.Key("Escape");
    smoke::WaitFor([&] { return !x.FindWindow("儲存版面").has_value(); }, seconds(10));
    smoke::Settle(300);
  }
  return opened;
}

void BM_ClientSessionPresentShare(benchmark::State& state) {
  const std::unique_ptr<Session> s = SignIn();
  if (!s->error.empty()) return state.SkipWithError(s->error.c_str());
  const pid_t pid = s->client->pid();
  smoke::XSession& x = *s->x;
  const smoke::XWindowInfo& main = s->main;
  const std::string sdl = ThreadNamed(pid, "sdl");
  Spread share, cpu, sdlWakeups;
  int opened = 0;
  for (auto _ : state) {
    // The first session profiled when asked (support/perf_record.h).
    std::optional<bench::PerfRecord> profile;
    if (cpu.values.empty()) profile.emplace(pid, "session");
    const long long sdlSlept = sdl.empty() ? 0 : ThreadSwitches(pid, sdl).slept;
    const double cpuStart = ProcessCpu(pid), sdlStart = ThreadCpu(pid, "sdl");
    const Clock::time_point start = Clock::now();
    SwitchPages(x, main, kPageSwitches);
    opened += CycleSaveLayoutDialog(x, main, kDialogCycles);
    const double used = ProcessCpu(pid) - cpuStart;
    profile.reset();
    share.Add(used > 0 ? (ThreadCpu(pid, "sdl") - sdlStart) / used : 0);
    cpu.Add(used);
    if (!sdl.empty()) sdlWakeups.Add(static_cast<double>(ThreadSwitches(pid, sdl).slept - sdlSlept));
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  share.Report(state, "sdl_share");
  cpu.Report(state, "cpu_s");
  sdlWakeups.Report(state, "sdl_wakeups");
  // A dialog that did not open leaves its cycle mostly idle.
  state.counters["dialogs_opened"] = opened;
  state.counters["dialog_cycles"] = static_cast<double>(kDialogCycles * state.iterations());
}
BENCHMARK(BM_ClientSessionPresentShare)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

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

// The page buttons and their pages.
constexpr int kPages = 10;
// Each page is switched to this many times: with three, a page's median
// CPU moved by half between runs on a quiet machine.
constexpr int kPageRounds = 9;
constexpr int kPictureSettleMs = 1500;
constexpr int kPictureRecheckMs = 700;
constexpr int kHoverSettleMs = 300;
// How long the button is held down: a quick click's, so that the press's
// look is drawn and shown before the release, as under a user's finger.
constexpr int kPressHoldMs = 80;
constexpr auto kPresentLimit = seconds(5);
constexpr double kPresentedShare = 0.99;

CString PageButton(int page) {
  CString name;
  name.Format(u"toolbar.split.%02d", page);
  return name;
}

CString PageName(int page) {
  CString name;
  name.Format(u"layout_split_%02d", page);
  return name;
}

// The floor's own user, so that the pages it stores lie beside the client's
// (the module names them "W" + platform id + the user id's last 5 letters
// + "_" + page), in USER\SCR of this program's folder.
constexpr char16_t kFloorPlatform[] = u"BENCH";
constexpr char16_t kFloorUser[] = u"FLOOR";
constexpr char kFloorFilePrefix[] = "WBENCHFLOOR_";

// The main skin's window in this process at the client's window's size:
// where the page buttons are, and the floor's page built off screen. The
// stand-in quote module is loaded here as the client loads it, so that the
// floor does the module's part of a switch too: it stores the page that
// goes and restores the one that comes, as a switch asks it, and it makes
// the page's views and paints them, each in its window.
class OffscreenPages {
 public:
  OffscreenPages(int width, int height) : main_(bench::MainSkinWindow(width, height, true)) {
    if (!main_) return;
    panel_ = dynamic_cast<CDuiPanel*>(main_->GetControl(u"layout_full"));
    CModuleHost& modules = GetModuleHost();
    if (!modules.Quote()) {
      modules.OnLoadModule(u"riduzaz", u"SYS\\DLL\\RIDuzaz.dll");
      modules.LoadQuoteModule();
    }
    quote_ = modules.Quote();
    VRF::_VRF& record = PlatformRecord();
    record.platformId = kFloorPlatform;
    VRF::WriteMemberIdentity(record, CString(), kFloorUser, CString(), nullptr);
    HDC screen = ::GetDC(main_->m_hWnd);
    for (auto* dc : {&picture_, &window_}) {
      dc->dc.CreateCompatibleDC(CDC::FromHandle(screen));
      dc->bitmap.CreateCompatibleBitmap(CDC::FromHandle(screen), width, height);
      dc->old = dc->dc.SelectObject(&dc->bitmap);
    }
    ::ReleaseDC(main_->m_hWnd, screen);
  }
  ~OffscreenPages() {
    for (auto* dc : {&picture_, &window_})
      if (dc->old) dc->dc.SelectObject(dc->old);
    // The pages the floor stored go with it, and the folders the module
    // made for them when nothing else is in them.
    const std::filesystem::path folder =
        std::filesystem::path(platform::ToLinuxPath(platform::ProgramFolder())) / "USER" / "SCR";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
      if (entry.path().filename().string().rfind(kFloorFilePrefix, 0) == 0) std::filesystem::remove(entry, ignored);
    std::filesystem::remove(folder, ignored);
    std::filesystem::remove(folder.parent_path(), ignored);
  }
  OffscreenPages(const OffscreenPages&) = delete;
  OffscreenPages& operator=(const OffscreenPages&) = delete;

  bool ok() const { return panel_ != nullptr && quote_ != nullptr; }
  // The centre of a page button, in the window's client area.
  std::optional<CPoint> ButtonCentre(int page) const {
    CControlBase* button = main_ ? FindDialogControl(main_, PageButton(page)) : nullptr;
    if (!button) return std::nullopt;
    return button->GetRect().CenterPoint();
  }
  // The page built and painted once: its seconds. What the program does
  // meanwhile (a timer, the caches of the last page let go of) is done
  // first, as the client's UI thread does it between two clicks.
  double BuildAndPaint(int page) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
    const Clock::time_point start = Clock::now();
    quote_->SaveLayoutSetting(panel_);
    if (!panel_->LoadXmlFile(PageName(page), CString())) return 0;
    quote_->LoadLayoutSetting(panel_);
    const CRect rect = panel_->GetRect();
    panel_->Draw(picture_.dc, rect);
    PaintViews();
    ::BitBlt(window_.dc, rect.left, rect.top, rect.Width(), rect.Height(), picture_.dc, rect.left, rect.top, SRCCOPY);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  // A click on the page's button, as a user's: the pixels the switch's
  // fills write and those its paints show again (the window's and the
  // views'), until nothing is left to paint.
  platform::testing::PaintCounts SwitchByClick(int page) {
    namespace t = platform::testing;
    const std::optional<CPoint> centre = ButtonCentre(page);
    if (!centre) return {};
    t::MouseMove(main_->m_hWnd, *centre);
    t::PumpUntilIdle();
    t::StartPaintCounts();
    t::Click(main_->m_hWnd, *centre);
    t::PumpUntilIdle();
    const t::PaintCounts counts = t::ReadPaintCounts();
    t::StopPaintCounts();
    return counts;
  }

 private:
  struct MemoryDc {
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
  };
  // The views the page made paint, as the client's do once the window has
  // painted: each window that waits for its paint.
  void PaintViews() {
    ::EnumChildWindows(
        main_->m_hWnd,
        [](HWND child, LPARAM) -> BOOL {
          if (::IsWindowVisible(child) && ::GetUpdateRect(child, nullptr, FALSE)) ::UpdateWindow(child);
          return TRUE;
        },
        0);
  }

  CTQMainDlg* main_;
  CDuiPanel* panel_ = nullptr;
  const QuoteModuleExports* quote_ = nullptr;
  MemoryDc picture_, window_;
};

// A page's settled picture on the screen, and which of its pixels hold still.
struct PagePicture {
  std::vector<std::uint32_t> pixels;
  std::vector<bool> still;
};

// The pixels that tell a page from the one before it.
std::vector<std::size_t> TellingPixels(const PagePicture& page, const PagePicture& before) {
  std::vector<std::size_t> telling;
  for (std::size_t i = 0; i < page.pixels.size(); ++i)
    if (page.still[i] && before.still[i] && page.pixels[i] != before.pixels[i]) telling.push_back(i);
  return telling;
}

// The two halves of a click, each sent without the session's pause after
// each event: the switch is timed from the release.
class QuickClick {
 public:
  explicit QuickClick(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
  ~QuickClick() {
    if (display_) XCloseDisplay(display_);
  }
  QuickClick(const QuickClick&) = delete;
  QuickClick& operator=(const QuickClick&) = delete;
  bool ok() const { return display_ != nullptr; }
  void Press() {
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
  }
  void Release() {
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
  }

 private:
  Display* display_;
};

void BM_ClientPageSwitch(benchmark::State& state) {
  const std::unique_ptr<Session> s = SignIn();
  if (!s->error.empty()) return state.SkipWithError(s->error.c_str());
  smoke::XSession& x = *s->x;
  const smoke::XWindowInfo& main = s->main;
  OffscreenPages offscreen(main.width, main.height);
  if (!offscreen.ok())
    return state.SkipWithError("the main skin did not build its window, or the quote module did not load, here");
  bench::ScreenReader screen(x, s->display.name());
  bench::ScreenDamage damage(s->display.name());
  bench::PresentFloor presentFloor(s->display.name(), main.width, main.height);
  QuickClick click(s->display.name());
  if (!click.ok() || !screen.Read(main.x, main.y, main.width, main.height))
    return state.SkipWithError("the screen cannot be read through shared memory");
  if (!damage.ok()) return state.SkipWithError("the display reports no damage (no DAMAGE extension)");
  const std::size_t area = static_cast<std::size_t>(main.width) * main.height;
  auto capture = [&] {
    const std::uint32_t* pixels = screen.Read(main.x, main.y, main.width, main.height);
    return pixels ? std::vector<std::uint32_t>(pixels, pixels + area) : std::vector<std::uint32_t>(area, 0);
  };
  auto buttonAt = [&](int page) {
    const CPoint centre = offscreen.ButtonCentre(page).value_or(CPoint(20 + 30 * (page - 1), 50));
    return CPoint(main.x + centre.x, main.y + centre.y);
  };
  // Each page's settled picture.
  std::vector<PagePicture> pictures(kPages + 1);
  for (int page = 1; page <= kPages; ++page) {
    const CPoint at = buttonAt(page);
    x.Click(at.x, at.y);
    smoke::Settle(kPictureSettleMs);
    PagePicture& picture = pictures[static_cast<size_t>(page)];
    picture.pixels = capture();
    smoke::Settle(kPictureRecheckMs);
    const std::vector<std::uint32_t> again = capture();
    picture.still.resize(area);
    for (std::size_t i = 0; i < area; ++i) picture.still[i] = picture.pixels[i] == again[i];
  }
  // The client has built and shown every page once by now: the floor too,
  // so that it is warm as the client is (its first build of a page costs
  // several times a later one).
  for (int page = 1; page <= kPages; ++page) offscreen.BuildAndPaint(page);
  const pid_t pid = s->client->pid();
  const std::string sdl = ThreadNamed(pid, "sdl");
  // The rows each switch changes, for the present's floor.
  std::vector<std::vector<std::pair<int, int>>> changedRuns(kPages + 1);
  for (int page = 1; page <= kPages; ++page)
    changedRuns[static_cast<size_t>(page)] = presentFloor.ChangedRuns(
        pictures[static_cast<size_t>(page)].pixels, pictures[static_cast<size_t>(page == 1 ? kPages : page - 1)].pixels);
  Spread ratio, ratioPage10, switchMs, floorMs, cpuMs, cpuMsPage10, sdlMs, sdlWakeups, presentFloorMs, sdlXPresent;
  int missed = 0;
  for (auto _ : state) {
    double slowest = 0;
    for (int round = 0; round < kPageRounds; ++round) {
      for (int page = 1; page <= kPages; ++page) {
        const int before = page == 1 ? kPages : page - 1;
        const PagePicture& shown = pictures[static_cast<size_t>(page)];
        const std::vector<std::size_t> telling = TellingPixels(shown, pictures[static_cast<size_t>(before)]);
        const CPoint at = buttonAt(page);
        x.Move(at.x, at.y);
        smoke::Settle(kHoverSettleMs);
        click.Press();
        smoke::Settle(kPressHoldMs);
        damage.Clear();
        const double sdlStart = sdl.empty() ? 0 : ThreadRunSeconds(pid, sdl);
        const long long sdlSlept = sdl.empty() ? 0 : ThreadSwitches(pid, sdl).slept;
        const double cpuStart = ProcessRunSeconds(pid);
        const Clock::time_point start = Clock::now();
        click.Release();
        bool presented = telling.empty();
        // The screen showed the page when the change that completed it
        // came, before it was read and checked.
        Clock::time_point shownAt = start;
        while (!presented && damage.Wait(start + kPresentLimit)) {
          shownAt = Clock::now();
          const std::uint32_t* now = screen.Read(main.x, main.y, main.width, main.height);
          if (!now) continue;
          std::size_t matching = 0;
          for (std::size_t i : telling) matching += now[i] == shown.pixels[i];
          presented = static_cast<double>(matching) >= kPresentedShare * static_cast<double>(telling.size());
        }
        const double seconds = std::chrono::duration<double>(shownAt - start).count();
        if (!presented) {
          ++missed;
          continue;
        }
        smoke::Settle(kHoverSettleMs);
        const double cpu = ProcessRunSeconds(pid) - cpuStart;
        cpuMs.Add(cpu * 1000);
        if (page == kPages) cpuMsPage10.Add(cpu * 1000);
        if (!sdl.empty()) {
          const double sdlCpu = ThreadRunSeconds(pid, sdl) - sdlStart;
          sdlMs.Add(sdlCpu * 1000);
          sdlWakeups.Add(static_cast<double>(ThreadSwitches(pid, sdl).slept - sdlSlept));
          const double present =
              presentFloor.Present(shown.pixels, changedRuns[static_cast<size_t>(page)]);
          presentFloorMs.Add(present * 1000);
          if (present > 0) sdlXPresent.Add(sdlCpu / present);
        }
        const double floor = offscreen.BuildAndPaint(page);
        switchMs.Add(seconds * 1000);
        floorMs.Add(floor * 1000);
        if (floor > 0) {
          ratio.Add(seconds / floor);
          if (page == kPages) ratioPage10.Add(seconds / floor);
        }
        slowest = std::max(slowest, seconds);
      }
    }
    state.SetIterationTime(slowest);
  }
  // What a switch fills against what it shows again, counted on the
  // floor's window: a click on each page's button in turn, in this process
  // (what a switch fills and paints is the framework's and the module's
  // work, whichever back end shows it).
  std::uint64_t filled = 0, repainted = 0;
  for (int page = 1; page <= kPages; ++page) {
    const platform::testing::PaintCounts counts = offscreen.SwitchByClick(page);
    filled += counts.filled;
    repainted += counts.repainted;
  }
  state.counters["filled_px_per_switch"] = static_cast<double>(filled) / kPages;
  state.counters["repainted_px_per_switch"] = static_cast<double>(repainted) / kPages;
  if (repainted > 0) state.counters["filled_x_repainted"] = static_cast<double>(filled) / static_cast<double>(repainted);
  ratio.Report(state, "x_offscreen");
  ratioPage10.Report(state, "x_offscreen_page10");
  switchMs.Report(state, "switch_ms");
  floorMs.Report(state, "floor_ms");
  cpuMs.Report(state, "cpu_ms");
  cpuMsPage10.Report(state, "cpu_ms_page10");
  sdlMs.Report(state, "sdl_cpu_ms");
  sdlWakeups.Report(state, "sdl_wakeups");
  presentFloorMs.Report(state, "present_floor_ms");
  sdlXPresent.Report(state, "sdl_x_present_floor");
  state.counters["missed"] = missed;
}
BENCHMARK(BM_ClientPageSwitch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
