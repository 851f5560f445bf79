// Shared pieces of the web controls' tests: a private Xvfb for the web
// engine, the engine's module copied into the test's program folder (modules
// load only from there), and bounded waits for pages.
#pragma once

#include <filesystem>
#include <string>

#include "platform/testing/ui_test_support.h"
#include "platform/testing/xvfb.h"
#include "tests/dui/core/support/skin_support.h"

namespace webtest {

// Web process start-up is slow on a loaded machine; every wait is bounded.
inline constexpr DWORD kLoadTimeoutMs = 30000;
inline constexpr DWORD kEventTimeoutMs = 10000;

inline bool StartDisplay() { return !platform::testing::StartXvfb().empty(); }

inline void InstallWebEngine(const duitest::ProgramFolder& folder) {
  namespace fs = std::filesystem;
  const fs::path built = fs::read_symlink("/proc/self/exe").parent_path() / "libplatform_web.so";
  fs::copy_file(built, fs::path(folder.LinuxPath()) / "libplatform_web.so", fs::copy_options::overwrite_existing);
}

template <typename Done>
bool WaitFor(Done done, DWORD timeoutMs = kEventTimeoutMs) {
  return platform::testing::PumpUntil(done, timeoutMs);
}

}  // namespace webtest
