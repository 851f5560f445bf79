// The server connection test against probe listeners on 127.0.0.1: what
// each answer counts as, the masked texts, the platform line in both
// transports, and a worker that overruns its time.
#include <gtest/gtest.h>

#include "api/connection_test.h"
#include "api/local_environment.h"
#include "api/request_conventions.h"
#include "foundation/address_mask.h"
#include "foundation/switch_set.h"
#include "platform/base/utf.h"
#include "tests/api/support/api_test_support.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/net/tcp_manager_test_support.h"
#include "tools/test_peers/probe_peer.h"

using apitest::Record;
using checkconnect::_checkConnect;
using peers::ProbePeer;

namespace {

// Runs TestServerConnections on records prefilled by Stale and looks at which verdicts and texts
// were replaced. The tests first fill the shared discovery record with hosts, set the managers or
// the HTTP switch where the platform line needs them, and then make the call with the Patient
// times. ProbePeer plays the servers and also counts connections, so the tests see who was
// contacted as well as the verdict. The last test uses the separate start and finish calls to look
// at a run after its caller has left.
CString W(const std::string& text) { return CString(text.c_str()); }

// Probes give up after 300 ms; the coordinator waits long enough for that.
ConnectionTestTiming Patient() {
  ConnectionTestTiming timing;
  // The times have to stay in this order, probe 300, worker 3000, caller 15000: each waiter must
  // outlast the one below it, or a slow probe would be taken for an overrun.
  timing.workerWaitMs = 3000;
  timing.callerWaitMs = 15000;
  timing.probeTimeoutMs = 300;
  return timing;
}

// The marks tell a field that was written from one that was left alone: verdicts are 0 or 1, so 7
// can only be old, and the texts in brackets name their own field.
_checkConnect Stale() {
  _checkConnect r;
  r.vrfServerText = u"(vrf)";
  r.kestoServerText = u"(kesto)";
  r.quoteReachable = r.aiReachable = r.tradeReachable = r.qdxReachable = 7;
  r.quoteServerText = u"(quote)";
  r.aiServerText = u"(ai)";
  r.tradeServerText = u"(trade)";
  r.qdxServerText = u"(qdx)";
  r.zephServerText = u"(zeph)";
  r.newsServerText = u"(news)";
  return r;
}

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { apitest::ResetDiscovery(); }
  // The tests pass the addresses of their own locals to these process-wide setters. Those locals
  // are gone by now, so the pointers must be cleared before the next test.
  void TearDown() override {
    api::SetRequestSwitches(nullptr);
    SetVRFTcpManager(nullptr);
    SetKESTOTcpManager(nullptr);
    apitest::ResetDiscovery();
  }
  apitest::ProgramFolder folder_;
};

VRF::_ip_port Local(int port) { return VRF::_ip_port{u"127.0.0.1", port, 0, 0}; }

TEST_F(ConnectionTest, ProbeAnswers) {
  enum Kind { kAnswer, kRefused };
  struct Row {
    const char* name;
    Kind kind;
    ProbePeer::Mode mode;
    int counted;  // the AI and QDX verdict
    int quote;    // the quote server's verdict (a connect only)
  } rows[] = {
      {"probe word", kAnswer, ProbePeer::Mode::kExact, 1, 1},
      {"with a line end", kAnswer, ProbePeer::Mode::kLineEnd, 0, 1},
      {"with more bytes", kAnswer, ProbePeer::Mode::kExtraBytes, 0, 1},
      {"accept and close", kAnswer, ProbePeer::Mode::kAcceptClose, 0, 1},
      {"silent", kAnswer, ProbePeer::Mode::kSilent, 0, 1},
      {"refused", kRefused, ProbePeer::Mode::kExact, 0, 0},
  };
  for (const Row& row : rows) {
    // The hosts are added to shared lists, so without a reset each row would also test the servers
    // of the rows before it.
    apitest::ResetDiscovery();
    ProbePeer peer(row.mode);
    ASSERT_TRUE(peer.ok());
    // The refused row aims at a port where nobody listens; its peer is started but not used.
    const int port = row.kind == kRefused ? peers::RefusedLoopbackPort() : peer.Port();
    VRF::_VRF& r = Record();
    r.quoteServers.Add({u"127.0.0.1", port});
    r.assistantHosts.Add(Local(port));
    r.dataServiceHosts = {Local(peers::RefusedLoopbackPort()), Local(port)};  // the last counts

    _checkConnect record = Stale();
    // The return value says that the test ran to its end, not that a server answered: it is true
    // in the refused row as well.
    EXPECT_TRUE(TestServerConnections(record, Patient())) << row.name;
    EXPECT_EQ(record.aiReachable, row.counted) << row.name;
    EXPECT_EQ(record.qdxReachable, row.counted) << row.name;
    EXPECT_EQ(record.quoteReachable, row.quote) << row.name;
    EXPECT_EQ(record.aiServerText, CString()) << row.name;
    EXPECT_EQ(record.qdxServerText, CString()) << row.name;
    // The mask covers the part before the second dot character by character: 127.0 becomes ***.*
    // and 0.1 with the port stays readable.
    EXPECT_EQ(record.quoteServerText,
              W("(***.*.0.1:" + std::to_string(port) + ")")) << row.name;
    if (row.kind == kAnswer && row.mode != ProbePeer::Mode::kAcceptClose) {
      // Quote connect, AI probe, QDX probe; the probes send the bare word.
      ASSERT_TRUE(tcptest::WaitFor([&] { return peer.Finished() == 3; })) << row.name;
      int probes = 0;
      for (const std::string& got : peer.Received()) probes += got == "varkelRD2" ? 1 : 0;
      EXPECT_EQ(probes, 2) << row.name;
    }
  }
}

// The good server stands between two failing ones. A verdict of 1 shows that a later failure does
// not undo a success, and the one connection to the closing server shows that probing goes on
// after a success.
TEST_F(ConnectionTest, AnyAnsweringAiServerCounts) {
  ProbePeer answering(ProbePeer::Mode::kExact);
  ProbePeer closing(ProbePeer::Mode::kAcceptClose);
  Record().assistantHosts.Add(Local(peers::RefusedLoopbackPort()));
  Record().assistantHosts.Add(Local(answering.Port()));
  Record().assistantHosts.Add(Local(closing.Port()));
  _checkConnect record = Stale();
  ASSERT_TRUE(TestServerConnections(record, Patient()));
  EXPECT_EQ(record.aiReachable, 1);
  EXPECT_EQ(answering.Connections(), 1);
  EXPECT_EQ(closing.Connections(), 1);
}

TEST_F(ConnectionTest, EmptyListsAndTexts) {
  VRF::_VRF& r = Record();
  r.analysisHosts = {u"zeph-1", u"zeph-2"};
  r.newsHosts = {{u"news-1", -1, 4, 0}, {u"news-2", -1, 5, 0}};
  _checkConnect record = Stale();
  ASSERT_TRUE(TestServerConnections(record, Patient()));
  // AI: written even without servers; QDX and quote: left alone.
  EXPECT_EQ(record.aiReachable, 0);
  EXPECT_EQ(record.aiServerText, CString());
  // The verdict fell from 7 to 0 although the text stayed, so verdicts are reset even where there
  // is no server to try.
  EXPECT_EQ(record.qdxReachable, 0);
  EXPECT_EQ(record.qdxServerText, CString(u"(qdx)"));
  EXPECT_EQ(record.quoteReachable, 0);
  EXPECT_EQ(record.quoteServerText, CString(u"(quote)"));
  EXPECT_EQ(record.tradeReachable, 0);
  EXPECT_EQ(record.tradeServerText, CString());
  // Only the first host of each list is reported, and without a mask.
  EXPECT_EQ(record.zephServerText, CString(u"zeph-1"));
  EXPECT_EQ(record.newsServerText, CString(u"news-1"));
  // Without managers nothing is connected: the platform texts stay.
  EXPECT_EQ(record.vrfServerText, CString(u"(vrf)"));
  EXPECT_EQ(record.kestoServerText, CString(u"(kesto)"));
}

// The mask works on host and port joined. With fewer than two dots it runs to the end, port
// included: host:81 becomes seven stars, and a.b:1 becomes *.*** because b:1 counts as the second
// part.
TEST_F(ConnectionTest, TradeServerTextIsMasked) {
  struct Row {
    const char16_t* host;
    int port;
    int selected;
    const char16_t* text;
  } rows[] = {
      {u"10.1.2.3", 9000, 0, u"(**.*.2.3:9000)"},
      {u"host", 81, 0, u"(*******)"},
      {u"trade.example.com", 443, 0, u"(*****.*******.com:443)"},
      {u"a.b", 1, 0, u"(*.***)"},
      {u"10.1.2.3", 9000, 1, u""},  // selected index outside the list
  };
  for (const Row& row : rows) {
    apitest::ResetDiscovery();
    VRF::_trade_server trade;
    trade.hosts.Add({row.host, row.port, 0, 0});
    Record().tradeServers.Add(trade);
    Record().selectedTradeServer = row.selected;
    _checkConnect record = Stale();
    ASSERT_TRUE(TestServerConnections(record, Patient()));
    EXPECT_EQ(record.tradeServerText, CString(row.text)) << platform::Utf16ToUtf8(row.host);
    EXPECT_EQ(record.tradeReachable, 0);
  }
  // The mask itself adds no brackets and leaves an empty text empty; the brackets come with the
  // server line.
  EXPECT_EQ(MaskAddressToSecondDot(u""), CString());
  EXPECT_EQ(MaskAddressToSecondDot(u"1.2"), CString(u"*.*"));
}

TEST_F(ConnectionTest, PlatformLineOverTcp) {
  peers::PlatformPeer::Options options;
  options.keyVersion = 0;
  peers::PlatformPeer peer(options);
  ASSERT_TRUE(peer.ok());
  // Declared before the managers that are given a timing made from it, so it is destroyed after
  // them.
  tcptest::Waits waits;
  CVRFTcpManager vrf(tcptest::Config({peer.Port()}));
  CKESTOTcpManager kesto(tcptest::Config({peer.Port()}));
  for (CVRFSocketManager* m : std::initializer_list<CVRFSocketManager*>{&vrf, &kesto}) {
    // The timing is set before Start so that the manager runs with the test's waits from its first
    // connect.
    m->SetTiming(tcptest::Timing(waits));
    m->Start();
  }
  ASSERT_TRUE(tcptest::WaitFor([&] { return vrf.IsConnected() && kesto.IsConnected(); }));
  SetVRFTcpManager(&vrf);
  SetKESTOTcpManager(&kesto);
  Record().chosenPlatformServer = {u"hrx.example.com", 443, 3, 0};
  Record().serviceHosts.Add(Local(peer.Port()));

  _checkConnect record = Stale();
  ASSERT_TRUE(TestServerConnections(record, Patient()));
  // The text comes from chosenPlatformServer, not from the peer that is really connected. This
  // mask differs from the trade one: it keeps the first label and the port and stars the labels
  // between.
  EXPECT_EQ(record.vrfServerText, CString(u"(hrx.*******.***:443)"));
  EXPECT_EQ(record.kestoServerText, W("(***.*.0.1:" + std::to_string(peer.Port()) + ")"));

  // In HTTP mode the member centre is not reported.
  const SwitchSet http{u"http"};
  // The address of a local is handed over, so http has to live as long as requests are made in
  // this test.
  api::SetRequestSwitches(&http);
  Record().platformHosts.Add(u"https://abc.varkel.com.tw");
  // Filled anew, since the texts of the TCP run would otherwise hide whether the second run wrote
  // them.
  record = Stale();
  ASSERT_TRUE(TestServerConnections(record, Patient()));
  EXPECT_EQ(record.vrfServerText, CString(u"(https://abc.******.**:****)"));
  EXPECT_EQ(record.kestoServerText, CString(u"(kesto)"));
  vrf.Stop();
  kesto.Stop();
}

// No managers are set here, yet the platform text is written: in HTTP mode it comes from the host
// list and the index in use. From the word varkel on, the address is replaced by ******.**:****,
// which is not one star per character.
TEST_F(ConnectionTest, PlatformLineOverHttp) {
  const SwitchSet http{u"http"};
  api::SetRequestSwitches(&http);
  struct Row {
    const char16_t* url;
    int index;
    const char16_t* text;
  } rows[] = {
      {u"https://abc.varkel.com.tw", 0, u"(https://abc.******.**:****)"},
      {u"https://platform.example", 0, u"(https://platform.example)"},
      {u"varkel.example", 0, u"(varkel.example)"},  // found at position 0: kept
      {u"https://abc.varkel.com.tw", 1, u"(vrf)"},  // index outside the list
      {u"https://abc.varkel.com.tw", -1, u"(vrf)"},
  };
  for (const Row& row : rows) {
    apitest::ResetDiscovery();
    Record().platformHosts.Add(row.url);
    Record().platformHostInUse = row.index;
    _checkConnect record = Stale();
    ASSERT_TRUE(TestServerConnections(record, Patient()));
    EXPECT_EQ(record.vrfServerText, CString(row.text))
        << platform::Utf16ToUtf8(row.url) << " " << row.index;
  }
  // An index outside the list is a failure that the log tells, never a throw.
  EXPECT_NE(apitest::LogText().find("= E = platform URL index -1 outside the list of 1 entries"),
            std::string::npos);
}

TEST_F(ConnectionTest, AWorkerThatOverrunsNoLongerChangesTheRecord) {
  ProbePeer silent(ProbePeer::Mode::kSilent);
  ProbePeer answering(ProbePeer::Mode::kExact);
  VRF::_VRF& r = Record();
  r.dataServiceHosts = {Local(silent.Port())};
  r.assistantHosts.Add(Local(silent.Port()));
  r.assistantHosts.Add(Local(answering.Port()));
  ConnectionTestTiming timing;
  // A worker is given 20 ms while a probe of the silent server lasts up to 400 ms, so both workers
  // are still busy when the caller is served.
  timing.workerWaitMs = 20;
  timing.callerWaitMs = 5000;
  timing.probeTimeoutMs = 400;

  _checkConnect record = Stale();
  const auto run = StartConnectionTest(record, timing);
  // An overrun still counts as a finished test; the caller gets what was ready, with the verdict
  // reset to 0 and the old text kept.
  EXPECT_TRUE(FinishConnectionTest(*run, record));
  const _checkConnect handedOn = record;
  EXPECT_EQ(handedOn.qdxServerText, CString(u"(qdx)"));
  EXPECT_EQ(handedOn.qdxReachable, 0);
  EXPECT_EQ(handedOn.aiServerText, CString(u"(ai)"));

  // The late workers end by themselves and write only into the run.
  ASSERT_TRUE(WaitForConnectionTestThreads(*run, 10000));
  // The emptied texts show that the workers did finish later, so the unchanged record below is not
  // just a matter of looking too early.
  EXPECT_EQ(ConnectionTestRecord(*run).qdxServerText, CString());
  EXPECT_EQ(ConnectionTestRecord(*run).aiServerText, CString());
  EXPECT_EQ(record.qdxServerText, handedOn.qdxServerText);
  EXPECT_EQ(record.aiServerText, handedOn.aiServerText);
  // The AI worker was told to stop: the second server was never probed.
  EXPECT_EQ(answering.Connections(), 0);
}

}  // namespace
