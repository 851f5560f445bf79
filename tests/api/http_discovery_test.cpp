// HTTP discovery against the scripted HTTP peer: the attempts it makes,
// the body it sends, SBKIP.ini and the VRF.ini overrides.
#include <gtest/gtest.h>

#include <map>

#include "api/discovery_testing.h"
#include "api/local_environment.h"
#include "api/server_discovery.h"
#include "api/server_lists.h"
#include "foundation/connect_environment.h"
#include "foundation/singleton_manager.h"
#include "foundation/string_cipher.h"
#include "platform/base/ini.h"
#include "platform/base/utf.h"
#include "tests/api/support/api_test_support.h"
#include "tests/api/support/discovery_test_support.h"
#include "tools/test_peers/http_peer.h"

using apitest::Record;
using apitest::ReplyJson;

namespace {

// Runs HTTPGetInfo and the readers of SBKIP.ini and VRF.ini against a scripted HTTP peer and a
// program folder of the test's own. A test writes the ini files and sets the peer's replies first,
// then makes the call, then compares the requests the peer recorded, the rewritten file and the
// shared record. Reset empties that record but neither the folder nor the peer's request history,
// so tests that loop either rely on what is left or count from where they started. The override
// tests skip the network and compare the record's lists as short texts.
CString W(const std::string& utf8) { return CString(platform::Utf8ToUtf16(utf8)); }
std::string U8(const CString& text) { return platform::Utf16ToUtf8(text.GetString()); }

class HttpDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    LocalEnvironment& env = GetLocalEnvironment();
    // Both values come back in the request body, as "app_ver" and "hid".
    env.appVersion = u"48";
    env.hardwareId = u"00155D0A0B0C";
  }
  // A clean record with the built-in endpoints on the peer.
  void Reset() {
    apitest::ResetDiscovery();
    BuiltinEndpoints local;
    // The built-in URLs lie on the peer too, so falling back to them shows up in its records under
    // a path of its own.
    local.discoveryUrls[0] = W(peer_.BaseUrl() + "/builtin1");
    local.discoveryUrls[1] = W(peer_.BaseUrl() + "/builtin2");
    local.platformServers[0] = {u"127.0.0.1", 1, 3, 0};
    local.platformServers[1] = {u"127.0.0.1", 2, 3, 0};
    local.newsUrl = W(peer_.BaseUrl() + "/news");
    apitesting::SetBuiltinEndpoints(&local);
  }
  void TearDown() override { apitest::ResetDiscovery(); }

  // HTTPGetInfo appends "/v3/getInfo" to a base URL, so Answer("/p", ...) serves "/p/v3/getInfo".
  // Tests that leave a path without a route expect the attempt there to fail.
  void Answer(const std::string& prefix, const std::string& reply) {
    peers::HttpRoute route;
    route.body = reply;
    peer_.SetRoute("POST", prefix + "/v3/getInfo", route);
  }
  // An absent key and an empty value both come back as "", so an empty result does not show that
  // the key was removed. The buffer holds 4095 characters and a terminator; a longer value would
  // be cut.
  std::string Sbkip(const char* key) const {
    WCHAR value[4096] = {};
    GetPrivateProfileStringW(u"VRF", W(key).GetString(), u"", value, 4096,
                             (GetLocalEnvironment().homeFolder + u"\\SYS\\SET\\SBKIP.ini").GetString());
    return U8(CString(value));
  }
  // Covers every request since the fixture was built, in order of arrival.
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const peers::HttpRecord& r : peer_.Records()) paths.push_back(r.path);
    return paths;
  }

  apitest::ProgramFolder folder_;
  peers::HttpPeer peer_;
};

// The same list is given once plain under "tf" and once encrypted under "tf1". The exact
// comparison of paths also proves that no built-in URL is tried after a list has failed.
TEST_F(HttpDiscovery, EveryListedUrlIsTriedOnceInOrder) {
  const std::string base = peer_.BaseUrl();
  const std::string list = base + "/a;1," + base + "/b;2," + base + "/c;3";
  for (const char* key : {"tf", "tf1"}) {
    Reset();
    const std::string value = std::string(key) == "tf1" ? U8(EncryptString(W(list))) : list;
    folder_.Write("SYS/SET/SBKIP.ini", "[VRF]\r\n" + std::string(key) + "=" + value + "\r\n");
    // Requests of the previous pass are still recorded; this count lets them be cut off before
    // comparing.
    const std::size_t before = peer_.Records().size();
    CString code;
    EXPECT_EQ(HTTPGetInfo(code), 0) << key;
    EXPECT_EQ(apitesting::HttpDiscoveryRetryCounter(), 0) << key;
    std::vector<std::string> paths = Paths();
    paths.erase(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(paths, (std::vector<std::string>{"/a/v3/getInfo", "/b/v3/getInfo", "/c/v3/getInfo"}))
        << key;
  }
}

TEST_F(HttpDiscovery, WithoutAListOneBuiltinUrlIsTriedOnce) {
  // Either built-in URL is accepted for any seed. What counts is that one request is made and the
  // other URL is not tried after the failure.
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    Reset();
    apitesting::SetDiscoverySeed(seed);
    const std::size_t before = peer_.Records().size();
    CString code;
    EXPECT_EQ(HTTPGetInfo(code), 0);
    const std::vector<std::string> paths = Paths();
    ASSERT_EQ(paths.size(), before + 1);
    EXPECT_TRUE(paths.back() == "/builtin1/v3/getInfo" || paths.back() == "/builtin2/v3/getInfo")
        << paths.back();
  }
}

TEST_F(HttpDiscovery, SuccessSendsTheBodyAndKeepsTheListsInSbkip) {
  // "hrx=x" is there only to be emptied: after a success the plain keys must not keep old values
  // beside the encrypted ones.
  folder_.Write("SYS/SET/SBKIP.ini", "[VRF]\r\ntf=" + peer_.BaseUrl() + "/p;1\r\nhrx=x\r\n");
  Answer("/p", ReplyJson::Complete().Text());
  CString code;
  ASSERT_EQ(HTTPGetInfo(code), 1);
  EXPECT_EQ(code, CString(u"00000"));
  ASSERT_EQ(peer_.Records().size(), 1u);
  // Compared character for character, so the order of the members and the space between "platform"
  // and its colon count as well.
  EXPECT_EQ(peer_.Records()[0].body,
            "{\"pid\":\"VRK\",\"app_key\":\"com.varkel.tq\",\"app_ver\":\"48\",\"platform\" "
            ":\"WINDOWS\",\"device\":\"PC\",\"hid\":\"00155D0A0B0C\",\"platform_os\":\"25\","
            "\"conn_type\":\"NET\"}");
  // Encrypted lists in tf1 and hrx1, the plain keys emptied.
  EXPECT_TRUE(Sbkip("tf").empty());
  EXPECT_TRUE(Sbkip("hrx").empty());
  // The stored list is the one from the reply, not the URL that was asked, and it keeps the part
  // after the semicolon.
  EXPECT_EQ(U8(DecryptString(W(Sbkip("tf1")))), "https://p1.example;JP,https://p2.example;TW");
  EXPECT_EQ(U8(DecryptString(W(Sbkip("hrx1")))), "hrx-one.example:443;1");
  EXPECT_EQ(Sbkip("tf1").find("example"), std::string::npos);
  // The URLs in memory lose their sl part.
  ASSERT_EQ(Record().platformHosts.GetSize(), 2);
  // The file needs "url;sl" while requests need the bare URL, so the cut has to come after the
  // list is saved.
  EXPECT_EQ(Record().platformHosts[1], CString(u"https://p2.example"));
  EXPECT_EQ(Record().platformId, CString(u"VRK"));
  EXPECT_EQ(Record().applicationId, CString(u"com.varkel.tq"));
}

TEST_F(HttpDiscovery, BodyValuesAreEscaped) {
  GetLocalEnvironment().hardwareId = u"a\"b\\c";
  // No list is given, so either built-in URL may be picked and both must answer.
  Answer("/builtin1", ReplyJson::Complete().Text());
  Answer("/builtin2", ReplyJson::Complete().Text());
  CString code;
  ASSERT_EQ(HTTPGetInfo(code), 1);
  EXPECT_NE(peer_.Records()[0].body.find("\"hid\":\"a\\\"b\\\\c\""), std::string::npos);
}

TEST_F(HttpDiscovery, SbkipDoesNotGrowFromRunToRun) {
  folder_.Write("SYS/SET/SBKIP.ini", "[VRF]\r\ntf=" + peer_.BaseUrl() + "/p;1\r\n");
  // The reply names the same peer path again, so each later run can find its URL in the list that
  // the run before stored.
  Answer("/p", ReplyJson::Complete().Set("tf", R"([{"ip":")" + peer_.BaseUrl() + R"(/p","sl":"1"}])").Text());
  std::string first;
  for (int run = 0; run < 10; ++run) {
    // Every start begins with an empty record.
    Reset();
    CString code;
    ASSERT_EQ(HTTPGetInfo(code), 1) << run;
    // The first run turns the plain key into the encrypted one. From then on the file must stay
    // identical, as a list that is appended to on each start would grow here.
    if (run == 0) first = folder_.Read("SYS/SET/SBKIP.ini");
  }
  EXPECT_EQ(folder_.Read("SYS/SET/SBKIP.ini"), first);
  EXPECT_EQ(Record().brokerHosts.GetSize(), 1);
}

// Spaces around entries are trimmed. In "tf" the empty entry ends the list, so u3 is not taken. In
// "hrx" an entry needs a host, a port and a number after the semicolon, neither of them 0, and the
// repeated "h:1;1" is taken once, which leaves h and h6. Where both forms are present, the
// encrypted one is used.
TEST_F(HttpDiscovery, SbkipEntriesAreCheckedAndThePlainFormIsTheFallback) {
  struct Row {
    const char* name;
    std::string file;
    std::vector<std::string> urls;
    std::vector<std::string> servers;
  } rows[] = {
      {"plain",
       "[VRF]\r\ntf=u1;1, u2;2 ,,u3;3\r\nhrx=h:1;1,bad,h2:0;1,h3:5;0,:5;1,h4:5;,h5:;1,h6:7;2, h:1;1\r\n",
       {"u1;1", "u2;2"},
       {"h:1;1", "h6:7;2"}},
      {"encrypted wins",
       "[VRF]\r\ntf1=" + U8(EncryptString(u"e1;1")) + "\r\ntf=u1;1\r\nhrx1=" +
           U8(EncryptString(u"e:9;4")) + "\r\nhrx=h:1;1\r\n",
       {"e1;1"},
       {"e:9;4"}},
      {"missing file", "", {}, {}},
  };
  for (const Row& row : rows) {
    apitest::ResetDiscovery();
    folder_.Write("SYS/SET/SBKIP.ini", row.file);
    ReadSBKIPServers();
    std::vector<std::string> urls, servers;
    for (INT_PTR i = 0; i < Record().platformHosts.GetSize(); ++i)
      urls.push_back(U8(Record().platformHosts[i]));
    for (INT_PTR i = 0; i < Record().brokerHosts.GetSize(); ++i) {
      const VRF::_ip_port& s = Record().brokerHosts[i];
      // Rebuilds the "host:port;number" form of the file, so expected values read like the input.
      servers.push_back(U8(s.host) + ":" + std::to_string(s.port) + ";" + std::to_string(s.value1));
    }
    EXPECT_EQ(urls, row.urls) << row.name;
    EXPECT_EQ(servers, row.servers) << row.name;
  }
}

// ---- VRF.ini overrides ------------------------------------------------------

std::string Servers(const VRF::ServerList& list) {
  // Only host and port enter the text, so a difference in the other fields of an address does not
  // show.
  std::string text;
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    text += (i ? "," : "") + U8(list[i].host) + ":" + std::to_string(list[i].port);
  return text;
}

// For the containers that can be iterated directly; TextsOf does the same for the lists read by
// index.
template <class List>
std::string Texts(const List& list) {
  std::string text;
  for (const CString& item : list) text += (text.empty() ? "" : ",") + U8(item);
  return text;
}

std::string TextsOf(const VRF::TextList& list) {
  std::string text;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) text += (i ? "," : "") + U8(list[i]);
  return text;
}

// MOSA, TRADE and NEWS_CONVERGENCE get a key only when they have entries, whereas the others are
// present even when empty. Expected maps must follow this, since they are compared whole.
std::map<std::string, std::string> Lists() {
  const VRF::_VRF& r = Record();
  std::map<std::string, std::string> lists;
  for (INT_PTR i = 0; i < r.quoteServers.GetSize(); ++i)
    lists["MOSA"] += (i ? "," : "") + U8(r.quoteServers[i].host) + ":" +
                     std::to_string(r.quoteServers[i].port);
  for (INT_PTR i = 0; i < r.tradeServers.GetSize(); ++i)
    lists["TRADE"] += (i ? "," : "") + U8(r.tradeServers[i].name) + "=" +
                      Servers(r.tradeServers[i].hosts);
  lists["AI"] = Servers(r.assistantHosts);
  // Copied into a ServerList only so that Servers can format it.
  VRF::ServerList qdx;
  for (const VRF::_ip_port& s : r.dataServiceHosts) qdx.Add(s);
  lists["QDX"] = Servers(qdx);
  lists["ZEPH"] = Texts(r.analysisHosts);
  lists["NEWS"] = TextsOf(r.newsUrls);
  lists["CDN"] = TextsOf(r.cdnHosts);
  lists["KESTO"] = Servers(r.serviceHosts);
  for (const VRF::_ip_port& s : r.newsHosts)
    lists["NEWS_CONVERGENCE"] += (lists["NEWS_CONVERGENCE"].empty() ? "" : ",") + U8(s.host) +
                                 ":" + std::to_string(s.port) + ";" + std::to_string(s.value1);
  lists["mark"] = GetService<CConnectEnvironment>()->m_bMark ? "set" : "";
  return lists;
}

void FillKnownLists() {
  VRF::_VRF& r = Record();
  r.quoteServers.Add({u"q", 1});
  VRF::_trade_server trade;
  trade.name = u"T";
  trade.hosts.Add({u"t", 1, 0, 0});
  r.tradeServers.Add(trade);
  r.assistantHosts.Add({u"a", 1, 0, 0});
  r.dataServiceHosts.push_back({u"x", 1, 0, 0});
  r.analysisHosts.push_back(u"z");
  r.newsUrls.Add(u"n");
  r.cdnHosts.Add(u"c");
  r.serviceHosts.Add({u"k", 1, 0, 0});
  r.newsHosts.push_back({u"nh", -1, 1, 0});
}

const char* kAllOverrides =
    "[SYS]\r\nMOSA=10.0.0.1:1\r\nTRADE=10.0.0.2:2\r\nAI=10.0.0.3:3\r\nQDX=10.0.0.4:4\r\n"
    "ZEPH=zeph-ini\r\nNEWS=https://news-ini\r\nCDN=https://cdn-ini\r\nKESTO=10.0.0.5:5\r\n"
    "NEWS_CONVERGENCE=nc-ini\r\n";

// MOSA, TRADE and CDN are replaced and QDX is appended to on both transports. AI is replaced for
// HTTP but appended to for stage 101, and ZEPH is the reverse. NEWS, KESTO and NEWS_CONVERGENCE
// are applied by stage 101 only. An invalid address leaves the known list as it was, and the mark
// depends on the file being there, not on its content.
TEST_F(HttpDiscovery, VrfIniOverridesPerTransport) {
  using Lists_ = std::map<std::string, std::string>;
  struct Row {
    const char* name;
    // nullptr stands for no file at all.
    const char* ini;
    bool stage101;
    Lists_ expected;
  } rows[] = {
      {"stage 101", kAllOverrides, true,
       {{"MOSA", "10.0.0.1:1"}, {"TRADE", "=10.0.0.2:2"}, {"AI", "a:1,10.0.0.3:3"},
        {"QDX", "x:1,10.0.0.4:4"}, {"ZEPH", "zeph-ini"}, {"NEWS", "https://news-ini"},
        {"CDN", "https://cdn-ini"}, {"KESTO", "k:1,10.0.0.5:5"},
        {"NEWS_CONVERGENCE", "nh:-1;1,nc-ini:-1;0"}, {"mark", "set"}}},
      {"http", kAllOverrides, false,
       {{"MOSA", "10.0.0.1:1"}, {"TRADE", "=10.0.0.2:2"}, {"AI", "10.0.0.3:3"},
        {"QDX", "x:1,10.0.0.4:4"}, {"ZEPH", "z,zeph-ini"}, {"NEWS", "n"},
        {"CDN", "https://cdn-ini"}, {"KESTO", "k:1"}, {"NEWS_CONVERGENCE", "nh:-1;1"},
        {"mark", "set"}}},
      {"invalid addresses", "[SYS]\r\nMOSA=nocolon\r\nTRADE=t:\r\nAI=:3\r\nQDX=q:0\r\nKESTO=k:x\r\n",
       true,
       {{"MOSA", "q:1"}, {"TRADE", "T=t:1"}, {"AI", "a:1"}, {"QDX", "x:1"}, {"ZEPH", "z"},
        {"NEWS", "n"}, {"CDN", "c"}, {"KESTO", "k:1"}, {"NEWS_CONVERGENCE", "nh:-1;1"},
        {"mark", "set"}}},
      {"no file", nullptr, true,
       {{"MOSA", "q:1"}, {"TRADE", "T=t:1"}, {"AI", "a:1"}, {"QDX", "x:1"}, {"ZEPH", "z"},
        {"NEWS", "n"}, {"CDN", "c"}, {"KESTO", "k:1"}, {"NEWS_CONVERGENCE", "nh:-1;1"},
        {"mark", ""}}},
  };
  for (const Row& row : rows) {
    apitest::ResetDiscovery();
    if (row.ini != nullptr) {
      folder_.Write("SYS/SET/VRF.ini", row.ini);
    } else {
      // The folder is shared by all rows, so the file of the row before has to be deleted.
      std::remove((folder_.Path() + "/SYS/SET/VRF.ini").c_str());
    }
    FillKnownLists();
    if (row.stage101) {
      // The result tells whether the file was there: the row with nothing but invalid addresses
      // still expects true.
      EXPECT_EQ(LoadServerListFromIni(), row.ini != nullptr) << row.name;
    } else {
      ApplyHttpServerOverrides();
    }
    EXPECT_EQ(Lists(), row.expected) << row.name;
  }
}

// A "VRF" base URL takes the place of the SBKIP.ini list, so "/listed" is never asked. The
// overrides must run after the reply is parsed, or the reply's own assistant server would stand
// beside 10.0.0.3.
TEST_F(HttpDiscovery, VrfIniBaseUrlAndOverridesAfterSuccess) {
  folder_.Write("SYS/SET/SBKIP.ini", "[VRF]\r\ntf=" + peer_.BaseUrl() + "/listed;1\r\n");
  folder_.Write("SYS/SET/VRF.ini", "[SYS]\r\nVRF=" + peer_.BaseUrl() + "/local\r\nAI=10.0.0.3:3\r\n");
  Answer("/local", ReplyJson::Complete().Text());
  CString code;
  ASSERT_EQ(HTTPGetInfo(code), 1);
  ASSERT_EQ(Paths(), std::vector<std::string>{"/local/v3/getInfo"});
  EXPECT_EQ(Servers(Record().assistantHosts), "10.0.0.3:3");  // replaced after the reply
}

}  // namespace
