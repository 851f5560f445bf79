// TQ: the program. The application object runs the whole life of the
// program in its InitInstance; started by the crash filter of a crashed
// instance, the program reports that crash instead, with the feedback
// dialog.
#include <string>

#include "app/crash/crash_report_mode.h"
#include "app/crash_feedback/crash_feedback_dialog.h"
#include "app/startup/program_hooks.h"
#include "app/startup/tq_app.h"
#include "platform/base/heap.h"
#include "platform/mfc/app_support.h"
#include "platform/user/backend.h"

int main(int argc, char** argv) {
  platform::SetUpProcessHeap();
  // The program's windows show on the user's display unless PLATFORM_BACKEND
  // names a back end: without a display the SDL back end says so and the
  // program ends, where the headless one would run with nothing to see.
  platform::ChooseBackendUnlessNamed("sdl");
  AfxSetCommandLine(argc, argv);
  std::string dumpName;
  if (IsCrashReportCommandLine(argc, argv, dumpName)) {
    SetCrashFeedbackPresenter(&ShowCrashFeedbackDialog);
    return RunCrashReportMode(dumpName);
  }
  InstallProgramHooks();
  CTQApp app;
  return AfxWinMain();
}
