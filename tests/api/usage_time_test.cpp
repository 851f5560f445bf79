// Usage-time reports against the scripted HTTP peer and the member-centre
// connection of the platform peer: the bodies, what a reply means, and the
// undelivered body kept in UpdateNote.ini [UseTime] PostJson.
#include "api/usage_time.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>

#include "api/local_environment.h"
#include "platform/base/utf.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/api/support/request_test_support.h"

using apitest::RequestScene;
using peers::PeerAction;

namespace {

// Turns the program's UTF-16 text into UTF-8, the form in which the peers record bodies.
std::string U8(const CString& text) { return platform::Utf16ToUtf8(text.GetString()); }
CString W(const std::string& text) { return CString(platform::Utf8ToUtf16(text)); }

const char16_t* kSdt = u"2024-03-05 09:00:00";
const char16_t* kEdt = u"2024-03-05 09:30:07";

// These values come back as mem and varkel_token in the bodies, and "M1" also marks a newly built
// body in the result table.
void LogIn() {
  apitest::Record().memberId = u"M1";
  apitest::Record().platformToken = u"TK";
}

// Over HTTP both hid and mac are the bare hardware id; the product UUID is not added.
TEST(UsageBodies, HttpCarriesSeventeenKeysWithHidAsMac) {
  RequestScene scene;
  LogIn();
  scene.AnswerHttp("/v1/useTimeLog", R"({"code":"00000"})");
  EXPECT_EQ(HTTPSendUseTimeLog(kSdt, kEdt, u""), 1);
  const std::vector<std::string> bodies = scene.HttpBodies("/v1/useTimeLog");
  ASSERT_EQ(bodies.size(), 1u);
  // Compared as text, so the order of the keys counts too. The address depends on the machine
  // running the test, so it is asked from the same function.
  EXPECT_EQ(
      bodies[0],
      "{\"mem\":\"M1\",\"varkel_token\":\"TK\",\"pid\":\"VRK\",\"app_key\":\"com.varkel.tq\","
      "\"app_ver\":\"48\",\"platform\":\"WINDOWS\",\"device\":\"PC\",\"hid\":\"00155D0A0B0C\","
      "\"mac\":\"00155D0A0B0C\",\"device_mode\":\"DESK-01\",\"app_ver_name\":\"4.8.0\","
      "\"ua\":\"\",\"conn_type\":\"WIFI\",\"platform_os\":\"Debian 12\",\"ip\":\"" +
          U8(GetLocalIp()) + "\",\"sdt\":\"2024-03-05 09:00:00\",\"edt\":\"2024-03-05 09:30:07\"}");
  rapidjson::Document doc;
  doc.Parse(bodies[0].c_str());
  EXPECT_EQ(doc.MemberCount(), 17u);
}

// The TCP body has the same seventeen keys in another order, and its hid is longer: 00155D0A0B0C
// followed by 4C4C4544004D3510. The mac stays the bare hardware id.
TEST(UsageBodies, TcpHidIsTheMacFollowedByTheDashFreeUuid) {
  RequestScene scene;
  LogIn();
  peers::PlatformPeer peer(RequestScene::PeerOptions());
  peer.On(127, 2, {PeerAction::Reply(R"({"code":"00000"})")});
  ASSERT_TRUE(scene.ConnectKesto(peer));
  EXPECT_EQ(TCPSendUseTimeLog(kSdt, kEdt, u""), 1);
  ASSERT_EQ(peer.Requests(127).size(), 1u);
  EXPECT_EQ(peer.Requests(127)[0].body,
            "{\"mem\":\"M1\",\"varkel_token\":\"TK\",\"pid\":\"VRK\",\"app_key\":\"com.varkel.tq\","
            "\"app_ver\":\"48\",\"platform\":\"WINDOWS\",\"device\":\"PC\","
            "\"hid\":\"00155D0A0B0C4C4C4544004D3510\",\"platform_os\":\"Debian 12\","
            "\"conn_type\":\"WIFI\",\"device_mode\":\"DESK-01\",\"app_ver_name\":\"4.8.0\","
            "\"sdt\":\"2024-03-05 09:00:00\",\"edt\":\"2024-03-05 09:30:07\",\"ip\":\"" +
                U8(GetLocalIp()) + "\",\"mac\":\"00155D0A0B0C\",\"ua\":\"\"}");
}

// Both transports get the same quotes, backslash and line break. The bodies are parsed and the
// values compared, so what counts is that they survive the round trip, not which escape form was
// chosen.
TEST(UsageBodies, ValuesAreEscaped) {
  RequestScene scene;
  apitest::Record().memberId = u"M\"1\\";
  apitest::Record().platformToken = u"T\nK";
  scene.AnswerHttp("/v1/useTimeLog", R"({"code":"00000"})");
  peers::PlatformPeer peer(RequestScene::PeerOptions());
  peer.On(127, 2, {PeerAction::Reply(R"({"code":"00000"})")});
  ASSERT_TRUE(scene.ConnectKesto(peer));
  HTTPSendUseTimeLog(u"a\"b", kEdt, u"");
  TCPSendUseTimeLog(u"a\"b", kEdt, u"");
  for (const std::string& body :
       {scene.HttpBodies("/v1/useTimeLog").at(0), peer.Requests(127).at(0).body}) {
    rapidjson::Document doc;
    doc.Parse(body.c_str());
    ASSERT_FALSE(doc.HasParseError()) << body;
    EXPECT_STREQ(doc["mem"].GetString(), "M\"1\\");
    EXPECT_STREQ(doc["varkel_token"].GetString(), "T\nK");
    EXPECT_STREQ(doc["sdt"].GetString(), "a\"b");
  }
}

// ----------------------------------------------------------------- results

enum class Transport { kHttp, kTcp };
// What the report meets: a peer that replies, an HTTP peer stopped before the send, no registered
// TCP manager, or a TCP manager started without servers.
enum class Peer { kAnswers, kGone, kNoManager, kHeld };

// One case of the result table: the transport, what it meets, the reply and the kept body, then
// the expected return value and state of PostJson.
struct UsageRow {
  const char* name;
  Transport transport;
  Peer peer;
  const char* reply;
  const char* kept;  // the kept body the caller passes, also PostJson before
  int result;
  // PostJson after the call: empty, holding the body of this attempt for a later retry, or just as
  // it was before.
  enum { kEmptied, kBodySent, kUnchanged } postJson;
};

// GoogleTest finds this by its name and prints the row's name in failure messages instead of its
// raw bytes.
void PrintTo(const UsageRow& row, std::ostream* os) { *os << row.name; }

class UsageResults : public ::testing::TestWithParam<UsageRow> {};

// Another member and another day than LogIn and kSdt, so a kept body cannot be mistaken for a new
// one.
const char* kKept = R"({"mem":"old","sdt":"2024-03-04 08:00:00","edt":"2024-03-04 18:00:00"})";

TEST_P(UsageResults, ResultAndPostJson) {
  const UsageRow& row = GetParam();
  RequestScene scene;
  LogIn();
  const CString kept = W(row.kept);
  // PostJson is never empty at the start: without a kept body it holds "before", so that emptied
  // and left alone can be told apart.
  WriteUseTimeNote(row.kept[0] ? kept : CString(u"before"), u"PostJson");

  peers::PlatformPeer peer(RequestScene::PeerOptions());
  peer.On(127, 2, {PeerAction::Reply(row.reply)});
  // No row expects -1, so a result that was never set would fail the check.
  int result = -1;
  std::string sent;
  if (row.transport == Transport::kHttp) {
    scene.AnswerHttp("/v1/useTimeLog", row.reply);
    // Stopped after the route is set and before the send, so the transfer itself fails and no
    // reply is there to judge.
    if (row.peer == Peer::kGone) scene.Http().Stop();
    result = HTTPSendUseTimeLog(kSdt, kEdt, kept);
    const std::vector<std::string> bodies = scene.HttpBodies("/v1/useTimeLog");
    if (!bodies.empty()) sent = bodies.back();
  } else {
    // A row with kNoManager takes neither branch and sends with no manager registered.
    if (row.peer == Peer::kAnswers) {
      ASSERT_TRUE(scene.ConnectKesto(peer));
    } else if (row.peer == Peer::kHeld) {
      ASSERT_TRUE(scene.HoldKesto());
    }
    result = TCPSendUseTimeLog(kSdt, kEdt, kept);
    if (!peer.Requests(127).empty()) sent = peer.Requests(127).back().body;
  }
  EXPECT_EQ(result, row.result);
  if (row.peer == Peer::kAnswers) {
    // A kept body takes the place of a new one: the call then reports the old period, and kSdt and
    // kEdt do not appear in it.
    if (row.kept[0]) {
      EXPECT_EQ(sent, row.kept);  // byte for byte; the new period is not sent
    } else {
      EXPECT_NE(sent.find("\"sdt\":\"2024-03-05 09:00:00\""), std::string::npos) << sent;
    }
  }
  const std::string after = U8(ReadUseTimeNote(u"PostJson"));
  switch (row.postJson) {
    case UsageRow::kEmptied:
      EXPECT_EQ(after, "");
      break;
    case UsageRow::kBodySent:
      // With the HTTP peer gone there is no recorded body to compare with, so that row rests on
      // the mem value below: "old" for a kept body, "M1" for a new one.
      if (row.peer == Peer::kAnswers) {
        EXPECT_EQ(after, sent);
      }
      EXPECT_NE(after.find(row.kept[0] ? "\"mem\":\"old\"" : "\"mem\":\"M1\""), std::string::npos)
          << after;
      break;
    case UsageRow::kUnchanged:
      EXPECT_EQ(after, row.kept[0] ? row.kept : "before");
      break;
  }
  // Holds for each row, even those that leave PostJson alone, because the seeding write above has
  // already created the file.
  EXPECT_EQ(scene.Folder().Mode("USER/UPDATE/UpdateNote.ini"), 0600);
}

// The rows pin down what counts as delivered. The reply must be a JSON object, and a code given as
// text must be "00000": {"result":1} and {"code":0} return 1, while "90001", an array, cut-off
// JSON or plain text return 0 and keep the body. The transports differ when nothing answers: a
// failed HTTP transfer stores the body, but TCP without a usable manager leaves PostJson
// untouched, so a newly built report is not stored there.
INSTANTIATE_TEST_SUITE_P(
    Reports, UsageResults,
    ::testing::Values(UsageRow{"http_success", Transport::kHttp, Peer::kAnswers,
                               R"({"code":"00000"})", "", 1, UsageRow::kEmptied},
                      UsageRow{"http_no_code_is_delivered", Transport::kHttp, Peer::kAnswers,
                               R"({"result":1})", "", 1, UsageRow::kEmptied},
                      UsageRow{"http_code_of_another_type_is_delivered", Transport::kHttp,
                               Peer::kAnswers, R"({"code":0})", "", 1, UsageRow::kEmptied},
                      UsageRow{"http_refused_keeps_the_body", Transport::kHttp, Peer::kAnswers,
                               R"({"code":"90001"})", "", 0, UsageRow::kBodySent},
                      UsageRow{"http_not_json_keeps_the_body", Transport::kHttp, Peer::kAnswers,
                               "<html>", "", 0, UsageRow::kBodySent},
                      UsageRow{"http_truncated_keeps_the_body", Transport::kHttp, Peer::kAnswers,
                               R"({"code":"000)", "", 0, UsageRow::kBodySent},
                      UsageRow{"http_not_an_object_keeps_the_body", Transport::kHttp,
                               Peer::kAnswers, R"(["00000"])", "", 0, UsageRow::kBodySent},
                      UsageRow{"http_transfer_failure_keeps_the_body", Transport::kHttp,
                               Peer::kGone, "", "", 0, UsageRow::kBodySent},
                      UsageRow{"http_kept_body_sent_unchanged_and_refused", Transport::kHttp,
                               Peer::kAnswers, R"({"code":"90001"})", kKept, 0,
                               UsageRow::kBodySent},
                      UsageRow{"http_kept_body_delivered", Transport::kHttp, Peer::kAnswers,
                               R"({"code":"00000"})", kKept, 1, UsageRow::kEmptied},
                      UsageRow{"tcp_success", Transport::kTcp, Peer::kAnswers,
                               R"({"code":"00000"})", "", 1, UsageRow::kEmptied},
                      UsageRow{"tcp_no_code_is_delivered", Transport::kTcp, Peer::kAnswers,
                               R"({"result":1})", "", 1, UsageRow::kEmptied},
                      UsageRow{"tcp_refused_keeps_the_body", Transport::kTcp, Peer::kAnswers,
                               R"({"code":"80001"})", "", 0, UsageRow::kBodySent},
                      UsageRow{"tcp_not_json_keeps_the_body", Transport::kTcp, Peer::kAnswers,
                               "garbage", "", 0, UsageRow::kBodySent},
                      UsageRow{"tcp_kept_body_sent_unchanged", Transport::kTcp, Peer::kAnswers,
                               R"({"code":"00000"})", kKept, 1, UsageRow::kEmptied},
                      UsageRow{"tcp_kept_body_refused", Transport::kTcp, Peer::kAnswers,
                               R"({"code":"9"})", kKept, 0, UsageRow::kBodySent},
                      UsageRow{"tcp_without_manager_leaves_postjson", Transport::kTcp,
                               Peer::kNoManager, "", "", 0, UsageRow::kUnchanged},
                      UsageRow{"tcp_without_manager_leaves_kept_body", Transport::kTcp,
                               Peer::kNoManager, "", kKept, 0, UsageRow::kUnchanged},
                      UsageRow{"tcp_held_manager_leaves_postjson", Transport::kTcp, Peer::kHeld, "",
                               "", 0, UsageRow::kUnchanged}),
    [](const auto& info) { return std::string(info.param.name); });

// The route would answer with success, so a request sent by mistake would show both in the result
// and in the peer's records. Neither a new nor a kept body is written: the file is not even
// created.
TEST(UsageResults, WithoutPlatformUrlsNothingIsSentOrWritten) {
  RequestScene scene;
  scene.AnswerHttp("/v1/useTimeLog", R"({"code":"00000"})");
  apitest::Record().platformHosts.RemoveAll();
  EXPECT_EQ(HTTPSendUseTimeLog(kSdt, kEdt, u""), 0);
  EXPECT_EQ(HTTPSendUseTimeLog(kSdt, kEdt, W(kKept)), 0);
  EXPECT_TRUE(scene.Http().Records().empty());
  EXPECT_FALSE(scene.Folder().Exists("USER/UPDATE/UpdateNote.ini"));
}

// ------------------------------------------------------------------ notes

TEST(UsageNotes, AKeptReportComesBackWholeAndTheFileStaysOwnerOnly) {
  RequestScene scene;
  // An older file that others could read is tightened on the next write.
  scene.Folder().Write("USER/UPDATE/UpdateNote.ini",
                       "[UseTime]\r\nLoginTime=2024-03-05 08:00:00\r\n");
  ::chmod((scene.Folder().Path() + "/USER/UPDATE/UpdateNote.ini").c_str(), 0644);
  // Reading works on a file with the wider mode; only the write that follows tightens it.
  EXPECT_EQ(U8(ReadUseTimeNote(u"LoginTime")), "2024-03-05 08:00:00");

  apitest::Record().memberId = u"M1";
  // Makes the body longer than 6000 characters, so a read through a smaller fixed buffer would cut
  // it and fail the comparison below.
  apitest::Record().platformToken = CString(u'x', 6000);  // a long token
  scene.AnswerHttp("/v1/useTimeLog", R"({"code":"90001"})");
  EXPECT_EQ(HTTPSendUseTimeLog(kSdt, kEdt, u""), 0);
  EXPECT_EQ(scene.Folder().Mode("USER/UPDATE/UpdateNote.ini"), 0600);
  const CString kept = ReadUseTimeNote(u"PostJson");
  EXPECT_EQ(U8(kept), scene.HttpBodies("/v1/useTimeLog").at(0));
  EXPECT_GT(kept.GetLength(), 6000);
  // Storing PostJson must leave the other keys of the section in place.
  EXPECT_EQ(U8(ReadUseTimeNote(u"LoginTime")), "2024-03-05 08:00:00");

  // The retry sends the same text again.
  scene.AnswerHttp("/v1/useTimeLog", R"({"code":"00000"})");
  // The period "x" to "y" is ignored because a kept body is passed. The peer's second record must
  // therefore equal its first, and the success then empties PostJson.
  EXPECT_EQ(HTTPSendUseTimeLog(u"x", u"y", kept), 1);
  EXPECT_EQ(scene.HttpBodies("/v1/useTimeLog").at(1), scene.HttpBodies("/v1/useTimeLog").at(0));
  EXPECT_TRUE(ReadUseTimeNote(u"PostJson").IsEmpty());
}

}  // namespace
