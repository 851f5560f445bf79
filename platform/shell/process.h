// Starting programs. CreateProcessW reads its command line as Windows
// programs do and starts the program directly (posix_spawn, no shell), so
// nothing in an argument is ever interpreted. The process handle is a kernel
// object: waits on it end when the program exits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

// Creation flags. Only CREATE_SUSPENDED is refused (a started Linux process
// cannot be held before its first instruction); the others concern consoles,
// windows and priorities and are accepted.
#define DEBUG_PROCESS 0x00000001u
#define DEBUG_ONLY_THIS_PROCESS 0x00000002u
#ifndef CREATE_SUSPENDED
#define CREATE_SUSPENDED 0x00000004u
#endif
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000u
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000u
#define CREATE_BREAKAWAY_FROM_JOB 0x01000000u
#define CREATE_DEFAULT_ERROR_MODE 0x04000000u
#define CREATE_NO_WINDOW 0x08000000u

#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESIZE 0x00000002u
#define STARTF_USEPOSITION 0x00000004u
#define STARTF_USESTDHANDLES 0x00000100u

#ifndef STILL_ACTIVE
#define STILL_ACTIVE 259u
#endif

// Accepted for its shape; the child keeps this process's standard streams.
struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// With an application name the program is that file (no search) and the
// command line is handed over whole, its first word being the program's
// argv[0] as on Windows. Without one, the program is the first word of the
// command line: quoted, or else the shortest run of words that names a file
// ("\opt\my app\run" tries "\opt\my", then "\opt\my app\run"); a bare name is
// looked for in the program folder, the current folder and PATH, and ".exe"
// is tried for a name without an extension. Without bInheritHandles the
// child gets only the standard streams. Failures: ERROR_FILE_NOT_FOUND,
// ERROR_ACCESS_DENIED (a folder or a file that may not be run),
// ERROR_BAD_EXE_FORMAT, ERROR_DIRECTORY (bad lpCurrentDirectory),
// ERROR_INVALID_PARAMETER, ERROR_NOT_SUPPORTED (CREATE_SUSPENDED).
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                    LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                    DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                    LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
// STILL_ACTIVE while the program runs; its exit status after, or 128 plus
// the signal number when a signal ended it.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
DWORD GetProcessId(HANDLE hProcess);

#define CreateProcess CreateProcessW
using STARTUPINFO = STARTUPINFOW;
using LPSTARTUPINFO = LPSTARTUPINFOW;

namespace platform {

// The arguments of a command line by the rules of the Windows C runtime:
// the first word is the program name (quotes group, backslashes are
// literal); after it, white space separates, quotes group, 2n backslashes
// before a quote give n and the quote groups, 2n+1 give n and a literal
// quote, and "" inside quotes is a literal quote. An empty line gives none.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);
// One argument written so that SplitCommandLine reads it back unchanged.
std::u16string QuoteCommandLineArgument(std::u16string_view argument);

}  // namespace platform

namespace platform {

// Starts `program` (a Linux path, taken as is) with `argv` (UTF-8) and fills
// `info` with new process and thread handles. `workingFolder` and
// `environment` (KEY=value entries) may be null for this process's own.
// Returns 0 or the Windows error.
DWORD SpawnProcess(const std::string& program, const std::vector<std::string>& argv,
                   const std::string* workingFolder, const std::vector<std::string>* environment,
                   bool inheritHandles, PROCESS_INFORMATION* info);

}  // namespace platform
