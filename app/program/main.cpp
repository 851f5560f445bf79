// TQ: the program. The application object runs the whole life of the
// program in its InitInstance; started by the crash filter of a crashed
// instance, the program reports that crash instead, with the feedback
// dialog.
#include <chrono>
#include <string>

#include "app/crash/crash_report_mode.h"
#include "app/crash_feedback/crash_feedback_dialog.h"
#include "app/session/sudden_end.h"
#include "app/startup/program_hooks.h"
#include "app/startup/tq_app.h"
#include "foundation/app_log.h"
#include "platform/base/heap.h"
#include "platform/base/utf.h"
#include "platform/mfc/app_support.h"
#include "platform/user/backend.h"
#include "platform/user/session_end.h"

namespace {

// From the desktop session's end (SIGTERM, SIGHUP, SIGINT) to the
// process's end by its own finishing step, at most. The shutdown dialog's
// two seconds, the usage report and the telemetry's end over working
// connections fit in it several times over; a report that cannot get
// through in it leaves its end in the usage record.
constexpr std::chrono::milliseconds kSessionEndBound{10000};

void NoteSessionEnd(const std::string& signal) {
  if (Log_isInitialised())
    Log_writeChar(platform::Utf8ToUtf16(signal + ": the desktop session ends, and the program with it").c_str(), u'W');
}

}  // namespace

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
  // From here the desktop session's end reaches the program's windows, and
  // the program ends through its own finishing step.
  platform::EndSessionOnSignals(kSessionEndBound, platform::kSignalsTogether, &NoteSessionEnd, &EndRunAtOnce);
  CTQApp app;
  return AfxWinMain();
}
