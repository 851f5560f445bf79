/*
 * Checks how Windows command lines are split into arguments, how processes are started and
 * awaited, and how shell opens treat URLs, files and programs. The splitting cases only compare
 * strings; the others work in a fresh temporary folder, most of them starting a real child program
 * that writes the arguments it got to a file, one per line, for the test to read back once the
 * child has ended. Opens meet a script named xdg-open put first on PATH, which leaves a record of
 * its own. PATH belongs to the whole process, so the fixture saves it before a test and puts it
 * back after.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/globalmem.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/sync.h"
#include "platform/base/utf.h"
#include "platform/shell/process.h"
#include "platform/shell/shellapi.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty list, so missing output shows as a mismatch in the
// caller's comparison. An empty line comes back as an empty string, which is how an empty argument
// is seen; an argument holding a newline would count as two.
std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::u16string W(const std::string& utf8) { return platform::Utf8ToUtf16(utf8); }

struct ArgvCase {
  const char16_t* line;
  std::vector<std::u16string> args;
};

TEST(CommandLineToArgvW, SplitsAsWindowsPrograms) {
  // Backslashes count only before a quote: a pair gives one backslash, and an odd one left over
  // makes the quote literal. So three and a quote give \" within the word, while four and a quote
  // give two backslashes and open a quoted part, which keeps "b c" together. Without a quote after
  // them, as in a\\b, both stay. A doubled quote inside a quoted part gives one quote and does not
  // end the part, so ab" c d stays one argument up to the end of the line.
  const ArgvCase cases[] = {
      {u"prog a b", {u"prog", u"a", u"b"}},
      {u"\"C:\\Program Files\\app.exe\" x", {u"C:\\Program Files\\app.exe", u"x"}},
      {u"\"C:\\dir\\\" b", {u"C:\\dir\\", u"b"}},  // no escapes in the program name
      {u"prog \"a b\" c", {u"prog", u"a b", u"c"}},
      {u"prog a\\\\b d\"e f\"g h", {u"prog", u"a\\\\b", u"de fg", u"h"}},
      {u"prog a\\\\\\\"b c d", {u"prog", u"a\\\"b", u"c", u"d"}},
      {u"prog a\\\\\\\\\"b c\" d e", {u"prog", u"a\\\\b c", u"d", u"e"}},
      {u"prog a\"b\"\" c d", {u"prog", u"ab\" c d"}},
      {u"prog \"\" x", {u"prog", u"", u"x"}},
      {u"prog\t a \t", {u"prog", u"a"}},
      {u"prog 中文 \"含 空格\"", {u"prog", u"中文", u"含 空格"}},
  };
  for (const auto& c : cases) {
    // Starts at a value no successful split gives, so a count left unwritten can't pass for a
    // result.
    int count = -1;
    LPWSTR* argv = CommandLineToArgvW(c.line, &count);
    ASSERT_NE(argv, nullptr);
    // Copies the strings out before LocalFree below releases the array; the comparison then works
    // on the test's own copies.
    std::vector<std::u16string> got(argv, argv + count);
    EXPECT_EQ(got, c.args) << platform::Utf16ToUtf8(c.line);
    EXPECT_EQ(argv[count], nullptr);
    EXPECT_EQ(LocalFree(argv), nullptr);
  }
}

TEST(CommandLineToArgvW, EmptyLineGivesTheExecutableAndNullCountFails) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(u"", &count);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(count, 1);
  WCHAR exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  EXPECT_EQ(std::u16string(argv[0]), std::u16string(exe));
  LocalFree(argv);

  // Clears the last error, so that the value read below must come from this call.
  SetLastError(0);
  EXPECT_EQ(CommandLineToArgvW(u"a b", nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/shell_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The child program is looked for beside the running test binary, so the tests don't depend on
    // the working folder.
    child_ = fs::read_symlink("/proc/self/exe").parent_path() / "platform_child_shell_args";
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    // With an error code the removal reports failure without throwing, so a leftover file can't
    // turn a passed test into a failed one.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Starts the child through the command line only and waits for it.
  std::vector<std::string> RunChild(const std::u16string& commandLine, LPCWSTR application,
                                    DWORD* exitCode) {
    // CreateProcessW takes a writable command line, hence a copy of the caller's constant one.
    std::u16string line = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(application, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &si, &pi)) {
      ADD_FAILURE() << "CreateProcessW failed " << GetLastError();
      return {};
    }
    // The exit code and the output file are final only once the process has ended, so the wait
    // comes before both. The file read is always "out" in the test's folder: the command line has
    // to name it as the child's first argument. When the start fails, exitCode keeps the caller's
    // value.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
    GetExitCodeProcess(pi.hProcess, exitCode);
    EXPECT_TRUE(CloseHandle(pi.hThread));
    EXPECT_TRUE(CloseHandle(pi.hProcess));
    return ReadLines(dir_ / "out");
  }

  // A stand-in xdg-open first on PATH: it records how many arguments it got
  // and each of them.
  void InstallFakeOpener() {
    fs::create_directories(dir_ / "bin");
    const fs::path script = dir_ / "bin" / "xdg-open";
    // The script writes to record.tmp and renames it as its last step, so a record that exists is
    // complete. Its first line is the argument count, which tells one argument with spaces from
    // several.
    std::ofstream(script) << "#!/bin/sh\n"
                             "d=$(dirname \"$0\")\n"
                             "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } "
                             "> \"$d/record.tmp\"\n"
                             "mv \"$d/record.tmp\" \"$d/record\"\n";
    fs::permissions(script, fs::perms::owner_all);
    // The old PATH stays behind the new folder because the script itself needs dirname and mv.
    setenv("PATH", ((dir_ / "bin").string() + ":" + oldPath_).c_str(), 1);
  }
  fs::path Record() const { return dir_ / "bin" / "record"; }
  // xdg-open runs on its own; its record appears when it is done.
  std::vector<std::string> AwaitRecord() {
    // Polls for at most 3000 times 5 ms, about 15 seconds. If no record appears, the list is empty
    // and the caller's comparison fails instead of hanging.
    for (int i = 0; i < 3000 && !fs::exists(Record()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto lines = ReadLines(Record());
    // Removed so that the next wait in the same test can't read this open's record.
    fs::remove(Record());
    return lines;
  }

  fs::path dir_;
  fs::path child_;
  std::string oldPath_;
};

TEST_F(ShellTest, CreateProcessRoundTripsTrickyArguments) {
  const std::vector<std::string> args = {
      "plain",        "with space",  "quote\"inside", "trailing\\",      "back\\\\\"quote",
      "",             "中文 參數",   "tab\there",     "$(touch x);&|<>", "\"\"",
      "ends in \\\\", "%PATH%",
  };
  std::u16string line = platform::QuoteCommandLineArgument(W(child_.string())) + u" " +
                        platform::QuoteCommandLineArgument(W((dir_ / "out").string()));
  for (const auto& a : args) line += u" " + platform::QuoteCommandLineArgument(W(a));

  // Not zero, so the check for 0 below shows that the child's exit code was really stored.
  DWORD code = 99;
  auto lines = RunChild(line, nullptr, &code);
  // Two lines come before the arguments: the program's name and the output path. A fatal check,
  // since the range below starts at the third line.
  ASSERT_EQ(lines.size(), args.size() + 2);
  EXPECT_EQ(lines[0], child_.string());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), args);
  EXPECT_EQ(code, 0u);

  // With an application name the command line is handed over whole: its
  // first word is what the program sees as its own name.
  const std::u16string app = platform::ToWindowsPath(child_.string());
  lines = RunChild(u"shown-name " + platform::QuoteCommandLineArgument(W((dir_ / "out").string())) +
                       u" \"a b\" 中文",
                   app.c_str(), &code);
  EXPECT_EQ(lines, (std::vector<std::string>{"shown-name", (dir_ / "out").string(), "a b", "中文"}));
}

TEST_F(ShellTest, ProgramPathWithSpacesIsFoundWordByWord) {
  // "my" exists as a folder: a folder is never taken for the program.
  fs::create_directories(dir_ / "my" / "app");
  fs::create_directories(dir_ / "my app");
  fs::copy_file(child_, dir_ / "my app" / "child");
  // The C runtime splits the unquoted path, so the program's first argument
  // is "app/child": relative to the working folder it names the output.
  std::u16string line = W((dir_ / "my app" / "child").string() + " x --exit-code=3");
  // With "my" as the working folder, "app/child" names a file under my/app, apart from the program
  // itself in "my app". Taking the path only up to the first space would find the folder "my", so
  // the search has to go on to the next word.
  const std::u16string folder = W((dir_ / "my").string());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             folder.c_str(), &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 3u);
  EXPECT_EQ(ReadLines(dir_ / "my" / "app" / "child"),
            (std::vector<std::string>{(dir_ / "my").string(), "app/child", "x", "--exit-code=3"}));
}

TEST_F(ShellTest, ProcessHandleSignalsAtExitWithTheExitCode) {
  // The child stays running until this file exists, so the checks for a live process below don't
  // race against its exit.
  const fs::path go = dir_ / "go";
  std::u16string line = W(child_.string() + " - --exit-code=7 --wait-for=" + go.string());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi));
  EXPECT_NE(pi.dwProcessId, 0u);
  EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
  DWORD code = 0;
  // A wait of zero only polls: a timeout here means the process has not ended.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  std::ofstream(go).put('x');
  // TRUE asks for all the handles, so the thread's handle has to be signalled at the exit as well
  // as the process's.
  HANDLE both[] = {pi.hProcess, pi.hThread};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ShellTest, BadStartsFailWithWindowsErrors) {
  const std::u16string missing = W((dir_ / "no-such-program").string());
  const std::u16string child = W(child_.string());
  struct Case {
    const char* what;
    const char16_t* application;
    std::u16string line;
    const char16_t* folder;
    DWORD error;
  };
  // The application pointers refer to the strings above, which have to outlive the table. In
  // "missing quoted" the quotes make " x" part of the name, and in "bad folder" the program does
  // exist, so the error can come only from the folder.
  const Case cases[] = {
      {"missing application", missing.c_str(), u"x", nullptr, ERROR_FILE_NOT_FOUND},
      {"missing path", nullptr, missing + u" a", nullptr, ERROR_FILE_NOT_FOUND},
      {"missing quoted", nullptr, u"\"" + missing + u" x\" a", nullptr, ERROR_FILE_NOT_FOUND},
      {"missing bare name", nullptr, u"no-such-program-anywhere a", nullptr, ERROR_FILE_NOT_FOUND},
      {"empty", nullptr, u"", nullptr, ERROR_INVALID_PARAMETER},
      {"bad folder", nullptr, child + u" -", u"\\no\\such\\folder", ERROR_DIRECTORY},
  };
  for (const auto& c : cases) {
    std::u16string line = c.line;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    SetLastError(0);
    EXPECT_FALSE(CreateProcessW(c.application, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                c.folder, &si, &pi))
        << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
    EXPECT_EQ(pi.hProcess, nullptr) << c.what;
  }
}

TEST_F(ShellTest, OpenHandsTheUrlToXdgOpenAsOneArgument) {
  InstallFakeOpener();
  // Characters a shell would act on (&, ;, |, $(), backquotes, quotes, spaces) have to arrive
  // unchanged. Passed through a shell, the first URL would already be cut at the &.
  const char* urls[] = {
      "https://example.com/a?x=1&y=2;z=3",
      "http://example.com/$(touch pwned)`id`",
      "mailto:someone@example.com?subject=hi there&body=a|b",
      "https://例子.tw/路徑 with space/'quote'\"",
      "HTTPS://EXAMPLE.COM/UPPER",
  };
  for (const char* url : urls) {
    const std::u16string wide = W(url);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, u"open", wide.c_str(), nullptr, nullptr, 1));
    // ShellExecuteW's result is a number in the shape of a handle: above 32 means success,
    // anything else is an error code.
    EXPECT_GT(result, 32) << url;
    EXPECT_EQ(AwaitRecord(), (std::vector<std::string>{"1", url}));
  }
  EXPECT_FALSE(fs::exists(dir_ / "bin" / "pwned"));
}

TEST_F(ShellTest, OpenFilesAndFolders) {
  InstallFakeOpener();
  fs::create_directories(dir_ / "Docs");
  std::ofstream(dir_ / "Docs" / "Report.txt") << "text";
  // Found without regard to case, handed over as the Linux path.
  const std::u16string file = platform::ToWindowsPath(dir_.string()) + u"\\docs\\REPORT.TXT";
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, nullptr, 1)),
            32);
  EXPECT_EQ(AwaitRecord(), (std::vector<std::string>{"1", (dir_ / "Docs" / "Report.txt").string()}));

  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  // Asks for the process handle, which the caller then has to close. Waiting on it replaces the
  // polling: the script's rename is its last step, so the record is there when the process has
  // ended.
  sei.fMask = SEE_MASK_NOCLOSEPROCESS;
  sei.lpVerb = u"open";
  const std::u16string folder = W((dir_ / "Docs").string());
  sei.lpFile = folder.c_str();
  ASSERT_TRUE(ShellExecuteExW(&sei));
  ASSERT_NE(sei.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(sei.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(sei.hProcess);
  EXPECT_EQ(ReadLines(Record()), (std::vector<std::string>{"1", (dir_ / "Docs").string()}));
}

TEST_F(ShellTest, OpenOnAProgramStartsItWithTheParameters) {
  InstallFakeOpener();
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS;
  const std::u16string program = W(child_.string());
  const std::u16string parameters = W((dir_ / "out").string() + " \"two words\" 中文");
  // No verb is set, so the default applies. The parameters follow the program's path as further
  // arguments, the first of them being the child's output file.
  sei.lpFile = program.c_str();
  sei.lpParameters = parameters.c_str();
  ASSERT_TRUE(ShellExecuteExW(&sei));
  ASSERT_NE(sei.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(sei.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(sei.hProcess);
  EXPECT_EQ(ReadLines(dir_ / "out"),
            (std::vector<std::string>{child_.string(), (dir_ / "out").string(), "two words", "中文"}));
  EXPECT_FALSE(fs::exists(Record()));
}

TEST_F(ShellTest, RefusedOpens) {
  InstallFakeOpener();
  const std::u16string missing = W((dir_ / "missing.txt").string());
  struct Case {
    const char16_t* verb;
    std::u16string file;
    INT_PTR result;
    DWORD error;
  };
  // Each refusal shows both in the returned code and in the last error. A missing file and an
  // empty name count as not found; the schemes here have no association, and neither has "print",
  // even for a URL that "open" accepts.
  const Case cases[] = {
      {u"open", missing, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {u"open", u"", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {u"open", u"ftp://example.com/x", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {u"open", u"javascript:alert(1)", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {u"open", u"file:///etc/passwd", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {u"print", u"https://example.com", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, c.verb, c.file.c_str(), nullptr, nullptr, 1)),
              c.result)
        << platform::Utf16ToUtf8(c.file);
    EXPECT_EQ(GetLastError(), c.error) << platform::Utf16ToUtf8(c.file);
  }
  EXPECT_FALSE(fs::exists(Record()));
}

TEST_F(ShellTest, ElevationIsRefusedWithOneLine) {
  InstallFakeOpener();
  const std::u16string program = W(child_.string());
  // Captures the error output over both attempts, so the text compared below has to hold exactly
  // one line for each.
  testing::internal::CaptureStderr();
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"runas", program.c_str(), nullptr, nullptr, 1)),
            SE_ERR_ACCESSDENIED);
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS;
  // Written in another case than above: the verb is matched without regard to case.
  sei.lpVerb = u"RunAs";
  sei.lpFile = program.c_str();
  EXPECT_FALSE(ShellExecuteExW(&sei));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(reinterpret_cast<INT_PTR>(sei.hInstApp), SE_ERR_ACCESSDENIED);
  EXPECT_EQ(sei.hProcess, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ShellExecute: elevation refused\nShellExecute: elevation refused\n");
  EXPECT_FALSE(fs::exists(Record()));
}

TEST_F(ShellTest, NoXdgOpenMeansNoAssociation) {
  fs::create_directories(dir_ / "empty");
  // Replaces PATH instead of extending it, so that an xdg-open installed on the machine can't be
  // found either.
  setenv("PATH", (dir_ / "empty").string().c_str(), 1);
  SetLastError(0);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(
                ShellExecuteW(nullptr, u"open", u"https://example.com", nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_ASSOCIATION));
}

}  // namespace
