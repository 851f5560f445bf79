// Alert conditions: the parser on its own, then both requests against the
// scripted HTTP and platform peers with and without the saved file, and the
// saved file with its version in UpdateNote.ini.
#include "api/alert_condition.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>
#include <unistd.h>

#include "api/json_file.h"
#include "api/request_conventions.h"
#include "api/update_note.h"
#include "platform/base/utf.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/api/support/request_test_support.h"

using apitest::RequestScene;
using peers::PeerAction;

namespace {

// Checks how an alert catalogue becomes a set, and what the set, the saved file and
// Condition_Version hold after a request. Parse feeds JSON text to ParseAlertCondition, and
// SetText flattens a set into one line to compare with constants. A RequestRow in AlertRequests is
// run by both Http and Tcp: Prepare lays down the starting state, the call is made, and Check
// reads the results back. The set from GetAlertCondition, the log and the scene's folder are
// shared state, so Prepare needs a live scene, and these request tests search the log only past a
// mark taken before the call.
std::string U8(const CString& text) { return platform::Utf16ToUtf8(text.GetString()); }

// The set in one text, to compare whole.
std::string SetText(const VRF::AlertCondition& set) {
  // The expected constants depend on this exact layout, on the order of the fields and on the
  // containers running in key order: a type "2" added after "default" is still printed before it.
  std::string text = "ver=" + U8(set.ver) + ";";
  // The first number is unitKind. In the catalogue "HH:MM" gives 2, "%" gives 1, and an empty,
  // missing or non-text unit gives 0.
  for (const auto& [id, item] : set.conditions)
    text += "c[" + U8(id) + "]=" + std::to_string(item.unitKind) + "," + U8(item.code) + "," +
            U8(item.name) + "," + U8(item.desc) + "," + U8(item.unit) + "," + U8(item.it) + ";";
  // Each type leads to the position of its entry in the JSON markets array, and that same number
  // is the key into groups below.
  for (const auto& [mid, types] : set.markets) {
    text += "m[" + U8(mid) + "]=";
    for (const auto& [type, index] : types) text += U8(type) + ":" + std::to_string(index) + " ";
    text += ";";
  }
  for (const auto& [index, groups] : set.groups) {
    text += "g[" + std::to_string(index) + "]=";
    // An item is printed as id>code. The code is the one stored in the group, which may differ
    // from the one the condition has now.
    for (const VRF::AlertConditionGroup& group : groups) {
      text += U8(group.code) + "/" + U8(group.name) + "(";
      for (const auto& [id, code] : group.items) text += U8(id) + ">" + U8(code) + " ";
      text += ")";
    }
    text += ";";
  }
  // The key is the notify value as a number, while item.value keeps the text as it came: "abc" is
  // filed under 0 and still prints abc.
  for (const auto& [value, item] : set.notify)
    text += "n[" + std::to_string(value) + "]=" + U8(item.display) + "," + U8(item.desc) + "," +
            U8(item.def) + "," + U8(item.value) + "," + std::to_string(item.intValue) + ";";
  return text;
}

// Does not look at the parse error, so ParseAlertCondition gets whatever root the text gave. The
// document ends with this call, so the set has to hold its own copies of the texts.
int Parse(VRF::AlertCondition& set, const std::string& json, CString& code) {
  rapidjson::Document doc;
  doc.Parse(json.c_str(), json.size());
  return ParseAlertCondition(set, doc, code);
}

// ------------------------------------------------------------------ parser

const char* kCatalogue = R"({"code":"00000","ver":"V2",
  "markets":[
    {"mid":"TW","mt":"1-3","group":[{"code":"g1","name":"G1","items":["c1","nope","c3",5,"漲停"]}]},
    {"mid":"TW","mt":"","group":[]},
    {"mid":"US","mt":"5-2","group":[{"code":"g2","name":"G2"}]},
    {"mid":"US","mt":"7","group":"not a list"},
    3,
    {"mid":"JP","mt":"0-2000000000"},
    {"mid":5,"mt":["x"]}],
  "condition":[
    {"id":"c1","code":"C1","name":"price","desc":"d","unit":"","it":"i"},
    {"id":"c2","code":"C2","name":"time","unit":"HH:MM"},
    "c9",
    {"id":"c3","code":"C3","name":"pct","unit":"%"},
    {"id":"漲停","code":"C4","name":"limit","unit":7}],
  "notify":[{"display":"app","desc":"push","value":"abc","def":"1"},{"value":"2"},[]]})";

// Worked from kCatalogue. Range 1-3 becomes 01, 02 and 03, and an empty mt becomes default. The
// backward range 5-2 adds no type, yet its group is kept as g[2]. The bare 3 in markets still uses
// up position 4, so the last entry, whose mid and mt are not texts, lands as default:6 under an
// empty mid. JP gives nothing, its range being too long. Group items that name no condition (nope)
// or are no text (5) are dropped.
const char* kCatalogueText =
    "ver=V2;"
    "c[c1]=0,C1,price,d,,i;c[c2]=2,C2,time,,HH:MM,;c[c3]=1,C3,pct,,%,;c[漲停]=0,C4,limit,,,;"
    "m[]=default:6 ;m[TW]=01:0 02:0 03:0 default:1 ;m[US]=7:3 ;"
    "g[0]=g1/G1(c1>C1 c3>C3 漲停>C4 );g[2]=g2/G2();"
    "n[0]=app,push,1,abc,0;n[2]=,,,2,2;";

// The markets stand before the conditions in kCatalogue and their items are still resolved, so the
// parser must not depend on the order of the members.
TEST(AlertParse, EveryPartOfTheCatalogue) {
  apitest::LogText();  // the log is open
  VRF::AlertCondition set;
  CString code;
  EXPECT_EQ(Parse(set, kCatalogue, code), 1);
  EXPECT_EQ(code, CString(u"00000"));
  EXPECT_EQ(SetText(set), kCatalogueText);
  EXPECT_TRUE(set.reserved1.IsEmpty() && set.reserved2.IsEmpty());
  // An oversized range is refused with a log line and costs only its own entry; the parse as a
  // whole still returns 1.
  EXPECT_NE(apitest::LogText().find("range 0-2000000000 passed over"), std::string::npos);
}

// The set is not cleared between parses. Conditions, market types and notify entries are replaced
// or added by key, while groups at the same position are appended.
TEST(AlertParse, ASecondParseOverwritesEqualKeysAndAppendsGroups) {
  VRF::AlertCondition set;
  CString code;
  ASSERT_EQ(Parse(set, kCatalogue, code), 1);
  ASSERT_EQ(Parse(set, R"({"code":"00000","ver":"V3",
      "condition":[{"id":"c1","code":"X1","name":"renamed"}],
      "markets":[{"mid":"TW","mt":"2","group":[{"code":"g9","items":["c1"]}]}],
      "notify":[{"value":"abc","display":"again"}]})",
                  code),
            1);
  const std::string text = SetText(set);
  EXPECT_NE(text.find("ver=V3;"), std::string::npos);
  // The whole entry is replaced: desc "d" and it "i" of the first parse are gone because the
  // second one does not give them.
  EXPECT_NE(text.find("c[c1]=0,X1,renamed,,,;"), std::string::npos);
  EXPECT_NE(text.find("c[c2]=2,C2,time,,HH:MM,;"), std::string::npos);
  // A single type is kept as written, so "2" stands beside "02" from the range instead of
  // replacing it.
  EXPECT_NE(text.find("m[TW]=01:0 02:0 03:0 2:0 default:1 ;"), std::string::npos) << text;
  // The older group keeps c1>C1 although c1 is now X1, because the code is copied into the group
  // when that group is parsed.
  EXPECT_NE(text.find("g[0]=g1/G1(c1>C1 c3>C3 漲停>C4 )g9/(c1>X1 );"), std::string::npos) << text;
  EXPECT_NE(text.find("n[0]=again,,,abc,0;"), std::string::npos);
}

// 80009 returns 1 without touching the set; the other rows return 0. A code that is missing or not
// a text, or a root that is no object, comes back as an empty code.
TEST(AlertParse, CodesOtherThanANewCatalogueChangeNothing) {
  struct Row {
    const char* json;
    int result;
    const char* code;
  };
  const Row rows[] = {
      {R"({"code":"80009","ver":"V9","condition":[{"id":"z"}]})", 1, "80009"},
      {R"({"code":"90001","ver":"V9","condition":[{"id":"z"}]})", 0, "90001"},
      {R"({"ver":"V9","condition":[{"id":"z"}]})", 0, ""},
      {R"({"code":0,"ver":"V9"})", 0, ""},
      {R"(["00000"])", 0, ""},
      {R"("00000")", 0, ""},
  };
  for (const Row& row : rows) {
    VRF::AlertCondition set;
    // A starting version makes an unwanted write visible, since both a cleared set and one with
    // ver V9 would fail the comparison.
    set.ver = u"V1";
    CString code;
    EXPECT_EQ(Parse(set, row.json, code), row.result) << row.json;
    EXPECT_EQ(U8(code), row.code) << row.json;
    EXPECT_EQ(SetText(set), "ver=V1;") << row.json;
  }
}

// Each of the 20000 group items has to be found among 20000 conditions, so a slow lookup would
// show here as a long run. The market has no mt and sits at position 0.
TEST(AlertParse, AHugeCatalogueIsRead) {
  std::string conditions, items;
  for (int i = 0; i < 20000; ++i) {
    conditions +=
        (i ? "," : "") + std::string(R"({"id":"c)") + std::to_string(i) + R"(","code":"x"})";
    items += (i ? "," : "") + std::string("\"c") + std::to_string(i) + "\"";
  }
  VRF::AlertCondition set;
  CString code;
  EXPECT_EQ(Parse(set,
                  R"({"code":"00000","ver":"V","condition":[)" + conditions +
                      R"(],"markets":[{"mid":"TW","group":[{"items":[)" + items + "]}]}]}",
                  code),
            1);
  EXPECT_EQ(set.conditions.size(), 20000u);
  EXPECT_EQ(set.groups[0].at(0).items.size(), 20000u);
}

// ---------------------------------------------------------------- requests

const char* kReply =
    R"({"code":"00000","ver":"V2","condition":[{"id":"c1","code":"C1","name":"price"}],)"
    R"("markets":[{"mid":"TW","mt":"","group":[{"code":"g","name":"G","items":["c1"]}]}]})";
// What kReply parses to; the empty mt gives the type default at position 0.
const char* kReplySet = "ver=V2;c[c1]=0,C1,price,,,;m[TW]=default:0 ;g[0]=g/G(c1>C1 );";
// What the saved file holds in the rows that have one.
const char* kSaved = R"({"code":"00000","ver":"V1","condition":[{"id":"c7","code":"C7"}]})";
// Differs from kReplySet in both version and condition, so a comparison tells whether the set came
// from the server or from the file.
const char* kSavedSet = "ver=V1;c[c7]=0,C7,,,,;";
// The set as an earlier request of this run left it.
const char* kEarlierSet = "ver=V0;";

// kGone stops the HTTP peer for Http and leaves the platform manager unconnected for Tcp. kHeld is
// played by Tcp alone.
enum class Server { kAnswers, kGone, kHeld };

// One row carries the expectations for both transports, because the same reply may end
// differently: on 80001 only the TCP request turns to the saved file.
struct RequestRow {
  const char* name;
  Server server;
  const char* reply;
  bool saved;   // the saved file exists
  bool filled;  // the set was filled earlier in this run (ver "V0")
  int http;
  const char* httpCode;
  const char* httpLog;  // a line the HTTP request logs, or null
  int tcp;
  const char* tcpErrorText;
  const char* httpSet;  // the set afterwards; null: as before
  const char* tcpSet;
  // Also steers Check: "V2" can come only from kReply, so it means that a new file must have been
  // written.
  const char* versionAfter;  // Condition_Version afterwards
};

// GoogleTest finds this by argument type and prints the row's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const RequestRow& row, std::ostream* os) { *os << row.name; }

class AlertRequests : public ::testing::TestWithParam<RequestRow> {
 protected:
  // V1 is written even when no file is saved, so a row can have a known version and nothing to
  // load. Only ver is set for a filled row, which is enough to tell the set from an empty one.
  void Prepare(RequestScene& scene, const RequestRow& row) {
    if (row.saved) scene.Folder().Write("DAT/AlertCondition/AlertCondition.json", kSaved);
    WriteUpdateNote(u"AlertSetting", u"Condition_Version", u"V1");
    if (row.filled) GetAlertCondition().ver = u"V0";
  }
  void RunTcp(const RequestRow& row) {
    RequestScene scene;
    Prepare(scene, row);
    peers::PlatformPeer peer(RequestScene::PeerOptions());
    // The reply is scripted in every row, but it can only be used where ConnectVrf follows.
    peer.On(206, 2, {PeerAction::Reply(row.reply)});
    if (row.server == Server::kAnswers) {
      ASSERT_TRUE(scene.ConnectVrf(peer));
    } else if (row.server == Server::kHeld) {
      ASSERT_TRUE(scene.HoldVrf());
    }
    // The log keeps growing across tests, so only the text after this mark belongs to the call.
    const std::size_t logged = apitest::LogText().size();
    CString code, errorText;
    EXPECT_EQ(TCPGetAlert(code, errorText), row.tcp);
    EXPECT_EQ(U8(errorText), row.tcpErrorText);
    // The passed-over line is expected for a held manager and for code 80001, whether or not a
    // saved file exists, and must be missing in the other rows.
    const bool skipped =
        row.server == Server::kHeld || std::string(row.reply).find("80001") != std::string::npos;
    EXPECT_EQ(apitest::LogText().substr(logged).find("= E = 略過206階段") != std::string::npos,
              skipped);
    Check(scene, row, row.tcpSet);
    // Exactly one request means that a refusal or unreadable reply is not asked again on the same
    // call. The body carries the version stored before the call, not the one from the reply.
    if (row.server == Server::kAnswers) {
      ASSERT_EQ(peer.Requests(206).size(), 1u);
      EXPECT_EQ(peer.Requests(206)[0].body, R"({"pid":"VRK","ver":"V1","t":"20240305093007042"})");
    }
  }

  void Check(RequestScene& scene, const RequestRow& row, const char* setAfter) {
    // A row that was not filled starts from an empty set, which SetText prints as "ver=;".
    const std::string before = row.filled ? kEarlierSet : "ver=;";
    EXPECT_EQ(SetText(GetAlertCondition()), setAfter ? setAfter : before);
    EXPECT_EQ(U8(ReadAlertConditionVersion()), row.versionAfter);
    const bool newFile = std::string(row.versionAfter) == "V2";
    if (newFile) {
      rapidjson::Document expected;
      expected.Parse(kReply);
      rapidjson::Document written;
      ASSERT_TRUE(ReadTextFile(written, AlertConditionFilePath()));
      // Compared as parsed documents, since the order of members and the spacing are not part of
      // the content.
      EXPECT_TRUE(written == expected);
      EXPECT_EQ(scene.Folder().Read("DAT/AlertCondition/AlertCondition.json").find('\n'),
                std::string::npos);  // compact
    } else {
      // Without a new catalogue the old file must be unchanged byte for byte, and a missing file
      // must not have been created; Read gives an empty text for that.
      EXPECT_EQ(scene.Folder().Read("DAT/AlertCondition/AlertCondition.json"),
                row.saved ? kSaved : "");
    }
  }
};

TEST_P(AlertRequests, Http) {
  const RequestRow& row = GetParam();
  RequestScene scene;
  Prepare(scene, row);
  scene.AnswerHttp("/v1/getAlert", row.reply);
  // Stopped after the answer is scripted, so the row fails in the transport and not for want of a
  // reply.
  if (row.server == Server::kGone) scene.Http().Stop();
  const std::size_t logged = apitest::LogText().size();
  CString code, errorText;
  EXPECT_EQ(HTTPGetAlert(code, errorText), row.http);
  EXPECT_EQ(U8(code), row.httpCode);
  // A null httpLog only skips this check; it does not demand that the request logged nothing.
  if (row.httpLog != nullptr) {
    EXPECT_NE(apitest::LogText().substr(logged).find(std::string("= E = [Patch]") + row.httpLog),
              std::string::npos)
        << row.httpLog;
  }
  Check(scene, row, row.httpSet);
}

TEST_P(AlertRequests, Tcp) { RunTcp(GetParam()); }

// The no-retry hold belongs to the platform manager alone.
class AlertStageOnly : public AlertRequests {};

// A suite name of its own keeps the held rows away from Http, which is registered for
// AlertRequests and not inherited by the derived fixture.
TEST_P(AlertStageOnly, Tcp) { RunTcp(GetParam()); }

const char* kNothingNew = R"({"code":"80009"})";
const char* kUseCache = R"({"code":"80001"})";

// 80009 with an empty set loads the file, and its code 00000 replaces the server's; without a file
// the HTTP result is 0 and the code stays 80009. With a filled set HTTP returns 1 but TCP reports
// kStageRefused, and the set is kept. 80001 loads the file over TCP only. 90001 and unreadable
// replies never fall back to it. The row names become part of the test names, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Results, AlertRequests,
    ::testing::Values(
        // name, server, reply, saved file, set filled earlier,
        // HTTP result, code, log line, TCP result, error text,
        // set after HTTP, set after TCP, Condition_Version after
        RequestRow{"new_catalogue_saved_then_versioned", Server::kAnswers, kReply, false, false, 1,
                   "00000", nullptr, kStageDone, "", kReplySet, kReplySet, "V2"},
        RequestRow{"new_catalogue_replaces_the_saved_file", Server::kAnswers, kReply, true, false,
                   1, "00000", nullptr, kStageDone, "", kReplySet, kReplySet, "V2"},
        RequestRow{"nothing_new_first_time_loads_the_file", Server::kAnswers, kNothingNew, true,
                   false, 1, "00000", nullptr, kStageDone, "", kSavedSet, kSavedSet, "V1"},
        RequestRow{"nothing_new_first_time_without_file", Server::kAnswers, kNothingNew, false,
                   false, 0, "80009", "Read alert condition file failed.", kStageRefused, "",
                   nullptr, nullptr, "V1"},
        RequestRow{"nothing_new_when_already_filled", Server::kAnswers, kNothingNew, true, true, 1,
                   "80009", nullptr, kStageRefused, "", nullptr, nullptr, "V1"},
        RequestRow{"fallback_code_loads_the_file_on_tcp", Server::kAnswers, kUseCache, true, false,
                   0, "80001", "getAlert error message(code:80001 message:)", kStageDone, "",
                   nullptr, kSavedSet, "V1"},
        RequestRow{"fallback_code_without_file", Server::kAnswers, kUseCache, false, false, 0,
                   "80001", "getAlert error message(code:80001", kStageRefused, "", nullptr,
                   nullptr, "V1"},
        RequestRow{"refused_code_ignores_the_file", Server::kAnswers, R"({"code":"90001"})", true,
                   false, 0, "90001", "getAlert error message(code:90001", kStageRefused, "",
                   nullptr, nullptr, "V1"},
        RequestRow{"not_json", Server::kAnswers, "<html>busy", true, false, 0, "",
                   "Parse the server's alert condition response failed.", kStageRefused, "",
                   nullptr, nullptr, "V1"},
        RequestRow{"truncated_json", Server::kAnswers, R"({"code":"00000","condition":[)", true,
                   false, 0, "", "Parse the server's alert condition response failed.",
                   kStageRefused, "", nullptr, nullptr, "V1"},
        RequestRow{"not_an_object", Server::kAnswers, R"(["00000"])", true, false, 0, "",
                   "getAlert error message(code: message:)", kStageRefused, "", nullptr, nullptr,
                   "V1"},
        RequestRow{"transport_failure", Server::kGone, kReply, true, false, 0, "899",
                   "Get Alert condition from the server failed.", kStageTransportFailed, "1",
                   nullptr, nullptr, "V1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file decides the result: with it the stage counts as done, without it the stage fails with
// error text "10". The HTTP columns are fillers here, as no HTTP test reads them.
INSTANTIATE_TEST_SUITE_P(
    Hold, AlertStageOnly,
    ::testing::Values(RequestRow{"held_with_file", Server::kHeld, kReply, true, false, 0, "",
                                 nullptr, kStageDone, "", nullptr, kSavedSet, "V1"},
                      RequestRow{"held_without_file", Server::kHeld, kReply, false, false, 0, "",
                                 nullptr, kStageTransportFailed, "10", nullptr, nullptr, "V1"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no stored version both requests send the zeros, and only the TCP body adds t. The reply
// 80009 brings no catalogue, so nothing may be stored.
TEST(AlertRequestBodies, WithoutUpdateNoteTheVersionIsFourteenZeros) {
  RequestScene scene;
  scene.AnswerHttp("/v1/getAlert", kNothingNew);
  peers::PlatformPeer peer(RequestScene::PeerOptions());
  peer.On(206, 2, {PeerAction::Reply(kNothingNew)});
  ASSERT_TRUE(scene.ConnectVrf(peer));
  CString code, errorText;
  HTTPGetAlert(code, errorText);
  TCPGetAlert(code, errorText);
  EXPECT_EQ(scene.HttpBodies("/v1/getAlert"),
            std::vector<std::string>{R"({"pid":"VRK","ver":"00000000000000"})"});
  ASSERT_EQ(peer.Requests(206).size(), 1u);
  EXPECT_EQ(peer.Requests(206)[0].body,
            R"({"pid":"VRK","ver":"00000000000000","t":"20240305093007042"})");
  // Reading the missing version must not create the ini file.
  EXPECT_FALSE(scene.Folder().Exists("USER/UPDATE/UpdateNote.ini"));
}

TEST(AlertRequestBodies, TheVersionIsEscaped) {
  RequestScene scene;
  WriteUpdateNote(u"AlertSetting", u"Condition_Version", u"V\"1\\");
  scene.AnswerHttp("/v1/getAlert", kNothingNew);
  peers::PlatformPeer peer(RequestScene::PeerOptions());
  peer.On(206, 2, {PeerAction::Reply(kNothingNew)});
  ASSERT_TRUE(scene.ConnectVrf(peer));
  CString code, errorText;
  HTTPGetAlert(code, errorText);
  TCPGetAlert(code, errorText);
  EXPECT_EQ(scene.HttpBodies("/v1/getAlert").at(0), R"({"pid":"VRK","ver":"V\"1\\"})");
  EXPECT_EQ(peer.Requests(206).at(0).body,
            R"({"pid":"VRK","ver":"V\"1\\","t":"20240305093007042"})");
}

// -------------------------------------------------------------- saved file

// The new file cannot take its place: a file where the folder should be,
// or a folder where the file should be. The old version stays, so the next
// start asks for the whole catalogue again.
TEST(AlertSavedFile, AFileThatCannotBeWrittenKeepsTheOldVersion) {
  // The second path makes AlertCondition.json a folder with a file x in it, so it cannot be
  // replaced by a file.
  for (const char* blocker : {"DAT/AlertCondition", "DAT/AlertCondition/AlertCondition.json/x"}) {
    RequestScene scene;
    scene.Folder().Write(blocker, "in the way");
    WriteUpdateNote(u"AlertSetting", u"Condition_Version", u"OLD");
    scene.AnswerHttp("/v1/getAlert", kReply);
    peers::PlatformPeer peer(RequestScene::PeerOptions());
    peer.On(206, 2, {PeerAction::Reply(kReply)});
    ASSERT_TRUE(scene.ConnectVrf(peer));
    const std::size_t logged = apitest::LogText().size();
    CString code, errorText;
    // The reply itself is good; the failed save alone turns the results into 0 and kStageRefused.
    EXPECT_EQ(HTTPGetAlert(code, errorText), 0) << blocker;
    EXPECT_EQ(TCPGetAlert(code, errorText), kStageRefused) << blocker;
    EXPECT_EQ(U8(ReadAlertConditionVersion()), "OLD") << blocker;
    EXPECT_NE(
        apitest::LogText().substr(logged).find("= E = [Patch]Save alert condition file failed."),
        std::string::npos);
  }
}

TEST(AlertSavedFile, AReadOnlyFolderKeepsTheOldFileAndVersion) {
  // Root may write in spite of the mode bits, so the save would succeed and the test would prove
  // nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  RequestScene scene;
  scene.Folder().Write("DAT/AlertCondition/AlertCondition.json", kSaved);
  WriteUpdateNote(u"AlertSetting", u"Condition_Version", u"V1");
  ::chmod((scene.Folder().Path() + "/DAT/AlertCondition").c_str(), 0500);
  scene.AnswerHttp("/v1/getAlert", kReply);
  CString code, errorText;
  // Mode 0500 forbids adding or renaming entries in the folder but not writing into the existing
  // file, so a save that overwrote in place would not be stopped here. This is an EXPECT because
  // an ASSERT would return before the mode is put back.
  EXPECT_EQ(HTTPGetAlert(code, errorText), 0);
  ::chmod((scene.Folder().Path() + "/DAT/AlertCondition").c_str(), 0700);
  EXPECT_EQ(U8(ReadAlertConditionVersion()), "V1");
  EXPECT_EQ(scene.Folder().Read("DAT/AlertCondition/AlertCondition.json"), kSaved);
}

// A missing file and a truncated one both give 0. The whole-set comparison at the end also shows
// that the failed loads left nothing behind.
TEST(AlertSavedFile, LoadCachedAlertConditionLogsAndReadsTheFile) {
  RequestScene scene;
  CString code;
  EXPECT_EQ(LoadCachedAlertCondition(code), 0);
  scene.Folder().Write("DAT/AlertCondition/AlertCondition.json", "{\"code\":\"00000\",\"ver\":");
  EXPECT_EQ(LoadCachedAlertCondition(code), 0);
  scene.Folder().Write("DAT/AlertCondition/AlertCondition.json", kSaved);
  EXPECT_EQ(LoadCachedAlertCondition(code), 1);
  EXPECT_EQ(code, CString(u"00000"));
  EXPECT_EQ(SetText(GetAlertCondition()), kSavedSet);
  EXPECT_NE(apitest::LogText().find("= E = 略過206階段"), std::string::npos);
}

}  // namespace
