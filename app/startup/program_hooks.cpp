#include "app/startup/program_hooks.h"

#include "app/startup/startup_state.h"

void InstallProgramHooks() {
  StartupHooks hooks;
  SetStartupHooks(std::move(hooks));
}
