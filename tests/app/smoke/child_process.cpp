/*
 * Starts a program with fork and execve and follows it until it is reaped. The constructor leaves
 * pid_ at -1 when there is nothing to run or the fork fails, and the other methods test pid_
 * before they act. ended_ and code_ change only when waitpid hands over the child's status, in
 * WaitExit or Kill; after that no signal goes out, since the system may reuse a reaped pid.
 */
#include "tests/app/smoke/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace smoke {

namespace {

// Without an '=', find gives npos and the whole entry counts as the name.
std::string VariableName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                           const std::string& output, int keepFd, bool ownGroup) {
  if (args.empty()) return;
  // Everything the child needs is built before the fork: between fork and
  // exec only async-signal-safe calls run.
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& given : env) replaced |= VariableName(entry) == VariableName(given);
    if (!replaced) all.push_back(entry);
  }
  all.insert(all.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // These pointers reach into the strings of `all`, which must not change from here to the execve.
  for (std::string& e : all) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore(args);
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string target = output.empty() ? std::string("/dev/null") : output;
  const pid_t parent = ::getpid();

  const pid_t pid = ::fork();
  if (pid < 0) return;
  // A failure in this branch exits with 127: started() stays true, and WaitExit reports the 127.
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the line above.
    if (::getppid() != parent) ::_exit(127);
    if (ownGroup) ::setpgid(0, 0);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) ::_exit(127);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    // A descriptor of 1 or 2 is itself the output and must stay open.
    if (fd > 2) ::close(fd);
    // Clears close-on-exec in the child alone, so the parent's descriptor keeps its flag.
    if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // Set on both sides, so that it holds whichever runs first.
  if (ownGroup) ::setpgid(pid, pid);
  pid_ = pid;
}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Running() { return started() && WaitExit(std::chrono::milliseconds(0)) < 0; }

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && !ended_) ::kill(pid_, signal);
}

void ChildProcess::SignalGroup(int signal) {
  if (pid_ > 0 && !ended_) ::kill(-pid_, signal);
}

int ChildProcess::WaitExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!ended_) {
    int status = 0;
    const pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      ended_ = true;
      // A child ended by SIGKILL (9) gives 137.
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    // Tested after waitpid, so a zero limit, as Running passes, still polls once.
    if (got < 0 || std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ended_ ? code_ : -1;
}

void ChildProcess::Kill() {
  if (pid_ <= 0 || ended_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  if (::waitpid(pid_, &status, 0) == pid_) {
    ended_ = true;
    code_ = 128 + SIGKILL;
  }
}

}  // namespace smoke
