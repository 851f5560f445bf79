/*
 * Works through the dump list once on a thread of its own: uploads what is still unsent, drops
 * malformed and expired entries, then thins out the dump folder. CheckDmpList walks over a copy of
 * the entries, while SendUnsent and the removals change the shared list. Those changes are written
 * by one save at the end, also when a stop request cut the walk short. Expiry is decided by local
 * calendar days, from the date in the entry for the list and from the write time for the files.
 */
#include "app/crash/dump_sender.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <vector>

#include "app/crash/crash_paths.h"
#include "app/crash/crash_report.h"
#include "app/crash/crash_testing.h"
#include "app/crash/crash_text.h"
#include "app/crash/dump_list.h"
#include "foundation/text_convert.h"
#include "platform/base/threads.h"
#include "platform/base/debug_output.h"
#include "platform/base/utf.h"

namespace {

// Counts only the dumps young enough to pass the age check.
constexpr std::size_t kDumpsKept = 30;
// On the 10th the cut-off is the 7th; dumps of the 7th itself stay, since only earlier days count
// as expired.
constexpr int kDaysKept = 3;

std::mutex g_todayMutex;
std::optional<DumpDay> g_todayForTests;

// The sender's progress goes to the log; the terminal shows it only when the
// debug switch asks for it.
void Trace(const std::string& text) {
  if (platform::DebugOutputOnTerminal()) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
  std::string line = text;
  // Takes one newline off either end per turn, so "\nEnd\n" is logged as "End"; newlines inside
  // the text stay.
  while (!line.empty() && (line.front() == '\n' || line.back() == '\n'))
    line.erase(line.front() == '\n' ? line.begin() : line.end() - 1);
  if (!line.empty()) LogCrashLine(CrashWide(line), u'W');
}

DumpDay Today() {
  {
    std::lock_guard lock(g_todayMutex);
    if (g_todayForTests) return *g_todayForTests;
  }
  // The real calendar time, not the program's clock (platform/base/clock.h):
  // the day is compared with the dump files' times, which are the kernel's.
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  return DumpDay{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Relies on mktime to bring an out-of-range day back into the calendar: the 2nd less 3 days is day
// -1, which becomes the last but one day of the month before.
DumpDay AddDays(const DumpDay& day, int days) {
  std::tm t {};
  t.tm_year = day.year - 1900;
  t.tm_mon = day.month - 1;
  t.tm_mday = day.day + days;
  t.tm_hour = 12;  // away from any daylight-saving edge
  std::mktime(&t);
  return DumpDay{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

// "YYYYMMDD" of a list entry; false when it is not a real date.
bool ParseListDate(const std::string& text, DumpDay& day) {
  // Length and digits are checked first, so the stoi calls below cannot throw.
  if (text.size() != 8) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  day.year = std::stoi(text.substr(0, 4));
  day.month = std::stoi(text.substr(4, 2));
  day.day = std::stoi(text.substr(6, 2));
  if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > 31) return false;
  // Catches days the month does not have: February 30 passes the range check but comes back as a
  // day in March, and the two differ.
  const DumpDay normal = AddDays(day, 0);
  return !(normal < day) && !(day < normal);
}

DumpDay LocalDayOf(const timespec& time) {
  std::tm local {};
  localtime_r(&time.tv_sec, &local);
  return DumpDay{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

FILETIME FileTimeOf(const timespec& time) {
  // A FILETIME counts in units of 100 nanoseconds, so a second is 10000000 of them; the 64-bit sum
  // is then split into its two halves.
  const std::uint64_t ticks = static_cast<std::uint64_t>(time.tv_sec) * 10000000ull +
                              static_cast<std::uint64_t>(time.tv_nsec) / 100 + 116444736000000000ull;
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// An empty file counts as read, with no bytes.
bool ReadWhole(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts are needed since tolower is undefined for negative char values.
bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Step 5.2: an entry not sent yet. True when the list changed.
bool SendUnsent(const DumpListEntry& entry) {
  if (!entry.complete) {
    RemoveDumpRecord(entry.name);
    return true;
  }
  const CString path = GetCrashPaths().dumpFolder + u"\\" + entry.name;
  std::string bytes;
  // The name is checked before the file is opened, so a name that is not plain is never read from
  // disk.
  if (!IsPlainDumpName(entry.name) || !ReadWhole(CrashLinuxPath(path), bytes)) {
    RemoveDumpRecord(entry.name);
    return true;
  }
  CString md5;
  GetBufferMD5(bytes.data(), bytes.size(), md5);
  CString reason;
  // The file must still have the listed digest and a readable reason. Otherwise the entry stays
  // unsent and unchanged, until the age check in CheckDmpList drops it.
  if (!EqualNoCase(CStringToUtf8(md5), entry.code) || !ReadCrashReasonOfFile(path, reason)) return false;

  CrashUploadRecord record;
  record.md5 = entry.code;
  record.dumpPath = CrashLinuxPath(path);
  record.hid = entry.mac;
  record.loginId = entry.loginid;
  record.report = CStringToUtf8(CrashReportText(CrashWide(entry.loginid), reason));
  record.os = entry.os;
  record.programVersion = entry.tq;
  record.quoteVersion = entry.quote;
  record.tradingVersion = entry.koplex;
  Trace("Send: " + entry.code + " \n      " + record.dumpPath + "\n");
  // A failed upload leaves "state" false, so a later run tries the dump again.
  if (UploadDump(record) != 0) return false;
  MarkDumpSent(entry.name);
  return true;
}

}  // namespace

void SetCrashTodayForTests(int year, int month, int day) {
  std::lock_guard lock(g_todayMutex);
  if (year == 0) g_todayForTests.reset();
  else g_todayForTests = DumpDay{year, month, day};
}

// The high halves decide first, as they would in the whole 64-bit number; equal times give false
// both ways, as std::sort requires.
bool CompareDumpWriteTime(const DumpFileEntry& a, const DumpFileEntry& b) {
  if (a.lastWrite.dwHighDateTime != b.lastWrite.dwHighDateTime)
    return a.lastWrite.dwHighDateTime < b.lastWrite.dwHighDateTime;
  return a.lastWrite.dwLowDateTime < b.lastWrite.dwLowDateTime;
}

// True when there was something to delete. The deletions also queue list removals, so the caller
// has to save the list afterwards.
bool CleanDumps(const DumpDay& cutOff) {
  const std::string folder = CrashLinuxPath(GetCrashPaths().dumpFolder);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  std::vector<DumpFileEntry> young;
  std::vector<CString> old;
  while (const dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    if (name.size() < 4 || !EqualNoCase(name.substr(name.size() - 4), ".dmp")) continue;
    struct stat st {};
    // Links are not followed, so a link or a folder whose name ends in ".dmp" is passed over.
    if (::fstatat(::dirfd(dir), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    std::u16string wide;
    if (!platform::TryUtf8ToUtf16(name, wide)) continue;
    if (LocalDayOf(st.st_mtim) < cutOff) old.emplace_back(wide.c_str());
    else young.push_back(DumpFileEntry{CString(wide.c_str()), FileTimeOf(st.st_mtim)});
  }
  ::closedir(dir);

  // Deleting starts after the folder is closed, so the listing is not changed while it is being
  // read.
  for (const CString& name : old) {
    Trace("Delete dmp: " + CStringToUtf8(name) + "\n");
    DeleteDump(name);
  }
  bool deleted = !old.empty();
  if (young.size() > kDumpsKept) {
    std::sort(young.begin(), young.end(), &CompareDumpWriteTime);
    // Sorted oldest first: of 33 young dumps, indexes 0 to 2 are deleted and the newest 30 stay.
    for (std::size_t i = 0; i < young.size() - kDumpsKept; ++i) DeleteDump(young[i].name);
    deleted = true;
  }
  return deleted;
}

int CheckDmpList(const CrashSystemInfo& info) {
  auto stopping = [] { return platform::StopRequested(); };
  Trace("Start Check DmpList...\n");
  SetCrashSystemInfo(info);
  const DumpDay cutOff = AddDays(Today(), -kDaysKept);
  // Has to come before the load, which takes the list file's path from these settings.
  InitCrashPaths();
  ClearDumpList();
  LoadDumpList();

  bool changed = false;
  std::vector<CString> expired;
  for (const DumpListEntry& entry : DumpListEntries()) {
    // Tested between entries; marks made so far are still saved below.
    if (stopping()) break;
    if (!entry.isArray || !entry.hasState || !entry.hasDate) {
      RemoveDumpRecord(entry.name);
      changed = true;
      continue;
    }
    if (!entry.state) {
      changed |= SendUnsent(entry);
      // A removed entry needs no age check.
      bool present = false;
      // A true from SendUnsent means either marked or removed, so only a fresh look at the list
      // tells which.
      for (const DumpListEntry& now : DumpListEntries()) present |= now.name == entry.name;
      if (!present) continue;
    }
    DumpDay day;
    if (!ParseListDate(entry.date, day)) {
      LogCrashLine(CString(u"dmp.list entry with an unreadable date removed: ") + entry.name, u'W');
      expired.push_back(entry.name);
    } else if (day < cutOff) {
      expired.push_back(entry.name);
    }
  }
  // Drops only the list entries; the dump files are left to CleanDumps, which goes by their write
  // time.
  for (const CString& name : expired) RemoveDumpRecord(name);
  changed |= !expired.empty();

  if (!stopping()) {
    const bool deleted = CleanDumps(cutOff);
    if (deleted || changed) SaveDumpList();
  } else if (changed) {
    SaveDumpList();  // what was done (uploads marked) is kept
  }
  Trace("\nEnd Send CrashDump...\n");
  Trace("End Check DmpList...\n");
  return 0;
}

DWORD WINAPI CheckDmpListThread(LPVOID parameter) {
  static const CrashSystemInfo kNone;
  const auto* info = static_cast<const CrashSystemInfo*>(parameter);
  return static_cast<DWORD>(CheckDmpList(info ? *info : kNone));
}

// Only the pointer is passed on, and the thread may read it after this call has returned, so the
// caller must keep the object alive and unchanged until then. A null pointer stands for empty
// texts. The returned handle is the caller's to close.
HANDLE StartCrashListSender(const CrashSystemInfo* info) {
  return CreateThread(nullptr, 0, &CheckDmpListThread, const_cast<CrashSystemInfo*>(info), 0, nullptr);
}
