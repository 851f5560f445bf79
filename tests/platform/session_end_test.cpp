// The desktop session's end from SIGTERM, SIGHUP and SIGINT, each case in a
// second process of its own (the signals' handling is the process's): the
// windows are asked and told, in the window system's order and with its
// flags, and the process ends by its own steps; signals sent together are
// one request; a second request, the bound passing or no window to tell
// end it at once through the program's forced end.
#include "platform/user/session_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/platform/support/child_process.h"

namespace {

using std::chrono::steady_clock;

// One signal, and the line of the child's to await before the next.
struct Sent {
  int signal;
  const char* thenAwait = nullptr;
};

struct EndCase {
  const char* name;
  const char* window;  // what the child's window does (children/session_end.cpp)
  int bound;           // ms
  int together;        // ms within which signals are one request
  std::vector<Sent> signals;
  std::string output;  // after "ready"
  int exitCode;
};

class SessionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SessionEnd, TheWindowsAreToldAndWhatCannotWaitEndsAtOnce) {
  const EndCase& c = GetParam();
  pid_t pid = -1;
  int out = -1;
  ASSERT_TRUE(platform::testing::SpawnWithPipedOutput(
      "platform_child_session_end", {c.window, std::to_string(c.bound), std::to_string(c.together)}, pid, out));
  std::string text;
  ASSERT_TRUE(platform::testing::ReadChildUntil(out, text, "ready", std::chrono::seconds(30))) << text;
  const auto sent = steady_clock::now();
  for (const Sent& signal : c.signals) {
    ::kill(pid, signal.signal);
    if (signal.thenAwait) {
      ASSERT_TRUE(platform::testing::ReadChildUntil(out, text, signal.thenAwait, std::chrono::seconds(30))) << text;
    }
  }
  platform::testing::ReadChildToEnd(out, text, std::chrono::seconds(30));
  ::close(out);
  int status = 0;
  // Every case ends well within the read's 30 seconds; the rest is for a
  // child that has closed its output and not ended.
  ASSERT_TRUE(platform::testing::WaitForChild(pid, status, std::chrono::seconds(10)))
      << "the child did not end; it said:\n"
      << text;
  const auto took = steady_clock::now() - sent;
  EXPECT_EQ(text, "ready\n" + c.output);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
  // A bound that passes ends the process then, not at once.
  if (std::string(c.name) == "bound_passes") {
    EXPECT_GE(took, std::chrono::milliseconds(c.bound));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionEnd,
    ::testing::Values(
        EndCase{"sigterm", "ends", 30000, 1000, {{SIGTERM}},
                "begun SIGTERM\nquery 40000000\nend 1 40000000\nfinished\n", 0},
        EndCase{"sighup_is_a_logoff", "ends", 30000, 1000, {{SIGHUP}},
                "begun SIGHUP\nquery c0000000\nend 1 c0000000\nfinished\n", 0},
        EndCase{"sigint_is_the_terminals_logoff", "ends", 30000, 1000, {{SIGINT}},
                "begun SIGINT\nquery c0000000\nend 1 c0000000\nfinished\n", 0},
        EndCase{"bound_passes", "stays", 400, 1000, {{SIGTERM}},
                "begun SIGTERM\nquery 40000000\nend 1 40000000\n"
                "forced the session's end (SIGTERM) did not end the program within 0.4 s\n",
                7},
        // A second signal that comes with the first (here once the windows
        // heard of it, as a logout's SIGHUP after its SIGTERM may) asks
        // nothing more: the session's end goes on to its bound.
        EndCase{"signals_together_are_one_request", "stays", 3000, 30000, {{SIGTERM, "end 1 40000000"}, {SIGHUP}},
                "begun SIGTERM\nquery 40000000\nend 1 40000000\n"
                "forced the session's end (SIGTERM) did not end the program within 3 s\n",
                7},
        EndCase{"second_request", "stays", 30000, 0, {{SIGTERM, "end 1 40000000"}, {SIGHUP}},
                "begun SIGTERM\nquery 40000000\nend 1 40000000\nforced a second SIGHUP came while the session ended\n",
                7},
        EndCase{"no_window", "none", 30000, 1000, {{SIGTERM}},
                "begun SIGTERM\nforced SIGTERM came, and no window of the program answered\n", 7}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
