// The crash-list sender: once per start, on a thread of its own, it uploads
// the listed dumps that were not sent at the time of the crash, forgets
// entries older than three days and deletes dump files so that at most 30,
// none older than three days, remain.
//
// The thread stops cooperatively: TerminateThread on its handle sets the
// platform's stop request, which the thread reads between entries (never
// inside a list save); a thread still busy after the bounded wait (a slow
// upload) finishes on its own.
#pragma once


#include "app/crash/crash_system_info.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

struct DumpDay {
  int year = 0, month = 0, day = 0;
  friend bool operator<(const DumpDay& a, const DumpDay& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
  }
};

// The body of the sender thread; returns 0.
int CheckDmpList(const CrashSystemInfo& info);
// The thread procedure: `parameter` is the start-up chain's
// CrashSystemInfo, which lives for the whole run.
DWORD WINAPI CheckDmpListThread(LPVOID parameter);
// Starts the sender; the handle is the caller's (the application keeps it
// for the shutdown's release). Null when no thread could be started.
HANDLE StartCrashListSender(const CrashSystemInfo* info);

// Deletes dump files last written before the cut-off day, then the oldest
// of the rest beyond 30; true when any file was deleted.
bool CleanDumps(const DumpDay& cutOff);

// Directory entries by last-write time, oldest first.
struct DumpFileEntry {
  CString name;
  FILETIME lastWrite{};
};
bool CompareDumpWriteTime(const DumpFileEntry& a, const DumpFileEntry& b);
