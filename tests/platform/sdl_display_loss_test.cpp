// An X server that ends under a running SDL back end (a desktop that ends,
// an ssh -X that drops): the thread that finds the connection broken tells
// the program, through the back end's failure, that the display went away,
// and the program ends itself; Xlib's own end of the process (exit(), whose
// clean-up frees what the program's other threads still use) never comes.
// Run in a second process with an X server of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/testing/xvfb.h"
#include "tests/platform/support/child_process.h"

namespace {

TEST(DisplayLoss, AServerThatEndsIsTheBackEndsFailureNotXlibsExit) {
  if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  platform::testing::PrivateXvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const std::string display = server.display();

  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("PLATFORM_BACKEND", "sdl", 1);
  pid_t pid = -1;
  int out = -1;
  const bool started = platform::testing::SpawnWithPipedOutput("platform_child_display_loss", {}, pid, out);
  std::string text;
  const bool serving = started && platform::testing::ReadChildUntil(out, text, "serving", std::chrono::seconds(30));
  server.Signal(SIGKILL);
  ASSERT_TRUE(serving) << text;
  platform::testing::ReadChildToEnd(out, text, std::chrono::seconds(40));
  ::close(out);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(text, "serving\nlost the display \"" + display + "\" went away: its X server closed the connection\n");
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
