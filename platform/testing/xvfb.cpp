#include "platform/testing/xvfb.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

namespace platform::testing {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
pid_t g_xvfb = 0;
std::string g_display;

// Starts a server; its display name and process, "" (and no process left)
// when it did not start.
std::string Launch(const std::vector<std::string>& extraArgs, pid_t& server) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  // Made before the fork: the child of a process with threads only execs.
  const std::string fd = std::to_string(fds[1]);
  std::vector<const char*> argv = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-br",
                                   "-nolisten", "tcp"};
  for (const std::string& arg : extraArgs) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The server ends when this process has ended, not before: the back
    // end's stop at exit is bounded, and a thread it left behind still
    // talking to the display must not see it vanish (Xlib ends the process
    // with 1 when the connection breaks).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    // A process group of its own: tests stop the server (SIGSTOP), and when
    // the shell that started them as a background job ends meanwhile, the
    // kernel sends SIGHUP to the job's group, now orphaned with a stopped
    // process in it. The server resets on SIGHUP and closes every client's
    // connection.
    setpgid(0, 0);
    close(fds[0]);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execv(kXvfb, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return "";
  }
  // Set on both sides, so that it holds whichever runs first.
  setpgid(pid, pid);
  server = pid;
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    server = 0;
    return "";
  }
  return ":" + number;
}

}  // namespace

bool XvfbInstalled() { return access(kXvfb, X_OK) == 0; }

std::string StartXvfb(const std::vector<std::string>& extraArgs) {
  static bool tried = false;
  if (tried || !XvfbInstalled()) return g_display;
  tried = true;
  g_display = Launch(extraArgs, g_xvfb);
  if (g_display.empty()) return "";
  setenv("DISPLAY", g_display.c_str(), 1);
  return g_display;
}

PrivateXvfb::PrivateXvfb() {
  pid_t server = 0;
  if (XvfbInstalled()) display_ = Launch({}, server);
  pid_ = server;
}

PrivateXvfb::~PrivateXvfb() {
  if (pid_ > 0) EndXServer(pid_, display_);
}

void EndXServer(pid_t pid, const std::string& display) {
  if (pid <= 0) return;
  kill(pid, SIGCONT);
  kill(pid, SIGTERM);
  const auto end = std::chrono::steady_clock::now() + kXServerEndWait;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < end) {
    const pid_t got = waitpid(pid, nullptr, WNOHANG);
    ended = got == pid || got < 0;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  RemoveXServerLeftovers(pid, display);
}

void RemoveXServerLeftovers(pid_t pid, const std::string& display) {
  if (display.size() < 2 || display[0] != ':') return;
  const std::string number = display.substr(1);
  const std::string lock = "/tmp/.X" + number + "-lock";
  // The lock file (a server started with a number of its own keeps one)
  // holds its server's process id: one that names another process belongs
  // to a server that took the number since, and so does a socket that
  // takes connections.
  if (std::ifstream in(lock); in) {
    long owner = 0;
    in >> owner;
    if (owner != pid) return;
    unlink(lock.c_str());
  }
  const std::string socketPath = "/tmp/.X11-unix/X" + number;
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  const bool served = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const bool refused = !served && errno == ECONNREFUSED;
  close(probe);
  if (refused) unlink(socketPath.c_str());
}

void PrivateXvfb::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

std::string UnusedDisplayName() {
  for (int n = 5000 + getpid() % 1000;; ++n) {
    const std::string number = std::to_string(n);
    if (access(("/tmp/.X" + number + "-lock").c_str(), F_OK) != 0 &&
        access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0)
      return ":" + number;
  }
}

}  // namespace platform::testing
