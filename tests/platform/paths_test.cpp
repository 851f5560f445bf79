/*
 * Checks how Windows-style paths are turned into Linux ones that match the names on disk, the
 * Win32 path functions around that, and the folder listings kept between look-ups. TempTree gives
 * each test a scratch folder with mixed-case names; its tests change the disk directly or through
 * the Win32 calls, then ask with another spelling. KeptListings adds a wait until the folders are
 * quiet, because only then are listings kept, and the read counter shows whether a look-up went to
 * the disk. Overrides of the program folder and the quiet time outlive a test and have to be
 * undone.
 */
#include "platform/base/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/base/files.h"
#include "platform/base/folder_listing_testing.h"
#include "platform/base/lasterror.h"
#include "platform/base/stdio_files.h"
#include "platform/base/utf.h"
#include "tests/platform/support/quiet_folders.h"

namespace fs = std::filesystem;

namespace {

class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the finished
    // name is read back from the same string.
    std::string templ = (fs::temp_directory_path() / "paths_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    fs::create_directories(root_ / "sys" / "Set");
    // The mixed case is what look-ups must recover. The temporary stream closes at the end of the
    // statement, so the file is complete before a test starts.
    std::ofstream(root_ / "sys" / "Set" / "vrf.INI") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  // The root is passed in its exact spelling and rel is appended untouched, so only rel exercises
  // case folding. It must begin with a separator, as must the argument of Lin.
  std::u16string Win(const std::u16string& rel) const {
    return platform::ToWindowsPath(root_.string()) + rel;
  }
  std::string Lin(const std::string& rel) const { return root_.string() + rel; }
  fs::path root_;
};

TEST_F(TempTree, MissingComponentsResolveIgnoringCase) {
  struct Case {
    std::u16string windows;
    std::string linux;
  };
  // In the fourth row the doubled separators, the "." and the trailing separator vanish, and ".."
  // takes back "Set" before "set" is matched again. Once a component is missing, as in the last
  // row, the rest stays as written because there is no folder to compare with.
  const Case cases[] = {
      {u"\\SYS\\SET\\VRF.ini", "/sys/Set/vrf.INI"},
      {u"/sys/set\\vrf.ini", "/sys/Set/vrf.INI"},
      {u"\\sys\\Set\\vrf.INI", "/sys/Set/vrf.INI"},
      {u"\\\\SYS\\\\.\\Set\\..\\set\\VRF.INI\\", "/sys/Set/vrf.INI"},
      // New components keep the case the program wrote.
      {u"\\SYS\\New\\Log.txt", "/sys/New/Log.txt"},
      {u"\\Missing\\SET\\x", "/Missing/SET/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ToLinuxPath(Win(c.windows)), Lin(c.linux)) << platform::Utf16ToUtf8(c.windows);
  }
  // A drive letter is dropped.
  EXPECT_EQ(platform::ToLinuxPath(u"C:" + Win(u"\\SYS\\SET\\VRF.ini")), Lin("/sys/Set/vrf.INI"));
  EXPECT_EQ(platform::ToLinuxPath(u""), "");
  // At the root there is nothing left to climb out of, so ".." is dropped.
  EXPECT_EQ(platform::ToLinuxPath(u"\\..\\..\\"), "/");
}

// Needs a file system that tells case apart, since both spellings must exist side by side. In byte
// order "DATA.txt" comes first because "A" is 0x41 and "a" is 0x61.
TEST_F(TempTree, ExactNameWinsOverCaseVariant) {
  std::ofstream(root_ / "Data.txt") << "a";
  std::ofstream(root_ / "DATA.txt") << "b";
  EXPECT_EQ(platform::ToLinuxPath(Win(u"\\DATA.txt")), Lin("/DATA.txt"));
  EXPECT_EQ(platform::ToLinuxPath(Win(u"\\Data.txt")), Lin("/Data.txt"));
  // Neither written form: the first in byte order, every time.
  EXPECT_EQ(platform::ToLinuxPath(Win(u"\\data.TXT")), Lin("/DATA.txt"));
}

TEST_F(TempTree, ChineseNamesFoldAndMap) {
  // On disk the names are UTF-8 and the last letter is a capital É; the query asks with é, so
  // folding has to reach beyond ASCII.
  fs::create_directories(root_ / "\xe8\xa8\xad\xe5\xae\x9a" / "Abc\xc3\x89");
  EXPECT_EQ(platform::ToLinuxPath(Win(u"\\設定\\ABCé")), Lin("/\xe8\xa8\xad\xe5\xae\x9a/Abc\xc3\x89"));
  EXPECT_EQ(platform::ToWindowsPath("/a/\xe8\xa8\xad/b"), u"\\a\\設\\b");
}

TEST(Paths, RelativePathsStayRelative) {
  // The first ".." cancels the missing folder. The second has nothing left to cancel and must be
  // kept, because a relative path may climb above its start, unlike a rooted one.
  EXPECT_EQ(platform::ToLinuxPath(u"no_such_dir_xyz\\..\\..\\f"), "../f");
  EXPECT_EQ(platform::ToLinuxPath(u"a_missing\\b"), "a_missing/b");
}

class ModuleFileName : public ::testing::Test {
 protected:
  // Both overrides belong to the process, so a test that left them set would change the program
  // folder for the tests after it.
  void TearDown() override {
    platform::SetProgramFolderForTests(u"");
    ::unsetenv("PLATFORM_PROGRAM_DIR");
  }
  // Taken from the kernel's link to the running program, so the expected name does not depend on
  // the functions under test.
  static std::u16string ExeName() {
    return platform::ToWindowsPath(fs::read_symlink("/proc/self/exe").filename().string());
  }
};

TEST_F(ModuleFileName, RealExecutableInWindowsForm) {
  WCHAR buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::u16string(buf, n), platform::ToWindowsPath(fs::read_symlink("/proc/self/exe").string()));
}

// The variable is still set when the setter is called, which shows that the setter wins. Both
// folders are given with a trailing separator and come back without it.
TEST_F(ModuleFileName, OverridesReplaceTheFolderOnly) {
  ::setenv("PLATFORM_PROGRAM_DIR", "/srv/env_dir/", 1);
  EXPECT_EQ(platform::ProgramFolder(), u"\\srv\\env_dir");
  platform::SetProgramFolderForTests(u"\\opt\\Trade\\");
  EXPECT_EQ(platform::ProgramFolder(), u"\\opt\\Trade");
  WCHAR buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  EXPECT_EQ(std::u16string(buf, n), u"\\opt\\Trade\\" + ExeName());
}

TEST_F(ModuleFileName, TruncatesAsWindows) {
  platform::SetProgramFolderForTests(u"\\opt");
  // A size of 5 leaves room for four characters and the NUL, which is just "\opt". The returned
  // length then equals the size given, and together with the error code this tells a cut name from
  // a whole one.
  WCHAR buf[8] = {};
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(buf), u"\\opt");
  EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // A module nobody registered is not found.
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x1234), buf, 8), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(SplitPath, PartsAsTheCrtGivesThem) {
  struct Case {
    const char16_t* path;
    std::u16string drive, dir, fname, ext;
  };
  // Only a dot after the last separator starts an extension, so "\a.b\c" has none, and with
  // several dots the last one counts: "app.log.1" splits into "app.log" and ".1". A name that
  // begins with its only dot is all extension.
  const Case cases[] = {
      {u"C:\\TQ\\SYS\\VRF.ini", u"C:", u"\\TQ\\SYS\\", u"VRF", u".ini"},
      {u"\\a.b\\c", u"", u"\\a.b\\", u"c", u""},
      {u"/opt/x/app.log.1", u"", u"/opt/x/", u"app.log", u".1"},
      {u"name", u"", u"", u"name", u""},
      {u".hidden", u"", u"", u"", u".hidden"},
      {u"D:", u"D:", u"", u"", u""},
      {u"", u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    WCHAR drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _wsplitpath(c.path, drive, dir, fname, ext);
    // The right-hand side is a std::u16string, so this compares the text up to the NUL and not two
    // addresses.
    EXPECT_EQ(drive, c.drive);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(fname, c.fname);
    EXPECT_EQ(ext, c.ext);
    _wsplitpath(c.path, nullptr, dir, nullptr, nullptr);  // parts may be skipped
    EXPECT_EQ(dir, c.dir);
  }
}

TEST(SplitPath, CheckedFormRefusesWhatDoesNotFit) {
  WCHAR drive[3], dir[4], fname[16], ext[8];
  // The folder "\long\" needs seven units with its NUL and dir has four. The parts that would have
  // fitted are emptied as well, so a caller cannot go on with half a path.
  EXPECT_EQ(_wsplitpath_s(u"C:\\long\\f.txt", drive, 3, dir, 4, fname, 16, ext, 8), ERANGE);
  EXPECT_EQ(std::u16string(drive), u"");
  EXPECT_EQ(std::u16string(fname), u"");
  EXPECT_EQ(_wsplitpath_s(nullptr, drive, 3, dir, 4, fname, 16, ext, 8), EINVAL);
  EXPECT_EQ(_wsplitpath_s(u"a", drive, 0, dir, 4, fname, 16, ext, 8), EINVAL);
  // "\d\" and its NUL fill the four units of dir exactly.
  EXPECT_EQ(_wsplitpath_s(u"C:\\d\\f.txt", drive, 3, dir, 4, fname, 16, ext, 8), 0);
  EXPECT_EQ(std::u16string(dir), u"\\d\\");
  EXPECT_EQ(std::u16string(ext), u".txt");

  WCHAR path[_MAX_PATH];
  // The separators missing from the parts are added: the colon after the drive, the backslash
  // after the folder and the dot before the extension.
  _wmakepath(path, u"C", u"\\dir", u"file", u"txt");
  EXPECT_EQ(std::u16string(path), u"C:\\dir\\file.txt");
}

TEST(PathCanonicalize, RemovesDotsLikeShlwapi) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  // A ".." at the root is dropped, one at the start of a relative path stays, and a trailing
  // separator is kept, unlike in ToLinuxPath. In the mixed row the two ".." remove "skin" and
  // "app", which leaves "\opt" in front of "etc".
  const Case cases[] = {
      {u"A:\\name_1\\.\\name_2\\..\\name_3", u"A:\\name_1\\name_3"},
      {u"A:\\name_1\\..\\name_2\\.\\name_3", u"A:\\name_2\\name_3"},
      {u"A:\\name_1\\name_2\\.\\name_3\\..\\name_4", u"A:\\name_1\\name_2\\name_4"},
      {u"A:\\name_1\\.\\name_2\\.\\name_3\\..\\name_4\\..", u"A:\\name_1\\name_2"},
      {u"C:\\..\\..\\x", u"C:\\x"},
      {u"\\opt\\app\\..\\..\\..\\etc", u"\\etc"},
      {u"\\opt\\dir\\", u"\\opt\\dir\\"},
      // "/" separates too, so a mixed path cannot climb unseen.
      {u"\\opt\\app\\skin/../../etc/passwd", u"\\opt\\etc\\passwd"},
      {u"..\\a", u"..\\a"},
      {u"", u"\\"},
  };
  for (const auto& c : cases) {
    WCHAR out[MAX_PATH];
    ASSERT_TRUE(PathCanonicalizeW(out, c.in)) << platform::Utf16ToUtf8(c.in);
    EXPECT_EQ(std::u16string(out), c.out) << platform::Utf16ToUtf8(c.in);
  }
  WCHAR out[MAX_PATH];
  EXPECT_FALSE(PathCanonicalizeW(out, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  const std::u16string tooLong = u"\\" + std::u16string(300, u'a');
  EXPECT_FALSE(PathCanonicalizeW(out, tooLong.c_str()));
}

TEST(ShellPath, PieceFunctions) {
  // The calls below edit this buffer in place, so each expectation builds on the one before.
  WCHAR buf[MAX_PATH] = u"C:\\dir\\file.txt";
  EXPECT_EQ(std::u16string(PathFindFileNameW(buf)), u"file.txt");
  EXPECT_EQ(std::u16string(PathFindExtensionW(buf)), u".txt");
  // Without an extension the result points at the closing NUL and is not null, so callers can read
  // through it.
  EXPECT_EQ(*PathFindExtensionW(u"C:\\a.b\\noext"), 0);
  EXPECT_TRUE(PathRemoveFileSpecW(buf));
  EXPECT_EQ(std::u16string(buf), u"C:\\dir");
  EXPECT_TRUE(PathRemoveFileSpecW(buf));
  EXPECT_EQ(std::u16string(buf), u"C:\\");
  // Only the root "C:\" is left, and it is not shortened further; FALSE tells a loop that climbs
  // folders to stop.
  EXPECT_FALSE(PathRemoveFileSpecW(buf));
  // The leading backslash does not replace what is in the buffer, and the joined path is
  // canonicalised, so "sub\.." disappears.
  EXPECT_TRUE(PathAppendW(buf, u"\\sub\\..\\x.ini"));
  EXPECT_EQ(std::u16string(buf), u"C:\\x.ini");
}

TEST_F(TempTree, ExistenceAndFolders) {
  EXPECT_TRUE(PathFileExistsW(Win(u"\\SYS\\set\\VRF.INI").c_str()));
  EXPECT_FALSE(PathIsDirectoryW(Win(u"\\SYS\\set\\VRF.INI").c_str()));
  EXPECT_TRUE(PathIsDirectoryW(Win(u"\\SYS").c_str()));
  EXPECT_FALSE(PathFileExistsW(Win(u"\\nothing").c_str()));
  EXPECT_FALSE(PathFileExistsW(nullptr));

  WCHAR temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(temp[n - 1], u'\\');
  EXPECT_EQ(GetTempPathW(1, temp), n + 1);  // size needed, with the NUL

  WCHAR full[MAX_PATH];
  LPWSTR filePart = nullptr;
  const std::u16string cur = platform::ToWindowsPath(fs::current_path().string());
  // Neither "a" nor "b.txt" has to exist, as the path is worked out from its text and the current
  // folder. filePart points into full, so it is valid only as long as that buffer.
  const DWORD len = GetFullPathNameW(u"a\\..\\b.txt", MAX_PATH, full, &filePart);
  EXPECT_EQ(std::u16string(full, len), cur + u"\\b.txt");
  ASSERT_NE(filePart, nullptr);
  EXPECT_EQ(std::u16string(filePart), u"b.txt");
}

// Listings of quiet folders are kept between look-ups; whatever changes a
// folder afterwards, this program or another, shows in the next look-up.
class KeptListings : public TempTree {
 protected:
  // The base class must run first, since the wait is for folders that it creates.
  void SetUp() override {
    TempTree::SetUp();
    ASSERT_TRUE(quiet_.WaitFor({root_.string(), Lin("/sys"), Lin("/sys/Set")}));
  }
  DWORD Attributes(const std::u16string& rel) const { return GetFileAttributesW(Win(rel).c_str()); }
  platform::testing::QuietFolders quiet_;
};

TEST_F(KeptListings, AQuietFolderIsReadOnce) {
  // The counter runs on for the whole process, so only differences from this value mean anything.
  const unsigned long before = platform::FolderReadsForTests();
  // Nine look-ups lead to three reads. Names that do not exist, like "missing.ini" and "none", are
  // answered from the kept listings too.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(platform::ToLinuxPath(Win(u"\\SYS\\SET\\VRF.ini")), Lin("/sys/Set/vrf.INI"));
    EXPECT_EQ(platform::ToLinuxPath(Win(u"\\sys\\Set\\missing.ini")), Lin("/sys/Set/missing.ini"));
    EXPECT_EQ(platform::ToLinuxPath(Win(u"\\Sys\\none\\x.ini")), Lin("/sys/none/x.ini"));
  }
  // The program folder, "sys" and "sys/Set", once each.
  EXPECT_EQ(platform::FolderReadsForTests() - before, 3u);

  // The new file changes only "Set", so just that folder is read again and the count goes from 3
  // to 4.
  std::ofstream(root_ / "sys" / "Set" / "other.ini") << "y";
  EXPECT_EQ(platform::ToLinuxPath(Win(u"\\sys\\Set\\OTHER.ini")), Lin("/sys/Set/other.ini"));
  EXPECT_EQ(platform::FolderReadsForTests() - before, 4u);
}

TEST_F(KeptListings, NamesMadeAfterALookUpAreFound) {
  const fs::path set = root_ / "sys" / "Set";
  const auto create = [](const std::u16string& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // ASSERT_NE returns from the enclosing function, which must therefore return void. Here it
    // leaves only the lambda, not the test.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  };
  struct Step {
    const char* what;
    // std::function lets lambdas with different captures share one table.
    std::function<void()> change;
    std::u16string asked;
    // The path ToLinuxPath must give after the change. It is defined for missing names too, whose
    // last part stays as asked.
    std::string found;
    DWORD error;  // of GetFileAttributesW afterwards
  };
  // The steps run in order and each starts from the disk as the last one left it, so they cannot
  // be shuffled. Asking for "a.txt" gives ERROR_FILE_NOT_FOUND while "Logs" exists without it, and
  // ERROR_PATH_NOT_FOUND once the folder itself is gone.
  const Step steps[] = {
      {"created by another program", [&] { std::ofstream(set / "new.TXT") << "n"; },
       u"\\sys\\set\\NEW.txt", "/sys/Set/new.TXT", ERROR_SUCCESS},
      {"renamed by another program", [&] { fs::rename(set / "new.TXT", set / "Moved.txt"); },
       u"\\SYS\\SET\\MOVED.TXT", "/sys/Set/Moved.txt", ERROR_SUCCESS},
      {"old name gone", [] {}, u"\\sys\\set\\NEW.txt", "/sys/Set/NEW.txt", ERROR_FILE_NOT_FOUND},
      {"created through the layer", [&] { create(Win(u"\\SYS\\SET\\Layer.TXT")); },
       u"\\sys\\set\\layer.txt", "/sys/Set/Layer.TXT", ERROR_SUCCESS},
      {"renamed through the layer",
       [&] { ASSERT_TRUE(MoveFileW(Win(u"\\sys\\set\\layer.txt").c_str(), Win(u"\\SYS\\SET\\Other.txt").c_str())); },
       u"\\sys\\set\\OTHER.TXT", "/sys/Set/Other.txt", ERROR_SUCCESS},
      {"deleted through the layer", [&] { ASSERT_TRUE(DeleteFileW(Win(u"\\sys\\set\\OTHER.TXT").c_str())); },
       u"\\sys\\set\\OTHER.TXT", "/sys/Set/OTHER.TXT", ERROR_FILE_NOT_FOUND},
      {"folder made through the layer", [&] { ASSERT_TRUE(CreateDirectoryW(Win(u"\\SYS\\Logs").c_str(), nullptr)); },
       u"\\sys\\LOGS\\a.txt", "/sys/Logs/a.txt", ERROR_FILE_NOT_FOUND},
      {"file opened for writing through the layer",
       [&] {
         FILE* log = _wfopen(Win(u"\\sys\\logs\\A.txt").c_str(), u"w");
         ASSERT_NE(log, nullptr);
         fclose(log);
       },
       u"\\sys\\LOGS\\a.txt", "/sys/Logs/A.txt", ERROR_SUCCESS},
      {"folder removed by another program", [&] { fs::remove_all(root_ / "sys" / "Logs"); },
       u"\\sys\\LOGS\\a.txt", "/sys/LOGS/a.txt", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& step : steps) {
    // The look-up before the change leaves a listing kept.
    ASSERT_TRUE(quiet_.WaitFor({root_.string(), Lin("/sys"), set.string()})) << step.what;
    platform::ToLinuxPath(Win(step.asked));
    step.change();
    EXPECT_EQ(platform::ToLinuxPath(Win(step.asked)), Lin(step.found)) << step.what;
    SetLastError(0);
    const DWORD attributes = Attributes(step.asked);
    // The last error means something only after a failure, so a found file counts as
    // ERROR_SUCCESS.
    EXPECT_EQ(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS, step.error)
        << step.what;
  }
}

TEST_F(KeptListings, CaseRulesAsWithoutListings) {
  std::ofstream(root_ / "Data.txt") << "a";
  std::ofstream(root_ / "DATA.txt") << "b";
  ASSERT_TRUE(quiet_.WaitFor({root_.string()}));
  // The second round repeats the questions once listings exist, so both ways of answering must
  // agree.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(platform::ToLinuxPath(Win(u"\\DATA.txt")), Lin("/DATA.txt"));
    EXPECT_EQ(platform::ToLinuxPath(Win(u"\\Data.txt")), Lin("/Data.txt"));
    EXPECT_EQ(platform::ToLinuxPath(Win(u"\\data.TXT")), Lin("/DATA.txt"));
    // A file in the middle of a path still gets its spelling from disk; what follows it is
    // appended as written.
    EXPECT_EQ(platform::ToLinuxPath(Win(u"\\SYS\\Set\\VRF.ini\\x")), Lin("/sys/Set/vrf.INI/x"));
  }
  // A third spelling that sorts first takes over.
  std::ofstream(root_ / "DATA.TXT") << "c";
  // "T" (0x54) sorts before "t" (0x74), so "DATA.TXT" now comes ahead of "DATA.txt". The exact
  // match below is not affected.
  EXPECT_EQ(platform::ToLinuxPath(Win(u"\\data.TXT")), Lin("/DATA.TXT"));
  EXPECT_EQ(platform::ToLinuxPath(Win(u"\\Data.txt")), Lin("/Data.txt"));
}

TEST_F(TempTree, AFolderChangedMomentsAgoIsReadAtEveryLookUp) {
  // Its times cannot yet tell a later change apart from the last one.
  platform::SetFolderQuietTimeForTests(std::chrono::hours(1));
  const unsigned long before = platform::FolderReadsForTests();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(platform::ToLinuxPath(Win(u"\\SYS\\missing.ini")), Lin("/sys/missing.ini"));
  EXPECT_EQ(platform::FolderReadsForTests() - before, 6u);  // the program folder and "sys"
  // The setting is shared by the process, so the hour must not stay in force for later tests.
  platform::SetFolderQuietTimeForTests(std::chrono::nanoseconds(-1));
}

}  // namespace
