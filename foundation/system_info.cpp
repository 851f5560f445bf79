/*
 * Gathers the operating system's name and the processor's details, pairing texts from the system
 * and registry with records kept in m_osvi and m_si. Both query methods refill m_si, each through
 * a different call, so it holds the result of whichever ran last.
 */
#include "foundation/system_info.h"

#include <cstring>

#include "platform/base/registry.h"
#include "platform/base/utf.h"

CSystemInfo::CSystemInfo() {
  std::memset(&m_osvi, 0, sizeof m_osvi);
  std::memset(&m_si, 0, sizeof m_si);
}

CString CSystemInfo::ProcessorTypeText(DWORD type) {
  switch (type) {
    case PROCESSOR_INTEL_386: return u"Intel 386 processor";
    case PROCESSOR_INTEL_486: return u"Intel 486 Processor";
    case PROCESSOR_INTEL_PENTIUM: return u"Intel Pentium Processor";
    case PROCESSOR_INTEL_IA64: return u"Intel IA64 Processor";
    case PROCESSOR_AMD_X8664: return u"AMD X8664 Processor";
    default: return u"未知";
  }
}

void CSystemInfo::GetOSDisplayName(CString& name, CString& servicePack) {
  // The version record keeps the platform layer's true figures (the
  // kernel's); a Windows product name made from them would name a system
  // that is not running, so the name comes from the system itself.
  std::memset(&m_osvi, 0, sizeof m_osvi);
  // The version call reads this size to learn which record layout it may fill, so it is set after
  // the clearing and before the call.
  m_osvi.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
  GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&m_osvi));
  GetNativeSystemInfo(&m_si);
  name = CString(platform::Utf8ToUtf16(platform::OperatingSystemName()));
  // Linux has no service packs.
  servicePack.Empty();
}

void CSystemInfo::GetCPUDescription(CString& name, CString& typeText, DWORD& count, DWORD& mhz) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                    KEY_READ, &key) != ERROR_SUCCESS) {
    // All four outputs keep the caller's values here, so callers should initialise them first.
    return;
  }
  WCHAR text[51] = {};
  DWORD type = 0;
  // In bytes: 50 of the 51 characters, so the last one stays zero whatever is read.
  DWORD size = 100;
  if (RegQueryValueExW(key, u"ProcessorNameString", nullptr, &type,
                       reinterpret_cast<LPBYTE>(text), &size) == ERROR_SUCCESS &&
      type == REG_SZ && size >= sizeof(WCHAR) && size % sizeof(WCHAR) == 0 &&
      text[size / sizeof(WCHAR) - 1] == 0) {
    // Taken only when the stored text carries its own terminator: a size of 10 bytes means text[4]
    // must be zero. Otherwise name stays as it was.
    name = text;
  }
  DWORD value = 0;
  // The previous query overwrote size with the length of the name, so it is reset to the 4 bytes
  // of value.
  size = sizeof value;
  if (RegQueryValueExW(key, u"~MHz", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD) {
    mhz = value;
  }
  RegCloseKey(key);
  GetSystemInfo(&m_si);
  count = m_si.dwNumberOfProcessors;
  typeText = ProcessorTypeText(m_si.dwProcessorType);
}
