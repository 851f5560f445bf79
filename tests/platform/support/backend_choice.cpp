/*
 * Starts the helper with its output on a pipe, gathers what it writes for at most 30 seconds, then
 * splits the text into a map at each line's first space. The child is killed and reaped before the
 * parsing, whether or not it had finished.
 */
#include "tests/platform/support/backend_choice.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/platform/support/child_process.h"

namespace platform::testing {

std::map<std::string, std::string> RunBackendChoice(const std::map<std::string, std::optional<std::string>>& env) {
  pid_t pid = -1;
  int out = -1;
  const bool spawned = platform::testing::SpawnWithPipedOutput("platform_child_backend_choice", {}, pid, out, env);
  std::map<std::string, std::string> report;
  if (!spawned) return report;
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (char buffer[512];;) {
    pollfd fd{out, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The time left is worked out afresh each round, so output that trickles in cannot stretch the
    // wait past the deadline.
    if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::read(out, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(out);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t space = line.find(' ');
    // "driver a b" gives "driver" the value "a b"; a line without a space is dropped.
    if (space != std::string::npos) report[line.substr(0, space)] = line.substr(space + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return report;
}

}  // namespace platform::testing
