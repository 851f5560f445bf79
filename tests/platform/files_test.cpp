/*
 * Runs the Windows file calls against a real folder on the host disk: opening, reading,
 * attributes, times, searching, C streams, renaming and copying. A fixture gives each test a fresh
 * temporary folder; tests build Windows paths into it and mostly check the outcome through
 * std::filesystem, streams or stat, so the calls under test do not have to vouch for themselves.
 * Paths are often spelled in another case than on disk, since lookup has to ignore case whatever
 * the host file system does. Failure codes come from GetLastError or errno, which must be read
 * before another call changes them.
 */
#include "platform/base/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/filetime.h"
#include "platform/base/find_files.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/stdio_files.h"
#include "platform/base/utf.h"

namespace fs = std::filesystem;

namespace {

// Owns one temporary folder per test. The helpers take names relative to root_: Win for the calls
// under test, Put and Get for preparing and inspecting files behind their back.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
    // finished name is what root_ keeps.
    std::string templ = (fs::temp_directory_path() / "files_test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
  }
  void TearDown() override {
    // Tests may leave read-only entries behind. On POSIX, deleting an entry needs write permission
    // on the folder holding it, so permissions are added back before remove_all.
    fs::permissions(root_, fs::perms::all, fs::perm_options::add);
    for (auto& e : fs::recursive_directory_iterator(root_)) {
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    fs::remove_all(root_);
  }
  // The relative part is appended as it stands, so it has to bring its own separator; an empty one
  // names the temporary folder itself.
  std::u16string Win(const std::u16string& rel) const {
    return platform::ToWindowsPath(root_.string()) + rel;
  }
  void Put(const std::string& rel, const std::string& text) const {
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before the next call looks. An existing file is replaced.
    std::ofstream(root_ / rel, std::ios::binary) << text;
  }
  std::string Get(const std::string& rel) const {
    // A missing file reads as an empty string, so a test that must tell missing from empty checks
    // existence separately.
    std::ifstream in(root_ / rel, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path root_;
};

// Each disposition is tried with and without an existing file. The two ALWAYS rows on an existing
// file show that success can still carry a code: the handle is valid and the last error is
// ERROR_ALREADY_EXISTS. The row with 99 is refused and must leave the old text alone.
TEST_F(Files, CreationDispositions) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;
    std::string contentAfter;  // "" with exists=false means no file
  };
  const Case cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, ""},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
      {99, true, false, ERROR_INVALID_PARAMETER, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
    // The previous case may have left either spelling: f.dat when the file was put there first,
    // F.DAT when the call created it.
    fs::remove(root_ / "f.dat");
    fs::remove(root_ / "F.DAT");
    if (c.exists) Put("f.dat", "old");
    // A nonzero value beforehand proves that a successful open resets the last error to
    // ERROR_SUCCESS; if the call left it alone, 12345 would show up below.
    SetLastError(12345);
    HANDLE h = CreateFileW(Win(u"\\F.DAT").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    // A new file keeps the case the program wrote; an old one its own.
    const std::string name = c.exists ? "f.dat" : "F.DAT";
    // With no file before and a failed open, this expects no file: a refused OPEN_EXISTING or
    // TRUNCATE_EXISTING must not create one.
    EXPECT_EQ(fs::exists(root_ / name), c.exists || c.opens);
    if (fs::exists(root_ / name)) {
      EXPECT_EQ(Get(name), c.contentAfter);
    }
  }
}

TEST_F(Files, ReadWriteSeekAndSize) {
  HANDLE h = CreateFileW(Win(u"\\data.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  // Starts at 7 so that the check below sees the call really store the zero upper half.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 10u);
  EXPECT_EQ(high, 0u);

  struct Seek {
    LONG distance;
    DWORD method;
    DWORD expected;
  };
  // The seeks build on one another over the ten bytes just written: 2 from the start, 3 further is
  // 5, one before the end is 9, and a move of 0 reports 9 without moving.
  const Seek seeks[] = {{2, FILE_BEGIN, 2}, {3, FILE_CURRENT, 5}, {-1, FILE_END, 9}, {0, FILE_CURRENT, 9}};
  for (const auto& s : seeks) EXPECT_EQ(SetFilePointer(h, s.distance, nullptr, s.method), s.expected);

  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &n, nullptr));
  // From position 9 of 10 a single byte is left, so a request for 16 succeeds with a count of 1.
  EXPECT_EQ(std::string(buf, n), "9");
  ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &n, nullptr));  // end of file: TRUE, 0 bytes
  EXPECT_EQ(n, 0u);

  // Before the start: refused, position unchanged.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // The earlier read of the last byte left the position at 10, and the refused seek must not
  // disturb it.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);

  LARGE_INTEGER to{}, now{};
  to.QuadPart = 4;
  ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
  // The file is cut at the current position, so the seek to 4 has to come first; what remains is
  // 0123.
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 4);

  // Writing past the end leaves a gap of zeros, as Windows does.
  LONG hi = 0;
  EXPECT_EQ(SetFilePointer(h, 6, &hi, FILE_BEGIN), 6u);
  ASSERT_TRUE(WriteFile(h, "X", 1, &n, nullptr));
  ASSERT_TRUE(FlushFileBuffers(h));
  ASSERT_TRUE(CloseHandle(h));
  // Bytes 4 and 5 are the gap and X lands at 6, seven bytes in all. The length is given because
  // the literal would otherwise end at its first zero.
  EXPECT_EQ(Get("data.bin"), std::string("0123\0\0X", 7));
}

TEST_F(Files, BadInputFailsAsWindows) {
  struct Case {
    const char16_t* name;
    DWORD disposition;
    DWORD error;
  };
  // These strings are named because the table keeps their raw pointers, which have to stay valid
  // through the loop.
  const std::u16string missingFolder = Win(u"\\no\\such\\f.txt");
  const std::u16string missingFile = Win(u"\\f.txt");
  // A missing folder gives ERROR_PATH_NOT_FOUND even for CREATE_ALWAYS, which creates files but
  // not folders; ERROR_FILE_NOT_FOUND means that just the last part is missing.
  const Case cases[] = {
      {nullptr, OPEN_EXISTING, ERROR_INVALID_PARAMETER},
      {u"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {missingFolder.c_str(), CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {missingFolder.c_str(), OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {missingFile.c_str(), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CreateFileW(c.name, GENERIC_READ, 0, nullptr, c.disposition, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }

  // A folder needs FILE_FLAG_BACKUP_SEMANTICS.
  EXPECT_EQ(CreateFileW(Win(u"").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // Handles: closed, never issued, wrong kind, wrong access.
  Put("r.txt", "abc");
  HANDLE h = CreateFileW(Win(u"\\r.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Starts at 99 so that the check below proves a refused write sets the count to 0.
  DWORD n = 99;
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(n, 0u);
  ASSERT_TRUE(CloseHandle(h));
  char buf[4];
  // h was closed just above, so its value is stale and must be refused like one that was never a
  // handle.
  const HANDLE bad[] = {h, nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x7777)};
  for (HANDLE b : bad) {
    EXPECT_FALSE(ReadFile(b, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(b, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(SetFilePointer(b, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_FALSE(FindClose(b));
  }
  EXPECT_FALSE(CloseHandle(h));
}

TEST_F(Files, AttributesAndFolders) {
  Put("file.txt", "abc");
  // A plain file reports the archive attribute although nobody set it, and the upper-case name has
  // to find file.txt.
  EXPECT_EQ(GetFileAttributesW(Win(u"\\FILE.TXT").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(Win(u"").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(Win(u"\\none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(Win(u"\\none\\x").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(nullptr), INVALID_FILE_ATTRIBUTES);

  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(Win(u"\\file.txt").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 3u);

  ASSERT_TRUE(SetFileAttributesW(Win(u"\\file.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  // Asking for read-only alone still leaves the archive attribute in the report.
  EXPECT_EQ(GetFileAttributesW(Win(u"\\file.txt").c_str()),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  // POSIX would let a read-only file be unlinked, since that depends on the folder's permissions,
  // so the refusal has to come from the attribute. Setting FILE_ATTRIBUTE_NORMAL lifts it again.
  EXPECT_FALSE(DeleteFileW(Win(u"\\file.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(SetFileAttributesW(Win(u"\\file.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(Win(u"\\file.txt").c_str()));
  EXPECT_FALSE(DeleteFileW(Win(u"\\file.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  struct Dir {
    std::u16string path;
    bool ok;
    DWORD error;
  };
  // The order matters: the first row creates Logs, which makes LOGS in the second a duplicate. The
  // third fails because CreateDirectoryW makes one level and its parent a is missing.
  const Dir dirs[] = {
      {Win(u"\\Logs"), true, 0},
      {Win(u"\\LOGS"), false, ERROR_ALREADY_EXISTS},
      {Win(u"\\a\\b"), false, ERROR_PATH_NOT_FOUND},
      {u"", false, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& d : dirs) {
    EXPECT_EQ(CreateDirectoryW(d.path.c_str(), nullptr) != FALSE, d.ok);
    if (!d.ok) {
      EXPECT_EQ(GetLastError(), d.error);
    }
  }
  EXPECT_TRUE(fs::is_directory(root_ / "Logs"));
  // Unlike CreateDirectoryW this makes the missing parents too, and it returns the error code
  // itself instead of a BOOL.
  EXPECT_EQ(SHCreateDirectoryExW(nullptr, Win(u"\\a\\b\\c").c_str(), nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(fs::is_directory(root_ / "a" / "b" / "c"));
  // The name finds folder a, which still holds b and so cannot be removed.
  EXPECT_FALSE(RemoveDirectoryW(Win(u"\\A").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(RemoveDirectoryW(Win(u"\\LOGS").c_str()));
}

TEST_F(Files, FileTimesRoundTrip) {
  HANDLE h = CreateFileW(Win(u"\\t.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(h));
  // The update code stamps files opened with attribute access only.
  h = CreateFileW(Win(u"\\T.TXT").c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const LONGLONG seconds = 1700000000;  // 2023-11-14
  // FILETIME counts 100 ns steps from 1601, so the seconds are multiplied by 10000000 and the
  // distance from 1601 to 1970 is added: 17000000000000000 + 116444736000000000 =
  // 133444736000000000.
  const FILETIME stamp = platform::Int64ToFileTime(seconds * 10000000LL + 116444736000000000LL);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &stamp));
  FILETIME write{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &write));
  EXPECT_EQ(write.dwLowDateTime, stamp.dwLowDateTime);
  EXPECT_EQ(write.dwHighDateTime, stamp.dwHighDateTime);
  ASSERT_TRUE(CloseHandle(h));
  struct stat st;
  // The host's own view must show the same second; a wrong conversion that cancelled itself out in
  // the round trip above would be caught here.
  ASSERT_EQ(::stat((root_ / "t.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, seconds);
}

// Adds a fixed set of five-byte files and one folder. The names vary in case, in number of dots
// and in having an extension, which is what the patterns tell apart.
class Find : public Files {
 protected:
  void SetUp() override {
    Files::SetUp();
    for (const char* name : {"a.txt", "B.TXT", "noext", "log1.txt", "log12.txt", "x.tar.gz"}) Put(name, "12345");
    fs::create_directory(root_ / "Sub");
  }
  // Walks a whole search and returns the names in the order they came. If the search cannot start,
  // the list is empty and the last error goes to the caller who asked for it.
  std::vector<std::string> List(const std::u16string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(Win(pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    // FindFirstFileW has already delivered an entry, so it is stored before the next is requested.
    do {
      names.push_back(platform::Utf16ToUtf8(data.cFileName));
    } while (FindNextFileW(h, &data));
    // The loop ends on any FALSE; this tells a finished search from one that broke off.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  }
};

TEST_F(Find, WindowsWildcards) {
  using V = std::vector<std::string>;
  // Lists are compared in order, so this also fixes the sorting: the dot entries first, then names
  // without regard to case, with noext before Sub.
  const V all = {".", "..", "a.txt", "B.TXT", "log1.txt", "log12.txt", "noext", "Sub", "x.tar.gz"};
  struct Case {
    std::u16string pattern;
    V names;
  };
  const Case cases[] = {
      {u"\\*", all},
      {u"\\*.*", all},
      {u"/*.TXT", {"a.txt", "B.TXT", "log1.txt", "log12.txt"}},
      {u"\\log?.txt", {"log1.txt"}},
      {u"\\log??.txt", {"log1.txt", "log12.txt"}},
      {u"\\*.", {".", "..", "noext", "Sub"}},
      {u"\\NOEXT.*", {"noext"}},
      {u"\\*.gz", {"x.tar.gz"}},
      {u"\\*.tar", {}},
      {u"\\A.TXT", {"a.txt"}},  // no wildcard: the name as on disk
      {u"\\sub", {"Sub"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(List(c.pattern), c.names) << platform::Utf16ToUtf8(c.pattern);
  }
}

TEST_F(Find, EntryDataAndFailures) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(Win(u"\\x.tar.*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  // The upper half advances about every 429 seconds since 1601, so zero would mean the time was
  // never filled in.
  EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
  FindClose(h);
  h = FindFirstFileW(Win(u"\\Sub").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  FindClose(h);

  DWORD error = 0;
  // An existing folder without a match and a missing folder both give an empty list; the error
  // code is what separates them.
  EXPECT_TRUE(List(u"\\zzz*", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(List(u"\\nodir\\*", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Files, CrtStreams) {
  struct Mode {
    const char16_t* mode;
    bool opens;
  };
  // Spaces and a ccs part are accepted in a mode, while an unknown letter, a repeated b, an empty
  // mode and an unknown option after the comma fail with EINVAL.
  const Mode modes[] = {{u"rb", true},  {u"r+t", true}, {u"ab+", true}, {u"w, ccs=UTF-8", true},
                        {u"q", false},  {u"rbb", false}, {u"", false},  {u"r,xyz", false}};
  Put("s.txt", "hello");
  for (const auto& m : modes) {
    // Cleared so that EINVAL from an earlier round cannot satisfy the check.
    errno = 0;
    FILE* f = _wfopen(Win(u"\\S.txt").c_str(), m.mode);
    EXPECT_EQ(f != nullptr, m.opens) << platform::Utf16ToUtf8(m.mode);
    if (f) fclose(f);
    else EXPECT_EQ(errno, EINVAL);
    // The w mode has emptied the file, so the text is restored for the next round and for the
    // append test after the loop.
    Put("s.txt", "hello");
  }
  FILE* f = _wfsopen(Win(u"\\s.txt").c_str(), u"ab+", _SH_DENYNO);
  ASSERT_NE(f, nullptr);
  fputs(" world", f);
  fclose(f);
  EXPECT_EQ(Get("s.txt"), "hello world");
  errno = 0;
  EXPECT_EQ(_wfopen(Win(u"\\none\\s.txt").c_str(), u"w"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_wfopen(nullptr, u"r"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  // On Linux, fopen can open a folder for reading and fail at the first read; here the open itself
  // has to fail.
  EXPECT_EQ(_wfopen(Win(u"").c_str(), u"rb"), nullptr);  // a folder
  EXPECT_EQ(errno, EACCES);

  EXPECT_EQ(_waccess(Win(u"\\S.TXT").c_str(), 0), 0);
  EXPECT_EQ(_waccess(Win(u"\\none").c_str(), 0), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(Files, RenameMoveCopyDelete) {
  Put("old.txt", "old");
  Put("new.txt", "new");
  // The CRT rename refuses an existing target.
  EXPECT_EQ(_wrename(Win(u"\\old.txt").c_str(), Win(u"\\NEW.txt").c_str()), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(MoveFileW(Win(u"\\old.txt").c_str(), Win(u"\\new.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(MoveFileExW(Win(u"\\OLD.TXT").c_str(), Win(u"\\new.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Get("new.txt"), "old");
  EXPECT_FALSE(fs::exists(root_ / "old.txt"));
  EXPECT_FALSE(MoveFileW(Win(u"\\old.txt").c_str(), Win(u"\\x.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // A rename that changes only the case takes effect.
  ASSERT_TRUE(MoveFileW(Win(u"\\new.txt").c_str(), Win(u"\\New.TXT").c_str()));
  // Ignoring case, the target name finds the source itself, which must not count as an existing
  // target. These two checks look for the exact spelling.
  EXPECT_TRUE(fs::exists(root_ / "New.TXT"));
  EXPECT_FALSE(fs::exists(root_ / "new.txt"));

  ASSERT_EQ(_wrename(Win(u"\\new.txt").c_str(), Win(u"\\r.txt").c_str()), 0);
  EXPECT_TRUE(CopyFileW(Win(u"\\r.txt").c_str(), Win(u"\\c.txt").c_str(), TRUE));
  EXPECT_EQ(Get("c.txt"), "old");
  // C.txt finds the c.txt made above, so the TRUE argument, which forbids overwriting, refuses the
  // copy. With FALSE below, the text goes into c.txt under its old spelling.
  EXPECT_FALSE(CopyFileW(Win(u"\\r.txt").c_str(), Win(u"\\C.txt").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  Put("r.txt", "newer");
  EXPECT_TRUE(CopyFileW(Win(u"\\r.txt").c_str(), Win(u"\\C.txt").c_str(), FALSE));
  EXPECT_EQ(Get("c.txt"), "newer");
  // Copying a file onto itself must not truncate it.
  EXPECT_FALSE(CopyFileW(Win(u"\\r.txt").c_str(), Win(u"\\R.TXT").c_str(), FALSE));
  EXPECT_EQ(Get("r.txt"), "newer");
  EXPECT_FALSE(CopyFileW(Win(u"\\missing").c_str(), Win(u"\\d.txt").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_EQ(_wremove(Win(u"\\C.TXT").c_str()), 0);
  EXPECT_EQ(_wremove(Win(u"\\C.TXT").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  fs::create_directory(root_ / "dir");
  // POSIX remove would delete this empty folder; the CRT call has to refuse it.
  EXPECT_EQ(_wremove(Win(u"\\dir").c_str()), -1);
  EXPECT_EQ(errno, EACCES);
}

}  // namespace
