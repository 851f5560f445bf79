// An X server that stops answering after the program connected (stopped
// with SIGSTOP: it takes the connection and the requests and answers none).
// While the program starts, the back end gives the display its deadline
// and then fails, naming the display, so that the start ends saying why
// instead of waiting in Xlib without a word. Once the start is over, the
// back end waits for the display as any X client does: the server that
// goes on again (SIGCONT) finds the program serving. Each case runs the back
// end in a second process, on an X server of its own, with a short
// deadline.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/xvfb.h"
#include "tests/platform/support/child_process.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The deadline the child gives its display.
constexpr milliseconds kLimit{500};
// How long the back end takes at most to find a stopped display: the
// watch asks once a second, and waits kLimit for the answer; the rest is
// room for a loaded machine.
constexpr milliseconds kFoundWithin{15000};
// Three of the watch's rounds: a watch that still ran would have told the
// stopped display by then.
constexpr milliseconds kWouldHaveFound{3 * (1000 + kLimit.count())};

struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string text;
};

// Starts the child on `display`, and awaits its "serving" line.
bool StartChild(const std::string& display, bool started, Child& child) {
  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("PLATFORM_BACKEND", "sdl", 1);
  std::vector<std::string> args{std::to_string(kLimit.count())};
  if (started) args.push_back("started");
  return platform::testing::SpawnWithPipedOutput("platform_child_display_stop", args, child.pid, child.out) &&
         platform::testing::ReadChildUntil(child.out, child.text, "serving", seconds(30));
}

// What the child says when its back end fails for the stopped `display`.
std::string StoppedLine(const std::string& display) {
  return "lost the display \"" + display +
         "\" stopped answering: its X server has not answered for 500 ms while the program started";
}

// The child's exit code once it has ended, -1 when it ended otherwise.
int EndOf(Child& child) {
  int status = 0;
  if (::waitpid(child.pid, &status, 0) != child.pid) return -1;
  ::close(child.out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each case on an X server of its own.
class DisplayStop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::testing::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
    server_.emplace();
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
  }
  std::optional<platform::testing::PrivateXvfb> server_;
};

TEST_F(DisplayStop, AServerStoppedWhileTheProgramStartsFailsTheBackEndNamingTheDisplay) {
  platform::testing::PrivateXvfb& server = *server_;
  Child child;
  ASSERT_TRUE(StartChild(server.display(), false, child)) << child.text;
  server.Signal(SIGSTOP);
  const bool told =
      platform::testing::ReadChildUntil(child.out, child.text, StoppedLine(server.display()), kFoundWithin);
  if (!told) ::kill(child.pid, SIGKILL);
  server.Signal(SIGCONT);
  EXPECT_TRUE(told) << child.text;
  platform::testing::ReadChildToEnd(child.out, child.text, seconds(10));
  EXPECT_EQ(EndOf(child), told ? 3 : -1) << child.text;
}

// Asked between two of the watch's round trips, a display stopped since
// the last one does not answer: a hand-over that came then was taken by a
// program that could bring nothing to the front.
TEST_F(DisplayStop, AServerStoppedBetweenTheWatchsRoundTripsDoesNotAnswer) {
  platform::testing::PrivateXvfb& server = *server_;
  Child child;
  ASSERT_TRUE(StartChild(server.display(), false, child)) << child.text;
  server.Signal(SIGSTOP);
  ::kill(child.pid, SIGUSR2);
  // The answer comes before the watch's own deadline ends the child.
  const bool silent = platform::testing::ReadChildUntil(child.out, child.text, "answers 0", kFoundWithin);
  server.Signal(SIGCONT);
  EXPECT_TRUE(silent) << child.text;
  ::kill(child.pid, SIGKILL);
  EndOf(child);
}

// Once the start is over, the back end also tells whether its display
// answers: not while it is stopped, again once it goes on.
TEST_F(DisplayStop, AServerStoppedAfterTheStartIsWaitedForAndFoundAgain) {
  platform::testing::PrivateXvfb& server = *server_;
  Child child;
  ASSERT_TRUE(StartChild(server.display(), true, child)) << child.text;
  ::kill(child.pid, SIGUSR2);
  EXPECT_TRUE(platform::testing::ReadChildUntil(child.out, child.text, "answers 1", seconds(30))) << child.text;
  server.Signal(SIGSTOP);
  // Nothing is told within the time a start would have been told in: the
  // line the other case awaits does not come.
  const bool told =
      platform::testing::ReadChildUntil(child.out, child.text, StoppedLine(server.display()), kWouldHaveFound);
  ::kill(child.pid, SIGUSR2);
  const bool silent = platform::testing::ReadChildUntil(child.out, child.text, "answers 0", seconds(30));
  server.Signal(SIGCONT);
  EXPECT_FALSE(told) << child.text;
  EXPECT_TRUE(silent) << child.text;
  // Going on, the program shows what it drew meanwhile.
  ::kill(child.pid, SIGUSR1);
  EXPECT_TRUE(platform::testing::ReadChildUntil(child.out, child.text, "flushed 1", seconds(30))) << child.text;
  ::kill(child.pid, SIGKILL);
  EndOf(child);
}

}  // namespace
