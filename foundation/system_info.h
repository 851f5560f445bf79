// The machine in words for the analytics and telemetry: the name of the
// running operating system and the processor's name, clock, count and type.
#pragma once

#include <vector>

#include "platform/base/sysinfo.h"
#include "platform/mfc/cstring.h"

class CSystemInfo {
 public:
  CSystemInfo();
  virtual ~CSystemInfo() = default;

  // The running system's name ("Debian GNU/Linux 12 (bookworm)", from
  // os-release); `servicePack` is emptied. m_osvi and m_si get the platform
  // layer's version and processor records.
  void GetOSDisplayName(CString& name, CString& servicePack);
  // Nothing is filled when the processor's registry key cannot be opened;
  // a missing "~MHz" leaves `mhz` as it was.
  void GetCPUDescription(CString& name, CString& typeText, DWORD& count, DWORD& mhz);

  static CString ProcessorTypeText(DWORD processorType);

  std::vector<CString> m_listTexts;
  std::vector<CString> m_listSecond;
  std::vector<CString> m_listThird;
  OSVERSIONINFOEXW m_osvi;
  SYSTEM_INFO m_si;
};
