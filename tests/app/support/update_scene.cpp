/*
 * Runs the update dialog modally against two scripted local peers and returns a record of what
 * happened. The constructor lays out a program folder, resets the process-wide records, points the
 * endpoints at the peers or at loopback, starts the dialog system and lets a thread move the
 * frozen clock on. The Serve methods script replies on the transport chosen at construction. Run
 * then installs the restart seam and a UI-thread timer whose Tick answers message boxes and fires
 * stage actions, while the recording handler notes stages. Tick and the seam reach the scene and
 * the run through file-level pointers, so one scene and one run can be active at a time. The
 * destructor stops the clock and outstanding requests before it takes away what they use.
 */
#include "tests/app/support/update_scene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "api/alert_condition.h"
#include "api/discovery_testing.h"
#include "api/local_environment.h"
#include "api/patch_file_list.h"
#include "api/server_lists.h"
#include "api/tcp_managers.h"
#include "app/update/patch_dialog.h"
#include "app/update/patch_requests.h"
#include "app/update/patch_restart.h"
#include "app/controls/app_controls.h"
#include "dui/controls/dui_text.h"
#include "dui/core/control_base_font.h"
#include "dui/core/dlg_base.h"
#include "dui/core/dui_system.h"
#include "foundation/connect_environment.h"
#include "foundation/singleton_manager.h"
#include "net/my_curl.h"
#include "platform/base/mmtimer.h"
#include "platform/base/utf.h"
#include "platform/testing/ui_test_support.h"
#include "platform/user/user.h"
#include "tests/app/support/test_https.h"
#include "tests/foundation/support/fixed_date_log.h"

namespace apptest {

namespace t = platform::testing;

namespace {

// The timer callback gets no user pointer, so it finds its scene and run here. g_run points at a
// local of Run and is null outside it.
UpdateScene* g_scene = nullptr;
PatchRun* g_run = nullptr;
HWND g_answered = nullptr;  // the box last clicked, until it is gone

SYSTEMTIME FixedNow() {
  SYSTEMTIME now{};
  now.wYear = 2024;
  now.wMonth = 3;
  now.wDay = 5;
  now.wHour = 9;
  now.wMinute = 30;
  now.wSecond = 7;
  return now;
}

// Multimedia-timer callbacks run one after another on one thread: once a
// callback started now has run, a request the dialog left running (its
// handler went without waiting) has finished too, and the managers and
// records it uses may go.
void WaitForRunningRequests() {
  // The callback writes to this local through its address, so the function must not return while
  // the timer can still fire.
  std::atomic<bool> ran{false};
  const UINT id = timeSetEvent(
      1, 1, [](UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) { reinterpret_cast<std::atomic<bool>*>(user)->store(true); },
      reinterpret_cast<DWORD_PTR>(&ran), TIME_ONESHOT);
  // Waits at most 3000 times 10 ms, about 30 seconds. With id 0 no timer was created: the loop is
  // skipped and the expectation below fails at once.
  for (int i = 0; id != 0 && i < 3000 && !ran.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ran.load()) << "a request of the update dialog did not end";
  if (!ran.load() && id != 0) timeKillEvent(id);
}

std::string U8(const CString& text) { return platform::Utf16ToUtf8(std::u16string_view(text.GetString(), text.GetLength())); }

// Records every stage the handler enters and what it holds at the end.
class CRecordingPatchHandler : public CDuiHandlerPatch {
 public:
  explicit CRecordingPatchHandler(PatchRun* run) : run_(run) {}
  // Notes and failure kind are copied at destruction, when the handler has its final values. The
  // PatchRun must therefore outlive the handler.
  ~CRecordingPatchHandler() override {
    if (g_current == this) g_current = nullptr;
    run_->notes = GetNotes();
    run_->failureKind = GetFailureKind();
  }
  // The base class runs first, here and in OnTimer, so that the stage recorded is the one it has
  // moved to. Two changes inside one call leave only the later one in the record.
  void OnInit() override {
    CDuiHandlerPatch::OnInit();
    Enter(GetStage());
  }
  void OnTimer(UINT id, const CString& name) override {
    CDuiHandlerPatch::OnTimer(id, name);
    Enter(GetStage());
  }
  // Gives 0 when no handler has entered a stage yet or the last one is gone.
  static int Stage() { return g_current ? g_current->GetStage() : 0; }
  static CRecordingPatchHandler* g_current;

 private:
  // Repeats in a row are dropped, but a return to an earlier stage is kept: 1, 1, 2, 2, 1 is
  // recorded as 1, 2, 1.
  void Enter(int stage) {
    g_current = this;
    if (run_->stages.empty() || run_->stages.back() != stage) run_->stages.push_back(stage);
  }
  PatchRun* run_;
};
CRecordingPatchHandler* CRecordingPatchHandler::g_current = nullptr;

// Searches from the highest index down and matches part of the file name, so "dlg_msgbox" also
// finds "dlg_msgbox_update_exe.xml". A dialog counts only once it is initialized and its window is
// visible. Without a dialog system the loop starts at -1 and the result is null.
CDlgBase* FindDialog(const char16_t* xmlPart) {
  DuiSystem* dui = DuiSystem::GetInstancePtr();
  for (int i = dui ? dui->GetDuiDialogCount() - 1 : -1; i >= 0; --i) {
    CDlgBase* dialog = dui->GetDuiDialogAt(i);
    if (dialog && dialog->GetXmlFile().Find(xmlPart) >= 0 && dialog->IsInitialized() && dialog->m_hWnd &&
        ::IsWindowVisible(dialog->m_hWnd))
      return dialog;
  }
  return nullptr;
}

CPoint CenterOf(CControlBase* control) {
  const CRect rc = control->GetRect();
  return CPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

void ClickControl(HWND window, CControlBase* control) {
  // Clicks in two boxes at one place are not a double click.
  t::AdvanceTime(1000);
  t::MouseMove(window, CenterOf(control));
  t::Click(window, CenterOf(control));
}


}  // namespace

void UpdateScene::AnswerBox(CDlgBase* box) {
  if (box->m_hWnd == g_answered) return;
  // Marked before the click, so that later ticks which still find this box closing do not use up
  // another planned answer.
  g_answered = box->m_hWnd;
  SeenBox seen;
  seen.xml = box->GetXmlFile();
  if (auto* text = dynamic_cast<CControlBaseFont*>(box->GetControl(u"msgbox.text"))) seen.text = text->GetTitle();
  // Stays false when the control is missing or is not a CDuiText, so false alone does not prove
  // that the text overflows.
  if (auto* label = dynamic_cast<CDuiText*>(box->GetControl(u"msgbox.text")))
    seen.textFits = label->UpdateScrollRange() <= label->GetRect().Height();
  // The loop does not stop at the first hit: if several groups are visible, the one with the
  // highest number is kept.
  for (int i = 0; i <= 9; ++i) {
    CString name;
    name.Format(u"msgbox.type.%d", i);
    if (CControlBase* group = box->GetControl(name); group && group->GetVisible()) seen.group = name;
  }
  RECT rc{};
  ::GetWindowRect(box->m_hWnd, &rc);
  seen.width = rc.right - rc.left;
  CControlBase* button = nullptr;
  // Each box takes one answer off the front of the plan. With the plan used up, pressed stays
  // empty and the box ends in the failure branch below.
  if (!plan_.empty()) {
    seen.pressed = plan_.front();
    plan_.erase(plan_.begin());
    // With a visible group the button is looked up inside it, so a button of the same name in a
    // hidden group is not clicked.
    CControlBase* group = seen.group.IsEmpty() ? nullptr : box->GetControl(seen.group);
    button = group ? group->GetControlByName(seen.pressed) : box->GetControl(seen.pressed);
  }
  // Recorded before the button is checked, so a box without a planned answer shows up in the run
  // as well.
  g_run->boxes.push_back(seen);
  if (button == nullptr) {
    ADD_FAILURE() << "no planned button for the box \"" << U8(seen.text) << "\" (" << U8(seen.pressed) << ")";
    // Ending the box lets the modal run go on to its end; otherwise the test would hang on a box
    // nobody answers.
    box->EndDialog(IDCANCEL);
    return;
  }
  ClickControl(box->m_hWnd, button);
}

// An open box comes first: while one is shown, no stage action runs. Otherwise at most one action
// runs per tick, the earliest registered one whose stage and condition match.
void CALLBACK UpdateScene::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_scene == nullptr || g_run == nullptr) return;
  // Forgets the handle once its window is gone, because a later box may be given the same handle
  // value and must still be answered.
  if (g_answered != nullptr && !::IsWindow(g_answered)) g_answered = nullptr;
  if (CDlgBase* box = FindDialog(u"dlg_msgbox")) {
    g_scene->AnswerBox(box);
    return;
  }
  CDlgBase* patch = FindDialog(u"dlg_patch");
  if (patch == nullptr) return;
  for (StageAction& action : g_scene->actions_) {
    if (action.done || CRecordingPatchHandler::Stage() != action.stage) continue;
    if (action.ready && !action.ready()) continue;
    // Set before the call, so that an action which lets messages through cannot be started again
    // by a nested tick.
    action.done = true;
    action.action(patch);
    return;
  }
}

// An empty `ready` means no condition. An action whose stage has passed before its condition holds
// waits until the handler is at that stage again.
void UpdateScene::AtStage(int stage, std::function<void(CDlgBase*)> action, std::function<bool()> ready) {
  actions_.push_back(StageAction{stage, std::move(action), std::move(ready)});
}

void UpdateScene::ClickCloseButton(CDlgBase* patch) {
  // The button may sit in the body or in the title area.
  CControlBase* close = patch->GetControl(u"Patch.btn.close");
  if (close == nullptr) close = patch->GetBaseControl(u"Patch.btn.close");
  if (close != nullptr) ClickControl(patch->m_hWnd, close);
}

void UpdateScene::CloseAtStage(int stage) { AtStage(stage, &UpdateScene::ClickCloseButton); }

// ---- the scene ---------------------------------------------------------------

UpdateScene::UpdateScene(bool http, bool updateExeTemplate, bool projectSkin)
    : http_mode_(http), http_(TestHttpsFiles()) {
  testsupport::FixedDateLog::Get();
  folder_ = std::make_unique<testsupport::TempProgramFolder>(true);
  folder_->WriteFile("SYS/SET/SystemSetting.ini", TrustTestCaSettings());
  namespace fs = std::filesystem;
  const fs::path skin = fs::path(APP_FIXTURE_DIR) / "update_skin";
  if (projectSkin) {
    // The packed skin is read from beside the running test executable, so it must have been put
    // there before the test starts.
    std::ifstream in(fs::read_symlink("/proc/self/exe").parent_path() / "SYS" / "SET" / "Patch.ui", std::ios::binary);
    folder_->WriteFile("SYS/SET/Patch.ui",
                       std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  for (const auto& entry : fs::recursive_directory_iterator(skin)) {
    if (projectSkin) break;
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The path below the fixture folder is kept: update_skin/xml/resource.xml becomes
    // xml/resource.xml in the program folder.
    folder_->WriteFile(fs::relative(entry.path(), skin).generic_string(),
                       std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  if (!updateExeTemplate && !projectSkin) {
    std::string resource = folder_->ReadFile("xml/resource.xml");
    const std::string entry = "<res type=\"xml\" name=\"dlg_msgbox_update_exe\"";
    // Cuts from the start of the entry up to its line end and leaves the newline. The entry must
    // be present: erase throws std::out_of_range when find gives npos.
    resource.erase(resource.find(entry), resource.find('\n', resource.find(entry)) - resource.find(entry));
    folder_->WriteFile("xml/resource.xml", resource);
  }

  // A clean record and run; nothing may reach outside the machine.
  PlatformRecord() = VRF::_VRF{};
  GetPatchFileList() = VRF::PatchFileList{};
  GetAATreeList() = VRF::AATreeList{};
  GetAlertCondition() = VRF::AlertCondition{};
  apitesting::ResetDiscoveryRun();
  BuiltinEndpoints local;
  // The built-in addresses use port 9 on loopback instead of a peer's address, so falling back to
  // them is not answered by the scripted replies.
  local.discoveryUrls[0] = u"http://127.0.0.1:9/builtin1";
  local.discoveryUrls[1] = u"http://127.0.0.1:9/builtin2";
  local.platformServers[0] = {u"127.0.0.1", 9, 3, 0};
  local.platformServers[1] = {u"127.0.0.1", 9, 3, 0};
  local.newsUrl = u"http://127.0.0.1:9/news";
  apitesting::SetBuiltinEndpoints(&local);
  apitesting::SetDiscoverySeed(std::nullopt);
  // An empty wait makes repeated attempts follow each other without delay.
  timing_.waitBetweenAttempts = [](int, const std::function<bool()>&) {};
  apitesting::SetManagerTiming(&timing_);
  GetService<CConnectEnvironment>()->m_bMark = false;
  SetPatchTryCount(kDefaultPatchTryCount);
  api::SetLocalTimeSourceForTests(&FixedNow);
  switches_.insert(u"VRK");
  if (http) switches_.insert(u"http");
  api::SetRequestSwitches(&switches_);

  peers::PlatformPeer::Options options;
  options.keyVersion = 0;
  options.idleLimitMs = 0;
  // Has to exist before VRF.ini is written, since its port goes into that file when the scene does
  // not use HTTP.
  platform_ = std::make_unique<peers::PlatformPeer>(options);
  if (http)
    folder_->WriteFile("SYS/SET/VRF.ini", "[SYS]\r\nVRF=" + PlatformUrl() + "\r\n");
  else
    folder_->WriteFile("SYS/SET/VRF.ini", "[SYS]\r\nHRX=127.0.0.1:" + std::to_string(platform_->Port()) + "\r\n");

  PrepareBuiltInControls();
  DuiStartRecord record;
  record.nLangId = 1028;
  if (projectSkin) record.strResourceFile = u".\\SYS\\SET\\Patch.ui";
  new DuiSystem(record);
  RegisterDuiDialogTemplate(102);
  RegisterDuiDialogTemplate(0);
  t::SetMonitors({platform::MonitorDesc{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96}});
  t::ResetInput();

  // The clock is frozen before the thread starts to move it. Each step adds 25 ms for a sleep of
  // at least 1 ms, so a wait of one second in the dialog takes 40 steps.
  frozen_ = std::make_unique<t::FrozenClock>();
  clock_ = std::thread([this] {
    while (!stopClock_.load()) {
      t::AdvanceTime(25);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // Set last, so that Tick does nothing for a scene that is only partly built.
  g_scene = this;
}

// The order matters. The clock thread is joined before the frozen clock it advances is released,
// running requests end before the managers and the shared client they use are deleted, and the
// peers and folder go last.
UpdateScene::~UpdateScene() {
  g_scene = nullptr;
  stopClock_ = true;
  clock_.join();
  frozen_.reset();
  SetPatchRestartSeam(PatchRestartSeam{});
  WaitForRunningRequests();
  DeleteTcpManagers();
  CMyCurl::DeleteSharedClient();
  t::PumpUntilIdle();
  if (DuiSystem* dui = DuiSystem::GetInstancePtr()) dui->RemoveAllDuiObjects();
  DuiSystem::Release();
  t::SetMonitors({});
  t::ResetInput();
  api::SetRequestSwitches(nullptr);
  api::SetLocalTimeSourceForTests(nullptr);
  apitesting::SetManagerTiming(nullptr);
  apitesting::SetBuiltinEndpoints(nullptr);
  PlatformRecord() = VRF::_VRF{};
  GetPatchFileList() = VRF::PatchFileList{};
  GetAATreeList() = VRF::AATreeList{};
  GetAlertCondition() = VRF::AlertCondition{};
  platform_.reset();
  folder_.reset();
}

std::string UpdateScene::CdnBase() const { return http_.BaseUrl() + "/cdn"; }
std::string UpdateScene::PlatformUrl() const { return http_.BaseUrl() + "/p"; }

std::string UpdateScene::DiscoveryReply(const std::string& app) const {
  const std::string at = "127.0.0.1:" + std::to_string(platform_->Port());
  return "{\"code\":\"00000\",\"server_location\":\"TW\",\"app\":" + app +
         ",\"tf\":[{\"ip\":\"" + PlatformUrl() + "\",\"sl\":\"TW\"}]" +
         ",\"hrx\":[{\"ip\":\"" + at + "\",\"sl\":\"1\"}]" +
         ",\"kesto\":[\"" + at + "\"]" +
         ",\"cdn\":[\"" + CdnBase() + "\"]" +
         ",\"quote\":[{\"name\":\"MOSA\",\"ip\":[\"127.0.0.1:9\"]}]" +
         ",\"trade\":[{\"name\":\"T1\",\"ip\":\"127.0.0.1:9\",\"ct\":\"2\"}]" +
         ",\"ai\":[\"127.0.0.1:9\"],\"qdx\":[\"127.0.0.1:9\"],\"zeph\":[\"z\"],\"ex\":[\"e\"]" +
         ",\"news\":[{\"ip\":\"127.0.0.1\",\"sl\":\"4\"}]}";
}

namespace {

void PostRoute(peers::HttpPeer& peer, const std::string& path, const std::string& body) {
  peers::HttpRoute route;
  route.body = body;
  peer.SetRoute("POST", path, route);
}

}  // namespace

// The HTTP path starts with "/p" because PlatformUrl ends in it; the two must change together. The
// same holds for the other Serve methods below that post to the platform.
void UpdateScene::ServeDiscovery(const std::string& app) {
  if (http_mode_)
    PostRoute(http_, "/p/v3/getInfo", DiscoveryReply(app));
  else
    platform_->On(101, 5, {peers::PeerAction::Reply(DiscoveryReply(app))});
}

void UpdateScene::ServeFileList(const std::string& reply) {
  if (http_mode_)
    PostRoute(http_, "/p/v1/getFileList", reply);
  else
    platform_->On(203, 2, {peers::PeerAction::Reply(reply)});
}

void UpdateScene::ServeAlert(const std::string& reply) {
  if (http_mode_)
    PostRoute(http_, "/p/v1/getAlert", reply);
  else
    platform_->On(206, 2, {peers::PeerAction::Reply(reply)});
}

void UpdateScene::ServeTrees(const std::string& reply) {
  if (http_mode_)
    PostRoute(http_, "/p/v1/getTree", reply);
  else
    platform_->On(207, 2, {peers::PeerAction::Reply(reply)});
}

// `path` needs its leading slash: "/files/a.bin" is served as "/cdn/files/a.bin". The CDN is on
// the HTTPS peer in both modes, and the bytes are set as the body for an error status too.
void UpdateScene::ServeCdn(const std::string& path, const std::string& bytes, int status) {
  peers::HttpRoute route;
  route.status = status;
  route.body = bytes;
  route.contentType = "application/octet-stream";
  http_.SetRoute("GET", "/cdn" + path, route);
}

void UpdateScene::InstallCoreFiles() {
  folder_->WriteFile("SYS/SET/TQ.ui", "skin");
  folder_->WriteFile("SYS/DLL/libRIDuzaz.so", "module");
}

// Empty `files` or `trees` give an empty list. The listed files are not served here, so a test
// adds a ServeCdn for each one it expects to be downloaded.
void UpdateScene::ServeAll(const std::string& files, const std::string& trees, const std::string& app) {
  ServeDiscovery(app);
  ServeFileList("{\"code\":\"00000\",\"ver\":\"20240305000000\",\"path\":\"/files/\",\"list\":[" + files + "]}");
  ServeAlert("{\"code\":\"00000\",\"ver\":\"V2\",\"condition\":[{\"id\":\"c1\",\"code\":\"C1\",\"name\":\"price\"}]}");
  ServeTrees("{\"code\":\"00000\",\"ver\":\"20240305120000\",\"path\":\"/trees/\",\"list\":[" + trees + "]}");
  if (!http_mode_) {
    platform_->On(214, 3, {peers::PeerAction::Reply("{\"code\":\"00000\",\"pub\":{\"t\":\"T\",\"d\":\"D\"}}")});
    platform_->On(228, 1, {peers::PeerAction::Reply("{\"code\":\"00000\",\"list\":[{\"id\":\"1\",\"p\":\"0\"}]}")});
    platform_->On(222, 2, {peers::PeerAction::Reply("{\"code\":\"00000\",\"ver\":\"W1\",\"list\":[]}")});
    platform_->On(235, 1, {peers::PeerAction::Reply("{\"code\":\"00000\",\"list\":[{\"n\":\"台\"}]}")});
  }
}

// Planned answers and stage actions belong to the scene, not to the run: unused answers carry over
// to a second Run, and actions already done do not fire again.
PatchRun UpdateScene::Run(const CString& ownVersion) {
  PatchRun run;
  g_run = &run;
  g_answered = nullptr;
  PatchRestartSeam seam;
  // The path is noted and the program is then really started, so the run also depends on what the
  // shell start returns.
  seam.startProgram = [](const CString& path) {
    g_run->started.push_back(path);
    return StartProgramWithShell(path);
  };
  // Unlike a real exit this returns to its caller. The end message is posted, not sent, so the
  // calling code finishes before the dialog handles it.
  seam.exitProcess = [](int code) {
    g_run->exited = true;
    g_run->exitCode = code;
    // The process stays: the test ends the dialog instead.
    if (CDlgBase* patch = FindDialog(u"dlg_patch")) ::PostMessageW(patch->m_hWnd, WM_DUI_END, 99, 0);
  };
  SetPatchRestartSeam(seam);
  // Run does not delete the handler. Its destructor writes into `run`, so it has to be gone by the
  // time this function returns.
  auto* handler = new CRecordingPatchHandler(&run);
  handler->SetOwnVersion(ownVersion);
  // Started before the dialog because RunPatchDialog blocks. The timer has no window, so its ticks
  // come through the message loop of this thread.
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 5, &UpdateScene::Tick);
  run.result = RunPatchDialog(handler);
  ::KillTimer(nullptr, timer);
  // Puts Stage() back to 0, so that a later run does not start with the stage of this one.
  CRecordingPatchHandler::g_current = nullptr;
  g_run = nullptr;
  return run;
}

std::string UpdateScene::LogText() { return testsupport::FixedDateLog::Get().Text(); }

}  // namespace apptest
