/*
 * Turns an unhandled crash into a minidump and then runs the program again to report it.
 * InstallCrashFilter does the allocating work beforehand and leaves the dump folder in a static
 * array, which the filter later reads inside the signal handler. Two atomics steer the filter:
 * g_filterThread admits one thread at a time, and g_dumpWritten closes it for good once a dump is
 * complete.
 */
#include "app/crash/crash_filter.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "app/crash/crash_context.h"
#include "app/crash/crash_paths.h"
#include "app/crash/crash_report_mode.h"
#include "platform/crash/signal_safe.h"

namespace {

using platform::crash::SafeText;

// Prepared at install: the dump folder with a trailing "/".
char g_dumpFolder[4096];
std::atomic<bool> g_dumpWritten{false};
// Thread id of the thread inside the filter, 0 when none is.
std::atomic<long> g_filterThread{0};

// UTF-16 path to UTF-8 for a trace, without allocation.
void TraceWide(const WCHAR* text) {
  SafeText<2048> out;
  char bytes[5];
  for (; text && *text; ++text) {
    char32_t c = *text;
    // Joins a surrogate pair into one code point: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600. Looking at text[1] is fine at the end of the text, because it is then the closing
    // zero. An unpaired half falls through to the three-byte form.
    if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
      ++text;
    }
    int n = 0;
    if (c < 0x80) {
      bytes[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    bytes[n] = '\0';
    out.Append(bytes);
  }
  platform::crash::SafeTrace(out.c_str());
}

}  // namespace

void InstallCrashFilter() {
  InitCrashPaths();
  const std::string folder = CrashLinuxPath(GetCrashPaths().dumpFolder) + "/";
  // The strict comparison leaves room for the closing zero. A longer path leaves the array empty,
  // and the filter then returns without a dump.
  if (folder.size() < sizeof g_dumpFolder) std::memcpy(g_dumpFolder, folder.c_str(), folder.size() + 1);
  RefreshCrashContext();
  // Last, because the filter can run as soon as it is set and needs the folder and context
  // prepared above.
  SetUnhandledExceptionFilter(&CrashExceptionFilter);
}

BOOL MiniDumpCallback(PVOID, PMINIDUMP_CALLBACK_INPUT input, PMINIDUMP_CALLBACK_OUTPUT output) {
  if (input == nullptr || output == nullptr) return FALSE;
  switch (input->CallbackType) {
    case ModuleCallback:
      // Clearing ModuleWriteModule drops this one module from the dump; the TRUE returned
      // afterwards lets the writing go on.
      if (!(output->ModuleWriteFlags & ModuleReferencedByMemory)) {
        platform::crash::SafeTrace("Excluding module: ");
        TraceWide(input->Module.FullPath);
        platform::crash::SafeTrace(" \n");
        output->ModuleWriteFlags &= ~static_cast<ULONG>(ModuleWriteModule);
      }
      return TRUE;
    case ThreadCallback:
    case ThreadExCallback:
    case IncludeThreadCallback:
    case IncludeModuleCallback:
      return TRUE;
    default:
      return FALSE;
  }
}

LONG CrashExceptionFilter(EXCEPTION_POINTERS* pointers) {
  if (g_dumpWritten.load()) return EXCEPTION_EXECUTE_HANDLER;
  long idle = 0;
  // Succeeds only when the value is still 0. A crash in another thread, or a fault in the filter
  // itself, finds an id there and returns at once.
  if (!g_filterThread.compare_exchange_strong(idle, syscall(SYS_gettid))) return EXCEPTION_EXECUTE_HANDLER;
  platform::crash::SafeTrace("\nCrash callback function...\n");
  if (g_dumpFolder[0] == '\0') {
    g_filterThread.store(0);
    return EXCEPTION_EXECUTE_HANDLER;
  }

  const auto now = platform::crash::SafeLocalNow();
  // Fixed widths keep the names in time order: hour 9, minute 5, second 2 gives 090502.
  SafeText<64> name;
  name.AppendNumber(static_cast<std::uint64_t>(now.year), 4)
      .AppendNumber(static_cast<std::uint64_t>(now.month), 2)
      .AppendNumber(static_cast<std::uint64_t>(now.day), 2)
      .Append("_")
      .AppendNumber(static_cast<std::uint64_t>(now.hour), 2)
      .AppendNumber(static_cast<std::uint64_t>(now.minute), 2)
      .AppendNumber(static_cast<std::uint64_t>(now.second), 2)
      .Append(".dmp");
  SafeText<4200> path;
  path.Append(g_dumpFolder).Append(name.c_str());

  const int fd = platform::crash::SafeCreateNewFile(path.c_str());
  bool written = false;
  if (fd >= 0) {
    MINIDUMP_EXCEPTION_INFORMATION exception{pointers && pointers->ContextRecord ? pointers->ContextRecord->ThreadId : 0,
                                             pointers, TRUE};
    std::size_t contextLength = 0;
    const void* context = PublishedCrashContext(&contextLength);
    MINIDUMP_USER_STREAM stream{kCrashContextStream, static_cast<ULONG>(contextLength), const_cast<void*>(context)};
    // Before the first publish the context is null; the count of 0 then leaves the stream out.
    MINIDUMP_USER_STREAM_INFORMATION streams{context ? 1u : 0u, &stream};
    MINIDUMP_CALLBACK_INFORMATION callback{&MiniDumpCallback, nullptr};
    written = platform::crash::WriteMiniDump(
        fd, static_cast<MINIDUMP_TYPE>(MiniDumpScanMemory | MiniDumpWithIndirectlyReferencedMemory), &exception,
        &streams, &callback);
    platform::crash::SafeClose(fd);
  }
  if (!written) {
    // A negative fd means that no file was created here, so whatever has that name stays.
    if (fd >= 0) unlink(path.c_str());  // no half dump for the sender to find
    // With g_dumpWritten still false, releasing the filter lets a later crash try again.
    g_filterThread.store(0);
    return EXCEPTION_EXECUTE_HANDLER;
  }
  // Set before the report program is started, so the filter stays closed after g_filterThread
  // returns to 0.
  g_dumpWritten.store(true);
  platform::crash::SafeTrace(path.c_str());
  platform::crash::SafeTrace("\n");

  const char* program = platform::crash::ExecutablePath();
  if (program[0] != '\0') {
    // Passes the bare file name, not the path. The list must end with a null pointer.
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(kCrashReportSwitch),
                    const_cast<char*>(name.c_str()), nullptr};
    platform::crash::SafeRunAndWait(program, argv);
  }
  g_filterThread.store(0);
  return EXCEPTION_EXECUTE_HANDLER;
}
