// The platform server record, the default user settings and the system
// information strings.
#include <gtest/gtest.h>

#include "foundation/app_log.h"
#include "foundation/system_info.h"
#include "foundation/user_setting.h"
#include "foundation/vrf_record.h"
#include "platform/base/ini.h"
#include "tests/foundation/support/test_folder.h"

namespace {

TEST(UserSetting, Defaults) {
  CUserSetting s;
  EXPECT_EQ(s.GetDefaultFontName(), CString(u"微軟正黑體"));
  EXPECT_TRUE(s.m_strUserSetFile.IsEmpty());
  EXPECT_EQ(s.m_nValue1, 2);
  EXPECT_EQ(s.m_nFontMode, 0);
  const std::vector<int> sizes[8] = {
      {22, 1}, {26, 13, 900, 0, 28, 18}, {24, 28, 18}, {22, 28, 18, 16, 18, 14, 16, 18, 14},
      {24, 28, 18}, {24, 28, 18}, {22, 26, 18}, {22, 26, 18}};
  for (int g = 0; g < 8; ++g) {
    EXPECT_EQ(s.m_fontGroups[g].face, CString(u"微軟正黑體")) << g;
    EXPECT_EQ(s.m_fontGroups[g].sizes, sizes[g]) << g;
  }
  EXPECT_EQ(s.m_vecSteps, (std::vector<std::uint32_t>{1, 2, 3, 5, 10, 15, 20, 30, 50, 100}));
  EXPECT_EQ(s.m_nFlagsA[3], -1);
}

TEST(UserSetting, WriteIniIntToAFreshUserFolder) {
  testsupport::TempProgramFolder folder;
  const std::u16string base = folder.WindowsPath();
  ASSERT_EQ(Log_init(base.c_str(), (base + u"\\Log").c_str()), 1);
  folder.WriteFile("USER/SET/.keep", "");
  CUserSetting s;
  EXPECT_FALSE(s.WriteIniInt(u"SYS", u"SETTING_SELF_PLATFORM", 1));  // no path yet
  s.m_strUserSetFile = CString((base + u"\\USER\\SET\\USER_SET.Ini").c_str());
  EXPECT_TRUE(s.WriteIniInt(u"SYS", u"SETTING_SELF_PLATFORM", 1));
  EXPECT_TRUE(s.WriteIniInt(u"SYS", u"DPI_AWARE_LEVEL", -2));
  EXPECT_EQ(GetPrivateProfileIntW(u"SYS", u"SETTING_SELF_PLATFORM", 0, s.m_strUserSetFile), 1u);
  WCHAR text[32] = {};
  GetPrivateProfileStringW(u"SYS", u"DPI_AWARE_LEVEL", u"", text, 32, s.m_strUserSetFile);
  EXPECT_EQ(CString(text), CString(u"-2"));

  // A folder that does not exist: the write fails and an M line says so.
  s.m_strUserSetFile = CString((base + u"\\NOPE\\SET\\USER_SET.Ini").c_str());
  EXPECT_FALSE(s.WriteIniInt(u"SYS", u"X", 1));
  Log_shutdown();
  std::string all;
  for (const std::string& name : folder.List("Log"))
    all += testsupport::ReadUtf16File(folder.LinuxPath() + "/Log/" + name);
  EXPECT_NE(all.find("= M = Write [SYS] [X] to "), std::string::npos);
  EXPECT_NE(all.find("USER_SET.Ini failed"), std::string::npos);
}

TEST(VrfRecord, EmptyAtCreation) {
  VRF::_VRF vrf;
  EXPECT_TRUE(vrf.appVersion.IsEmpty());
  EXPECT_TRUE(vrf.platformId.IsEmpty());
  EXPECT_EQ(vrf.updateEnforced, 0);
  EXPECT_EQ(vrf.platformHostInUse, 0);
  EXPECT_EQ(vrf.announcements.GetSize(), 0);
  EXPECT_EQ(vrf.platformHosts.GetSize(), 0);
  EXPECT_TRUE(vrf.dataServiceHosts.empty());
  EXPECT_TRUE(vrf.authorities.empty());
  VRF::_ip_port host;
  EXPECT_EQ(host.port, 0);
}

OSVERSIONINFOEXW Version(DWORD major, DWORD minor, DWORD build, BYTE productType, WORD suite = 0,
                         DWORD platform = VER_PLATFORM_WIN32_NT) {
  OSVERSIONINFOEXW v{};
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  v.dwBuildNumber = build;
  v.dwPlatformId = platform;
  v.wProductType = productType;
  v.wSuiteMask = suite;
  return v;
}

TEST(SystemInfo, ProductNames) {
  constexpr WORD x86 = PROCESSOR_ARCHITECTURE_INTEL, x64 = PROCESSOR_ARCHITECTURE_AMD64;
  const struct {
    OSVERSIONINFOEXW v;
    WORD arch;
    const char16_t* name;
  } cases[] = {
      {Version(10, 0, 22000, 1), x64, u"Windows 11 "},
      {Version(10, 0, 21999, 1), x64, u"Windows 10 "},
      {Version(10, 0, 22631, 3), x64, u"Windows Server 2016 "},
      {Version(10, 0, 17763, 3), x64, u"Windows Server 2016 "},
      {Version(6, 3, 9600, 1), x86, u"Windows 8.1 Professional"},
      {Version(6, 1, 7601, 1, 0x0200), x86, u"Windows 7 Home Edition"},
      {Version(6, 1, 7601, 3), x64, u"Windows Server 2008 R2 "},
      {Version(6, 0, 6000, 3), x64, u"Windows Server \"Longhorn\" "},
      {Version(5, 2, 3790, 1), x64, u"Microsoft Windows XP Professional x64 Edition "},
      {Version(5, 2, 3790, 3, 0x0080), x64, u"Microsoft Windows Server 2003, Datacenter x64 Edition "},
      {Version(5, 2, 3790, 3, 0x0400), x86, u"Microsoft Windows Server 2003, Web Edition "},
      {Version(5, 1, 2600, 1), x86, u"Microsoft Windows XP Professional"},
      {Version(5, 0, 2195, 3, 0x0002), x86, u"Microsoft Windows 2000 Advanced Server "},
      {Version(4, 0, 1381, 1), x86, u"Microsoft Windows NT Workstation 4.0"},
      {Version(4, 10, 0, 0, 0, VER_PLATFORM_WIN32_WINDOWS), x86, u"Microsoft Windows 98 "},
      {Version(0, 0, 0, 0, 0, VER_PLATFORM_WIN32s), x86, u"Microsoft Win32s\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CSystemInfo::ProductName(c.v, true, c.arch, false), CString(c.name))
        << c.v.dwMajorVersion << "." << c.v.dwMinorVersion << " build " << c.v.dwBuildNumber;
  }
  // Without the extended record no edition is appended.
  EXPECT_EQ(CSystemInfo::ProductName(Version(6, 1, 7601, 1), false, x86, false),
            CString(u"Windows 7 "));
  EXPECT_EQ(CSystemInfo::ProcessorTypeText(8664), CString(u"AMD X8664 Processor"));
  EXPECT_EQ(CSystemInfo::ProcessorTypeText(1), CString(u"未知"));
}

TEST(SystemInfo, StringsFromThePlatformLayer) {
  CSystemInfo info;
  CString name, servicePack;
  info.GetOSDisplayName(name, servicePack);
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));
  SYSTEM_INFO si{};
  GetNativeSystemInfo(&si);
  EXPECT_EQ(name, CSystemInfo::ProductName(v, true, si.wProcessorArchitecture, false));
  EXPECT_EQ(servicePack, CString(u"Service Pack 0"));

  CString cpu, type;
  DWORD count = 0, mhz = 12345;
  info.GetCPUDescription(cpu, type, count, mhz);
  // The registry stand-in answers from /proc/cpuinfo; where it cannot, the
  // outputs stay untouched rather than invented.
  if (count != 0) {
    EXPECT_EQ(count, si.dwNumberOfProcessors);
    EXPECT_FALSE(type.IsEmpty());
  }
}

}  // namespace
