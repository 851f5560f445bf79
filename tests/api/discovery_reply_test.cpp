// The two discovery replies: which members each transport requires, what
// goes into the platform record, and what malformed replies do.
#include <gtest/gtest.h>

#include "api/discovery_reply.h"
#include "tests/api/support/api_test_support.h"
#include "tests/api/support/discovery_test_support.h"

using apitest::Record;
using apitest::ReplyJson;

namespace {

// Feeds reply texts to ParseGetInfoReply and ParseStage101Reply and checks the outcome in the one
// record that Record() returns. ReplyJson::Complete() gives a reply both parsers accept, and each
// test replaces or removes members of it to reach a single rule. That record outlives a test and
// accepted replies append to several of its lists, so the fixture clears it before and after each
// test. Tests that run both parsers clear it in between as well, unless the accumulation is what
// they check. The last test needs no record and checks DecodeFormText alone.
class DiscoveryReply : public ::testing::Test {
 protected:
  void SetUp() override { apitest::ResetDiscovery(); }
  void TearDown() override { apitest::ResetDiscovery(); }
  apitest::ProgramFolder folder_;
};

// Meaningful only after ResetDiscovery, since leftovers of an earlier reply would count as
// committed. An accepted complete reply fills at least cdnHosts, so a half-committed reply shows
// up here.
bool NothingCommitted() {
  const VRF::_VRF& r = Record();
  return r.quoteServers.IsEmpty() && r.cdnHosts.IsEmpty() && r.tradeServers.IsEmpty() &&
         r.brokerHosts.IsEmpty() && r.assistantHosts.IsEmpty() && r.platformHosts.IsEmpty() &&
         r.appVersion.IsEmpty();
}

// Both parsers need "cdn" and "quote" as well as readable JSON. HTTP also needs "tf", stage 101
// also needs "hrx" and "kesto", and "trade" may be absent for either. A "code" that is missing or
// not a text does not refuse the reply, but a text such as "80001" does.
TEST_F(DiscoveryReply, RequiredMembersPerTransport) {
  struct Row {
    const char* name;
    std::string reply;
    bool http, stage101;
    // Expected out parameter, u"" where the reply holds no text code. It does not tell acceptance:
    // "no cdn" yields 00000 and is still turned down.
    const char16_t* code;
  } rows[] = {
      {"complete", ReplyJson::Complete().Text(), true, true, u"00000"},
      {"no cdn", ReplyJson::Complete().Remove("cdn").Text(), false, false, u"00000"},
      {"no hrx", ReplyJson::Complete().Remove("hrx").Text(), true, false, u"00000"},
      {"no tf", ReplyJson::Complete().Remove("tf").Text(), false, true, u"00000"},
      {"no trade", ReplyJson::Complete().Remove("trade").Text(), true, true, u"00000"},
      {"no quote", ReplyJson::Complete().Remove("quote").Text(), false, false, u"00000"},
      {"no kesto", ReplyJson::Complete().Remove("kesto").Text(), true, false, u"00000"},
      {"cdn not a list", ReplyJson::Complete().Set("cdn", "\"x\"").Text(), false, false, u"00000"},
      {"hrx not a list", ReplyJson::Complete().Set("hrx", "{}").Text(), true, false, u"00000"},
      {"refused", ReplyJson::Complete().Set("code", "\"80001\"").Text(), false, false, u"80001"},
      {"no code", ReplyJson::Complete().Remove("code").Text(), true, true, u""},
      {"code a number", ReplyJson::Complete().Set("code", "0").Text(), true, true, u""},
      {"not json", "<html>busy</html>", false, false, u""},
      {"array", "[1,2]", false, false, u""},
      {"empty", "", false, false, u""},
      {"cut short", ReplyJson::Complete().Text().substr(0, 40), false, false, u""},
  };
  for (const Row& row : rows) {
    for (bool stage101 : {false, true}) {
      // Needed on each pass, because lists are appended to and the check below expects exactly one
      // CDN host.
      apitest::ResetDiscovery();
      // A non-empty start value shows that the parser overwrites the caller's text even when it
      // fails, as for "not json", where u"" is expected.
      CString code = u"previous";
      const bool ok = stage101 ? ParseStage101Reply(row.reply, code)
                               : ParseGetInfoReply(row.reply, code);
      const std::string label = std::string(row.name) + (stage101 ? " / 101" : " / http");
      EXPECT_EQ(ok, stage101 ? row.stage101 : row.http) << label;
      EXPECT_EQ(code, CString(row.code)) << label;
      // A reply that is not accepted leaves nothing behind.
      if (ok) {
        EXPECT_EQ(Record().cdnHosts.GetSize(), 1) << label;
      } else {
        EXPECT_TRUE(NothingCommitted()) << label;
      }
    }
  }
}

// In "abc:443" the colon is the fourth character, so stage 101 drops the entry while HTTP keeps
// it. In "longhost:444" it is the ninth, so both take it.
TEST_F(DiscoveryReply, Stage101FindsTheColonOnlyFromTheSeventhCharacter) {
  const std::string reply =
      ReplyJson::Complete()
          .Set("hrx", R"([{"ip":"abc:443","sl":"2"},{"ip":"longhost:444","sl":"3"}])")
          .Text();
  CString code;
  ASSERT_TRUE(ParseGetInfoReply(reply, code));
  ASSERT_EQ(Record().brokerHosts.GetSize(), 2);
  EXPECT_EQ(Record().brokerHosts[0].host, CString(u"abc"));
  EXPECT_EQ(Record().brokerHosts[0].value1, 2);

  // Without this the entries of the HTTP pass would still be in the record, and the count of one
  // below would say nothing about stage 101.
  apitest::ResetDiscovery();
  ASSERT_TRUE(ParseStage101Reply(reply, code));
  ASSERT_EQ(Record().brokerHosts.GetSize(), 1);
  EXPECT_EQ(Record().brokerHosts[0].host, CString(u"longhost"));
  EXPECT_EQ(Record().brokerHosts[0].port, 444);
  EXPECT_EQ(Record().brokerHosts[0].value1, 3);
}

TEST_F(DiscoveryReply, HttpReplyFillsTheRecord) {
  VRF::_VRF& r = Record();
  // Non-zero selections make the parser's return to 0 visible.
  r.selectedQuoteServer = 3;
  r.selectedTradeServer = 4;
  r.cdnHosts.Add(u"https://kept.example");  // lists are appended to
  CString code;
  ASSERT_TRUE(ParseGetInfoReply(ReplyJson::Complete().Text(), code));
  EXPECT_EQ(r.selectedQuoteServer, 0);
  EXPECT_EQ(r.selectedTradeServer, 0);
  EXPECT_EQ(r.appVersion, CString(u"49"));
  EXPECT_EQ(r.appVersionName, CString(u"4.9"));
  EXPECT_EQ(r.updateEnforced, 1);
  EXPECT_EQ(r.disclaimerId, CString(u"7"));
  EXPECT_EQ(r.disclaimerContent, CString(u"a b\u4e2d"));
  ASSERT_EQ(r.announcements.GetSize(), 1);
  EXPECT_EQ(r.announcements[0].type, u'N');
  EXPECT_EQ(r.announcements[0].occasion, u'L');
  EXPECT_EQ(r.announcements[0].endDate, CString(u"2"));
  // Only the servers of the "MOSA" entry are quote servers.
  ASSERT_EQ(r.quoteServers.GetSize(), 1);
  EXPECT_EQ(r.quoteServers[0].host, CString(u"1.2.3.4"));
  EXPECT_EQ(r.quoteServers[0].port, 9000);
  // "tf": "%s;%s", and the entry whose sl is the server location is current.
  ASSERT_EQ(r.platformHosts.GetSize(), 2);
  EXPECT_EQ(r.platformHosts[0], CString(u"https://p1.example;JP"));
  // A zero-based index: the second "tf" entry is the one in use, while the JP entry checked above
  // has index 0.
  EXPECT_EQ(r.platformHostInUse, 1);
  // The host added beforehand stays at index 0 and the reply's own follows at index 1.
  ASSERT_EQ(r.cdnHosts.GetSize(), 2);
  EXPECT_EQ(r.cdnHosts[1], CString(u"https://cdn.example"));
  ASSERT_EQ(r.assistantHosts.GetSize(), 1);
  EXPECT_EQ(r.assistantHosts[0].port, 5000);
  ASSERT_EQ(r.dataServiceHosts.size(), 1u);
  EXPECT_EQ(r.dataServiceHosts[0].host, CString(u"qdx.example"));
  ASSERT_EQ(r.serviceHosts.GetSize(), 1);
  ASSERT_EQ(r.analysisHosts.size(), 1u);
  ASSERT_EQ(r.exchangeTexts.size(), 1u);
  EXPECT_TRUE(r.newsHosts.empty());  // "news" is read by stage 101 only
}

TEST_F(DiscoveryReply, Stage101ReplyFillsTheRecord) {
  VRF::_VRF& r = Record();
  // An entry that must be gone afterwards, which separates replacing this list from appending to
  // it.
  r.newsHosts.push_back({u"old", -1, 0, 0});
  // Set before parsing, because the parser compares it with the hosts it reads. It equals the
  // second "hrx" entry, hence the expected index 1.
  r.chosenPlatformServer.host = u"hrx-two.example";
  const std::string reply =
      ReplyJson::Complete()
          .Set("trade", R"([{"name":"A","ip":"1.1.1.1:80","ct":"5"},{"name":"B","ip":"2.2.2.2:81"}])")
          .Set("hrx", R"([{"ip":"hrx-one.example:443","sl":"1"},{"ip":"hrx-two.example:443","sl":"2"}])")
          .Set("news", R"([{"ip":"n1","sl":"4"},{"sl":"5"},{"ip":7}])")
          .Text();
  CString code;
  ASSERT_TRUE(ParseStage101Reply(reply, code));
  // One trade server for all objects, named after the last.
  ASSERT_EQ(r.tradeServers.GetSize(), 1);
  EXPECT_EQ(r.tradeServers[0].name, CString(u"B"));
  ASSERT_EQ(r.tradeServers[0].hosts.GetSize(), 2);
  EXPECT_EQ(r.tradeServers[0].hosts[0].value1, 5);
  // The second "trade" object has no "ct", which reads as 0.
  EXPECT_EQ(r.tradeServers[0].hosts[1].value1, 0);
  // The chosen platform host marks the current server.
  EXPECT_EQ(r.platformHostInUse, 1);
  // The news servers are replaced; objects without a text "ip" are left out.
  ASSERT_EQ(r.newsHosts.size(), 1u);
  EXPECT_EQ(r.newsHosts[0].host, CString(u"n1"));
  // A news entry carries no port here, and -1 stands for that.
  EXPECT_EQ(r.newsHosts[0].port, -1);
  EXPECT_EQ(r.newsHosts[0].value1, 4);
  // The complete reply does carry a disclaimer and announcements, as the HTTP test shows, but
  // stage 101 leaves both alone.
  EXPECT_TRUE(r.disclaimerId.IsEmpty());
  EXPECT_TRUE(r.announcements.IsEmpty());
}

// A bad entry costs only itself, not the reply. Of the "quote" addresses, those without a colon,
// host or port go, as do port 0, the non-numeric port and 99999, which exceeds 65535; "good:1"
// remains. A "tf" entry whose "sl" is a number is kept with that part empty, giving "u;".
TEST_F(DiscoveryReply, MalformedEntriesAreLeftOut) {
  const std::string reply =
      ReplyJson::Complete()
          .Set("app", "\"not an object\"")
          .Set("ann", R"(["x",{"type":"","occasion":5,"title":"t"}])")
          .Set("quote",
               R"([1,"MOSA",{"name":"MOSA","ip":[5,"","nocolon",":1","h:","h:0","h:99999","h:x","good:1"]}])")
          .Set("tf", R"([3,{"ip":5},{"ip":"","sl":"x"},{"ip":"u","sl":7}])")
          .Set("hrx", R"([{"ip":"h:1"},"x",{"ip":"h2:"},{"ip":":5"},{"ip":"h3:12","sl":{}}])")
          .Set("cdn", R"([1,"","c",null])")
          .Set("ai", R"([{"ip":"a:1"},"a:2"])")
          .Set("trade", R"([{"name":5,"ip":"t:1"},7])")
          .Set("zeph", R"({})")
          .Text();
  for (bool stage101 : {false, true}) {
    apitest::ResetDiscovery();
    CString code;
    ASSERT_TRUE(stage101 ? ParseStage101Reply(reply, code) : ParseGetInfoReply(reply, code));
    const VRF::_VRF& r = Record();
    // "app" is a text instead of an object, so the version stays empty although the reply is
    // accepted.
    EXPECT_TRUE(r.appVersion.IsEmpty());
    ASSERT_EQ(r.quoteServers.GetSize(), 1);
    EXPECT_EQ(r.quoteServers[0].host, CString(u"good"));
    ASSERT_EQ(r.platformHosts.GetSize(), 1);
    EXPECT_EQ(r.platformHosts[0], CString(u"u;"));
    ASSERT_EQ(r.cdnHosts.GetSize(), 1);
    EXPECT_EQ(r.cdnHosts[0], CString(u"c"));
    ASSERT_EQ(r.assistantHosts.GetSize(), 1);
    EXPECT_TRUE(r.analysisHosts.empty());
    if (!stage101) {
      ASSERT_EQ(r.announcements.GetSize(), 1);
      // An empty "type" and a numeric "occasion" both become 0, and the announcement itself is
      // kept.
      EXPECT_EQ(r.announcements[0].type, 0);
      EXPECT_EQ(r.announcements[0].occasion, 0);
      ASSERT_EQ(r.brokerHosts.GetSize(), 2);  // "h:1" and "h3:12" with sl 0
      EXPECT_EQ(r.brokerHosts[1].value1, 0);
      ASSERT_EQ(r.tradeServers.GetSize(), 1);
      EXPECT_TRUE(r.tradeServers[0].name.IsEmpty());
    } else {
      EXPECT_TRUE(r.brokerHosts.IsEmpty());  // every ":" is among the first six
    }
  }
}

// There is deliberately no reset between the three calls. Two accepted replies give two quote
// servers and two CDN hosts, while the platform server, which both replies carry, is held once.
TEST_F(DiscoveryReply, RepeatedRepliesDoNotDuplicatePlatformServers) {
  CString code;
  ASSERT_FALSE(ParseGetInfoReply(ReplyJson::Complete().Remove("cdn").Text(), code));
  ASSERT_TRUE(ParseGetInfoReply(ReplyJson::Complete().Text(), code));
  ASSERT_TRUE(ParseStage101Reply(ReplyJson::Complete().Text(), code));
  EXPECT_EQ(Record().brokerHosts.GetSize(), 1);
  // The failed attempt added nothing: one reply's worth of each list per
  // accepted reply.
  EXPECT_EQ(Record().quoteServers.GetSize(), 2);
  EXPECT_EQ(Record().cdnHosts.GetSize(), 2);
}

// Escapes are decoded to bytes and those are read as UTF-8, so %e4%b8%ad becomes one character and
// a lone %FF becomes U+FFFD. A percent sign without two hex digits is dropped and the text after
// it kept: "50%4" gives "504". A plus that comes from %2B stays a plus, while a literal one
// becomes a space.
TEST_F(DiscoveryReply, DisclaimerDecoding) {
  struct Row {
    const char* in;
    const char16_t* out;
  } rows[] = {
      {"a+b", u"a b"},           {"%41%42", u"AB"},        {"%e4%b8%ad", u"\u4e2d"},
      {"100%", u"100"},          {"50%4", u"504"},         {"%zz1", u"zz1"},
      {"%FF!", u"\ufffd!"},      {"", u""},                {"%2B+", u"+ "},
  };
  for (const Row& row : rows) EXPECT_EQ(DecodeFormText(row.in), CString(row.out)) << row.in;
}

}  // namespace
