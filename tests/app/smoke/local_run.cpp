#include "tests/app/smoke/local_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/utf.h"
#include "platform/testing/xvfb.h"
#include "tests/app/smoke/x_session.h"

namespace smoke {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 4;
#else
constexpr int kSlowdown = 1;
#endif
constexpr const char* kDemoMobile = "0912345678";
constexpr const char* kDemoPassword = "demo1234";
// The login's tab not chosen is underlined in this grey, two pixels high
// (the chosen one in blue, lighter under the pointer): more than half of
// the 200 pixels looked at shows the SMS tab given up.
constexpr unsigned long kOtherTabGrey = 0x5A6368;
constexpr int kOtherTabLeast = 100;

void Settle(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms * kSlowdown)); }

// Types `text` into the login's field clicked at (x0, y0) from its corner,
// and awaits its first characters drawn at (typedX, typedY) from the corner
// (a strip of the field right of where its caret stands while it is empty): keys lost on the way
// show as a field left empty, not as a refusal after Enter.
bool TypeIntoField(XSession& x, const XWindowInfo& login, int x0, int y0, const std::string& text, int typedX,
                   int typedY) {
  constexpr int kTypedWidth = 30, kTypedHeight = 14;
  x.Click(login.x + x0, login.y + y0);
  Settle();
  const std::vector<unsigned long> empty = x.Pixels(login.x + typedX, login.y + typedY, kTypedWidth, kTypedHeight);
  x.Type(text);
  if (WaitFor([&] { return x.Pixels(login.x + typedX, login.y + typedY, kTypedWidth, kTypedHeight) != empty; },
              std::chrono::seconds(10)))
    return true;
  std::fprintf(stderr, "\"%s\" typed into the login's field at %d,%d is not drawn there\n", text.c_str(), x0, y0);
  return false;
}

bool TypeDemoMember(XSession& x, const XWindowInfo& login) {
  // A pause before the first click, as a user leaves one: nothing on the
  // screen tells when a login just shown takes clicks.
  Settle(700);
  // The password tab, awaited shown (the SMS tab's underline gone grey):
  // its fields lie where the SMS tab's are, so that a click there before
  // the switch lands in the SMS tab's mobile field, which the switch then
  // hides, and the typing after it is lost.
  x.Click(login.x + 120, login.y + 99);
  const auto passwordTab = [&] {
    return x.CountColor(login.x + 220, login.y + 116, 100, 2, kOtherTabGrey) > kOtherTabLeast;
  };
  if (!WaitFor(passwordTab, std::chrono::seconds(10))) {
    std::fprintf(stderr, "the login's password tab is not shown after its click\n");
    return false;
  }
  // The mobile number and the password start 47 pixels into their fields.
  return TypeIntoField(x, login, 180, 180, kDemoMobile, 60, 173) &&
         TypeIntoField(x, login, 180, 250, kDemoPassword, 55, 243);
}

fs::path BinFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

bool FindOnPath(const std::string& name) { return !PathOf(name).empty(); }

fs::path PathOf(const std::string& name) {
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  std::string folder;
  while (std::getline(path, folder, ':'))
    if (!folder.empty() && ::access((fs::path(folder) / name).c_str(), X_OK) == 0) return fs::path(folder) / name;
  return {};
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ProgramLog(const fs::path& program) {
  std::string text;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(program / "Log", error)) {
    const std::string bytes = ReadFile(entry.path());
    if (entry.path().filename().string().find("_msg.LOG") == std::string::npos || bytes.size() < 2) continue;
    std::u16string wide;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8));
    text += platform::Utf16ToUtf8(wide);
  }
  return text;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// ---- display -----------------------------------------------------------------

PrivateDisplay::PrivateDisplay(const std::vector<std::string>& options) {
  std::string program;
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(path, folder, ':');)
    if (!folder.empty() && ::access((fs::path(folder) / "Xvfb").c_str(), X_OK) == 0) {
      program = (fs::path(folder) / "Xvfb").string();
      break;
    }
  if (program.empty()) return;
  // Xvfb picks a free display number and writes it to the pipe.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> args{program, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
                                "-nolisten", "tcp"};
  args.insert(args.end(), options.begin(), options.end());
  // The server leads a process group of its own. Walks stop it (SIGSTOP),
  // and when the shell that started the tests as a background job ends
  // meanwhile, the job's process group is orphaned with a stopped process
  // in it, and the kernel sends each of its processes SIGHUP and SIGCONT:
  // the server resets on SIGHUP and closes every client's connection, which
  // a client cannot tell from a server that went away.
  server_ = std::make_unique<ChildProcess>(args, std::vector<std::string>{}, std::string(), fds[1], true);
  ::close(fds[1]);
  std::string number;
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (server_->started() && Clock::now() < end) {
    char c;
    const ssize_t n = ::read(fds[0], &c, 1);
    if (n == 1 && c == '\n') break;
    if (n == 1) number += c;
    else if (n == 0) break;
    else std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

PrivateDisplay::~PrivateDisplay() {
  if (!server_ || !server_->started()) return;
  server_->Signal(SIGCONT);
  server_->Signal(SIGTERM);
  if (server_->WaitExit(platform::testing::kXServerEndWait) < 0) server_->Kill();
  platform::testing::RemoveXServerLeftovers(server_->pid(), name_);
}

// ---- program folder and peer ---------------------------------------------------

std::optional<UseTimeNotes> ReadUseTimeNotes(const fs::path& program) {
  const fs::path file = program / "USER" / "UPDATE" / "UpdateNote.ini";
  std::error_code error;
  if (!fs::exists(file, error)) return std::nullopt;
  UseTimeNotes notes;
  std::istringstream in(ReadFile(file));
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inSection = line == "[UseTime]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inSection || equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "LoginTime") notes.loginTime = value;
    else if (key == "EndTime") notes.endTime = value;
    else if (key == "PostJson") notes.postJson = value;
  }
  return notes;
}

bool SignInSaved(const fs::path& program) {
  std::istringstream in(ReadFile(program / "USER" / "SET" / "VRKLogin.ini"));
  bool account = false, secret = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || equals + 1 == line.size()) continue;
    const std::string key = line.substr(0, equals);
    if (key == "LOGIN_MACC") account = true;
    else if (key == "LOGIN_MACC_MM") secret = true;
  }
  return account && secret;
}

LocalRun::LocalRun(const std::string& prefix) {
  root_ = fs::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()));
  fs::remove_all(root_);
  program_ = root_ / "program";
  fs::create_directories(program_);
  // What ships: the program, its libraries and the program files.
  for (const auto& entry : fs::directory_iterator(BinFolder())) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file()) continue;
    if (name == "TQ" || name.find(".so") != std::string::npos || name == "fonts.conf")
      fs::copy_file(entry.path(), program_ / name, fs::copy_options::overwrite_existing);
  }
  fs::copy(BinFolder() / "SYS", program_ / "SYS", fs::copy_options::recursive);
}

LocalRun::~LocalRun() {
  if (peer_) peer_->Kill();
  if (!std::getenv("TQ_SMOKE_KEEP")) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
}

bool LocalRun::StartPeer(const std::vector<std::string>& env, const std::vector<std::string>& arguments) {
  std::vector<std::string> args{(BinFolder() / "platform_peer").string(), "--data", (root_ / "peer").string(), "--seed",
                                program_.string(), "--record", (root_ / "peer_record.txt").string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  peer_ = std::make_unique<ChildProcess>(args, env, (root_ / "peer.log").string());
  if (!peer_->started()) return false;
  return WaitFor([&] { return PeerLog().find("platform_peer ready ") != std::string::npos || !peer_->Running(); },
                 std::chrono::seconds(30)) &&
         peer_->Running();
}

std::vector<PeerRequest> LocalRun::Requests() const { return PeerRequests(PeerLog()); }

std::vector<PeerRequest> PeerRequests(const std::string& text) {
  std::vector<PeerRequest> requests;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    PeerRequest r;
    if (std::sscanf(line.c_str(), "platform_peer request %d %d %d", &r.connection, &r.api, &r.version) == 3)
      requests.push_back(r);
  }
  return requests;
}

std::vector<std::string> LocalRun::Telemetry() const {
  std::vector<std::string> types;
  const std::string prefix = "platform_peer telemetry ";
  std::istringstream lines(PeerLog());
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) types.push_back(line.substr(prefix.size()));
  return types;
}

int LocalRun::StopPeer(std::chrono::milliseconds limit) {
  if (!peer_) return -1;
  peer_->Signal(SIGTERM);
  return peer_->WaitExit(limit);
}

bool LocalRun::SetPeerOffline(bool offline) {
  if (!peer_) return false;
  const std::string done = offline ? "platform_peer offline\n" : "platform_peer online\n";
  auto count = [&] {
    const std::string log = PeerLog();
    std::size_t n = 0;
    for (std::size_t at = log.find(done); at != std::string::npos; at = log.find(done, at + 1)) ++n;
    return n;
  };
  const std::size_t before = count();
  peer_->Signal(offline ? SIGUSR1 : SIGUSR2);
  return WaitFor([&] { return count() > before; }, std::chrono::seconds(10));
}

void InstallJournalQuoteModule(LocalRun& run) {
  fs::copy_file(BinFolder() / "libwalk_journal_quote.so", run.Program() / "SYS" / "DLL" / "libRIDuzaz.so",
                fs::copy_options::overwrite_existing);
}

void WriteAgreementAccepted(const fs::path& program) {
  fs::create_directories(program / "USER" / "UPDATE");
  std::ofstream(program / "USER" / "UPDATE" / "UpdateNote.ini", std::ios::app) << "[VerInfo]\r\nlicenseCheck=1\r\n";
}

void LocalRun::AcceptAgreement() { WriteAgreementAccepted(program_); }

std::vector<std::string> SanitizerClientEnvironment([[maybe_unused]] const fs::path& scratch) {
  std::vector<std::string> all;
#if defined(__SANITIZE_ADDRESS__)
  // OpenSSL keeps per-thread state (error queue, random generator) for each
  // worker and timer thread that used it; threads still alive, or ending
  // after OpenSSL's own clean-up at exit, leave that state behind. It is
  // bounded by the number of threads, so the leak check of the client run
  // here leaves OpenSSL's allocations out (the library tests check the
  // project's own use of OpenSSL).
  // GTK, set up when the file chooser first opens, keeps blocks for the
  // life of the process too (GLib's quark table, names the accessibility
  // bridge copies); they are allocated in GLib, which is built without frame
  // pointers, so their stacks show GLib alone. The library tests check the
  // project's own use of GTK.
  const fs::path suppressions = scratch / "lsan_client.supp";
  std::ofstream(suppressions) << "leak:libcrypto.so\nleak:libglib-2.0.so\n";
  // The table of suppressions used is no leak: a walk that reads the
  // client's terminal output expects none.
  all.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" + suppressions.string());
  // The private X session has no session bus. Without an address SDL's
  // set-up has libdbus fork the client to launch one, and the child, which
  // lists its descriptors before it execs, allocates: the sanitizer's
  // allocator is not fork-safe while the client's other threads allocate,
  // so the child can hang on its lock and SDL with it. An address that
  // names no bus makes the connection fail at once, without the fork.
  all.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (scratch / "no-session-bus").string());
  // Without a bus GLib's settings back end (dconf) cannot store what the
  // file chooser keeps and warns on the terminal at every change; the
  // client's settings stay in memory instead.
  all.push_back("GSETTINGS_BACKEND=memory");
#endif
  return all;
}

std::unique_ptr<ChildProcess> LocalRun::StartClient(const std::string& display, const std::vector<std::string>& env,
                                                    const std::vector<std::string>& args) {
  // A runtime folder of its own: the client's single-instance mutex must not
  // meet the test programs that run the start-up chain meanwhile.
  const fs::path runtime = root_ / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  std::vector<std::string> all = {"DISPLAY=" + display, "PLATFORM_BACKEND=sdl",
                                  "PLATFORM_PROGRAM_DIR=" + program_.string(), "PLATFORM_RUNTIME_DIR=" + runtime.string()};
  for (std::string& entry : SanitizerClientEnvironment(root_)) all.push_back(std::move(entry));
  for (const std::string& given : env) {
    const std::string name = given.substr(0, given.find('=') + 1);
    std::erase_if(all, [&](const std::string& entry) { return entry.rfind(name, 0) == 0; });
    all.push_back(given);
  }
  std::vector<std::string> command{(program_ / "TQ").string()};
  command.insert(command.end(), args.begin(), args.end());
  // A process group of its own, as a desktop starts a program: the group
  // can be signalled as a desktop's tools do, and the test's group is not
  // the client's.
  return std::make_unique<ChildProcess>(command, all, (root_ / "client.log").string(), -1, true);
}

}  // namespace smoke
