// Stage 101 and the two platform managers against the scripted platform
// peer: the reply cache, the skip path, the managers' servers and TLS, and
// the member-centre key step.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <set>

#include "api/discovery_testing.h"
#include "api/local_environment.h"
#include "api/reply_cache.h"
#include "api/request_conventions.h"
#include "api/server_discovery.h"
#include "api/server_lists.h"
#include "api/tcp_managers.h"
#include "platform/base/utf.h"
#include "tests/api/support/api_test_support.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/net/tcp_manager_test_support.h"
#include "tools/test_peers/tls_fixture.h"

using apitest::Record;
using apitest::ReplyJson;
using peers::PeerAction;

namespace {

std::string U8(const CString& text) { return platform::Utf16ToUtf8(text.GetString()); }

// The fixed clock behind the request's t value: 2024-03-05 09:30:07 becomes 20240305093007000. The
// milliseconds are not set here, so value-initialisation leaves them zero and they end the text as
// 000.
SYSTEMTIME FixedNow() {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = 9;
  t.wMinute = 30;
  t.wSecond = 7;
  return t;
}

// Yields an empty string when the body is not a JSON object or has no string hid, so a malformed
// key request shows up as a failed comparison instead of a crash in rapidjson.
std::string KeyHid(const peers::PeerRecord& key) {
  rapidjson::Document doc;
  doc.Parse(key.body.c_str());
  return doc.IsObject() && doc.HasMember("hid") && doc["hid"].IsString() ? doc["hid"].GetString()
                                                                         : "";
}

// One test CA for the whole program: the managers use TLS unless VRF.ini
// says otherwise.
const peers::TlsFixture& Certificates() {
  // Both statics are made on the first call, in this order, because the fixture is built inside
  // the folder. They then stay for the rest of the process, so later tests reuse the same
  // certificates.
  static const std::string folder = peers::MakeTempFolder("stage101_tls_");
  static const peers::TlsFixture fixture(folder);
  return fixture;
}

// A TLS platform peer that accepts either manager's key step.
peers::PlatformPeer::Options TlsPeer() {
  peers::PlatformPeer::Options options;
  options.tls = true;
  options.certFile = Certificates().valid.cert;
  options.keyFile = Certificates().valid.key;
  // Zero lets one peer serve both managers: the platform manager's key request arrives with
  // version 2 and the member-centre one with version 1, as the first test checks.
  options.keyVersion = 0;
  return options;
}

// Gives a test a program folder, a fixed clock, known machine values and manager timing. The
// managers get timing_ by pointer and work with files in folder_, so TearDown deletes the managers
// while both members still exist.
class Stage101 : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    LocalEnvironment& env = GetLocalEnvironment();
    // The fields are assigned one at a time because folder_'s constructor has already put
    // homeFolder into this same object; replacing the whole object would lose it.
    env.appVersion = u"48";
    env.hardwareId = u"00155D0A0B0C";
    env.productUuidNoDash = u"4C4C4544004D3510";
    env.osName = u"Debian 12";
    api::SetLocalTimeSourceForTests(&FixedNow);
    ASSERT_TRUE(Certificates().ok());
    // Adds the test CA through the program's own settings file, so it has to be written before a
    // manager opens its TLS connection to the peer.
    folder_.Write("SYS/SET/SystemSetting.ini",
                  "[TLS]\r\nEXTRA_CA_FILE=" + Certificates().CaFile() + "\r\n");
  }
  // A clean record; managers made from now on use the test's timing.
  void Reset() {
    // ResetDiscovery also sets the manager timing to null, so it has to run before
    // SetManagerTiming; the other way round the managers would lose the test's timing.
    apitest::ResetDiscovery();
    timing_ = tcptest::Timing(waits_);
    apitesting::SetManagerTiming(&timing_);
  }
  void TearDown() override {
    DeleteTcpManagers();
    api::SetLocalTimeSourceForTests(nullptr);
    apitest::ResetDiscovery();
  }

  // The peer as the one platform server SBKIP.ini knows.
  void KnowPeer(const peers::PlatformPeer& peer) {
    folder_.Write("SYS/SET/SBKIP.ini",
                  "[VRF]\r\nhrx=127.0.0.1:" + std::to_string(peer.Port()) + ";1\r\n");
  }
  std::string PeerReply(const peers::PlatformPeer& peer) const {
    const std::string at = "127.0.0.1:" + std::to_string(peer.Port());
    return ReplyJson::Complete()
        .Set("hrx", R"([{"ip":")" + at + R"(","sl":"1"}])")
        .Set("kesto", R"([")" + at + R"("])")
        .Text();
  }

  apitest::ProgramFolder folder_;
  tcptest::Waits waits_;
  SVRFManagerTiming timing_;
};

TEST_F(Stage101, SuccessCachesTheReplyAndBothManagersReachThePeer) {
  peers::PlatformPeer peer(TlsPeer());
  ASSERT_TRUE(peer.ok());
  KnowPeer(peer);
  const std::string reply = PeerReply(peer);
  peer.On(101, 5, {PeerAction::Reply(reply)});

  ASSERT_TRUE(CreateVRFTcpManager());
  ASSERT_TRUE(tcptest::WaitFor([] { return GetVRFTcpManager()->IsConnected(); }));
  CString code, errorText;
  ASSERT_EQ(TCPGetInfo(code, errorText), kStageDone);
  EXPECT_EQ(code, CString(u"00000"));
  EXPECT_TRUE(errorText.IsEmpty());
  ASSERT_EQ(peer.Requests(101).size(), 1u);
  // The body is compared byte for byte, so member order counts as well as values. The hid is the
  // hardware id alone here, unlike in the member-centre key step below.
  EXPECT_EQ(peer.Requests(101)[0].body,
            "{\"pid\":\"VRK\",\"app_key\":\"com.varkel.tq\",\"app_ver\":\"48\",\"platform\":"
            "\"WINDOWS\",\"device\":\"PC\",\"hid\":\"00155D0A0B0C\",\"platform_os\":\"Debian 12\","
            "\"conn_type\":\"WIFI\",\"t\":\"20240305093007000\"}");
  // The reply has to come back from the cache file unchanged, and mode 0600 leaves the file
  // readable by its owner alone.
  EXPECT_EQ(U8(LoadStageCache(u"101.ini")), reply);
  EXPECT_EQ(folder_.Mode("USER/SET/101.ini"), 0600);
  // KnowPeer wrote only a plain hrx= key, so finding hrx1= shows that the successful stage itself
  // updated SBKIP.ini.
  EXPECT_NE(folder_.Read("SYS/SET/SBKIP.ini").find("hrx1="), std::string::npos);
  ASSERT_EQ(Record().newsUrls.GetSize(), 1);
  // This is the built-in URL that ResetDiscovery installed, although the reply also carries a news
  // member with news.example.
  EXPECT_EQ(Record().newsUrls[0], CString(u"http://127.0.0.1:9/news"));
  EXPECT_EQ(Record().serviceHosts.GetSize(), 1);

  // The member-centre manager connects while the platform one stays.
  ASSERT_TRUE(CreateKESTOTcpManager());
  ASSERT_TRUE(tcptest::WaitFor([] { return GetKESTOTcpManager()->IsConnected(); }));
  EXPECT_TRUE(GetVRFTcpManager()->IsConnected());
  std::vector<peers::PeerRecord> keys = peer.Requests(1);
  // The platform manager was connected before the member-centre one was created, so the keys stand
  // in that order. The second hid is the 12-character hardware id followed by the 16-character
  // product UUID.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].version, 2);
  EXPECT_EQ(KeyHid(keys[0]), "00155D0A0B0C");
  EXPECT_EQ(keys[1].version, 1);
  EXPECT_EQ(KeyHid(keys[1]), "00155D0A0B0C4C4C4544004D3510");
  EXPECT_TRUE(keys[0].keyBodyOk && keys[1].keyBodyOk);
}

TEST_F(Stage101, BodyValuesAreEscaped) {
  // Holds a quote, a backslash and a newline, the characters that would break the JSON body if
  // copied as they are. SetUp assigns the name again, so the change does not reach the next test.
  GetLocalEnvironment().osName = u"Debian \"12\"\\x\n";
  peers::PlatformPeer peer(TlsPeer());
  ASSERT_TRUE(peer.ok());
  KnowPeer(peer);
  // The outcome of the stage does not matter here; a refusal is enough to get one request body
  // recorded.
  peer.On(101, 5, {PeerAction::Reply("{\"code\":\"90001\"}")});
  ASSERT_TRUE(CreateVRFTcpManager());
  ASSERT_TRUE(tcptest::WaitFor([] { return GetVRFTcpManager()->IsConnected(); }));
  CString code, errorText;
  EXPECT_EQ(TCPGetInfo(code, errorText), kStageRefused);
  ASSERT_EQ(peer.Requests(101).size(), 1u);
  const std::string body = peer.Requests(101)[0].body;
  // The text search pins the exact escapes, and the parse below shows that the body as a whole is
  // still valid JSON.
  EXPECT_NE(body.find("\"platform_os\":\"Debian \\\"12\\\"\\\\x\\n\""), std::string::npos) << body;
  rapidjson::Document doc;
  doc.Parse(body.c_str());
  EXPECT_FALSE(doc.HasParseError());
}

// Crosses the two ways into the skip path with the presence of 101.ini. With the file the stage is
// done and still reports the peer's 80001, or an empty code when held; without it the results are
// refused for 80001 and transport failure with text 10 for the hold.
TEST_F(Stage101, SkipPathUsesTheCachedReply) {
  enum class Server { kUseCache, kHeld };
  struct Row {
    const char* name;
    Server server;
    bool cached;
    int result;
    const char16_t* code;
    const char16_t* errorText;
  } rows[] = {
      {"80001 with 101.ini", Server::kUseCache, true, kStageDone, u"80001", u""},
      {"80001 without 101.ini", Server::kUseCache, false, kStageRefused, u"80001", u""},
      {"held with 101.ini", Server::kHeld, true, kStageDone, u"", u""},
      {"held without 101.ini", Server::kHeld, false, kStageTransportFailed, u"", u"10"},
  };
  for (const Row& row : rows) {
    Reset();
    // Every row needs a clean start: a manager left from the row before would still point at that
    // row's peer, and a leftover 101.ini would turn a row without cache into a success.
    DeleteTcpManagers();
    std::remove((folder_.Path() + "/USER/SET/101.ini").c_str());
    std::remove((folder_.Path() + "/SYS/SET/SBKIP.ini").c_str());
    // Has no HRX entry, so TLS stays on as the peer needs. Its CDN value must end up as the single
    // CDN host, in place of the cached reply's cdn.example.
    folder_.Write("SYS/SET/VRF.ini", "[SYS]\r\nCDN=https://cdn-ini\r\n");
    if (row.cached)
      SaveStageCache(CString(platform::Utf8ToUtf16(ReplyJson::Complete().Text())), u"101.ini");

    peers::PlatformPeer peer(TlsPeer());
    ASSERT_TRUE(peer.ok());
    peer.On(101, 5, {PeerAction::Reply("{\"code\":\"80001\"}")});
    // In the held rows the peer runs too, but nothing tells the manager its port, so only the
    // built-in addresses on port 9 are left to try.
    if (row.server == Server::kUseCache) KnowPeer(peer);
    // Held: the built-in servers refuse, and after three passes the
    // manager holds every request.
    ASSERT_TRUE(CreateVRFTcpManager()) << row.name;
    CVRFSocketManager* manager = GetVRFTcpManager();
    // The request must not go out before the manager has settled in the state the row is about,
    // connected or holding; otherwise the result would depend on timing.
    ASSERT_TRUE(tcptest::WaitFor([&] {
      return row.server == Server::kHeld ? manager->IsNoRetryActive() : manager->IsConnected();
    })) << row.name;

    CString code, errorText;
    EXPECT_EQ(TCPGetInfo(code, errorText), row.result) << row.name;
    EXPECT_EQ(code, CString(row.code)) << row.name;
    EXPECT_EQ(errorText, CString(row.errorText)) << row.name;
    // The cached quote member names two entries, MOSA and X, yet the record must end up with one
    // quote server.
    if (row.result == kStageDone) {
      // The cached reply's lists, then the built-in news URL and VRF.ini.
      EXPECT_EQ(Record().quoteServers.GetSize(), 1) << row.name;
      EXPECT_EQ(Record().newsUrls.GetSize(), 1) << row.name;
      ASSERT_EQ(Record().cdnHosts.GetSize(), 1) << row.name;
      EXPECT_EQ(Record().cdnHosts[0], CString(u"https://cdn-ini")) << row.name;
    } else {
      EXPECT_TRUE(Record().quoteServers.IsEmpty()) << row.name;
    }
    // The skip path never writes SBKIP.ini.
    EXPECT_EQ(folder_.Read("SYS/SET/SBKIP.ini").find("hrx1"), std::string::npos) << row.name;
  }
  EXPECT_NE(apitest::LogText().find("= E = 略過101階段"), std::string::npos);
}

// HRX without HRXOfficial turns TLS off; adding HRXOfficial turns it back on and its address wins.
// HRX=nothing still turns TLS off, but as it gives no address the choice falls back to a.example:1
// from SBKIP.ini.
TEST_F(Stage101, VrfIniChoosesTheServerAndTheTls) {
  struct Row {
    const char* name;
    const char* ini;  // null: no VRF.ini
    bool tls;
    const char16_t* chosenHost;
    int chosenPort;
  } rows[] = {
      {"no file", nullptr, true, u"a.example", 1},
      {"HRX alone", "[SYS]\r\nHRX=127.0.0.1:5555\r\n", false, u"127.0.0.1", 5555},
      {"HRX and HRXOfficial", "[SYS]\r\nHRX=127.0.0.1:5555\r\nHRXOfficial=b.example:6666\r\n", true,
       u"b.example", 6666},
      {"HRXOfficial alone", "[SYS]\r\nHRXOfficial=b.example:6666\r\n", true, u"b.example", 6666},
      {"HRX not an address", "[SYS]\r\nHRX=nothing\r\n", false, u"a.example", 1},
  };
  for (const Row& row : rows) {
    apitest::ResetDiscovery();
    std::remove((folder_.Path() + "/SYS/SET/VRF.ini").c_str());
    if (row.ini != nullptr) folder_.Write("SYS/SET/VRF.ini", row.ini);
    folder_.Write("SYS/SET/SBKIP.ini", "[VRF]\r\nhrx=a.example:1;1,c.example:2;2\r\n");
    const SVRFManagerConfig config = BuildVRFManagerConfig();
    EXPECT_EQ(config.tls, row.tls) << row.name;
    EXPECT_EQ(Record().chosenPlatformServer.host, CString(row.chosenHost)) << row.name;
    EXPECT_EQ(Record().chosenPlatformServer.port, row.chosenPort) << row.name;
    // A server named by VRF.ini is the last one the manager knows.
    ASSERT_FALSE(config.servers.empty());
    // Port 1 marks the rows that fell back to SBKIP.ini. For HRX=nothing the file exists but the
    // port is 1, so the right side is false and the last server must differ from the chosen
    // a.example.
    EXPECT_EQ(config.servers.back().host == CString(row.chosenHost), row.ini != nullptr &&
                                                                          row.chosenPort != 1)
        << row.name;
    EXPECT_EQ(config.pid, CString(u"VRK"));
    EXPECT_EQ(config.ver, CString(u"48"));
  }
}

TEST_F(Stage101, PlainManagerIsLoggedOnce) {
  folder_.Write("SYS/SET/VRF.ini", "[SYS]\r\nHRX=127.0.0.1:9\r\n");
  ASSERT_TRUE(CreateVRFTcpManager());
  // The log is read without waiting, so the line has to be written by the time CreateVRFTcpManager
  // returns. No peer is needed, since port 9 on the loopback refuses.
  const std::string log = apitest::LogText();
  const std::string line =
      "= W = [VRFTcpManager]TLS is off (VRF.ini HRX without HRXOfficial): ***.*.0.1:9";
  const std::size_t at = log.find(line);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log.find(line, at + 1), std::string::npos);
}

TEST_F(Stage101, BuiltinPlatformServersWhenNoneIsKnown) {
  BuiltinEndpoints two;
  two.platformServers[0] = {u"one.invalid", 443, 3, 0};
  two.platformServers[1] = {u"two.invalid", 443, 3, 0};
  std::set<std::u16string> firstChoices;
  for (std::uint32_t seed = 0; seed < 16; ++seed) {
    // ResetDiscovery installs its own loopback endpoints and clears the seed, so both have to be
    // set again after it in every round.
    apitest::ResetDiscovery();
    apitesting::SetBuiltinEndpoints(&two);
    apitesting::SetDiscoverySeed(seed);
    const SVRFManagerConfig config = BuildVRFManagerConfig();
    ASSERT_EQ(config.servers.size(), 2u);
    EXPECT_NE(config.servers[0].host, config.servers[1].host);
    EXPECT_EQ(config.servers[0].port, 443);
    EXPECT_EQ(config.servers[0].sl, 3);
    // The chosen server is the head of the shuffled list, and the differing hosts checked above
    // show that shuffling neither drops nor repeats an entry.
    EXPECT_EQ(Record().chosenPlatformServer.host, config.servers[0].host);
    firstChoices.insert(std::u16string(config.servers[0].host.GetString()));
  }
  // The shuffle does shuffle.
  EXPECT_EQ(firstChoices.size(), 2u);
  apitest::ResetDiscovery();
}

}  // namespace
