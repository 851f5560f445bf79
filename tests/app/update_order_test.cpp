// The update dialog's stage order on both transports, run to its end
// against the platform and HTTP peers: what each stage leaves in the files
// and on the note lines.
#include <gtest/gtest.h>

#include "api/patch_file_list.h"
#include "api/server_lists.h"
#include "api/update_note.h"
#include "tests/app/support/update_scene.h"

namespace {

using apptest::PatchRun;
using apptest::UpdateScene;

// Bare list entries without the enclosing brackets. The CDN paths in ServeFilesAndTrees must carry
// the same names, and the "7" here is what ReadFileListInfo has to give back after the run.
const char* kFiles = R"({"name":"SYS/SET/TQ.ui","ver":"7"},{"name":"a.txt","ver":"1"})";
// "ver" ends up as the value stored for stock.tree under AATreeVerInfo, while "fileName" names
// both the CDN file and the local one under DAT/TREE.
const char* kTrees = R"({"treeID":"1","func":"f","type":"t","ver":"3","fileName":"stock.tree"})";

void ServeFilesAndTrees(UpdateScene& scene) {
  scene.ServeCdn("/files/SYS/SET/TQ.ui", "new skin");
  scene.ServeCdn("/files/a.txt", "A");
  scene.ServeCdn("/trees/stock.tree", "TREE");
}

TEST(UpdateOrder, TcpRunsEveryStageAndEndsWithOk) {
  UpdateScene scene;
  scene.ServeAll(kFiles, kTrees);
  ServeFilesAndTrees(scene);
  scene.InstallCoreFiles();
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  // The numbers do not rise steadily (4 runs before 3, and 14 between 11 and 12), so the whole
  // sequence is compared and not just its last stage.
  EXPECT_EQ(run.stages, (std::vector<int>{1, 4, 3, 6, 9, 10, 11, 14, 12, 13, 16, 17, 18}));
  EXPECT_EQ(run.failureKind, 0);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(scene.Folder().ReadFile("SYS/SET/TQ.ui"), "new skin");
  EXPECT_EQ(scene.Folder().ReadFile("a.txt"), "A");
  EXPECT_EQ(scene.Folder().ReadFile("DAT/TREE/stock.tree"), "TREE");
  EXPECT_EQ(ReadFileListInfo(u"SYS/SET/TQ.ui"), CString(u"7"));
  // The two stamps share a date and differ in the hour, so storing one in the other's place would
  // fail here.
  EXPECT_EQ(ReadVerTimestamp(), CString(u"20240305000000"));
  EXPECT_EQ(ReadAATreeTimestamp(), CString(u"20240305120000"));
  EXPECT_EQ(ReadUpdateNote(u"AATreeVerInfo", u"stock.tree"), CString(u"3"));
  // Exactly one request each: a stage that was skipped would show 0 and one that was retried would
  // show 2.
  for (int api : {101, 203, 206, 207, 214, 228, 222, 235})
    EXPECT_EQ(scene.Platform().Requests(api).size(), 1u) << api;
  EXPECT_EQ(PlatformRecord().warrantPresetVersion, CString(u"W1"));
  ASSERT_FALSE(run.notes.empty());
  EXPECT_EQ(run.notes.back(), CString(u"2024/03/05 09:30:07 更新結束"));
}

TEST(UpdateOrder, HttpSetBeforeTheStartRunsTheHttpStages) {
  UpdateScene scene(true);
  scene.ServeAll(kFiles, kTrees);
  ServeFilesAndTrees(scene);
  scene.InstallCoreFiles();
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  // The TCP sequence without stages 1 and 3, leaving 11 of its 13 entries.
  EXPECT_EQ(run.stages, (std::vector<int>{4, 6, 9, 10, 11, 14, 12, 13, 16, 17, 18}));
  // A correct result alone would not show the transport; zero connections shows that nothing went
  // over TCP first.
  EXPECT_EQ(scene.Platform().Connections(), 0);
  EXPECT_EQ(scene.Folder().ReadFile("DAT/TREE/stock.tree"), "TREE");
  EXPECT_EQ(scene.Http().RecordsFor("/p/v1/getFileList").size(), 1u);
  EXPECT_EQ(scene.Http().RecordsFor("/p/v1/getAlert").size(), 1u);
}

}  // namespace

namespace {

TEST(UpdateOrder, EmptyListsLeaveTheStoredStampsAlone) {
  UpdateScene scene;
  scene.ServeAll("", "");
  scene.InstallCoreFiles();
  // Both stamps are older than the ones the full run stores and differ from each other, so an
  // overwrite, a reset or a swap would each be noticed below.
  scene.Folder().WriteFile("USER/UPDATE/UpdateNote.ini",
                           "[VerInfo]\r\nvertimestamp=20240101000000\r\n"
                           "[AATreeVerInfo]\r\nAATreetimestamp=20240102000000\r\n");
  scene.Folder().WriteFile("DAT/TREE/kept.tree", "T");
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.stages, (std::vector<int>{1, 4, 3, 6, 9, 10, 11, 14, 12, 13, 16, 17, 18}));
  EXPECT_EQ(ReadVerTimestamp(), CString(u"20240101000000"));
  EXPECT_EQ(ReadAATreeTimestamp(), CString(u"20240102000000"));
  // No list, nothing to clear.
  EXPECT_TRUE(scene.Folder().Exists("DAT/TREE/kept.tree"));
}

}  // namespace
