// Texts of the running program that the telemetry session reports and that
// only the application's start-up knows: its version texts, those of the
// two plug-in modules, the Windows version name and the machine key. The
// application sets them once at start-up; until then they are empty.
#pragma once

#include "platform/mfc/cstring.h"

struct BAStartupTexts {
  CString versionCode;         // "vc": the program's version code
  CString versionName;         // "vn"
  CString programVersion;      // "_ap_ver_TQ"
  CString quoteModuleVersion;  // "_ap_ver_RIDuzaz"
  CString tradeModuleVersion;  // "_ap_ver_Koplex"
  CString windowsVersionName;  // "model" and "_os_ver"
  CString machineKey;          // "pckey"
};

void SetBAStartupTexts(const BAStartupTexts& texts);
BAStartupTexts GetBAStartupTexts();
