// The hostile-nesting reply of the test peers: far more opening brackets
// than a reader that recurses once per level can follow on a thread's
// stack (the platform and telemetry replies may be megabytes long).
#pragma once

#include <cstddef>
#include <string>

namespace peers {

inline constexpr std::size_t kDeepNestingLevels = 200000;

inline std::string DeeplyNestedJson() { return std::string(kDeepNestingLevels, '['); }

}  // namespace peers
