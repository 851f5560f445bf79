#include "app/startup/startup_state.h"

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

void BindMainWindowLinks(CTQApp&) {}
