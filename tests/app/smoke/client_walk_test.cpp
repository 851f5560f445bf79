// The program as a new user meets it: a fresh program folder seeded by the
// local platform peer, the client on the SDL back end under a private Xvfb,
// and real input through XTest. The walk waits out the update dialog,
// scrolls the agreement to its end and accepts it, signs in with the demo
// member's password, waits for the main window, closes it and sees the
// shutdown dialog and exit code 0. A PNG of every step goes to the build
// folder. Skips when Xvfb or XTest is missing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/smoke/x_session.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kDemoMobile = "0912345678";
constexpr const char* kDemoPassword = "demo1234";

fs::path BinFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

bool FindOnPath(const std::string& name) {
  std::stringstream path(getenv("PATH") ? getenv("PATH") : "");
  std::string folder;
  while (std::getline(path, folder, ':'))
    if (!folder.empty() && access((fs::path(folder) / name).c_str(), X_OK) == 0) return true;
  return false;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A child process with its output in a file; killed when still running at
// the end of the test.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The given variables replace inherited ones of the same name (the
    // test run itself has PLATFORM_BACKEND=headless).
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      bool replaced = false;
      for (const std::string& given : env)
        replaced |= entry.compare(0, given.find('=') + 1, given, 0, given.find('=') + 1) == 0;
      if (!replaced) all.push_back(entry);
    }
    for (const std::string& e : env) all.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : all) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void Signal(int signal) {
    if (pid_ > 0 && !ended_) kill(pid_, signal);
  }
  // The exit status once ended within `limit`; -1 while it runs.
  int WaitExit(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!ended_ && Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ended_ ? code_ : -1;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int code_ = -1;
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return condition();
}

class ClientWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FindOnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    root_ = fs::temp_directory_path() / ("tq_smoke_" + std::to_string(getpid()));
    fs::remove_all(root_);
    program_ = root_ / "program";
    fs::create_directories(program_);
    shots_ = BinFolder() / "client_walk";
    fs::create_directories(shots_);
    // What ships: the program, its libraries and the program files.
    for (const auto& entry : fs::directory_iterator(BinFolder())) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file()) continue;
      if (name == "TQ" || name.find(".so") != std::string::npos || name == "fonts.conf")
        fs::copy_file(entry.path(), program_ / name, fs::copy_options::overwrite_existing);
    }
    fs::copy(BinFolder() / "SYS", program_ / "SYS", fs::copy_options::recursive);
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  void Shot(smoke::XSession& x, const std::string& name) { x.SaveScreen((shots_ / (name + ".png")).string()); }

  fs::path root_, program_, shots_;
};

TEST_F(ClientWalkTest, NewUserSignsInToTheMainWindowAndLeaves) {
  // The display: Xvfb picks a free number and writes it to the pipe.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const std::string displayFd = std::to_string(pipeFds[1]);
  pid_t xvfb = -1;
  {
    std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", displayFd, "-screen", "0", "1920x1080x24",
                                     "-nolisten", "tcp"};
    if (!fs::exists(args[0])) args[0] = "Xvfb";
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnp(&xvfb, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  close(pipeFds[1]);
  ASSERT_GT(xvfb, 0);
  std::string number;
  {
    char c;
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
      const ssize_t n = read(pipeFds[0], &c, 1);
      if (n == 1 && c == '\n') break;
      if (n == 1) number += c;
      else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(pipeFds[0]);
  }
  struct XvfbStop {
    pid_t pid;
    ~XvfbStop() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } stopXvfb{xvfb};
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string display = ":" + number;
  smoke::XSession x(display);
  ASSERT_TRUE(x.ok());
  if (!x.HasXTest()) GTEST_SKIP() << "the display has no XTest";

  // The peer seeds the folder for its ports and prints its ready line.
  const fs::path peerLog = root_ / "peer.log";
  Child peer({(BinFolder() / "platform_peer").string(), "--data", (root_ / "peer").string(), "--seed",
              program_.string()},
             {}, peerLog);
  ASSERT_TRUE(peer.started());
  ASSERT_TRUE(WaitFor([&] { return ReadFile(peerLog).find("platform_peer ready ") != std::string::npos; },
                      std::chrono::seconds(30)))
      << ReadFile(peerLog);

  // A runtime folder of its own: the client's single-instance mutex must not
  // meet the test programs that run the start-up chain meanwhile.
  const fs::path runtime = root_ / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  Child client({(program_ / "TQ").string()},
               {"DISPLAY=" + display, "PLATFORM_BACKEND=sdl", "PLATFORM_PROGRAM_DIR=" + program_.string(),
                "PLATFORM_RUNTIME_DIR=" + runtime.string()},
               root_ / "client.log");
  ASSERT_TRUE(client.started());

  auto window = [&](const std::string& title) { return x.FindWindow(title); };
  // 1. The update dialog runs first.
  ASSERT_TRUE(WaitFor([&] { return window("更新程式").has_value() || window("風險預告書").has_value(); },
                      std::chrono::seconds(60)))
      << ReadFile(root_ / "client.log");
  Shot(x, "1_update");

  // 2. The agreement: scrolled to its end, then accepted.
  ASSERT_TRUE(WaitFor([&] { return window("風險預告書").has_value(); }, std::chrono::seconds(60)));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  auto agreement = *window("風險預告書");
  x.Wheel(agreement.x + agreement.width / 2, agreement.y + agreement.height / 2, true, 20);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  Shot(x, "2_agreement");
  x.Click(agreement.x + agreement.width - 70, agreement.y + agreement.height - 39);

  // 3. The login: the password tab, the demo member, the sign-in button.
  ASSERT_TRUE(WaitFor([&] { return window("登入").has_value(); }, std::chrono::seconds(30)));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  auto login = *window("登入");
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
  x.Click(login.x + 120, login.y + 99);
  settle();
  x.Click(login.x + 180, login.y + 180);
  settle();
  x.Type(kDemoMobile);
  x.Click(login.x + 180, login.y + 250);
  // The password edit is a native window that takes the focus a moment later.
  settle();
  settle();
  x.Click(login.x + 180, login.y + 250);
  settle();
  x.Type(kDemoPassword);
  settle();
  Shot(x, "3_login");
  x.Click(login.x + 200, login.y + 351);

  // 4. The main window.
  ASSERT_TRUE(WaitFor(
      [&] {
        auto main = window("雲杉股市");
        return main && main->title == "雲杉股市" && main->width >= 800;
      },
      std::chrono::seconds(60)))
      << ReadFile(peerLog);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  Shot(x, "4_main");
  auto main = *window("雲杉股市");
  EXPECT_GT(x.Coverage(main.x, main.y, main.width, main.height), 0.02);

  // 5. Closing it runs the shutdown dialog, then the program ends with 0.
  x.Click(main.x + main.width - 22, main.y + 18);
  ASSERT_TRUE(WaitFor([&] { return !window("雲杉股市").has_value() && !x.Windows().empty(); },
                      std::chrono::seconds(20)));
  Shot(x, "5_shutdown");
  EXPECT_EQ(client.WaitExit(std::chrono::seconds(30)), 0) << ReadFile(root_ / "client.log");

  peer.Signal(SIGTERM);
  EXPECT_EQ(peer.WaitExit(std::chrono::seconds(20)), 0);
  const std::string records = ReadFile(peerLog);
  EXPECT_NE(records.find("platform_peer stopped"), std::string::npos);
  std::vector<int> apis;
  std::istringstream lines(records);
  std::string line;
  while (std::getline(lines, line)) {
    int connection = 0, api = 0, version = 0;
    if (std::sscanf(line.c_str(), "platform_peer request %d %d %d", &connection, &api, &version) == 3)
      apis.push_back(api);
  }
  for (int api : {101, 203, 206, 207, 139})
    EXPECT_NE(std::find(apis.begin(), apis.end(), api), apis.end()) << api << "\n" << records;
}

}  // namespace
