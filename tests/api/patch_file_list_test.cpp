// The patch file list and product-tree requests against the scripted HTTP
// and platform peers: the bodies they send, how replies fill the records,
// the stage results, the stamps in UpdateNote.ini and the clean-up of tree
// files that the list no longer names.
#include "api/patch_file_list.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/stat.h>
#include <unistd.h>

#include "api/local_environment.h"
#include "api/request_conventions.h"
#include "api/update_note.h"
#include "platform/base/utf.h"
#include "tests/api/support/discovery_test_support.h"
#include "tests/api/support/request_test_support.h"

using apitest::RequestScene;
using peers::PeerAction;

namespace {

std::string U8(const CString& text) { return platform::Utf16ToUtf8(text.GetString()); }

// The two requests behave alike, so most tests take a Kind and run one body for both. The helpers
// below map it to the HTTP path, the number, the calls and the record.
enum class Kind { kFileList, kTree };

const char* HttpPath(Kind kind) {
  return kind == Kind::kFileList ? "/v1/getFileList" : "/v1/getTree";
}
// The number serves twice: the platform peer is scripted and queried by it, and the log line of a
// skipped stage names it.
int Api(Kind kind) { return kind == Kind::kFileList ? 203 : 207; }

// Gives 1 when the reply is accepted and 0 when it is refused or cannot be had. The code of the
// reply comes back through the argument.
int Http(Kind kind, CString& code) {
  return kind == Kind::kFileList ? HTTPGetFileList(code) : HTTPGetTree(code);
}
// Gives a stage result instead of 0 or 1, so the HTTP and TCP outcomes of one reply have to be
// listed separately in the tables.
int Tcp(Kind kind, CString& code, CString& errorText) {
  return kind == Kind::kFileList ? TCPGetFileList(code, errorText) : TCPGetTree(code, errorText);
}

// The record's path, ver and entries in one text, to compare whole.
std::string RecordText(Kind kind) {
  // Fields are joined by "|" as path, ver, then the entries in list order. Empty fields still
  // leave their separators, so a tree entry that has only a fileName reads ",,,,b.tree" and a
  // missing value shows up in a comparison.
  std::string text;
  if (kind == Kind::kFileList) {
    const VRF::PatchFileList& r = GetPatchFileList();
    text = U8(r.path) + "|" + U8(r.ver);
    for (INT_PTR i = 0; i < r.list.GetSize(); ++i)
      text += "|" + U8(r.list[i].name) + "=" + U8(r.list[i].ver);
  } else {
    const VRF::AATreeList& r = GetAATreeList();
    text = U8(r.path) + "|" + U8(r.ver);
    for (INT_PTR i = 0; i < r.list.GetSize(); ++i) {
      const auto& e = r.list[i];
      text += "|" + U8(e.treeID) + "," + U8(e.func) + "," + U8(e.type) + "," + U8(e.ver) + "," +
              U8(e.fileName);
    }
  }
  return text;
}

// A record as an earlier reply left it, so that a reply that changes
// nothing can be told from one that clears.
void Prefill(Kind kind) {
  // Add appends to the shared record, so the list has to be empty when this runs. The callers
  // build a new RequestScene first; a second call in the same scene would leave two "kept" entries
  // and no longer match kPrefilled.
  if (kind == Kind::kFileList) {
    GetPatchFileList().path = u"old/";
    GetPatchFileList().ver = u"1";
    GetPatchFileList().list.Add({u"kept.dll", u"1"});
  } else {
    GetAATreeList().path = u"old/";
    GetAATreeList().ver = u"1";
    GetAATreeList().list.Add({u"T0", u"f", u"t", u"1", u"kept.tree"});
  }
}
// What RecordText gives right after Prefill, at index 0 for the file list and 1 for the trees.
// Change it together with Prefill.
const char* kPrefilled[] = {"old/|1|kept.dll=1", "old/|1|T0,f,t,1,kept.tree"};

// ---------------------------------------------------------------- bodies

TEST(PatchListBodies, WithoutUpdateNoteTheStampsAreZero) {
  RequestScene scene;
  peers::PlatformPeer peer(RequestScene::PeerOptions());
  // Code 80009 is accepted without path, ver or list, so all four requests succeed on this short
  // reply and the test can look at the bodies alone.
  peer.On(203, 2, {PeerAction::Reply("{\"code\":\"80009\"}")});
  peer.On(207, 2, {PeerAction::Reply("{\"code\":\"80009\"}")});
  ASSERT_TRUE(scene.ConnectVrf(peer));
  scene.AnswerHttp("/v1/getFileList", "{\"code\":\"80009\"}");
  scene.AnswerHttp("/v1/getTree", "{\"code\":\"80009\"}");

  CString code, errorText;
  EXPECT_EQ(HTTPGetFileList(code), 1);
  EXPECT_EQ(HTTPGetTree(code), 1);
  EXPECT_EQ(TCPGetFileList(code, errorText), kStageDone);
  EXPECT_EQ(TCPGetTree(code, errorText), kStageDone);

  // Bodies are compared byte for byte, so member order and spacing count too, even the blank
  // before the colon after "platform", which the TCP body does not have.
  EXPECT_EQ(scene.HttpBodies("/v1/getFileList"),
            std::vector<std::string>{
                "{\"pid\":\"VRK\",\"app_key\":\"com.varkel.tq\",\"app_ver\":\"48\",\"file_ver\":"
                "\"0\",\"platform\" :\"WINDOWS\",\"device\":\"PC\",\"hid\":\"00155D0A0B0C\","
                "\"uid\":\"459801043196943\"}"});
  // The tree request repeats hid as uid, where the file list sends a separate number. The missing
  // stamps also differ: file_ver becomes "0", tree_ver fourteen zeros.
  EXPECT_EQ(scene.HttpBodies("/v1/getTree"),
            std::vector<std::string>{
                "{\"pid\":\"VRK\",\"app_key\":\"com.varkel.tq\",\"app_ver\":\"48\",\"platform\":"
                "\"WINDOWS\",\"device\":\"PC\",\"hid\":\"00155D0A0B0C\",\"uid\":\"00155D0A0B0C\","
                "\"tree_ver\":\"00000000000000\"}"});
  // Exactly one request must have arrived. ASSERT rather than EXPECT stops the test here, since
  // the next line reads element 0.
  ASSERT_EQ(peer.Requests(203).size(), 1u);
  // Over TCP the file list carries no uid and ends with t, the time in seventeen digits down to
  // the millisecond.
  EXPECT_EQ(peer.Requests(203)[0].body,
            "{\"pid\":\"VRK\",\"app_key\":\"com.varkel.tq\",\"app_ver\":\"48\",\"file_ver\":\"0\","
            "\"platform\":\"WINDOWS\",\"device\":\"PC\",\"hid\":\"00155D0A0B0C\","
            "\"t\":\"20240305093007042\"}");
  ASSERT_EQ(peer.Requests(207).size(), 1u);
  // The TCP tree body is the HTTP one with t added at the end; here uid stays.
  EXPECT_EQ(peer.Requests(207)[0].body,
            "{\"pid\":\"VRK\",\"app_key\":\"com.varkel.tq\",\"app_ver\":\"48\",\"platform\":"
            "\"WINDOWS\",\"device\":\"PC\",\"hid\":\"00155D0A0B0C\",\"uid\":\"00155D0A0B0C\","
            "\"tree_ver\":\"00000000000000\",\"t\":\"20240305093007042\"}");
  // Falling back to the default stamps is a read only and must not create the file.
  EXPECT_FALSE(scene.Folder().Exists("USER/UPDATE/UpdateNote.ini"));
}

TEST(PatchListBodies, StampsComeFromUpdateNoteAndEveryValueIsEscaped) {
  RequestScene scene;
  // A quote, a backslash and, in the hardware id, a line break are characters that would end or
  // spoil a JSON string if they were pasted in raw. Each has to come back unchanged after parsing.
  WriteVerTimestamp(u"20240301\"x");
  WriteAATreeTimestamp(u"20240302\\y");
  GetLocalEnvironment().hardwareId = u"00\"15\n";
  peers::PlatformPeer peer(RequestScene::PeerOptions());
  peer.On(203, 2, {PeerAction::Reply("{\"code\":\"80009\"}")});
  peer.On(207, 2, {PeerAction::Reply("{\"code\":\"80009\"}")});
  ASSERT_TRUE(scene.ConnectVrf(peer));
  scene.AnswerHttp("/v1/getFileList", "{\"code\":\"80009\"}");
  scene.AnswerHttp("/v1/getTree", "{\"code\":\"80009\"}");

  CString code, errorText;
  HTTPGetFileList(code);
  HTTPGetTree(code);
  TCPGetFileList(code, errorText);
  TCPGetTree(code, errorText);
  std::vector<std::string> bodies = scene.HttpBodies("/v1/getFileList");
  const std::vector<std::string> trees = scene.HttpBodies("/v1/getTree");
  // The order is HTTP file list, HTTP trees, TCP file list, TCP trees. Even indexes therefore hold
  // file_ver and odd ones tree_ver, which the loop below relies on.
  bodies.insert(bodies.end(), trees.begin(), trees.end());
  bodies.push_back(peer.Requests(203).at(0).body);
  bodies.push_back(peer.Requests(207).at(0).body);
  ASSERT_EQ(bodies.size(), 4u);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    rapidjson::Document doc;
    doc.Parse(bodies[i].c_str());
    // Has to stop the test on failure: looking up a member in a document that did not parse trips
    // an assertion inside rapidjson.
    ASSERT_FALSE(doc.HasParseError()) << bodies[i];
    EXPECT_STREQ(doc["hid"].GetString(), "00\"15\n") << i;
    EXPECT_STREQ(doc["pid"].GetString(), "VRK") << i;
    if (i == 0 || i == 2) {
      EXPECT_STREQ(doc["file_ver"].GetString(), "20240301\"x") << i;
    } else {
      EXPECT_STREQ(doc["tree_ver"].GetString(), "20240302\\y") << i;
    }
  }
}

// --------------------------------------------------------------- replies

struct ReplyRow {
  const char* name;
  // nullptr stands for the full reply of the kind under test, because entries of the two lists
  // have different members. Other rows send one text to both.
  const char* reply;
  int http;  // HTTPGetFileList / HTTPGetTree
  // The code handed back by the HTTP call. It is empty when the reply cannot be parsed or has no
  // code that is a string.
  const char* httpCode;
  int tcp;               // stage 203 / 207
  // Also decides the starting point: rows with false begin with a prefilled record, rows with true
  // with an empty one.
  bool changes;          // the record takes the reply
  bool skipped = false;  // the stage went on with the files on disk
};

const char* kFullFileList =
    R"({"code":"00000","ver":"20240305","path":"patch/","list":[{"name":"a.dll","ver":"3"},7,)"
    R"("x",{"ver":"4"},{"name":"b.exe","ver":"5"}]})";
const char* kFullTrees =
    R"({"code":"00000","ver":"20240305","path":"tree/","list":[{"treeID":"1","func":"F",)"
    R"("type":"T","ver":"3","fileName":"a.tree"},null,{"fileName":"b.tree","ver":9}]})";
// The 7 and the "x" are not objects and are dropped. The object without a name stays in the list
// with an empty name, which gives "=4".
const char* kFullFileListText = "patch/|20240305|a.dll=3|=4|b.exe=5";
// The null is dropped. In the last entry ver is the number 9, not a string, so it reads as empty
// like the members that are absent.
const char* kFullTreesText = "tree/|20240305|1,F,T,3,a.tree|,,,,b.tree";

// gtest finds these overloads through the namespace of the argument type and uses them in failure
// messages; without them it would print the raw bytes of the row.
void PrintTo(const ReplyRow& row, std::ostream* os) { *os << row.name; }
void PrintTo(Kind kind, std::ostream* os) { *os << (kind == Kind::kFileList ? "files" : "trees"); }

// Each of the twelve rows runs for both kinds, 24 cases in all.
class PatchListReplies : public ::testing::TestWithParam<std::tuple<Kind, ReplyRow>> {};

// One reply is played first over HTTP, then over the platform connection. Each half has its own
// block, so the first scene is gone before the second is built and the record cannot carry over.
TEST_P(PatchListReplies, HttpAndStageResults) {
  const auto& [kind, row] = GetParam();
  const std::string reply =
      row.reply != nullptr ? row.reply : (kind == Kind::kFileList ? kFullFileList : kFullTrees);
  const std::string after = row.changes
                                ? (kind == Kind::kFileList ? kFullFileListText : kFullTreesText)
                                : kPrefilled[kind == Kind::kFileList ? 0 : 1];

  {
    RequestScene scene;
    scene.AnswerHttp(HttpPath(kind), reply);
    // A row that changes the record starts without old entries, so the expected text holds just
    // what the reply brought.
    if (!row.changes) Prefill(kind);
    CString code;
    EXPECT_EQ(Http(kind, code), row.http);
    EXPECT_EQ(U8(code), row.httpCode);
    EXPECT_EQ(RecordText(kind), after);
  }
  {
    RequestScene scene;
    peers::PlatformPeer peer(RequestScene::PeerOptions());
    // The answer is scripted before the connection is made, so it is in place when the stage sends
    // its request.
    peer.On(Api(kind), 2, {PeerAction::Reply(reply)});
    ASSERT_TRUE(scene.ConnectVrf(peer));
    if (!row.changes) Prefill(kind);
    // Remembers how long the log is now, so that the search below sees only what this stage wrote
    // and not the lines from connecting.
    const std::size_t logged = apitest::LogText().size();
    CString code, errorText;
    EXPECT_EQ(Tcp(kind, code, errorText), row.tcp);
    EXPECT_EQ(RecordText(kind), after);
    // A refusal is told by the stage result alone; errorText stays empty in all rows, as the
    // transfer itself worked.
    EXPECT_TRUE(errorText.IsEmpty());
    // For the file list this is "= E = 略過203階段", the line for a skipped stage. It has to appear
    // for the fallback code and must be absent in all other rows.
    const std::string skip = "= E = 略過" + std::to_string(Api(kind)) + "階段";
    EXPECT_EQ(apitest::LogText().substr(logged).find(skip) != std::string::npos, row.skipped);
  }
}

// HTTP and stage disagree in two cases. Without a string code HTTP accepts the reply, while the
// stage refuses it; with 80001 HTTP fails, while the stage counts as done and is skipped. A
// refused or broken reply must leave the record whole: the truncated one has a good ver and path
// before the break, and neither may be stored. The same holds for a success code that lacks path
// or ver.
const ReplyRow kReplyRows[] = {
    {"full_list_non_objects_skipped", nullptr, 1, "00000", kStageDone, true},
    {"nothing_new_with_a_list_is_not_read",
     R"({"code":"80009","ver":"9","path":"new/","list":[{"name":"z","ver":"1"}]})", 1, "80009",
     kStageDone, false},
    {"success_without_path_fails", R"({"code":"00000","ver":"x"})", 0, "00000", kStageRefused,
     false},
    {"success_without_ver_fails", R"({"code":"00000","path":"p"})", 0, "00000", kStageRefused,
     false},
    {"no_code_http_accepts_stage_refuses", R"({"result":1})", 1, "", kStageRefused, false},
    {"code_of_another_type_counts_as_none", R"({"code":0})", 1, "", kStageRefused, false},
    {"refused_code", R"({"code":"90001","ver":"9","path":"p"})", 0, "90001", kStageRefused, false},
    {"fallback_code_skips_the_stage", R"({"code":"80001"})", 0, "80001", kStageDone, false, true},
    {"not_json", "<html>busy</html>", 0, "", kStageRefused, false},
    {"truncated_json", R"({"code":"00000","ver":"9","path":"p","list":[{"name":)", 0, "",
     kStageRefused, false},
    {"not_an_object", R"(["00000"])", 0, "", kStageRefused, false},
    {"empty_reply", "", 0, "", kStageRefused, false},
};

INSTANTIATE_TEST_SUITE_P(Requests, PatchListReplies,
                         ::testing::Combine(::testing::Values(Kind::kFileList, Kind::kTree),
                                            ::testing::ValuesIn(kReplyRows)),
                         [](const auto& info) {
                           // gtest allows only letters, digits and underscores in these names and
                           // needs them unique, so row names follow that form:
                           // "files_refused_code", "trees_refused_code".
                           return std::string(std::get<0>(info.param) == Kind::kFileList
                                                  ? "files_"
                                                  : "trees_") +
                                  std::get<1>(info.param).name;
                         });

TEST(PatchListReplies, WrongTypesArePassedOverAndHugeListsRead) {
  RequestScene scene;
  GetPatchFileList().ver = u"old";
  std::string list;
  // Puts a comma before each entry but the first, so the text is a valid JSON array body.
  for (int i = 0; i < 20000; ++i) list += (i ? "," : "") + std::string(R"({"name":"f","ver":"1"})");
  CString code;
  EXPECT_TRUE(
      ParseFileListReply(R"({"code":"00000","ver":5,"path":"p","list":{"name":"x"}})", code));
  // Here ver is present but a number. That passes, unlike a reply with no ver at all, and the
  // earlier "old" stays. A list that is an object adds no entries.
  EXPECT_EQ(RecordText(Kind::kFileList), "p|old");
  EXPECT_TRUE(
      ParseFileListReply(R"({"code":"00000","ver":"v","path":"p","list":[)" + list + "]}", code));
  // No entry may be lost: the reader has no upper limit that a list of this length would reach.
  EXPECT_EQ(GetPatchFileList().list.GetSize(), 20000);
  EXPECT_TRUE(
      ParseTreeReply(R"({"code":"00000","ver":"v","path":[],"list":[[],{"type":1}]})", code));
  // The path given as an array leaves the path empty, and the inner array is dropped. The object
  // with a numeric type stays as one entry of five empty fields, hence four commas.
  EXPECT_EQ(RecordText(Kind::kTree), "|v|,,,,");
}

TEST(PatchListStages, SkippedDuringTheHoldAndFailedWithoutAManager) {
  for (Kind kind : {Kind::kFileList, Kind::kTree}) {
    RequestScene scene;
    CString code, errorText;
    // No platform connection has been set up yet. This is a failed transfer rather than a refusal,
    // and it is the case where errorText is filled.
    EXPECT_EQ(Tcp(kind, code, errorText), kStageTransportFailed);
    EXPECT_EQ(errorText, CString(u"1"));

    // While the connection is on hold the same call counts as done, so the stage sequence goes on;
    // only the log tells that it was skipped.
    ASSERT_TRUE(scene.HoldVrf());
    // Removes the "1" of the first call, so the check below proves that the held stage writes no
    // error.
    errorText.Empty();
    EXPECT_EQ(Tcp(kind, code, errorText), kStageDone);
    EXPECT_TRUE(errorText.IsEmpty());
    const std::string line = kind == Kind::kFileList ? "= E = 略過203階段" : "= E = 略過207階段";
    EXPECT_NE(apitest::LogText().find(line), std::string::npos);
  }
}

TEST(PatchListStages, HttpWithoutAPlatformUrlSendsNothing) {
  for (Kind kind : {Kind::kFileList, Kind::kTree}) {
    RequestScene scene;
    // An answer is ready, so a result of 0 can only come from the missing URL.
    scene.AnswerHttp(HttpPath(kind), "{\"code\":\"80009\"}");
    // Index 1 is one past the end, so the request has to check the index before it reads the host.
    apitest::Record().platformHostInUse = 1;  // outside the one-entry list
    // The code must be emptied even when nothing is sent; otherwise a caller could act on the code
    // of an earlier reply.
    CString code = u"stale";
    EXPECT_EQ(Http(kind, code), 0);
    EXPECT_TRUE(code.IsEmpty());
    // Second way to have no URL: index 0 with nothing in the list.
    apitest::Record().platformHosts.RemoveAll();
    apitest::Record().platformHostInUse = 0;
    EXPECT_EQ(Http(kind, code), 0);
    EXPECT_TRUE(scene.Http().Records().empty());
  }
}

TEST(PatchListStages, AFailedTransferIsAFailedRequest) {
  RequestScene scene;
  // With the HTTP peer stopped no reply can arrive at all, which is different from a reply that is
  // refused.
  scene.Http().Stop();
  CString code;
  EXPECT_EQ(HTTPGetFileList(code), 0);
  EXPECT_EQ(HTTPGetTree(code), 0);
  EXPECT_TRUE(code.IsEmpty());
  EXPECT_NE(apitest::LogText().find("[Patch]getTree failed"), std::string::npos);
}

// ---------------------------------------------------------------- stamps

TEST(UpdateNoteStamps, DefaultsRoundTripsAndTheTreeSection) {
  RequestScene scene;
  // Without a file the two stamps differ: this one reads as empty, the tree stamp as fourteen
  // zeros. The "0" seen in the file list body is put in later, when the body is built.
  EXPECT_TRUE(ReadVerTimestamp().IsEmpty());
  EXPECT_EQ(ReadAATreeTimestamp(), CString(u"00000000000000"));
  EXPECT_TRUE(ReadFileListInfo(u"bin\\a.dll").IsEmpty());

  WriteVerTimestamp(u"20240305093007");
  WriteAATreeTimestamp(u"20240306000000");
  WriteUpdateNote(u"FileListInfo", u"bin\\a.dll", u"7");
  WriteUpdateNote(u"AATreeVerInfo", u"a.tree", u"3");
  // A key with an empty value is still a line of its section and must be listed below.
  WriteUpdateNote(u"AATreeVerInfo", u"b.tree", u"");
  EXPECT_EQ(ReadVerTimestamp(), CString(u"20240305093007"));
  EXPECT_EQ(ReadAATreeTimestamp(), CString(u"20240306000000"));
  // Keys are found whatever their case, so a file name spelled differently still leads to its
  // version.
  EXPECT_EQ(ReadFileListInfo(u"BIN\\A.DLL"), CString(u"7"));

  // The reader appends: a line already in the vector has to survive in front.
  std::vector<std::pair<CString, CString>> lines{{u"before", u"x"}};
  ReadAATreeVerSection(lines);
  // The tree stamp lives in the same section as the tree versions, so it is returned among them.
  // Code that walks these lines has to expect one that names no tree file.
  const std::vector<std::pair<CString, CString>> expected{{u"before", u"x"},
                                                          {u"AATreetimestamp", u"20240306000000"},
                                                          {u"a.tree", u"3"},
                                                          {u"b.tree", u""}};
  EXPECT_EQ(lines, expected);
  // The file may be read and written by its owner only.
  EXPECT_EQ(scene.Folder().Mode("USER/UPDATE/UpdateNote.ini"), 0600);
}

TEST(UpdateNoteStamps, ALongSectionIsReadWhole) {
  RequestScene scene;
  std::string text = "[AATreeVerInfo]\r\n";
  // Makes about 6,000 characters, enough to overrun a small fixed buffer. A cut section would show
  // in the count or in the last line.
  for (int i = 0; i < 400; ++i)
    text += "tree" + std::to_string(i) + ".tree=" + std::to_string(i) + "\r\n";
  scene.Folder().Write("USER/UPDATE/UpdateNote.ini", text);
  std::vector<std::pair<CString, CString>> lines;
  ReadAATreeVerSection(lines);
  ASSERT_EQ(lines.size(), 400u);
  EXPECT_EQ(lines.back(), std::make_pair(CString(u"tree399.tree"), CString(u"399")));
}

TEST(UpdateNoteStamps, GarbageInTheFileStillGivesAValidBody) {
  RequestScene scene;
  std::string garbage = "[VerInfo]\r\nvertimestamp=";
  // Puts nearly all byte values into the stamp, quote, backslash and control characters included.
  // CR and LF are left out because they would end the line early.
  for (int i = 1; i < 256; ++i)
    if (i != '\r' && i != '\n') garbage.push_back(static_cast<char>(i));
  // Adds stray bytes, a section header without its closing bracket and a line with neither key nor
  // value.
  garbage += "\r\n\xff\xfe[AATreeVerInfo\r\n=\r\n";
  scene.Folder().Write("USER/UPDATE/UpdateNote.ini", garbage);
  scene.AnswerHttp("/v1/getFileList", "{\"code\":\"80009\"}");
  CString code;
  EXPECT_EQ(HTTPGetFileList(code), 1);
  rapidjson::Document doc;
  doc.Parse(scene.HttpBodies("/v1/getFileList").at(0).c_str());
  ASSERT_FALSE(doc.HasParseError());
  // Eight is the normal count for this body: pid, app_key, app_ver, file_ver, platform, device,
  // hid and uid. A quote that broke out of the stamp could add or remove members.
  EXPECT_EQ(doc.MemberCount(), 8u);
  std::vector<std::pair<CString, CString>> lines;
  // Nothing is expected of the content; the read only has to come back from the damaged section.
  ReadAATreeVerSection(lines);
}

// ------------------------------------------------------------- tree files

class ClearTrees : public ::testing::Test {
 protected:
  // Each name stands for one case: listed, unlisted, differing in case only, another extension,
  // and a link. All get the version "5", so a deleted key, which reads as empty, can be told from
  // one that was kept.
  void SetUp() override {
    for (const char* name : {"keep.tree", "old.tree", "Case.tree", "notes.txt", "link.tree"})
      WriteUpdateNote(u"AATreeVerInfo", CString(platform::Utf8ToUtf16(name)).GetString(), u"5");
    for (const char* name : {"keep.tree", "old.tree", "Case.tree", "notes.txt"})
      scene_.Folder().Write(std::string("DAT/TREE/") + name, "tree");
    // A folder whose own name ends in .tree must not be taken for a tree file.
    scene_.Folder().Write("DAT/TREE/folder.tree/inner.tree", "tree");
    // Target of the link made below. It lies outside the tree folder, so a clean-up that followed
    // the link would delete a file it has no claim to.
    scene_.Folder().Write("outside.tree", "outside");
    ::symlink((scene_.Folder().Path() + "/outside.tree").c_str(),
              (scene_.Folder().Path() + "/DAT/TREE/link.tree").c_str());
  }
  std::string Key(const char* name) {
    return U8(ReadUpdateNote(u"AATreeVerInfo", CString(platform::Utf8ToUtf16(name)).GetString()));
  }
  // lstat looks at the link itself; stat would follow it and report on the target instead.
  bool OnDisk(const char* name) {
    struct stat st {};
    return ::lstat((scene_.Folder().Path() + "/DAT/TREE/" + name).c_str(), &st) == 0;
  }

  RequestScene scene_;
};

TEST_F(ClearTrees, UnlistedRegularFilesGoWithTheirKeys) {
  GetAATreeList().list.Add({u"1", u"", u"", u"1", u"keep.tree"});
  // Differs from the file on disk in its first letter only. File names are compared exactly, so
  // this entry does not protect "Case.tree".
  GetAATreeList().list.Add({u"2", u"", u"", u"1", u"case.tree"});
  ClearTreeFiles();
  EXPECT_TRUE(OnDisk("keep.tree"));
  EXPECT_FALSE(OnDisk("old.tree"));
  EXPECT_FALSE(OnDisk("Case.tree"));  // the list names "case.tree"
  EXPECT_TRUE(OnDisk("notes.txt"));
  EXPECT_TRUE(OnDisk("folder.tree/inner.tree"));
  EXPECT_TRUE(OnDisk("link.tree"));
  EXPECT_TRUE(scene_.Folder().Exists("outside.tree"));
  // Keys follow their files. What was deleted loses its key, so no version remains for a file that
  // is gone; what was passed over, such as the text file and the link, keeps it.
  EXPECT_EQ(Key("keep.tree"), "5");
  EXPECT_EQ(Key("old.tree"), "");
  EXPECT_EQ(Key("Case.tree"), "");
  EXPECT_EQ(Key("notes.txt"), "5");
  EXPECT_EQ(Key("link.tree"), "5");
}

// A name with a folder is downloaded under its last part: that file stays.
TEST_F(ClearTrees, ANameWithAFolderKeepsTheFileItIsStoredUnder) {
  // Compared whole, "2026/keep.tree" would match no file on disk and the tree would be deleted
  // although the list names it.
  GetAATreeList().list.Add({u"1", u"", u"", u"1", u"2026/keep.tree"});
  ClearTreeFiles();
  EXPECT_TRUE(OnDisk("keep.tree"));
  EXPECT_EQ(Key("keep.tree"), "5");
  // Shows that the clean-up did run, so the file above stayed because of its name.
  EXPECT_FALSE(OnDisk("old.tree"));
}

// An empty list is taken as having no list, not as an order to keep nothing. Otherwise a clean-up
// before any list was read would remove all trees.
TEST_F(ClearTrees, AnEmptyListDeletesNothing) {
  ClearTreeFiles();
  for (const char* name : {"keep.tree", "old.tree", "Case.tree", "link.tree"}) {
    EXPECT_TRUE(OnDisk(name)) << name;
    EXPECT_EQ(Key(name), "5") << name;
  }
}

}  // namespace
