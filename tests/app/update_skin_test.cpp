// The update dialog on the project's own update skin (SYS\SET\Patch.ui as
// the build packs it): the notes on its lines, its message boxes answered
// by clicks, its close button in the title area, and a download from a
// stalled server that leaves the dialog painting and closable.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/update/patch_download_testing.h"
#include "dui/advanced/dui_progress.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "net/http_client.h"
#include "platform/base/utf.h"
#include "platform/testing/ui_test_support.h"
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

TEST(ProjectSkin, ARunShowsItsNotesAndEndsWithOk) {
  UpdateScene scene(false, true, true);
  ServeNormal(scene);
  CString first, second;
  scene.AtStage(10, [&](CDlgBase* patch) {
    if (auto* line = dynamic_cast<CControlBaseFont*>(patch->GetControl(u"PatchNote.Line1"))) first = line->GetTitle();
    if (auto* line = dynamic_cast<CControlBaseFont*>(patch->GetControl(u"PatchNote.Line2"))) second = line->GetTitle();
  });
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.stages, (std::vector<int>{1, 4, 3, 6, 9, 10, 11, 14, 12, 13, 16, 17, 18}));
  EXPECT_EQ(first, CString(u"2024/03/05 09:30:07 開始更新"));
  EXPECT_EQ(second, CString(u"2024/03/05 09:30:07 檔案更新伺服器 連線中....."));
}

// The bar follows the downloads: full once the last file has arrived.
TEST(ProjectSkin, ItsProgressBarShowsTheDownloadsEnd) {
  UpdateScene scene(false, true, true);
  ServeNormal(scene);
  scene.ServeCdn("/trees/stock.tree", std::string(200000, 'T'));
  int shown = -1;
  scene.AtStage(16, [&](CDlgBase* patch) {
    if (auto* bar = dynamic_cast<CDuiProgress*>(patch->GetControl(u"Patch.progress"))) shown = bar->GetValue();
  });
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(shown, 100);
  EXPECT_EQ(scene.Folder().ReadFile("DAT/TREE/stock.tree").size(), 200000u);
}

// A server that takes the request for a patch file and never answers: the
// dialog keeps answering its messages (a note added meanwhile is painted),
// and its close button ends the start at once, the download with it.
TEST(ProjectSkin, AStalledDownloadLeavesTheDialogPaintingAndItsCloseEndsIt) {
  // Short enough that a dialog stuck in the download meets the failure box
  // (which the test does not answer) within seconds instead of minutes.
  const long timeout = CHttpClient::DefaultTimeoutMs();
  CHttpClient::SetDefaultTimeoutMs(4000);
  UpdateScene scene(false, true, true);
  ServeNormal(scene);
  peers::HttpRoute stalled;
  stalled.body = "A";
  stalled.delayMs = 10 * 60 * 1000;
  scene.Http().SetRoute("GET", "/cdn/files/a.txt", stalled);
  const int leftBefore = patch_download_testing::WorkersLeftRunning();

  int inkBefore = -1, inkAfter = -1;
  auto ink = [](CDlgBase* patch, CControlBase* line) {
    ::RedrawWindow(patch->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const CRect rc = line->GetRect();
    int count = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x)
        count += (platform::testing::SurfacePixel(patch->m_hWnd, x, y) & 0xFFFFFF) != 0x1E2329;
    return count;
  };
  scene.AtStage(
      10,
      [&](CDlgBase* patch) {
        CControlBase* line = patch->GetControl(u"PatchNote.Line4");
        if (line == nullptr) return;
        inkBefore = ink(patch, line);
        CString note(u"下載中");
        DuiSystem::Instance()->CallDuiHandler(0, u"AddPatchNode", 0, reinterpret_cast<WPARAM>(&note), 0);
        inkAfter = ink(patch, line);
        UpdateScene::ClickCloseButton(patch);
      },
      [&] { return !scene.Http().RecordsFor("/cdn/files/a.txt").empty(); });
  scene.PlanAnswers({u"button.ok"});
  const PatchRun run = scene.Run();
  CHttpClient::SetDefaultTimeoutMs(timeout);

  EXPECT_EQ(run.result, 7);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, CString(u"確認是否要離開程式"));
  EXPECT_EQ(inkBefore, 0);
  EXPECT_GT(inkAfter, 0);
  // The download was cancelled and its worker ended within the join bound.
  EXPECT_EQ(patch_download_testing::WorkersLeftRunning(), leftBefore);
  EXPECT_EQ(run.failureKind, 0);
  EXPECT_FALSE(scene.Folder().Exists("a.txt"));
}

TEST(ProjectSkin, ItsBoxesAnswerTheRetryAndTheEnd) {
  UpdateScene scene(false, true, true);
  ServeNormal(scene);
  scene.Platform().On(101, 5, {PeerAction::Reply(R"({"code":"90001"})")});
  scene.PlanAnswers({u"button.no", u"button.ok"});
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 7);
  EXPECT_EQ(run.failureKind, 5);
  ASSERT_EQ(run.boxes.size(), 2u);
  EXPECT_EQ(run.boxes[0].group, CString(u"msgbox.type.4"));
  EXPECT_EQ(run.boxes[1].text, CString(u"更新失敗 離開程式"));
}

// The longest texts the dialog puts in a box (failure time, error, codes, a
// blank line and the question) are laid out whole inside the box's label.
TEST(ProjectSkin, ItsBoxesShowTheirWholeText) {
  UpdateScene scene(false, true, true);
  ServeNormal(scene);
  scene.Platform().On(203, 2, {PeerAction::Reply(R"({"code":"90001"})")});
  scene.PlanAnswers({u"button.no", u"button.ok"});
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.failureKind, 7);
  ASSERT_EQ(run.boxes.size(), 2u);
  EXPECT_NE(run.boxes[0].text.Find(u"是否要重新連線?"), -1);
  for (const apptest::SeenBox& box : run.boxes) EXPECT_TRUE(box.textFits) << platform::Utf16ToUtf8(box.text.GetString());
}

TEST(ProjectSkin, ItsCloseButtonAsksAndEndsTheStart) {
  UpdateScene scene(false, true, true);
  ServeNormal(scene);
  PeerAction slow = PeerAction::Reply(R"({"code":"00000","ver":"1","path":"/files/","list":[]})");
  slow.delayMs = 300;
  scene.Platform().On(203, 2, {slow});
  scene.CloseAtStage(9);
  scene.PlanAnswers({u"button.ok"});
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, 7);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text, CString(u"確認是否要離開程式"));
}

// Keys and the desktop's close on the dialog: Enter does not end it (the
// start would go on without the update), Escape, Alt+F4 and a close request
// ask as its close button does, and only OK ends the start.
struct UpdateKeysCase {
  const char* label;
  std::function<void(CDlgBase* patch)> press;
  const char16_t* answer;  // null: no question expected
  INT_PTR result;
};

class ProjectSkinKeys : public ::testing::TestWithParam<UpdateKeysCase> {};

TEST_P(ProjectSkinKeys, OnlyTheQuestionEndsTheStart) {
  const UpdateKeysCase& c = GetParam();
  UpdateScene scene(false, true, true);
  ServeNormal(scene);
  PeerAction slow = PeerAction::Reply(R"({"code":"00000","ver":"1","path":"/files/","list":[]})");
  slow.delayMs = 300;
  scene.Platform().On(203, 2, {slow});
  scene.AtStage(9, c.press);
  if (c.answer) scene.PlanAnswers({c.answer});
  const PatchRun run = scene.Run();
  EXPECT_EQ(run.result, c.result);
  ASSERT_EQ(run.boxes.size(), c.answer ? 1u : 0u);
  if (c.answer) {
    EXPECT_EQ(run.boxes[0].text, CString(u"確認是否要離開程式"));
  }
  // Kept, the update ran all its stages.
  if (c.result == 1) {
    EXPECT_EQ(run.stages.back(), 18);
  }
}

void PressKey(UINT key) { platform::testing::KeyPress(key); }

INSTANTIATE_TEST_SUITE_P(
    Keys, ProjectSkinKeys,
    ::testing::Values(UpdateKeysCase{"enter", [](CDlgBase*) { PressKey(VK_RETURN); }, nullptr, 1},
                      UpdateKeysCase{"escape_kept", [](CDlgBase*) { PressKey(VK_ESCAPE); }, u"button.cancel", 1},
                      UpdateKeysCase{"escape_left", [](CDlgBase*) { PressKey(VK_ESCAPE); }, u"button.ok", 7},
                      UpdateKeysCase{"alt_f4",
                                     [](CDlgBase*) {
                                       platform::testing::KeyDown(VK_MENU);
                                       PressKey(VK_F4);
                                       platform::testing::KeyUp(VK_MENU);
                                     },
                                     u"button.ok", 7},
                      UpdateKeysCase{"close_request",
                                     [](CDlgBase* patch) { patch->PostMessage(WM_CLOSE, 0, 0); },
                                     u"button.cancel", 1}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
