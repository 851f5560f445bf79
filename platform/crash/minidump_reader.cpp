// MiniDumpWriteDump over a file handle, and reading dumps back. A dump is
// outside input (a file on disk that may be cut off or damaged): every
// offset and size is checked against the bytes at hand before use.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

#include "platform/base/file_descriptor.h"
#include "platform/base/lasterror.h"
#include "platform/crash/minidump.h"
#include "platform/user/mapped_views.h"

namespace platform::crash {
namespace {

// Comparing the length with what is left after the offset avoids forming offset + length, which
// could wrap for damaged values. With size 100 and offset 40, a length of 60 fits and 61 does not;
// an offset equal to size passes only with length 0.
bool Inside(std::size_t size, std::uint64_t offset, std::uint64_t length) {
  return offset <= size && length <= size - offset;
}

// Copies the bytes out instead of casting the pointer, so T may start at an address that does not
// suit its alignment. It checks no bounds: callers compare the range with the size first.
template <class T>
T Load(const void* base, std::size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof value);
  return value;
}

// The directory entry of the first stream of the type, checked.
const MINIDUMP_DIRECTORY* FindStream(const void* dump, std::size_t size, ULONG streamType) {
  if (dump == nullptr || size < sizeof(MINIDUMP_HEADER)) return nullptr;
  const auto header = Load<MINIDUMP_HEADER>(dump, 0);
  if (header.Signature != MINIDUMP_SIGNATURE || header.Version != MINIDUMP_VERSION) return nullptr;
  const std::uint64_t directoryBytes =
      static_cast<std::uint64_t>(header.NumberOfStreams) * sizeof(MINIDUMP_DIRECTORY);
  if (!Inside(size, header.StreamDirectoryRva, directoryBytes) ||
      header.StreamDirectoryRva % alignof(MINIDUMP_DIRECTORY) != 0)
    return nullptr;
  // Entries are copied out before they are read: a buffer that is not a
  // view may sit at any address.
  for (ULONG32 i = 0; i < header.NumberOfStreams; ++i) {
    const std::size_t at = header.StreamDirectoryRva + i * sizeof(MINIDUMP_DIRECTORY);
    const auto entry = Load<MINIDUMP_DIRECTORY>(dump, at);
    if (entry.StreamType != streamType) continue;
    // The first entry of the type decides: when its data lies outside the dump the search ends,
    // and a later entry of the same type is not tried.
    if (!Inside(size, entry.Location.Rva, entry.Location.DataSize)) return nullptr;
    return reinterpret_cast<const MINIDUMP_DIRECTORY*>(static_cast<const char*>(dump) + at);
  }
  return nullptr;
}

}  // namespace

// Hands out a pointer into the dump itself, so the result lives only as long as the caller's
// buffer. Both outputs are optional and stay untouched on failure, unlike in
// MiniDumpReadDumpStream, which clears them first.
bool ReadDumpStream(const void* dump, std::size_t size, ULONG streamType, const void** stream,
                    ULONG* streamSize) {
  const MINIDUMP_DIRECTORY* entry = FindStream(dump, size, streamType);
  if (entry == nullptr) return false;
  const auto copy = Load<MINIDUMP_DIRECTORY>(entry, 0);
  if (stream) *stream = static_cast<const char*>(dump) + copy.Location.Rva;
  if (streamSize) *streamSize = copy.Location.DataSize;
  return true;
}

// Joins three streams: addresses from the backtrace stream, ranges and paths from the module
// stream, and the process id from the misc stream. A missing or damaged backtrace gives an empty
// list, while missing modules cost only names, not frames.
std::vector<BacktraceFrame> ReadDumpBacktrace(const void* dump, std::size_t size) {
  std::vector<BacktraceFrame> frames;
  const void* stream = nullptr;
  ULONG streamSize = 0;
  if (!ReadDumpStream(dump, size, LinuxBacktraceStream, &stream, &streamSize) || streamSize < 8) return frames;
  const ULONG32 count = Load<ULONG32>(stream, 0);
  // Dividing the space left after the 8-byte header keeps the test free of overflow. A 32-byte
  // stream holds at most (32 - 8) / 8 = 3 addresses, so a count of 4 rejects the whole backtrace.
  if (count > (streamSize - 8) / 8) return frames;

  struct Module {
    MINIDUMP_LINUX_MODULE entry;
    std::string path;
  };
  std::vector<Module> modules;
  const void* moduleStream = nullptr;
  ULONG moduleSize = 0;
  const bool haveModules = ReadDumpStream(dump, size, LinuxModuleStream, &moduleStream, &moduleSize) &&
                           moduleSize >= 8;
  if (haveModules) {
    const ULONG32 moduleCount = Load<ULONG32>(moduleStream, 0);
    std::size_t at = 8;
    for (ULONG32 i = 0; i < moduleCount; ++i) {
      // A module list that is cut short keeps the entries read so far, and the loop ends here
      // however large the stated count is.
      if (!Inside(moduleSize, at, sizeof(MINIDUMP_LINUX_MODULE))) break;
      const auto entry = Load<MINIDUMP_LINUX_MODULE>(moduleStream, at);
      at += sizeof entry;
      if (!Inside(moduleSize, at, entry.PathLength)) break;
      modules.push_back({entry, std::string(static_cast<const char*>(moduleStream) + at, entry.PathLength)});
      // The writer pads each path to 8 bytes, so the step must round up too: a 13-byte path
      // advances by 16.
      at += (entry.PathLength + 7u) & ~7u;
    }
  }

  bool sameProcess = false;
  const void* misc = nullptr;
  ULONG miscSize = 0;
  if (ReadDumpStream(dump, size, MiscInfoStream, &misc, &miscSize) && miscSize >= sizeof(MINIDUMP_MISC_INFO)) {
    const auto info = Load<MINIDUMP_MISC_INFO>(misc, 0);
    sameProcess = (info.Flags1 & MINIDUMP_MISC1_PROCESS_ID) && info.ProcessId == static_cast<ULONG32>(::getpid());
  }

  for (ULONG32 i = 0; i < count; ++i) {
    BacktraceFrame frame;
    frame.address = Load<ULONG64>(stream, 8 + 8 * static_cast<std::size_t>(i));
    for (const Module& m : modules) {
      if (frame.address >= m.entry.Start && frame.address < m.entry.End) {
        frame.module = m.path;
        // The result is a position in the file, not in memory: address 0x5234 in a mapping from
        // 0x5000 with file offset 0x2000 gives 0x2234.
        frame.offset = frame.address - m.entry.Start + m.entry.FileOffset;
        break;
      }
    }
    // dladdr knows only what is loaded in the running process, so it is asked only for a dump that
    // carries this process's id and has no module stream.
    if (frame.module.empty() && !haveModules && sameProcess) {
      Dl_info info {};
      if (dladdr(reinterpret_cast<void*>(frame.address), &info) != 0 && info.dli_fname) {
        frame.module = info.dli_fname;
        frame.offset = frame.address - reinterpret_cast<ULONG64>(info.dli_fbase);
      }
    }
    frames.push_back(std::move(frame));
  }
  return frames;
}

}  // namespace platform::crash

BOOL MiniDumpWriteDump(HANDLE hProcess, DWORD ProcessId, HANDLE hFile, MINIDUMP_TYPE DumpType,
                       PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam,
                       PMINIDUMP_USER_STREAM_INFORMATION UserStreamParam,
                       PMINIDUMP_CALLBACK_INFORMATION CallbackParam) {
  // Only this process can be described; GetCurrentProcess is (HANDLE)-1.
  const bool ownProcess = (hProcess == nullptr || hProcess == reinterpret_cast<HANDLE>(-1)) &&
                          (ProcessId == 0 || ProcessId == static_cast<DWORD>(::getpid()));
  if (!ownProcess) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool canWrite = false;
  const int fd = platform::FileDescriptorOf(hFile, nullptr, &canWrite);
  if (fd < 0) return FALSE;
  if (!canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!platform::crash::WriteMiniDump(fd, DumpType, ExceptionParam, UserStreamParam, CallbackParam)) {
    // WriteMiniDump reports only true or false, so every failure in it gets this code, including
    // one found before a byte is written, such as more than 64 user streams.
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL MiniDumpReadDumpStream(PVOID BaseOfDump, ULONG StreamNumber, PMINIDUMP_DIRECTORY* Dir,
                            PVOID* StreamPointer, ULONG* StreamSize) {
  if (Dir) *Dir = nullptr;
  if (StreamPointer) *StreamPointer = nullptr;
  if (StreamSize) *StreamSize = 0;
  if (BaseOfDump == nullptr) return FALSE;
  std::size_t size = platform::MappedViewSize(BaseOfDump);
  if (size == 0) {
    // Not a view: trust the dump's own directory for its extent.
    const auto header = platform::crash::Load<MINIDUMP_HEADER>(BaseOfDump, 0);
    if (header.Signature != MINIDUMP_SIGNATURE) return FALSE;
    size = static_cast<std::size_t>(-1) / 2;
  }
  const MINIDUMP_DIRECTORY* entry = platform::crash::FindStream(BaseOfDump, size, StreamNumber);
  if (entry == nullptr) return FALSE;
  if (Dir) *Dir = const_cast<MINIDUMP_DIRECTORY*>(entry);
  const auto copy = platform::crash::Load<MINIDUMP_DIRECTORY>(entry, 0);
  if (StreamPointer) *StreamPointer = static_cast<char*>(BaseOfDump) + copy.Location.Rva;
  if (StreamSize) *StreamSize = copy.Location.DataSize;
  return TRUE;
}
