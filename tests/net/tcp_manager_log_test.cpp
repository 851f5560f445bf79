// The connection manager's named log lines, each from the situation that
// writes it, read back from the application log: the text, the letter and
// the order. Out of memory is made for real: this program's nothrow
// allocation can be told to fail.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <string>
#include <vector>

#include "tests/net/support/net_test_support.h"
#include "tests/net/tcp_manager_test_support.h"
#include "tools/test_peers/frame_peer.h"

using namespace tcptest;
using peers::PeerAction;

namespace {
// Nothrow allocations still to fail; only the manager's connection objects
// are made with a nothrow new on the path the tests drive.
std::atomic<int> g_failingNothrowAllocations{0};
}  // namespace

// Replaces the nothrow form of operator new for the whole program, not just this file. While the
// counter is positive it returns null, which a nothrow caller has to check for. Otherwise it takes
// the memory from the ordinary operator new, so ordinary delete can free it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // The load keeps the counter from falling on every normal allocation. fetch_sub returns the old
  // value, so when two threads both see 1, the one that gets 1 fails and the one that gets 0
  // allocates normally.
  if (g_failingNothrowAllocations.load() > 0 && g_failingNothrowAllocations.fetch_sub(1) > 0)
    return nullptr;
  // The ordinary operator new reports failure by throwing. This function is noexcept, so an
  // exception that got out would end the program instead of giving null.
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

// Replaces each occurrence in place. The search goes on one character after the start of the
// inserted text, so the new text must not contain the old one again; a port number never contains
// "{port}".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
    text.replace(at, from.size(), to);
  return text;
}

// Connects to a healthy peer, sends one request, stops.
int Traffic() {
  peers::PlatformPeer peer({});
  peer.On(500, 1, {PeerAction::Reply("{\"code\":\"00000\"}")});
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  SVRFTCPReplyInfo reply;
  // The request waits for the connection, so the api 1 exchange is in the log before the api 500
  // lines that the row expects after it.
  EXPECT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  EXPECT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{\"q\":1}"), reply));
  // The caller reads the log as soon as this function returns, so the manager is stopped first and
  // its Disconnect line is already written.
  manager.Stop();
  return peer.Port();
}

int Refused() {
  const int port = peers::ClosedPort();
  Waits waits(0);
  CVRFTcpManager manager(Config({port}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  // Waits(0) lets no wait pass, so the manager blocks in its first one. Reaching it means that
  // exactly one attempt has failed, and no second attempt adds lines to the log.
  EXPECT_TRUE(waits.WaitForCount(1));
  manager.Stop();
  return port;
}

int KeyRefused() {
  peers::PlatformPeer peer({});
  // The peer accepts the connection and answers the key step, but with a code other than 00000.
  // The exchange itself worked, which is why the row expects error code 0 in the "Get key failed"
  // line.
  peer.SetKeyActions({PeerAction::Reply("{\"code\":\"99999\"}", 0)});
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  EXPECT_TRUE(waits.WaitForCount(1));
  manager.Stop();
  return peer.Port();
}

int PeerClosesOnRequest() {
  peers::PlatformPeer peer({});
  peer.On(500, 1, {PeerAction::Close()});
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  EXPECT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  SVRFTCPReplyInfo reply;
  // True means only that an answer came back, not that the request succeeded; the failure is in
  // reply.code.
  EXPECT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{}"), reply));
  EXPECT_EQ(reply.code, kTcpReceiveFailed);
  manager.Stop();
  return peer.Port();
}

// A request queued during the wait after a failed attempt is answered when
// the next attempt fails as well.
int QueuedDuringAFailingAttempt() {
  const int port = peers::ClosedPort();
  // One wait may pass, so the first server fails, then the second, and the manager blocks in the
  // second wait. That is the window in which the request is queued.
  Waits waits(1);
  CVRFTcpManager manager(Config({port, port}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  EXPECT_TRUE(waits.WaitForCount(2));
  SVRFTCPReplyInfo reply;
  // The call blocks until it is answered, so it runs on its own thread while this one lets the
  // manager go on.
  auto answer = std::async(std::launch::async, [&] {
    return TCPRequestAndWait(&manager, Request(501, 3, u"{}"), reply);
  });
  // The next attempt may start only once the request is waiting for its reply; otherwise there
  // might be nothing for the failure to answer.
  EXPECT_TRUE(WaitFor([&] { return manager.WaitingReplyCount() == 1; }));
  waits.Allow(3);
  EXPECT_TRUE(answer.get());
  EXPECT_EQ(reply.code, kTcpConnectError);
  manager.Stop();
  return port;
}

int Held() {
  Waits waits(0);
  // With no servers in the list the hold begins without a single wait before it.
  CVRFTcpManager manager(Config({}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  EXPECT_TRUE(WaitFor([&] { return manager.IsNoRetryActive(); }));
  SVRFTCPReplyInfo reply;
  EXPECT_TRUE(TCPRequestAndWait(&manager, Request(502, 2, u"{}"), reply));
  EXPECT_EQ(reply.code, kTcpNoRetry);
  manager.ReleaseNoRetry();
  // The first wait comes only after the hold has ended, so the "No retry end" line is written
  // before Stop.
  EXPECT_TRUE(waits.WaitForCount(1));
  manager.Stop();
  return 0;
}

// The connection objects cannot be allocated once; the next attempt
// connects.
int OutOfMemory() {
  peers::PlatformPeer peer({});
  Waits waits;
  CVRFTcpManager manager(Config({peer.Port()}));
  manager.SetTiming(Timing(waits));
  // Set after the manager is built and just before Start, so that the failure hits the first
  // attempt and not the setup.
  g_failingNothrowAllocations = 1;
  manager.Start();
  EXPECT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  // Zero shows that the failure was really used up; without this check the test could pass without
  // ever running out of memory.
  EXPECT_EQ(g_failingNothrowAllocations.load(), 0);
  EXPECT_EQ(waits.Seen(), std::vector<int>{3});  // one pass over the one server
  // The failed attempt logs its connect line but never reaches the peer, so only the second
  // attempt counts here.
  EXPECT_EQ(peer.Connections(), 1);
  manager.Stop();
  return peer.Port();
}

// A CRL file that is named but cannot be read: no TLS socket can be made.
int UnreadableRevocationList() {
  nettest::TrustedFolder folder;
  EXPECT_TRUE(folder.ok());
  folder.SetTrust(folder.Certs().CaFile(), folder.Folder() + "/missing_crl.pem");
  Waits waits(0);
  // The port is closed, yet the row expects "Init tcpClient failed" and not "Connect failed": the
  // attempt ends before any connection is tried.
  CVRFTcpManager manager(Config({peers::ClosedPort()}, true));
  manager.SetTiming(Timing(waits));
  manager.Start();
  EXPECT_TRUE(waits.WaitForCount(1));
  manager.Stop();
  // No line of this row contains "{port}", so the value is not used.
  return 0;
}

struct LogRow {
  const char* name;
  int (*run)();  // the port it used, for "{port}"
  // In this order in what the situation logged; "{port}" is the port.
  std::vector<std::string> lines;
};

class NamedLines : public ::testing::TestWithParam<LogRow> {};

TEST_P(NamedLines, WrittenWithTheirLetterInOrder) {
  const LogRow& row = GetParam();
  // All rows write to the same application log, so only the text added after this point belongs to
  // the row.
  const std::size_t before = LogFile::Get().Text().size();
  const int port = row.run();
  const std::string log = LogFile::Get().Text().substr(before);
  std::size_t at = 0;
  for (const std::string& pattern : row.lines) {
    const std::string line = Replace(pattern, "{port}", std::to_string(port));
    const std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    // The next search starts behind this match, so other lines may lie between but order counts. A
    // line listed twice, like the connect line of out_of_memory, must be written twice.
    at = found + line.size();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Manager, NamedLines,
    ::testing::Values(
        LogRow{"traffic",
               &Traffic,
               {" = M = [VRFTcpManager]Conneect to IP:***.*.0.1 PORT:{port}\r\n",
                " = D = [VRFTcpManager]Send api:1 ver:2 data:{\"pid\":\"VRK\",",
                " = D = [VRFTcpManager]Receive api:1 ver:2 data:{\"code\":\"00000\"}\r\n",
                " = D = [VRFTcpManager]Send api:500 ver:1 data:{\"q\":1}\r\n",
                " = D = [VRFTcpManager]Receive api:500 ver:1 data:{\"code\":\"00000\"}\r\n",
                " = M = [VRFTcpManager]Disconnect.\r\n"}},
        LogRow{"refused",
               &Refused,
               {" = M = [VRFTcpManager]Conneect to IP:***.*.0.1 PORT:{port}\r\n",
                " = E = [VRFTcpManager]Connect failed.(last error:10061)\r\n",
                " = M = [VRFTcpManager]Disconnect.\r\n"}},
        LogRow{"key_refused",
               &KeyRefused,
               {" = E = [VRFTcpManager]Get key failed.(VRFTCP error code:0, last error:",
                " = M = [VRFTcpManager]Disconnect.\r\n"}},
        LogRow{"send_fails",
               &PeerClosesOnRequest,
               {" = E = [VRFTcpManager]Send message failed.(api:500, ver:1, VRFTCP error code:3, "
                "last error:",
                " = M = [VRFTcpManager]Disconnect.\r\n"}},
        LogRow{"connect_error_reply",
               &QueuedDuringAFailingAttempt,
               {" = E = [VRFTcpManager]Connect failed.(last error:10061)\r\n",
                " = M = [VRFTcpManager]Disconnect.\r\n",
                " = E = [VRFTcpManager]Reply to message with connect error. (api:501 ver:3)\r\n"}},
        LogRow{"hold",
               &Held,
               {" = M = [VRFTcpManager]Disconnect.\r\n",
                " = E = [VRFTcpManager]No retry start.\r\n",
                " = E = [VRFTcpManager]Reply to message with no retry error. (api:502 ver:2)\r\n",
                " = E = [VRFTcpManager]No retry end.\r\n"}},
        LogRow{"out_of_memory",
               &OutOfMemory,
               {" = M = [VRFTcpManager]Conneect to IP:***.*.0.1 PORT:{port}\r\n",
                " = E = [VRFTcpManager]Create tcpClient failed.\r\n",
                " = M = [VRFTcpManager]Disconnect.\r\n",
                " = M = [VRFTcpManager]Conneect to IP:***.*.0.1 PORT:{port}\r\n",
                " = D = [VRFTcpManager]Send api:1 ver:2 data:"}},
        LogRow{"socket_not_made",
               &UnreadableRevocationList,
               {" = E = [VRFTcpManager]Init tcpClient failed.(last error:",
                " = M = [VRFTcpManager]Disconnect.\r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
