/*
 * Starts a real child program through DuiSystem::RunProcess and judges the result by the file that
 * child leaves behind. The fixture makes a fresh temporary directory per test; its "out" path is
 * passed as the first parameter and read back afterwards, so a missing file shows that no child
 * got as far as writing it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dui/core/dui_system.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class RunProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/run_process_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Found beside the test binary itself, so the working directory does not matter.
    child_ = fs::read_symlink("/proc/self/exe").parent_path() / "platform_child_shell_args";
  }
  void TearDown() override {
    // With an error_code the removal cannot throw out of TearDown when it fails.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  fs::path child_;
};

// The parameters reach the program as its arguments, the first one
// included, and a waiting start returns after the program ended.
TEST_F(RunProcessTest, ParametersArriveAsArgumentsAndWaitBlocksUntilTheEnd) {
  const CString program(platform::ToWindowsPath(child_.string()).c_str());
  const CString parameters(platform::Utf8ToUtf16((dir_ / "out").string() + " \"a b\" 中文").c_str());
  ASSERT_TRUE(DuiSystem::RunProcess(program, parameters, FALSE, TRUE));
  const auto lines = ReadLines(dir_ / "out");
  ASSERT_FALSE(lines.empty());
  // The first line is skipped, which is why an empty list has to stop the test above: begin() + 1
  // would be undefined.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{(dir_ / "out").string(), "a b", "中文"}));
}

TEST_F(RunProcessTest, RefusedStarts) {
  const CString program(platform::ToWindowsPath(child_.string()).c_str());
  const CString parameters(platform::Utf8ToUtf16((dir_ / "out").string()).c_str());
  testing::internal::CaptureStderr();
  // Only the third argument differs from the start that succeeds in the test above.
  EXPECT_FALSE(DuiSystem::RunProcess(program, parameters, TRUE, TRUE));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("elevation refused"), std::string::npos);
  const CString missing(platform::Utf8ToUtf16((dir_ / "missing.exe").string()).c_str());
  EXPECT_FALSE(DuiSystem::RunProcess(missing, parameters, FALSE, TRUE));
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  EXPECT_FALSE(DuiSystem::OpenLink(CString(u"ftp://example.com/x")));
}

}  // namespace
