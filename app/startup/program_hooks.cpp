/*
 * Gathers the crash and pending-update functions into one StartupHooks value and installs it
 * whole; SetStartupHooks fills in an empty onRegistrationCommand itself.
 */
#include "app/startup/program_hooks.h"

#include "app/crash/crash_filter.h"
#include "app/crash/dump_sender.h"
#include "app/pending/pending_update.h"
#include "app/startup/startup_state.h"

void InstallProgramHooks() {
  StartupHooks hooks;
  hooks.installCrashFilter = &InstallCrashFilter;
  hooks.startCrashListSender = [](CrashSystemInfo* info) { return StartCrashListSender(info); };
  hooks.finishPendingUpdates = &FinishPendingUpdates;
  SetStartupHooks(std::move(hooks));
}
