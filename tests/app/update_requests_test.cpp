// The update dialog's requests on the platform connection: the TCP try
// loop over a connection that drops, and the content stages whose
// failures reach only the log.
#include <gtest/gtest.h>

#include "api/patch_file_list.h"
#include "app/update/patch_requests.h"
#include "tests/app/support/update_scene.h"

namespace {

using apptest::PatchRun;
using apptest::UpdateScene;
using peers::PeerAction;

const char* kFile = R"({"name":"a.txt","ver":"1"})";
const char* kTree = R"({"treeID":"1","func":"f","type":"t","ver":"3","fileName":"stock.tree"})";

void ServeNormal(UpdateScene& scene) {
  scene.ServeAll(kFile, kTree);
  scene.ServeCdn("/files/a.txt", "A");
  scene.ServeCdn("/trees/stock.tree", "TREE");
  scene.InstallCoreFiles();
}

TEST(TcpTryLoop, ADroppedConnectionIsTriedAgain) {
  UpdateScene scene;
  ServeNormal(scene);
  scene.Platform().On(203, 2,
                      {PeerAction::Close(),
                       PeerAction::Reply(R"({"code":"00000","ver":"20240305000000","path":"/files/","list":[)" +
                                         std::string(kFile) + "]}")});
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(run.boxes.empty());
  // Three platform servers (the two built-in ones and VRF.ini's HRX),
  // three passes each, and one more.
  EXPECT_EQ(PatchTryCount(), 10);
  EXPECT_EQ(scene.Platform().Requests(203).size(), 2u);
  EXPECT_EQ(scene.Folder().ReadFile("a.txt"), "A");
}

TEST(ContentStages, TheirFailuresReachOnlyTheLog) {
  UpdateScene scene;
  ServeNormal(scene);
  const char* refused = R"({"code":"90001","message":"停用"})";
  scene.Platform().On(214, 3, {PeerAction::Reply(refused)});
  scene.Platform().On(228, 1, {PeerAction::Reply(refused)});
  scene.Platform().On(235, 1, {PeerAction::Reply(refused)});
  scene.Platform().On(222, 2, {PeerAction::Reply(refused)});
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.failureKind, 0);
  EXPECT_TRUE(run.boxes.empty());
  const std::string log = UpdateScene::LogText();
  for (const char* line : {"= E = [Patch]取得公告1發生錯誤 錯誤代碼(90001)", "= E = [Patch]取得公告2發生錯誤 錯誤代碼()",
                           "= E = [Patch]獲取TV影音頻道資訊失敗 錯誤代碼:90001",
                           "= E = [Patch]獲取權證星圖資料失敗 錯誤訊息(停用)"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

}  // namespace
