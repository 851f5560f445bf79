// The sudden end of a run (the display gone, a forced session end) in a
// second process: it ends the process with exit code 1 within its own
// bound when why it ends cannot be written, the log's writer held by a disk
// that hangs or the terminal taking no output.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/platform/support/child_process.h"

namespace {

TEST(SuddenEnd, EndsAtOnceWhenWhyItEndsCannotBeWritten) {
  for (const char* mode : {"log", "terminal"}) {
    SCOPED_TRACE(mode);
    std::string folder = (std::filesystem::temp_directory_path() / "sudden_end_XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    pid_t pid = -1;
    int out = -1;
    ASSERT_TRUE(platform::testing::SpawnWithPipedOutput("app_child_sudden_end", {mode, folder}, pid, out));
    std::string said;
    EXPECT_TRUE(platform::testing::ReadChildUntil(out, said, "ending", std::chrono::seconds(30))) << said;
    int status = 0;
    // Its bound is a few seconds; the rest is for a loaded machine.
    const bool ended = platform::testing::WaitForChild(pid, status, std::chrono::seconds(30));
    ::close(out);
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(ended) << "the sudden end still had not ended the process 30 s after it began";
    if (!ended) continue;
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  }
}

}  // namespace
