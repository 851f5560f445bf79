// Start-up of the program as a user sees it, under a private Xvfb with the
// local platform peer: from spawning the client (a seeded program folder,
// the agreement already accepted) to its first painted window, and to the
// painted login dialog. BM_BareSdlWindow is the floor: a program that sets
// SDL up as the client's SDL back end does (its hints: without the
// framebuffer hint SDL goes through GL, several times slower on an X server),
// opens a bare SDL window of the size of the first window the client paints,
// centred in the work area as the client places it, and presents one frame.
// The counter "x_bare" of each client measure is its time over the floor of
// its window's size (the first window's, the login dialog's). Times run from
// spawning the client's process.
//
// BM_BareSdlWindowWithTexts is the second floor, for the first window: the
// same bare window that also draws the update dialog's texts as it first
// shows them (same strings, faces, sizes, weights and places) with plain
// Pango and Cairo, set up as the program sets them up (its fontconfig file,
// the font loads on a thread while SDL sets up). It is the unavoidable work
// of that first frame done by the plain libraries: a program that shows the
// dialog as its skin draws it loads the CJK face at three sizes and two
// weights. The first window's counter "x_texts" is its time over it.
//
// A start takes tens of milliseconds on cores that other work shares, whose
// load changes from second to second. So the first window is measured side
// by side with its two floors: each round starts the client and both floors
// once, in turns (whoever went first goes last next round), and the ratios
// are of the medians of those rounds ("floor_ms" and "texts_floor_ms" are
// the floors' medians). A floor measured before or after the client's starts
// compared a quiet moment with a busy one as often as like with like.
//
// The login dialog's time includes the update dialog, whose stages run on a
// fixed 250 ms tick and which ends on a 1 s timer: its counter
// "stage_floor_s" is the time those timers alone take against the local
// peer, and "over_stage_floor_s" what the start took beyond it (the
// process start, the update and login dialogs' building and painting). In
// TCP mode the update dialog runs seven request stages of two ticks each
// (1, 4, 3, 9, 11, 12, 16) and five stages of one tick (6, 10, 14, 13, 17)
// when no file is listed; stages 10 and 13 take one tick more for every
// listed patch file and product tree, downloaded or not. The local peer
// lists no patch file and one product tree. "rss_MiB" and
// "peak_rss_MiB" are the client's resident memory (VmRSS, VmHWM) at the
// login dialog. BM_ClientMainWindowAfterSignIn signs the demo member in on a
// fresh program folder and times Enter to the painted main window; its
// counters are the resident memory at the login dialog just before and at
// the main window once its modules have drawn.
// A window counts as painted once it is not all black. The screen is read
// through shared memory (MIT-SHM): a plain XGetImage of a 520 x 300 window
// moves 600 kB through the X socket, 4 to 12 ms of the X server's and this
// program's time on the two cores the measured program runs on, spent on
// every poll while a window shows unpainted. A client's window does that
// while its first paint runs and the bare window does not, so the plain read
// slowed the client's side only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/screen_reader.h"
#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/x_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr double kPaintedCoverage = 0.03;
constexpr int kSmallestWindow = 64;
constexpr auto kPoll = milliseconds(2);
constexpr auto kStartLimit = seconds(60);
constexpr const char* kLoginTitle = "登入";
constexpr const char* kBareTitle = "bare window";
constexpr const char* kBareProgram = "app_startup_bare_window";
constexpr const char* kTextsProgram = "app_startup_text_window";
constexpr const char* kMainTitle = "雲杉股市";
constexpr int kMainMinWidth = 800;
// What the walk waits for a window to take in input, and for the main
// window's modules to draw their first quotes.
constexpr int kLoginSettleMs = 700;
constexpr int kMainSettleMs = 1500;
// The update dialog's timers against the local peer (see above).
constexpr int kStageTickMs = 250;
constexpr int kRequestStages = 7;
constexpr int kOneTickStages = 5;
constexpr int kPeerListedFiles = 1;
constexpr int kEndTimerMs = 1000;
constexpr double kStageFloorSeconds =
    ((kRequestStages * 2 + kOneTickStages + kPeerListedFiles) * kStageTickMs + kEndTimerMs) / 1000.0;

// The display, the seeded program folder and the peer, made once; a
// warm-up start of the client gives the login dialog's size.
struct Scene {
  smoke::PrivateDisplay display;
  std::optional<smoke::XSession> x;
  std::optional<bench::ScreenReader> screen;
  std::unique_ptr<smoke::LocalRun> run;
  std::string error;
  int firstWidth = 0, firstHeight = 0;
  int loginWidth = 0, loginHeight = 0;
};

bool Painted(bench::ScreenReader& screen, const smoke::XWindowInfo& w) {
  return w.width >= kSmallestWindow && w.height >= kSmallestWindow &&
         screen.Coverage(w.x, w.y, w.width, w.height) > kPaintedCoverage;
}

std::optional<smoke::XWindowInfo> PaintedWindow(Scene& scene, const char* title) {
  for (const smoke::XWindowInfo& w : scene.x->Windows())
    if ((!title || w.title.find(title) != std::string::npos) && Painted(*scene.screen, w)) return w;
  return std::nullopt;
}

// Seconds from `start` until a painted window (with `title` when given)
// shows; nullopt when none shows within the limit or the process ends.
std::optional<double> WaitPainted(Scene& scene, smoke::ChildProcess& child, const char* title,
                                  Clock::time_point start, smoke::XWindowInfo* found = nullptr) {
  while (Clock::now() - start < kStartLimit) {
    if (auto w = PaintedWindow(scene, title)) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      if (found) *found = *w;
      return elapsed;
    }
    if (!child.Running()) return std::nullopt;
    std::this_thread::sleep_for(kPoll);
  }
  return std::nullopt;
}

// Ends the child and waits until its windows are gone, so that the next
// start meets an empty screen.
void End(smoke::XSession& x, smoke::ChildProcess& child) {
  child.Kill();
  smoke::WaitFor([&] { return x.Windows().empty(); }, seconds(10));
}

// The kilobytes of a "/proc/<pid>/status" line ("VmRSS", "VmHWM").
double StatusMiB(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
  return 0;
}

// Made once; its end at exit stops the peer and the display and removes the
// program folder.
Scene& GetScene() {
  static const std::unique_ptr<Scene> scene = [] {
    auto s = std::make_unique<Scene>();
    if (!smoke::FindOnPath("Xvfb") || !s->display.ok()) {
      s->error = "Xvfb is missing or did not start";
      return s;
    }
    s->x.emplace(s->display.name());
    if (!s->x->ok()) {
      s->error = "cannot open the display";
      return s;
    }
    s->screen.emplace(*s->x, s->display.name());
    s->run = std::make_unique<smoke::LocalRun>("tq_startup_bench");
    if (!s->run->StartPeer()) {
      s->error = "the local platform peer did not start";
      return s;
    }
    s->run->AcceptAgreement();
    auto client = s->run->StartClient(s->display.name());
    smoke::XWindowInfo first, login;
    if (!WaitPainted(*s, *client, nullptr, Clock::now(), &first)) {
      s->error = "the client painted no window: " + s->run->ClientLog();
      return s;
    }
    s->firstWidth = first.width;
    s->firstHeight = first.height;
    if (!WaitPainted(*s, *client, kLoginTitle, Clock::now(), &login)) {
      s->error = "the client showed no login dialog: " + s->run->ClientLog();
      return s;
    }
    s->loginWidth = login.width;
    s->loginHeight = login.height;
    End(*s->x, *client);
    return s;
  }();
  return *scene;
}

// One start of a floor program (kBareProgram, kTextsProgram) up to its
// painted window.
std::optional<double> FloorWindowSeconds(Scene& scene, const char* program, int width, int height) {
  const Clock::time_point start = Clock::now();
  smoke::ChildProcess bare({(smoke::BinFolder() / program).string(), std::to_string(width), std::to_string(height)},
                           {"DISPLAY=" + scene.display.name()}, std::string());
  const std::optional<double> elapsed = WaitPainted(scene, bare, kBareTitle, start);
  End(*scene.x, bare);
  return elapsed;
}

// The median of five starts of a floor program.
double MedianFloorSeconds(Scene& scene, const char* program, int width, int height) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i)
    if (auto t = FloorWindowSeconds(scene, program, width, height)) times.push_back(*t);
  if (times.empty()) return 0.0;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The bare floor's time for a window of the login dialog's size, measured
// once for its ratio: the login dialog comes seconds after the spawn, most
// of them the update dialog's timers.
double LoginFloorSeconds(Scene& scene) {
  static const double floor = MedianFloorSeconds(scene, kBareProgram, scene.loginWidth, scene.loginHeight);
  return floor;
}

void MeasureFloor(benchmark::State& state, const char* program, const char* what) {
  Scene& scene = GetScene();
  if (!scene.error.empty()) return state.SkipWithError(scene.error.c_str());
  for (auto _ : state) {
    const std::optional<double> elapsed = FloorWindowSeconds(scene, program, scene.firstWidth, scene.firstHeight);
    if (!elapsed) return state.SkipWithError("the floor's window was not painted");
    state.SetIterationTime(*elapsed);
  }
  state.SetLabel(std::to_string(scene.firstWidth) + "x" + std::to_string(scene.firstHeight) + ", " + what);
}

void BM_BareSdlWindow(benchmark::State& state) { MeasureFloor(state, kBareProgram, "the client's first window"); }
BENCHMARK(BM_BareSdlWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareSdlWindowWithTexts(benchmark::State& state) {
  MeasureFloor(state, kTextsProgram, "the client's first window with its texts");
}
BENCHMARK(BM_BareSdlWindowWithTexts)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The resident memory of a client, the largest seen over its starts.
struct ClientMemory {
  double rss = 0, peak = 0;
};

// One start of the client up to a painted window (`title`, or any); nullopt
// when it painted none.
std::optional<double> ClientSeconds(Scene& scene, const char* title, ClientMemory& memory) {
  const Clock::time_point start = Clock::now();
  auto client = scene.run->StartClient(scene.display.name());
  const std::optional<double> elapsed = WaitPainted(scene, *client, title, start);
  if (elapsed) {
    memory.rss = std::max(memory.rss, StatusMiB(client->pid(), "VmRSS"));
    memory.peak = std::max(memory.peak, StatusMiB(client->pid(), "VmHWM"));
  }
  End(*scene.x, *client);
  return elapsed;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Starts of the client up to the painted login dialog.
void BM_ClientPaintedLoginDialog(benchmark::State& state) {
  Scene& scene = GetScene();
  if (!scene.error.empty()) return state.SkipWithError(scene.error.c_str());
  const double floor = LoginFloorSeconds(scene);
  ClientMemory memory;
  double total = 0;
  for (auto _ : state) {
    const std::optional<double> elapsed = ClientSeconds(scene, kLoginTitle, memory);
    if (!elapsed) return state.SkipWithError("the client painted no login dialog");
    state.SetIterationTime(*elapsed);
    total += *elapsed;
  }
  const double mean = total / static_cast<double>(state.iterations());
  if (floor > 0) state.counters["x_bare"] = mean / floor;
  state.counters["rss_MiB"] = memory.rss;
  state.counters["peak_rss_MiB"] = memory.peak;
  state.counters["stage_floor_s"] = kStageFloorSeconds;
  state.counters["over_stage_floor_s"] = mean - kStageFloorSeconds;
  state.SetLabel("includes the update dialog: 250 ms stage ticks and its 1 s end timer");
}

// Rounds of three starts, in turns: the client to its first painted window
// and the two floors at its size (see the top of this file).
void BM_ClientFirstPaintedWindow(benchmark::State& state) {
  Scene& scene = GetScene();
  if (!scene.error.empty()) return state.SkipWithError(scene.error.c_str());
  ClientMemory memory;
  std::vector<double> client, texts, bare;
  int first = 0;
  for (auto _ : state) {
    for (int turn = 0; turn < 3; ++turn) {
      switch ((first + turn) % 3) {
        case 0: {
          const std::optional<double> elapsed = ClientSeconds(scene, nullptr, memory);
          if (!elapsed) return state.SkipWithError("the client painted no window");
          client.push_back(*elapsed);
          state.SetIterationTime(*elapsed);
          break;
        }
        case 1: {
          const std::optional<double> elapsed =
              FloorWindowSeconds(scene, kTextsProgram, scene.firstWidth, scene.firstHeight);
          if (!elapsed) return state.SkipWithError("the floor with texts painted no window");
          texts.push_back(*elapsed);
          break;
        }
        default: {
          const std::optional<double> elapsed =
              FloorWindowSeconds(scene, kBareProgram, scene.firstWidth, scene.firstHeight);
          if (!elapsed) return state.SkipWithError("the bare floor painted no window");
          bare.push_back(*elapsed);
          break;
        }
      }
    }
    first = (first + 1) % 3;
  }
  const double median = Median(client);
  state.counters["median_ms"] = median * 1000;
  state.counters["floor_ms"] = Median(bare) * 1000;
  state.counters["texts_floor_ms"] = Median(texts) * 1000;
  state.counters["x_bare"] = median / Median(bare);
  state.counters["x_texts"] = median / Median(texts);
  state.SetLabel("medians of rounds side by side with both floors");
}

// The main window: exactly its title, at its size (the login dialog and the
// message boxes are smaller).
std::optional<double> WaitMainWindow(Scene& scene, smoke::ChildProcess& child, Clock::time_point start) {
  while (Clock::now() - start < kStartLimit) {
    for (const smoke::XWindowInfo& w : scene.x->Windows())
      if (w.title == kMainTitle && w.width >= kMainMinWidth && Painted(*scene.screen, w))
        return std::chrono::duration<double>(Clock::now() - start).count();
    if (!child.Running()) return std::nullopt;
    std::this_thread::sleep_for(kPoll);
  }
  return std::nullopt;
}

// Every sign-in on a program folder of its own, as a new user's: what one
// sign-in saves (the member, the layout) does not change the next.
void BM_ClientMainWindowAfterSignIn(benchmark::State& state) {
  Scene& scene = GetScene();
  if (!scene.error.empty()) return state.SkipWithError(scene.error.c_str());
  if (!scene.x->HasXTest()) return state.SkipWithError("the display has no XTest");
  double loginRss = 0, rss = 0, peak = 0;
  for (auto _ : state) {
    smoke::LocalRun run("tq_startup_bench_main");
    if (!run.StartPeer()) return state.SkipWithError("the local platform peer did not start");
    run.AcceptAgreement();
    auto client = run.StartClient(scene.display.name());
    smoke::XWindowInfo login;
    if (!WaitPainted(scene, *client, kLoginTitle, Clock::now(), &login)) {
      End(*scene.x, *client);
      return state.SkipWithError("the client showed no login dialog");
    }
    smoke::Settle(kLoginSettleMs);
    loginRss = std::max(loginRss, StatusMiB(client->pid(), "VmRSS"));
    smoke::TypeDemoMember(*scene.x, login);
    const Clock::time_point start = Clock::now();
    scene.x->Key("Return");
    const std::optional<double> elapsed = WaitMainWindow(scene, *client, start);
    if (!elapsed) {
      End(*scene.x, *client);
      return state.SkipWithError("the main window was not painted after signing in");
    }
    smoke::Settle(kMainSettleMs);
    rss = std::max(rss, StatusMiB(client->pid(), "VmRSS"));
    peak = std::max(peak, StatusMiB(client->pid(), "VmHWM"));
    End(*scene.x, *client);
    state.SetIterationTime(*elapsed);
  }
  state.counters["login_rss_MiB"] = loginRss;
  state.counters["rss_MiB"] = rss;
  state.counters["peak_rss_MiB"] = peak;
  state.SetLabel("time: Enter to the painted main window");
}
BENCHMARK(BM_ClientMainWindowAfterSignIn)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ClientFirstPaintedWindow)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientPaintedLoginDialog)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
