// The flushing exit that ends a run after a program update, in a second
// process: the queued log line reaches the file, the running platform
// manager is stopped, and the exit code is 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/update/patch_names.h"
#include "platform/base/utf.h"
#include "tests/platform/support/child_process.h"

namespace {

// Waits at most `limitMs` for the child; -1 when it had to be killed.
int WaitForExit(pid_t pid, int limitMs) {
  // WNOHANG keeps waitpid from blocking, so a hung child cannot hang the test. Only the sleeps are
  // counted: a limit of 20000 allows 2000 polls.
  for (int waited = 0; waited < limitMs; waited += 10) {
    int status = 0;
    // A child ended by a signal gives -2, which keeps a crash apart from both a timeout (-1) and a
    // real exit code.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

TEST(FlushingExit, DrainsTheLogStopsTheManagersAndExitsWithZero) {
  // mkdtemp replaces the six X characters in the string's own buffer, so from the next line on the
  // string holds the real folder name.
  std::string folder = (std::filesystem::temp_directory_path() / "flush_exit_XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  pid_t pid = 0;
  int out = -1;
  ASSERT_TRUE(platform::testing::SpawnWithPipedOutput("app_child_flush_exit", {folder}, pid, out));
  EXPECT_EQ(WaitForExit(pid, 20000), 0);
  ::close(out);
  // Opened only after the child has ended, so whatever its exit flushed is already in the file.
  std::ifstream in(folder + "/Log/20240305_msg.LOG", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string text;
  // Skips the first two bytes, then joins pairs with the low byte first: 0x74 0x00 becomes U+0074,
  // "t". The unsigned casts stop bytes from 0x80 up being sign-extended into the other half, and
  // the i + 1 bound drops an odd last byte.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  EXPECT_NE(platform::Utf16ToUtf8(text).find("the line before the exit"), std::string::npos);
  std::filesystem::remove_all(folder);
}

// The name is what follows the last slash. An empty URL, a lone "/" or one without any slash gives
// the default name, while an unusable last part gives an empty string, not the default.
TEST(ProgramFileName, FromTheApplicationUrl) {
  struct Row {
    const char16_t* url;
    const char16_t* name;
  } rows[] = {
      {u"", u"雲杉股市.exe"},
      {u"/", u"雲杉股市.exe"},
      {u"new.exe", u"雲杉股市.exe"},
      {u"/app/new.exe", u"new.exe"},
      {u"https://cdn/x/TQ_49.exe", u"TQ_49.exe"},
      {u"/app/", u""},
      {u"/app/..", u""},
      {u"/app/a\\..\\b.exe", u""},
      {u"/app/c:x.exe", u""},
      {u"/app/a\nb.exe", u""},
  };
  for (const Row& row : rows) EXPECT_EQ(ProgramFileNameFromUrl(row.url), CString(row.name)) << platform::Utf16ToUtf8(row.url);
}

// Parts are joined by single forward slashes, and none may be empty, "." or "..". "=", brackets
// and line breaks are refused too: they have a meaning in INI files, and UpdateNote.ini uses file
// names as keys.
TEST(UpdateNames, OnlyRelativeNamesOfPlainParts) {
  struct Row {
    const char16_t* name;
    bool safe;
  } rows[] = {
      {u"SYS/SET/TQ.ui", true},   {u"a.txt", true},          {u"x/y/z.tree", true},
      {u"", false},               {u"/etc/passwd", false},   {u"../a", false},
      {u"a/../../b", false},      {u"a//b", false},          {u"a\\b", false},
      {u"C:/a", false},           {u"k=v", false},           {u"[SYS]", false},
      {u"a/", false},             {u"a\rb", false},          {u"./a", false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsSafeUpdateName(row.name), row.safe) << platform::Utf16ToUtf8(row.name);
}

}  // namespace
