/*
 * Appends formatted lines to one size-limited log file and rotates it into dated backups. Write
 * filters by level and formats the message outside the lock; WriteLocked then opens the file,
 * moves it away through RenameToBackup when it is too big, thins the backups with PurgeBackups and
 * appends the line. Settings and backup list share one mutex, which must be recursive because
 * PurgeBackups locks it again while Write holds it. SetFile has to name a path with a folder
 * before anything reaches the file.
 */
#include "dui/core/dui_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/app_log.h"
#include "foundation/file_replace.h"
#include "platform/base/find_files.h"
#include "platform/base/paths.h"
#include "platform/base/stdio_files.h"
#include "platform/base/systime.h"
#include "platform/base/threads.h"
#include "platform/base/utf.h"

namespace {

std::atomic<void (*)(SYSTEMTIME*)> g_clock{nullptr};

void Now(SYSTEMTIME* time) {
  if (auto clock = g_clock.load()) {
    clock(time);
    return;
  }
  GetLocalTime(time);
}

bool FileExists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

DuiLogFile& DuiLogFile::Instance() {
  static DuiLogFile* const instance = new DuiLogFile();  // lives to the process's end
  return *instance;
}

void DuiLogFile::SetClockForTests(void (*clock)(SYSTEMTIME*)) { g_clock = clock; }

void DuiLogFile::SetFile(LPCWSTR path) {
  std::lock_guard lock(mutex_);
  path_ = path ? path : u"";
  // The folder and base name follow the path: backups of a log that moved
  // must be made and purged where the log now is.
  const int slash = path_.ReverseFind(u'\\');
  // "C:\logs\app.log" gives the folder "C:\logs\" and the base name "app"; "app.log" alone gives
  // no folder, so writing stays off.
  if (slash < 0) {
    folder_.Empty();
    baseName_ = path_;
  } else {
    folder_ = path_.Left(slash + 1);
    baseName_ = path_.Mid(slash + 1);
  }
  const int dot = baseName_.ReverseFind(u'.');
  // A dot in first place belongs to the name: ".log" stays ".log" instead of becoming empty.
  if (dot > 0) baseName_ = baseName_.Left(dot);
  enabled_ = !path_.IsEmpty() && !folder_.IsEmpty();
}

void DuiLogFile::SetMaxSize(ULONGLONG bytes) {
  std::lock_guard lock(mutex_);
  maxSize_ = bytes;
}

void DuiLogFile::SetBackupCount(int keep) {
  std::lock_guard lock(mutex_);
  keep_ = keep < 0 ? 0 : keep;
}

ULONGLONG DuiLogFile::GetMaxSize() const {
  std::lock_guard lock(mutex_);
  return maxSize_;
}

int DuiLogFile::GetBackupCount() const {
  std::lock_guard lock(mutex_);
  return keep_;
}

CString DuiLogFile::GetPath() const {
  std::lock_guard lock(mutex_);
  return path_;
}

void DuiLogFile::Close() {
  std::lock_guard lock(mutex_);
  enabled_ = false;
  folder_.Empty();
  path_.Empty();
  baseName_.Empty();
  level_ = kDefaultLevel;
  maxSize_ = kDefaultMaxSize;
  keep_ = kDefaultBackups;
  backups_.clear();
}

LPCWSTR DuiLogFile::LevelWord(int level) {
  switch (level) {
    case 2: return u"INFO";
    case 4: return u"ERROR";
    case 8: return u"CRITICAL";
    default: return u"DEBUG";
  }
}

void DuiLogFile::Write(int level, LPCWSTR format, std::span<const platform::FormatArg> args) {
  if (!format) return;
  // A quick test without the lock. The threshold here is a fixed 4, because level_ applies only to
  // the file.
  if (!enabled_) {
    if (level >= 4 && Log_isInitialised()) {
      const std::u16string message = platform::FormatWide(format, args);
      Log_write(message.c_str(), 1);
    }
    return;
  }
  if (level < level_) return;
  std::u16string message = platform::FormatWide(format, args);
  if (message.size() > static_cast<std::size_t>(kMaxMessage)) {
    // With the limit of 519, a high surrogate at index 518 moves the cut to 518, so the whole pair
    // goes.
    std::size_t cut = kMaxMessage;
    // Never leave half of a surrogate pair behind.
    if (message[cut - 1] >= 0xD800 && message[cut - 1] <= 0xDBFF) --cut;
    message.resize(cut);
  }
  // Looks at the format, not the finished message: "done\n" brings its own line end, while for
  // "done" WriteLocked adds one.
  bool hasLineFeed = false;
  for (LPCWSTR p = format; *p; ++p)
    if (*p == u'\n') hasLineFeed = true;
  std::lock_guard lock(mutex_);
  // Asked again under the lock, because Close or SetFile may have run on another thread since the
  // first test.
  if (enabled_) WriteLocked(level, message, hasLineFeed);
}

void DuiLogFile::WriteLocked(int level, const std::u16string& message, bool formatHasLineFeed) {
  // Handlers log what the user does in their controls: the file is
  // owner-only, as the other files that hold user data.
  int fd = foundation::OpenOwnerOnlyForAppend(platform::ToLinuxPath(path_.View()));
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return;
  }
  // The size is tested before the line is added, so under the default limit a file of exactly
  // 1048576 bytes still takes one more line and is rotated at the next.
  if (static_cast<ULONGLONG>(st.st_size) > maxSize_) {
    ::close(fd);
    const CString stem = baseName_ + u".logbak";
    // When the move fails the line is appended to the old file rather than
    // emptying it: losing the log is worse than a log over its limit.
    if (RenameToBackup(path_, stem)) PurgeBackups(folder_, stem + u".*", keep_);
    // The first descriptor was closed before the move, since it would have followed the file to
    // its backup name. This one belongs to whatever the path names now.
    fd = foundation::OpenOwnerOnlyForAppend(platform::ToLinuxPath(path_.View()));
    if (fd < 0) return;
  }
  SYSTEMTIME now{};
  Now(&now);
  // %02d sets a least width, so the year still prints with four digits. The message goes in as an
  // argument, so percent signs in it are not read as format marks.
  const LPCWSTR lineFormat = formatHasLineFeed ? u"%s %02d-%02d-%02d %02d:%02d:%02d[%u] : %s"
                                               : u"%s %02d-%02d-%02d %02d:%02d:%02d[%u] : %s\n";
  const std::u16string line =
      platform::FormatW(lineFormat, LevelWord(level), now.wYear, now.wMonth, now.wDay, now.wHour,
                        now.wMinute, now.wSecond, GetCurrentThreadId(), message);
  const std::string bytes = platform::Utf16ToUtf8(line);
  foundation::WriteAll(fd, bytes.data(), bytes.size());
  ::close(fd);
}

bool DuiLogFile::RenameToBackup(LPCWSTR path, LPCWSTR stem) {
  if (!path || !*path || !stem) return false;
  WCHAR drive[_MAX_DRIVE] = {0};
  WCHAR dir[_MAX_DIR] = {0};
  _wsplitpath(path, drive, dir, nullptr, nullptr);
  SYSTEMTIME now{};
  Now(&now);
  CString stamp;
  stamp.Format(u"%02d-%02d-%02d-%02d-%02d-%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
               now.wMinute, now.wSecond);
  CString folder;
  folder.Format(u"%s%s", drive, dir);
  CString backup;
  // The stem "app.logbak" gives "app.logbak.2024-05-06-07-08-09.log", which WriteLocked's pattern
  // "app.logbak.*" matches.
  backup.Format(u"%s%s.%s.log", folder.GetString(), stem, stamp.GetString());
  // Two rotations within one second: the later backup gets "~NN", which
  // sorts after the plain name, so name order stays oldest first.
  for (int n = 1; FileExists(backup) && n < 100; ++n)
    backup.Format(u"%s%s.%s~%02d.log", folder.GetString(), stem, stamp.GetString(), n);
  if (FileExists(backup)) return false;
  return MoveFileExW(path, backup, 0) != FALSE;
}

void DuiLogFile::CollectBackups(const CString& folder, const CString& pattern) {
  CString search = folder;
  if (!search.IsEmpty() && search[search.GetLength() - 1] != u'\\') search += u'\\';
  const CString prefix = search;
  search += pattern;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(search, &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // In a do-while, continue goes to the FindNextFileW test, so a skipped entry does not stall
    // the walk.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const CString name(data.cFileName);
    if (name == u"." || name == u"..") continue;
    backups_.push_back({prefix + name, data.ftLastWriteTime});
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

void DuiLogFile::SortBackups() {
  std::stable_sort(backups_.begin(), backups_.end(), [](const Backup& a, const Backup& b) {
    return CompareFileTime(&a.lastWrite, &b.lastWrite) < 0;
  });
}

bool DuiLogFile::PurgeBackups(LPCWSTR folder, LPCWSTR pattern, int keep) {
  std::lock_guard lock(mutex_);
  backups_.clear();
  if (!folder || !pattern) return false;
  CString dir(folder);
  while (dir.GetLength() > 1 && dir[dir.GetLength() - 1] == u'\\') dir.Truncate(dir.GetLength() - 1);
  if (!PathIsDirectoryW(dir)) return false;
  CollectBackups(dir, pattern);
  if (keep < 0) keep = 0;
  if (static_cast<std::size_t>(keep) >= backups_.size()) return true;
  SortBackups();
  // With 7 files found and keep 5, the two at the front go, which SortBackups has made the oldest.
  const std::size_t remove = backups_.size() - static_cast<std::size_t>(keep);
  for (std::size_t i = 0; i < remove; ++i) DeleteFileW(backups_[i].path);
  return true;
}
