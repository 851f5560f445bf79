// The texts that describe the machine to the crash reports and the
// telemetry: the system's name and build, the processor and the memory.
#pragma once

#include "platform/mfc/cstring.h"

namespace startup {

// The figures a Windows system reports (version numbers, product type,
// processor architecture, suite mask, service pack). Linux has none of
// them; the table stays for the names the reports have always carried.
struct WindowsVersionFacts {
  unsigned major = 0, minor = 0, build = 0, revision = 0;
  unsigned platformId = 2;        // VER_PLATFORM_WIN32_NT
  unsigned productType = 1;       // 1 workstation, 2 domain controller, 3 server
  unsigned architecture = 0;      // 0 x86, 9 x64, 6 Itanium
  unsigned suiteMask = 0;
  bool serverR2 = false;          // GetSystemMetrics(SM_SERVERR2)
  unsigned servicePack = 0;
  char16_t csdLetter = 0;         // Windows 95/98 "C"/"B"/"A" of the CSD text
};
// Name with edition and service pack ("Windows 7 Professional Service Pack 1"
// style); build text "%d.%d.%d.%d".
void WindowsVersionName(const WindowsVersionFacts& facts, CString& name, CString& build);

// The running system: PRETTY_NAME of /etc/os-release (or "Linux"), and the
// kernel release as the build text.
void RunningSystemName(CString& name, CString& build);
// "model name" of /proc/cpuinfo with its MHz, or a name by architecture
// ("AMD X8664 Processor"), "未知" otherwise.
CString CpuName();
// Installed memory "%d MB".
CString MemoryText();

}  // namespace startup
