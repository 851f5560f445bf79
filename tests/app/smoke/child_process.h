// A program started by the smoke walk or the start-up benchmark: its
// output in a file, its environment the caller's with some variables
// replaced. The child is killed when the starting thread ends, however it
// ends (PR_SET_PDEATHSIG), so that a run killed by a time-out leaves no
// client, peer or display behind; the destructor kills one still running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace smoke {

class ChildProcess {
 public:
  // `args[0]` is the program's path. `env` entries ("NAME=value") replace
  // inherited variables of the same name. `output`: standard output and
  // error go there (empty: /dev/null). `keepFd`: a descriptor the child
  // inherits (-1: none). `ownGroup`: the child leads a process group of its
  // own, as a terminal's foreground job or a program a desktop starts does.
  ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& output,
               int keepFd = -1, bool ownGroup = false);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool Running();
  void Signal(int signal);
  // `signal` to the child's process group (started with `ownGroup`), as a
  // terminal sends Ctrl+C's SIGINT to its foreground job.
  void SignalGroup(int signal);
  // The exit code once it ended within `limit` (128 + signal when a signal
  // ended it); -1 while it still runs.
  int WaitExit(std::chrono::milliseconds limit);
  // SIGKILL and reap; nothing when it already ended.
  void Kill();

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
  int code_ = -1;
};

}  // namespace smoke
