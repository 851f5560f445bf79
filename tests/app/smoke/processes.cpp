#include "tests/app/smoke/processes.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace smoke {

namespace fs = std::filesystem;

std::vector<ProcessEntry> Processes() {
  std::vector<ProcessEntry> processes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "<pid> (<name>) <state> <parent> <group> ...": the name may hold
    // spaces and parentheses, so the fields are read after its last ")".
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const std::size_t nameEnd = line.rfind(')');
    ProcessEntry process;
    long parent = 0, group = 0;
    if (nameEnd == std::string::npos ||
        std::sscanf(line.c_str() + nameEnd + 1, " %c %ld %ld", &process.state, &parent, &group) != 3)
      continue;
    process.pid = static_cast<pid_t>(std::stol(name));
    process.parent = static_cast<pid_t>(parent);
    process.group = static_cast<pid_t>(group);
    std::error_code unreadable;
    process.program = fs::read_symlink(entry.path() / "exe", unreadable);
    processes.push_back(std::move(process));
  }
  return processes;
}

// By their system calls: Debian 12's <sys/pidfd.h> declares its wrappers
// without C linkage for C++.
ProcessHandle::ProcessHandle(pid_t pid) : fd_(pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1) {}

ProcessHandle::~ProcessHandle() {
  if (fd_ >= 0) ::close(fd_);
}

bool ProcessHandle::Ended() const {
  if (fd_ < 0) return true;
  pollfd ended{fd_, POLLIN, 0};
  return ::poll(&ended, 1, 0) > 0;
}

void ProcessHandle::Kill() {
  if (!Ended()) ::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0);
}

}  // namespace smoke
