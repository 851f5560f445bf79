// The crash-feedback dialog as the program's crash-report mode shows it.
// The report runs in a process of its own, which the crash filter of the
// crashed client started and which has none of the client's start-up: this
// makes the framework with the main skin (which carries
// "win_crash_feedback") and the application's dialog builder and template,
// runs the dialog with CDuiHandlerCrashFeedback modally, and takes it all
// down again before it returns. The program's main() sets it as the report
// mode's feedback presenter; the report mode has made the services and the
// log by then.
//
// What it leaves out is as deliberate: no single-instance mutex and no
// application number, so that a later start of the client never hands its
// command line over to a report; no crash filter (the report mode has
// none); no plug-in module.
//
// UI thread only (the report mode's main thread).
#pragma once

#include "app/crash_feedback/dui_handler_crash_feedback.h"

void ShowCrashFeedbackDialog(const CrashFeedbackReport& report);
