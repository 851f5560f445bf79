/*
 * Runs a dbus-daemon for the object's life: the constructor starts it and reads its address from a
 * pipe, the destructor ends it with SIGTERM and reaps it.
 */
#include "tests/platform/support/private_bus.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace platform::testing {

PrivateBus::PrivateBus(const std::string& listen, const EnvironmentChanges& changes) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // Without forking, the daemon stays the process that `pid_` names; its address goes to
  // descriptor 1, the pipe.
  std::vector<std::string> args = {"dbus-daemon", "--session", "--nofork", "--print-address=1"};
  if (!listen.empty()) args.push_back("--address=" + listen);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = EnvironmentWith(changes);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const int rc = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    // Keeps the destructor from signalling a process that was not started.
    pid_ = -1;
    ::close(fds[0]);
    return;
  }
  std::string line;
  // Blocks until the daemon prints its address; if it exits first, end of file leaves the address
  // empty.
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  ::close(fds[0]);
  address_ = line;
}

PrivateBus::~PrivateBus() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace platform::testing
