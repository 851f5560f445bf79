/*
 * Checks a read-only registry whose values come from Linux files: the processor name and speed
 * from proc/cpuinfo, the MachineGuid from etc/machine-id. The fixture points the platform layer at
 * a scratch root, so a test first writes the sources it wants and then opens, queries and closes
 * keys as a Windows program would. Sources that are missing or malformed must look like values
 * that do not exist. The last test covers the rules for buffers, handles and access rights.
 */
#include "platform/base/registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/sysinfo.h"

namespace fs = std::filesystem;

namespace {

// The only processor key offered: the one ending in "1" is expected to be missing, even when
// cpuinfo lists a second processor.
constexpr const char16_t* kCpu = u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
constexpr const char16_t* kCrypto = u"SOFTWARE\\Microsoft\\Cryptography";

// The Linux sources, written below a scratch root.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "registry_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "proc");
    fs::create_directories(root_ / "etc");
    // From here on the registry code reads below the scratch root, so the results do not depend on
    // the machine that runs the test.
    platform::SetSystemRootForTests(root_.string());
  }
  void TearDown() override {
    // Undone before the folder is deleted, so the layer is not left pointing at files that are
    // gone.
    platform::SetSystemRootForTests("");
    // With an error code remove_all reports a failure here and does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // rel must not start with a slash: joining an absolute path would replace root_ and write to the
  // real system. Its folder must exist already, and SetUp makes only "proc" and "etc".
  void Write(const char* rel, const std::string& text) { std::ofstream(root_ / rel) << text; }

  // Opens, queries and closes in one go. The status is that of the first call to fail, and the
  // text is then empty, so callers must look at the status to tell a failure from an empty value.
  std::u16string QueryText(const char16_t* key, const char16_t* value, LSTATUS* status) {
    HKEY h = nullptr;
    *status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_64KEY, &h);
    if (*status != ERROR_SUCCESS) return {};
    WCHAR buf[128] = {};
    // size counts bytes, not characters: the room in buf on the way in, the length of the value
    // with its NUL on the way out.
    DWORD type = 0, size = sizeof buf;
    *status = RegQueryValueExW(h, value, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    // Closed before the query status is looked at, so a failed query does not leave the key open.
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    if (*status != ERROR_SUCCESS) return {};
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size % 2, 0u);
    EXPECT_EQ(buf[size / 2 - 1], 0) << "not terminated";
    // The NUL is counted in size but left out of the result: 74 bytes are 37 units and give a GUID
    // of 36 characters.
    return std::u16string(buf, size / 2 - 1);
  }

  fs::path root_;
};

// The second processor has another name and speed, so a reader that runs past the first block
// gives a visibly wrong value.
const char kIntelCpuinfo[] =
    "processor\t: 0\n"
    "vendor_id\t: GenuineIntel\n"
    "cpu family\t: 6\n"
    "model\t\t: 158\n"
    "model name\t: Intel(R) Core(TM) i7-9700 CPU @ 3.00GHz\n"
    "stepping\t: 13\n"
    "cpu MHz\t\t: 2999.501\n"
    "\n"
    "processor\t: 1\n"
    "model name\t: Something Else\n"
    "cpu MHz\t\t: 800.000\n";

TEST_F(RegistryTest, ValuesComeFromTheLinuxSources) {
  Write("proc/cpuinfo", kIntelCpuinfo);
  // The mixed case shows that the GUID is always written in lower case, with dashes splitting the
  // 32 digits into 8-4-4-4-12.
  Write("etc/machine-id", "0123456789ABCDEF0123456789abcdef\n");
  LSTATUS status;
  EXPECT_EQ(QueryText(kCpu, u"ProcessorNameString", &status),
            u"Intel(R) Core(TM) i7-9700 CPU @ 3.00GHz");
  EXPECT_EQ(status, ERROR_SUCCESS);
  // Key and value names match in any case, while the text returned is the same.
  EXPECT_EQ(QueryText(u"hardware\\description\\SYSTEM\\centralprocessor\\0",
                      u"processornamestring", &status),
            u"Intel(R) Core(TM) i7-9700 CPU @ 3.00GHz");
  EXPECT_EQ(QueryText(kCrypto, u"MachineGuid", &status), u"01234567-89ab-cdef-0123-456789abcdef");

  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCpu, 0, KEY_READ, &h), ERROR_SUCCESS);
  // The source says 2999.501, so cutting off the fraction would give 2999.
  DWORD mhz = 0, type = 0, size = sizeof mhz;
  EXPECT_EQ(RegQueryValueExW(h, u"~MHz", nullptr, &type, reinterpret_cast<LPBYTE>(&mhz), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(mhz, 3000u);  // rounded, from the first processor

  // The values in order, then the end.
  WCHAR name[64];
  DWORD nameLen = 64;
  EXPECT_EQ(RegEnumValueW(h, 0, name, &nameLen, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, nameLen), u"ProcessorNameString");
  // The length is in and out: room in characters going in, name length without the NUL coming out.
  // Without the reset the next call would see the length of the last name as its room.
  nameLen = 64;
  EXPECT_EQ(RegEnumValueW(h, 1, name, &nameLen, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name, nameLen), u"~MHz");
  nameLen = 64;
  EXPECT_EQ(RegEnumValueW(h, 2, name, &nameLen, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);

  // The narrow form, as the machine-key code reads it.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Cryptography", 0, KEY_READ, &h),
            ERROR_SUCCESS);
  char guid[64] = {};
  size = sizeof guid;
  EXPECT_EQ(RegQueryValueExA(h, "MachineGuid", nullptr, nullptr, reinterpret_cast<LPBYTE>(guid),
                             &size),
            ERROR_SUCCESS);
  // The 36 characters and the NUL, one byte each; the wide form of the same value takes 74.
  EXPECT_EQ(size, 37u);
  EXPECT_STREQ(guid, "01234567-89ab-cdef-0123-456789abcdef");
  EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
}

TEST_F(RegistryTest, WhatLinuxCannotGiveIsNotFound) {
  struct Case {
    const char* what;
    const char* cpuinfo;    // null: no file
    const char* machineId;  // null: no file
    const char16_t* key;
    const char16_t* value;
  };
  // The short id has 31 digits, and the one that is not hex has the right length but ends in "g",
  // so length and digits are checked separately.
  const Case cases[] = {
      {"no cpu MHz line", "model name\t: Cortex-A72\n", nullptr, kCpu, u"~MHz"},
      {"no model name", "cpu MHz\t\t: 1500\n", nullptr, kCpu, u"ProcessorNameString"},
      {"no cpuinfo", nullptr, nullptr, kCpu, u"ProcessorNameString"},
      {"no machine-id", nullptr, nullptr, kCrypto, u"MachineGuid"},
      {"short machine-id", nullptr, "0123456789abcdef0123456789abcde\n", kCrypto, u"MachineGuid"},
      {"not hex", nullptr, "0123456789abcdef0123456789abcdeg\n", kCrypto, u"MachineGuid"},
      {"unknown value", kIntelCpuinfo, nullptr, kCpu, u"Identifier"},
      {"default value", kIntelCpuinfo, nullptr, kCpu, u""},
  };
  for (const auto& c : cases) {
    // Each row starts without sources, or a row that wants no file would find the one from an
    // earlier row. Removing a file that is not there is not an error.
    fs::remove(root_ / "proc/cpuinfo");
    fs::remove(root_ / "etc/machine-id");
    if (c.cpuinfo) Write("proc/cpuinfo", c.cpuinfo);
    if (c.machineId) Write("etc/machine-id", c.machineId);
    LSTATUS status;
    QueryText(c.key, c.value, &status);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND) << c.what;
  }

  // Mostly near misses: a key name cut short, a level too deep, and known keys under the wrong
  // root. The cpuinfo of the last row above is still in place, so processor 1 is refused although
  // the file lists it.
  const struct {
    HKEY root;
    const char16_t* key;
  } missingKeys[] = {
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Macromedia\\FlashPlayerActiveX"},
      {HKEY_LOCAL_MACHINE,
       u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SoftwareProtectionPlatform"},
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Hotfix\\Q246009"},
      {HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\ProductOptions"},
      {HKEY_LOCAL_MACHINE, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\1"},
      {HKEY_LOCAL_MACHINE, u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0\\x"},
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Cryptograph"},
      {HKEY_CURRENT_USER, kCrypto},
      {HKEY_CLASSES_ROOT, kCpu},
  };
  for (const auto& m : missingKeys) {
    // Starts as a non-null value, so the check below proves that a failed open clears the handle.
    HKEY h = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(m.root, m.key, 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(h, nullptr);
  }
}

TEST_F(RegistryTest, BufferRulesAndRelativeOpens) {
  Write("etc/machine-id", "0123456789abcdef0123456789abcdef");
  HKEY software = nullptr, crypto = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft", 0, KEY_READ, &software),
            ERROR_SUCCESS);
  // Opened relative to another key; the path parts add up to the full name. The parent is closed
  // next, and the child must go on working without it.
  ASSERT_EQ(RegOpenKeyExW(software, u"CRYPTOGRAPHY", 0, KEY_QUERY_VALUE, &crypto), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(software), ERROR_SUCCESS);

  const DWORD needed = 37 * sizeof(WCHAR);
  // A null data pointer asks only for the size and succeeds even with size 0, whereas size 0 with
  // a real buffer is ERROR_MORE_DATA in the table below.
  DWORD type = 0, size = 0;
  // Size query.
  EXPECT_EQ(RegQueryValueExW(crypto, u"MachineGuid", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, needed);
  EXPECT_EQ(type, REG_SZ);
  struct Case {
    DWORD given;
    LSTATUS status;
  };
  // Two bytes less is room for the text but not for its NUL, and that is refused too.
  const Case cases[] = {{0, ERROR_MORE_DATA}, {needed - 2, ERROR_MORE_DATA}, {needed, ERROR_SUCCESS},
                        {needed + 100, ERROR_SUCCESS}};
  for (const auto& c : cases) {
    WCHAR buf[100];
    std::fill(std::begin(buf), std::end(buf), u'#');
    size = c.given;
    EXPECT_EQ(RegQueryValueExW(crypto, u"machineguid", nullptr, nullptr,
                               reinterpret_cast<LPBYTE>(buf), &size),
              c.status)
        << c.given;
    // The size needed is reported on failure as well, so a caller can allocate that much and ask
    // again.
    EXPECT_EQ(size, needed) << c.given;
    if (c.status == ERROR_MORE_DATA) {
      EXPECT_EQ(buf[0], u'#') << "written although too small";
    }
  }
  // Bad input.
  WCHAR buf[64];
  DWORD reserved = 0;
  EXPECT_EQ(RegQueryValueExW(crypto, u"MachineGuid", nullptr, nullptr,
                             reinterpret_cast<LPBYTE>(buf), nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExW(crypto, u"MachineGuid", &reserved, nullptr, nullptr, &size),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(crypto), ERROR_SUCCESS);
  // A closed handle must be recognised as such, by a second close, by a query and as the parent of
  // an open.
  EXPECT_EQ(RegCloseKey(crypto), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(crypto, u"MachineGuid", nullptr, nullptr, nullptr, &size),
            ERROR_INVALID_HANDLE);
  HKEY h = nullptr;
  EXPECT_EQ(RegOpenKeyExW(crypto, u"x", 0, KEY_READ, &h), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCrypto, 0, KEY_READ, nullptr),
            ERROR_INVALID_PARAMETER);
  // The key exists and can be read, but asking for write access fails at the open, before a write
  // could be tried.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCrypto, 0, KEY_WRITE, &h), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCrypto, 0, KEY_ALL_ACCESS, &h), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

}  // namespace
