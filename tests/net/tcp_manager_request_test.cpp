// Every outcome of a request against the scripted platform peer, garbage
// from the peer, late replies, and the sequence numbers around the wrap.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <future>

#include "tests/net/support/net_test_support.h"
#include "tests/net/tcp_manager_test_support.h"
#include "tools/test_peers/frame_codec_peer.h"
#include "tools/test_peers/frame_peer.h"

using namespace tcptest;
using peers::PeerAction;

namespace {

// Builds the 14 bytes before a reply's payload: 4 magic, 4 sequence, 1 reserved, 1 encoding and 4
// length. The length is whatever the caller claims and is not checked against the payload, so a
// row can announce 0xFFFFFFF0 bytes and send one.
std::string ReplyHeader(std::uint32_t length, const char* magic = "\x88\x02\x52\x52") {
  std::string h(magic, 4);
  h.append(4, '\0');   // sequence
  h.push_back('\0');   // reserved
  h.push_back('\x03');  // encoding
  // The length goes out in network byte order: 5 becomes 00 00 00 05.
  const std::uint32_t n = htonl(length);
  h.append(reinterpret_cast<const char*>(&n), 4);
  return h;
}

// One scripted peer behaviour and what the caller must get from it. The flags pick the timing:
// whether the request waits for the peer to hang up, and whether polling runs out at once.
struct OutcomeRow {
  const char* name;
  std::vector<PeerAction> keyActions;  // empty: the default key answer
  PeerAction action;                   // the answer to api 500
  CString body;
  bool waitForPeerClose;  // the peer drops the connection before the request
  bool fastPolls;         // TCPRequestAndWait's polls do not wait
  // True for every answer, failures included; false only when no answer came before the polls ran
  // out.
  bool returns;
  int code;
};

// The key step succeeds, so the manager counts as connected, and then the peer drops the
// connection. The next request finds it dead when sending.
PeerAction ResetAfterKey() {
  PeerAction a = PeerAction::Reply("{\"code\":\"00000\"}", 0);
  a.resetAfter = true;
  return a;
}

// Makes the peer write its reply in pieces of the given sizes, so the reader has to put a frame
// together from several reads.
PeerAction Split(PeerAction a, std::vector<std::size_t> pieces) {
  a.pieces = std::move(pieces);
  return a;
}

class Outcomes : public ::testing::TestWithParam<OutcomeRow> {};

TEST_P(Outcomes, CodeSeenByTheCaller) {
  const OutcomeRow& row = GetParam();
  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  if (!row.keyActions.empty()) peer.SetKeyActions(row.keyActions);
  peer.On(500, 1, {row.action});
  // After a row that breaks the connection the manager stays in its first wait, so no reconnect
  // can change the outcome.
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}));
  SVRFManagerTiming timing = Timing(waits);
  // A poll that returns at once uses up all the polls immediately, so the silent peer's row
  // doesn't take the full real waiting time.
  if (row.fastPolls) timing.replyPoll = [] {};
  manager.SetTiming(timing);
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  if (row.waitForPeerClose) {
    // Without this the request could be sent before the peer has closed, and fail while receiving
    // (3) instead of while sending (2).
    ASSERT_TRUE(peer.WaitUntil([&] { return peer.ClosedConnections() == 1; }));
  }
  SVRFTCPReplyInfo reply;
  // A value no row expects, so a call that leaves the code untouched is noticed.
  reply.code = 12345;
  const bool returned = TCPRequestAndWait(&manager, Request(500, 1, row.body), reply);
  EXPECT_EQ(returned, row.returns);
  EXPECT_EQ(reply.code, row.code);
  // Only a successful reply carries text. Every other outcome must leave it empty, even where the
  // peer sent some bytes.
  const CString expected = row.code == kTcpReplyOk ? CString(u"{\"code\":\"00000\",\"v\":\"\u4e2d\"}")
                                                   : CString();
  EXPECT_EQ(reply.text, expected);
  manager.Stop();
  // Neither an answered nor an abandoned request may leave an entry behind.
  EXPECT_EQ(manager.WaitingReplyCount(), 0u);
}

// The last three bytes before the closing quote are U+4E2D in UTF-8; the caller must get it back
// as the single UTF-16 character in the expected text.
const char* kOkReply = "{\"code\":\"00000\",\"v\":\"\xe4\xb8\xad\"}";

// The codes are written as numbers, so a renumbered constant fails here. An impossible length
// counts as a failed receive (3). Five bytes cannot be decrypted (4), since AES works in blocks of
// 16. A wrong magic gives 7, whether the rest of the header is well formed, as in wrong_magic, or
// not, as in garbage.
INSTANTIATE_TEST_SUITE_P(
    Request, Outcomes,
    ::testing::Values(
        OutcomeRow{"reply", {}, PeerAction::Reply(kOkReply), u"{\"a\":1}", false, false, true, 0},
        OutcomeRow{"reply_in_pieces_with_blanks", {},
                   Split(PeerAction::Reply(std::string(" \r\n") + kOkReply + "\n"), {5, 9, 3}),
                   u"{\"a\":1}", false, false, true, 0},
        OutcomeRow{"plain_reply", {}, PeerAction::Reply(kOkReply, 0), u"{}", false, false, true, 0},
        OutcomeRow{"send_fails", {ResetAfterKey()}, PeerAction::Reply(kOkReply), u"{}", true, false,
                   true, 2},
        OutcomeRow{"closed_before_reply", {}, PeerAction::Close(), u"{}", false, false, true, 3},
        OutcomeRow{"oversized_length", {}, PeerAction::Raw(ReplyHeader(0xFFFFFFF0u) + "x"), u"{}",
                   false, false, true, 3},
        OutcomeRow{"undecryptable", {}, PeerAction::Raw(ReplyHeader(5) + "abcde"), u"{}", false,
                   false, true, 4},
        OutcomeRow{"empty_body_not_encrypted", {}, PeerAction::Reply(kOkReply), u"", false, false,
                   true, 5},
        OutcomeRow{"wrong_magic", {}, PeerAction::Raw(ReplyHeader(2, "HTTP") + "{}"), u"{}", false,
                   false, true, 7},
        OutcomeRow{"garbage", {}, PeerAction::Raw(std::string(64, '\xff')), u"{}", false, false,
                   true, 7},
        OutcomeRow{"silent_peer", {}, PeerAction::Silent(), u"{}", false, true, false, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Request, NoManagerGivesConnectErrorAtOnce) {
  SVRFTCPReplyInfo reply;
  EXPECT_FALSE(TCPRequestAndWait(nullptr, Request(500, 1, u"{}"), reply));
  EXPECT_EQ(reply.code, kTcpConnectError);
}

// A running manager that fails to connect delivers this same code as an answer and the call
// returns true. After Stop nothing is delivered, so the call returns false.
TEST(Request, StoppedManagerAnswersAtOnce) {
  Waits waits(0);
  CVRFTcpManager manager(Config({peers::ClosedPort()}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  manager.Stop();
  SVRFTCPReplyInfo reply;
  EXPECT_FALSE(TCPRequestAndWait(&manager, Request(500, 1, u"{}"), reply));
  EXPECT_EQ(reply.code, kTcpConnectError);
}

TEST(Request, FramesCarrySequenceEncodingApiVersionAndEncryptedBody) {
  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  SVRFTCPReplyInfo reply;
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(139, 4, u"{\"acc\":\"\u738b\"}"), reply));
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(140, 2, u"{\"b\":2}"), reply));
  const std::vector<peers::PeerRecord> records = peer.Records();
  // The key step on api 1 comes first, then the two requests in the order they were made.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].api, 1u);
  // The first request has number 1, so the key step before it takes no number from the requests'
  // counter.
  EXPECT_EQ(records[1].sequence, 1u);
  EXPECT_EQ(records[1].encoding, 3);
  EXPECT_EQ(records[1].api, 139u);
  EXPECT_EQ(records[1].version, 4);
  // The peer records the body after decryption, as UTF-8: U+738B arrives as e7 8e 8b.
  EXPECT_EQ(records[1].body, "{\"acc\":\"\xe7\x8e\x8b\"}");
  EXPECT_EQ(records[2].sequence, 2u);
  EXPECT_EQ(records[2].body, "{\"b\":2}");
  // Both calls fill the same reply, so this is the second one's number, matching the sequence of
  // its frame.
  EXPECT_EQ(reply.sequence, 2);
  manager.Stop();
}

TEST(Request, BodiesAreEncryptedWhateverTheirEncodingByte) {
  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  // Whatever the caller puts in the encoding field, the frame must go out with 3 and an encrypted
  // body, so a password is never sent in plain form by a wrong value.
  for (const std::uint8_t encoding : {0, 1, 3, 0xff}) {
    SVRFTCPRequestInfo request = Request(139, 4, u"{\"upw\":\"S3CRET\"}");
    request.encoding = encoding;
    SVRFTCPReplyInfo reply;
    ASSERT_TRUE(TCPRequestAndWait(&manager, request, reply));
    EXPECT_EQ(reply.code, kTcpReplyOk) << int(encoding);
    // The frame says what its payload is: AES-256-ECB under the session key.
    const peers::PeerRecord sent = peer.Requests(139).back();
    EXPECT_EQ(sent.encoding, 3) << int(encoding);
    EXPECT_EQ(sent.body, "{\"upw\":\"S3CRET\"}") << int(encoding);
  }
  manager.Stop();
}

TEST(Request, TlsConnectionCarriesRequests) {
  nettest::TrustedFolder folder;
  ASSERT_TRUE(folder.ok());
  peers::PlatformPeer::Options options = TlsPeerOptions(folder.Certs().valid);
  options.keyVersion = 1;
  peers::PlatformPeer peer(options);
  ASSERT_TRUE(peer.ok());
  peer.SetKeyActions({PeerAction::Reply("{\"code\":\"00000\"}", 3)});
  Waits waits(0);
  // The host is given by name because the certificate is checked against it.
  CKESTOTcpManager manager(Config({peer.Port()}, true, u"localhost"));
  manager.SetTiming(Timing(waits));
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  SVRFTCPReplyInfo reply;
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(141, 1, u"{\"x\":\"y\"}"), reply));
  EXPECT_EQ(reply.code, kTcpReplyOk);
  EXPECT_EQ(reply.text, CString(u"{\"code\":\"00000\"}"));
  EXPECT_EQ(peer.Requests(141).at(0).body, "{\"x\":\"y\"}");
  manager.Stop();
}

TEST(Request, UntrustedServerNeverGetsARequest) {
  nettest::TrustedFolder folder;
  ASSERT_TRUE(folder.ok());
  peers::PlatformPeer peer(TlsPeerOptions(folder.Certs().untrusted));
  ASSERT_TRUE(peer.ok());
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}, true));
  manager.SetTiming(Timing(waits));
  manager.Start();
  // The first wait begins only after an attempt has failed. Checking earlier would pass simply
  // because nothing had happened yet.
  ASSERT_TRUE(waits.WaitForCount(1));
  EXPECT_FALSE(manager.IsConnected());
  // Not even the key step may reach a server whose certificate is refused, since it is the first
  // thing sent on a connection.
  EXPECT_TRUE(peer.Records().empty());
  manager.Stop();
}

TEST(Request, LateReplyIsDroppedAndNeverReachesTheNextCaller) {
  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  PeerAction late = PeerAction::Reply("{\"code\":\"00000\",\"n\":\"late\"}");
  // Long enough that the first call, whose polls don't wait, has given up before this reply is
  // sent.
  late.delayMs = 500;
  peer.On(500, 1, {late, PeerAction::Reply("{\"code\":\"00000\",\"n\":\"second\"}")});
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}));
  std::atomic<bool> fast{true};
  SVRFManagerTiming timing = Timing(waits);
  // The flag is read at each poll, so one manager can first give up at once and later wait 100 ms
  // a poll.
  timing.replyPoll = [&] {
    if (!fast.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  manager.SetTiming(timing);
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));

  SVRFTCPReplyInfo reply;
  EXPECT_FALSE(TCPRequestAndWait(&manager, Request(500, 1, u"{\"n\":1}"), reply));
  EXPECT_EQ(reply.code, kTcpNoReply);
  // Giving up takes the request off the waiting list; that is what later marks its reply as
  // unwanted.
  EXPECT_EQ(manager.WaitingReplyCount(), 0u);
  // The second call now lasts long enough for the late reply to arrive while it is waiting. That
  // reply carries the first request's number, so it must be dropped and the wait must go on.
  fast = false;
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{\"n\":2}"), reply));
  EXPECT_EQ(reply.code, kTcpReplyOk);
  EXPECT_EQ(reply.text, CString(u"{\"code\":\"00000\",\"n\":\"second\"}"));
  EXPECT_EQ(manager.WaitingReplyCount(), 0u);
  manager.Stop();
}

TEST(Sequence, WrapsFromOneBillionToOne) {
  Waits waits(0);
  CVRFTcpManager manager(Config({}));
  // The counter holds the last number given out. From 999999999 the next is 1000000000, the limit
  // itself, and then 1: zero is skipped.
  manager.SetSequenceForTests(CVRFSocketManager::kSequenceLimit - 1);
  SVRFTCPRequestInfo message;
  // The manager is never started, so the messages are only queued, and with this type nobody waits
  // for an answer.
  message.type = kTcpMessageNoReply;
  EXPECT_EQ(manager.PostMessage(message), 1000000000);
  EXPECT_EQ(manager.PostMessage(message), 1);
  EXPECT_EQ(manager.PostMessage(message), 2);
}

TEST(Sequence, StaleReplyAfterTheWrapDoesNotReachANewRequest) {
  // Without Start there is no connection and no worker; the test stores the replies itself and so
  // decides exactly when they arrive.
  CVRFTcpManager manager(Config({}));
  int polls = 0;
  SVRFManagerTiming timing;
  timing.replyPoll = [&] { ++polls; };
  manager.SetTiming(timing);
  manager.SetSequenceForTests(CVRFSocketManager::kSequenceLimit - 1);
  SVRFTCPReplyInfo reply;
  EXPECT_FALSE(manager.RequestAndWait(Request(500, 1, u"{}"), reply));
  EXPECT_EQ(reply.code, kTcpNoReply);
  // An unanswered request polls exactly this many times before it gives up.
  EXPECT_EQ(polls, CVRFSocketManager::kReplyPolls);

  // The reply of the abandoned request arrives after all.
  SVRFTCPReplyInfo stale;
  // The number the abandoned request had: the counter stood one below the limit when it was
  // posted.
  stale.sequence = CVRFSocketManager::kSequenceLimit;
  stale.text = u"stale";
  manager.StoreReply(stale);
  EXPECT_EQ(manager.WaitingReplyCount(), 0u);

  // A later request gets the same number again.
  manager.SetSequenceForTests(CVRFSocketManager::kSequenceLimit - 1);
  // The reply is stored from inside the poll, when the new request is already waiting. The same
  // number is accepted now, and the text shows that the stale reply was not kept for it.
  timing.replyPoll = [&] {
    SVRFTCPReplyInfo fresh;
    fresh.sequence = CVRFSocketManager::kSequenceLimit;
    fresh.text = u"fresh";
    manager.StoreReply(fresh);
  };
  manager.SetTiming(timing);
  ASSERT_TRUE(manager.RequestAndWait(Request(500, 1, u"{}"), reply));
  EXPECT_EQ(reply.sequence, CVRFSocketManager::kSequenceLimit);
  EXPECT_EQ(reply.text, CString(u"fresh"));
}

TEST(Sequence, RequestsOnTheWireAcrossTheWrap) {
  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}));
  manager.SetTiming(Timing(waits));
  // Set before Start. The key step takes no number, so the first request still gets 1000000000 and
  // the second gets 1.
  manager.SetSequenceForTests(CVRFSocketManager::kSequenceLimit - 1);
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  SVRFTCPReplyInfo first, second;
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{}"), first));
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{}"), second));
  EXPECT_EQ(first.sequence, 1000000000);
  EXPECT_EQ(second.sequence, 1);
  const auto records = peer.Requests(500);
  ASSERT_EQ(records.size(), 2u);
  // The caller's number and the one in the frame must agree on both sides of the wrap, because
  // replies are matched to requests by it.
  EXPECT_EQ(records[0].sequence, 1000000000u);
  EXPECT_EQ(records[1].sequence, 1u);
  manager.Stop();
}

}  // namespace
