// A program with the crash filter and the crash-report mode, as the real
// program's main() has them:
//   crash_child crash <server URL>         installs the filter, then writes
//                                          through a null pointer
//   crash_child /crashreport <dump name>   the report mode the filter starts
// The program folder comes from PLATFORM_PROGRAM_DIR.
#include <cstdio>
#include <cstring>
#include <string>

#include "api/server_lists.h"
#include "app/crash/crash_filter.h"
#include "app/crash/crash_report_mode.h"
#include "app/crash/crash_system_info.h"
#include "platform/base/utf.h"

namespace {
volatile int* g_nowhere = nullptr;
}

int main(int argc, char** argv) {
  std::string dumpName;
  if (IsCrashReportCommandLine(argc, argv, dumpName)) return RunCrashReportMode(dumpName);
  if (argc != 3 || std::strcmp(argv[1], "crash") != 0) {
    std::fprintf(stderr, "usage: crash_child crash <server>\n");
    return 2;
  }
  PlatformRecord().exchangeTexts = {CString(platform::Utf8ToUtf16(argv[2]).c_str())};
  PlatformRecord().loginAccount = u"A123456789";
  PlatformRecord().hardwareId = u"001122AABBCC";
  InstallCrashFilter();
  SetCrashSystemInfo(CrashSystemInfo{"Debian 12 x64 6.1", "cpu", "8192 MB", "1920 * 1080", "1.0.48", "2.1", "3.2"});
  g_nowhere[4] = 1;
  return 0;
}
