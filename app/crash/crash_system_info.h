// What a crash report tells about the machine and the program: seven narrow
// texts that the start-up chain fills once (UTF-8, the three versions in
// the ANSI code page) and hands to the crash-list sender, which keeps a
// program-wide copy for itself and for the crash filter.
#pragma once

#include <string>

struct CrashSystemInfo {
  std::string windows;         // "%s %s %s": version name, "x86"/"x64", build text
  std::string processor;       // not sent
  std::string memory;          // "%d MB", not sent
  std::string screen;          // "%d * %d", not sent
  std::string programVersion;  // sent as "pn", listed as "tq"
  std::string quoteVersion;    // "vc", "quote"
  std::string tradingVersion;  // "vn", "koplex"
};

// The program-wide copy (empty texts until set). Setting it also refreshes
// what a crash dump carries (crash_filter.h).
void SetCrashSystemInfo(const CrashSystemInfo& info);
CrashSystemInfo GetCrashSystemInfo();
