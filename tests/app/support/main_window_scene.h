// The stage of the main-window tests: a scratch program folder with the
// project's built skins (SYS\SET\TQ.ui), the quote and trading modules
// (stand-ins or probes) loaded into the process-wide host, a runtime on the
// main skin with every control library, the application's dialog builder,
// a standard monitor, and the main window's process state reset.
#pragma once

#include <memory>
#include <string>

#include "app/dialog/tq_dlg.h"
#include "app/main/main_links.h"
#include "dui/core/dui_system_dialog.h"
#include "app/main/tq_main_dlg.h"
#include "tests/app/support/module_folder.h"

namespace apptest {

class MainWindowScene {
 public:
  struct Options {
    std::string quote = "RIDuzaz";  // built module installed as the quote module ("" none)
    std::string trade;              // built module installed as the trading module ("" none)
  };
  MainWindowScene();
  explicit MainWindowScene(Options options);
  ~MainWindowScene();
  MainWindowScene(const MainWindowScene&) = delete;
  MainWindowScene& operator=(const MainWindowScene&) = delete;

  // Builds a main window of `mode` from its skin entry, as the start-up
  // chain does (listed first, handler registered, window made); null when
  // it could not be built. The runtime owns it.
  CTQMainDlg* Build(int mode = CTQMainDlg::kModeNormal, bool rebuild = false);
  // Shows a built window as the main loop would (placement restored,
  // shown), without running a loop.
  void Show(CTQMainDlg* dialog);

  const ModuleFolder& Modules() const { return modules_; }
  const duitest::ProgramFolder& Folder() const { return modules_.Folder(); }
  DuiSystem& Dui() { return **dui_; }
  // The links the scene bound; tests change them before Build.
  MainWindowLinks& Links() { return links_; }
  void ApplyLinks();

 private:
  CleanJournal journal_;
  ModuleFolder modules_;
  std::unique_ptr<duitest::ScopedDui> dui_;
  std::unique_ptr<DuiDialogBuilderOf<CTQDlg>> builder_;
  MainWindowLinks links_;
  HANDLE timerQueue_ = nullptr;
  HANDLE timerQueueTimer_ = nullptr;
};

// Pumps the UI thread's queue until it is empty.
void PumpMain();

}  // namespace apptest
