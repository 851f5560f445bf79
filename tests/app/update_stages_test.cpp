// Single stages of the update dialog: the program version (question,
// download, restart), the note lines and the two messages other modules
// send, the close button, names from the server that would leave the
// program folder, and the local tree check and alert fallback.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "api/alert_condition.h"
#include "api/patch_file_list.h"
#include "api/update_note.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "platform/base/utf.h"
#include "tests/app/support/test_https.h"
#include "tests/app/support/update_scene.h"

namespace {

using apptest::PatchRun;
using apptest::UpdateScene;
using peers::PeerAction;


const char* kFile = R"({"name":"a.txt","ver":"1"})";
const char* kTree = R"({"treeID":"1","func":"f","type":"t","ver":"3","fileName":"stock.tree"})";
// The version offered is 49; the test that shows both versions in a box runs as 48. The url is a
// path that gets appended to the CDN address.
const char* kEnforced = R"({"ver":"49","vn":"4.9","url":"/app/new.exe","enforce":"Y"})";
// The "new program": it leaves a mark beside itself when it runs.
const char* kProgram = "#!/bin/sh\ntouch \"$(dirname \"$0\")/started.flag\"\n";

// Sets up a run in which every stage succeeds. Tests that need one different reply call this first
// and then set their own, so keep that order. The app argument is the program version part of the
// discovery reply.
void ServeNormal(UpdateScene& scene, const std::string& app = UpdateScene::DefaultApp()) {
  scene.ServeAll(kFile, kTree, app);
  scene.ServeCdn("/files/a.txt", "A");
  scene.ServeCdn("/trees/stock.tree", "TREE");
  scene.InstallCoreFiles();
}

// Outside the update window (09:30 lies between 01:00 and 20:00).
void OutsideUpdateWindow(UpdateScene& scene) {
  // The limits are minutes of the day: 60 is 01:00 and 1200 is 20:00, with 09:30 at 570 between
  // them. The file is written whole, so the test CA's settings have to be appended again; the
  // program is downloaded only over https.
  scene.Folder().WriteFile("SYS/SET/SystemSetting.ini",
                           "[UPDATE]\r\nUpdateBefore=60\r\nUpdateAfter=1200\r\n" + apptest::TrustTestCaSettings());
}

// Up to 500 polls of 10 ms, about five seconds. The started program is a process of its own and
// may leave its mark only after the scene's run has returned.
bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The offered version, 99, is high on purpose: the flag "N" alone has to keep the program from
// being fetched.
TEST(ProgramVersion, NoEnforceFlagNoDownload) {
  UpdateScene scene;
  ServeNormal(scene, R"({"ver":"99","url":"/app/new.exe","enforce":"N"})");
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(scene.Http().RecordsFor("/cdn/app/new.exe").empty());
  EXPECT_TRUE(run.boxes.empty());
}

TEST(ProgramVersion, InsideTheWindowItDownloadsWithoutAskingAndRestarts) {
  UpdateScene scene;
  ServeNormal(scene, kEnforced);
  scene.ServeCdn("/app/new.exe", kProgram);
  // A leftover from an earlier update under the name with ".old" added; it must neither block the
  // update nor survive it.
  scene.Folder().WriteFile("new.exe.old", "older");
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 99);  // ended by the test's exit
  EXPECT_TRUE(run.boxes.empty());
  // Stage 15 follows 6 directly and nothing comes after it: the content stages are left to the
  // restarted program.
  EXPECT_EQ(run.stages, (std::vector<int>{1, 4, 3, 6, 15}));
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.started.size(), 1u);
  EXPECT_EQ(run.started[0], CString(scene.Folder().WindowsPath().c_str()) + u"\\new.exe");
  EXPECT_TRUE(WaitForFile(scene.Folder().LinuxPath() + "/started.flag"));
  EXPECT_FALSE(scene.Folder().Exists("new.exe.old"));
  // The execute bit is checked because a downloaded file does not get it by itself, and without it
  // the new program could not be started.
  struct stat st {};
  ASSERT_EQ(::stat((scene.Folder().LinuxPath() + "/new.exe").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  EXPECT_EQ(ReadUpdateNote(u"VerInfo", u"ver"), CString(u"49"));
  ASSERT_GE(run.notes.size(), 2u);
  EXPECT_EQ(run.notes[run.notes.size() - 2], CString(u"2024/03/05 09:30:07 new.exe"));
  EXPECT_EQ(run.notes.back(), CString(u"2024/03/05 09:30:07 版本成功 重新啟動程式!!!"));
  // Request 203 is the file list, so none may be sent once the program itself has been replaced.
  EXPECT_TRUE(scene.Platform().Requests(203).empty());
}

TEST(ProgramVersion, OutsideTheWindowItAsks) {
  // The question is whether to update later, so button.yes puts the update off and button.no
  // starts it now.
  struct Row {
    const char* name;
    bool withTemplate;
    const char16_t* answer;
    bool later;
  } rows[] = {
      {"own template, later", true, u"button.yes", true},
      {"own template, now", true, u"button.no", false},
      {"plain box, later", false, u"button.yes", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UpdateScene scene(false, row.withTemplate);
    ServeNormal(scene, kEnforced);
    scene.ServeCdn("/app/new.exe", kProgram);
    OutsideUpdateWindow(scene);
    scene.PlanAnswers({row.answer});
    const PatchRun run = scene.Run(u"48");
    ASSERT_EQ(run.boxes.size(), 1u);
    // The plain box has no wording of its own for this case, so the text carries the question;
    // with the template the text stops after the two versions.
    const CString expected = row.withTemplate ? CString(u"最新版本:49\n您的版本:48\n")
                                              : CString(u"最新版本:49\n您的版本:48\n\n是否要稍後更版?");
    EXPECT_EQ(run.boxes[0].text, expected);
    EXPECT_EQ(run.boxes[0].xml, CString(row.withTemplate ? u"dlg_msgbox_update_exe.xml" : u"dlg_msgbox.xml"));
    if (row.later) {
      EXPECT_EQ(run.result, 1);
      // Index 4 is the place after 1, 4, 3 and 6 where the paths part: 9 goes on with the file
      // list, 15 would be the program download.
      EXPECT_EQ(run.stages[4], 9);
      EXPECT_TRUE(scene.Http().RecordsFor("/cdn/app/new.exe").empty());
      EXPECT_FALSE(run.exited);
    } else {
      EXPECT_EQ(run.stages.back(), 15);
      EXPECT_TRUE(run.exited);
    }
  }
}

// Each row breaks one thing before the download starts, and all of them end the same way: kind 6,
// a log line with the cause, no request for the program and no file.
TEST(ProgramVersion, UnusableNameOrCdnFailsWithKindSix) {
  // A CDN that would hand the program over plain http.
  peers::HttpPeer plain;
  // This peer really offers the program, so a client that followed the plain address would succeed
  // and be noticed.
  plain.SetRoute("GET", "/cdn/app/new.exe", peers::HttpRoute{200, kProgram, "application/octet-stream"});
  enum class Cdn { kScene, kEmpty, kPlainHttp };
  struct Row {
    const char* name;
    const char* app;
    Cdn cdn;
    const char* log;
  } rows[] = {
      {"a folder in the name", R"({"ver":"49","url":"/app/..\\evil.exe","enforce":"Y"})", Cdn::kScene, "程式檔名不合法"},
      {"no CDN address", kEnforced, Cdn::kEmpty, "CDN列表為空"},
      {"a CDN on plain http", kEnforced, Cdn::kPlainHttp, "下載網址不是https，已拒絕"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UpdateScene scene;
    ServeNormal(scene, row.app);
    if (row.cdn != Cdn::kScene) {
      std::string reply = scene.DiscoveryReply(row.app);
      const std::string cdn = "\"cdn\":[\"" + scene.CdnBase() + "\"]";
      // The search text must match the reply's cdn entry to the character: if find returns npos,
      // replace throws std::out_of_range and the test stops here.
      reply.replace(reply.find(cdn), cdn.size(),
                    row.cdn == Cdn::kEmpty ? "\"cdn\":[]" : "\"cdn\":[\"" + plain.BaseUrl() + "/cdn\"]");
      scene.Platform().On(101, 5, {PeerAction::Reply(reply)});
    }
    scene.PlanAnswers({u"button.ok", u"button.ok"});
    const PatchRun run = scene.Run();
    EXPECT_EQ(run.result, 7);
    EXPECT_EQ(run.failureKind, 6);
    EXPECT_FALSE(run.exited);
    EXPECT_NE(UpdateScene::LogText().find(row.log), std::string::npos);
    EXPECT_TRUE(scene.Http().RecordsFor("/cdn/app/new.exe").empty());
    EXPECT_FALSE(scene.Folder().Exists("new.exe"));
  }
  // The peer outlives all rows, so zero connections means the address was refused before anything
  // was sent to it.
  EXPECT_EQ(plain.Connections(), 0);
}

TEST(Notes, SevenLinesOnTheDialogAndTheModulesMessages) {
  UpdateScene scene;
  ServeNormal(scene);
  // The file list waits, so that the messages arrive while stage 9 runs.
  PeerAction slow = PeerAction::Reply(R"({"code":"00000","ver":"1","path":"/files/","list":[]})");
  slow.delayMs = 300;
  scene.Platform().On(203, 2, {slow});
  std::vector<CString> shown;
  CString sent;
  // Runs inside the dialog while the delayed reply is pending. Eight notes go to seven lines, so
  // the oldest drops out: Line1 then shows note 2 and Line7 shows note 8.
  scene.AtStage(9, [&](CDlgBase* patch) {
    for (int i = 1; i <= 8; ++i) {
      sent.Format(u"note %d", i);
      // The handler gets a pointer to the test's own string, so it has to put the time in front of
      // a copy; the check on "note 8" below would catch a change in place.
      DuiSystem::Instance()->CallDuiHandler(0, u"AddPatchNode", 0, reinterpret_cast<WPARAM>(&sent), 0);
    }
    for (int i = 1; i <= 7; ++i) {
      CString name;
      name.Format(u"PatchNote.Line%d", i);
      auto* line = dynamic_cast<CControlBaseFont*>(patch->GetControl(name));
      shown.push_back(line ? line->GetTitle() : CString(u"missing"));
    }
    // This message adds the "結束" note. It is sent after the lines were read, so it shows up only
    // in the run's final notes.
    DuiSystem::Instance()->CallDuiHandler(0, u"EndPatchNode", 0, 0, 0);
  });
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  // The text stays the sender's.
  EXPECT_EQ(sent, CString(u"note 8"));
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(shown.front(), CString(u"2024/03/05 09:30:07 note 2"));
  EXPECT_EQ(shown.back(), CString(u"2024/03/05 09:30:07 note 8"));
  EXPECT_EQ(run.notes.size(), 7u);
  // The note came in at stage 9 and must still be among the last seven at the end, so no more than
  // six notes may follow it.
  EXPECT_NE(std::find(run.notes.begin(), run.notes.end(), CString(u"2024/03/05 09:30:07 結束")), run.notes.end());
}

// The same close under both answers: OK ends the run with 7 although the request is still open,
// Cancel lets the update go on to its normal result 1.
TEST(CloseButton, ConfirmedWhileARequestRunsEndsTheDialog) {
  struct Row {
    const char16_t* answer;
    INT_PTR result;
  } rows[] = {{u"button.ok", 7}, {u"button.cancel", 1}};
  for (const Row& row : rows) {
    UpdateScene scene;
    ServeNormal(scene);
    PeerAction slow = PeerAction::Reply(R"({"code":"00000","ver":"1","path":"/files/","list":[]})");
    // The delay keeps stage 9 waiting long enough for the click and its answer to arrive while the
    // request runs.
    slow.delayMs = 300;
    scene.Platform().On(203, 2, {slow});
    scene.CloseAtStage(9);
    scene.PlanAnswers({row.answer});
    const PatchRun run = scene.Run();
    EXPECT_EQ(run.result, row.result);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, CString(u"確認是否要離開程式"));
    EXPECT_EQ(run.boxes[0].group, CString(u"msgbox.type.1"));
  }
}

// Over HTTP, the dialog answers its close button while the discovery
// request waits for a slow server.
TEST(CloseButton, AnswersWhileHttpDiscoveryWaits) {
  UpdateScene scene(true);
  ServeNormal(scene);
  peers::HttpRoute slow;
  // The route replaces the normal one, so it needs a complete discovery reply; only its lateness
  // should differ.
  slow.body = scene.DiscoveryReply();
  slow.delayMs = 300;
  scene.Http().SetRoute("POST", "/p/v3/getInfo", slow);
  // The last argument holds the click back until the server has recorded the request. Reaching
  // stage 4 alone would not prove that the dialog was already waiting.
  scene.AtStage(4, &UpdateScene::ClickCloseButton,
                [&scene] { return !scene.Http().RecordsFor("/p/v3/getInfo").empty(); });
  scene.PlanAnswers({u"button.ok"});
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 7);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, CString(u"確認是否要離開程式"));
}

TEST(ServerNames, NamesLeavingTheProgramFolderAreSkippedWithALogLine) {
  UpdateScene scene;
  // Five of the seven names are unusable, four files and one tree. The doubled backslash is JSON
  // escaping, so the name the client sees, and the log shows, is "a\b".
  scene.ServeAll(R"({"name":"../escape.txt","ver":"1"},{"name":"/etc/x","ver":"1"},{"name":"a\\b","ver":"1"},)"
                 R"({"name":"k=v","ver":"1"},{"name":"ok/a.txt","ver":"2"})",
                 R"({"fileName":"../up.tree","ver":"1"},{"fileName":"stock.tree","ver":"3"})");
  scene.ServeCdn("/files/ok/a.txt", "OK");
  scene.ServeCdn("/trees/stock.tree", "TREE");
  scene.InstallCoreFiles();
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(scene.Folder().ReadFile("ok/a.txt"), "OK");
  EXPECT_EQ(scene.Folder().ReadFile("DAT/TREE/stock.tree"), "TREE");
  EXPECT_FALSE(std::filesystem::exists(scene.Folder().LinuxPath() + "/../escape.txt"));
  // A skipped name must not get a stored version either, or it would look like an installed file.
  EXPECT_TRUE(ReadFileListInfo(u"../escape.txt").IsEmpty());
  const std::string log = UpdateScene::LogText();
  for (const char* name : {"../escape.txt", "/etc/x", "a\\b", "k=v", "../up.tree"})
    EXPECT_NE(log.find(std::string("略過不合法的檔名: ") + name), std::string::npos) << name;
  // Only the two usable names were asked of the CDN.
  int gets = 0;
  // Discovery and the lists go over TCP in this scene, so the GET requests counted here are the
  // CDN downloads: ok/a.txt and stock.tree.
  for (const peers::HttpRecord& record : scene.Http().Records()) gets += record.method == "GET";
  EXPECT_EQ(gets, 2);
}

TEST(EmptyCdn, APatchFileFailsWithKindEight) {
  UpdateScene scene;
  ServeNormal(scene);
  std::string reply = scene.DiscoveryReply();
  const std::string cdn = "\"cdn\":[\"" + scene.CdnBase() + "\"]";
  reply.replace(reply.find(cdn), cdn.size(), "\"cdn\":[]");
  scene.Platform().On(101, 5, {PeerAction::Reply(reply)});
  // The first answer declines the offer to try again, the second closes the box that reports the
  // end.
  scene.PlanAnswers({u"button.no", u"button.ok"});
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 7);
  // Here the program needs no update, so the empty CDN list is met first by a patch file and gives
  // 8; met by the program download it gives 6.
  EXPECT_EQ(run.failureKind, 8);
  EXPECT_NE(UpdateScene::LogText().find("CDN列表為空"), std::string::npos);
}

TEST(Switches, HttpOnlyInTheSwitchTableStillRunsTcp) {
  UpdateScene scene;
  // The table turns http on, yet the transport must stay TCP; the tests that want HTTP ask for it
  // through the scene's constructor.
  scene.Folder().WriteTable("switch.ini", "1|http|1|HTTP\n");
  ServeNormal(scene);
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.stages.front(), 1);
  EXPECT_EQ(scene.Platform().Requests(101).size(), 1u);
  EXPECT_TRUE(scene.Http().RecordsFor("/p/v3/getInfo").empty());
}

TEST(LocalTrees, AMissingTreeFileIsFetchedAgain) {
  UpdateScene scene;
  ServeNormal(scene);
  // The note claims two installed trees, but only stock.tree is put on disk below. The missing
  // gone.tree has to lose its entry and reset the stamp, so that the server is asked as if nothing
  // had been received.
  scene.Folder().WriteFile("USER/UPDATE/UpdateNote.ini",
                           "[AATreeVerInfo]\r\nAATreetimestamp=20240101000000\r\ngone.tree=5\r\nstock.tree=3\r\n");
  // The content differs from the served "TREE", so a needless download would show, although the
  // stored version 3 equals the listed one.
  scene.Folder().WriteFile("DAT/TREE/stock.tree", "kept");
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(ReadUpdateNote(u"AATreeVerInfo", u"gone.tree").IsEmpty());
  // The stamp sent with the tree request was the reset one.
  ASSERT_EQ(scene.Platform().Requests(207).size(), 1u);
  EXPECT_NE(scene.Platform().Requests(207)[0].body.find("00000000000000"), std::string::npos);
  const std::string log = UpdateScene::LogText();
  EXPECT_NE(log.find("商品檔gone.tree異常不存在"), std::string::npos);
  EXPECT_NE(log.find("重新下載商品檔"), std::string::npos);
  // stock.tree had the listed version: not fetched again.
  EXPECT_EQ(scene.Folder().ReadFile("DAT/TREE/stock.tree"), "kept");
}

TEST(Alert, AFailedRequestFallsBackOnTheSavedFile) {
  UpdateScene scene;
  ServeNormal(scene);
  scene.ServeAlert(R"({"code":"90001"})");
  // The saved file and the note agree on version V1, and only the file knows condition c9, so
  // finding c9 after the run shows that it was read from disk.
  scene.Folder().WriteFile("DAT/AlertCondition/AlertCondition.json",
                           R"({"code":"00000","ver":"V1","condition":[{"id":"c9","code":"C9","name":"saved"}]})");
  scene.Folder().WriteFile("USER/UPDATE/UpdateNote.ini", "[AlertSetting]\r\nCondition_Version=V1\r\n");
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(GetAlertCondition().conditions.count(u"c9"), 1u);
  // The stored version is removed even though the saved conditions are in use, so the note no
  // longer claims V1 after a failed request.
  EXPECT_EQ(scene.Folder().ReadFile("USER/UPDATE/UpdateNote.ini").find("Condition_Version"), std::string::npos);
  // The failure is told on a note line but is not fatal: the run still ends with 1.
  EXPECT_NE(std::find(run.notes.begin(), run.notes.end(), CString(u"2024/03/05 09:30:07 獲取警示設定條件失敗")),
            run.notes.end());
}

}  // namespace
