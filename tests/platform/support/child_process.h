// Second processes for cross-process tests: a private runtime folder per
// test process, and helper programs started from beside the test with their
// standard output on a pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// Points PLATFORM_RUNTIME_DIR at a new folder under /tmp named from
// `prefix` (mkdtemp's "XXXXXX" is added), so that mappings and broadcasts
// stay among the test's processes; false when the folder cannot be made.
bool UsePrivateRuntimeFolder(const std::string& prefix, std::string& path);

// Changes to a second process's environment: a value replaces the
// variable, none removes it; the rest is the test's own.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;
// The test's environment with `changes` made, as "NAME=value" entries.
std::vector<std::string> EnvironmentWith(const EnvironmentChanges& changes);

// Starts `program` (a file beside the running test) with `args` and the
// test's environment changed by `changes`; its standard output comes to
// `out`, its standard input from `input` (-1: the test's own). False when
// it does not start.
bool SpawnWithPipedOutput(const std::string& program, const std::vector<std::string>& args, pid_t& pid, int& out,
                          const EnvironmentChanges& changes = {}, int input = -1);

// Waits at most `limit` for the child `pid` to end, its wait status into
// `status`. A child still running then is killed and reaped, and the
// answer is false.
bool WaitForChild(pid_t pid, int& status, std::chrono::milliseconds limit);

// Reads a child's output from `out` into `text` until it holds the line
// `line` (true), or the child closed it or `limit` passed (false).
bool ReadChildUntil(int out, std::string& text, const std::string& line, std::chrono::milliseconds limit);
// Reads the rest of a child's output into `text`, until the child closes it
// or `limit` passes.
void ReadChildToEnd(int out, std::string& text, std::chrono::milliseconds limit);

}  // namespace platform::testing
