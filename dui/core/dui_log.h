// The framework's own log file, apart from the application log: one text
// file (UTF-8) named by the skin's "logfile" entry, one line per call with a
// level word, the local time and the writing thread:
//
//   "ERROR 2024-05-06 07:08:09[1234] : message\n"
//
// Each line opens, checks, appends and closes the file, so a crash loses no
// written line and outside rotation or deletion is tolerated. Handlers log
// what the user does, so the file is owner-only (0600). A file grown
// past the size limit is moved to "<base>.logbak.<YYYY-MM-DD-hh-mm-ss>.log"
// beside it (with "~NN" before ".log" when that name is taken) and only the
// newest backups are kept.
//
// One writer per process, made on first use and never deleted, so a thread
// may log while another shuts the framework down.
#pragma once

#include <atomic>
#include <mutex>
#include <span>
#include <vector>

#include "platform/base/wformat.h"
#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

class DuiLogFile {
 public:
  static constexpr int kDefaultLevel = 4;
  static constexpr ULONGLONG kDefaultMaxSize = 1048576;
  static constexpr int kDefaultBackups = 5;
  // Messages are cut to this many characters.
  static constexpr int kMaxMessage = 519;

  static DuiLogFile& Instance();

  // The log file's path; the folder (up to the last "\") and the base name
  // (the file name without its last extension) follow it. Writing is on
  // while both path and folder are non-empty.
  void SetFile(LPCWSTR path);
  void SetLevel(int level) { level_ = level; }
  int GetLevel() const { return level_; }
  void SetMaxSize(ULONGLONG bytes);
  ULONGLONG GetMaxSize() const;
  void SetBackupCount(int keep);
  int GetBackupCount() const;
  bool IsEnabled() const { return enabled_; }
  CString GetPath() const;

  // Lines below the minimum level are dropped. While no file is set, lines
  // of level 4 and above go to the application log (letter E) when that
  // runs, so a failure before the skin configured the log is not lost.
  void Write(int level, LPCWSTR format, std::span<const platform::FormatArg> args);
  template <typename... Args>
  void WriteFormat(int level, LPCWSTR format, const Args&... args) {
    const auto packed = platform::MakeFormatArgs(args...);
    Write(level, format, packed);
  }
  // Stops writing and returns to the defaults (level 4, 1 MiB, 5 backups).
  void Close();

  // "INFO" (2), "ERROR" (4), "CRITICAL" (8), else "DEBUG".
  static LPCWSTR LevelWord(int level);

  // Moves `path` to the backup name made from `stem` ("<base>.logbak") and
  // the local time; false when it could not be moved.
  static bool RenameToBackup(LPCWSTR path, LPCWSTR stem);
  // Deletes all but the newest `keep` files matching folder + pattern
  // (oldest by last write time first); false when the folder is missing.
  bool PurgeBackups(LPCWSTR folder, LPCWSTR pattern, int keep);

  // Tests: the clock for time stamps and backup names (null: GetLocalTime).
  static void SetClockForTests(void (*clock)(SYSTEMTIME*));

 private:
  DuiLogFile() = default;

  struct Backup {
    CString path;
    FILETIME lastWrite;
  };
  void CollectBackups(const CString& folder, const CString& pattern);
  void SortBackups();
  void WriteLocked(int level, const std::u16string& message, bool formatHasLineFeed);

  std::atomic<bool> enabled_{false};
  std::atomic<int> level_{kDefaultLevel};
  mutable std::recursive_mutex mutex_;
  CString folder_;
  CString path_;
  CString baseName_;
  ULONGLONG maxSize_ = kDefaultMaxSize;
  int keep_ = kDefaultBackups;
  std::vector<Backup> backups_;
};
