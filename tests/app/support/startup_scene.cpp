/*
 * Prepares a process in which the start-up chain can run without real windows or a real user.
 * SetUp installs the probe modules and skins and resets the platform record, command line and
 * monitor; Hooks supplies scripted answers and counters, and Run drives InitInstance on a moving
 * clock. ScriptedMainWindow notes each build and ends each run with the next scripted mode.
 */
#include "tests/app/support/startup_scene.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "api/server_lists.h"
#include "app/module/module_host.h"
#include "app/startup/tq_app.h"
#include "platform/mfc/app_support.h"
#include "platform/testing/ui_test_support.h"
#include "platform/windows.h"
#include "tests/foundation/support/fixed_date_log.h"

namespace apptest {

namespace t = platform::testing;

std::string ReadBuiltFile(const std::string& relative) {
  std::ifstream in(BinFolder() + "/" + relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ScriptedMainWindow::Build(int mode, bool rebuild) {
  script_.builds.emplace_back(mode, rebuild);
  return true;
}

INT_PTR ScriptedMainWindow::RunModal() {
  // `runs` is the index of this run until it is raised below. With nextModes {1, 2}, the runs end
  // with 1, 2, and then 3 each time.
  next_ = script_.runs < script_.nextModes.size() ? script_.nextModes[script_.runs] : 3;
  ++script_.runs;
  return IDCANCEL;
}

void StartupChainFixture::SetUp() {
  // A runtime folder per process: test processes running side by side
  // would otherwise share the single-instance mutex and hand-over record.
  const std::string runtime = "/tmp/tq-chain-test-" + std::to_string(::getpid());
  ::mkdir(runtime.c_str(), 0700);
  ::setenv("PLATFORM_RUNTIME_DIR", runtime.c_str(), 1);
  // One process log for every run (the chain's own start leaves it be).
  testsupport::FixedDateLog::Get();
  journal_ = std::make_unique<CleanJournal>();
  modules_ = std::make_unique<ModuleFolder>();
  modules_->Install("probe_quote", "RIDuzaz");
  modules_->Install("probe_trade", "KoPlex");
  for (const char* skin : {"SYS/SET/Patch.ui", "SYS/SET/TQ.ui"}) modules_->Folder().Write(skin, ReadBuiltFile(skin));
  PlatformRecord() = VRF::_VRF{};
  // Only the program name is passed, so the chain sees no command-line arguments.
  const char* args[] = {"TQ"};
  AfxSetCommandLine(1, args);
  t::SetMonitors({platform::MonitorDesc{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96}});
}

void StartupChainFixture::TearDown() {
  // The hooks capture this fixture, so they are dropped before it is destroyed.
  SetStartupHooks({});
  SetStartupMainWindowFactory({});
  GetModuleHost().FreeModules();
}

StartupHooks StartupChainFixture::Hooks(int failStep) {
  StartupHooks hooks;
  hooks.answerDialog = [](const char16_t*) { return IDOK; };
  // `failStep` is captured by value because the hook outlives this call; with 3, just step 3 is
  // reported as failing.
  hooks.failStep = [failStep](int step) { return step == failStep; };
  hooks.beforeShutdownDialog = [this] { ++shutdownDialogs_; };
  hooks.finishPendingUpdates = [this] { ++finishingSteps_; };
  hooks.onRegistrationCommand = [this](bool registered) { registration_.push_back(registered); };
  return hooks;
}

BOOL StartupChainFixture::Run(CTQApp& app) {
  t::FrozenClock clock;
  // Declared after the frozen clock, so the mover is destroyed first.
  const t::ClockMover mover(50);
  return app.InitInstance();
}

}  // namespace apptest
