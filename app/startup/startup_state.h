// What the start-up chain takes from outside the application object, as
// one set of hooks that the program fills and that tests replace, and the
// run's shared records.
//
// UI thread only; set the hooks before the application object runs.
#pragma once

#include <chrono>
#include <functional>

#include "api/check_connect.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

struct CrashSystemInfo;
class CTQApp;

struct StartupHooks {
  // Step 2: installs the crash filter. Empty: none is installed.
  std::function<void()> installCrashFilter;
  // Step 22: starts the crash-list sender with the record, which outlives
  // it; its thread handle (owned by the application). Empty: none runs.
  std::function<HANDLE(CrashSystemInfo*)> startCrashListSender;
  // The finishing step's pending-file downloads. Empty: none.
  std::function<void()> finishPendingUpdates;
  // Step 27: starts the program again. Empty: CreateProcessW.
  std::function<void(const CString& path)> startProcess;
  // Told when a register (true) or unregister command ended the run.
  std::function<void(bool registered)> onRegistrationCommand = [](bool) {};
  // Tests: the scripted modal result of a dialog the chain would run
  // ("dlg_patch", "dlg_license", "dlg_login_new", "dlg_msgbox_dpi"); -1
  // runs it. Empty: every dialog runs.
  std::function<int(const char16_t* dialog)> answerDialog;
  // Tests: true makes the numbered step fail as its own failure would.
  std::function<bool(int step)> failStep;
  // Tests: runs just before the shutdown dialog.
  std::function<void()> beforeShutdownDialog;
  // Tests: how long a second start waits for the running instance to take
  // its hand-over. Zero: CTQApp::kHandOverAnswerMs.
  std::chrono::milliseconds handOverLimit{0};
};

void SetStartupHooks(StartupHooks hooks);
const StartupHooks& StartupHooksInUse();
// The scripted answer for the dialog, or -1.
int ScriptedDialogAnswer(const char16_t* dialog);

// The run's one connection-state record (handed to the quote module).
checkconnect::_checkConnect& StartupConnectionRecord();

// Binds the main window's links to the application object (its main
// window, timer queue, restart flag, connection record).
void BindMainWindowLinks(CTQApp& app);
