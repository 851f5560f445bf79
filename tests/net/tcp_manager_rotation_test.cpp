// Server rotation, the waits between attempts, the no-retry hold and its
// release, against refusing, silent and healthy listeners.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "net/base_socket.h"
#include "net/frame_codec.h"
#include "tests/net/support/net_test_support.h"
#include "tests/net/tcp_manager_test_support.h"
#include "tools/test_peers/drip_proxy.h"
#include "tools/test_peers/frame_peer.h"

using namespace tcptest;
using peers::PeerAction;

namespace {

struct BackoffRow {
  const char* name;
  int servers;                       // refusing servers in the list
  std::vector<int> beforeHold;       // waits until the hold begins
  std::vector<int> afterRelease;     // the next waits once released
};

class BackoffTable : public ::testing::TestWithParam<BackoffRow> {};

TEST_P(BackoffTable, WaitsPassesAndHold) {
  const BackoffRow& row = GetParam();
  std::vector<int> ports;
  for (int i = 0; i < row.servers; ++i) ports.push_back(peers::ClosedPort());
  Waits waits(static_cast<int>(row.beforeHold.size()));
  CVRFTcpManager manager(Config(ports));
  manager.SetTiming(Timing(waits));
  manager.Start();

  ASSERT_TRUE(WaitFor([&] { return manager.IsNoRetryActive(); }));
  EXPECT_EQ(waits.Seen(), row.beforeHold);
  EXPECT_EQ(manager.GetPassCount(), manager.GetRetryLimit());

  // During the hold every request is refused at once.
  SVRFTCPReplyInfo reply;
  EXPECT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{\"a\":1}"), reply));
  EXPECT_EQ(reply.code, kTcpNoRetry);

  const std::size_t total = row.beforeHold.size() + row.afterRelease.size();
  waits.Allow(static_cast<int>(total));
  manager.ReleaseNoRetry();
  ASSERT_TRUE(waits.WaitForCount(total + 1));
  std::vector<int> seen = waits.Seen();
  seen.resize(total);
  std::vector<int> expected = row.beforeHold;
  expected.insert(expected.end(), row.afterRelease.begin(), row.afterRelease.end());
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(manager.IsNoRetryActive());
  manager.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Rotation, BackoffTable,
    ::testing::Values(BackoffRow{"empty_list", 0, {}, {9, 9, 9}},
                      BackoffRow{"one_server", 1, {3, 6}, {9, 12, 15}},
                      BackoffRow{"two_servers", 2, {1, 3, 1, 6, 1}, {9, 1, 12, 1, 15}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Backoff, WaitIsCappedAtThreeMinutes) {
  Waits waits(0);
  CVRFTcpManager manager(Config({peers::ClosedPort()}));
  manager.SetTiming(Timing(waits));
  manager.ReleaseNoRetry();  // before the third pass: no hold at all
  waits.Allow(70);
  manager.Start();
  ASSERT_TRUE(waits.WaitForCount(71));
  const std::vector<int> seen = waits.Seen();
  for (std::size_t i = 0; i < 70; ++i)
    EXPECT_EQ(seen[i], std::min(3 * static_cast<int>(i + 1), 180)) << "attempt " << i + 1;
  EXPECT_FALSE(manager.IsNoRetryActive());
  manager.Stop();
}

TEST(Rotation, RefusingAndSilentServersAreSkippedForTheHealthyOne) {
  peers::StalledListener stalled;
  ASSERT_TRUE(stalled.ok());
  peers::PlatformPeer healthy({});
  ASSERT_TRUE(healthy.ok());
  net::SetConnectTimeoutForTests(200);
  Waits waits;
  CVRFTcpManager manager(Config({peers::ClosedPort(), stalled.Port(), healthy.Port()}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  EXPECT_EQ(waits.Seen(), (std::vector<int>{1, 1}));
  const SVRFServerEntry current = manager.GetCurrentServer();
  EXPECT_EQ(current.port, healthy.Port());
  EXPECT_EQ(current.sl, 3);
  EXPECT_EQ(current.host, CString(u"127.0.0.1"));
  EXPECT_EQ(manager.GetServerCount(), 3u);

  SVRFTCPReplyInfo reply;
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{\"q\":1}"), reply));
  EXPECT_EQ(reply.code, kTcpReplyOk);
  manager.Stop();
  net::SetConnectTimeoutForTests(0);
}

TEST(Rotation, RequestQueuedDuringAWaitIsAnsweredWithConnectError) {
  Waits waits(1);
  CVRFTcpManager manager(Config({peers::ClosedPort(), peers::ClosedPort()}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  ASSERT_TRUE(waits.WaitForCount(2));  // blocked in the second wait

  SVRFTCPReplyInfo reply;
  auto answer = std::async(std::launch::async, [&] {
    return TCPRequestAndWait(&manager, Request(500, 1, u"{}"), reply);
  });
  ASSERT_TRUE(WaitFor([&] { return manager.WaitingReplyCount() == 1; }));
  waits.Allow(3);  // the next attempt fails as well
  EXPECT_TRUE(answer.get());
  EXPECT_EQ(reply.code, kTcpConnectError);
  EXPECT_EQ(manager.WaitingReplyCount(), 0u);
  manager.Stop();
}

TEST(Rotation, HoldEndsOnlyThroughReleaseAndStaysReleased) {
  Waits waits(0);
  CKESTOTcpManager manager(Config({}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsNoRetryActive(); }));
  // Not connected: no heartbeat is posted, and the hold goes on.
  EXPECT_FALSE(manager.SendHeartbeat());
  EXPECT_TRUE(manager.IsNoRetryActive());
  manager.ReleaseNoRetry();
  ASSERT_TRUE(waits.WaitForCount(1));
  EXPECT_FALSE(manager.IsNoRetryActive());
  EXPECT_TRUE(manager.IsNoRetryReleased());
  waits.Allow(5);
  ASSERT_TRUE(waits.WaitForCount(6));
  EXPECT_FALSE(manager.IsNoRetryActive());
  manager.Stop();
}

// A server that drips its reply a byte at a time, each byte far within the
// read time-out, holds the connection no longer than the frame deadline:
// the caller hears of the failure, the connection is closed, and the next
// server of the list takes the requests that follow.
struct DripRow {
  const char* name;
  bool tls;
  bool dripKey;  // the key step's reply drips, not the request's
};

class DripTable : public ::testing::TestWithParam<DripRow> {};

TEST_P(DripTable, ADrippingServerIsLeftForTheNextOne) {
  const DripRow& row = GetParam();
  nettest::TrustedFolder folder;
  ASSERT_TRUE(folder.ok());
  peers::PlatformPeer::Options options;
  options.tls = row.tls;
  options.certFile = folder.Certs().valid.cert;
  options.keyFile = folder.Certs().valid.key;
  peers::PlatformPeer dripping(options);
  peers::PlatformPeer healthy(options);
  ASSERT_TRUE(dripping.ok() && healthy.ok());
  // About 700 bytes at 5 ms each: seconds for the whole reply.
  const std::string padded = "{\"code\":\"00000\",\"pad\":\"" + std::string(640, 'x') + "\"}";
  if (row.dripKey) {
    dripping.SetKeyActions({PeerAction::Drip(padded, 5)});
  } else {
    dripping.On(500, 1, {PeerAction::Drip(padded, 5)});
  }
  Waits waits;
  CVRFTcpManager manager(Config({dripping.Port(), healthy.Port()}, row.tls,
                                row.tls ? u"localhost" : u"127.0.0.1"));
  SVRFManagerTiming timing = Timing(waits);
  timing.frameDeadline = std::chrono::milliseconds(300);
  manager.SetTiming(timing);
  manager.Start();

  SVRFTCPReplyInfo reply;
  if (!row.dripKey) {
    ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
    ASSERT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{\"n\":1}"), reply));
    EXPECT_EQ(reply.code, net::kFrameReceiveFailed);
    EXPECT_TRUE(reply.text.IsEmpty());
  }
  ASSERT_TRUE(dripping.WaitUntil([&] { return dripping.ClosedConnections() == 1; }));
  ASSERT_TRUE(WaitFor([&] {
    return manager.IsConnected() && manager.GetCurrentServer().port == healthy.Port();
  }));
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{\"n\":2}"), reply));
  EXPECT_EQ(reply.code, kTcpReplyOk);
  EXPECT_EQ(healthy.Requests(500).size(), 1u);
  EXPECT_EQ(dripping.Requests(500).size(), row.dripKey ? 0u : 1u);
  EXPECT_EQ(dripping.Connections(), 1);
  EXPECT_EQ(waits.Seen(), (std::vector<int>{1}));
  manager.Stop();
}

INSTANTIATE_TEST_SUITE_P(Rotation, DripTable,
                         ::testing::Values(DripRow{"reply_plain", false, false},
                                           DripRow{"reply_tls", true, false},
                                           DripRow{"key_step_plain", false, true},
                                           DripRow{"key_step_tls", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A TLS server whose handshake arrives a byte at a time, each byte far
// within the read time-out, holds the attempt no longer than the connect
// deadline; the next server of the list then takes the request.
TEST(Rotation, ADrippedHandshakeIsLeftForTheNextServer) {
  nettest::TrustedFolder folder;
  ASSERT_TRUE(folder.ok());
  const peers::PlatformPeer::Options options = TlsPeerOptions(folder.Certs().valid);
  peers::PlatformPeer behind(options);
  peers::PlatformPeer healthy(options);
  ASSERT_TRUE(behind.ok() && healthy.ok());
  // Some kilobyte of server handshake at 20 ms a byte: tens of seconds.
  peers::DripProxy dripping(behind.Port(), 20);
  ASSERT_TRUE(dripping.ok());
  const std::size_t logStart = LogFile::Get().Text().size();
  Waits waits;
  CVRFTcpManager manager(Config({dripping.Port(), healthy.Port()}, true, u"localhost"));
  SVRFManagerTiming timing = Timing(waits);
  timing.connectDeadline = std::chrono::milliseconds(300);
  manager.SetTiming(timing);
  manager.Start();

  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }, 10000));
  EXPECT_EQ(manager.GetCurrentServer().port, healthy.Port());
  SVRFTCPReplyInfo reply;
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{\"n\":1}"), reply));
  EXPECT_EQ(reply.code, kTcpReplyOk);
  EXPECT_EQ(healthy.Requests(500).size(), 1u);
  EXPECT_EQ(dripping.Connections(), 1);
  EXPECT_GT(dripping.BytesDripped(), 0u) << "the handshake had begun";
  EXPECT_TRUE(behind.Records().empty()) << "no key step through the drip";
  EXPECT_EQ(waits.Seen(), (std::vector<int>{1}));
  manager.Stop();
  EXPECT_NE(LogFile::Get().Text().substr(logStart).find("Connect failed.(last error:10060)"),
            std::string::npos);
}

// The release lands while the hold is busy with other messages, so that the
// hold may end on its own at the same moment. Whatever the order, nothing
// the release left behind may end the connection that follows the hold.
TEST(Rotation, ReleaseLeavesNothingThatEndsTheNextConnection) {
  for (int round = 0; round < 50; ++round) {
    peers::PlatformPeer peer({});
    ASSERT_TRUE(peer.ok());
    // Three failed key steps make three passes; the fourth gets through.
    peer.SetKeyActions({PeerAction::Close(), PeerAction::Close(), PeerAction::Close(),
                        PeerAction::Reply("{\"code\":\"00000\"}", 0)});
    Waits waits;
    CVRFTcpManager manager(Config({peer.Port()}));
    manager.SetTiming(Timing(waits));
    manager.Start();
    ASSERT_TRUE(WaitFor([&] { return manager.IsNoRetryActive(); }));
    std::atomic<bool> busy{true};
    std::thread chatter([&] {
      // Heartbeat-like messages: the hold drops them, a connection sends them.
      SVRFTCPRequestInfo message = Request(2, 1, u"{}");
      message.type = kTcpMessageNoReply;
      while (busy.load()) manager.PostMessage(message);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    manager.ReleaseNoRetry();
    busy = false;
    chatter.join();
    ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); })) << "round " << round;
    SVRFTCPReplyInfo reply;
    ASSERT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{}"), reply));
    EXPECT_EQ(reply.code, kTcpReplyOk) << "round " << round;
    EXPECT_EQ(peer.Connections(), 4) << "round " << round;
    EXPECT_EQ(waits.Seen(), (std::vector<int>{3, 6, 9})) << "round " << round;
    manager.Stop();
    if (HasFailure()) break;
  }
}

}  // namespace
