// Version, processor, language, computer name and memory queries, answered
// from Linux sources (uname, sysconf, /proc, gethostname).
#pragma once

#include <string>

#include "platform/base/wintypes.h"


#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF
#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_INTEL_IA64 2200
#define PROCESSOR_AMD_X8664 8664

#define MAX_COMPUTERNAME_LENGTH 15

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
using LPOSVERSIONINFOW = OSVERSIONINFOW*;

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;

struct SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;

struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORDLONG ullTotalPhys;
  DWORDLONG ullAvailPhys;
  DWORDLONG ullTotalPageFile;
  DWORDLONG ullAvailPageFile;
  DWORDLONG ullTotalVirtual;
  DWORDLONG ullAvailVirtual;
  DWORDLONG ullAvailExtendedVirtual;
};
using LPMEMORYSTATUSEX = MEMORYSTATUSEX*;

// The running kernel's figures, not a Windows version: "6.1.0-18-amd64"
// gives major 6, minor 1, build 0. The platform id is VER_PLATFORM_WIN32_NT,
// szCSDVersion is empty, service pack and suite mask are 0 and the product
// type is VER_NT_WORKSTATION (the program is a desktop client).
// dwOSVersionInfoSize must be sizeof(OSVERSIONINFOW) or
// sizeof(OSVERSIONINFOEXW), else FALSE with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);

// Architecture of the build (AMD64 on x86-64), online processors, page size
// (also the allocation granularity), and family/model/stepping of
// /proc/cpuinfo as processor level and revision.
void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
void GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);
// Always a native 64-bit process: *Wow64Process = FALSE.
BOOL IsWow64Process(HANDLE hProcess, PBOOL Wow64Process);

// 1028 (Chinese, Taiwan) unless the environment variable PLATFORM_LANGID
// (decimal or 0x-hex) or platform::SetLanguageIdForTests says otherwise.
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();
LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultUILanguage();
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();

// The host name's first label, upper-cased and cut at
// MAX_COMPUTERNAME_LENGTH as the NetBIOS name is. *nSize is the buffer size
// in characters on entry; on success the length without the NUL. Too small:
// FALSE, ERROR_BUFFER_OVERFLOW and *nSize = the size needed with the NUL.
BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);

// From /proc/meminfo (MemTotal, MemAvailable, SwapTotal, SwapFree) and the
// process's address-space limit. dwLength must be sizeof(MEMORYSTATUSEX).
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);

namespace platform {

// 0 restores the default (environment, else 1028).
void SetLanguageIdForTests(LANGID id);

// Reads /proc/cpuinfo, /proc/meminfo and /etc/machine-id below `root`
// instead of "/"; empty restores the real files.
void SetSystemRootForTests(std::string root);
// The text of a system file ("/proc/cpuinfo") below the current root;
// false when it cannot be read.
bool ReadSystemFile(const char* path, std::string* text);

// First "key : value" of /proc/cpuinfo for `key`, trimmed; false if absent.
bool CpuInfoValue(const char* key, std::string* value);

// The running system's name in UTF-8: PRETTY_NAME of /etc/os-release (else
// /usr/lib/os-release), else its NAME and VERSION (or VERSION_ID), else the
// kernel's name and release ("Linux 6.1.0-18-amd64").
std::string OperatingSystemName();

}  // namespace platform
