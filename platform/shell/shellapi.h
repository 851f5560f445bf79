// shell32: opening links and files, and the command-line splitter.
//
// ShellExecuteW "open" hands http, https and mailto links, folders and
// documents to xdg-open (found on PATH) as one argument, without a shell;
// an executable file is started directly with the parameters. Elevation
// ("runas") does not exist here and is refused with a line on stderr.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/shell/notify_icon.h"
#include "platform/shell/process.h"

// ShellExecute results: above 32 is success.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32


#define SEE_MASK_DEFAULT 0x00000000u
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_NOASYNC 0x00000100u
#define SEE_MASK_FLAG_DDEWAIT SEE_MASK_NOASYNC
#define SEE_MASK_FLAG_NO_UI 0x00000400u
#define SEE_MASK_UNICODE 0x00004000u
#define SEE_MASK_NO_CONSOLE 0x00008000u

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;  // the ShellExecuteW result
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;  // with SEE_MASK_NOCLOSEPROCESS: the started process, or null
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

// Verb null or "open" (any case). Returns a value above 32 on success, else
// SE_ERR_FNF for a missing file, SE_ERR_NOASSOC for another scheme or verb
// or when xdg-open is missing, SE_ERR_ACCESSDENIED for "runas"; the last
// error is set to match.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                        LPCWSTR lpDirectory, INT nShowCmd);
// FALSE on failure with the last error set and hInstApp holding the
// ShellExecuteW result.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* pExecInfo);

// The array and its strings are one LocalAlloc block: free it with
// LocalFree. An empty line gives the executable's path as the only entry.
LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);

#define ShellExecute ShellExecuteW
#define ShellExecuteEx ShellExecuteExW
using SHELLEXECUTEINFO = SHELLEXECUTEINFOW;
using LPSHELLEXECUTEINFO = LPSHELLEXECUTEINFOW;
