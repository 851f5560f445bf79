// The platform server record, the default user settings and the system
// information strings.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <memory>
#include <string>

#include "foundation/app_log.h"
#include "foundation/system_info.h"
#include "foundation/user_setting.h"
#include "foundation/vrf_record.h"
#include "platform/base/ini.h"
#include "platform/base/sysinfo.h"
#include "platform/base/utf.h"
#include "tests/foundation/support/test_folder.h"

namespace {

// Fixes the values of a new object to which no settings file has been given.
TEST(UserSetting, Defaults) {
  CUserSetting s;
  EXPECT_EQ(s.GetDefaultFontName(), CString(u"微軟正黑體"));
  EXPECT_TRUE(s.m_strUserSetFile.IsEmpty());
  EXPECT_EQ(s.m_nValue1, 2);
  EXPECT_EQ(s.m_nFontMode, 0);
  // The lists differ in length, from two entries in group 0 to nine in group 3. Comparing vectors
  // checks the length as well, so an entry added to or dropped from a group fails here.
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

// Follows one setter through three states of its target: no path, a folder without the file, and a
// folder that does not exist. The log runs inside the same folder so that the last failure can be
// read back.
TEST(UserSetting, WriteIniIntToAFreshUserFolder) {
  testsupport::TempProgramFolder folder;
  const std::u16string base = folder.WindowsPath();
  ASSERT_EQ(Log_init(base.c_str(), (base + u"\\Log").c_str()), 1);
  // The placeholder creates USER/SET but not the ini file, so the first successful write has to
  // create the file itself.
  folder.WriteFile("USER/SET/.keep", "");
  CUserSetting s;
  EXPECT_FALSE(s.WriteIniInt(u"SYS", u"SETTING_SELF_PLATFORM", 1));  // no path yet
  s.m_strUserSetFile = CString((base + u"\\USER\\SET\\USER_SET.Ini").c_str());
  EXPECT_TRUE(s.WriteIniInt(u"SYS", u"SETTING_SELF_PLATFORM", 1));
  EXPECT_TRUE(s.WriteIniInt(u"SYS", u"DPI_AWARE_LEVEL", -2));
  EXPECT_EQ(GetPrivateProfileIntW(u"SYS", u"SETTING_SELF_PLATFORM", 0, s.m_strUserSetFile), 1u);
  WCHAR text[32] = {};
  // Read back as text because GetPrivateProfileIntW returns an unsigned value, which would show -2
  // as 4294967294.
  GetPrivateProfileStringW(u"SYS", u"DPI_AWARE_LEVEL", u"", text, 32, s.m_strUserSetFile);
  EXPECT_EQ(CString(text), CString(u"-2"));

  // A folder that does not exist: the write fails and an M line says so.
  s.m_strUserSetFile = CString((base + u"\\NOPE\\SET\\USER_SET.Ini").c_str());
  EXPECT_FALSE(s.WriteIniInt(u"SYS", u"X", 1));
  // Shut down before reading, so that the failure line is in the files by then.
  Log_shutdown();
  std::string all;
  for (const std::string& name : folder.List("Log"))
    all += testsupport::ReadUtf16File(folder.LinuxPath() + "/Log/" + name);
  // The message is checked in two pieces because the path between them contains the temporary
  // folder, which differs from run to run.
  EXPECT_NE(all.find("= M = Write [SYS] [X] to "), std::string::npos);
  EXPECT_NE(all.find("USER_SET.Ini failed"), std::string::npos);
}

TEST(VrfRecord, EmptyAtCreation) {
  // Declared without braces, so the numbers are zero only if the type initializes them itself;
  // dropping such an initializer would leave them indeterminate. The same goes for the host below.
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

// A system root of the test's own, holding the given os-release files.
class OsRelease : public ::testing::Test {
 protected:
  // The system root is process-wide, so it is reset here; otherwise later tests would go on
  // looking in a folder that is gone.
  void TearDown() override { platform::SetSystemRootForTests(""); }
  // Null leaves that file out. Each call builds a new folder, so an os-release from the previous
  // row cannot answer for the next one.
  void Use(const char* etc, const char* usrLib) {
    root_.reset();
    root_ = std::make_unique<testsupport::TempProgramFolder>(false);
    if (etc) root_->WriteFile("etc/os-release", etc);
    if (usrLib) root_->WriteFile("usr/lib/os-release", usrLib);
    root_->WriteFile("proc/.keep", "");
    platform::SetSystemRootForTests(root_->LinuxPath());
  }
  // Destroyed with the fixture, after TearDown has run, so the folder outlives its use as system
  // root.
  std::unique_ptr<testsupport::TempProgramFolder> root_;
};

TEST_F(OsRelease, DisplayNameIsTheRunningSystem) {
  struct utsname names {};
  ASSERT_EQ(uname(&names), 0);
  const std::string kernel = std::string(names.sysname) + " " + names.release;
  // The rows give the order of choice: PRETTY_NAME, then NAME with VERSION or VERSION_ID, then the
  // kernel's name and release. An empty PRETTY_NAME counts as absent, and a NAME without a version
  // stands alone, as in "Void". The copy under usr/lib serves when etc has none. Inside double
  // quotes a backslash escape yields the bare character, and a CR after the closing quote is
  // dropped.
  const struct {
    const char* name;
    const char* etc;
    const char* usrLib;
    std::string expected;
  } rows[] = {
      {"pretty name", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       nullptr, "Debian GNU/Linux 12 (bookworm)"},
      {"name and version", "NAME=\"Fedora Linux\"\nVERSION=\"39 (Workstation Edition)\"\n",
       nullptr, "Fedora Linux 39 (Workstation Edition)"},
      {"name and version id", "NAME=Alpine\nVERSION_ID=3.19.1\n", nullptr, "Alpine 3.19.1"},
      {"single quotes", "PRETTY_NAME='Rocky Linux 9.3 (Blue Onyx)'\n", nullptr,
       "Rocky Linux 9.3 (Blue Onyx)"},
      {"double-quote escapes", "PRETTY_NAME=\"A \\\"b\\\" \\\\ c\"\r\n", nullptr, "A \"b\" \\ c"},
      {"vendor copy", nullptr, "PRETTY_NAME=\"Arch Linux\"\n", "Arch Linux"},
      {"empty pretty name", "PRETTY_NAME=\"\"\nNAME=Void\n", nullptr, "Void"},
      {"no os-release", nullptr, nullptr, kernel},
  };
  for (const auto& row : rows) {
    Use(row.etc, row.usrLib);
    CSystemInfo info;
    // Both start with text so that an output left alone shows up: the name must be overwritten and
    // the service pack cleared.
    CString name = u"previous", servicePack = u"previous";
    info.GetOSDisplayName(name, servicePack);
    EXPECT_EQ(name, CString(platform::Utf8ToUtf16(row.expected))) << row.name;
    EXPECT_EQ(name.Find(u"Windows"), -1) << row.name;
    EXPECT_TRUE(servicePack.IsEmpty()) << row.name;
  }
}

TEST(SystemInfo, VersionRecordKeepsTheKernelFigures) {
  CSystemInfo info;
  CString name, servicePack;
  info.GetOSDisplayName(name, servicePack);
  EXPECT_FALSE(name.IsEmpty());
  OSVERSIONINFOEXW v{};
  // GetVersionExW tells the long record from the short one by this size, so it has to be set
  // before the call.
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v)));
  EXPECT_EQ(info.m_osvi.dwMajorVersion, v.dwMajorVersion);
  EXPECT_EQ(info.m_osvi.dwMinorVersion, v.dwMinorVersion);
  EXPECT_EQ(info.m_osvi.dwBuildNumber, v.dwBuildNumber);
  SYSTEM_INFO si{};
  GetNativeSystemInfo(&si);
  EXPECT_EQ(info.m_si.wProcessorArchitecture, si.wProcessorArchitecture);
  // 8664 is the processor type Windows defines for x64; a type without a text of its own gives the
  // word for unknown.
  EXPECT_EQ(CSystemInfo::ProcessorTypeText(8664), CString(u"AMD X8664 Processor"));
  EXPECT_EQ(CSystemInfo::ProcessorTypeText(1), CString(u"未知"));

  CString cpu, type;
  // The count starts at 0 so that it shows below whether the call gave an answer.
  DWORD count = 0, mhz = 12345;
  info.GetCPUDescription(cpu, type, count, mhz);
  // The registry stand-in answers from /proc/cpuinfo; where it cannot, the
  // outputs stay untouched rather than invented.
  if (count != 0) {
    // Two independent sources have to agree here: the description's count and the system call's.
    EXPECT_EQ(count, si.dwNumberOfProcessors);
    EXPECT_FALSE(type.IsEmpty());
  }
}

}  // namespace
