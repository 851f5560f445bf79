// The start-up chain's test scene on the headless window system: a program
// folder with the probe modules and the project's built skins, hooks that
// count the shutdown dialogs and finishing steps and answer dialogs by
// script, a main window that only records, and InitInstance run while the
// window system's clock moves on.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/startup/main_window_seam.h"
#include "app/startup/startup_state.h"
#include "tests/app/support/module_folder.h"

class CTQApp;

namespace apptest {

// The built file of the bin folder ("SYS/SET/TQ.ui"), as bytes.
std::string ReadBuiltFile(const std::string& relative);

// A main window that only records: built for a mode, run, and ending with
// the next mode of its script (3 once the script is used up).
struct ModeScript {
  std::vector<int> nextModes;
  std::vector<std::pair<int, bool>> builds;  // (mode, rebuild)
  std::size_t runs = 0;
};

class ScriptedMainWindow : public StartupMainWindow {
 public:
  explicit ScriptedMainWindow(ModeScript& script) : script_(script) {}
  bool Build(int mode, bool rebuild) override;
  void LayOut() override {}
  void Hide() override {}
  void ShowFirstTime() override {}
  INT_PTR RunModal() override;
  int NextMode() const override { return next_; }
  CDlgBase* Dialog() const override { return nullptr; }

 private:
  ModeScript& script_;
  int next_ = 3;
};

class StartupChainFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Hooks that record the shutdown dialog and the finishing step, answer
  // every dialog with OK and fail at `failStep`.
  StartupHooks Hooks(int failStep = 0);
  // InitInstance while the window system's clock moves on, so that the
  // shutdown dialog's two seconds pass at once.
  BOOL Run(CTQApp& app);

  std::unique_ptr<CleanJournal> journal_;
  std::unique_ptr<ModuleFolder> modules_;
  int shutdownDialogs_ = 0;
  int finishingSteps_ = 0;
  std::vector<bool> registration_;
};

}  // namespace apptest
