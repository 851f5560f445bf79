#include "tools/platform_peer/run_follower.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace platform_peer {

namespace {

// A line of the run longer than this is not one of its own; the project's
// bound, far above a process group and a program path.
constexpr std::size_t kMaxLine = 8192;

// The process group of the process in /proc/<pid>, from its "stat":
// "<pid> (<name>) <state> <parent> <group> ...". The name may hold spaces
// and parentheses, so the fields are read after its last ")".
bool ReadProcessGroup(const std::filesystem::path& process, pid_t& group) {
  std::ifstream stat(process / "stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return false;
  char state = 0;
  long parent = 0, read = 0;
  if (std::sscanf(line.c_str() + nameEnd + 1, " %c %ld %ld", &state, &parent, &read) != 3) return false;
  group = static_cast<pid_t>(read);
  return true;
}

}  // namespace

std::vector<pid_t> RunningClients(const RunClients& clients) {
  std::vector<pid_t> running;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    pid_t group = 0;
    if (!ReadProcessGroup(entry.path(), group) || group != clients.group) continue;
    // An ended process has no program any more, reaped or not.
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path() / "exe", unreadable).string() == clients.program)
      running.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return running;
}

bool RunFollower::Serving() {
  if (!runGone_) TakeInput();
  if (!runGone_) return true;
  std::vector<pid_t> running;
  for (const RunClients& clients : clients_) {
    const std::vector<pid_t> found = RunningClients(clients);
    running.insert(running.end(), found.begin(), found.end());
  }
  std::sort(running.begin(), running.end());
  running.erase(std::unique(running.begin(), running.end()), running.end());
  if (told_ != running) {
    std::string line = "platform_peer run gone, clients:";
    for (const pid_t pid : running) line += " " + std::to_string(pid);
    if (running.empty()) line += " none";
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    told_ = running;
  }
  return !running.empty();
}

void RunFollower::TakeInput() {
  for (;;) {
    pollfd ready{input_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, 0);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      if (polled < 0) runGone_ = true;
      return;
    }
    if (ready.revents & POLLNVAL) {
      runGone_ = true;
      return;
    }
    char buffer[512];
    const ssize_t n = ::read(input_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // What the run wrote last without an end of line counts as well.
      if (!partial_.empty() && !overlong_) TakeLine(partial_);
      partial_.clear();
      runGone_ = true;
      return;
    }
    for (std::string_view rest(buffer, static_cast<std::size_t>(n)); !rest.empty();) {
      const std::size_t end = rest.find('\n');
      if (!overlong_) partial_.append(rest.substr(0, end));
      if (partial_.size() > kMaxLine) {
        overlong_ = true;
        partial_.clear();
      }
      if (end == std::string_view::npos) break;
      if (overlong_) {
        std::fprintf(stderr, "platform_peer: a line of the run longer than %zu bytes was left out\n", kMaxLine);
      } else {
        TakeLine(partial_);
      }
      partial_.clear();
      overlong_ = false;
      rest.remove_prefix(end + 1);
    }
  }
}

void RunFollower::TakeLine(const std::string& line) {
  const std::size_t space = line.find(' ');
  long group = 0;
  const char* end = line.data() + std::min(space, line.size());
  const auto [parsed, error] = std::from_chars(line.data(), end, group);
  if (space == std::string::npos || error != std::errc() || parsed != end || group <= 0 || space + 1 == line.size()) {
    std::fprintf(stderr, "platform_peer: not a line of the run: %s\n", line.c_str());
    return;
  }
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::weakly_canonical(line.substr(space + 1), ec);
  clients_.push_back({static_cast<pid_t>(group), ec ? line.substr(space + 1) : program.string()});
}

}  // namespace platform_peer
