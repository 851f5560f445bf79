// Pending program and patch files fetched by the finishing step, and the
// product-tree reload and check of the main window, against the scripted
// platform (HTTP and TCP) and a CDN on an HTTPS peer that the program
// folder trusts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "api/local_environment.h"
#include "api/patch_file_list.h"
#include "api/server_lists.h"
#include "api/update_note.h"
#include "app/pending/pending_update.h"
#include "app/main/main_links.h"
#include "app/main/main_state.h"
#include "app/pending/product_trees.h"
#include "app/startup/startup_state.h"
#include "app/startup/tq_app.h"
#include "foundation/switch_set.h"
#include "platform/base/utf.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"
#include "tests/api/support/request_test_support.h"
#include "tests/app/support/test_https.h"

namespace {

using apitest::RequestScene;

CString W(const std::string& text) { return CString(platform::Utf8ToUtf16(text).c_str()); }
// The length is handed over with the pointer, so the whole string is converted and does not end at
// an embedded zero.
std::string U8(const CString& text) {
  return platform::Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength()));
}

// The scene plus a CDN at "<https peer>/cdn" and the "http" switch when
// asked.
class Pending : public ::testing::Test {
 protected:
  // Sets up one pending update: the trust settings that let the program folder accept the test
  // peer, one CDN host, the flag and the program's path. The host already ends in "/cdn", so the
  // path "/app/TradeShell.exe" is asked for as "/cdn/app/TradeShell.exe". PlatformRecord is shared
  // by the whole process, which is why TearDown puts these fields back.
  void SetUp() override {
    scene.Folder().Write("SYS/SET/SystemSetting.ini", apptest::TrustTestCaSettings());
    PlatformRecord().cdnHosts.RemoveAll();
    PlatformRecord().cdnHosts.Add(W(cdn.BaseUrl() + "/cdn"));
    PlatformRecord().updatePending = 1;
    PlatformRecord().pendingProgramPath = u"/app/TradeShell.exe";
  }
  // The switches go first, because UseHttp hands out the address of a member that dies with the
  // fixture. The empty reload host likewise drops the lambdas of Trees, which capture that
  // fixture.
  void TearDown() override {
    api::SetRequestSwitches(nullptr);
    PlatformRecord().cdnHosts.RemoveAll();
    PlatformRecord().updatePending = 0;
    PlatformRecord().pendingProgramPath.Empty();
    SetProductReloadHost({});
  }
  // Chooses HTTP for the list requests. A test that leaves this call out takes the TCP way
  // instead.
  void UseHttp() {
    switches.insert(u"http");
    api::SetRequestSwitches(&switches);
  }
  // Puts a body on the CDN; `path` is given without the "/cdn" prefix, so Serve("/patch/new.dll",
  // ...) answers "/cdn/patch/new.dll".
  void Serve(const std::string& path, const std::string& body, int status = 200) {
    peers::HttpRoute route;
    route.status = status;
    route.body = body;
    route.contentType = "application/octet-stream";
    cdn.SetRoute("GET", "/cdn" + path, route);
  }
  // Counts what the CDN was asked for; unlike Serve, it takes the full path, "/cdn" included.
  int Requests(const std::string& path) { return static_cast<int>(cdn.RecordsFor(path).size()); }

  RequestScene scene;
  // The certificate files make this peer speak HTTPS; PendingOutcomes builds its plain peer
  // without them.
  peers::HttpPeer cdn{apptest::TestHttpsFiles()};
  SwitchSet switches;
};

// A patch list with stamp 20240306 and three files, one of them in a subfolder. A file's address
// is the CDN host, the list's path and the name: "/cdn" + "/patch/" + "new.dll".
const char* kFileList =
    R"({"code":"00000","ver":"20240306","path":"/patch/","list":[)"
    R"({"name":"same.dll","ver":"3"},{"name":"new.dll","ver":"5"},{"name":"SYS/SET/sub.ini","ver":"2"}]})";

// Both reasons to hold back are tried one after the other, and each must stop the list request and
// the CDN request alike. Everything needed for a fetch is in place, so the empty records can only
// come from the flag or the window.
TEST_F(Pending, NothingIsFetchedWithoutTheFlagOrOutsideTheUpdateWindow) {
  UseHttp();
  Serve("/app/TradeShell.exe", "program");
  scene.AnswerHttp("/v1/getFileList", kFileList);
  PlatformRecord().updatePending = 0;
  FinishPendingUpdates();
  EXPECT_EQ(scene.Http().Records().size(), 0u);
  EXPECT_EQ(cdn.Records().size(), 0u);

  // 09:30 lies inside the window in which no update may run.
  PlatformRecord().updatePending = 1;
  // Taken as minutes of the day, 480 to 1020 is 08:00 to 17:00, and 09:30 is 570. The trust
  // settings are written again along with the window, so that a refused certificate cannot be what
  // keeps the CDN idle.
  scene.Folder().Write("SYS/SET/SystemSetting.ini",
                       "[UPDATE]\r\nUpdateBefore=480\r\nUpdateAfter=1020\r\n" + apptest::TrustTestCaSettings());
  FinishPendingUpdates();
  EXPECT_EQ(scene.Http().Records().size(), 0u);
  EXPECT_EQ(cdn.Records().size(), 0u);
}

// The versions on record decide what is fetched: same.dll stands at 3 and is listed at 3, so it is
// skipped; new.dll stands at 4 and is listed at 5; sub.ini has no record at all. The last two are
// downloaded, their versions noted, and the list's stamp is written.
TEST_F(Pending, ProgramAndChangedPatchFilesAreFetchedAndRecorded) {
  UseHttp();
  scene.Folder().Write("TradeShell.exe.old", "older copy");
  scene.Folder().Write("USER/UPDATE/UpdateNote.ini", "[FileListInfo]\r\nsame.dll=3\r\nnew.dll=4\r\n");
  Serve("/app/TradeShell.exe", "program v2");
  Serve("/patch/new.dll", "dll v5");
  Serve("/patch/SYS/SET/sub.ini", "[A]\r\n");
  scene.AnswerHttp("/v1/getFileList", kFileList);

  FinishPendingUpdates();

  EXPECT_EQ(scene.Folder().Read("TradeShell.exe"), "program v2");
  EXPECT_FALSE(scene.Folder().Exists("TradeShell.exe.old"));
  EXPECT_EQ(scene.Folder().Read("new.dll"), "dll v5");
  EXPECT_EQ(scene.Folder().Read("SYS/SET/sub.ini"), "[A]\r\n");
  EXPECT_EQ(Requests("/cdn/patch/same.dll"), 0);
  EXPECT_EQ(U8(ReadFileListInfo(u"new.dll")), "5");
  EXPECT_EQ(U8(ReadFileListInfo(u"SYS/SET/sub.ini")), "2");
  EXPECT_EQ(U8(ReadVerTimestamp()), "20240306");
}

// Each row runs one finishing step and looks at three results: whether the list was asked for,
// which version new.dll got and whether the stamp moved. A program that cannot be fetched ends the
// step before the list; a patch file that fails or is refused only withholds the stamp, while
// files that arrived keep their versions.
TEST(PendingOutcomes, DecideWhatIsWritten) {
  struct Row {
    const char* name;
    const char* programPath;
    int programStatus;
    const char* list;
    int fileStatus;
    bool listAsked;
    const char* newDllVersion;  // [FileListInfo] new.dll afterwards
    const char* stamp;          // [VerInfo] vertimestamp afterwards
    bool plainHttpCdn = false;  // the CDN would answer over plain http
  } rows[] = {
      {"program_missing_stops_everything", "/app/TradeShell.exe", 404, kFileList, 200, false, "", ""},
      {"path_without_slash_fetches_nothing", "TradeShell.exe", 200, kFileList, 200, false, "", ""},
      {"program_named_dot_dot_refused", "/app/..", 200, kFileList, 200, false, "", ""},
      {"one_failed_file_keeps_the_stamp", "/app/TradeShell.exe", 200, kFileList, 404, true, "", ""},
      {"name_leaving_the_folder_refused", "/app/TradeShell.exe", 200,
       R"({"code":"00000","ver":"7","path":"/patch/","list":[{"name":"new.dll","ver":"5"},{"name":"../escape.dll","ver":"1"}]})",
       200, true, "5", ""},
      {"empty_list_keeps_the_stamp", "/app/TradeShell.exe", 200, R"({"code":"00000","ver":"8","path":"/patch/"})",
       200, true, "", ""},
      {"plain_http_cdn_fetches_nothing", "/app/TradeShell.exe", 200, kFileList, 200, false, "", "", true},
  };
  // Scene, folder and peers are made anew for each row, so neither files nor request records carry
  // over. There is no fixture here, so the loop does the setting up itself and the shared record
  // is cleared after it.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RequestScene scene;
    peers::HttpPeer secure(apptest::TestHttpsFiles());
    peers::HttpPeer plain;
    // Both peers run in every row, but only the chosen one is named as the CDN host. That lets the
    // check on the plain peer's connections hold for all rows, including the one that names it.
    peers::HttpPeer& cdn = row.plainHttpCdn ? plain : secure;
    scene.Folder().Write("SYS/SET/SystemSetting.ini", apptest::TrustTestCaSettings());
    PlatformRecord().cdnHosts.RemoveAll();
    PlatformRecord().cdnHosts.Add(W(cdn.BaseUrl() + "/cdn"));
    PlatformRecord().pendingProgramPath = W(row.programPath);
    PlatformRecord().updatePending = 1;
    SwitchSet http{u"http"};
    api::SetRequestSwitches(&http);
    peers::HttpRoute program;
    program.status = row.programStatus;
    program.body = "program";
    // The route is joined just as a careless fetch would join it: for "TradeShell.exe" it is
    // "/cdnTradeShell.exe". The row's fetch would thus be answered with 200, and only a refusal of
    // the path explains that nothing came.
    cdn.SetRoute("GET", std::string("/cdn") + row.programPath, program);
    peers::HttpRoute file;
    file.status = row.fileStatus;
    file.body = "file";
    cdn.SetRoute("GET", "/cdn/patch/new.dll", file);
    cdn.SetRoute("GET", "/cdn/patch/SYS/SET/sub.ini", file);
    // The leaving name has a route too, so its absence on disk is not owed to a missing answer.
    cdn.SetRoute("GET", "/cdn/patch/../escape.dll", file);
    scene.AnswerHttp("/v1/getFileList", row.list);

    FinishPendingUpdates();

    EXPECT_EQ(!scene.HttpBodies("/v1/getFileList").empty(), row.listAsked);
    EXPECT_EQ(U8(ReadFileListInfo(u"new.dll")), row.newDllVersion);
    EXPECT_EQ(U8(ReadVerTimestamp()), row.stamp);
    // Joined to the program folder, "../escape.dll" would land beside that folder, in its parent.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(scene.Folder().Path()).parent_path() / "escape.dll"));
    if (row.plainHttpCdn) {
      EXPECT_FALSE(scene.Folder().Exists("TradeShell.exe"));
    }
    EXPECT_EQ(plain.Connections(), 0);
    // `http` ends with this pass of the loop, so its address must be withdrawn before that.
    api::SetRequestSwitches(nullptr);
  }
  PlatformRecord().cdnHosts.RemoveAll();
  PlatformRecord().updatePending = 0;
  PlatformRecord().pendingProgramPath.Empty();
}

// A name that cannot be a key of [FileListInfo] could never be recorded:
// fetched, it would be fetched again at every shutdown.
TEST_F(Pending, NamesThatBreakTheVersionRecordAreNeverFetched) {
  // In an ini file "a=b.dll" would be split at its "=" into the key "a", and a line starting with
  // "[x]" reads as a section. Such names are dropped from the fetch one by one; new.dll from the
  // same list still arrives and is recorded.
  UseHttp();
  Serve("/app/TradeShell.exe", "program");
  Serve("/patch/new.dll", "dll v5");
  for (const char* name : {"/patch/a=b.dll", "/patch/[x].dll", "/patch/SYS/c]d.ini"}) Serve(name, "bad");
  scene.AnswerHttp("/v1/getFileList",
                   R"({"code":"00000","ver":"9","path":"/patch/","list":[{"name":"new.dll","ver":"5"},)"
                   R"({"name":"a=b.dll","ver":"1"},{"name":"[x].dll","ver":"1"},{"name":"SYS/c]d.ini","ver":"1"}]})");

  FinishPendingUpdates();
  // The second run stands for the next shutdown: new.dll is on record at 5 by then, so the count
  // of its requests stays at 1.
  FinishPendingUpdates();

  EXPECT_EQ(scene.Folder().Read("new.dll"), "dll v5");
  EXPECT_EQ(Requests("/cdn/patch/new.dll"), 1);
  for (const peers::HttpRecord& record : cdn.Records())
    EXPECT_TRUE(record.path == "/cdn/app/TradeShell.exe" || record.path == "/cdn/patch/new.dll") << record.path;
  for (const char* file : {"a=b.dll", "[x].dll", "SYS/c]d.ini"}) EXPECT_FALSE(scene.Folder().Exists(file)) << file;
  EXPECT_EQ(U8(ReadFileListInfo(u"new.dll")), "5");
}

// Only the list changes its way: it comes from the TCP peer, while the program and the patch files
// are still fetched from the CDN. No versions are on record here, so same.dll is fetched as well
// and has to be served.
TEST_F(Pending, WithoutTheHttpSwitchTheListComesOverTcp) {
  peers::PlatformPeer peer(RequestScene::PeerOptions());
  peer.On(203, 2, {peers::PeerAction::Reply(kFileList)});
  ASSERT_TRUE(scene.ConnectVrf(peer));
  Serve("/app/TradeShell.exe", "program");
  Serve("/patch/new.dll", "dll");
  Serve("/patch/same.dll", "dll");
  Serve("/patch/SYS/SET/sub.ini", "ini");

  FinishPendingUpdates();

  EXPECT_TRUE(scene.HttpBodies("/v1/getFileList").empty());
  EXPECT_EQ(U8(ReadFileListInfo(u"same.dll")), "3");
  EXPECT_EQ(U8(ReadVerTimestamp()), "20240306");
}

// ------------------------------------------------------------ product trees

std::vector<UINT>* g_messages = nullptr;
// Owns the callback that came with the window message until a test runs it or TearDown frees it.
std::unique_ptr<ProductReloadCallback> g_carried;

// Stands in for the main window: it notes messages from WM_USER up, which keeps the system's own
// out of the expected lists, and takes over the callback in lParam. A reload without a callback
// carries 0 there and is only noted.
LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER && g_messages) g_messages->push_back(msg);
  if (msg == kMsgReloadProductTreesByTcp && lParam)
    g_carried.reset(reinterpret_cast<ProductReloadCallback*>(lParam));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The class is registered once per process, since a second registration under the same name would
// fail; the window itself is new for each test.
HWND MakeMainWindow() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = u"ProductReloadMain";
    return RegisterClassExW(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  return CreateWindowExW(0, u"ProductReloadMain", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

const char* kTrees =
    R"({"code":"00000","ver":"20240307","path":"/tree/","list":[)"
    R"({"treeID":"1","func":"F","type":"T","ver":"3","fileName":"a.tree"},)"
    R"({"treeID":"2","func":"F","type":"T","ver":"4","fileName":"b.tree"}]})";

class Trees : public Pending {
 protected:
  // The base runs first. The host reads `window` at each call rather than copying it, so a test
  // can set it to null to play a missing window. Log lines are kept as letter plus text, such as
  // "M..." or "E...", and boxes as "title|text".
  void SetUp() override {
    Pending::SetUp();
    g_messages = &messages;
    window = MakeMainWindow();
    ProductReloadHost host;
    host.mainWindow = [this] { return window; };
    host.writeLog = [this](const CString& text, WCHAR letter) { logged.push_back(std::string(1, char(letter)) + U8(text)); };
    host.messageBox = [this](const CString& text, const CString& title) { boxes.push_back(U8(title) + "|" + U8(text)); };
    SetProductReloadHost(host);
  }
  // The queue is emptied while `messages` still exists, because MainProc writes through
  // g_messages, which points to that member.
  void TearDown() override {
    DestroyWindow(window);
    platform::testing::PumpUntilIdle();
    g_messages = nullptr;
    g_carried.reset();
    Pending::TearDown();
  }
  HWND window = nullptr;
  std::vector<UINT> messages;
  std::vector<std::string> logged;
  std::vector<std::string> boxes;
};

// gone.tree is on disk and on record but not in the new list, so the reload deletes it. The
// counter shows that the callback runs exactly once, and the queue is pumped before the window's
// messages are compared.
TEST_F(Trees, HttpReloadDownloadsTellsTheWindowAndTheCallback) {
  UseHttp();
  scene.AnswerHttp("/v1/getTree", kTrees);
  Serve("/tree/a.tree", "A");
  Serve("/tree/b.tree", "B");
  scene.Folder().Write("DAT/TREE/gone.tree", "old");
  scene.Folder().Write("USER/UPDATE/UpdateNote.ini", "[AATreeVerInfo]\r\ngone.tree=1\r\n");

  int calls = 0;
  bool told = false;
  ReloadProducts(std::make_unique<ProductReloadCallback>([&](bool ok) {
    ++calls;
    told = ok;
  }));
  platform::testing::PumpUntilIdle();

  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(told);
  EXPECT_EQ(scene.Folder().Read("DAT/TREE/a.tree"), "A");
  EXPECT_EQ(scene.Folder().Read("DAT/TREE/b.tree"), "B");
  EXPECT_FALSE(scene.Folder().Exists("DAT/TREE/gone.tree"));
  EXPECT_EQ(U8(ReadUpdateNote(u"AATreeVerInfo", u"b.tree")), "4");
  EXPECT_EQ(U8(ReadAATreeTimestamp()), "20240307");
  EXPECT_EQ(messages, (std::vector<UINT>{0x50E, 0x498, 0x517}));
  EXPECT_EQ(logged, (std::vector<std::string>{"M下載a.tree成功", "M下載b.tree成功", "M下載tree檔完成",
                                              "M更新多筆下單商品成功"}));
}

// a.tree keeps its new version 3 although b.tree failed, but the stamp does not become 20240307.
// `told` starts as true, so a callback that never ran would fail the test too.
TEST_F(Trees, AFailedTreeKeepsTheStampAndTellsTheCallbackFalse) {
  UseHttp();
  scene.AnswerHttp("/v1/getTree", kTrees);
  Serve("/tree/a.tree", "A");
  Serve("/tree/b.tree", "", 404);
  bool told = true;
  ReloadProducts(std::make_unique<ProductReloadCallback>([&](bool ok) { told = ok; }));
  EXPECT_FALSE(told);
  EXPECT_EQ(U8(ReadAATreeTimestamp()), "00000000000000");
  EXPECT_EQ(U8(ReadUpdateNote(u"AATreeVerInfo", u"a.tree")), "3");
  ASSERT_EQ(logged.size(), 5u);  // success, error text, failure, done, window note
  EXPECT_EQ(logged[1][0], 'E');
  EXPECT_EQ(logged[2], "M下載b.tree失敗");
  // The window was told, but the reload did not succeed.
  EXPECT_EQ(logged[4], "M更新多筆下單商品失敗");
}

// JSON turns each doubled backslash into one, giving ..\..\evil.tree, which from DAT/TREE climbs
// to the program folder. The name is refused before a request is made; a.tree still arrives, yet
// the reload counts as failed.
TEST_F(Trees, ATreeNameThatLeavesTheTreeFolderIsRefused) {
  UseHttp();
  scene.AnswerHttp("/v1/getTree",
                   R"({"code":"00000","ver":"20240308","path":"/tree/","list":[)"
                   R"({"treeID":"1","func":"F","type":"T","ver":"3","fileName":"a.tree"},)"
                   R"({"treeID":"2","func":"F","type":"T","ver":"4","fileName":"..\\..\\evil.tree"}]})");
  Serve("/tree/a.tree", "A");
  bool told = true;
  ReloadProducts(std::make_unique<ProductReloadCallback>([&](bool ok) { told = ok; }));
  EXPECT_FALSE(told);
  EXPECT_EQ(scene.Folder().Read("DAT/TREE/a.tree"), "A");
  for (const peers::HttpRecord& record : cdn.Records()) EXPECT_EQ(record.path.find("evil"), std::string::npos);
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Etree name refused: ..\\..\\evil.tree"), logged.end());
  EXPECT_EQ(U8(ReadAATreeTimestamp()), "00000000000000");
}

TEST_F(Trees, WithoutTheHttpSwitchTheWindowGetsTheCallback) {
  bool told = false;
  ReloadProducts(std::make_unique<ProductReloadCallback>([&](bool ok) { told = ok; }));
  platform::testing::PumpUntilIdle();
  // This one message also filled g_carried, so 0x4A4 is the value of kMsgReloadProductTreesByTcp.
  EXPECT_EQ(messages, (std::vector<UINT>{0x4A4}));
  ASSERT_TRUE(g_carried);
  (*g_carried)(true);
  EXPECT_TRUE(told);
  EXPECT_TRUE(scene.Http().Records().empty());
  EXPECT_TRUE(cdn.Records().empty());

  // No window: the callback hears false at once.
  window = nullptr;
  told = true;
  ReloadProducts(std::make_unique<ProductReloadCallback>([&](bool ok) { told = ok; }));
  EXPECT_FALSE(told);
}

// The start-up chain gives the reload its main window: the clear-time
// check's reload (no callback) reaches the window.
TEST_F(Trees, TheStartUpChainBindsTheReloadToTheMainWindow) {
  // The fixture's host is dropped so that only the one bound by the start-up chain can reach the
  // window. The window is set after the binding and still gets the message, so it must be looked
  // up when the reload runs.
  SetProductReloadHost({});
  CTQApp app;
  BindMainWindowLinks(app);
  MainState().mainWindow = window;
  GetMainWindowLinks().reloadProducts(nullptr);
  platform::testing::PumpUntilIdle();
  EXPECT_EQ(messages, (std::vector<UINT>{0x4A4}));
  MainState().mainWindow = nullptr;
  // The links were bound to the local `app` and are dropped before it goes.
  SetMainWindowLinks({});
}

// The first check stays silent: here.tree exists, empty.tree has no version and the stamp's key is
// no tree. Two entries without a file then bring one box, not two. A check told of a failed reload
// shows its own box, clears the caller's flag and sets the stamp back from 20240307 to zeros.
TEST_F(Trees, CheckTellsWhatIsMissingOrThatTheReloadFailed) {
  scene.Folder().Write("DAT/TREE/here.tree", "x");
  scene.Folder().Write("USER/UPDATE/UpdateNote.ini",
                       "[AATreeVerInfo]\r\nAATreetimestamp=20240307\r\nhere.tree=1\r\nempty.tree=\r\n");
  CheckProductTrees(true);
  EXPECT_TRUE(boxes.empty());

  WriteUpdateNote(u"AATreeVerInfo", u"missing.tree", u"2");
  WriteUpdateNote(u"AATreeVerInfo", u"../../etc/x.tree", u"2");
  CheckProductTrees(true);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("訊息通知|["), std::string::npos);
  EXPECT_NE(boxes[0].find("\n\n商品資料尚不齊全!\n建議至「個人設定」點選\n重載商品資訊」。謝謝 !"), std::string::npos);

  bool reloading = true;
  CheckProductTrees(false, &reloading);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[1].find("\n\n商品重載失敗\n建議您退出重登， 謝謝 !!"), std::string::npos);
  EXPECT_FALSE(reloading);
  EXPECT_EQ(U8(ReadAATreeTimestamp()), "00000000000000");
}

}  // namespace
