// The key step (its body, its key and every kind of answer), the heartbeat,
// the hardware-id fallback, masked traces and Stop from every state.
#include <gtest/gtest.h>

#include <future>

#include "net/base_socket.h"
#include "net/log_mask.h"
#include "platform/base/utf.h"
#include "tests/net/tcp_manager_test_support.h"
#include "tools/test_peers/frame_codec_peer.h"
#include "tools/test_peers/frame_peer.h"
#include "tools/test_peers/tls_fixture.h"

using namespace tcptest;
using peers::PeerAction;

namespace {

// One answer of the peer to the key request and what must follow from it. The name also becomes
// the last part of the test's name, so it may hold only letters, digits and underscores.
struct KeyRow {
  const char* name;
  PeerAction answer;
  bool connects;
  const char* logged;  // a line the failure leaves, or null
};

PeerAction Raw(const std::string& bytes) { return PeerAction::Raw(bytes); }

// The rows run as the suite Manager/KeyStep because of the prefix given at the instantiation. The
// plain KeyStep tests further down form a separate suite, so the two kinds do not mix fixtures.
class KeyStep : public ::testing::TestWithParam<KeyRow> {};

TEST_P(KeyStep, ReplyDecidesTheConnection) {
  const KeyRow& row = GetParam();
  LogFile::Get();
  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  peer.SetKeyActions({row.answer});
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  // Success shows as a connected manager. Failure shows as the manager entering its first wait
  // between attempts, which is the point where the key step is known to be over.
  if (row.connects) {
    ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  } else {
    ASSERT_TRUE(waits.WaitForCount(1));
    EXPECT_FALSE(manager.IsConnected());
    EXPECT_EQ(peer.Records().size(), 1u);  // nothing after the key step
  }
  const std::vector<peers::PeerRecord> records = peer.Records();
  ASSERT_FALSE(records.empty());
  EXPECT_TRUE(records[0].keyBodyOk) << records[0].body;
  // The whole body is compared, so the order of the members matters as well as their values.
  EXPECT_EQ(records[0].body,
            "{\"pid\":\"VRK\",\"app\":\"com.varkel.tq\",\"ver\":\"48\",\"platform\":\"WINDOWS\","
            "\"device\":\"PC\",\"hid\":\"00155D0A0B0C\",\"os\":\"Debian 12\","
            "\"times\":\"20240305093007\"}");
  // The session key is derived from the identity and from the same time text that the body carries
  // in times, so both ends can arrive at the same key.
  EXPECT_EQ(peer.LastSessionKey(),
            peers::PlatformSessionKey("VRK", "com.varkel.tq", "48", "00155D0A0B0C",
                                      "20240305093007"));
  // The manager is stopped before the log is read, so its lines are complete by then.
  manager.Stop();
  if (row.logged != nullptr) {
    EXPECT_NE(LogFile::Get().Text().find(row.logged), std::string::npos);
  }
}

// The rows cover replies that are understood and refused (error code 0), a wrong frame start (7)
// and a closed connection (3). The encrypted success also shows that surrounding white space and
// extra members do no harm. Only the string "00000" under code counts: the number 0, the bare text
// and an array holding it all fail. Rows with a null log line check only that no connection
// results.
INSTANTIATE_TEST_SUITE_P(
    Manager, KeyStep,
    ::testing::Values(
        KeyRow{"plain_success", PeerAction::Reply("{\"code\":\"00000\"}", 0), true, nullptr},
        KeyRow{"encrypted_success", PeerAction::Reply(" {\"code\":\"00000\",\"k\":1}\n", 3), true,
               nullptr},
        KeyRow{"other_code", PeerAction::Reply("{\"code\":\"80001\"}", 0), false,
               "Get key failed.(VRFTCP error code:0,"},
        KeyRow{"code_not_a_string", PeerAction::Reply("{\"code\":0}", 0), false,
               "Get key failed.(VRFTCP error code:0,"},
        KeyRow{"not_json", PeerAction::Reply("00000", 0), false,
               "Get key failed.(VRFTCP error code:0,"},
        KeyRow{"array", PeerAction::Reply("[\"00000\"]", 0), false, nullptr},
        KeyRow{"unknown_encoding_is_empty", PeerAction::Reply("{\"code\":\"00000\"}", 1), false,
               nullptr},
        KeyRow{"wrong_magic", Raw(std::string("XXXX") + std::string(10, '\0')), false,
               "Get key failed.(VRFTCP error code:7,"},
        KeyRow{"closed", PeerAction::Close(), false, "Get key failed.(VRFTCP error code:3,"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyStep, MemberCentreUsesVersionOne) {
  peers::PlatformPeer::Options options;
  // The peer is set to key version 1, and the record below confirms that this manager sent that
  // version without any setting in its configuration.
  options.keyVersion = 1;
  peers::PlatformPeer peer(options);
  ASSERT_TRUE(peer.ok());
  Waits waits(0);
  CKESTOTcpManager manager(Config({peer.Port()}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  EXPECT_EQ(peer.Records().at(0).version, 1);
  EXPECT_EQ(manager.GetName(), CString(u"KESTOTcpManager"));
  manager.Stop();
}

TEST(KeyStep, MachineWithoutHardwareIdStillGetsAKey) {
  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  Waits waits(0);
  SVRFManagerConfig config = Config({peer.Port()});
  // With the id emptied, the body must still carry a hid, made of twelve zeros.
  config.hid.Empty();
  CVRFTcpManager manager(config);
  manager.SetTiming(Timing(waits));
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  const peers::PeerRecord key = peer.Records().at(0);
  EXPECT_TRUE(key.keyBodyOk);
  EXPECT_NE(key.body.find("\"hid\":\"000000000000\""), std::string::npos);
  SVRFTCPReplyInfo reply;
  // Being connected shows only that the key reply was accepted. A full request and reply shows
  // that the session also works with the substitute id.
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{}"), reply));
  EXPECT_EQ(reply.code, kTcpReplyOk);
  manager.Stop();
}

TEST(KeyStep, IdentityTextIsEscapedInTheBody) {
  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  Waits waits(0);
  SVRFManagerConfig config = Config({peer.Port()});
  // The value holds two quotes and a backslash. In the JSON body each of them must have a
  // backslash in front, or the quote before the 6 would end the string early.
  config.os = u"Linux \"6\"\\x";
  CVRFTcpManager manager(config);
  manager.SetTiming(Timing(waits));
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  EXPECT_NE(peer.Records().at(0).body.find("\"os\":\"Linux \\\"6\\\"\\\\x\""), std::string::npos);
  manager.Stop();
}

TEST(Heartbeat, OnlyWhileConnectedAndNumberedLikeRequests) {
  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}));
  SVRFManagerTiming timing = Timing(waits);
  timing.heartbeatPeriod = std::chrono::milliseconds(20);
  manager.SetTiming(timing);
  EXPECT_FALSE(manager.SendHeartbeat());  // not connected: nothing posted
  manager.Start();
  // The request goes out after at least three heartbeats, so its number has to come from the
  // middle of a run that is already under way.
  ASSERT_TRUE(peer.WaitUntil([&] { return peer.Heartbeats() >= 3; }));
  SVRFTCPReplyInfo reply;
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(500, 1, u"{}"), reply));
  ASSERT_TRUE(peer.WaitUntil([&] { return peer.Requests(2).size() >= 5; }));
  manager.Stop();

  // Heartbeats are the records of api 2. They are collected after Stop, when no more can arrive.
  const std::vector<peers::PeerRecord> beats = peer.Requests(2);
  for (std::size_t i = 0; i < beats.size(); ++i) {
    EXPECT_EQ(beats[i].version, 1);
    EXPECT_EQ(beats[i].encoding, 3);
    // This is the identity of the key step's body without the times member.
    EXPECT_EQ(beats[i].body,
              "{\"pid\":\"VRK\",\"app\":\"com.varkel.tq\",\"ver\":\"48\",\"platform\":\"WINDOWS\","
              "\"device\":\"PC\",\"hid\":\"00155D0A0B0C\",\"os\":\"Debian 12\"}");
    if (i > 0) {
      EXPECT_GT(beats[i].sequence, beats[i - 1].sequence);
    }
  }
  // Heartbeats and requests share one run of numbers, without gaps.
  std::vector<std::uint32_t> numbers;
  // The key step (api 1) is left out because it is not part of this run of numbers. The waits
  // above guarantee at least five heartbeats and one request, so the loop below has pairs to
  // compare.
  for (const auto& r : peer.Records())
    if (r.api != 1) numbers.push_back(r.sequence);
  for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
  // The reply must carry the number of the request it answers, which is how a caller's reply is
  // told apart from others.
  EXPECT_EQ(reply.sequence, static_cast<std::int32_t>(peer.Requests(500).at(0).sequence));
}

TEST(Heartbeat, NoneWhileHeld) {
  Waits waits(0);
  // An empty port list leaves the manager nothing to connect to, and it goes into the held state
  // that IsNoRetryActive reports.
  CVRFTcpManager manager(Config({}));
  SVRFManagerTiming timing = Timing(waits);
  timing.heartbeatPeriod = std::chrono::milliseconds(5);
  manager.SetTiming(timing);
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsNoRetryActive(); }));
  // 50 ms is about ten heartbeat periods of 5 ms, enough for a wrongly sent heartbeat to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  manager.Stop();
  // Nothing but Stop's close message took a number.
  SVRFTCPRequestInfo message;
  message.type = kTcpMessageNoReply;
  // Stop's message has number 1, so this one gets 2. Three stray heartbeats, for example, would
  // have made it 5. A stopped manager still gives out a number here.
  EXPECT_EQ(manager.PostMessage(message), 2);
}

TEST(Traces, SecretsAreMaskedInBodies) {
  // Masking goes by the member's name, whatever its case, and replaces the value only. A string
  // keeps its quotes and a number becomes bare asterisks. An escaped quote does not end the value,
  // so nothing after it leaks. The same words as values or list elements stay, as do names that
  // only resemble a secret one, such as kids or akey. Text that is not JSON, or that stops before
  // the value, comes back unchanged.
  struct Row {
    const char16_t* in;
    const char16_t* out;
  } rows[] = {
      {u"{\"acc\":\"a1\",\"upw\":\"SECRET==\"}", u"{\"acc\":\"a1\",\"upw\":\"***\"}"},
      {u"{\"otp\":\"123456\",\"n\":1}", u"{\"otp\":\"***\",\"n\":1}"},
      {u"{\"otp\": 123456}", u"{\"otp\": ***}"},
      {u"{\"varkel_token\":\"t\\\"x\",\"Token\":\"y\"}",
       u"{\"varkel_token\":\"***\",\"Token\":\"***\"}"},
      {u"{\"Password\":\"p\",\"new_pwd\":\"q\",\"mem\":\"m\"}",
       u"{\"Password\":\"***\",\"new_pwd\":\"***\",\"mem\":\"m\"}"},
      {u"{\"note\":\"token\",\"list\":[\"otp\"]}", u"{\"note\":\"token\",\"list\":[\"otp\"]}"},
      {u"not json \"token\"", u"not json \"token\""},
      {u"{\"token\":", u"{\"token\":"},
      // Key-login values (api 140/141) replay a login as well as a password.
      {u"{\"kid\":\"K1d\",\"ktime\":\"20240305093007\",\"ak\":\"AK==\",\"mem\":\"m\"}",
       u"{\"kid\":\"***\",\"ktime\":\"***\",\"ak\":\"***\",\"mem\":\"m\"}"},
      {u"{\"KID\": 7, \"Ak\":\"x\"}", u"{\"KID\": ***, \"Ak\":\"***\"}"},
      {u"{\"kids\":\"2\",\"break\":\"b\",\"akey\":\"k\"}",
       u"{\"kids\":\"2\",\"break\":\"b\",\"akey\":\"k\"}"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(MaskSecretsForLog(CString(row.in)), CString(row.out)) << platform::Utf16ToUtf8(row.in);
}

TEST(Traces, DebugLinesCarryMaskedBodies) {
  LogFile::Get();
  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  // The reply carries three secrets under different names, so the receive trace is tested as well
  // as the send trace.
  peer.On(139, 4,
          {PeerAction::Reply("{\"code\":\"00000\",\"token\":\"T0KEN\",\"kid\":\"K1D9\","
                             "\"ktime\":\"KT1M3\"}")});
  Waits waits(0);
  CVRFTcpManager manager(Config({peer.Port()}));
  manager.SetTiming(Timing(waits));
  manager.Start();
  ASSERT_TRUE(WaitFor([&] { return manager.IsConnected(); }));
  SVRFTCPReplyInfo reply;
  ASSERT_TRUE(TCPRequestAndWait(&manager, Request(139, 4, u"{\"acc\":\"u\",\"upw\":\"PW==\"}"),
                                reply));
  // Masking applies to the trace alone: the caller still gets the real values.
  EXPECT_EQ(reply.text, CString(u"{\"code\":\"00000\",\"token\":\"T0KEN\",\"kid\":\"K1D9\","
                                u"\"ktime\":\"KT1M3\"}"));
  manager.Stop();
  const std::string log = LogFile::Get().Text();
  EXPECT_NE(log.find("[VRFTcpManager]Send api:139 ver:4 data:{\"acc\":\"u\",\"upw\":\"***\"}"),
            std::string::npos);
  EXPECT_NE(log.find("[VRFTcpManager]Receive api:139 ver:4 data:{\"code\":\"00000\",\"token\":\"***\","
                     "\"kid\":\"***\",\"ktime\":\"***\"}"),
            std::string::npos);
  // The search covers the whole log and not just the two lines above, so a secret written by some
  // other trace would fail the test too.
  for (const char* secret : {"PW==", "T0KEN", "K1D9", "KT1M3"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// Stop must come back from every state. The socket time-outs of these
// managers are ten minutes and the connect time-out is raised to match,
// so a state Stop could not cut short would hang the test.
enum class State { kConnecting, kKeyStep, kIdle, kAwaitingReply, kWaiting, kHeld };

// Each run brings a manager into one state, calls Stop there and checks that it returns.
class StopFrom : public ::testing::TestWithParam<State> {};

TEST_P(StopFrom, ReturnsAndAnswersWaitingCallers) {
  const State state = GetParam();
  peers::StalledListener stalled;
  ASSERT_TRUE(stalled.ok());
  peers::PlatformPeer peer({});
  ASSERT_TRUE(peer.ok());
  // With no answer to the key request, the manager stays in the key step until Stop ends it.
  if (state == State::kKeyStep) peer.SetKeyActions({PeerAction::Silent()});
  peer.On(500, 1, {PeerAction::Silent()});
  net::SetConnectTimeoutForTests(600000);

  // The ports choose the state: a listener that never accepts, a working peer, or a closed port
  // that fails at once. For kHeld the list stays empty.
  std::vector<int> ports;
  if (state == State::kConnecting) ports = {stalled.Port()};
  if (state == State::kKeyStep || state == State::kIdle || state == State::kAwaitingReply)
    ports = {peer.Port()};
  if (state == State::kWaiting) ports = {peers::ClosedPort()};
  Waits waits;
  // Held by pointer so that the test can destroy the manager itself at the end, before the connect
  // time-out is reset and while the peers still exist.
  auto manager = std::make_unique<CVRFTcpManager>(Config(ports));
  SVRFManagerTiming timing = Timing(waits);
  // A null function selects the manager's own wait, so Stop has to interrupt a real one and not
  // the test's substitute.
  if (state == State::kWaiting) timing.waitBetweenAttempts = nullptr;  // the real wait
  manager->SetTiming(timing);
  manager->Start();

  // Used by kAwaitingReply only. The other thread writes reply, so it may be read only after
  // caller.get() has returned.
  std::future<bool> caller;
  SVRFTCPReplyInfo reply;
  switch (state) {
    case State::kConnecting:
      // The current server is already set while the connect is pending. The short sleep then gives
      // the manager time to block in it.
      ASSERT_TRUE(WaitFor([&] { return manager->GetCurrentServer().port == stalled.Port(); }));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      break;
    case State::kKeyStep:
      // One record means the key request has arrived, and since the peer stays silent the manager
      // must now be waiting for its answer.
      ASSERT_TRUE(peer.WaitUntil([&] { return peer.Records().size() == 1; }));
      break;
    case State::kIdle:
      ASSERT_TRUE(WaitFor([&] { return manager->IsConnected(); }));
      break;
    case State::kAwaitingReply:
      ASSERT_TRUE(WaitFor([&] { return manager->IsConnected(); }));
      caller = std::async(std::launch::async, [&] {
        return TCPRequestAndWait(manager.get(), Request(500, 1, u"{}"), reply);
      });
      // Stop may come only after the peer has seen the request; otherwise it could run before the
      // caller has started to wait.
      ASSERT_TRUE(peer.WaitUntil([&] { return peer.Requests(500).size() == 1; }));
      break;
    case State::kWaiting:
      // One finished pass means the only port has been tried and has failed, and what follows is
      // the wait before the next attempt.
      ASSERT_TRUE(WaitFor([&] { return manager->GetPassCount() == 1; }));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      break;
    case State::kHeld:
      ASSERT_TRUE(WaitFor([&] { return manager->IsNoRetryActive(); }));
      break;
  }
  manager->Stop();
  EXPECT_FALSE(manager->IsConnected());
  // The waiting caller must be released with a definite failure: the call returns true because an
  // answer was delivered, but its code is neither success nor kTcpNoReply.
  if (caller.valid()) {
    EXPECT_TRUE(caller.get());
    EXPECT_NE(reply.code, kTcpReplyOk);
    EXPECT_NE(reply.code, kTcpNoReply);
  }
  manager.reset();
  net::SetConnectTimeoutForTests(0);
}

INSTANTIATE_TEST_SUITE_P(Manager, StopFrom,
                         ::testing::Values(State::kConnecting, State::kKeyStep, State::kIdle,
                                           State::kAwaitingReply, State::kWaiting, State::kHeld),
                         [](const auto& info) -> std::string {
                           // The names must be unique and hold only letters, digits and
                           // underscores, as gtest requires. The lambda declares std::string as
                           // its return type because the literals alone would make it a const char
                           // pointer.
                           switch (info.param) {
                             case State::kConnecting: return "connecting";
                             case State::kKeyStep: return "key_step";
                             case State::kIdle: return "idle";
                             case State::kAwaitingReply: return "awaiting_reply";
                             case State::kWaiting: return "waiting";
                             case State::kHeld: return "held";
                           }
                           // Needed because an enum may hold a value outside its enumerators, and
                           // the function would then end without a return.
                           return "unknown";
                         });

}  // namespace
