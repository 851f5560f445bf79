/*
 * Sets up and takes down the process-wide state a main window needs. The constructor resets that
 * state, registers the controls, copies the skins, starts the runtime, loads the chosen modules
 * and binds the links; Build and Show then work on that stage. The destructor undoes it in an
 * order that matters: timers first, then windows, modules, builder and runtime.
 */
#include "tests/app/support/main_window_scene.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/main/main_testing.h"
#include "app/module/module_host.h"
#include "app/views/dui_my_view.h"
#include "dui/advanced/advanced_controls.h"
#include "dui/controls/basic_controls.h"
#include "dui/core/control_factory.h"
#include "dui/core/dui_dpi.h"
#include "dui/market/market_controls.h"
#include "platform/base/timer_queue.h"
#include "platform/testing/ui_test_support.h"
#include "tests/dui/core/fixtures/dialog_support.h"

namespace apptest {

namespace t = platform::testing;

namespace {

// A file that cannot be opened reads as an empty string, without an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

void PumpMain() { t::PumpUntilIdle(); }

MainWindowScene::MainWindowScene() : MainWindowScene(Options{}) {}

MainWindowScene::MainWindowScene(Options options) {
  maintest::ResetMainStateForTesting();
  RegisterBasicControls();
  RegisterAdvancedControls();
  RegisterMarketControls();
  for (const char* archive : {"Patch.ui", "TQ.ui"})
    modules_.Folder().Write(std::string("SYS/SET/") + archive, ReadFile(BinFolder() + "/SYS/SET/" + archive));
  dui_ = std::make_unique<duitest::ScopedDui>(u".\\SYS\\SET\\TQ.ui");
  auto* entry = new ControlFactoryEntry;
  entry->tag = &CDuiMyView::GetClassNameStatic;
  entry->create = &DuiCreateControl<CDuiMyView>;
  (*dui_)->AddControlFactory(entry);
  builder_ = std::make_unique<DuiDialogBuilderOf<CTQDlg>>();
  DuiSystem::SetDialogBuilder(builder_.get());
  dlgtest::SetUpDialogStage();
  CModuleHost& host = GetModuleHost();
  if (!options.quote.empty()) {
    // The copy has to be in the folder before the host is given its path.
    modules_.Install(options.quote, "RIDuzaz");
    host.OnLoadModule(u"riduzaz", u"SYS\\DLL\\RIDuzaz.dll");
    host.LoadQuoteModule(builder_.get());
  }
  if (!options.trade.empty()) {
    modules_.Install(options.trade, "KoPlex");
    host.OnLoadModule(u"koplex", u"SYS\\DLL\\KoPlex.dll");
    host.LoadTradeModuleFor(u"TQ", builder_.get());
  }
  timerQueue_ = CreateTimerQueue();
  // The links point at members of this scene, so the destructor has to clear the bound links
  // before those members go.
  links_.timerQueue = &timerQueue_;
  links_.timerQueueTimer = &timerQueueTimer_;
  ApplyLinks();
}

void MainWindowScene::ApplyLinks() { SetMainWindowLinks(links_); }

MainWindowScene::~MainWindowScene() {
  // INVALID_HANDLE_VALUE makes the call wait for timer callbacks still running, so none of them
  // runs on while the windows are removed below.
  if (timerQueue_) DeleteTimerQueueEx(timerQueue_, INVALID_HANDLE_VALUE);
  t::PumpUntilIdle();
  (*dui_)->RemoveAllDuiObjects();
  t::PumpUntilIdle();
  // Modules are unloaded only after the runtime's objects are removed and the queue is pumped, so
  // that no window is left to call into unloaded code.
  GetModuleHost().FreeModules();
  DuiSystem::SetDialogBuilder(nullptr);
  dui_.reset();
  SetMainWindowLinks({});
  maintest::ResetMainStateForTesting();
  t::SetMonitors({});
  t::ResetInput();
  dui::ResetDpiForTests();
}

CTQMainDlg* MainWindowScene::Build(int mode, bool rebuild) {
  auto* dialog = new CTQMainDlg;
  dialog->SetWindowMode(mode);
  if (mode == CTQMainDlg::kModeLite) dialog->SetSkinName(u"dlg_main_lite");
  else if (mode == CTQMainDlg::kModeSingleLine) dialog->SetSkinName(u"dlg_main_single_line");
  dialog->SetRebuild(rebuild);
  if (!dialog->CreateFromSkin()) {
    // A dialog the runtime does not have listed is not removed by it and has to be deleted here;
    // deleting a listed one as well would free it twice.
    if (!Dui().RemoveDuiDialog(dialog)) delete dialog;
    return nullptr;
  }
  t::PumpUntilIdle();
  return dialog;
}

void MainWindowScene::Show(CTQMainDlg* dialog) {
  dialog->ModifyStyleEx(WS_EX_TOOLWINDOW, WS_EX_APPWINDOW, SWP_FRAMECHANGED);
  WINDOWPLACEMENT placement = dialog->GetSavedPlacement();
  // Overrides the saved show state, so a window saved minimised or maximised still comes up at its
  // normal rectangle.
  placement.showCmd = SW_SHOWNORMAL;
  ::SetWindowPlacement(dialog->m_hWnd, &placement);
  dialog->ShowWindow(SW_SHOW);
  t::PumpUntilIdle();
}

}  // namespace apptest
