/*
 * Opens links, documents, folders and programs for Windows-style calls, and splits command lines.
 * ShellExecuteW and ShellExecuteExW both go through Open, which sorts its target into a link with
 * an accepted scheme, a program to spawn itself, or a path for xdg-open. Open answers with a
 * number, above 32 for success, and sets the last error on failure; its two callers differ in how
 * they hand back that number and the process handle. CommandLineToArgvW stands apart and shares
 * just the splitter with them.
 */
#include "platform/shell/shellapi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globalmem.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

namespace {

constexpr INT_PTR kShellSuccess = 42;

bool EqualsAscii(std::u16string_view text, std::u16string_view ascii) {
  return platform::EqualNoCase(text, ascii);
}

// The scheme of a URL ("https" of "https://..."), or empty. One letter
// before ":" is a drive, not a scheme.
std::u16string_view Scheme(std::u16string_view target) {
  const size_t colon = target.find(u':');
  // In "C:\a.txt" the colon is at 1, so this is a path; in "mailto:x" it is at 6 and the scheme is
  // "mailto".
  if (colon == std::u16string_view::npos || colon < 2) return {};
  for (size_t i = 0; i < colon; ++i) {
    const char16_t c = target[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
    // Digits, "+", "-" and "." count only after a first letter; any other character before the
    // colon makes the target a path.
    if (!letter && !(i > 0 && other)) return {};
  }
  return target.substr(0, colon);
}

std::string FindOnPath(const char* name) {
  const char* pathVar = std::getenv("PATH");
  std::string_view paths = pathVar ? pathVar : "/usr/local/bin:/usr/bin:/bin";
  while (!paths.empty()) {
    const size_t colon = paths.find(':');
    // For the last entry colon is npos, and substr then takes all that is left.
    const std::string_view entry = paths.substr(0, colon);
    // An empty entry, as in "/bin::/usr/bin", is skipped instead of standing for the current
    // directory.
    if (!entry.empty()) {
      std::string path = std::string(entry) + "/" + name;
      struct stat st {};
      // access alone would accept a directory, whose execute bit means that it can be entered.
      if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
        return path;
    }
    if (colon == std::string_view::npos) break;
    paths.remove_prefix(colon + 1);
  }
  return {};
}

// A program this system can run: executable by us and an ELF image or a
// script with "#!". Documents that merely carry an execute bit are opened.
bool IsProgram(const std::string& path) {
  if (::access(path.c_str(), X_OK) != 0) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[4] = {};
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // The literal is split because "E" is a hex digit and would otherwise be read as part of the
  // \x7f escape. The count n guards short files: two bytes are enough for "#!", four are needed
  // for ELF.
  return (n == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) || (n >= 2 && head[0] == '#' && head[1] == '!');
}

std::string Absolute(const std::string& path, const std::string& base) {
  if (path.empty() || path[0] == '/') return path;
  // A relative base is itself resolved against the current directory, so the recursion is one
  // level deep: "a.txt" with base "docs" in /home/u gives /home/u/docs/a.txt.
  if (!base.empty()) return (base[0] == '/' ? base : Absolute(base, {})) + "/" + path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// The open verb. Returns the ShellExecute result and sets the last error.
INT_PTR Open(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, HANDLE* process) {
  // Cleared before any return, so a caller that asked for the handle finds null after every
  // failure.
  if (process) *process = nullptr;
  const std::u16string_view verbText = verb ? verb : u"";
  if (EqualsAscii(verbText, u"runas")) {
    static const char kLine[] = "ShellExecute: elevation refused\n";
    [[maybe_unused]] const ssize_t written = ::write(2, kLine, sizeof kLine - 1);
    SetLastError(ERROR_ACCESS_DENIED);
    return SE_ERR_ACCESSDENIED;
  }
  if (!verbText.empty() && !EqualsAscii(verbText, u"open")) {
    SetLastError(ERROR_NO_ASSOCIATION);
    return SE_ERR_NOASSOC;
  }
  const std::u16string_view target = file ? file : u"";
  if (target.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return SE_ERR_FNF;
  }

  std::string opened;  // what xdg-open gets
  const std::u16string_view scheme = Scheme(target);
  if (!scheme.empty()) {
    if (!EqualsAscii(scheme, u"http") && !EqualsAscii(scheme, u"https") &&
        !EqualsAscii(scheme, u"mailto")) {
      SetLastError(ERROR_NO_ASSOCIATION);
      return SE_ERR_NOASSOC;
    }
    opened = platform::Utf16ToUtf8(target);
  } else {
    const std::string folder =
        directory && *directory ? platform::ToLinuxPath(directory) : std::string();
    std::string path = platform::ToLinuxPath(target);
    // The first conversion knew nothing of the folder, so the joined path is converted again as a
    // whole.
    if (!path.empty() && path[0] != '/' && !folder.empty()) {
      // Relative to the given folder, matched without regard to case.
      path = platform::ToLinuxPath(platform::ToWindowsPath(Absolute(folder, {})) + u"\\" +
                                   std::u16string(target));
    }
    path = Absolute(path, {});
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return SE_ERR_FNF;
    }
    // Folders usually pass the execute check too; the regular file test sends them on to xdg-open.
    if (S_ISREG(st.st_mode) && IsProgram(path)) {
      // The dummy word "x" takes the program's place at index 0, and the loop below starts at 1 to
      // drop it. Parameters "-v file" thus give argv path, "-v", "file".
      std::vector<std::u16string> args = platform::SplitCommandLine(
          u"x " + std::u16string(parameters ? parameters : u""));
      std::vector<std::string> argv{path};
      for (size_t i = 1; i < args.size(); ++i) argv.push_back(platform::Utf16ToUtf8(args[i]));
      PROCESS_INFORMATION info{};
      const DWORD error = platform::SpawnProcess(path, argv, folder.empty() ? nullptr : &folder,
                                                 nullptr, false, &info);
      // The last error keeps the exact spawn error, while the result narrows it to three codes,
      // with access denied for whatever is neither a missing file nor lack of memory.
      if (error != 0) {
        SetLastError(error);
        return error == ERROR_FILE_NOT_FOUND ? SE_ERR_FNF
               : error == ERROR_NOT_ENOUGH_MEMORY ? SE_ERR_OOM
                                                  : SE_ERR_ACCESSDENIED;
      }
      // The thread handle is not passed on, so it is closed here. The process handle goes to a
      // caller that asked for it, who must then close it; closing it here does not end the
      // program.
      CloseHandle(info.hThread);
      if (process) *process = info.hProcess;
      else CloseHandle(info.hProcess);
      return kShellSuccess;
    }
    opened = path;
  }

  // The target is one argument of xdg-open, never text for a shell.
  const std::string opener = FindOnPath("xdg-open");
  if (opener.empty()) {
    SetLastError(ERROR_NO_ASSOCIATION);
    return SE_ERR_NOASSOC;
  }
  PROCESS_INFORMATION info{};
  // The first list entry is argv[0], the second the target. Parameters and directory are not used
  // on this path.
  const DWORD error =
      platform::SpawnProcess(opener, {"xdg-open", opened}, nullptr, nullptr, false, &info);
  if (error != 0) {
    SetLastError(ERROR_NO_ASSOCIATION);
    return SE_ERR_NOASSOC;
  }
  CloseHandle(info.hThread);
  // This is the process of xdg-open itself, not of the application that shows the target.
  if (process) *process = info.hProcess;
  else CloseHandle(info.hProcess);
  return kShellSuccess;
}

HINSTANCE AsInstance(INT_PTR value) { return reinterpret_cast<HINSTANCE>(value); }

}  // namespace

HINSTANCE ShellExecuteW(HWND /*hwnd*/, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                        LPCWSTR lpDirectory, INT /*nShowCmd*/) {
  return AsInstance(Open(lpOperation, lpFile, lpParameters, lpDirectory, nullptr));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  // cbSize must match exactly; on a mismatch no other field is read or written.
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HANDLE process = nullptr;
  // Without the mask bit Open gets no place for the handle and closes it itself, so hProcess
  // becomes null below.
  const INT_PTR result = Open(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory,
                              (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? &process : nullptr);
  info->hInstApp = AsInstance(result);
  info->hProcess = process;
  // 42 gives TRUE; SE_ERR_NOASSOC, 31, gives FALSE.
  return result > 32 ? TRUE : FALSE;
}

LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs) {
  if (!pNumArgs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> args;
  if (!lpCmdLine || !*lpCmdLine) {
    WCHAR exe[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
    args.emplace_back(exe, n);
  } else {
    args = platform::SplitCommandLine(lpCmdLine);
  }
  // One block holds the pointers, a closing null pointer and then the strings with their
  // terminators. For "a" and "bc", with 8-byte pointers and 2-byte characters, that is 24 + 4 + 6
  // = 34 bytes.
  size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
  for (const auto& a : args) bytes += (a.size() + 1) * sizeof(WCHAR);
  auto* block = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, bytes));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* text = reinterpret_cast<WCHAR*>(block + args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    block[i] = text;
    // The extra character copied is the terminator that c_str guarantees.
    std::memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(WCHAR));
    text += args[i].size() + 1;
  }
  // The closing null is not included in the count given to the caller.
  block[args.size()] = nullptr;
  *pNumArgs = static_cast<int>(args.size());
  return block;
}
