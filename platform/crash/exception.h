// Structured-exception names over Linux signals. SetUnhandledExceptionFilter
// installs handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT that run
// on an alternate stack (so that a stack overflow can still be reported on
// the installing thread) and hand the filter EXCEPTION_POINTERS: a Windows
// exception code mapped from the signal, the faulting instruction, the fault
// address and the registers.
//
// The filter runs inside the signal handler: it may only do
// async-signal-safe work (platform/crash/signal_safe.h has the tools). Its
// result decides what follows:
//   EXCEPTION_CONTINUE_EXECUTION  the handler returns (the instruction runs again);
//   anything else                 the process ends by the same signal with its
//                                 default action (a core dump where enabled).
// A second signal on the thread that is inside the filter skips the filter
// and ends the process the same way.
#pragma once

#include "platform/base/wintypes.h"

#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_DATATYPE_MISALIGNMENT 0x80000002u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Fu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_FLT_OVERFLOW 0xC0000091u
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093u
// abort(): the code Windows gives a fatal application exit.
#define STATUS_FATAL_APP_EXIT 0x40000015u

#define EXCEPTION_NONCONTINUABLE 0x1u
#define EXCEPTION_MAXIMUM_PARAMETERS 15

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;  // always null: no chained exceptions
  PVOID ExceptionAddress;             // the faulting instruction
  DWORD NumberParameters;
  // Access violation and in-page error: [0] 0 read, 1 write, 8 execute;
  // [1] the address that could not be reached (as on Windows).
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
using PEXCEPTION_RECORD = EXCEPTION_RECORD*;

// x86-64 registers at the fault, under their Windows names, and what this
// layer adds: the signal, its si_code and the layer's id of the thread.
struct CONTEXT {
  DWORD ContextFlags;
  DWORD EFlags;
  DWORD64 Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
  DWORD64 R8, R9, R10, R11, R12, R13, R14, R15;
  DWORD64 Rip;
  int LinuxSignal;
  int LinuxSignalCode;
  DWORD ThreadId;
};
using PCONTEXT = CONTEXT*;

struct EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PCONTEXT ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;
using LPEXCEPTION_POINTERS = EXCEPTION_POINTERS*;

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* exceptionInfo);
using PTOP_LEVEL_EXCEPTION_FILTER = LPTOP_LEVEL_EXCEPTION_FILTER;

// Returns the previous filter. Installing a filter (the first time) sets the
// signal handlers and gives the calling thread an alternate signal stack;
// a null filter leaves the handlers in place and lets every signal take its
// default action.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

namespace platform {

// Gives the calling thread an alternate signal stack of its own (once), so
// that a stack overflow on it still reaches the filter.
void EnsureAlternateSignalStack();

// The exception code of a signal and its si_code.
DWORD ExceptionCodeForSignal(int signal, int signalCode);

}  // namespace platform
