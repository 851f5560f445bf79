// The program's unhandled-exception filter. It runs inside the signal
// handler of the crashing thread (platform/crash/exception.h), so it does
// only async-signal-safe work:
//   1. once per process: a second crash, or a fault while it runs, ends the
//      process without another dump;
//   2. writes "<program folder>\SYS\DMP\YYYYMMDD_hhmmss.dmp" (local time;
//      never over an existing file) with the exception, a backtrace, the
//      mappings the crash refers to and the crash context stream
//      (crash_context.h), and marks the dump as written at once;
//   3. starts the program itself in its crash-report mode
//      ("<program> /crashreport <dump name>", crash_report_mode.h) and
//      waits for it: that process records, reports and uploads the dump
//      and shows the feedback dialog;
//   4. lets the process end by the same signal.
// A dump that cannot be written ends the filter without a report.
#pragma once

#include "platform/crash/exception.h"
#include "platform/crash/minidump.h"

// Prepares the paths (the dump folder as an absolute path), the crash
// context and the report program's path, then installs the filter. Call
// it on the UI thread at start-up; it also gives that thread an alternate
// signal stack.
void InstallCrashFilter();

LONG CrashExceptionFilter(EXCEPTION_POINTERS* pointers);

// Keeps only the modules the crash refers to; traces the others as
// "Excluding module: %s \n".
BOOL MiniDumpCallback(PVOID param, PMINIDUMP_CALLBACK_INPUT input, PMINIDUMP_CALLBACK_OUTPUT output);
