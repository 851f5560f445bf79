// Where crash dumps live and where reports go, held program-wide:
//   program folder   the folder of the running program (ProgramFolder)
//   dump folder      "<program folder>\SYS\DMP", created when missing
//   dump list        "<dump folder>\dmp.list"
//   report server    see InitCrashPaths
#pragma once

#include <string>

#include "platform/mfc/cstring.h"

// The address used when the platform record has no "ex" entry: an https
// address that cannot resolve, so nothing is sent anywhere by accident.
inline constexpr const char16_t* kBuiltInCrashReportServer = u"https://crash-report.invalid";

struct CrashPaths {
  CString programFolder;
  CString dumpFolder;
  CString listFile;
  CString reportServer;
};

// Sets the paths: the report server is the first entry of the platform
// record's "ex" list when that entry exists and is not empty, else the
// built-in address. Creates the dump folder.
void InitCrashPaths();
// The first non-empty "ex" entry of the platform record, else the
// built-in address.
CString CrashReportServerFromRecord();
// The report program has no platform record: it takes the server the
// crashed process had.
void SetCrashReportServer(const CString& server);
CrashPaths GetCrashPaths();

// Linux form of a program path, for the few calls that need one.
std::string CrashLinuxPath(const CString& windowsPath);
// A dump file name as the list and the folder may hold it: a plain name
// (no folder part, not "." or ".."), at most 255 characters.
bool IsPlainDumpName(const CString& name);
