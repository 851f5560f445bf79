// What a client the benchmarks started has done so far, read from /proc:
// its threads' context switches, run time and CPU time, and its page
// faults.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The client's threads: their ids under /proc/<pid>/task.
inline std::vector<std::string> Threads(pid_t pid) {
  std::vector<std::string> out;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.emplace_back(e->d_name);
    closedir(d);
  }
  return out;
}

inline long long StatusField(const std::string& status, const std::string& key) {
  const size_t at = status.find(key + ":");
  return at == std::string::npos ? 0 : std::stoll(status.substr(at + key.size() + 1));
}

// Context switches of a thread or a process: the voluntary ones (it went to
// sleep) and the others (it was preempted).
struct Switches {
  long long slept = 0;
  long long preempted = 0;
};

inline Switches ThreadSwitches(pid_t pid, const std::string& tid) {
  const std::string status = ReadText("/proc/" + std::to_string(pid) + "/task/" + tid + "/status");
  return {StatusField(status, "voluntary_ctxt_switches"), StatusField(status, "nonvoluntary_ctxt_switches")};
}

inline Switches ProcessSwitches(pid_t pid) {
  Switches total;
  for (const std::string& tid : Threads(pid)) {
    const Switches thread = ThreadSwitches(pid, tid);
    total.slept += thread.slept;
    total.preempted += thread.preempted;
  }
  return total;
}

// Nanoseconds a thread ran (the first field of its schedstat): exact, where
// /proc/<pid>/stat counts clock ticks.
inline double ThreadRunSeconds(pid_t pid, const std::string& tid) {
  const std::string text = ReadText("/proc/" + std::to_string(pid) + "/task/" + tid + "/schedstat");
  return text.empty() ? 0 : static_cast<double>(std::stoll(text)) / 1e9;
}

inline double ProcessRunSeconds(pid_t pid) {
  double total = 0;
  for (const std::string& tid : Threads(pid)) total += ThreadRunSeconds(pid, tid);
  return total;
}

// Field `number` (counted from 1, as proc(5) counts them) of a
// /proc/.../stat line; 0 when it has none.
inline long long StatField(const std::string& stat, int number) {
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; fields >> field; ++i)
    if (i == number) return std::stoll(field);
  return 0;
}

// The minor page faults of the process, all its threads, so far.
inline long long MinorFaults(pid_t pid) { return StatField(ReadText("/proc/" + std::to_string(pid) + "/stat"), 10); }

// The CPU time of the process, all its threads, those that ended included,
// to the nanosecond: /proc/<pid>/stat counts clock ticks of 10 ms, and one
// tick moved a thread's share of a session that takes a few tenths of a
// second by about 0.03. 0 when the process is gone.
inline double ProcessCpu(pid_t pid) {
  clockid_t clock;
  timespec used{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// The id of the client's first thread named `name`; empty when none is.
inline std::string ThreadNamed(pid_t pid, const std::string& name) {
  for (const std::string& tid : Threads(pid)) {
    std::string comm = ReadText("/proc/" + std::to_string(pid) + "/task/" + tid + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) return tid;
  }
  return {};
}

// CPU time of the client's threads named `name` (the SDL back end names
// its thread "sdl"), to the nanosecond as ProcessCpu.
inline double ThreadCpu(pid_t pid, const std::string& name) {
  double total = 0;
  for (const std::string& tid : Threads(pid)) {
    const std::string base = "/proc/" + std::to_string(pid) + "/task/" + tid;
    std::string comm = ReadText(base + "/comm");
    while (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (comm == name) total += ThreadRunSeconds(pid, tid);
  }
  return total;
}

}  // namespace bench
