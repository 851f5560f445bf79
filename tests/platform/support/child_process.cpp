/*
 * Starts helper programs with posix_spawn and reads or waits for them against steady-clock
 * deadlines. A spawn hands back a pid and the read end of a pipe: the read functions gather text
 * from the pipe, and WaitForChild reaps the pid. The caller keeps the text between reads, so
 * output that came after an awaited line is still there for the next call.
 */
#include "tests/platform/support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace platform::testing {

bool UsePrivateRuntimeFolder(const std::string& prefix, std::string& path) {
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, hence the writable string; `path` stays
  // untouched on failure.
  if (!::mkdtemp(pattern.data())) return false;
  path = pattern;
  ::setenv("PLATFORM_RUNTIME_DIR", path.c_str(), 1);
  return true;
}

std::vector<std::string> EnvironmentWith(const EnvironmentChanges& changes) {
  std::vector<std::string> all;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // Changed names are dropped here whether they have a value or not, and the loop below adds
    // back those with one, so a replaced variable does not appear twice.
    if (!changes.contains(text.substr(0, text.find('=')))) all.push_back(text);
  }
  for (const auto& [name, value] : changes)
    if (value) all.push_back(name + "=" + *value);
  return all;
}

bool SpawnWithPipedOutput(const std::string& program, const std::vector<std::string>& args, pid_t& pid, int& out,
                          const EnvironmentChanges& changes, int input) {
  // The link names the running test's binary, so the helper is found whatever the working
  // directory is.
  const std::string exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
  int fds[2];
  if (::pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // `envp` points into these strings, so they must stay alive and unmoved until posix_spawn
  // returns.
  std::vector<std::string> environment = EnvironmentWith(changes);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // With the parent's write end closed, reads meet end of file once the child's side is closed
  // too.
  out = fds[0];
  return rc == 0;
}

bool WaitForChild(pid_t pid, int& status, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Asked before the deadline is checked, so even a zero limit notices a child that has already
    // ended.
    const pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) return true;
    if (got < 0) return false;
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return false;
}

namespace {

// One read of what the child wrote within `end`; false when it wrote
// nothing more in time, or closed its output.
bool ReadSome(int out, std::string& text, std::chrono::steady_clock::time_point end) {
  // Rounded up: 0.4 ms left polls for 1 ms instead of counting as no time.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
  pollfd ready{out, POLLIN, 0};
  if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
  char buffer[256];
  const ssize_t n = ::read(out, buffer, sizeof buffer);
  if (n <= 0) return false;
  text.append(buffer, static_cast<size_t>(n));
  return true;
}

}  // namespace

bool ReadChildUntil(int out, std::string& text, const std::string& line, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The newline is part of the search, so a line that has only half arrived does not match.
  while (text.find(line + "\n") == std::string::npos)
    if (!ReadSome(out, text, end)) return false;
  return true;
}

void ReadChildToEnd(int out, std::string& text, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (ReadSome(out, text, end)) {
  }
}

}  // namespace platform::testing
