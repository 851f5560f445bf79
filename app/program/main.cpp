// TQ: the program. The application object runs the whole life of the
// program in its InitInstance; started by the crash filter of a crashed
// instance, the program reports that crash instead.
#include <string>

#include "app/crash/crash_report_mode.h"
#include "app/startup/program_hooks.h"
#include "app/startup/tq_app.h"
#include "platform/mfc/app_support.h"

int main(int argc, char** argv) {
  AfxSetCommandLine(argc, argv);
  std::string dumpName;
  if (IsCrashReportCommandLine(argc, argv, dumpName)) return RunCrashReportMode(dumpName);
  InstallProgramHooks();
  CTQApp app;
  return AfxWinMain();
}
