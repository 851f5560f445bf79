// The main handler: skin settings in its ini, the split-page commands, the
// mode switch, the order bar's default request, the product-tree reload's
// pending callback, the watch-list requests against the platform peer, and
// the tray's clicks on the main window and a second start's hand-over.
#include "app/main/tq_main_handler.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/main/main_controls.h"
#include "app/main/main_links.h"
#include "app/main/main_state.h"
#include "app/main/toolbar_split.h"
#include "app/main/tq_main_dlg.h"
#include "foundation/app_log.h"
#include "foundation/singleton_manager.h"
#include "api/telegrams.h"
#include "dui/core/dui_system.h"
#include "platform/base/ini.h"
#include "platform/testing/heap_in_use.h"
#include "platform/testing/tray.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/window.h"
#include "tests/api/support/request_test_support.h"
#include "tests/app/support/app_test_support.h"
#include "tests/app/support/main_window_scene.h"
#include "platform/testing/test_names.h"

namespace {

namespace t = platform::testing;
using apptest::MainWindowScene;
using peers::PeerAction;

TEST(MainHandler, SkinSettingsRoundTripInTheSettingsFile) {
  MainWindowScene scene({"", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  CTQMainHandler* handler = main->GetMainHandler();
  const CString file = handler->GetSettingsPath();
  struct Row {
    int kind;
    LPARAM value;
  };
  for (const Row& row : {Row{0, 7}, Row{1, 0x102030}}) {
    EXPECT_EQ(handler->OnDuiMessage(905, u"skin.wnd", 3, row.kind, row.value), 1);
    int type = -1;
    EXPECT_EQ(handler->OnDuiMessage(905, u"skin.wnd", 1, reinterpret_cast<WPARAM>(&type), 0), 1);
    EXPECT_EQ(type, row.kind);
    UINT read = 0;
    EXPECT_EQ(handler->OnDuiMessage(905, u"skin.wnd", 2, row.kind, reinterpret_cast<LPARAM>(&read)), 1);
    EXPECT_EQ(static_cast<LPARAM>(read), row.value);
  }
  const CString picture = u"D:\\pictures\\背景.png";
  EXPECT_EQ(handler->OnDuiMessage(905, u"skin.wnd", 3, 2, reinterpret_cast<LPARAM>(&picture)), 1);
  CString back;
  EXPECT_EQ(handler->OnDuiMessage(905, u"skin.wnd", 2, 2, reinterpret_cast<LPARAM>(&back)), 1);
  EXPECT_EQ(back, picture);
  EXPECT_EQ(handler->OnDuiMessage(905, u"skin.wnd", 2, 5, reinterpret_cast<LPARAM>(&back)), 0);
  EXPECT_EQ(handler->OnDuiMessage(905, u"skin.wnd", 4, 0, 0), 0);
  // The framework's own exchange reaches it as the first handler's.
  WCHAR text[16] = {};
  GetPrivateProfileStringW(u"Skin", u"BkType", u"", text, 16, file.GetString());
  EXPECT_EQ(CString(text), CString(u"2"));
}

struct ModeCase {
  const char16_t* item;
  int mode;
};

class ModeSwitchTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeSwitchTest, SetsTheNextModeAndEndsWithOk) {
  MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  main->PostMessage(WM_NULL, 0, 0);
  main->GetMainHandler()->OnDuiMessage(0, GetParam().item, 2, 0, 0);
  EXPECT_EQ(main->GetNextMode(), GetParam().mode);
  EXPECT_EQ(main->RunModalLoop(), IDOK);
}

INSTANTIATE_TEST_SUITE_P(Items, ModeSwitchTest,
                         ::testing::Values(ModeCase{u"menuitem_mode.normal.mode", 0},
                                           ModeCase{u"menuitem_mode.single.line.mode", 1},
                                           ModeCase{u"menuitem_mode.lite.mode", 2}),
                         [](const auto& info) { return platform::testing::TestNameOf(info.param.item); });

struct SplitCase {
  const char16_t* item;
  const char16_t* image;  // on "dlg.split.btn"; null: unchanged
  bool selects03;
};

class SplitCommandTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandTest, TheMenuItemRunsTheToolbarCommand) {
  MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  CControlBase* button = FindDialogControl(main, u"dlg.split.btn");
  ASSERT_NE(button, nullptr);
  const int handlers = DuiSystem::Instance()->GetDuiHandlerCount();
  EXPECT_EQ(main->GetMainHandler()->OnDuiMessage(0, GetParam().item, 2, 0, 0), GetParam().image ? 1 : 0);
  apptest::PumpMain();
  EXPECT_EQ(IsSplitButtonSelected(FindDialogControl(main, u"toolbar.split.03")), GetParam().selects03);
  // The temporary handler is gone and nothing was listed.
  EXPECT_EQ(DuiSystem::Instance()->GetDuiHandlerCount(), handlers);
  EXPECT_EQ(FindDialogControl(main, u"layout_full")->GetDuiHandler(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Items, SplitCommandTest,
                         ::testing::Values(SplitCase{u"menuitem_split.3", u"IDB_PC_NAVI_ICON_STYLE03", true},
                                           SplitCase{u"menuitem_split.10", u"IDB_PC_NAVI_ICON_STYLE10", false},
                                           SplitCase{u"menuitem_split.11", nullptr, false}),
                         [](const auto& info) { return platform::testing::TestNameOf(info.param.item); });

TEST(MainHandler, TheClosedOrderBarOpensForcedWithTheDefaultRequest) {
  const std::unique_ptr<OrderRequest> request(NewOrderRequest());
  for (int i = 0; i < OrderRequest::kTextCount; ++i) {
    const char* expected = i == 0 ? "I" : (i >= 12 && i <= 14) ? "0" : i == 20 ? "1000" : "";
    EXPECT_EQ(request->texts[i], expected) << i;
  }
  MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  // Busy: only a forced request opens the bar at once.
  ::SendMessageW(main->m_hWnd, 0x4D6, 0, 0);
  main->GetMainHandler()->OnDuiMessage(0, u"statusbar_btn_order", 9, 0, 0);
  apptest::PumpMain();
  EXPECT_TRUE(MainState().orderBarOpen);
  EXPECT_TRUE(FindDialogControl(main, u"order_bar")->GetVisible());
  main->GetMainHandler()->OnDuiMessage(0, u"order.main.close", 9, 0, 0);
  apptest::PumpMain();
  EXPECT_FALSE(MainState().orderBarOpen);
  EXPECT_FALSE(FindDialogControl(main, u"order_bar")->GetVisible());
}

TEST(MainHandler, AReloadWithoutCallbackKeepsTheEarlierOne) {
  MainWindowScene scene({"", ""});
  CTQMainDlg* built = nullptr;
  scene.Links().appMainWindow = [&built]() -> CWnd* { return built; };
  scene.ApplyLinks();
  CTQMainDlg* main = built = scene.Build();
  ASSERT_NE(main, nullptr);
  CTQMainHandler* handler = main->GetMainHandler();
  std::vector<bool> told;
  auto* callback = new ReloadDoneCallback([&](bool ok) { told.push_back(ok); });
  handler->OnDuiMessage(0, u"Reconnect.TCPVRFGetAATree", 0, 0, reinterpret_cast<LPARAM>(callback));
  handler->OnDuiMessage(0, u"Reconnect.TCPVRFGetAATree", 0, 0, 0);
  EXPECT_TRUE(handler->HasPendingCallback());
  // Each request answers 0x544; the first answer runs the callback once.
  ASSERT_TRUE(apptest::PumpUntil([&] { return !told.empty(); }, 10, 10000));
  apptest::PumpMain();
  EXPECT_EQ(told, std::vector<bool>{false});
  EXPECT_FALSE(handler->HasPendingCallback());
}

TEST(MainHandler, TrayClicksBringTheWindowUpAndRightUpSavesTheLayout) {
  t::ResetTray();
  MainWindowScene scene({"probe_quote", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  // Built hidden, as the start-up chain keeps it until its loop.
  main->ShowWindow(SW_HIDE);
  ::SendMessageW(main->m_hWnd, WM_USER + 4, 0, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(main->IsWindowVisible());
  EXPECT_TRUE(::IsZoomed(main->m_hWnd));
  apptest::CleanJournal journal;
  ::SendMessageW(main->m_hWnd, WM_USER + 4, 0, WM_RBUTTONUP);
  const auto calls = apptest::CallNames("quote");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "TQDlg_SaveLayoutSetting"), calls.end());
}

// A plain second start hands over an empty text (lParam 1): the running
// main window comes back from the taskbar to the front.
TEST(MainHandler, APlainSecondStartBringsTheMinimisedWindowBack) {
  MainWindowScene scene({"", ""});
  CTQMainDlg* main = scene.Build();
  ASSERT_NE(main, nullptr);
  scene.Show(main);
  main->ShowWindow(SW_MINIMIZE);
  t::PumpUntilIdle();
  ASSERT_TRUE(::IsIconic(main->m_hWnd));
  ASSERT_NE(::GetForegroundWindow(), main->m_hWnd);
  // What a second instance started without arguments sends, through the
  // broadcast (with the running program's application number).
  ASSERT_TRUE(scene.Dui().SendToOtherInstance(0, scene.Dui().GetAppId(), 1, u"VRK", u""));
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsIconic(main->m_hWnd));
  EXPECT_TRUE(main->IsWindowVisible());
  EXPECT_EQ(::GetForegroundWindow(), main->m_hWnd);
}

// The application's main window of the watch-list requests.
class RecordingWindow : public CWnd {
 public:
  RecordingWindow() { CreateEx(0, AfxRegisterWndClass(0), u"app", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
  ~RecordingWindow() override {
    for (const auto& one : seen) {
      if (one.msg == 0x542 || one.msg == 0x543) delete reinterpret_cast<std::string*>(one.lParam);
      if (one.msg == 0x548) delete reinterpret_cast<CString*>(one.wParam);
    }
    DestroyWindow();
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg >= WM_USER) seen.push_back({msg, wParam, lParam});
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Seen> seen;
};

// A background request as the main window makes it, on this thread.
DWORD_PTR Request(const char16_t* text) {
  return reinterpret_cast<DWORD_PTR>(CTQMainHandler::NewBackgroundRequest(CString(text)));
}

TEST(MainHandler, WatchListRepliesArePostedToTheApplication) {
  apitest::RequestScene requests;
  peers::PlatformPeer peer(apitest::RequestScene::PeerOptions());
  peer.On(105, 6, {PeerAction::Reply("{\"code\":\"00000\",\"list\":[\"2330\"]}")});
  peer.On(106, 6, {PeerAction::Reply("{\"code\":\"00000\"}")});
  ASSERT_TRUE(requests.ConnectKesto(peer));
  RecordingWindow app;
  MainWindowLinks links;
  links.appMainWindow = [&app]() -> CWnd* { return &app; };
  SetMainWindowLinks(links);
  CTQMainHandler::GetWatchListCallback(0, 0, Request(u"G1"), 0, 0);
  CTQMainHandler::SetWatchListCallback(0, 0, Request(u",\"list\":[]}"), 0, 0);
  t::PumpUntilIdle();
  ASSERT_EQ(app.seen.size(), 2u);
  EXPECT_EQ(app.seen[0].msg, 0x542u);
  EXPECT_EQ(*reinterpret_cast<std::string*>(app.seen[0].lParam), "{\"code\":\"00000\",\"list\":[\"2330\"]}");
  EXPECT_EQ(app.seen[1].msg, 0x543u);
  EXPECT_EQ(peer.Requests(105).size(), 1u);
  // An upload that fails tells the user before its (empty) reply.
  requests.HoldKesto();
  CTQMainHandler::SetWatchListCallback(0, 0, Request(u",\"list\":[]}"), 0, 0);
  t::PumpUntilIdle();
  ASSERT_EQ(app.seen.size(), 4u);
  EXPECT_EQ(app.seen[2].msg, 0x548u);
  EXPECT_EQ(*reinterpret_cast<CString*>(app.seen[2].wParam),
            CString(u"自選股上傳失敗!\n請確認您的網路是否正常，\n或稍後再進行編輯，謝謝!"));
  EXPECT_EQ(app.seen[3].msg, 0x543u);
  SetMainWindowLinks({});
}

// The request ends on the timer thread, where the application's window
// object may be gone (the program closing): its answer goes to the window
// the request was made for, which the request carries from the UI thread.
TEST(MainHandler, ARequestAnswersTheWindowItWasMadeFor) {
  apitest::RequestScene requests;
  peers::PlatformPeer peer(apitest::RequestScene::PeerOptions());
  peer.On(105, 6, {PeerAction::Reply("{\"code\":\"00000\",\"list\":[]}")});
  ASSERT_TRUE(requests.ConnectKesto(peer));
  RecordingWindow app;
  MainWindowLinks links;
  links.appMainWindow = [&app]() -> CWnd* { return &app; };
  SetMainWindowLinks(links);
  const DWORD_PTR request = Request(u"G1");
  SetMainWindowLinks({.appMainWindow = []() -> CWnd* { return nullptr; }});
  CTQMainHandler::GetWatchListCallback(0, 0, request, 0, 0);
  t::PumpUntilIdle();
  ASSERT_EQ(app.seen.size(), 1u);
  EXPECT_EQ(app.seen[0].msg, 0x542u);
  SetMainWindowLinks({});
}

// The product reload ends on the timer thread too: its answers (the trees
// reloaded, the product tables, the refresh and the outcome) go to the
// window it was asked from, although the application's window object is
// gone by the time the trees come back.
TEST(MainHandler, AProductReloadAnswersTheWindowItWasAskedFrom) {
  apitest::RequestScene requests;
  peers::PlatformPeer peer(apitest::RequestScene::PeerOptions());
  std::mutex gateMutex;
  std::condition_variable gateChanged;
  bool gateOpen = false;
  // The tree request is answered only once the window object is gone.
  peer.Respond(207, 2, [&](const peers::PeerRecord&) {
    std::unique_lock lock(gateMutex);
    gateChanged.wait(lock, [&] { return gateOpen; });
    return PeerAction::Reply("{\"code\":\"80009\"}");
  });
  ASSERT_TRUE(requests.ConnectVrf(peer));
  RecordingWindow app;
  CWnd* appObject = &app;
  SetMainWindowLinks({.appMainWindow = [&appObject] { return appObject; }});
  CTQMainHandler handler(CString(), nullptr);
  EXPECT_EQ(handler.OnDuiMessage(0, u"Reconnect.TCPVRFGetAATree", 0, 0, 0), 1);
  appObject = nullptr;
  {
    std::lock_guard lock(gateMutex);
    gateOpen = true;
  }
  gateChanged.notify_all();
  const auto seen = [&app] {
    std::vector<UINT> messages;
    for (const auto& one : app.seen) messages.push_back(one.msg);
    return messages;
  };
  EXPECT_TRUE(apptest::PumpUntil([&] { return !seen().empty() && seen().back() == 0x544u; }, 10, 10000));
  EXPECT_EQ(seen(), (std::vector<UINT>{0x50E, 0x498, 0x517, 0x544}));
  SetMainWindowLinks({});
}

// Replies that cannot be posted (no application window) are freed where
// they were made: a batch of rounds of both watch-list callbacks leaves the
// heap as it was. A round makes two reply strings, the upload's failure
// text and the requests' records; the bound is a small part of one string
// per round. What the rounds keep for the whole run, and the log's storage
// for a batch's lines, are made by a first batch of the same size; the
// process's other threads may allocate meanwhile, so a batch that stays in
// the bound, of up to three, is enough: a leak shows in every one.
TEST(MainHandler, RepliesThatCannotBePostedAreFreed) {
  SetMainWindowLinks({.appMainWindow = []() -> CWnd* { return nullptr; }});
  constexpr std::size_t kRounds = 1000;
  const auto growth = [] {
    const std::size_t before = t::HeapInUse();
    for (std::size_t i = 0; i < kRounds; ++i) {
      CTQMainHandler::GetWatchListCallback(0, 0, Request(u"G1"), 0, 0);
      CTQMainHandler::SetWatchListCallback(0, 0, 0, 0, 0);
    }
    if (Log_isInitialised()) GetService<CLog_File>()->Flush();
    return static_cast<std::ptrdiff_t>(t::HeapInUse()) - static_cast<std::ptrdiff_t>(before);
  };
  growth();
  constexpr auto kBound = static_cast<std::ptrdiff_t>(kRounds * sizeof(std::string) / 4);
  std::vector<std::ptrdiff_t> grown;
  while (grown.size() < 3 && (grown.empty() || grown.back() >= kBound)) grown.push_back(growth());
  EXPECT_LT(grown.back(), kBound) << "every batch grew the heap: " << testing::PrintToString(grown);
  SetMainWindowLinks({});
}

}  // namespace
