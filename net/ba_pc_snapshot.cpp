/*
 * Gathers machine facts and user settings into one nested JSON map for the begin message of a
 * telemetry session. CollectPCSnapshot combines the start-up texts, the platform record, system
 * calls and the program's ini files, using small helpers that each read one source and give empty
 * text or a default when it fails. Nothing is cached, so a new session reports the values of that
 * moment. The user settings and the platform record must be registered as services beforehand,
 * because their pointers are used directly.
 */
#include "net/ba_pc_snapshot.h"

#include <vector>

#include "foundation/singleton_manager.h"
#include "foundation/system_info.h"
#include "foundation/user_setting.h"
#include "foundation/vrf_record.h"
#include "net/ba_session_texts.h"
#include "net/program_file.h"
#include "platform/base/ini.h"
#include "platform/base/registry.h"
#include "platform/base/sysinfo.h"
#include "platform/base/wstring.h"
#include "platform/gdi/gdi.h"
#include "platform/net/iphlpapi.h"
#include "platform/user/screens.h"

namespace {

constexpr double kBytesPerGigabyte = 1024.0 * 1024.0 * 1024.0;

// The fallback comes back when the file, section or key is missing. The buffer holds 2047
// characters and the terminator; a longer value is cut there.
CString IniText(const CString& file, const char16_t* section, const char16_t* key,
                const char16_t* fallback) {
  std::vector<WCHAR> buffer(2048);
  GetPrivateProfileStringW(section, key, fallback, buffer.data(),
                           static_cast<DWORD>(buffer.size()), file.GetString());
  return CString(buffer.data());
}

// The fallback is text because it takes the same route through _wtoi as a stored value. Text that
// does not start with a number gives 0.
int IniNumber(const CString& file, const char16_t* section, const char16_t* key,
              const char16_t* fallback) {
  return _wtoi(IniText(file, section, key, fallback).GetString());
}

int FontMode(int mode) { return mode == 1 || mode == 2 ? mode : 0; }

// Any failure gives empty text. An adapter with several addresses contributes the first one in its
// list.
CString LastAdapterAddress() {
  ULONG size = 0;
  // The first call has no buffer and exists to learn the size, so the overflow error is the
  // expected answer; anything else means there is no list to read.
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return CString();
  std::vector<unsigned char> buffer(size);
  auto* list = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
  if (GetAdaptersInfo(list, &size) != ERROR_SUCCESS) return CString();
  const IP_ADAPTER_INFO* last = list;
  while (last->Next != nullptr) last = last->Next;
  // One byte longer than the source array and zero-filled, so the text is terminated even if the
  // array is full.
  char text[sizeof last->IpAddressList.IpAddress.String + 1] = {};
  for (std::size_t i = 0; i < sizeof last->IpAddressList.IpAddress.String; ++i)
    text[i] = last->IpAddressList.IpAddress.String[i];
  return CString(text);
}

CString DefaultBrowser() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER,
                    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.html\\"
                    u"UserChoice",
                    0, KEY_READ, &key) != ERROR_SUCCESS)
    return CString();
  WCHAR progId[260] = {};
  DWORD type = 0;
  // One character is held back from the size, so the zero-filled buffer stays terminated even when
  // the registry value was stored without a terminator. A longer value makes the query fail and
  // gives empty text.
  DWORD size = sizeof progId - sizeof(WCHAR);
  const bool read = RegQueryValueExW(key, u"ProgId", nullptr, &type,
                                     reinterpret_cast<LPBYTE>(progId), &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
  RegCloseKey(key);
  return read ? BrowserFromProgId(progId) : CString();
}

CString Gigabytes(DWORDLONG bytes) {
  CString text;
  // 17179869184 bytes divided by 1024 * 1024 * 1024 gives "16.00 GB".
  text.Format(u"%.2f GB", static_cast<double>(bytes) / kBytesPerGigabyte);
  return text;
}

JsonValueMap Settings() {
  const std::shared_ptr<CUserSetting> user = GetService<CUserSetting>();
  JsonValueMap settings;
  // This entry, displayMode and TASelfFavorite are fixed zeros with no stored setting behind them.
  settings[u"menuMode"] = 0;
  settings[u"fontMode"] = FontMode(user->m_nFontMode);
  settings[u"fontMode_Trade"] = FontMode(user->m_nFontModeTrade);
  settings[u"displayMode"] = 0;
  settings[u"LargeNoteA"] = user->m_nLargeNoteA;
  settings[u"LargeNoteB"] = user->m_nLargeNoteB;
  settings[u"LargeNoteC"] = user->m_nLargeNoteC;
  settings[u"LargeNoteD"] = user->m_nLargeNoteD;
  settings[u"Best5IODiff"] = user->m_nBest5IODiff;
  settings[u"Best5VolDiff"] = user->m_nBest5VolDiff;
  // The stored count is sent less one: 3 becomes 2, and a missing key becomes -1.
  settings[u"TAAppendCount"] =
      IniNumber(net::ProgramFile(u"USER\\CHART\\CH_SET.ini"), u"基本參數", u"分析圖數", u"0") - 1;
  settings[u"TAEven"] = IniNumber(net::ProgramFile(u"USER\\CHART\\CH_PARAM_SETTING.Ini"), u"EVENT",
                                  u"show_event", u"1");
  settings[u"TASelfFavorite"] = 0;
  settings[u"OrderTrigger"] =
      IniNumber(net::ProgramFile(u"USER\\SET\\OrderSetup.ini"), u"STOCK", u"CLICK", u"1");
  // The user settings do not name their three sound-alert switches yet.
  settings[u"SoundAlert"] = 0;
  return settings;
}

}  // namespace

CString ScreenResolutionText(int width, int height, int dpiX, int dpiY) {
  // The multiplication comes before the division to keep precision: 120 DPI gives 25 * 24 / 24 =
  // 25, so 125%, and 100 DPI gives 100 / 24 = 4, so 104%. 72 DPI would give 75 and is raised to
  // 100 below.
  int scale = 100 + 25 * ((dpiX + dpiY) / 2 - 96) / 24;
  if (scale < 100) scale = 100;
  CString text;
  text.Format(u"%d * %d (%d%%)", width, height, scale);
  return text;
}

CString BrowserFromProgId(const CString& progId) {
  if (progId == u"htmlfile") return u"Internet Explorer";
  // A substring test, because real ProgIds carry more than the name: "ChromeHTML" gives "Chrome".
  for (const char16_t* name : {u"Chrome", u"MSEdge", u"Firefox", u"Opera"})
    if (progId.Find(name) >= 0) return name;
  return progId;
}

JsonValueMap CollectPCSnapshot(int time) {
  const BAStartupTexts texts = GetBAStartupTexts();
  const std::shared_ptr<VRF::_VRF> record = GetService<VRF::_VRF>();

  CSystemInfo system;
  // Of these outputs only cpu is sent; the others are there because the calls require them.
  CString osName, servicePack, cpu, cpuType;
  DWORD cpuCount = 0, cpuMhz = 0;
  system.GetOSDisplayName(osName, servicePack);
  system.GetCPUDescription(cpu, cpuType, cpuCount, cpuMhz);
  CString osVersion;
  osVersion.Format(u"%d.%d.%d", static_cast<int>(system.m_osvi.dwMajorVersion),
                   static_cast<int>(system.m_osvi.dwMinorVersion),
                   static_cast<int>(system.m_osvi.dwBuildNumber));

  // 96 DPI is the 100% scale, so without a screen device context the resolution text reports 100%.
  int dpiX = 96, dpiY = 96;
  if (HDC screen = GetDC(nullptr)) {
    dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  MEMORYSTATUSEX memory{};
  // The size must be filled in before the call, which fails without it.
  memory.dwLength = sizeof memory;
  GlobalMemoryStatusEx(&memory);

  JsonValueMap metrics;
  metrics[u"_hid"] = record->hardwareId;
  metrics[u"_os_ver"] = texts.windowsVersionName;
  metrics[u"_os_verinfo"] = osVersion;
  // These two metrics describe the primary monitor, also when several are attached.
  metrics[u"_res"] = ScreenResolutionText(GetSystemMetrics(SM_CXSCREEN),
                                          GetSystemMetrics(SM_CYSCREEN), dpiX, dpiY);
  metrics[u"_dpi"] =
      IniText(net::ProgramFile(u"USER\\SET\\USER_SET.Ini"), u"SYS", u"DPI_AWARE", u"");
  metrics[u"_browser"] = DefaultBrowser();
  metrics[u"_cpu"] = cpu;
  metrics[u"_memory_total"] = Gigabytes(memory.ullTotalPhys);
  metrics[u"_memory_available"] = Gigabytes(memory.ullAvailPhys);
  metrics[u"_ap_ver_TQ"] = texts.programVersion;
  metrics[u"_ap_ver_RIDuzaz"] = texts.quoteModuleVersion;
  metrics[u"_ap_ver_Koplex"] = texts.tradeModuleVersion;
  metrics[u"_ap_monitors"] = GetSystemMetrics(SM_CMONITORS);
  metrics[u"settings"] = Settings();

  JsonValueMap snapshot;
  snapshot[u"time"] = time;
  snapshot[u"metrics"] = metrics;
  snapshot[u"ip"] = LastAdapterAddress();
  snapshot[u"pckey"] = texts.machineKey;
  return snapshot;
}
