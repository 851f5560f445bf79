// The start-up chain on the headless window system with the probe modules
// and the project's skins: a failure at any step from the single-instance
// check on still reaches the shutdown dialog and the finishing step; the
// registration commands end the run before it; a second instance hands its
// command line over and ends; platform "VRK" never reaches the trading
// module; the main window's mode loop rebuilds, writes the mode and ends on
// 3. Dialogs the chain would run modally get scripted answers.
#include <sys/stat.h>
#include <unistd.h>

#include "app/startup/tq_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "api/server_lists.h"
#include "app/module/module_host.h"
#include "app/startup/main_window_seam.h"
#include "app/startup/startup_state.h"
#include "dui/core/single_instance.h"
#include "platform/mfc/app_support.h"
#include "platform/testing/ui_test_support.h"
#include "platform/windows.h"
#include "tests/app/support/module_folder.h"
#include "tests/foundation/support/fixed_date_log.h"

namespace {

namespace t = platform::testing;

std::string ReadBuiltFile(const std::string& relative) {
  std::ifstream in(apptest::BinFolder() + "/" + relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A main window that only records: built for a mode, run, and ending with
// the next mode of its script.
struct ModeScript {
  std::vector<int> nextModes;
  std::vector<std::pair<int, bool>> builds;  // (mode, rebuild)
  std::size_t runs = 0;
};

class ScriptedMainWindow : public StartupMainWindow {
 public:
  explicit ScriptedMainWindow(ModeScript& script) : script_(script) {}
  bool Build(int mode, bool rebuild) override {
    script_.builds.emplace_back(mode, rebuild);
    return true;
  }
  void LayOut() override {}
  void ShowFirstTime() override {}
  INT_PTR RunModal() override {
    next_ = script_.runs < script_.nextModes.size() ? script_.nextModes[script_.runs] : 3;
    ++script_.runs;
    return IDCANCEL;
  }
  int NextMode() const override { return next_; }
  CDlgBase* Dialog() const override { return nullptr; }

 private:
  ModeScript& script_;
  int next_ = 3;
};

class StartupChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A runtime folder per process: test processes running side by side
    // would otherwise share the single-instance mutex and hand-over record.
    const std::string runtime = "/tmp/tq-chain-test-" + std::to_string(::getpid());
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("PLATFORM_RUNTIME_DIR", runtime.c_str(), 1);
    // One process log for every run (the chain's own start leaves it be).
    testsupport::FixedDateLog::Get();
    journal_ = std::make_unique<apptest::CleanJournal>();
    modules_ = std::make_unique<apptest::ModuleFolder>();
    modules_->Install("probe_quote", "RIDuzaz");
    modules_->Install("probe_trade", "KoPlex");
    for (const char* skin : {"SYS/SET/Patch.ui", "SYS/SET/TQ.ui"}) modules_->Folder().Write(skin, ReadBuiltFile(skin));
    PlatformRecord() = VRF::_VRF{};
    const char* args[] = {"TQ"};
    AfxSetCommandLine(1, args);
    t::SetMonitors({platform::MonitorDesc{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96}});
  }
  void TearDown() override {
    SetStartupHooks({});
    SetStartupMainWindowFactory({});
    GetModuleHost().FreeModules();
  }

  // Hooks that record the shutdown dialog and the finishing step, answer
  // every dialog with OK and fail at `failStep`.
  StartupHooks Hooks(int failStep = 0) {
    StartupHooks hooks;
    hooks.answerDialog = [](const char16_t*) { return IDOK; };
    hooks.failStep = [failStep](int step) { return step == failStep; };
    hooks.beforeShutdownDialog = [this] { ++shutdownDialogs_; };
    hooks.finishPendingUpdates = [this] { ++finishingSteps_; };
    hooks.onRegistrationCommand = [this](bool registered) { registration_.push_back(registered); };
    return hooks;
  }

  // InitInstance while the window system's clock moves on, so that the
  // shutdown dialog's two seconds pass at once.
  BOOL Run(CTQApp& app) {
    t::FrozenClock clock;
    std::atomic<bool> done{false};
    const DWORD uiThread = ::GetCurrentThreadId();
    std::thread mover([&] {
      while (!done) {
        t::AdvanceTime(50);
        ::PostThreadMessageW(uiThread, WM_NULL, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const BOOL result = app.InitInstance();
    done = true;
    mover.join();
    return result;
  }

  std::unique_ptr<apptest::CleanJournal> journal_;
  std::unique_ptr<apptest::ModuleFolder> modules_;
  int shutdownDialogs_ = 0;
  int finishingSteps_ = 0;
  std::vector<bool> registration_;
};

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
    EXPECT_EQ(finishingSteps_, 1) << step;
    EXPECT_TRUE(script.builds.empty()) << step;
    // Whatever was loaded is freed again by the release after the finishing step.
    EXPECT_EQ(GetModuleHost().Quote(), nullptr) << step;
  }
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

TEST_F(StartupChainTest, ASecondInstanceHandsItsCommandLineOverAndEnds) {
  // The first instance holds the mutex and the hand-over mapping.
  HANDLE first = ::CreateMutexW(nullptr, TRUE, u"Global\\VRK");
  ASSERT_NE(first, nullptr);
  HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kDuiInstanceMappingSize,
                                        kDuiInstanceMappingName);
  ASSERT_NE(mapping, nullptr);
  const char* args[] = {"TQ", "open-this"};
  AfxSetCommandLine(2, args);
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
  }
  ::CloseHandle(first);
  EXPECT_TRUE(dialogs.empty());
  EXPECT_EQ(shutdownDialogs_, 1);
  // The hand-over record in the shared mapping.
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(InstanceRecord));
  ASSERT_NE(view, nullptr);
  InstanceRecord record{};
  CopyInstanceRecord(view, record);
  ::UnmapViewOfFile(view);
  ::CloseHandle(mapping);
  EXPECT_EQ(record.uID, kDuiInstanceControlId);
  EXPECT_EQ(CString(record.szAppName), CString(u"VRK"));
  EXPECT_NE(CString(record.szCommandLine).Find(u"open-this"), -1);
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
