// Every failure kind of the update dialog, with and without the retry it
// offers: the boxes (answered by clicks), the modal result, the failure
// kind left at the end and what the stages wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "api/patch_file_list.h"
#include "api/update_note.h"
#include "platform/base/utf.h"
#include "tests/app/support/update_scene.h"
#include "platform/testing/test_names.h"

namespace {

using apptest::PatchRun;
using apptest::SeenBox;
using apptest::UpdateScene;
using peers::PeerAction;

// Passes the length explicitly instead of relying on a terminator, and gives UTF-8 that can be
// searched for the narrow literals of the table.
std::string U8(const CString& text) { return platform::Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength())); }

// The version "1" is what the file list note must hold for a.txt once the download has succeeded.
const char* kFile = R"({"name":"a.txt","ver":"1"})";
const char* kTree = R"({"treeID":"1","func":"f","type":"t","ver":"3","fileName":"stock.tree"})";
// An accepted reply carries "00000"; this code turns up again in the text of the error boxes.
const char* kRefused = R"({"code":"90001"})";
// The last part of the url, new.exe, is the name the failure box and the note show.
const char* kEnforced = R"({"ver":"49","vn":"4.9","url":"/app/new.exe","enforce":"Y"})";
// The last box of every row that ends with result 7; rows with result 1 never show it.
const char* kFailedEnd = "更新失敗 離開程式";

// A box the run must show: a piece of its text, the button pressed and its
// width (0: not checked).
struct Box {
  // Searched for inside the whole box text, so a characteristic piece is enough.
  const char* text;
  const char16_t* button;
  int width = 0;
};

struct Row {
  const char* name;
  // Goes to the scene's constructor; the rows that set it make HTTP routes fail, not the numbered
  // platform requests.
  bool http = false;
  std::function<void(UpdateScene&)> setUp;
  std::vector<Box> boxes;
  // In this table 1 goes with failure kind 0, and 7 with the kind that ended the run.
  INT_PTR result;
  int kind;
  // May be null; the test then skips it.
  std::function<void(UpdateScene&, const PatchRun&)> check;
};

// A note line each run leaves (after the time stamp), by row.
const std::pair<const char*, const char*> kNotes[] = {
    {"stage 101 refused, retried, then accepted", "會員中心伺服器 連線成功"},
    {"stage 101 refused, no retry", "檔案更新伺服器 連線失敗"},
    {"program download fails", "new.exe失敗"},
    {"file list refused, no retry", "檔案更新伺服器 連線失敗"},
    {"file download fails on both hosts: one retry only", "更新 a.txt失敗"},
    {"tree download fails without older trees", "更新 stock.tree失敗"},
    {"tree list refused without older trees", "檔案更新伺服器商品下載 伺服器連線失敗"},
    {"quote module missing after patching", "更新結束"},
    {"HTTP discovery fails, OK retries at once and then it answers", "檔案更新伺服器 連線成功"},
    {"HTTP discovery fails and is cancelled", "檔案更新伺服器 連線失敗"},
};

// Sets up a run that would succeed. The rows call it first and then replace the one part that is
// to fail; called afterwards, it would put the good part back.
void ServeNormal(UpdateScene& scene, const std::string& app = UpdateScene::DefaultApp()) {
  scene.ServeAll(kFile, kTree, app);
  scene.ServeCdn("/files/a.txt", "A");
  scene.ServeCdn("/trees/stock.tree", "TREE");
  scene.InstallCoreFiles();
}

// The discovery reply with a second CDN host ("/cdn2").
std::string TwoCdnReply(UpdateScene& scene) {
  // Turns "cdn":["X"] into "cdn":["X","X2"], so /cdn is followed by /cdn2 on the same server. The
  // list must appear in the reply exactly as spelled here: if it is not found, replace() throws
  // std::out_of_range.
  std::string reply = scene.DiscoveryReply();
  const std::string one = "\"cdn\":[\"" + scene.CdnBase() + "\"]";
  reply.replace(reply.find(one), one.size(), "\"cdn\":[\"" + scene.CdnBase() + "\",\"" + scene.CdnBase() + "2\"]");
  return reply;
}

void OlderTrees(UpdateScene& scene) {
  // This time stamp is what counts as having older trees. It turns a failed tree step from a plain
  // error into a Yes/No question.
  scene.Folder().WriteFile("USER/UPDATE/UpdateNote.ini", "[AATreeVerInfo]\r\nAATreetimestamp=20240101000000\r\n");
}

const Row kRows[] = {
    {"stage 101 refused, retried, then accepted",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       // Replies are used in order: the first request is refused, the retry gets the normal
       // answer.
       s.Platform().On(101, 5, {PeerAction::Reply(kRefused), PeerAction::Reply(s.DiscoveryReply())});
     },
     {{"檔案更新伺服器連線發生錯誤 錯誤類型(5) 錯誤代碼(90001)\n\n是否要重新連線?", u"button.yes", 480}},
     1,
     0,
     nullptr},
    {"stage 101 refused, no retry",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       s.Platform().On(101, 5, {PeerAction::Reply(kRefused)});
     },
     {{"是否要重新連線?", u"button.no", 480}, {kFailedEnd, u"button.ok", 320}},
     7,
     5,
     [](UpdateScene& s, const PatchRun& run) {
       // A refused discovery goes from stage 4 straight to the closing stages 17 and 18.
       EXPECT_EQ(run.stages, (std::vector<int>{1, 4, 17, 18}));
       EXPECT_EQ(s.Platform().Requests(203).size(), 0u);
     }},
    {"stage 101 refused twice: the second failure offers no retry",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       // A single planned reply answers the repeated request too, so the retry is refused as well.
       s.Platform().On(101, 5, {PeerAction::Reply(kRefused)});
     },
     {{"是否要重新連線?", u"button.yes", 480}, {"錯誤類型(5)", u"button.ok", 480}, {kFailedEnd, u"button.ok"}},
     7,
     5,
     [](UpdateScene& s, const PatchRun& run) {
       EXPECT_EQ(s.Platform().Requests(101).size(), 2u);
       // The second box is of another type and is answered with OK, as there is no choice left to
       // offer.
       EXPECT_EQ(run.boxes[1].group, CString(u"msgbox.type.0"));
     }},
    {"program download fails",
     false,
     [](UpdateScene& s) {
       // The enforced version is what makes the run fetch new.exe, which the next line answers
       // with 404.
       ServeNormal(s, kEnforced);
       s.ServeCdn("/app/new.exe", "gone", 404);
     },
     {{"檔案更新伺服器 new.exe失敗 錯誤類型(6)", u"button.ok", 360}, {kFailedEnd, u"button.ok"}},
     7,
     6,
     [](UpdateScene& s, const PatchRun& run) {
       // A failed download must leave neither the file nor its version number behind; a recorded
       // version would claim a program that never arrived.
       EXPECT_FALSE(s.Folder().Exists("new.exe"));
       EXPECT_TRUE(ReadUpdateNote(u"VerInfo", u"ver").IsEmpty());
       EXPECT_EQ(run.notes.back(), CString(u"2024/03/05 09:30:07 更新結束"));
       EXPECT_NE(UpdateScene::LogText().find("[Patch]"), std::string::npos);
     }},
    {"file list refused, no retry",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       s.ServeFileList(kRefused);
     },
     {{"錯誤類型(7) 錯誤代碼(90001)\n\n是否要重新連線?", u"button.no", 320}, {kFailedEnd, u"button.ok"}},
     7,
     7,
     [](UpdateScene&, const PatchRun&) { EXPECT_TRUE(ReadVerTimestamp().IsEmpty()); }},
    {"file list refused over HTTP, retried, then accepted",
     true,
     [](UpdateScene& s) {
       ServeNormal(s);
       peers::HttpRoute route;
       route.body = R"({"code":"00000","ver":"20240305000000","path":"/files/","list":[)" + std::string(kFile) + "]}";
       // Only the first request fails; the retry gets the accepted list above.
       route.failTimes = 1;
       s.Http().SetRoute("POST", "/p/v1/getFileList", route);
     },
     {{"是否要重新連線?", u"button.yes"}},
     1,
     0,
     [](UpdateScene& s, const PatchRun&) { EXPECT_EQ(s.Folder().ReadFile("a.txt"), "A"); }},
    {"file download fails, retried from the next CDN host",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       s.Platform().On(101, 5, {PeerAction::Reply(TwoCdnReply(s))});
       s.ServeCdn("/files/a.txt", "", 404);
       // The other content, "A2", shows which host the file came from.
       s.Http().SetRoute("GET", "/cdn2/files/a.txt", peers::HttpRoute{200, "A2", "text/plain"});
       // The host index stays on the second host for the trees.
       s.Http().SetRoute("GET", "/cdn2/trees/stock.tree", peers::HttpRoute{200, "T2", "text/plain"});
     },
     {{"檔案更新伺服器 更新 a.txt失敗 錯誤類型(8)\n是否重新下載更新?", u"button.yes", 410}},
     1,
     0,
     [](UpdateScene& s, const PatchRun&) {
       EXPECT_EQ(s.Folder().ReadFile("a.txt"), "A2");
       EXPECT_EQ(ReadFileListInfo(u"a.txt"), CString(u"1"));
       // The failed host is asked just once: the retry moves on to the next host instead of
       // repeating.
       EXPECT_EQ(s.Http().RecordsFor("/cdn/files/a.txt").size(), 1u);
       EXPECT_EQ(s.Folder().ReadFile("DAT/TREE/stock.tree"), "T2");
     }},
    {"file download fails on both hosts: one retry only",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       s.Platform().On(101, 5, {PeerAction::Reply(TwoCdnReply(s))});
       // Only the first host's answer is set and /cdn2 is given no file, so the one retry fails
       // too.
       s.ServeCdn("/files/a.txt", "", 404);
     },
     {{"是否重新下載更新?", u"button.yes", 410}, {"錯誤類型(8)", u"button.ok", 410}, {kFailedEnd, u"button.ok"}},
     7,
     8,
     [](UpdateScene& s, const PatchRun& run) {
       // The question about downloading again must be gone from the second box, as the single
       // retry is used up.
       EXPECT_EQ(run.boxes[1].text.Find(u"是否重新下載更新?"), -1);
       EXPECT_TRUE(ReadFileListInfo(u"a.txt").IsEmpty());
       // Neither the file's version nor the overall time stamp is written when a file is missing.
       EXPECT_TRUE(ReadVerTimestamp().IsEmpty());
       EXPECT_EQ(s.Http().RecordsFor("/cdn2/files/a.txt").size(), 1u);
     }},
    {"tree download fails without older trees",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       s.ServeCdn("/trees/stock.tree", "", 404);
     },
     {{"檔案更新伺服器 更新 stock.tree失敗 錯誤類型(9)", u"button.ok", 340}, {kFailedEnd, u"button.ok"}},
     7,
     9,
     [](UpdateScene&, const PatchRun&) { EXPECT_EQ(ReadAATreeTimestamp(), CString(u"00000000000000")); }},
    {"tree download fails with older trees: Yes ends with OK at once",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       OlderTrees(s);
       s.ServeCdn("/trees/stock.tree", "", 404);
     },
     {{"取得新商品檔失敗，將影響新上市櫃商品分類查詢", u"button.yes", 380}},
     1,
     0,
     [](UpdateScene& s, const PatchRun& run) {
       EXPECT_EQ(run.stages.back(), 18);
       // Yes goes to the end without stage 16 and without request 235, both of which would come
       // after the trees.
       EXPECT_EQ(std::count(run.stages.begin(), run.stages.end(), 16), 0);
       EXPECT_EQ(s.Platform().Requests(235).size(), 0u);
       // The older stamp stays, so the trees that failed to arrive are not recorded as present.
       EXPECT_EQ(ReadAATreeTimestamp(), CString(u"20240101000000"));
     }},
    {"tree list refused without older trees",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       s.ServeTrees(kRefused);
     },
     {{"檔案更新伺服器商品下載發生錯誤 \n錯誤類型(10) 錯誤代碼(90001)", u"button.ok", 340}, {kFailedEnd, u"button.ok"}},
     7,
     10,
     nullptr},
    {"tree list refused with older trees, answered No",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       // The only difference from the row above that refuses the same list: now the user is asked
       // whether to go on.
       OlderTrees(s);
       s.ServeTrees(kRefused);
     },
     {{"原有服務不受影響，是否仍要登入使用?", u"button.no", 380}, {kFailedEnd, u"button.ok"}},
     7,
     10,
     nullptr},
    {"tree list refused with older trees, answered Yes",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       OlderTrees(s);
       s.ServeTrees(kRefused);
     },
     {{"是否仍要登入使用?", u"button.yes", 380}},
     1,
     0,
     [](UpdateScene&, const PatchRun& run) {
       // After the refusal at stage 12 the run skips 13 and 16, which the complete run over HTTP
       // below does pass through.
       EXPECT_EQ(run.stages, (std::vector<int>{1, 4, 3, 6, 9, 10, 11, 14, 12, 17, 18}));
     }},
    {"quote module missing after patching",
     false,
     [](UpdateScene& s) {
       ServeNormal(s);
       // Has to come after ServeNormal, which installs the core files; removed earlier, the module
       // would simply be put back.
       std::filesystem::remove(s.Folder().LinuxPath() + "/SYS/DLL/libRIDuzaz.so");
     },
     {{"檔案不存在，請重新啟動", u"button.ok", 410}, {kFailedEnd, u"button.ok"}},
     7,
     13,
     [](UpdateScene&, const PatchRun&) {
       // The missing module's entry is set to fourteen zeros, while the entry for TQ.ui and the
       // overall time stamp are not written at all.
       EXPECT_EQ(ReadFileListInfo(u"SYS/DLL/RIDuzaz.dll"), CString(u"00000000000000"));
       EXPECT_TRUE(ReadFileListInfo(u"SYS/SET/TQ.ui").IsEmpty());
       EXPECT_TRUE(ReadVerTimestamp().IsEmpty());
       EXPECT_NE(UpdateScene::LogText().find("= E = [Patch]檔案不存在，請重新啟動"), std::string::npos);
     }},
    {"HTTP discovery fails, OK retries at once and then it answers",
     true,
     [](UpdateScene& s) {
       ServeNormal(s);
       peers::HttpRoute route;
       route.body = s.DiscoveryReply();
       // One failure, then the discovery reply: OK in the box is enough to send the request again.
       route.failTimes = 1;
       s.Http().SetRoute("POST", "/p/v3/getInfo", route);
     },
     {{"檔案更新伺服器連線發生錯誤 \n錯誤類型(0)", u"button.ok"}},
     1,
     0,
     [](UpdateScene&, const PatchRun& run) {
       // The complete path over HTTP: it starts at 4 and has neither stage 1 nor stage 3, and the
       // failed first try adds no stage of its own.
       EXPECT_EQ(run.stages, (std::vector<int>{4, 6, 9, 10, 11, 14, 12, 13, 16, 17, 18}));
     }},
    {"HTTP discovery fails and is cancelled",
     true,
     [](UpdateScene& s) { ServeNormal(s); s.Http().SetRoute("POST", "/p/v3/getInfo", peers::HttpRoute{500, "<html>", "text/html"}); },
     {{"您是否要重新連線？", u"button.cancel"}, {kFailedEnd, u"button.ok"}},
     7,
     3,
     nullptr},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class UpdateFailures : public ::testing::TestWithParam<Row> {};

TEST_P(UpdateFailures, BoxesResultAndWrites) {
  const Row& row = GetParam();
  UpdateScene scene(row.http);
  row.setUp(scene);
  std::vector<CString> answers;
  for (const Box& box : row.boxes) answers.emplace_back(box.button);
  // The buttons are planned before the run, one for each expected box in order, because the boxes
  // are answered while Run() is still going on.
  scene.PlanAnswers(answers);
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, row.result);
  EXPECT_EQ(run.failureKind, row.kind);
  // Stops here on a different count, because the loop below and the row's own check read the boxes
  // by position.
  ASSERT_EQ(run.boxes.size(), row.boxes.size());
  for (std::size_t i = 0; i < row.boxes.size(); ++i) {
    EXPECT_NE(U8(run.boxes[i].text).find(row.boxes[i].text), std::string::npos) << U8(run.boxes[i].text);
    if (row.boxes[i].width != 0) {
      EXPECT_EQ(run.boxes[i].width, row.boxes[i].width) << i;
    }
  }
  // Looks the row up by its exact name. A row without an entry gets no note check, and a misspelt
  // name here would drop the check without failing.
  for (const auto& [name, note] : kNotes) {
    if (std::string(name) != row.name) continue;
    // The scene's clock stands at this time, so the whole line can be compared, stamp included.
    const CString line = CString(u"2024/03/05 09:30:07 ") + CString(platform::Utf8ToUtf16(note).c_str());
    EXPECT_NE(std::find(run.notes.begin(), run.notes.end(), line), run.notes.end()) << note;
  }
  if (row.check) row.check(scene, run);
}

// Row names contain spaces and punctuation that gtest does not accept, so they are converted
// first; the converted names must still be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, UpdateFailures, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return platform::testing::TestNameOf(info.param.name); });

}  // namespace
