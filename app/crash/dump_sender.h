// The crash-list sender: once per start, on a thread of its own, it uploads
// the listed dumps that were not sent at the time of the crash, forgets
// entries older than three days and deletes dump files so that at most 30,
// none older than three days, remain.
//
// The thread stops cooperatively: Stop sets a flag that the thread reads
// between entries (never inside a list save) and waits a bounded time; a
// thread still busy then (a slow upload) is left to finish on its own.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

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

// The body of the sender thread; returns 0. `stop` is read between entries.
int CheckDmpList(const CrashSystemInfo& info, const std::atomic<bool>* stop = nullptr);

// Deletes dump files last written before the cut-off day, then the oldest
// of the rest beyond 30; true when any file was deleted.
bool CleanDumps(const DumpDay& cutOff);

// Directory entries by last-write time, oldest first.
struct DumpFileEntry {
  CString name;
  FILETIME lastWrite{};
};
bool CompareDumpWriteTime(const DumpFileEntry& a, const DumpFileEntry& b);

class CCrashListSender {
 public:
  CCrashListSender();
  ~CCrashListSender();  // Stop(kStopWaitMs)
  CCrashListSender(const CCrashListSender&) = delete;
  CCrashListSender& operator=(const CCrashListSender&) = delete;

  static constexpr DWORD kStopWaitMs = 3000;

  // False when a sender thread of this object already runs.
  bool Start(const CrashSystemInfo& info);
  // True when the thread ended within `waitMs` (or none ran).
  bool Stop(DWORD waitMs = kStopWaitMs);
  bool Running() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};
