/*
 * Checks the Win32-style queries for version, processor, memory, computer name and language
 * against what the system itself reports through uname, sysconf and gethostname. Where exact
 * numbers are needed, a fixture points the platform layer at a temporary root holding made-up proc
 * files, so the expected values follow from the text written there. The other recurring subject is
 * how callers pass sizes: wrong lengths, short buffers and null pointers must fail with a
 * particular last error. The root, the language override and the environment variable are
 * process-wide, so tests that change them also put them back.
 */
#include "platform/base/sysinfo.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <bitset>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/base/utf.h"

namespace fs = std::filesystem;

namespace {

// The caller's size field tells which of the two structures it passed, so just those two exact
// sizes are accepted; one byte less or four more is refused.
TEST(SysInfo, VersionIsTheKernelsAndSizesAreChecked) {
  struct Case {
    DWORD size;
    BOOL ok;
  };
  const Case cases[] = {
      {sizeof(OSVERSIONINFOW), TRUE},
      {sizeof(OSVERSIONINFOEXW), TRUE},
      {0, FALSE},
      {sizeof(OSVERSIONINFOW) - 1, FALSE},
      {sizeof(OSVERSIONINFOEXW) + 4, FALSE},
  };
  struct utsname names {};
  ASSERT_EQ(uname(&names), 0);
  unsigned major = 0, minor = 0;
  // Takes the first two numbers of the kernel release, so a release of 6.8.0-generic expects major
  // 6 and minor 8.
  ASSERT_EQ(std::sscanf(names.release, "%u.%u", &major, &minor), 2);
  for (const auto& c : cases) {
    // The larger structure backs every row, so there is room whichever size the row claims.
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = c.size;
    // A leftover character shows that a successful call really empties the service pack string.
    info.szCSDVersion[0] = u'x';
    SetLastError(0);
    EXPECT_EQ(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)), c.ok) << c.size;
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
      EXPECT_EQ(info.dwMajorVersion, 0u);
      continue;
    }
    EXPECT_EQ(info.dwMajorVersion, major);
    EXPECT_EQ(info.dwMinorVersion, minor);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.szCSDVersion[0], 0);
    // These fields lie beyond the smaller structure, so they are checked only when the larger size
    // was given.
    if (c.size == sizeof(OSVERSIONINFOEXW)) {
      EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);
      EXPECT_EQ(info.wServicePackMajor, 0);
    }
  }
  EXPECT_FALSE(GetVersionExW(nullptr));
}

TEST(SysInfo, SystemInfoDescribesThisMachine) {
  SYSTEM_INFO si{};
  GetNativeSystemInfo(&si);
#if defined(__x86_64__)
  EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  EXPECT_EQ(si.dwProcessorType, static_cast<DWORD>(PROCESSOR_AMD_X8664));
#endif
  EXPECT_EQ(si.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(si.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
  // One bit is expected per online processor, up to the 64 the mask can hold: 8 processors give 8
  // bits, 80 give 64.
  EXPECT_EQ(std::bitset<64>(si.dwActiveProcessorMask).count(),
            std::min<size_t>(si.dwNumberOfProcessors, 64));
  EXPECT_LT(si.lpMinimumApplicationAddress, si.lpMaximumApplicationAddress);
  SYSTEM_INFO plain{};
  GetSystemInfo(&plain);
  EXPECT_EQ(plain.dwNumberOfProcessors, si.dwNumberOfProcessors);
  GetSystemInfo(nullptr);  // no crash

  // Starts as TRUE so that the FALSE below must have been written by the call. The handle value -1
  // is the Win32 pseudo-handle for the current process.
  BOOL wow = TRUE;
  EXPECT_TRUE(IsWow64Process(reinterpret_cast<HANDLE>(-1), &wow));
  EXPECT_FALSE(wow);
  SetLastError(0);
  EXPECT_FALSE(IsWow64Process(reinterpret_cast<HANDLE>(-1), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Gives each test its own directory to stand in for the system root. Files must be written before
// the query that reads them.
class FakeRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "sysinfo_test_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern holds the real path only after
    // this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "proc");
    platform::SetSystemRootForTests(root_.string());
  }
  void TearDown() override {
    platform::SetSystemRootForTests("");
    // The error_code overload keeps a failed clean-up from throwing out of the tear-down.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and the
  // next query sees the whole text. Only the proc directory exists beforehand.
  void Write(const char* rel, const std::string& text) { std::ofstream(root_ / rel) << text; }
  fs::path root_;
};

TEST_F(FakeRoot, ProcessorLevelAndRevisionFromCpuinfo) {
  Write("proc/cpuinfo", "cpu family\t: 6\nmodel\t\t: 158\nstepping\t: 13\n");
  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  EXPECT_EQ(si.wProcessorLevel, 6);
  // The model goes in the high byte and the stepping in the low one: 158 * 256 + 13 = 40461, or
  // 0x9E0D.
  EXPECT_EQ(si.wProcessorRevision, (158 << 8) | 13);
}

TEST_F(FakeRoot, MemoryStatusFromMeminfo) {
  Write("proc/meminfo",
        "MemTotal:        4000 kB\n"
        "MemFree:          500 kB\n"
        "MemAvailable:    1000 kB\n"
        "SwapTotal:       2000 kB\n"
        "SwapFree:        1500 kB\n");
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  EXPECT_EQ(status.ullTotalPhys, 4000u * 1024);
  // Available memory comes from MemAvailable, not MemFree. The load is the share in use, (4000 -
  // 1000) / 4000 = 75 percent; with MemFree it would be above 87.
  EXPECT_EQ(status.ullAvailPhys, 1000u * 1024);
  EXPECT_EQ(status.dwMemoryLoad, 75u);
  // The page file figures add memory and swap: 4000 + 2000 in total and 1000 + 1500 available, in
  // kB.
  EXPECT_EQ(status.ullTotalPageFile, 6000u * 1024);
  EXPECT_EQ(status.ullAvailPageFile, 2500u * 1024);
  EXPECT_GT(status.ullTotalVirtual, 0u);
  EXPECT_LE(status.ullAvailVirtual, status.ullTotalVirtual);

  // An unreadable source is a failure, not zeros.
  fs::remove(root_ / "proc/meminfo");
  EXPECT_FALSE(GlobalMemoryStatusEx(&status));
}

TEST(SysInfo, MemoryStatusNeedsItsLength) {
  const DWORD lengths[] = {0, sizeof(MEMORYSTATUSEX) - 8, sizeof(MEMORYSTATUSEX) + 8};
  for (DWORD length : lengths) {
    MEMORYSTATUSEX status{};
    status.dwLength = length;
    SetLastError(0);
    EXPECT_FALSE(GlobalMemoryStatusEx(&status)) << length;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_FALSE(GlobalMemoryStatusEx(nullptr));
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  // These are the real machine's figures, so only relations that hold on any machine are checked.
  EXPECT_GT(status.ullTotalPhys, 0u);
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
}

TEST(SysInfo, ComputerNameBufferRules) {
  char host[256] = {};
  // The zeroed array and the length one short of its size leave a terminating NUL even for a name
  // that fills the rest.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::string expected(host);
  // The domain part goes first, then the rest is cut to the Win32 limit and put in upper case. A
  // host without a dot is kept whole, since find then returns npos.
  expected = expected.substr(0, expected.find('.')).substr(0, MAX_COMPUTERNAME_LENGTH);
  for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const DWORD len = static_cast<DWORD>(expected.size());

  struct Case {
    DWORD given;
    BOOL ok;
    DWORD sizeAfter;
  };
  // On failure the size includes the NUL, on success it does not. For a name of 4 characters,
  // sizes 0 and 4 fail and report 5, while 5 succeeds and reports 4.
  const Case cases[] = {
      {0, FALSE, len + 1},
      {len, FALSE, len + 1},  // no room for the NUL
      {len + 1, TRUE, len},
      {32, TRUE, len},
  };
  for (const auto& c : cases) {
    WCHAR buf[40];
    // The filler shows that a failed call leaves the buffer untouched.
    std::fill(std::begin(buf), std::end(buf), u'#');
    DWORD size = c.given;
    SetLastError(0);
    EXPECT_EQ(GetComputerNameW(c.given ? buf : nullptr, &size), c.ok) << c.given;
    EXPECT_EQ(size, c.sizeAfter) << c.given;
    if (c.ok) {
      EXPECT_EQ(platform::Utf16ToUtf8(std::u16string(buf, size)), expected);
      EXPECT_EQ(buf[size], 0);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
      EXPECT_EQ(buf[0], u'#');
    }
  }
  WCHAR buf[40];
  SetLastError(0);
  EXPECT_FALSE(GetComputerNameW(buf, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A null buffer is a plain size query only with size 0; together with a nonzero size it is an
  // invalid parameter.
  DWORD size = 10;
  EXPECT_FALSE(GetComputerNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SysInfo, LanguageIsConfigurable) {
  unsetenv("PLATFORM_LANGID");
  // Zero clears any forced language, so that the environment variable or the default of 1028
  // decides.
  platform::SetLanguageIdForTests(0);
  EXPECT_EQ(GetSystemDefaultLangID(), 1028);
  EXPECT_EQ(GetUserDefaultUILanguage(), 1028);
  // The variable takes effect without any reset, so it is looked up again after a change. Text
  // that is no number falls back to the default.
  setenv("PLATFORM_LANGID", "0x0409", 1);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  setenv("PLATFORM_LANGID", "not a number", 1);
  EXPECT_EQ(GetUserDefaultLangID(), 1028);
  platform::SetLanguageIdForTests(2052);
  EXPECT_EQ(GetSystemDefaultLangID(), 2052);
  EXPECT_EQ(GetUserDefaultLCID(), 2052u);
  platform::SetLanguageIdForTests(0);
  unsetenv("PLATFORM_LANGID");
}

}  // namespace
