// An X server that ends under a running SDL back end (a desktop that ends,
// an ssh -X that drops): the thread that finds the connection broken tells
// the program, through the back end's failure, that the display went away,
// and the program ends itself; Xlib's own end of the process (exit(), whose
// clean-up frees what the program's other threads still use) never comes.
// Run in a second process with an X server of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/testing/xvfb.h"
#include "tests/platform/support/child_process.h"

extern char** environ;

namespace {

TEST(DisplayLoss, AServerThatEndsIsTheBackEndsFailureNotXlibsExit) {
  if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  const std::string display = platform::testing::UnusedDisplayName();
  const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
  const char* serverArgs[] = {"Xvfb", display.c_str(), "-nolisten", "tcp", nullptr};
  pid_t server = -1;
  ASSERT_EQ(::posix_spawnp(&server, "Xvfb", nullptr, nullptr, const_cast<char**>(serverArgs), environ), 0);
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       ::access(socket.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (::access(socket.c_str(), F_OK) != 0) {
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    FAIL() << "Xvfb did not start";
  }

  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("PLATFORM_BACKEND", "sdl", 1);
  pid_t pid = -1;
  int out = -1;
  const bool started = platform::testing::SpawnWithPipedOutput("platform_child_display_loss", {}, pid, out);
  std::string text;
  const bool serving = started && platform::testing::ReadChildUntil(out, text, "serving", std::chrono::seconds(30));
  ::kill(server, SIGKILL);
  ::waitpid(server, nullptr, 0);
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
