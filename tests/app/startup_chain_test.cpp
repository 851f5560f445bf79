// The start-up chain on the headless window system with the probe modules
// and the project's skins: a failure at any step from the single-instance
// check on still reaches the shutdown dialog and the finishing step; the
// registration commands end the run before it; a second instance hands its
// command line over and ends, leaving the running one's usage record and
// files alone, and names the running one's display when it does not take
// the hand-over; a start without a usable single-instance lock
// (its runtime folder refused) ends at once, naming the folder; platform "VRK" never reaches the trading
// module; skinned dialogs come from the application's builder with its
// control tags; the machine key leaves the process locale alone; the main
// window's mode loop rebuilds, writes the mode and ends on 3. Dialogs the
// chain would run modally get scripted answers.
#include "app/startup/tq_app.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/local_environment.h"
#include "api/server_lists.h"
#include "api/update_note.h"
#include "app/module/module_host.h"
#include "app/region_dialog/rgn_dlg_base.h"
#include "app/views/dui_my_view.h"
#include "dui/controls/function_button.h"
#include "app/startup/main_window_seam.h"
#include "app/startup/startup_state.h"
#include "dui/core/single_instance.h"
#include "foundation/behavior_analysis.h"
#include "foundation/program_keys.h"
#include "foundation/query_tables.h"
#include "foundation/singleton_manager.h"
#include "platform/mfc/app_support.h"
#include "platform/windows.h"
#include "tests/app/support/module_folder.h"
#include "tests/foundation/support/fixed_date_log.h"
#include "tests/app/support/startup_scene.h"
#include "tests/foundation/support/test_folder.h"

namespace {

using apptest::ModeScript;
using apptest::ScriptedMainWindow;

class StartupChainTest : public apptest::StartupChainFixture {};

TEST_F(StartupChainTest, EveryFailureReachesTheShutdownDialogAndTheFinishingStep) {
  for (int step : {7, 13, 15, 16, 18, 20, 24}) {
    shutdownDialogs_ = finishingSteps_ = 0;
    ModeScript script;
    SetStartupMainWindowFactory([&] { return std::make_unique<ScriptedMainWindow>(script); });
    SetStartupHooks(Hooks(step));
    {
      CTQApp app;
      EXPECT_FALSE(Run(app)) << step;
    }
    EXPECT_EQ(shutdownDialogs_, 1) << step;
    // A failed single-instance check is a hand-over: the pending updates are
    // the running instance's to finish.
    EXPECT_EQ(finishingSteps_, step == 7 ? 0 : 1) << step;
    EXPECT_TRUE(script.builds.empty()) << step;
    // Whatever was loaded is freed again by the release after the finishing step.
    EXPECT_EQ(GetModuleHost().Quote(), nullptr) << step;
  }
}

// The agreement is asked until it is accepted (where its handler records
// it); leaving the agreement or the login ends the start before the main
// window, through the shutdown dialog.
TEST_F(StartupChainTest, TheAgreementUntilAcceptedThenTheLogin) {
  struct Row {
    const char* name;
    bool accepted;     // licenseCheck already recorded
    int agreement;     // its answer (when asked)
    int login;         // its answer (when asked)
    std::vector<CString> asked;
    std::size_t mainRuns;
  };
  const CString patch(u"dlg_patch"), license(u"dlg_license"), login(u"dlg_login_new");
  const Row rows[] = {
      {"first start, accepted", false, IDOK, IDOK, {patch, license, login}, 1},
      {"first start, agreement left", false, IDNO, IDOK, {patch, license}, 0},
      {"accepted before", true, IDOK, IDOK, {patch, login}, 1},
      {"accepted before, login left", true, IDOK, IDNO, {patch, login}, 0},
  };
  GetLocalEnvironment().homeFolder.Empty();  // the program folder
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ::DeleteFileW(HomeFilePath(u"USER\\UPDATE\\UpdateNote.ini").GetString());
    if (row.accepted) {
      ASSERT_TRUE(WriteUpdateNote(u"VerInfo", u"licenseCheck", u"1"));
    }
    shutdownDialogs_ = finishingSteps_ = 0;
    ModeScript script;
    SetStartupMainWindowFactory([&] { return std::make_unique<ScriptedMainWindow>(script); });
    std::vector<CString> asked;
    StartupHooks hooks = Hooks();
    hooks.answerDialog = [&](const char16_t* dialog) {
      const CString name(dialog);
      if (name != patch && name != license && name != login) return IDOK;
      asked.push_back(name);
      if (name == license) {
        // What the agreement's handler records on acceptance.
        if (row.agreement == IDOK) WriteUpdateNote(u"VerInfo", u"licenseCheck", u"1");
        return row.agreement;
      }
      return name == login ? row.login : IDOK;
    };
    SetStartupHooks(std::move(hooks));
    {
      CTQApp app;
      EXPECT_FALSE(Run(app));
    }
    EXPECT_EQ(asked, row.asked);
    EXPECT_EQ(script.runs, row.mainRuns);
    EXPECT_EQ(shutdownDialogs_, 1);
    EXPECT_EQ(finishingSteps_, 1);
  }
  // Accepted once, the next start goes straight to the login.
  EXPECT_EQ(ReadUpdateNote(u"VerInfo", u"licenseCheck"), CString(u"1"));
}

TEST_F(StartupChainTest, RegistrationCommandsEndBeforeTheShutdownDialog) {
  for (const char* command : {"/Register", "/Unregister"}) {
    const char* args[] = {"TQ", command};
    AfxSetCommandLine(2, args);
    registration_.clear();
    shutdownDialogs_ = 0;
    SetStartupHooks(Hooks());
    CTQApp app;
    EXPECT_FALSE(Run(app));
    EXPECT_EQ(shutdownDialogs_, 0) << command;
    EXPECT_EQ(registration_, std::vector<bool>{std::string(command) == "/Register"}) << command;
  }
}

// The running instance's main dialog as the hand-over meets it: it takes
// the framework's record (answers 1).
LRESULT CALLBACK TakesHandOvers(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == GetDuiApplicationMessage())
    return wParam == static_cast<WPARAM>(CTQApp::kFrameworkNumber) ? 1 : 0;
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A top-level window of the running instance's, as the hand-over reaches
// it; destroyed with the object.
class RunningInstanceWindow {
 public:
  RunningInstanceWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TakesHandOvers;
    wc.lpszClassName = u"StartupChainRunningInstance";
    ::RegisterClassW(&wc);
    hwnd_ = ::CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  ~RunningInstanceWindow() {
    if (hwnd_) ::DestroyWindow(hwnd_);
  }
  RunningInstanceWindow(const RunningInstanceWindow&) = delete;
  RunningInstanceWindow& operator=(const RunningInstanceWindow&) = delete;
  bool ok() const { return hwnd_ != nullptr; }

 private:
  HWND hwnd_ = nullptr;
};

TEST_F(StartupChainTest, ASecondInstanceHandsItsFirstArgumentOverAndEnds) {
  // What the first instance reads: an argument is shown in a trace box, an
  // empty text brings the running window to the front.
  const struct {
    std::vector<const char*> args;
    const char16_t* handedOver;
  } rows[] = {
      {{"TQ", "open-this"}, u"open-this"},
      {{"TQ", "open this", "/second"}, u"open this"},
      {{"TQ"}, u""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(row.args.begin(), row.args.end())));
    // The first instance holds the mutex and the hand-over mapping.
    HANDLE first = ::CreateMutexW(nullptr, TRUE, u"Global\\VRK");
    ASSERT_NE(first, nullptr);
    RunningInstanceWindow running;
    ASSERT_TRUE(running.ok());
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDuiInstanceMappingSize,
                                          kDuiInstanceMappingName);
    ASSERT_NE(mapping, nullptr);
    void* view = ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(InstanceRecord));
    ASSERT_NE(view, nullptr);
    std::memset(view, 0xAB, sizeof(InstanceRecord));
    AfxSetCommandLine(static_cast<int>(row.args.size()), row.args.data());
    // The running instance's open usage period: closing it from here would
    // lose the rest of that session from the record.
    ASSERT_TRUE(WriteUpdateNote(u"UseTime", u"LoginTime", u"2026-12-15 09:00:00"));
    ASSERT_TRUE(WriteUpdateNote(u"UseTime", u"EndTime", CString()));
    shutdownDialogs_ = finishingSteps_ = 0;
    std::vector<CString> dialogs;
    StartupHooks hooks = Hooks();
    hooks.answerDialog = [&](const char16_t* dialog) {
      dialogs.emplace_back(dialog);
      return IDOK;
    };
    SetStartupHooks(std::move(hooks));
    {
      CTQApp app;
      EXPECT_FALSE(Run(app));
      EXPECT_EQ(app.ExitInstance(), 0);
    }
    ::CloseHandle(first);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(shutdownDialogs_, 1);
    // Neither the usage record nor the program's files are this start's.
    EXPECT_EQ(ReadUpdateNote(u"UseTime", u"LoginTime"), CString(u"2026-12-15 09:00:00"));
    EXPECT_EQ(ReadUpdateNote(u"UseTime", u"EndTime"), CString());
    EXPECT_EQ(finishingSteps_, 0);
    // The hand-over record in the shared mapping, field by field.
    InstanceRecord record{};
    CopyInstanceRecord(view, record);
    ::UnmapViewOfFile(view);
    ::CloseHandle(mapping);
    EXPECT_EQ(CString(record.szAppName), CString(u"VRK"));
    EXPECT_EQ(record.uID, kDuiInstanceControlId);
    EXPECT_EQ(CString(record.szCtrlName), CString());
    EXPECT_EQ(record.uMsg, 0u);
    EXPECT_EQ(record.wParam, static_cast<std::uint32_t>(CTQApp::kFrameworkNumber));
    EXPECT_EQ(record.lParam, 1u);
    EXPECT_EQ(CString(record.szCommandLine), CString(row.handedOver));
    EXPECT_EQ(record.uReserved, 0u);
  }
}

// A second start whose running instance does not take the hand-over (its
// windows do not answer, or it has none yet) tries again until its bound,
// then says so on the terminal and in the log, naming the display the
// running instance shows its windows on from the instance's card, and ends
// with 1 instead of 0 with nothing shown anywhere. It still leaves the
// running instance's usage record and files alone.
TEST_F(StartupChainTest, ASecondInstanceNobodyAnswersNamesTheRunningInstancesDisplay) {
  const std::string process = std::to_string(::GetCurrentProcessId());
  const struct {
    const char* what;
    bool card;
    const char16_t* display;
    std::string running;
  } rows[] = {
      {"on a display", true, u":7", "the program runs already on the display \":7\" (process " + process + ")"},
      {"on none", true, u"", "the program runs already on no display (process " + process + ")"},
      {"without a card", false, u"", "the program runs already"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    HANDLE first = ::CreateMutexW(nullptr, TRUE, u"Global\\VRK");
    ASSERT_NE(first, nullptr);
    HANDLE card = row.card ? PublishRunningInstance(u"VRK", row.display) : nullptr;
    ASSERT_EQ(card != nullptr, row.card);
    const char* args[] = {"TQ"};
    AfxSetCommandLine(1, args);
    ASSERT_TRUE(WriteUpdateNote(u"UseTime", u"LoginTime", u"2026-12-15 09:00:00"));
    ASSERT_TRUE(WriteUpdateNote(u"UseTime", u"EndTime", CString()));
    shutdownDialogs_ = finishingSteps_ = 0;
    StartupHooks hooks = Hooks();
    hooks.handOverLimit = std::chrono::milliseconds(300);
    SetStartupHooks(std::move(hooks));
    testing::internal::CaptureStderr();
    int exitCode = -1;
    {
      CTQApp app;
      EXPECT_FALSE(Run(app));
      exitCode = app.ExitInstance();
    }
    const std::string terminal = testing::internal::GetCapturedStderr();
    if (card) ::CloseHandle(card);
    ::CloseHandle(first);
    const std::string said =
        row.running + " and does not answer: this start was not handed over to it within 300 ms";
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(terminal.find("TQ: " + said + "\n"), std::string::npos) << terminal;
    EXPECT_NE(testsupport::FixedDateLog::Get().Text().find("= E = " + said), std::string::npos);
    EXPECT_EQ(shutdownDialogs_, 1);
    EXPECT_EQ(finishingSteps_, 0);
    EXPECT_EQ(ReadUpdateNote(u"UseTime", u"LoginTime"), CString(u"2026-12-15 09:00:00"));
  }
}

// A runtime folder that others may enter is refused, and with it the
// single-instance lock: nothing would tell this start from a second one on
// the same files. The start ends with 1 and names the folder on the terminal
// and in the log, before anything of a run (its dialogs, the shutdown
// dialog and the finishing step, which would close the usage period of an
// instance that may be running) happens; so does the next start.
TEST_F(StartupChainTest, ARefusedRuntimeFolderEndsTheStartNamingIt) {
  const std::string folder = std::getenv("PLATFORM_RUNTIME_DIR");
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  std::vector<CString> dialogs;
  // A start that went on past the lock would end at the update dialog.
  StartupHooks hooks = Hooks(13);
  hooks.answerDialog = [&](const char16_t* dialog) {
    dialogs.emplace_back(dialog);
    return IDOK;
  };
  SetStartupHooks(std::move(hooks));
  const std::string said =
      "the program cannot make sure that it runs once: the runtime folder \"" + folder + "\" is refused: ";
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    shutdownDialogs_ = finishingSteps_ = 0;
    testing::internal::CaptureStderr();
    int exitCode = -1;
    {
      CTQApp app;
      EXPECT_FALSE(Run(app));
      exitCode = app.ExitInstance();
    }
    const std::string terminal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(terminal.find("TQ: " + said + "others than its owner may use it"), std::string::npos) << terminal;
    EXPECT_NE(testsupport::FixedDateLog::Get().Text().find("= E = " + said), std::string::npos);
    EXPECT_EQ(shutdownDialogs_, 0);
    EXPECT_EQ(finishingSteps_, 0);
    EXPECT_TRUE(dialogs.empty());
  }
  ::chmod(folder.c_str(), 0700);
}

// A restart starts the program only once this instance has let go of the
// single-instance lock: a new instance that found it held would hand over
// to this one, whose windows are gone, and end too.
TEST_F(StartupChainTest, ARestartStartsTheProgramWithTheSingleInstanceLockFree) {
  ModeScript script;
  SetStartupMainWindowFactory([&] { return std::make_unique<ScriptedMainWindow>(script); });
  CTQApp* running = nullptr;
  std::vector<CString> started;
  bool newInstanceIsFirst = false;
  StartupHooks hooks = Hooks();
  hooks.beforeShutdownDialog = [&] { running->SetRestartFlag(1); };
  hooks.startProcess = [&](const CString& path) {
    started.push_back(path);
    // What the new instance's single-instance check would find.
    HANDLE probe = ::CreateMutexW(nullptr, TRUE, u"Global\\VRK");
    newInstanceIsFirst = probe && ::GetLastError() != ERROR_ALREADY_EXISTS;
    if (probe) ::CloseHandle(probe);
  };
  SetStartupHooks(std::move(hooks));
  {
    CTQApp app;
    running = &app;
    EXPECT_FALSE(Run(app));
    EXPECT_EQ(app.GetRestartFlag(), 0);
  }
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(newInstanceIsFirst);
}

TEST_F(StartupChainTest, PlatformVrkNeverReachesTheTradingModule) {
  ModeScript script;
  SetStartupMainWindowFactory([&] { return std::make_unique<ScriptedMainWindow>(script); });
  StartupHooks hooks = Hooks();
  // Discovery names the platform while the update dialog runs.
  hooks.answerDialog = [](const char16_t* dialog) {
    if (CString(dialog) == u"dlg_patch") PlatformRecord().platformId = u"VRK";
    return IDOK;
  };
  SetStartupHooks(std::move(hooks));
  {
    CTQApp app;
    EXPECT_FALSE(Run(app));
  }
  EXPECT_FALSE(apptest::CallNames("quote").empty());
  EXPECT_TRUE(apptest::CallNames("trade").empty());
  EXPECT_EQ(script.runs, 1u);
  EXPECT_EQ(finishingSteps_, 1);
}

// The analytics log records what the user opens (the modules call its
// recorders) when the switch table read at start-up turns
// "behavioranalysis" on, and only while the application runs.
TEST_F(StartupChainTest, TheSwitchTableTurnsTheAnalyticsRecordingOn) {
  const struct {
    const char* name;
    const char* table;
    bool recording;
  } rows[] = {
      {"behavioranalysis on", "1|行為分析|1|behavioranalysis\n", true},
      {"another switch only", "3|x|1|streaming_media\n", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    modules_->Folder().Write("SYS/SET/Keys.ini", apptest::ReadBuiltFile("SYS/SET/Keys.ini"));
    foundation::ReloadProgramKeys();
    const std::string table = testsupport::EncryptTableWithProgramKey(row.table);
    ASSERT_FALSE(table.empty());
    modules_->Folder().Write("SYS/UPDATE/switch.ini", table);
    // A table is read once per process; each run here stands for a new one.
    auto switches = GetService<dbquery::CDBQueryManager>()->GetQuery<dbquery::CSwitchQuery>();
    switches->ClearRows();
    switches->m_bLoaded = false;
    ModeScript script;
    bool recording = !row.recording;
    SetStartupMainWindowFactory([&] {
      recording = GetService<CBehaviorAnalysis>()->IsRecording();
      return std::make_unique<ScriptedMainWindow>(script);
    });
    SetStartupHooks(Hooks());
    {
      CTQApp app;
      EXPECT_FALSE(Run(app));
    }
    EXPECT_EQ(script.runs, 1u);
    EXPECT_EQ(recording, row.recording);
    // The set was the application's.
    EXPECT_FALSE(GetService<CBehaviorAnalysis>()->IsRecording());
  }
}

TEST_F(StartupChainTest, StartUpDialogsComeFromTheApplicationsBuilderWithItsTags) {
  ModeScript script;
  SetStartupMainWindowFactory([&] { return std::make_unique<ScriptedMainWindow>(script); });
  bool plainIsAppDialog = false, regionIsRegionDialog = false, viewTag = false, buttonTag = false;
  StartupHooks hooks = Hooks();
  // The agreement comes after the skin and the modules: build as the chain
  // and the modules would.
  hooks.answerDialog = [&](const char16_t* name) {
    if (CString(name) != u"dlg_license") return IDOK;
    DuiSystem* dui = DuiSystem::Instance();
    auto build = [&](const char16_t* reference) {
      return dui->CreateDuiDialog(reference, nullptr, CString(), FALSE, 0, TRUE, TRUE, 0, CString());
    };
    IDuiSystemDialog* plain = build(u"dlg_license");
    IDuiSystemDialog* region = build(u"<?xml version=\"1.0\"?><rgn_dlg width=\"200\" height=\"100\"/>");
    if (plain) {
      CDlgBase* dialog = plain->GetSystemDlgBase();
      plainIsAppDialog = dynamic_cast<CTQDlg*>(dialog) && !dynamic_cast<CRgnDlgBase*>(dialog);
      {
        // The controls go before the dialog they name as parent.
        std::unique_ptr<CControlBase> view(dui->CreateControlByName(u"myview", dialog->m_hWnd, dialog));
        std::unique_ptr<CControlBase> button(dui->CreateControlByName(u"funcbtn", dialog->m_hWnd, dialog));
        viewTag = dynamic_cast<CDuiMyView*>(view.get()) != nullptr;
        buttonTag = dynamic_cast<CFunctionButton*>(button.get()) != nullptr;
      }
      dui->RemoveDuiDialog(plain);
    }
    if (region) {
      regionIsRegionDialog = dynamic_cast<CRgnDlgBase*>(region->GetSystemDlgBase()) != nullptr;
      dui->RemoveDuiDialog(region);
    }
    return IDOK;
  };
  SetStartupHooks(std::move(hooks));
  {
    CTQApp app;
    EXPECT_FALSE(Run(app));
  }
  EXPECT_TRUE(plainIsAppDialog);
  EXPECT_TRUE(regionIsRegionDialog);
  EXPECT_TRUE(viewTag);
  EXPECT_TRUE(buttonTag);
}

TEST_F(StartupChainTest, TheMachineKeyLeavesTheProcessLocaleAlone) {
  ModeScript script;
  SetStartupMainWindowFactory([&] { return std::make_unique<ScriptedMainWindow>(script); });
  // The run ends right after the key was made.
  SetStartupHooks(Hooks(18));
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  {
    CTQApp app;
    EXPECT_FALSE(Run(app));
  }
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  const std::string settings = modules_->Folder().Read("USER/SET/UserEnvir.ini");
  const std::size_t key = settings.find("key=");
  ASSERT_NE(key, std::string::npos);
  EXPECT_NE(settings.find("^^", key), std::string::npos);
  EXPECT_NE(settings.find("^!^", key), std::string::npos);
}

TEST_F(StartupChainTest, ModeLoopRebuildsWritesTheModeAndEndsOnExit) {
  struct Case {
    std::vector<int> nextModes;
    std::vector<int> builtModes;
    const char* savedMode;  // "" when never written
  };
  const Case cases[] = {
      {{3}, {0}, ""},
      {{1, 3}, {0, 1}, "1"},
      {{2, 0, 3}, {0, 2, 0}, "0"},
      {{1, 2, 1, 3}, {0, 1, 2, 1}, "1"},
  };
  for (const Case& c : cases) {
    ModeScript script;
    script.nextModes = c.nextModes;
    SetStartupMainWindowFactory([&] { return std::make_unique<ScriptedMainWindow>(script); });
    SetStartupHooks(Hooks());
    CString modeFile;
    {
      CTQApp app;
      EXPECT_FALSE(Run(app));
      modeFile = app.GetDialogModeFile();
    }
    std::vector<int> built;
    for (std::size_t i = 0; i < script.builds.size(); ++i) {
      built.push_back(script.builds[i].first);
      EXPECT_EQ(script.builds[i].second, i > 0);
    }
    EXPECT_EQ(built, c.builtModes);
    EXPECT_EQ(script.runs, c.nextModes.size());
    WCHAR saved[16] = {};
    ::GetPrivateProfileStringW(u"dialog", u"mode", u"", saved, 16, modeFile);
    EXPECT_EQ(CString(saved), CString(CA2W(c.savedMode)));
    ::DeleteFileW(modeFile);
  }
}

}  // namespace
