#include "foundation/system_info.h"

#include <cstring>

#include "platform/base/registry.h"

namespace {

// Suite bits of the extended version record.
constexpr WORD kSuiteEnterprise = 0x0002;
constexpr WORD kSuiteDatacenter = 0x0080;
constexpr WORD kSuitePersonal = 0x0200;
constexpr WORD kSuiteBlade = 0x0400;
constexpr BYTE kWorkstation = 1;

CString NtName(const OSVERSIONINFOEXW& v, bool workstation, WORD arch, bool serverR2) {
  const DWORD major = v.dwMajorVersion, minor = v.dwMinorVersion;
  if (major == 10) {
    if (!workstation) return u"Windows Server 2016 ";
    return v.dwBuildNumber >= 22000 ? u"Windows 11 " : u"Windows 10 ";
  }
  if (major > 10) return workstation ? u"Windows 11 " : u"Windows Server 2016 ";
  if (major == 6) {
    switch (minor) {
      case 3: return workstation ? u"Windows 8.1 " : u"Windows Server 2012 R2 ";
      case 2: return workstation ? u"Windows 8 " : u"Windows Server 2012 ";
      case 1: return workstation ? u"Windows 7 " : u"Windows Server 2008 R2 ";
      case 0: return workstation ? u"Windows Vista " : u"Windows Server \"Longhorn\" ";
      default: return workstation ? u"Windows 8.1 " : u"Windows Server 2012 R2 ";
    }
  }
  if (major == 5 && minor == 2) {
    if (workstation && arch == PROCESSOR_ARCHITECTURE_AMD64)
      return u"Microsoft Windows XP Professional x64 Edition ";
    return serverR2 ? u"Microsoft Windows Server 2003 \"R2\" " : u"Microsoft Windows Server 2003, ";
  }
  if (major == 5 && minor == 1) return u"Microsoft Windows XP ";
  if (major == 5 && minor == 0) return u"Microsoft Windows 2000 ";
  if (major <= 4) return u"Microsoft Windows NT ";
  return CString();
}

CString Edition(const OSVERSIONINFOEXW& v, bool workstation, WORD arch) {
  const WORD suite = v.wSuiteMask;
  if (workstation) {
    if (arch == PROCESSOR_ARCHITECTURE_AMD64) return CString();
    if (v.dwMajorVersion == 4) return u"Workstation 4.0";
    return (suite & kSuitePersonal) ? u"Home Edition" : u"Professional";
  }
  if (v.dwMajorVersion == 5 && v.dwMinorVersion == 2) {
    if (arch == PROCESSOR_ARCHITECTURE_IA64) {
      return (suite & kSuiteDatacenter) ? u"Datacenter Edition for Itanium-based Systems"
                                        : u"Enterprise Edition for Itanium-based Systems";
    }
    if (arch == PROCESSOR_ARCHITECTURE_AMD64) {
      if (suite & kSuiteDatacenter) return u"Datacenter x64 Edition ";
      if (suite & kSuiteEnterprise) return u"Enterprise x64 Edition ";
      return u"Standard x64 Edition ";
    }
    if (suite & kSuiteDatacenter) return u"Datacenter Edition ";
    if (suite & kSuiteEnterprise) return u"Enterprise Edition ";
    if (suite & kSuiteBlade) return u"Web Edition ";
    return u"Standard Edition ";
  }
  if (v.dwMajorVersion == 5 && v.dwMinorVersion == 0) {
    if (suite & kSuiteDatacenter) return u"Datacenter Server ";
    if (suite & kSuiteEnterprise) return u"Advanced Server ";
    return u"Server ";
  }
  if (v.dwMajorVersion == 4) {
    return (suite & kSuiteEnterprise) ? u"Server 4.0, Enterprise Edition " : u"Server 4.0 ";
  }
  return CString();
}

}  // namespace

CSystemInfo::CSystemInfo() {
  std::memset(&m_osvi, 0, sizeof m_osvi);
  std::memset(&m_si, 0, sizeof m_si);
}

CString CSystemInfo::ProductName(const OSVERSIONINFOEXW& v, bool extended, WORD arch,
                                 bool serverR2) {
  switch (v.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      return u"Microsoft Win32s\n";
    case VER_PLATFORM_WIN32_WINDOWS: {
      const WCHAR sp = v.szCSDVersion[0] ? v.szCSDVersion[1] : WCHAR(0);
      if (v.dwMajorVersion == 4 && v.dwMinorVersion == 0) {
        CString name(u"Microsoft Windows 95 ");
        if (sp == u'C' || sp == u'B') name += u"OSR2 ";
        return name;
      }
      if (v.dwMajorVersion == 4 && v.dwMinorVersion == 10) {
        CString name(u"Microsoft Windows 98 ");
        if (sp == u'A' || sp == u'B') name += u"SE ";
        return name;
      }
      if (v.dwMajorVersion == 4 && v.dwMinorVersion == 90)
        return u"Microsoft Windows Millennium Edition\n";
      return CString();
    }
    case VER_PLATFORM_WIN32_NT: {
      const bool workstation = v.wProductType == kWorkstation;
      CString name = NtName(v, workstation, arch, serverR2);
      if (extended) name += Edition(v, workstation, arch);
      return name;
    }
    default:
      return CString();
  }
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
  std::memset(&m_osvi, 0, sizeof m_osvi);
  m_osvi.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
  bool extended = GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&m_osvi)) != FALSE;
  if (!extended) {
    std::memset(&m_osvi, 0, sizeof m_osvi);
    m_osvi.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&m_osvi))) return;
    // The short record carries no product type: a desktop client counts
    // as a workstation.
    m_osvi.wProductType = kWorkstation;
  }
  GetNativeSystemInfo(&m_si);
  // No R2 server metric exists here; that name only matters for 5.2 servers.
  name = ProductName(m_osvi, extended, m_si.wProcessorArchitecture, false);
  if (extended) servicePack.Format(u"Service Pack %d", m_osvi.wServicePackMajor);
}

void CSystemInfo::GetCPUDescription(CString& name, CString& typeText, DWORD& count, DWORD& mhz) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                    KEY_READ, &key) != ERROR_SUCCESS) {
    return;
  }
  WCHAR text[51] = {};
  DWORD type = 0;
  DWORD size = 100;
  if (RegQueryValueExW(key, u"ProcessorNameString", nullptr, &type,
                       reinterpret_cast<LPBYTE>(text), &size) == ERROR_SUCCESS &&
      type == REG_SZ && size >= sizeof(WCHAR) && size % sizeof(WCHAR) == 0 &&
      text[size / sizeof(WCHAR) - 1] == 0) {
    name = text;
  }
  DWORD value = 0;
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
