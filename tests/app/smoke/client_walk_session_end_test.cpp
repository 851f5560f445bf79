// The desktop's and the terminal's ends of a session, as their senders
// deliver them to a signed-in client: several signals at once (coreutils
// `timeout` signals the program and then its process group; a logout
// sends SIGTERM and then SIGHUP) are one request, and Ctrl+C in the
// terminal that started the client (SIGINT) is the terminal's end of the
// session. Each time the client ends through its finishing step, with 0:
// its usage report reaches the peer, its telemetry session ends there, and
// the usage period is closed. Screens go to the build folder's
// "client_walk".
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/smoke/local_run.h"
#include "tests/app/smoke/walk_fixture.h"

namespace {

using std::chrono::seconds;

// A sign-in opens a usage period except from 13:31 to 14:59: the client and
// the peer run on a clock that starts in the morning, at the real rate.
const std::vector<std::string> kMorningClock = {"PLATFORM_CLOCK=start=2024-06-03T10:00"};

struct Delivery {
  const char* name;
  // Sent one after the other: to the client (false) or to its process
  // group (true).
  std::vector<std::pair<int, bool>> signals;
  // The signals after the first wait until the client has taken the first
  // (the kernel handed it to its handler): a later one then reaches the
  // client as a signal of its own, which must count as the same request.
  // Otherwise they are sent right after each other, and the kernel may
  // merge them into one pending signal before the client runs.
  bool laterOnesAfterTheFirstIsTaken = false;
};

// Whether `signal` waits for `pid` to take it: pending for the process or
// for one of its threads (the status file lists the process's and the
// main thread's pending signals as bit masks).
bool SignalPending(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const unsigned long long bit = 1ULL << (signal - 1);
  while (std::getline(status, line)) {
    if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
    if (std::stoull(line.substr(line.find(':') + 1), nullptr, 16) & bit) return true;
  }
  return false;
}

// Names the case in the test list by its name, not its bytes.
void PrintTo(const Delivery& delivery, std::ostream* out) { *out << delivery.name; }

class ClientWalkSessionEnd : public smoke::ClientWalk, public ::testing::WithParamInterface<Delivery> {};

TEST_P(ClientWalkSessionEnd, TheClientEndsThroughItsFinishingStep) {
  const Delivery& delivery = GetParam();
  smoke::WalkSetup setup;
  setup.environment = kMorningClock;
  if (!StartWalk(std::string("tq_smoke_session_end_") + delivery.name, setup)) return;
  SignInToMain(std::string("session_end_") + delivery.name);
  ASSERT_NO_FATAL_FAILURE(AwaitSessionOpened());
  const long reportsBefore = UsageReports();
  int first = 0;  // the first signal sent
  for (const auto& [signal, toGroup] : delivery.signals) {
    if (first && delivery.laterOnesAfterTheFirstIsTaken) {
      // Looked at every millisecond: the second must follow the first as
      // closely as its sender would send it.
      const auto end = std::chrono::steady_clock::now() + seconds(10);
      while (SignalPending(Client().pid(), first) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_FALSE(SignalPending(Client().pid(), first)) << "the client did not take the first signal";
    }
    if (!first) first = signal;
    if (toGroup) {
      Client().SignalGroup(signal);
    } else {
      Client().Signal(signal);
    }
  }
  // The bound of the session's end is ten seconds; the rest is for a
  // loaded machine.
  const int code = Client().WaitExit(seconds(30));
  EXPECT_EQ(code, 0) << (code == 1 ? "the client ended at once, without its finishing step\n" : "")
                     << Run().ClientLog();
  EXPECT_TRUE(smoke::WaitFor([&] { return UsageReports() > reportsBefore; }, seconds(10)))
      << "no usage report came\n"
      << Run().PeerLog();
  const auto sessionEnds = [&] {
    const std::vector<std::string> telemetry = Run().Telemetry();
    return std::count(telemetry.begin(), telemetry.end(), "session_e");
  };
  EXPECT_TRUE(smoke::WaitFor([&] { return sessionEnds() > 0; }, seconds(10))) << Run().PeerLog();
  EXPECT_EQ(sessionEnds(), 1) << Run().PeerLog();
  const auto notes = smoke::ReadUseTimeNotes(Run().Program());
  ASSERT_TRUE(notes.has_value());
  EXPECT_EQ(notes->loginTime, "") << "the period was not reported and closed";
}

INSTANTIATE_TEST_SUITE_P(Senders, ClientWalkSessionEnd,
                         ::testing::Values(Delivery{"timeout", {{SIGTERM, false}, {SIGTERM, true}}, true},
                                           Delivery{"logout", {{SIGTERM, false}, {SIGHUP, false}}},
                                           Delivery{"ctrl_c", {{SIGINT, true}}}),
                         [](const ::testing::TestParamInfo<Delivery>& info) { return std::string(info.param.name); });

}  // namespace
