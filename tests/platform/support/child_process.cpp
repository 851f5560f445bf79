#include "tests/platform/support/child_process.h"

#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace platform::testing {

bool UsePrivateRuntimeFolder(const std::string& prefix, std::string& path) {
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) return false;
  path = pattern;
  ::setenv("PLATFORM_RUNTIME_DIR", path.c_str(), 1);
  return true;
}

bool SpawnWithPipedOutput(const std::string& program, const std::vector<std::string>& args, pid_t& pid, int& out) {
  const std::string exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
  int fds[2];
  if (::pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv{const_cast<char*>(exe.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  out = fds[0];
  return rc == 0;
}

}  // namespace platform::testing
