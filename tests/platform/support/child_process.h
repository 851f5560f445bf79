// Second processes for cross-process tests: a private runtime folder per
// test process, and helper programs started from beside the test with their
// standard output on a pipe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::testing {

// Points PLATFORM_RUNTIME_DIR at a new folder under /tmp named from
// `prefix` (mkdtemp's "XXXXXX" is added), so that mappings and broadcasts
// stay among the test's processes; false when the folder cannot be made.
bool UsePrivateRuntimeFolder(const std::string& prefix, std::string& path);

// Starts `program` (a file beside the running test) with `args`; its
// standard output comes to `out`. False when it does not start.
bool SpawnWithPipedOutput(const std::string& program, const std::vector<std::string>& args, pid_t& pid, int& out);

}  // namespace platform::testing
