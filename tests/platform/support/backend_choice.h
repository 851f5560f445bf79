// The back end a process makes, run in a process of its own (a process makes
// its back end once): platform_child_backend_choice, beside the test.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform::testing {

// Runs the child with the test's environment changed by `env` (a value
// replaces the variable, none removes it) and returns what it reported:
// "backend", "driver" (when SDL serves) and "failure"; empty when it did
// not start.
std::map<std::string, std::string> RunBackendChoice(const std::map<std::string, std::optional<std::string>>& env);

}  // namespace platform::testing
