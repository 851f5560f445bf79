// The client's windows on the display, as a user sees them. A start that
// cannot show a window says so and ends: the client started with DISPLAY
// naming a display where no X server answers prints why (the display's name
// and what its server answered) to its output and its log, and ends with a
// non-zero code instead of running on with windows nobody sees; a second
// start on a working display, with the same user's single-instance lock, is
// not handed over to it but shows its own windows; a display that stops
// answering while the client starts ends the start after its deadline,
// saying so. And a window is shown with its picture: a watch of the screen while the client opens its first
// windows never finds one of them black. Screens go to the build folder's
// "client_walk".
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/xvfb.h"
#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

// After the other headers: Xlib's macros (None, Bool, ...) would clobber
// their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Looks at the screen as a user sees it, from a connection of its own and
// as fast as the display answers: each top-level window the display maps,
// from then until it is unmapped or the watch stops. A look that finds the
// window's rectangle black (nearly every pixel 000000: a window mapped
// before its picture came, on this black desktop) counts against it.
class BlackWindowWatch {
 public:
  explicit BlackWindowWatch(const std::string& display) : thread_([this, display] { Watch(display); }) {
    std::unique_lock lock(mu_);
    readyCv_.wait(lock, [&] { return ready_; });
  }
  ~BlackWindowWatch() { Stop(); }

  struct Seen {
    int windows = 0;       // mapped while watched
    int looks = 0;         // at mapped windows
    std::string blackOnes;  // the titles of windows seen black
  };
  Seen Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  struct Mapped {
    int x = 0, y = 0, width = 0, height = 0;
    bool seenBlack = false;
  };

  void Watch(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display) {
      XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
      XSync(display, False);
    }
    {
      std::lock_guard lock(mu_);
      ready_ = true;
    }
    readyCv_.notify_all();
    if (!display) return;
    std::map<Window, Mapped> mapped;
    // What the display told until now: events sent before a reply are in
    // when the reply is.
    auto takeEvents = [&] {
      while (XEventsQueued(display, QueuedAfterReading) > 0) {
        XEvent e;
        XNextEvent(display, &e);
        XWindowAttributes a{};
        if (e.type == MapNotify && XGetWindowAttributes(display, e.xmap.window, &a)) {
          mapped[e.xmap.window] = Mapped{a.x, a.y, a.width, a.height, false};
          ++seen_.windows;
        } else if (e.type == UnmapNotify) {
          mapped.erase(e.xunmap.window);
        } else if (e.type == ConfigureNotify && mapped.count(e.xconfigure.window)) {
          Mapped& m = mapped[e.xconfigure.window];
          m.x = e.xconfigure.x, m.y = e.xconfigure.y, m.width = e.xconfigure.width, m.height = e.xconfigure.height;
        }
      }
    };
    while (!stop_) {
      takeEvents();
      std::vector<Window> black;
      for (auto& [window, m] : mapped) {
        if (m.seenBlack || m.width <= 0 || m.height <= 0) continue;
        XImage* image = XGetImage(display, DefaultRootWindow(display), m.x, m.y, static_cast<unsigned>(m.width),
                                  static_cast<unsigned>(m.height), AllPlanes, ZPixmap);
        if (!image) continue;
        ++seen_.looks;
        long pixels = 0, dark = 0;
        for (int y = 0; y < image->height; y += 4)
          for (int x = 0; x < image->width; x += 4, ++pixels)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) == 0) ++dark;
        XDestroyImage(image);
        if (pixels > 0 && dark * 100 >= pixels * 98) black.push_back(window);
      }
      // A window unmapped before the look (it closed) leaves the desktop's
      // black there: the look does not count.
      takeEvents();
      for (Window window : black) {
        auto it = mapped.find(window);
        if (it == mapped.end()) continue;
        it->second.seenBlack = true;
        char* title = nullptr;
        seen_.blackOnes += (XFetchName(display, window, &title) && title) ? std::string(title) + "; " : "(untitled); ";
        if (title) XFree(title);
      }
    }
    XCloseDisplay(display);
  }

  std::mutex mu_;
  std::condition_variable readyCv_;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  Seen seen_;
  std::thread thread_;
};

using ClientWalkDisplay = smoke::ClientWalk;

// The crash dumps in the program folder.
size_t DumpCount(const fs::path& program) {
  std::error_code error;
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(program / "SYS" / "DMP", error))
    count += entry.path().extension() == ".dmp";
  return count;
}

// A sign-in opens a usage period except from 13:31 to 14:59: the walks that
// need one run the client and the peer on a clock that starts in the
// morning, at the real rate.
const std::vector<std::string> kMorningClock = {"PLATFORM_CLOCK=start=2024-06-03T10:00"};

// What a client that cannot show its windows any more says, on its
// terminal and in its log, about the display `name`.
const std::string kCannotShow = "no window can be shown: the display \"";

// A client that ends because of its display: exit code 1 within `limit`,
// the reason (`said`, after kCannotShow and the display's name) on its
// terminal and in its log, and no crash dump beyond the `dumps` there were.
void ExpectEndedForItsDisplay(smoke::LocalRun& run, smoke::ChildProcess& client, const std::string& display,
                              const std::vector<std::string>& said, size_t dumps, std::chrono::seconds limit) {
  const int code = client.WaitExit(limit);
  const std::string output = run.ClientLog();
  EXPECT_EQ(code, 1) << output;
  const std::string log = smoke::ProgramLog(run.Program());
  const std::string named = kCannotShow + display + "\" ";
  const bool told = std::any_of(said.begin(), said.end(), [&](const std::string& reason) {
    return output.find("TQ: " + named + reason) != std::string::npos &&
           log.find("= E = " + named + reason) != std::string::npos;
  });
  EXPECT_TRUE(told) << "terminal:\n" << output << "\nlog:\n" << log;
  EXPECT_EQ(DumpCount(run.Program()), dumps) << output;
}

// Moments of the start, in ms after the client started: those the
// environment variable `listing` lists ("120,450,..."), for runs that try
// many, or `otherwise`.
std::vector<int> DelaysListedIn(const char* listing, std::vector<int> otherwise) {
  std::vector<int> delays;
  if (const char* listed = std::getenv(listing)) {
    std::stringstream in(listed);
    for (std::string item; std::getline(in, item, ',');)
      if (!item.empty()) delays.push_back(std::stoi(item));
  }
  return delays.empty() ? otherwise : delays;
}

// The moments of the start at which the X server is killed: 300, 600 and
// 900 ms, or those TQ_SMOKE_KILL_DELAYS lists.
std::vector<int> KillDelays() { return DelaysListedIn("TQ_SMOKE_KILL_DELAYS", {300, 600, 900}); }

// The X server killed at several moments of the start, from before the
// client's first connection to its first windows: each start ends as
// itself.
TEST_F(ClientWalkDisplay, TheXServerKilledDuringTheStartEndsItWithoutACrash) {
  for (const int delayMs : KillDelays()) {
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    smoke::LocalRun run("tq_smoke_display_killed_" + std::to_string(delayMs));
    ASSERT_TRUE(run.StartPeer()) << run.PeerLog();
    run.AcceptAgreement();
    smoke::PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const size_t dumps = DumpCount(run.Program());
    auto client = run.StartClient(display.name());
    ASSERT_TRUE(client->started());
    // The moment of the kill is what the case varies.
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    display.Signal(SIGKILL);
    ExpectEndedForItsDisplay(run, *client, display.name(),
                             {"went away", "cannot be opened: no X server answers there"}, dumps, seconds(30));
  }
}

// Signed in, at the main window, the X server killed: the client ends as
// itself, and the usage period it opened keeps its end for the next start.
TEST_F(ClientWalkDisplay, TheXServerKilledAtTheMainWindowEndsItKeepingTheUsageEnd) {
  smoke::LocalRun run("tq_smoke_display_gone");
  ASSERT_TRUE(run.StartPeer(kMorningClock)) << run.PeerLog();
  run.AcceptAgreement();
  smoke::PrivateDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  const size_t dumps = DumpCount(run.Program());
  auto client = run.StartClient(display.name(), kMorningClock);
  ASSERT_TRUE(client->started());
  {
    // Closed before the server goes: a broken connection would end this
    // process as it would the client.
    smoke::XSession x(display.name());
    ASSERT_TRUE(x.ok());
    if (!x.HasXTest()) GTEST_SKIP() << "the display has no XTest";
    std::optional<smoke::XWindowInfo> login;
    auto loginShown = [&] { return (login = x.FindWindow("登入")).has_value(); };
    ASSERT_TRUE(SeenOrShot(x, loginShown, seconds(60), "gone_no_login")) << run.ClientLog();
    smoke::Settle(700);
    ASSERT_TRUE(SeenOrShot(x, loginShown, seconds(10), "gone_login_gone")) << run.ClientLog();
    const bool typed = smoke::TypeDemoMember(x, *login);
    x.Key("Return");
    ASSERT_TRUE(SeenOrShot(x, [&] { return smoke::ShownMainWindow(x).has_value(); }, seconds(60), "gone_no_main"))
        << (typed ? "" : "the demo member's sign-in was not seen typed\n") << run.ClientLog();
    Shot(x, "gone_main");
  }
  ASSERT_TRUE(smoke::WaitFor(
      [&] {
        auto notes = smoke::ReadUseTimeNotes(run.Program());
        return notes && !notes->loginTime.empty();
      },
      seconds(30)))
      << "no usage period was opened";
  const std::string opened = smoke::ReadUseTimeNotes(run.Program())->loginTime;
  display.Signal(SIGKILL);
  ExpectEndedForItsDisplay(run, *client, display.name(), {"went away"}, dumps, seconds(30));
  const auto notes = smoke::ReadUseTimeNotes(run.Program());
  ASSERT_TRUE(notes.has_value());
  EXPECT_EQ(notes->loginTime, opened);
  EXPECT_FALSE(notes->endTime.empty()) << "the period's end is lost";
}

// A display that takes the connection and never answers (its server
// stopped): the start gives up after the display's deadline and says so.
TEST_F(ClientWalkDisplay, AStoppedXServerIsGivenUpAfterItsDeadline) {
  smoke::LocalRun run("tq_smoke_display_stopped");
  ASSERT_TRUE(run.StartPeer()) << run.PeerLog();
  run.AcceptAgreement();
  smoke::PrivateDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  display.Signal(SIGSTOP);
  const size_t dumps = DumpCount(run.Program());
  const auto started = std::chrono::steady_clock::now();
  auto client = run.StartClient(display.name());
  ASSERT_TRUE(client->started());
  // The client's deadline for the display's answer is ten seconds; the rest
  // is room for a loaded machine.
  ExpectEndedForItsDisplay(run, *client, display.name(), {"cannot be opened: its X server does not answer"}, dumps,
                           seconds(40));
  EXPECT_GE(std::chrono::steady_clock::now() - started, seconds(10));
  display.Signal(SIGCONT);
}

// A display that stops answering while the client starts (its server
// stopped after the client connected): at moments from the display's first
// answer to the login, the client gives the display its deadline and ends,
// saying so, instead of waiting in Xlib with nothing shown and nothing
// said. The moment is a time after the start, or a window the client
// shows; the agreement stays until it is accepted, so a start that is not
// given the acceptance waits there.
TEST_F(ClientWalkDisplay, AnXServerStoppedDuringTheStartEndsItAfterTheDeadline) {
  struct Row {
    std::string moment;
    int delayMs;  // or, when 0, the window awaited
    std::string window;
    bool agreementAccepted;
  };
  // Times after the start: 300 and 600 ms, or those TQ_SMOKE_STOP_DELAYS
  // lists (then alone).
  std::vector<Row> rows;
  for (const int delay : DelaysListedIn("TQ_SMOKE_STOP_DELAYS", {300, 600}))
    rows.push_back({std::to_string(delay) + " ms after the start", delay, "", true});
  if (!std::getenv("TQ_SMOKE_STOP_DELAYS")) {
    rows.push_back({"at the update dialog", 0, "更新程式", false});
    rows.push_back({"at the agreement", 0, "風險預告書", false});
    rows.push_back({"at the login", 0, "登入", true});
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.moment);
    smoke::LocalRun run("tq_smoke_display_stopped_start");
    ASSERT_TRUE(run.StartPeer()) << run.PeerLog();
    if (row.agreementAccepted) run.AcceptAgreement();
    smoke::PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << "Xvfb did not start";
    const size_t dumps = DumpCount(run.Program());
    auto client = run.StartClient(display.name());
    ASSERT_TRUE(client->started());
    if (row.delayMs > 0) {
      // The moment is what the case varies.
      std::this_thread::sleep_for(std::chrono::milliseconds(row.delayMs));
    } else {
      // Closed before the server stops: a connection of this process's
      // would wait for it as the client's do.
      smoke::XSession x(display.name());
      ASSERT_TRUE(x.ok());
      const bool shown = smoke::WaitFor([&] { return x.FindWindow(row.window).has_value(); }, seconds(60));
      // The update dialog may have given way to the agreement already.
      ASSERT_TRUE(shown || (row.window == "更新程式" && x.FindWindow("風險預告書").has_value()))
          << "not shown: " << row.window << "\n"
          << run.ClientLog();
    }
    display.Signal(SIGSTOP);
    // The display's deadline is ten seconds, the watch asks once a second;
    // the rest is room for a loaded machine.
    ExpectEndedForItsDisplay(run, *client, display.name(),
                             {"stopped answering: its X server has not answered for 10 s while the program started",
                              "cannot be opened: its X server does not answer (10 s)"},
                             dumps, seconds(40));
    display.Signal(SIGCONT);
  }
}

// SIGTERM, as a desktop logout sends it, to a signed-in client: it ends
// through its finishing step. The usage report reaches the peer and the
// telemetry session ends, and the client ends with 0.
TEST_F(ClientWalkDisplay, SigtermEndsASignedInClientThroughItsFinishingStep) {
  smoke::WalkSetup setup;
  setup.environment = kMorningClock;
  if (!StartWalk("tq_smoke_display_sigterm", setup)) return;
  SignInToMain("sigterm");
  ASSERT_NO_FATAL_FAILURE(AwaitSessionOpened());
  const long reportsBefore = UsageReports();
  Client().Signal(SIGTERM);
  EXPECT_EQ(Client().WaitExit(seconds(30)), 0) << Run().ClientLog();
  EXPECT_TRUE(smoke::WaitFor([&] { return UsageReports() > reportsBefore; }, seconds(10)))
      << "no usage report came\n"
      << Run().PeerLog();
  const std::vector<std::string> telemetry = Run().Telemetry();
  EXPECT_EQ(std::count(telemetry.begin(), telemetry.end(), "session_e"), 1) << Run().PeerLog();
  const auto notes = smoke::ReadUseTimeNotes(Run().Program());
  ASSERT_TRUE(notes.has_value());
  EXPECT_EQ(notes->loginTime, "") << "the period was reported and closed";
  EXPECT_NE(smoke::ProgramLog(Run().Program()).find("SIGTERM: the desktop session ends"), std::string::npos);
}

TEST_F(ClientWalkDisplay, AStartWithoutAnXServerSaysWhyEndsAndLeavesTheNextStartItsOwn) {
  smoke::LocalRun run("tq_smoke_display");
  ASSERT_TRUE(run.StartPeer()) << run.PeerLog();

  // 1. A display where no X server answers.
  // Kept until the end: a first start that ran on would take the second's
  // hand-over.
  const std::string unreachable = platform::testing::UnusedDisplayName();
  auto first = run.StartClient(unreachable);
  ASSERT_TRUE(first->started());
  const int code = first->WaitExit(seconds(30));
  EXPECT_NE(code, -1) << "the client still runs, with no window anyone can see";
  EXPECT_GT(code, 0) << "a start that shows nothing is no success";
  EXPECT_LT(code, 128) << "it ended by a signal";
  const std::string said = "the display \"" + unreachable + "\" cannot be opened: no X server answers there";
  const std::string output = run.ClientLog();
  EXPECT_NE(output.find(said), std::string::npos) << output;
  const std::string log = smoke::ProgramLog(run.Program());
  EXPECT_NE(log.find("= E = no window can be shown: " + said), std::string::npos) << log;

  // 2. The same user's next start, on a working display: its own windows,
  // up to the login, and it runs on.
  smoke::PrivateDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  smoke::XSession x(display.name());
  ASSERT_TRUE(x.ok());
  run.AcceptAgreement();
  auto second = run.StartClient(display.name());
  ASSERT_TRUE(second->started());
  ASSERT_TRUE(SeenOrShot(x, [&] { return x.FindWindow("登入").has_value(); }, seconds(60), "display_2_no_login"))
      << run.ClientLog();
  smoke::Settle(700);
  Shot(x, "display_2_second_start");
  EXPECT_TRUE(second->Running()) << "handed over and ended: " << run.ClientLog();
}

// The update dialog and the login, the first windows of a start, each
// shown with its picture from the moment the display maps it.
TEST_F(ClientWalkDisplay, TheFirstWindowsOfAStartAreNeverSeenBlack) {
  smoke::LocalRun run("tq_smoke_display_black");
  ASSERT_TRUE(run.StartPeer()) << run.PeerLog();
  run.AcceptAgreement();
  smoke::PrivateDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  smoke::XSession x(display.name());
  ASSERT_TRUE(x.ok());
  BlackWindowWatch watch(display.name());
  auto client = run.StartClient(display.name());
  ASSERT_TRUE(client->started());
  const bool login = SeenOrShot(x, [&] { return x.FindWindow("登入").has_value(); }, seconds(60), "black_no_login");
  const BlackWindowWatch::Seen seen = watch.Stop();
  ASSERT_TRUE(login) << run.ClientLog();
  Shot(x, "black_login");
  EXPECT_GE(seen.windows, 2) << "the update dialog and the login";
  EXPECT_EQ(seen.blackOnes, "") << "seen black in " << seen.looks << " looks at mapped windows";
}

}  // namespace
