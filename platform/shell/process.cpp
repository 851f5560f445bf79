/*
 * Starts Linux programs behind the Windows process calls and gives out handles that can be waited
 * on. CreateProcessW settles the program file, arguments, folder and environment, then
 * SpawnProcess starts the child and registers its handles. A detached thread per child runs Reap,
 * which collects the exit status, marks the shared ProcessObject finished and wakes the waiters.
 * That finished state is guarded by WaitLock, which callers of the methods ending in Locked must
 * hold.
 */
#include "platform/shell/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/base/files.h"
#include "platform/base/kernel_object.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/utf.h"

extern char** environ;

namespace {

using platform::WaitLock;

// A started program. A reaper thread waits for it so that it never lingers
// as a zombie, whether or not anyone keeps its handle.
class ProcessObject final : public platform::Waitable {
 public:
  explicit ProcessObject(pid_t pid) : pid_(pid) {}
  bool IsSignaledLocked(DWORD) const override { return finished_; }
  pid_t pid() const { return pid_; }
  DWORD ExitCodeLocked() const { return finished_ ? exitCode_ : STILL_ACTIVE; }
  void FinishLocked(DWORD code) {
    exitCode_ = code;
    finished_ = true;
  }

 private:
  // Constant, so it is read without the lock, and it stays readable after the program has ended
  // and been reaped.
  const pid_t pid_;
  bool finished_ = false;
  // STILL_ACTIVE is 259, which a finished program cannot produce: exit statuses stop at 255, and
  // 128 plus a signal number stays below that.
  DWORD exitCode_ = STILL_ACTIVE;
};

// The program's main thread: ends with the program.
class ProcessThreadObject final : public platform::Waitable {
 public:
  explicit ProcessThreadObject(std::shared_ptr<ProcessObject> process)
      : process_(std::move(process)) {}
  bool IsSignaledLocked(DWORD threadId) const override {
    return process_->IsSignaledLocked(threadId);
  }

 private:
  // Shares ownership, so the thread handle goes on working after the process handle is closed.
  std::shared_ptr<ProcessObject> process_;
};

// Runs on the child's own thread and blocks until the child ends, retrying when a signal
// interrupts the wait. An exit status of 3 is kept as 3; death by SIGKILL (9) becomes 137. If
// waitpid fails otherwise, the code is 0 and the object is still marked finished, so that waits on
// it can end.
void Reap(const std::shared_ptr<ProcessObject>& process) {
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(process->pid(), &status, 0);
  } while (r < 0 && errno == EINTR);
  DWORD code = 0;
  if (r == process->pid()) {
    if (WIFEXITED(status)) code = static_cast<DWORD>(WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) code = 128u + static_cast<DWORD>(WTERMSIG(status));
  }
  {
    std::lock_guard lock(WaitLock());
    process->FinishLocked(code);
  }
  // The state must be set before this call, or a woken waiter would find the process still running
  // and go back to sleep.
  platform::NotifyWaiters();
}

DWORD SpawnError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    case E2BIG:
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// What separates a command line's arguments: blanks and tabs only.
bool IsArgumentBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool HasExtension(std::u16string_view name) {
  const size_t slash = name.find_last_of(u"\\/");
  // Only a dot after the last separator counts: "C:\my.app\run" has no extension, so ".exe" is
  // tried for it too.
  const size_t dot = name.rfind(u'.');
  return dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash);
}

// Linux path of an existing program file for a name on the command line;
// empty when there is none (folders do not count, as on Windows).
std::string FindProgram(std::u16string_view name) {
  if (name.empty()) return {};
  std::vector<std::u16string> candidates{std::u16string(name)};
  if (!HasExtension(name)) candidates.push_back(std::u16string(name) + u".exe");
  const bool bare = name.find_first_of(u"\\/:") == std::u16string_view::npos;
  if (!bare) {
    for (const auto& candidate : candidates) {
      std::string path = platform::ToLinuxPath(candidate);
      // Execute permission is not checked for a name with a path: such a file is returned, and the
      // spawn then reports access denied rather than file not found.
      if (platform::IsRegularFile(path)) return path;
    }
    return {};
  }
  std::vector<std::u16string> folders{platform::ProgramFolder()};
  if (char cwd[4096]; ::getcwd(cwd, sizeof cwd)) folders.push_back(platform::ToWindowsPath(cwd));
  const char* pathVar = std::getenv("PATH");
  std::string_view paths = pathVar ? pathVar : "/usr/local/bin:/usr/bin:/bin";
  while (!paths.empty()) {
    const size_t colon = paths.find(':');
    const std::string_view entry = paths.substr(0, colon);
    // An empty entry would mean the current folder, which is already listed.
    if (!entry.empty()) folders.push_back(platform::ToWindowsPath(entry));
    if (colon == std::string_view::npos) break;
    paths.remove_prefix(colon + 1);
  }
  // Folder order decides first: both spellings are tried in one folder before the next is looked
  // at. A file that may not be executed is passed over, so a later folder can still supply the
  // program.
  for (const auto& folder : folders) {
    if (folder.empty()) continue;
    for (const auto& candidate : candidates) {
      std::string path = platform::ToLinuxPath(folder + u"\\" + candidate);
      if (platform::IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0) return path;
    }
  }
  return {};
}

// Puts the current folder in front of a relative path; the path comes back unchanged if that
// folder cannot be read.
std::string Absolute(const std::string& path) {
  if (path.empty() || path.starts_with('/')) return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

std::vector<std::string> ToUtf8(const std::vector<std::u16string>& args) {
  std::vector<std::string> out;
  out.reserve(args.size());
  for (const auto& a : args) out.push_back(platform::Utf16ToUtf8(a));
  return out;
}

// A Windows environment block: entries ending in NUL, the block in a second
// NUL. Entries that start with "=" are Windows' per-drive folders.
template <class Char>
std::vector<std::string> ReadEnvironment(const Char* block) {
  std::vector<std::string> out;
  // An empty entry ends the block. The entries "A=1" and "=C:=C:\work" yield just "A=1", as do
  // entries with no "=" at all, which are dropped. Narrow blocks are copied byte for byte, without
  // conversion.
  for (const Char* p = block; *p;) {
    const Char* end = p;
    while (*end) ++end;
    std::string entry;
    if constexpr (sizeof(Char) == 2) {
      entry = platform::Utf16ToUtf8(std::u16string_view(p, static_cast<size_t>(end - p)));
    } else {
      entry.assign(p, end);
    }
    if (!entry.empty() && entry[0] != '=' && entry.find('=') != std::string::npos)
      out.push_back(std::move(entry));
    p = end + 1;
  }
  return out;
}

}  // namespace

namespace platform {

// Works in two passes over one index, because the program name follows simpler rules than the
// arguments. A line that begins with a blank yields an empty program name first: " run x" gives
// "", "run" and "x". An unclosed quote runs to the end of the line.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  if (line.empty()) return args;
  size_t i = 0;
  const size_t n = line.size();
  // The program name: quotes group, nothing escapes.
  {
    std::u16string program;
    bool quoted = false;
    for (; i < n; ++i) {
      const char16_t c = line[i];
      if (c == u'"') {
        quoted = !quoted;
        continue;
      }
      if (IsArgumentBlank(c) && !quoted) break;
      program += c;
    }
    args.push_back(std::move(program));
  }
  for (;;) {
    while (i < n && IsArgumentBlank(line[i])) ++i;
    if (i >= n) break;
    std::u16string arg;
    bool quoted = false;
    while (i < n) {
      const char16_t c = line[i];
      if (IsArgumentBlank(c) && !quoted) break;
      // The whole run of backslashes is counted before deciding, since its meaning depends on what
      // follows. Three and a quote give one backslash and a literal quote; two and a quote give
      // one backslash and leave the quote for the next turn, where it opens or closes a group.
      // Before anything else they are all literal.
      if (c == u'\\') {
        size_t count = 0;
        while (i < n && line[i] == u'\\') {
          ++count;
          ++i;
        }
        if (i < n && line[i] == u'"') {
          arg.append(count / 2, u'\\');
          if (count % 2) {
            arg += u'"';
            ++i;
          }
        } else {
          arg.append(count, u'\\');
        }
        continue;
      }
      if (c == u'"') {
        // Stays inside the group after the literal quote: "a""b" reads as a"b.
        if (quoted && i + 1 < n && line[i + 1] == u'"') {
          arg += u'"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    // Pushed even when empty, so that "" on the line counts as an argument.
    args.push_back(std::move(arg));
  }
  return args;
}

// Holds backslashes back until the next character shows whether they need doubling. Meant for
// arguments after the first: SplitCommandLine takes backslashes in the program name literally, so
// doubled ones would stay doubled there.
std::u16string QuoteCommandLineArgument(std::u16string_view argument) {
  if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string_view::npos)
    return std::u16string(argument);
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (const char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      // Twice the backslashes plus one to escape the quote: a\"b is written "a\\\"b".
      out.append(backslashes * 2 + 1, u'\\');
    } else {
      out.append(backslashes, u'\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, u'\\');
  out += u'"';
  return out;
}

DWORD SpawnProcess(const std::string& program, const std::vector<std::string>& argv,
                   const std::string* workingFolder, const std::vector<std::string>* environment,
                   bool inheritHandles, PROCESS_INFORMATION* info) {
  // These arrays point into the caller's strings, which must stay alive and unchanged until
  // posix_spawn returns. Both end in a null pointer, as exec requires.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  if (args.empty()) args.push_back(const_cast<char*>(program.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  // An empty list still gives the child an empty environment; only a null pointer passes on this
  // process's own.
  if (environment) {
    for (const auto& e : *environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return ERROR_NOT_ENOUGH_MEMORY;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // The child starts clean: no blocked signals and no inherited "ignore"
  // (an ignored SIGPIPE would otherwise survive exec).
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The handling of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set to
  // reset.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // Without these flags the mask and the default set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (workingFolder) posix_spawn_file_actions_addchdir_np(&actions, workingFolder->c_str());
  // Closes descriptors from 3 upwards in the child, leaving 0, 1 and 2 as its standard streams.
  if (!inheritHandles) posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(),
                             environment ? env.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number instead of setting errno.
  if (rc != 0) return SpawnError(rc);

  auto process = std::make_shared<ProcessObject>(pid);
  try {
    // The thread's copy of the pointer keeps the object alive until the child is reaped, even if
    // both handles are closed. The child may already have finished before the handles are
    // registered; they are then signaled from the start.
    std::thread([process] { Reap(process); }).detach();
  } catch (const std::system_error&) {
    // Without a reaper the handle could never signal: do not leave a
    // program running that nobody can wait for.
    ::kill(pid, SIGKILL);
    // The killed child still has to be collected here, or it would remain a zombie.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  info->hProcess = RegisterHandle(process);
  info->hThread = RegisterHandle(std::make_shared<ProcessThreadObject>(process));
  info->dwProcessId = static_cast<DWORD>(pid);
  // On Linux a program's main thread has the same id as the process.
  info->dwThreadId = static_cast<DWORD>(pid);
  return 0;
}

}  // namespace platform

BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                    LPSECURITY_ATTRIBUTES /*lpProcessAttributes*/,
                    LPSECURITY_ATTRIBUTES /*lpThreadAttributes*/, BOOL bInheritHandles,
                    DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                    LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  if (!lpStartupInfo || !lpProcessInformation ||
      ((!lpApplicationName || !*lpApplicationName) && (!lpCommandLine || !*lpCommandLine))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (dwCreationFlags & CREATE_SUSPENDED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const std::u16string_view commandLine = lpCommandLine ? lpCommandLine : u"";

  std::string program;
  std::vector<std::u16string> args;
  if (lpApplicationName && *lpApplicationName) {
    program = platform::ToLinuxPath(lpApplicationName);
    args = platform::SplitCommandLine(commandLine);
    // With no command line, argv[0] is the application name as the caller wrote it, not the
    // converted Linux path.
    if (args.empty()) args.push_back(lpApplicationName);
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0) {
      SetLastError(platform::PathError(errno, program));
      return FALSE;
    }
  } else {
    // The arguments are split separately from the search for the program below. For \opt\my
    // app\run without quotes, the program may be found as the whole path, yet argv[0] is "\opt\my"
    // and argv[1] is "app\run".
    args = platform::SplitCommandLine(commandLine);
    size_t i = 0;
    while (i < commandLine.size() && IsArgumentBlank(commandLine[i])) ++i;
    if (i < commandLine.size() && commandLine[i] == u'"') {
      // A missing closing quote makes the rest of the line the name.
      const size_t close = commandLine.find(u'"', i + 1);
      program = FindProgram(commandLine.substr(i + 1, close == std::u16string_view::npos
                                                          ? std::u16string_view::npos
                                                          : close - i - 1));
    } else {
      // Windows' reading of an unquoted path with spaces: each longer run
      // of words is tried until one names a program.
      size_t end = i;
      // Each turn extends the candidate to the end of the next word. A line of blanks alone tries
      // an empty name, finds nothing and ends as file not found.
      while (program.empty()) {
        while (end < commandLine.size() && !IsArgumentBlank(commandLine[end])) ++end;
        program = FindProgram(commandLine.substr(i, end - i));
        if (end >= commandLine.size()) break;
        while (end < commandLine.size() && IsArgumentBlank(commandLine[end])) ++end;
      }
    }
    if (program.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    }
  }
  // The child changes to its working folder before the program is executed, so a relative path
  // would be looked up from there.
  program = Absolute(program);

  std::string folder;
  if (lpCurrentDirectory && *lpCurrentDirectory) {
    folder = platform::ToLinuxPath(lpCurrentDirectory);
    struct stat st {};
    // Checked here because a failed folder change in the child would come back as a spawn error,
    // which SpawnError would report as a missing program.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(ERROR_DIRECTORY);
      return FALSE;
    }
  }
  std::vector<std::string> environment;
  if (lpEnvironment) {
    environment = (dwCreationFlags & CREATE_UNICODE_ENVIRONMENT)
                      ? ReadEnvironment(static_cast<const char16_t*>(lpEnvironment))
                      : ReadEnvironment(static_cast<const char*>(lpEnvironment));
  }

  // Filled locally, so the caller's structure is untouched when the start fails.
  PROCESS_INFORMATION info{};
  const DWORD error = platform::SpawnProcess(program, ToUtf8(args), folder.empty() ? nullptr : &folder,
                                             lpEnvironment ? &environment : nullptr,
                                             bInheritHandles != FALSE, &info);
  if (error != 0) {
    SetLastError(error);
    return FALSE;
  }
  *lpProcessInformation = info;
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hProcess == INVALID_HANDLE_VALUE) {  // GetCurrentProcess()
    *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto process = platform::LookupHandleAs<ProcessObject>(hProcess);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Reap writes the exit code from its own thread, so it is read under the same lock.
  std::lock_guard lock(WaitLock());
  *lpExitCode = process->ExitCodeLocked();
  return TRUE;
}

DWORD GetProcessId(HANDLE hProcess) {
  if (hProcess == INVALID_HANDLE_VALUE) return static_cast<DWORD>(::getpid());
  auto process = platform::LookupHandleAs<ProcessObject>(hProcess);
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    // Zero marks the failure, since no started program has that id.
    return 0;
  }
  return static_cast<DWORD>(process->pid());
}
