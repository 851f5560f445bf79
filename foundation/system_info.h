// The machine in words for the analytics and telemetry: the product name of
// the operating system (as the platform layer's version query reports it)
// and the processor's name, clock, count and type.
#pragma once

#include <vector>

#include "platform/base/sysinfo.h"
#include "platform/mfc/cstring.h"

class CSystemInfo {
 public:
  CSystemInfo();
  virtual ~CSystemInfo() = default;

  // The product name; `servicePack` gets "Service Pack %d" when the
  // extended version record is available.
  void GetOSDisplayName(CString& name, CString& servicePack);
  // Nothing is filled when the processor's registry key cannot be opened;
  // a missing "~MHz" leaves `mhz` as it was.
  void GetCPUDescription(CString& name, CString& typeText, DWORD& count, DWORD& mhz);

  // The naming rules alone, for a given version record.
  static CString ProductName(const OSVERSIONINFOEXW& version, bool extended, WORD architecture,
                             bool serverR2);
  static CString ProcessorTypeText(DWORD processorType);

  std::vector<CString> m_listTexts;
  std::vector<CString> m_listSecond;
  std::vector<CString> m_listThird;
  OSVERSIONINFOEXW m_osvi;
  SYSTEM_INFO m_si;
};
