// The run command (scripts/run) as a user meets it on a desktop: a private
// Xvfb with a small window manager, the run folder and the runtime folder in
// a temporary folder, the set-up and the build skipped (PREBUILT=1: the
// build's programs are used as they are), and real input through XTest.
// The demo member signs in, and "解除驗證" in the member centre restarts
// the client (the process ends and starts the program again): the run keeps
// its peer, and the restarted client signs in against it. Then a second run
// while the client runs, on the same display and on another one, hands over
// to the running client (its minimised window comes back, on top) and
// leaves the first run's peer log and seeded settings as they were, byte for
// byte. Leaving the client ends the run and its peer. Ctrl+C in the run's
// terminal ends its client through the client's finishing step while the
// peer still serves, and then the peer. A run killed with SIGKILL (its
// whole process group or its shell alone) leaves its client running, and
// the peer serves it, a restarted one too, until the user leaves it, then
// ends. A PNG of every step goes to the build folder's "client_walk".
// Skips when Xvfb or XTest is missing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/smoke/child_process.h"
#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/processes.h"
#include "tests/app/smoke/walk_fixture.h"
#include "tests/app/smoke/x_session.h"

namespace {

namespace fs = std::filesystem;
using smoke::ChildProcess;
using smoke::ReadFile;
using smoke::Settle;
using smoke::ShownMainWindow;
using smoke::WaitFor;
using smoke::XWindowInfo;
using std::chrono::seconds;

// What the peer seeds in the run folder for its ports.
const std::vector<std::string> kSeededFiles = {"SYS/SET/SBKIP.ini", "SYS/SET/VRF.ini", "SYS/SET/SystemSetting.ini",
                                               "SYS/UPDATE/switch.ini"};

// Whether the peer's lines hold a member sign-in: by password (api 139),
// by the device (140) or by its key (141).
bool HasSignIn(const std::string& peerLines) {
  const std::vector<smoke::PeerRequest> requests = smoke::PeerRequests(peerLines);
  return std::any_of(requests.begin(), requests.end(),
                     [](const smoke::PeerRequest& r) { return r.api >= 139 && r.api <= 141; });
}

// Whether the run said that its client, the last one, ended: "run: the
// client ended." or "run: the client ended (exit code N)." on a line.
bool RunEnded(const std::string& said) {
  const std::string ended = "run: the client ended";
  std::istringstream lines(said);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(ended)) continue;
    const std::string rest = line.substr(ended.size());
    if (rest == "." || (rest.starts_with(" (exit code ") && rest.ends_with(")."))) return true;
  }
  return false;
}

// The platform port of the peer's ready line
// ("platform_peer ready platform=127.0.0.1:<port> ..."); 0 when none.
int PlatformPort(const std::string& peerLines) {
  const std::string key = "platform_peer ready platform=127.0.0.1:";
  const std::size_t at = peerLines.find(key);
  return at == std::string::npos ? 0 : std::atoi(peerLines.c_str() + at + key.size());
}

// Whether 127.0.0.1:`port` takes a connection.
bool Listens(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Whether the peer's lines hold `line` as a whole line.
bool HasLine(const std::string& peerLines, const std::string& line) {
  return peerLines.starts_with(line + "\n") || peerLines.find("\n" + line + "\n") != std::string::npos;
}

class RunCommandTest : public smoke::ClientWalk {
 protected:
  void SetUp() override {
    ClientWalk::SetUp();
    if (IsSkipped()) return;
    root_ = fs::temp_directory_path() / ("tq_run_command_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    // A build folder of the test's own whose programs are the build's: the
    // peer keeps its certificates beside them.
    fs::create_directories(root_ / "build");
    fs::create_directory_symlink(smoke::BinFolder(), root_ / "build" / "bin");
    fs::create_directories(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
    smoke::WriteAgreementAccepted(RunFolder());

    desktop_ = std::make_unique<smoke::PrivateDisplay>();
    ASSERT_TRUE(desktop_->ok()) << "Xvfb did not start";
    windowManager_ = std::make_unique<smoke::WindowManager>(desktop_->name());
    ASSERT_TRUE(windowManager_->ok());
    session_ = std::make_unique<smoke::XSession>(desktop_->name());
    ASSERT_TRUE(session_->ok());
    if (!session_->HasXTest()) GTEST_SKIP() << "the display has no XTest";
  }

  void TearDown() override {
    // What a killed run left and the test did not see end.
    if (clientGroup_ > 0) {
      for (const pid_t pid : ClientsOf(clientGroup_)) ::kill(pid, SIGKILL);
    }
    if (peer_) peer_->Kill();
    // Asked to end, a run ends its clients and its peer; killed, it would
    // leave them behind.
    for (auto& [name, run] : runs_) {
      run->Signal(SIGTERM);
      run->WaitExit(seconds(20));
    }
    runs_.clear();
    if (!root_.empty() && !std::getenv("TQ_SMOKE_KEEP")) {
      std::error_code ignored;
      fs::remove_all(root_, ignored);
    }
  }

  fs::path RunFolder() const { return root_ / "run"; }
  fs::path Runtime() const { return root_ / "runtime"; }
  smoke::XSession& X() override { return *session_; }
  const std::string& DisplayName() const { return desktop_->name(); }

  // Starts scripts/run on `display` as a user would from a terminal there,
  // as the terminal's foreground job (a process group of its own); its
  // output (the client's too) goes to `<name>.log`. `more` is added to
  // the terminal's environment.
  ChildProcess& StartRun(const std::string& name, const std::string& display,
                         const std::vector<std::string>& more = {}) {
    std::vector<std::string> env = {"DISPLAY=" + display,
                                    "PREBUILT=1",
                                    "BUILD_DIR=" + (root_ / "build").string(),
                                    "RUN_DIR=" + RunFolder().string(),
                                    "PLATFORM_RUNTIME_DIR=" + Runtime().string(),
                                    "PLATFORM_BACKEND=sdl"};
    for (std::string& entry : smoke::SanitizerClientEnvironment(root_)) env.push_back(std::move(entry));
    env.insert(env.end(), more.begin(), more.end());
    auto run = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/bin/bash", (fs::path(TRADESHELL_SOURCE_DIR) / "scripts" / "run").string()}, env,
        (root_ / (name + ".log")).string(), -1, true);
    ChildProcess& started = *run;
    runs_[name] = std::move(run);
    return started;
  }
  std::string RunLog(const std::string& name) const { return ReadFile(root_ / (name + ".log")); }
  std::string PeerLog() const { return ReadFile(RunFolder() / "platform_peer.log"); }

  std::map<std::string, std::string> SeededSettings() const {
    std::map<std::string, std::string> files;
    for (const std::string& file : kSeededFiles) files[file] = ReadFile(RunFolder() / file);
    return files;
  }

  // At the login: the demo member and Enter; then the main window, settled.
  void SignIn(const std::string& step) {
    smoke::XSession& x = X();
    XWindowInfo login;
    ASSERT_TRUE(Shown("登入", login, step + "_no_login", seconds(60))) << RunLog("first");
    const bool typed = smoke::TypeDemoMember(x, login);
    Shot(x, step + "_login");
    ASSERT_TRUE(typed) << RunLog("first");
    x.Key("Return");
    XWindowInfo main;
    ASSERT_TRUE(Shown(smoke::kMainTitle, main, step + "_no_main", seconds(60))) << RunLog("first") << PeerLog();
  }

  // "會員中心" on the title bar opens the member centre; "解除驗證" there
  // signs the device in and saves that sign-in (it asks nothing), and the
  // client ends and starts the program again. The restarted client's login
  // signs the saved device in and shows the main window. `restartedAt`:
  // the size of the peer's output once the first client's window had gone.
  void Restart(const std::string& step, size_t& restartedAt) {
    smoke::XSession& x = X();
    XWindowInfo shown;
    ASSERT_TRUE(MainShown(shown, step + "_no_main")) << RunLog("first");
    x.Click(shown.x + 180 + 268, shown.y + 18);
    XWindowInfo centre;
    ASSERT_TRUE(Shown("會員中心", centre, step + "_no_member")) << RunLog("first");
    Shot(x, step + "_member_centre");
    x.Click(centre.x + centre.width - 115, centre.y + 198);
    ASSERT_TRUE(SeenOrShot(x, [&] { return !ShownMainWindow(x).has_value(); }, seconds(30), step + "_main_stays"))
        << RunLog("first");
    restartedAt = PeerLog().size();
    ASSERT_TRUE(SeenOrShot(x, [&] { return x.FindWindow("登入").has_value(); }, seconds(60), step + "_no_login"))
        << RunLog("first");
    Shot(x, step + "_login");
    ASSERT_TRUE(Shown(smoke::kMainTitle, shown, step + "_no_main_again", seconds(60))) << RunLog("first") << PeerLog();
    Shot(x, step + "_main_again");
  }

  // The main window's close button, and leaving in the question it asks:
  // the client runs its finishing step and ends.
  void Leave(const std::string& step) {
    smoke::XSession& x = X();
    XWindowInfo shown;
    ASSERT_TRUE(MainShown(shown, step + "_no_main")) << RunLog("first");
    x.Click(shown.x + shown.width - 19, shown.y + 18);
    XWindowInfo question;
    ASSERT_TRUE(Shown("訊息通知", question, step + "_no_question")) << RunLog("first");
    x.Click(question.x + question.width - 165, question.y + question.height - 31);
  }

  // The processes of the process group `group` that run the run folder's
  // client, ended ones not yet reaped left out.
  std::vector<pid_t> ClientsOf(pid_t group) const {
    std::error_code error;
    const fs::path client = fs::canonical(RunFolder() / "TQ", error);
    std::vector<pid_t> clients;
    for (const smoke::ProcessEntry& process : smoke::Processes()) {
      if (process.group == group && process.state != 'Z' && process.program == client) clients.push_back(process.pid);
    }
    return clients;
  }

  // The peer and the client that the run `run` started, its children, held
  // so that the test ends them should a killed run leave them. False when
  // either is missing.
  bool HoldPeerAndClient(const ChildProcess& run, pid_t& peer, pid_t& client) {
    const fs::path clientProgram = fs::canonical(RunFolder() / "TQ");
    const fs::path peerProgram = fs::canonical(smoke::BinFolder() / "platform_peer");
    peer = client = 0;
    for (const smoke::ProcessEntry& process : smoke::Processes()) {
      if (process.parent != run.pid()) continue;
      if (process.program == clientProgram) client = process.pid;
      if (process.program == peerProgram) peer = process.pid;
    }
    if (peer <= 0 || client <= 0) return false;
    // The run starts its client leading a group of its own.
    clientGroup_ = client;
    peer_ = std::make_unique<smoke::ProcessHandle>(peer);
    return peer_->ok();
  }
  smoke::ProcessHandle& Peer() { return *peer_; }

  // The topmost window shown on the display, by the stacking order.
  std::optional<XWindowInfo> Topmost() {
    std::vector<XWindowInfo> shown = X().Windows();
    std::erase_if(shown, [](const XWindowInfo& w) { return w.width <= 1 || w.height <= 1; });
    if (shown.empty()) return std::nullopt;
    return shown.back();
  }

 private:
  fs::path root_;
  std::unique_ptr<smoke::PrivateDisplay> desktop_;
  std::unique_ptr<smoke::WindowManager> windowManager_;
  std::unique_ptr<smoke::XSession> session_;
  std::map<std::string, std::unique_ptr<ChildProcess>> runs_;
  pid_t clientGroup_ = 0;
  std::unique_ptr<smoke::ProcessHandle> peer_;
};

TEST_F(RunCommandTest, ARestartKeepsThePeerAndASecondRunHandsOverLeavingTheRunAlone) {
  smoke::XSession& x = X();
  auto main = [&] { return ShownMainWindow(x); };
  ChildProcess& first = StartRun("first", DisplayName());

  // 1. The run's client: the demo member signs in.
  ASSERT_NO_FATAL_FAILURE(SignIn("run_1"));
  Shot(x, "run_1_main");

  // 2. The client restarts itself; 3. the restarted client signs in
  // against the same peer, still running, and the run says what happened.
  size_t restartedAt = 0;
  ASSERT_NO_FATAL_FAILURE(Restart("run_2", restartedAt));
  XWindowInfo shown;
  EXPECT_TRUE(first.Running());
  // The telemetry session begins after its own authentication, which may
  // come a while after the main window on a loaded machine.
  const auto servedNow = [&] { return PeerLog().substr(restartedAt); };
  EXPECT_TRUE(WaitFor([&] { return servedNow().find("platform_peer telemetry session_b") != std::string::npos; },
                      seconds(30)))
      << servedNow();
  const std::string served = servedNow();
  EXPECT_TRUE(HasSignIn(served)) << served;
  EXPECT_EQ(served.find("platform_peer stopped"), std::string::npos) << served;
  const std::string said = RunLog("first");
  EXPECT_NE(said.find("run: the client ended (exit code 0) and started itself again"), std::string::npos) << said;
  EXPECT_FALSE(RunEnded(said)) << said;

  // 4. A second run, on this display and on another, while the client
  // runs minimised: each hands over (the window comes back, on top), says
  // where the client runs, and leaves the first run's files as they were.
  smoke::PrivateDisplay elsewhere;
  ASSERT_TRUE(elsewhere.ok());
  struct SecondRun {
    std::string name, display, said;
  };
  const std::vector<SecondRun> secondRuns = {
      {"second_here", DisplayName(), "run: the client already runs here"},
      {"second_elsewhere", elsewhere.name(), "run: the client already runs on another display, " + DisplayName()},
  };
  for (const SecondRun& second : secondRuns) {
    SCOPED_TRACE(second.name);
    ASSERT_TRUE(MainShown(shown, "run_4_" + second.name + "_no_main")) << RunLog("first");
    x.Click(shown.x + shown.width - 83, shown.y + 18);
    ASSERT_TRUE(SeenOrShot(x, [&] { return !main().has_value(); }, seconds(10), "run_4_" + second.name + "_not_minimised"))
        << RunLog("first");
    Settle(500);
    const std::string peerLog = PeerLog();
    const auto settings = SeededSettings();
    ChildProcess& run = StartRun(second.name, second.display);
    EXPECT_EQ(run.WaitExit(seconds(60)), 0) << RunLog(second.name);
    const std::string told = RunLog(second.name);
    EXPECT_NE(told.find(second.said), std::string::npos) << told;
    EXPECT_NE(told.find("run: this start handed over to it and ended"), std::string::npos) << told;
    EXPECT_EQ(told.find("local platform peer on"), std::string::npos) << told;
    // The running client is on this walk's display either way.
    ASSERT_TRUE(MainShown(shown, "run_4_" + second.name + "_not_raised")) << RunLog("first");
    EXPECT_TRUE(SeenOrShot(
        x, [&] { return Topmost() && Topmost()->id == shown.id; }, seconds(10), "run_4_" + second.name + "_not_on_top"))
        << "on top: " << (Topmost() ? Topmost()->title : "nothing");
    Shot(x, "run_4_" + second.name + "_raised");
    EXPECT_EQ(PeerLog(), peerLog);
    EXPECT_EQ(SeededSettings(), settings);
    EXPECT_TRUE(first.Running());
  }

  // 5. Leaving the client ends the run, and its peer with it.
  ASSERT_NO_FATAL_FAILURE(Leave("run_5"));
  EXPECT_EQ(first.WaitExit(seconds(30)), 0) << RunLog("first");
  EXPECT_TRUE(RunEnded(RunLog("first"))) << RunLog("first");
  EXPECT_NE(PeerLog().find("platform_peer stopped"), std::string::npos) << PeerLog();
}

// Ctrl+C in the terminal: the terminal sends SIGINT to its foreground job,
// the run. The run ends its client as a desktop logout would (SIGTERM),
// and the client's finishing step sends its usage report and ends its
// telemetry session at the peer, which stays until then and stops last.
TEST_F(RunCommandTest, CtrlCEndsTheClientThroughItsFinishingStepBeforeThePeer) {
  // A sign-in opens no usage period from 13:31 to 14:59: the client and the
  // peer run on a clock that starts in the morning, at the real rate.
  ChildProcess& run = StartRun("first", DisplayName(), {"PLATFORM_CLOCK=start=2024-06-03T10:00"});
  ASSERT_NO_FATAL_FAILURE(SignIn("ctrl_c"));
  const auto telemetry = [&](const std::string& type) {
    return PeerLog().find("platform_peer telemetry " + type + "\n") != std::string::npos;
  };
  ASSERT_TRUE(WaitFor(
      [&] {
        auto notes = smoke::ReadUseTimeNotes(RunFolder());
        return notes && !notes->loginTime.empty() && telemetry("session_b");
      },
      seconds(30)))
      << "no usage period or telemetry session was opened\n"
      << PeerLog();
  const auto reports = [](const std::string& lines) {
    const std::vector<smoke::PeerRequest> requests = smoke::PeerRequests(lines);
    return std::count_if(requests.begin(), requests.end(), [](const smoke::PeerRequest& r) { return r.api == 127; });
  };
  const auto reportsBefore = reports(PeerLog());

  run.SignalGroup(SIGINT);
  // The client's bound is ten seconds, the run's wait for it fifteen; the
  // rest is for a loaded machine.
  EXPECT_EQ(run.WaitExit(seconds(40)), 130) << RunLog("first");
  const std::string peerLog = PeerLog();
  const size_t stopped = peerLog.find("platform_peer stopped\n");
  ASSERT_NE(stopped, std::string::npos) << "the run left its peer running\n" << peerLog;
  const std::string served = peerLog.substr(0, stopped);
  EXPECT_GT(reports(served), reportsBefore) << "the peer took no usage report before it stopped\n" << peerLog;
  EXPECT_NE(served.find("platform_peer telemetry session_e\n"), std::string::npos)
      << "the peer saw no end of the telemetry session before it stopped\n"
      << peerLog;
  const auto notes = smoke::ReadUseTimeNotes(RunFolder());
  ASSERT_TRUE(notes.has_value());
  EXPECT_EQ(notes->loginTime, "") << "the period was not reported and closed";
}

// A run killed with SIGKILL, and what its client does after.
struct KilledRun {
  const char* name;
  // The run's whole process group, as `timeout -s KILL` kills it; else its
  // shell alone, as an out-of-memory kill may.
  bool wholeGroup;
  // The client restarts itself after the kill and signs in again before
  // the user leaves it.
  bool clientRestarts;
};

// A row's name in test names and failures.
void PrintTo(const KilledRun& row, std::ostream* out) { *out << row.name; }

class RunCommandKilledTest : public RunCommandTest, public ::testing::WithParamInterface<KilledRun> {};

// Killed, the run stops nothing: its client is the user's and keeps
// working. The peer serves it, and the client it restarts as, until the
// user leaves it; the client's finishing step reaches the peer (the end of
// its telemetry session), and then the peer ends and its port closes.
TEST_P(RunCommandKilledTest, ThePeerServesTheClientLeftAndEndsAfterIt) {
  const KilledRun& row = GetParam();
  const std::string step = std::string("killed_") + row.name;
  ChildProcess& run = StartRun("first", DisplayName());
  ASSERT_NO_FATAL_FAILURE(SignIn(step));
  ASSERT_TRUE(WaitFor([&] { return HasLine(PeerLog(), "platform_peer telemetry session_b"); }, seconds(30)))
      << "no telemetry session was opened\n"
      << PeerLog();
  pid_t peer = 0, client = 0;
  ASSERT_TRUE(HoldPeerAndClient(run, peer, client)) << "peer " << peer << ", client " << client;
  const int port = PlatformPort(PeerLog());
  ASSERT_GT(port, 0) << PeerLog();

  if (row.wholeGroup) {
    run.SignalGroup(SIGKILL);
  } else {
    run.Signal(SIGKILL);
  }
  ASSERT_EQ(run.WaitExit(seconds(10)), 128 + SIGKILL) << RunLog("first");
  const size_t killedAt = PeerLog().size();
  const std::string gone = "platform_peer run gone, clients: ";
  EXPECT_TRUE(WaitFor([&] { return HasLine(PeerLog(), gone + std::to_string(client)); }, seconds(20)))
      << "the peer did not take the client as the one left\n"
      << PeerLog();

  // Where the peer's output for the client the user leaves begins.
  size_t lastClientAt = killedAt;
  if (row.clientRestarts) {
    size_t restartedAt = 0;
    ASSERT_NO_FATAL_FAILURE(Restart(step + "_restart", restartedAt));
    lastClientAt = restartedAt;
    std::vector<pid_t> restarted;
    EXPECT_TRUE(WaitFor(
        [&] {
          restarted = ClientsOf(client);
          return restarted.size() == 1 && restarted[0] != client &&
                 HasLine(PeerLog(), gone + std::to_string(restarted[0]));
        },
        seconds(20)))
        << "the peer did not take the restarted client as the one left\n"
        << PeerLog();
    EXPECT_TRUE(WaitFor(
        [&] { return HasLine(PeerLog().substr(restartedAt), "platform_peer telemetry session_b"); }, seconds(30)))
        << PeerLog();
    const std::string served = PeerLog().substr(restartedAt);
    EXPECT_TRUE(HasSignIn(served)) << served;
  }
  EXPECT_TRUE(Listens(port));
  EXPECT_EQ(PeerLog().find("platform_peer stopped"), std::string::npos) << PeerLog();

  ASSERT_NO_FATAL_FAILURE(Leave(step + "_leave"));
  // The client's own bound for its finishing step is ten seconds; the rest
  // is for a loaded machine.
  ASSERT_TRUE(WaitFor([&] { return ClientsOf(client).empty(); }, seconds(30))) << "the client did not end";
  // The peer looks for its clients ten times a second.
  EXPECT_TRUE(WaitFor([&] { return Peer().Ended(); }, seconds(10)))
      << "the peer still runs after the run and its client have ended\n"
      << PeerLog();
  EXPECT_FALSE(Listens(port));
  const std::string peerLog = PeerLog();
  const size_t stopped = peerLog.find("platform_peer stopped\n");
  ASSERT_NE(stopped, std::string::npos) << peerLog;
  ASSERT_LE(lastClientAt, stopped) << peerLog;
  const std::string served = peerLog.substr(lastClientAt, stopped - lastClientAt);
  EXPECT_TRUE(HasLine(served, "platform_peer telemetry session_e"))
      << "the peer saw no end of the telemetry session before it stopped\n"
      << peerLog;
  EXPECT_TRUE(HasLine(served, gone + "none")) << peerLog;
}

INSTANTIATE_TEST_SUITE_P(, RunCommandKilledTest,
                         ::testing::Values(KilledRun{"WholeGroup", true, false}, KilledRun{"ShellAlone", false, false},
                                           KilledRun{"WholeGroupThenARestart", true, true}),
                         [](const ::testing::TestParamInfo<KilledRun>& info) { return info.param.name; });

// Another run holds the run folder while none of its clients runs (the first
// not started yet, or one restarting): a second run starts nothing and
// leaves the folder as it was.
TEST_F(RunCommandTest, ASecondRunWhileTheFirstHasNoClientStartsNothing) {
  // The first run's hold on its folder.
  fs::create_directories(RunFolder());
  const int held = ::open((RunFolder() / ".run.lock").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  std::ofstream(RunFolder() / "platform_peer.log") << "platform_peer ready platform=127.0.0.1:1\n";
  const std::string peerLog = PeerLog();

  ChildProcess& second = StartRun("second", DisplayName());
  EXPECT_EQ(second.WaitExit(seconds(30)), 1) << RunLog("second");
  EXPECT_NE(RunLog("second").find("run: another run of this command uses " + RunFolder().string()), std::string::npos)
      << RunLog("second");
  EXPECT_EQ(PeerLog(), peerLog);
  EXPECT_FALSE(fs::exists(RunFolder() / "TQ"));
  EXPECT_FALSE(fs::exists(RunFolder() / "SYS"));
  ::close(held);
}

}  // namespace
