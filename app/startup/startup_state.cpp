#include "app/startup/startup_state.h"

#include "app/main/main_links.h"
#include "app/main/main_state.h"
#include "app/pending/product_trees.h"
#include "app/startup/tq_app.h"

namespace {

StartupHooks& Hooks() {
  static StartupHooks hooks;
  return hooks;
}

}  // namespace

void SetStartupHooks(StartupHooks hooks) {
  if (!hooks.onRegistrationCommand) hooks.onRegistrationCommand = [](bool) {};
  Hooks() = std::move(hooks);
}

const StartupHooks& StartupHooksInUse() { return Hooks(); }

int ScriptedDialogAnswer(const char16_t* dialog) {
  return Hooks().answerDialog ? Hooks().answerDialog(dialog) : -1;
}

checkconnect::_checkConnect& StartupConnectionRecord() {
  static checkconnect::_checkConnect record;
  return record;
}

void BindMainWindowLinks(CTQApp& app) {
  MainWindowLinks links;
  links.appMainWindow = [&app] { return app.m_pMainWnd; };
  links.timerQueue = app.TimerQueueSlot();
  links.timerQueueTimer = app.TimerQueueTimerSlot();
  links.reloadProducts = [](std::function<void(bool)> done) {
    ReloadProducts(done ? std::make_unique<ProductReloadCallback>(std::move(done)) : nullptr);
  };
  links.downloadProductTrees = [] { return DownloadProductTrees(); };
  links.requestRestart = [&app] { app.SetRestartFlag(1); };
  links.connectionRecord = &StartupConnectionRecord();
  SetMainWindowLinks(std::move(links));
  // The product reload (the daily clear time's and the user's) is the main
  // window's to run: without the window it tells no one and nothing loads.
  // Its lines go where the main window's own go.
  ProductReloadHost reload;
  reload.mainWindow = [] { return MainState().mainWindow.load(); };
  reload.writeLog = [](const CString& text, WCHAR letter) { MainLog(text, letter); };
  SetProductReloadHost(std::move(reload));
}
