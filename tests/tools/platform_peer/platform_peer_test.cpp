// The local platform peer program as a client run meets it: started as its
// own process, seeding a program folder, and answered by the client's own
// api/ and net/ code over real TLS on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "api/alert_condition.h"
#include "api/check_connect.h"
#include "api/connection_test.h"
#include "api/content_stages.h"
#include "api/discovery_testing.h"
#include "api/local_environment.h"
#include "api/member_login.h"
#include "api/patch_file_list.h"
#include "api/request_conventions.h"
#include "api/server_discovery.h"
#include "api/server_lists.h"
#include "api/tcp_managers.h"
#include "api/usage_time.h"
#include "foundation/behavior_analysis.h"
#include "foundation/program_keys.h"
#include "foundation/query_tables.h"
#include "foundation/singleton_manager.h"
#include "foundation/switch_set.h"
#include "net/ba_session_texts.h"
#include "net/ba_socket_manager.h"
#include "net/update_http.h"
#include "net/vrf_socket_manager.h"
#include "platform/base/ini.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"
#include "tests/api/support/api_test_support.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/foundation/support/stand_in_main_window.h"
#include "tests/net/tcp_manager_test_support.h"
#include "tests/platform/support/child_process.h"
#include "tools/test_peers/tls_fixture.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLineWaitMs = 20000;
constexpr const char* kMobile = "0912345678";
constexpr const char16_t* kMobileW = u"0912345678";
constexpr const char16_t* kPasswordW = u"demo1234";

std::string U8(const CString& text) { return platform::Utf16ToUtf8(text.GetString()); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string TestFolder() {
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string path(self, n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.rfind('/'));
}

// The peer program as a child process; its output read line by line.
class PeerProcess {
 public:
  // `input`: the peer's standard input (-1: the test's own).
  explicit PeerProcess(std::vector<std::string> args, int input = -1) {
    started_ = platform::testing::SpawnWithPipedOutput("platform_peer", args, pid_, out_, {}, input);
  }
  ~PeerProcess() {
    Stop();
    if (out_ >= 0) ::close(out_);
  }
  bool started() const { return started_; }

  // The next line that starts with `prefix` (lines before it are kept in
  // Seen()); false at the end of the output or after `limitMs`.
  bool WaitForLine(const std::string& prefix, std::string* line = nullptr,
                   int limitMs = kLineWaitMs) {
    const auto giveUp = Clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
      while (next_ < lines_.size()) {
        const std::string& candidate = lines_[next_++];
        if (candidate.rfind(prefix, 0) == 0) {
          if (line != nullptr) *line = candidate;
          return true;
        }
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now()).count();
      if (left <= 0 || !ReadMore(static_cast<int>(left))) return false;
    }
  }
  // Every line read so far.
  const std::vector<std::string>& Seen() const { return lines_; }
  // Sends `signal` to the peer.
  void Signal(int signal) const {
    if (pid_ > 0) ::kill(pid_, signal);
  }
  // A line "platform_peer request <connection> <api version>" was read.
  bool HasRequest(const std::string& apiVersion) const {
    const std::string tail = " " + apiVersion;
    for (const std::string& line : lines_)
      if (line.rfind("platform_peer request ", 0) == 0 && line.size() > tail.size() &&
          line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        return true;
    return false;
  }
  // Reads on until `condition` holds; false after `limitMs`.
  bool WaitUntil(const std::function<bool()>& condition, int limitMs = kLineWaitMs) {
    const auto giveUp = Clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
      if (Clock::now() >= giveUp) return false;
      ReadMore(20);
    }
    return true;
  }

  // SIGTERM, then the exit code (-1 when it did not end within the wait).
  int Stop() {
    if (pid_ <= 0) return exitCode_;
    ::kill(pid_, SIGTERM);
    const auto giveUp = Clock::now() + std::chrono::milliseconds(kLineWaitMs);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() >= giveUp) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return exitCode_;
      }
      ReadMore(20);
    }
    while (ReadMore(0)) {
    }
    pid_ = 0;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
  }
  // Waits for the process to end by itself; its exit code.
  int Wait() {
    int status = 0;
    const auto giveUp = Clock::now() + std::chrono::milliseconds(kLineWaitMs);
    while (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() >= giveUp) return Stop();
      ReadMore(20);
    }
    if (pid_ > 0) exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = 0;
    return exitCode_;
  }

 private:
  bool ReadMore(int waitMs) {
    if (out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return waitMs > 0 && p.revents == 0;
    char buffer[4096];
    const ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) {
      ::close(out_);
      out_ = -1;
      return false;
    }
    partial_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
      lines_.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
    }
    return true;
  }

  bool started_ = false;
  pid_t pid_ = 0;
  int out_ = -1;
  int exitCode_ = -1;
  std::string partial_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// A program folder with the shipped keys, a peer data folder, and the peer
// started on them with --seed.
class PlatformPeerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    apitest::ResetDiscovery();
    folder_.Write("SYS/SET/Keys.ini", ReadFile(TestFolder() + "/SYS/SET/Keys.ini"));
    foundation::ReloadProgramKeys();
    data_ = peers::MakeTempFolder("platform_peer_data_");
    ASSERT_FALSE(data_.empty());
  }
  void TearDown() override {
    DeleteTcpManagers();
    apitest::ResetDiscovery();
    peers::RemoveTree(data_);
  }

  // Starts the peer (with `more` arguments after its own and `input` as
  // its standard input) and reads its ports from the ready line.
  std::unique_ptr<PeerProcess> StartPeer(const std::vector<std::string>& more = {}, int input = -1) {
    std::vector<std::string> args{"--data", data_, "--seed", folder_.Path()};
    args.insert(args.end(), more.begin(), more.end());
    auto peer = std::make_unique<PeerProcess>(args, input);
    std::string ready;
    if (!peer->started() || !peer->WaitForLine("platform_peer ready ", &ready)) return nullptr;
    platformPort_ = PortAfter(ready, "platform=127.0.0.1:");
    httpsPort_ = PortAfter(ready, "https=127.0.0.1:");
    telemetryPort_ = PortAfter(ready, "telemetry=127.0.0.1:");
    return peer;
  }
  static int PortAfter(const std::string& line, const std::string& key) {
    const std::size_t at = line.find(key);
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + key.size());
  }
  std::string Ini(const char* file, const char16_t* section, const char16_t* key) const {
    WCHAR value[1024] = {};
    const std::u16string path = platform::ToWindowsPath(folder_.Path() + "/SYS/SET/" + file);
    GetPrivateProfileStringW(section, key, u"", value, 1024, path.c_str());
    return platform::Utf16ToUtf8(value);
  }

  apitest::ProgramFolder folder_;
  std::string data_;
  int platformPort_ = 0, httpsPort_ = 0, telemetryPort_ = 0;
};

TEST_F(PlatformPeerProgram, SeedsTheProgramFolderForItsPorts) {
  auto peer = StartPeer();
  ASSERT_TRUE(peer);
  ASSERT_GT(platformPort_, 0);
  ASSERT_GT(telemetryPort_, 0);
  const std::string platform = "127.0.0.1:" + std::to_string(platformPort_);
  EXPECT_EQ(Ini("VRF.ini", u"SYS", u"HRXOfficial"), platform);
  EXPECT_EQ(Ini("VRF.ini", u"SYS", u"BehaviorAnalysis"),
            "127.0.0.1:" + std::to_string(telemetryPort_));
  EXPECT_EQ(Ini("SBKIP.ini", u"VRF", u"hrx"), platform + ";1");
  EXPECT_EQ(Ini("SBKIP.ini", u"VRF", u"hrx1"), "");
  EXPECT_EQ(Ini("SystemSetting.ini", u"TLS", u"EXTRA_CA_FILE"), data_ + "/ca.pem");
  EXPECT_TRUE(PlatformManagersUseTls());

  // The switch table decrypts with the folder's key into the switch set.
  dbquery::CDBQueryManager tables;
  SwitchSet switches;
  CollectEnabledSwitches(tables.GetSwitchQuery().get(), switches);
  EXPECT_TRUE(IsSwitchOn(switches, u"behavioranalysis"));

  // A second start keeps the CA the folder trusts and seeds its new ports.
  const std::string ca = ReadFile(data_ + "/ca.pem");
  EXPECT_EQ(peer->Stop(), 0);
  EXPECT_TRUE(peer->WaitForLine("platform_peer stopped", nullptr, 0));
  auto again = StartPeer();
  ASSERT_TRUE(again);
  EXPECT_EQ(ReadFile(data_ + "/ca.pem"), ca);
  EXPECT_EQ(Ini("VRF.ini", u"SYS", u"HRXOfficial"), "127.0.0.1:" + std::to_string(platformPort_));
}

TEST_F(PlatformPeerProgram, ClientKeyStepsStagesAndMemberLogins) {
  auto peer = StartPeer();
  ASSERT_TRUE(peer);
  InitLocalEnvironment();

  ASSERT_TRUE(CreateVRFTcpManager());
  ASSERT_TRUE(tcptest::WaitFor([] { return GetVRFTcpManager()->IsConnected(); }));
  CString code, errorText;
  ASSERT_EQ(TCPGetInfo(code, errorText), kStageDone) << U8(errorText);
  ASSERT_TRUE(CreateKESTOTcpManager());
  ASSERT_TRUE(tcptest::WaitFor([] { return GetKESTOTcpManager()->IsConnected(); }));
  EXPECT_EQ(U8(PlatformRecord().cdnHosts[0]), "https://127.0.0.1:" + std::to_string(httpsPort_));

  // The update stages, each as the client runs it.
  const struct {
    const char* name;
    int (*run)(CString&, CString&);
  } stages[] = {
      {"file list", &TCPGetFileList},
      {"trees", &TCPGetTree},
      {"alerts", &TCPGetAlert},
      {"announcement 1", &TCPGetAnnouncement1},
      {"announcement 2", &TCPGetAnnouncement2},
      {"TV", [](CString& c, CString&) { return TCPGetTVChannel(c); }},
  };
  for (const auto& stage : stages) {
    code.Empty();
    errorText.Empty();
    EXPECT_EQ(stage.run(code, errorText), kStageDone) << stage.name << " " << U8(code);
  }
  EXPECT_EQ(GetPatchFileList().list.GetSize(), 0);
  ASSERT_EQ(GetAATreeList().list.GetSize(), 1);
  EXPECT_EQ(GetAATreeList().list[0].fileName, CString(u"stock.tree"));
  EXPECT_EQ(GetAlertCondition().conditions.size(), 4u);
  EXPECT_EQ(PlatformRecord().announcementList.size(), 2u);
  EXPECT_EQ(PlatformRecord().tvChannelList.size(), 2u);

  // Password login of the demo member; a wrong password is refused.
  CString message;
  std::int32_t transport = 0;
  EXPECT_FALSE(TCPLogin(kMobileW, u"wrong", message, transport));
  EXPECT_TRUE(TCPLogin(kMobileW, kPasswordW, message, transport)) << U8(message);
  EXPECT_EQ(PlatformRecord().memberId, CString(u"M20260001"));

  // SMS login with the code the peer printed.
  ASSERT_TRUE(TCPRequestSmsCode(kMobileW, message)) << U8(message);
  std::string smsLine;
  ASSERT_TRUE(peer->WaitForLine(std::string("platform_peer sms code for ") + kMobile + ": ",
                                &smsLine));
  const std::string sms = smsLine.substr(smsLine.rfind(' ') + 1);
  EXPECT_FALSE(TCPVerifySmsCode(kMobileW, u"000000x", message));
  EXPECT_TRUE(TCPVerifySmsCode(kMobileW, CString(platform::Utf8ToUtf16(sms)), message));

  // Device login: an unknown device is asked for the key login.
  CString kid, ktime, uid;
  EXPECT_FALSE(TCPMemberLoginHW(message, kid, ktime, uid, transport));
  ASSERT_FALSE(kid.IsEmpty());
  EXPECT_TRUE(TCPMemberKeyLogin(message, kid, ktime)) << U8(message);

  // The connection test reaches the probe listeners (the trade server is
  // only named, never probed).
  checkconnect::_checkConnect state;
  ASSERT_TRUE(TestServerConnections(state));
  EXPECT_EQ(state.quoteReachable, 1);
  EXPECT_EQ(state.aiReachable, 1);
  EXPECT_EQ(state.qdxReachable, 1);
  EXPECT_FALSE(state.tradeServerText.IsEmpty());

  // The peer's record lines: both key steps, the stages, the login;
  // never a password.
  for (const char* request : {"1 2", "1 1", "101 5", "203 2", "207 2", "206 2", "139 4"})
    EXPECT_TRUE(peer->WaitUntil([&] { return peer->HasRequest(request); })) << request;
  for (const std::string& seen : peer->Seen()) {
    if (seen.rfind("platform_peer demo member ", 0) == 0) continue;
    EXPECT_EQ(seen.find("demo1234"), std::string::npos) << seen;
  }
}

TEST_F(PlatformPeerProgram, HttpsListenerAnswersDiscoveryAndServesTheTree) {
  auto peer = StartPeer();
  ASSERT_TRUE(peer);
  InitLocalEnvironment();
  CString code;
  ASSERT_EQ(HTTPGetInfo(code), 1) << U8(code);
  ASSERT_EQ(PlatformRecord().tradeServers.GetSize(), 1);
  CString url = PlatformRecord().cdnHosts[0] + u"/tree/stock.tree";
  CString error;
  ASSERT_TRUE(DownloadUpdateFile(url, CString(platform::ToWindowsPath(folder_.Path())),
                                 u"stock.tree", error))
      << U8(error);
  EXPECT_NE(folder_.Read("stock.tree").find("台積電"), std::string::npos);
  EXPECT_TRUE(peer->WaitForLine("platform_peer https GET /tree/stock.tree"));
}

// Without a deadline of its own the peer gives none; told one, it gives
// each authentication that deadline after its arrival and records it. A
// data message's events are recorded each with its time.
TEST_F(PlatformPeerProgram, TelemetrySessionReachesTheSeededListener) {
  struct Row {
    std::vector<std::string> arguments;
    int sessionSeconds;  // 0: no deadline
  } rows[] = {{{}, 0}, {{"--telemetry-deadline", "90"}, 90}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sessionSeconds);
    const std::string record = data_ + "/record.txt";
    std::vector<std::string> arguments = row.arguments;
    arguments.insert(arguments.end(), {"--record", record});
    auto peer = StartPeer(arguments);
    ASSERT_TRUE(peer);
    constexpr std::int64_t kNow = 1767225600;
    testsupport::StandInMainWindow window(kNow);
    BAStartupTexts texts;
    texts.versionCode = u"48";
    texts.versionName = u"4.8.0";
    SetBAStartupTexts(texts);
    PlatformRecord().memberId = u"M20260001";
    PlatformRecord().hardwareId = u"00155D0A0B0C";

    BASessionTiming timing;
    timing.tickPeriod = std::chrono::hours(1);
    timing.pause = [](int, const std::function<bool()>&) {};
    CBASocketManager session(u"20260101", timing);
    const std::int64_t before = std::time(nullptr);
    session.StartBehaviorAnalysis();
    EXPECT_TRUE(peer->WaitForLine("platform_peer telemetry auth"));
    EXPECT_TRUE(peer->WaitForLine("platform_peer telemetry session_b"));
    EXPECT_TRUE(tcptest::WaitFor([&] { return session.IsSessionOpen(); }));
    const std::int64_t after = std::time(nullptr);
    // Two events in one data message: the record names each with its time.
    const SwitchSet recording{u"behavioranalysis"};
    GetService<CBehaviorAnalysis>()->SetSwitchSet(&recording);
    GetService<CBehaviorAnalysis>()->RecordWindowEvent(u"1pc_v1203");
    BAPanelEvent panel;
    panel.name = u"layout_full";
    panel.trigger = u"4";
    GetService<CBehaviorAnalysis>()->RecordPanelEvent(&panel);
    GetService<CBehaviorAnalysis>()->SetSwitchSet(nullptr);
    EXPECT_TRUE(session.SendDuringData());
    EXPECT_TRUE(peer->WaitForLine("platform_peer telemetry session_d"));
    EXPECT_TRUE(session.SendEnd(static_cast<int>(kNow + 60)));
    session.Stop();
    EXPECT_TRUE(peer->WaitForLine("platform_peer telemetry session_e"));

    const int deadline = session.GetDeadline();
    if (row.sessionSeconds == 0) {
      EXPECT_EQ(deadline, 0);
    } else {
      EXPECT_GE(deadline, before + row.sessionSeconds);
      EXPECT_LE(deadline, after + row.sessionSeconds);
    }
    ASSERT_TRUE(peer->WaitUntil([&] { return ReadFile(record).find("session_e") != std::string::npos; }));
    const std::string lines = ReadFile(record);
    const std::string now = std::to_string(kNow);
    EXPECT_NE(lines.find(" telemetry session_d events=2 each=1pc_v1203@" + now + ",layout_full@" + now + "\n"),
              std::string::npos)
        << lines;
    EXPECT_EQ(lines.find(" telemetry auth deadline=") != std::string::npos, row.sessionSeconds != 0) << lines;
    if (row.sessionSeconds != 0) {
      EXPECT_NE(lines.find(" telemetry auth deadline=" + std::to_string(deadline) + "\n"), std::string::npos)
          << lines;
    }
    EXPECT_EQ(peer->Stop(), 0);
  }
}

// A plain TCP connection to 127.0.0.1:`port`; -1 when it is refused.
int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  ::close(fd);
  return -1;
}

TEST_F(PlatformPeerProgram, RefusesTheUsageTimeReportsItIsToldToAndRecordsTheirPeriods) {
  const std::string record = data_ + "/record.txt";
  auto peer = StartPeer({"--refuse-usage-time", "1,3", "--record", record});
  ASSERT_TRUE(peer);
  InitLocalEnvironment();
  ASSERT_TRUE(CreateVRFTcpManager());
  ASSERT_TRUE(tcptest::WaitFor([] { return GetVRFTcpManager()->IsConnected(); }));
  CString code, errorText;
  ASSERT_EQ(TCPGetInfo(code, errorText), kStageDone) << U8(errorText);
  ASSERT_TRUE(CreateKESTOTcpManager());
  ASSERT_TRUE(tcptest::WaitFor([] { return GetKESTOTcpManager()->IsConnected(); }));

  // The first and third refused, the second and fourth taken.
  const struct {
    const char16_t *sdt, *edt;
    int delivered;
  } reports[] = {{u"2026-01-05 08:00:00", u"2026-01-05 15:00:00", 0},
                 {u"2026-01-05 08:00:00", u"2026-01-05 15:00:01", 1},
                 {u"2026-01-05 15:00:01", u"2026-01-06 00:30:00", 0},
                 {u"2026-01-06 00:30:00", u"2026-01-06 00:31:00", 1}};
  for (const auto& report : reports) {
    WriteUseTimeNote(CString(), u"PostJson");
    EXPECT_EQ(TCPSendUseTimeLog(report.sdt, report.edt, CString()), report.delivered) << U8(report.edt);
  }
  ASSERT_TRUE(peer->WaitUntil([&] {
    const std::string lines = ReadFile(record);
    return lines.find("00:31:00") != std::string::npos;
  }));
  const std::string lines = ReadFile(record);
  for (const char* seen : {" refused sdt=2026-01-05 08:00:00 edt=2026-01-05 15:00:00\n",
                           " taken sdt=2026-01-05 08:00:00 edt=2026-01-05 15:00:01\n",
                           " refused sdt=2026-01-05 15:00:01 edt=2026-01-06 00:30:00\n",
                           " taken sdt=2026-01-06 00:30:00 edt=2026-01-06 00:31:00\n"})
    EXPECT_NE(lines.find(seen), std::string::npos) << seen << "\n" << lines;
}

TEST_F(PlatformPeerProgram, OfflineRefusesConnectionsAndComesBackOnItsPorts) {
  auto peer = StartPeer();
  ASSERT_TRUE(peer);
  const int open = ConnectTo(platformPort_);
  ASSERT_GE(open, 0);
  const int telemetry = ConnectTo(telemetryPort_);
  ASSERT_GE(telemetry, 0);
  ::close(telemetry);

  // Offline: the open connection ends, new ones are refused on both ports.
  peer->Signal(SIGUSR1);
  ASSERT_TRUE(peer->WaitForLine("platform_peer offline"));
  pollfd p{open, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, kLineWaitMs), 1);
  char byte = 0;
  EXPECT_LE(::recv(open, &byte, 1, 0), 0);
  ::close(open);
  EXPECT_EQ(ConnectTo(platformPort_), -1);
  EXPECT_EQ(ConnectTo(telemetryPort_), -1);

  // Back on the same ports.
  peer->Signal(SIGUSR2);
  std::string online;
  ASSERT_TRUE(peer->WaitForLine("platform_peer online", &online));
  // Not "online failed": the accepted connection, still closing, must not
  // hold the port against the listener.
  EXPECT_EQ(online, "platform_peer online");
  for (int port : {platformPort_, telemetryPort_}) {
    const int again = ConnectTo(port);
    EXPECT_GE(again, 0) << port;
    if (again >= 0) ::close(again);
  }
  EXPECT_EQ(peer->Stop(), 0);
}

// A process as a client of a run, or a program a client started, is one:
// `command` in the process group `group` (0: a group of its own, which it
// leads). Killed and reaped when it goes.
class GroupMember {
 public:
  GroupMember(const std::vector<std::string>& command, pid_t group) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, group);
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, &attributes, argv.data(), environ) != 0) pid_ = 0;
    posix_spawnattr_destroy(&attributes);
  }
  ~GroupMember() {
    Kill();
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  GroupMember(const GroupMember&) = delete;
  GroupMember& operator=(const GroupMember&) = delete;

  pid_t pid() const { return pid_; }
  // Ended, but left unreaped: a zombie until the destructor.
  void Kill() {
    if (pid_ > 0 && !killed_) ::kill(pid_, SIGKILL);
    killed_ = true;
  }

 private:
  pid_t pid_ = 0;
  bool killed_ = false;
};

// Following the run that started it (--follow-run), the peer serves while
// the run holds its input. Once the run has gone, it serves while a process
// of a group the run named runs the program named with it (a client that
// restarted itself in its group as well), saying which, and stops when none
// is left: a program a client started in its group (a browser) and an
// ended client its parent has not reaped do not keep it. A run that goes
// before it named a client leaves nothing to serve.
TEST_F(PlatformPeerProgram, FollowingARunServesItsClientsUntilTheLastHasEnded) {
  const std::string gone = "platform_peer run gone, clients: ";
  const auto saysClients = [&](PeerProcess& peer, const std::string& clients) {
    return peer.WaitUntil([&] {
      const std::vector<std::string>& seen = peer.Seen();
      return std::find(seen.begin(), seen.end(), gone + clients) != seen.end();
    });
  };
  const auto stopped = [](PeerProcess& peer) {
    const std::vector<std::string>& seen = peer.Seen();
    return std::find(seen.begin(), seen.end(), "platform_peer stopped") != seen.end();
  };

  int run[2];
  ASSERT_EQ(::pipe2(run, O_CLOEXEC), 0);
  auto peer = StartPeer({"--follow-run"}, run[0]);
  ::close(run[0]);
  ASSERT_TRUE(peer);
  GroupMember client({"/bin/sleep", "600"}, 0);
  ASSERT_GT(client.pid(), 0);
  GroupMember browser({"/usr/bin/tail", "-f", "/dev/null"}, client.pid());
  ASSERT_GT(browser.pid(), 0);
  // The program by a path through a link (/bin), as a user may give it; a
  // line that names nothing is left out.
  const std::string said = "not a line of the run\n" + std::to_string(client.pid()) + " /bin/sleep\n";
  ASSERT_EQ(::write(run[1], said.data(), said.size()), static_cast<ssize_t>(said.size()));
  ::close(run[1]);
  ASSERT_TRUE(saysClients(*peer, std::to_string(client.pid()))) << ::testing::PrintToString(peer->Seen());

  // The client restarts: the new one starts in its group, the first ends.
  GroupMember restarted({"/bin/sleep", "600"}, client.pid());
  ASSERT_GT(restarted.pid(), 0);
  client.Kill();
  ASSERT_TRUE(saysClients(*peer, std::to_string(restarted.pid()))) << ::testing::PrintToString(peer->Seen());
  EXPECT_FALSE(stopped(*peer));
  const int served = ConnectTo(platformPort_);
  EXPECT_GE(served, 0);
  if (served >= 0) ::close(served);

  // The restarted client ends; its parent (the test) has not reaped it yet.
  // Wait() ends a peer that is still running after its bound.
  restarted.Kill();
  EXPECT_EQ(peer->Wait(), 0);
  EXPECT_TRUE(saysClients(*peer, "none")) << ::testing::PrintToString(peer->Seen());
  EXPECT_TRUE(stopped(*peer));
  EXPECT_EQ(::kill(browser.pid(), 0), 0) << "the browser was ended with the peer";
  EXPECT_EQ(ConnectTo(platformPort_), -1);

  // A run gone before it named a client.
  ASSERT_EQ(::pipe2(run, O_CLOEXEC), 0);
  auto early = StartPeer({"--follow-run"}, run[0]);
  ::close(run[0]);
  ::close(run[1]);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->Wait(), 0) << ::testing::PrintToString(early->Seen());
  EXPECT_TRUE(saysClients(*early, "none"));
}

TEST_F(PlatformPeerProgram, RefusesBadStarts) {
  // No settings-table key in the folder to seed.
  const std::string bare = peers::MakeTempFolder("platform_peer_bare_");
  PeerProcess noKeys({"--data", data_, "--seed", bare});
  ASSERT_TRUE(noKeys.started());
  EXPECT_EQ(noKeys.Wait(), 1);
  EXPECT_FALSE(noKeys.WaitForLine("platform_peer ready", nullptr, 0));
  peers::RemoveTree(bare);

  PeerProcess noData({"--seed", folder_.Path()});
  ASSERT_TRUE(noData.started());
  EXPECT_EQ(noData.Wait(), 2);
  PeerProcess unknown({"--data", data_, "--port", "1"});
  ASSERT_TRUE(unknown.started());
  EXPECT_EQ(unknown.Wait(), 2);
  for (const char* numbers : {"", "0", "1,,2", "x", "1,-2"}) {
    PeerProcess badNumbers({"--data", data_, "--refuse-usage-time", numbers});
    ASSERT_TRUE(badNumbers.started());
    EXPECT_EQ(badNumbers.Wait(), 2) << numbers;
  }
  for (const char* seconds : {"", "0", "90,90", "x", "-5"}) {
    PeerProcess badSeconds({"--data", data_, "--telemetry-deadline", seconds});
    ASSERT_TRUE(badSeconds.started());
    EXPECT_EQ(badSeconds.Wait(), 2) << seconds;
  }
}

}  // namespace
