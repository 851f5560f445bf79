// The run that started the peer (scripts/run), followed so that nothing of
// the run outlives its clients however the run ends: killed with SIGKILL,
// its shell alone or its whole process group, it can stop nothing itself.
//
// The run holds the write end of a pipe that is the peer's standard input,
// and only the run does (its children close it), so the input ends when
// the run has gone. On it the run names its clients, one line each:
//
//   <process group> <program>
//
// the process group its client leads and the client's program (a path). A
// client that restarts itself (ends and starts the program again) starts
// the new one in its own group, so the new one is a client of the run as
// well; other programs a client starts there (a browser) are not clients.
//
// While the input is open the run decides when the peer stops (it stops it
// after its clients). Once the input has ended, the peer serves while a
// process of a named group runs the named program; an ended process its
// parent has not reaped yet does not count. From then on it prints the
// clients it serves whenever they change, "platform_peer run gone,
// clients: <pid> ..." in the order of their process ids ("none" when the
// last has ended).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform_peer {

// A process group of the run's clients and the program they run.
struct RunClients {
  pid_t group = 0;
  std::string program;  // canonical path, as /proc/<pid>/exe reads
};

// The processes of `clients.group` that run `clients.program`, read from
// /proc.
std::vector<pid_t> RunningClients(const RunClients& clients);

class RunFollower {
 public:
  // `input`: the read end of the run's pipe, read only when poll says it
  // would not block; `out` takes the lines about the clients.
  RunFollower(int input, std::FILE* out) : input_(input), out_(out) {}

  // Takes in what the run wrote since the last call. False once the run
  // has gone and no client of it runs: nothing is left to serve.
  bool Serving();

 private:
  void TakeInput();
  void TakeLine(const std::string& line);

  int input_;
  std::FILE* out_;
  bool runGone_ = false;
  std::string partial_;
  bool overlong_ = false;  // the rest of a line too long to be the run's is left out
  std::vector<RunClients> clients_;
  // What the last line said; none before the run has gone.
  std::optional<std::vector<pid_t>> told_;
};

}  // namespace platform_peer
