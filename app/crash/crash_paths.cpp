/*
 * Holds the crash folders and the report server address in one struct behind a mutex.
 * InitCrashPaths fills it and SetCrashReportServer replaces the address later; readers get a copy,
 * so they hold no lock while using it.
 */
#include "app/crash/crash_paths.h"

#include <mutex>

#include "api/server_lists.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"

namespace {

std::mutex g_pathsMutex;
CrashPaths g_paths;

}  // namespace

void InitCrashPaths() {
  CrashPaths paths;
  const std::u16string folder = platform::ProgramFolder();
  paths.programFolder = CString(folder.c_str());
  paths.dumpFolder = paths.programFolder + u"\\SYS\\DMP";
  paths.listFile = paths.dumpFolder + u"\\dmp.list";
  paths.reportServer = CrashReportServerFromRecord();
  SHCreateDirectoryExW(nullptr, paths.dumpFolder.GetString(), nullptr);
  // Taken only for the assignment, so creating the folder does not hold up other threads.
  std::lock_guard lock(g_pathsMutex);
  g_paths = paths;
}

CString CrashReportServerFromRecord() {
  const std::vector<CString>& exchange = PlatformRecord().exchangeTexts;
  // Looks at the first entry alone: if that is empty, the built-in address is used even when later
  // entries have text.
  return (!exchange.empty() && !exchange.front().IsEmpty()) ? exchange.front() : CString(kBuiltInCrashReportServer);
}

void SetCrashReportServer(const CString& server) {
  std::lock_guard lock(g_pathsMutex);
  g_paths.reportServer = server.IsEmpty() ? CString(kBuiltInCrashReportServer) : server;
}

CrashPaths GetCrashPaths() {
  std::lock_guard lock(g_pathsMutex);
  return g_paths;
}

std::string CrashLinuxPath(const CString& windowsPath) {
  return platform::ToLinuxPath(std::u16string_view(windowsPath.GetString(), windowsPath.GetLength()));
}

bool IsPlainDumpName(const CString& name) {
  if (name.IsEmpty() || name.GetLength() > 255 || name == u"." || name == u"..") return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name[i];
    // A zero character inside the name would end it early wherever it is used as a C string.
    if (c == u'/' || c == u'\\' || c == u':' || c == 0) return false;
  }
  return true;
}
