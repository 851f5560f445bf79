// The platform connection manager on a clock that runs at 60: its
// heartbeat (an Asio timer on its io thread) keeps its count and period over
// a simulated minute as the peer, on the same clock, records them, and its
// wait before the next server lasts its simulated second.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "platform/base/clock.h"
#include "platform/testing/scheduled_clock.h"
#include "tests/net/tcp_manager_test_support.h"
#include "tools/test_peers/frame_peer.h"

namespace {

using namespace tcptest;

constexpr int kRate = 60;
constexpr const char* kClock = "rate=60";
constexpr std::int64_t kHeartbeatPeriodMs = 10000;
// The heartbeat's timer is armed again when it fires, so a beat whose thread
// was held up moves the ones after it, and the peer records each beat when
// its own thread gets to it. On a loaded machine either thread is held up for
// up to a tenth of a real second, six simulated seconds at this rate: each
// gap lies within that of the period. The period itself is judged by the
// middle of the gaps, where a period a tenth longer or shorter is the fault
// to catch.
constexpr std::int64_t kHeldUpRealMs = 100;
constexpr std::int64_t kGapToleranceMs = kRate * kHeldUpRealMs;
constexpr std::int64_t kMiddleGapToleranceMs = kHeartbeatPeriodMs / 10;

std::int64_t ProgramCalendarMs() {
  const timespec now = platform::CalendarNow();
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

peers::PlatformPeer::Options OnTheProgramClock() {
  peers::PlatformPeer::Options options;
  options.clock = ProgramCalendarMs;
  return options;
}

TEST(FastClockHeartbeat, EveryTenSimulatedSecondsOverASimulatedMinute) {
  peers::PlatformPeer peer(OnTheProgramClock());
  ASSERT_TRUE(peer.ok());
  CVRFTcpManager manager(Config({peer.Port()}));
  const std::int64_t start = ProgramCalendarMs();
  const auto realStart = std::chrono::steady_clock::now();
  manager.Start();
  ASSERT_TRUE(peer.WaitUntil([&] { return ProgramCalendarMs() >= start + 60000; }, 20000));
  manager.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(10));

  std::vector<std::int64_t> beats;
  for (const peers::PeerRecord& r : peer.Requests(2))
    if (r.receivedMs <= start + 60000) beats.push_back(r.receivedMs);
  // Six at most; the sixth may fall just past the minute when it is late.
  // The heartbeat's timer runs from the start, and the beats due before the
  // connection and its TLS handshake were done are not sent: these take real
  // time, sixty times as long on this clock (half a second, thirty simulated
  // seconds, in a sanitizer build on a loaded machine), so fewer may come.
  ASSERT_GE(beats.size(), 3u);
  EXPECT_LE(beats.size(), 6u);
  EXPECT_GE(beats.front(), start + kHeartbeatPeriodMs);
  EXPECT_NEAR(platform::testing::MiddleGap(beats), kHeartbeatPeriodMs, kMiddleGapToleranceMs);
  for (std::size_t i = 1; i < beats.size(); ++i)
    EXPECT_NEAR(beats[i] - beats[i - 1], kHeartbeatPeriodMs, kGapToleranceMs) << "heartbeat " << i;
}

TEST(FastClockHeartbeat, TheWaitBeforeTheNextServerIsASimulatedSecond) {
  peers::PlatformPeer peer(OnTheProgramClock());
  ASSERT_TRUE(peer.ok());
  // The first server refuses; the manager waits a second and tries the next.
  CVRFTcpManager manager(Config({peers::ClosedPort(), peer.Port()}));
  const std::int64_t start = ProgramCalendarMs();
  manager.Start();
  ASSERT_TRUE(peer.WaitUntil([&] { return !peer.Records().empty(); }, 20000));
  manager.Stop();
  const std::int64_t keyStep = peer.Records().front().receivedMs;
  EXPECT_GE(keyStep, start + 1000);
  // A wait of a real second would read as a simulated minute. Besides the
  // wait, the refusal and the next server's TLS handshake take real time,
  // sixty times as long on this clock: about 1 s at ease, 5 s in a sanitizer
  // build on a loaded machine.
  EXPECT_LT(keyStep, start + 20000);
}

}  // namespace

int main(int argc, char** argv) {
  platform::testing::RunOnClock(argv, kClock);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
