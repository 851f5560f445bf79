// The signed-in client under a private Xvfb (with the small window manager)
// and the local platform peer (support/client_session.h), as a user
// switches its pages (the idle client, the session and its memory are
// measured in app_session_bench.cpp):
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
#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/server_lists.h"
#include "app/main/main_controls.h"
#include "app/module/module_host.h"
#include "bench/support/client_session.h"
#include "bench/support/main_skin_window.h"
#include "bench/support/process_stats.h"
#include "bench/support/spread.h"
#include "dui/controls/dui_panel.h"
#include "foundation/vrf_record.h"
#include "platform/base/paths.h"
#include "platform/mfc/cdc.h"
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
using namespace bench;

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
