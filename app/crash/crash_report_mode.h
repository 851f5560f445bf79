// The crash-report mode: the program started by the crash filter of a
// crashed instance of itself, as "<program> /crashreport <dump name>".
// The program's main() asks IsCrashReportCommandLine first and, when it
// answers true, runs RunCrashReportMode instead of the start-up chain, and
// without installing the crash filter: a crash of the report itself must
// end there, not start another report.
//
// The report process does what a crash report needs, outside the crashed
// process: makes the services and the log as the client does, reads the
// dump's exception and crash context, lists the dump in dmp.list ("state"
// false), posts the exception report, uploads the dump (and marks it sent
// when the server accepted it), records the end of use
// ("EndTime" in the crash form "%Y-%m-%d-%H:%M:%S": there is no platform
// connection here, so the next start reports the period), and shows the
// crash-feedback dialog through the presenter below when one is set and the
// window back end shows windows on the user's display; otherwise it logs
// that it skipped the dialog, and why. A back end that fails while the
// dialog is up ends the report, with a note in the log.
#pragma once

#include <functional>
#include <string>

#include "app/crash_feedback/dui_handler_crash_feedback.h"

inline constexpr const char* kCrashReportSwitch = "/crashreport";

// True (and the dump's file name) for "<program> /crashreport <name>".
bool IsCrashReportCommandLine(int argc, char** argv, std::string& dumpName);

// Runs the report for the dump of that name in the dump folder; 0 when the
// dump was read and listed, 1 when it could not be.
int RunCrashReportMode(const std::string& dumpName);

// Shows the dialog "win_crash_feedback" with CDuiHandlerCrashFeedback
// modally and returns when it closed. Set by whoever builds dialogs: the
// program's main() sets ShowCrashFeedbackDialog (crash_feedback_dialog.h)
// before it runs the report mode.
using CrashFeedbackPresenter = std::function<void(const CrashFeedbackReport&)>;
void SetCrashFeedbackPresenter(CrashFeedbackPresenter presenter);
