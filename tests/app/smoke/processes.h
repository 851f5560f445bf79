// Processes as /proc shows them, for walks that find what a program started
// (a run's peer and client) and await the end of processes that are not
// their own children.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace smoke {

struct ProcessEntry {
  pid_t pid = 0, parent = 0, group = 0;
  char state = 0;                 // 'Z': ended, not yet reaped by its parent
  std::filesystem::path program;  // its executable; empty when it cannot be read
};

// Every process of the machine that can be read.
std::vector<ProcessEntry> Processes();

// A process held by a pidfd, which tells its end even once another parent
// has reaped it and its id is used again.
class ProcessHandle {
 public:
  explicit ProcessHandle(pid_t pid);
  ~ProcessHandle();
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool Ended() const;
  // SIGKILL, unless it has ended.
  void Kill();

 private:
  int fd_ = -1;
};

}  // namespace smoke
