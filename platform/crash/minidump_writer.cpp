// Writes the dump format of minidump.h. The writer may run in a signal
// handler: it allocates nothing, reads /proc/self/maps with read(2) into
// fixed tables, and writes with write(2). The tables are shared; a second
// writer that finds them busy writes its dump without the module stream.
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>

#include "platform/base/kernel_object.h"
#include "platform/crash/minidump.h"
#include "platform/crash/signal_safe.h"

namespace platform::crash {
namespace {

constexpr int kMaxFrames = 64;
constexpr int kMaxModules = 512;
constexpr std::size_t kPathPoolBytes = 96 * 1024;
constexpr std::size_t kMaxPath = 1024;

// One executable, file-backed mapping. The path points into Tables::pathPool and is not
// terminated, so pathLength must go with it; kept turns false when a callback rejects the module.
struct Mapping {
  ULONG64 start, end, offset;
  const char* path;
  ULONG32 pathLength;
  bool kept;
};

struct Tables {
  Mapping modules[kMaxModules];
  int count;
  char pathPool[kPathPoolBytes];
  std::size_t poolUsed;
  // UTF-8 never takes fewer bytes than UTF-16 takes units, so kMaxPath + 1 units hold the widened
  // form of any path of up to kMaxPath bytes and its terminator.
  WCHAR widePath[kMaxPath + 1];
};

Tables g_tables;
// Claimed with test_and_set and never waited for: a signal handler that waited could block for
// good on the thread it interrupted. Each return from WriteMiniDump after a successful claim must
// clear it, or later dumps would list no modules.
std::atomic_flag g_tablesBusy = ATOMIC_FLAG_INIT;

// Adding 7 and clearing the low three bits rounds up: 13 gives 16, and 16 stays 16.
std::size_t Align8(std::size_t n) { return (n + 7) & ~static_cast<std::size_t>(7); }

// Leaves p on the first character that is no hex digit, so the caller can test the separator. For
// "7f3a-" out becomes 0x7f3a and p stops at the dash; with no digit at all the result is false.
bool ParseHex(const char*& p, const char* end, ULONG64& out) {
  out = 0;
  const char* begin = p;
  while (p < end) {
    const char c = *p;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    out = out * 16 + static_cast<ULONG64>(digit);
    ++p;
  }
  return p != begin;
}

void SkipSpaces(const char*& p, const char* end) {
  while (p < end && *p == ' ') ++p;
}
void SkipField(const char*& p, const char* end) {
  while (p < end && *p != ' ') ++p;
  SkipSpaces(p, end);
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
void AddMappingLine(Tables& t, const char* p, const char* end) {
  ULONG64 start, finish, offset;
  if (!ParseHex(p, end, start) || p >= end || *p != '-') return;
  ++p;
  if (!ParseHex(p, end, finish)) return;
  SkipSpaces(p, end);
  // Permissions look like "r-xp", so index 2 is the execute flag. Code addresses fall in
  // executable mappings, and the others would only use up the table.
  if (end - p < 4 || p[2] != 'x') return;
  SkipField(p, end);
  if (!ParseHex(p, end, offset)) return;
  SkipSpaces(p, end);
  SkipField(p, end);  // device
  SkipField(p, end);  // inode
  if (p >= end || *p != '/') return;  // anonymous, [vdso] and the like
  const std::size_t length = static_cast<std::size_t>(end - p);
  if (t.count >= kMaxModules || length > kMaxPath || t.poolUsed + length > kPathPoolBytes) return;
  char* path = t.pathPool + t.poolUsed;
  std::memcpy(path, p, length);
  t.poolUsed += length;
  t.modules[t.count++] = Mapping{start, finish, offset, path, static_cast<ULONG32>(length), true};
}

void ReadMappings(Tables& t) {
  t.count = 0;
  t.poolUsed = 0;
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[4096];
  std::size_t held = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer + held, sizeof buffer - held);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    held += static_cast<std::size_t>(n);
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < held; ++i) {
      if (buffer[i] != '\n') continue;
      AddMappingLine(t, buffer + lineStart, buffer + i);
      lineStart = i + 1;
    }
    // A read may end in the middle of a line. The unfinished tail moves to the front, where the
    // next read appends the rest of it.
    std::memmove(buffer, buffer + lineStart, held - lineStart);
    held -= lineStart;
    if (held == sizeof buffer) held = 0;  // a line longer than the buffer: dropped
  }
  ::close(fd);
}

// UTF-8 Linux path to a terminated Windows-form UTF-16 path.
void WidenPath(const Mapping& m, WCHAR* out) {
  std::size_t o = 0;
  for (std::size_t i = 0; i < m.pathLength && o < kMaxPath;) {
    const unsigned char c = static_cast<unsigned char>(m.path[i]);
    char32_t code = 0xFFFD;
    int extra = 0;
    if (c < 0x80) code = c;
    else if ((c & 0xE0) == 0xC0) { code = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { code = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { code = c & 0x07; extra = 3; }
    ++i;
    for (int k = 0; k < extra; ++k, ++i) {
      // A missing or wrong continuation byte yields U+FFFD. The break leaves i on that byte, so it
      // is decoded again as the start of the next character and a slash there is not lost.
      if (i >= m.pathLength || (static_cast<unsigned char>(m.path[i]) & 0xC0) != 0x80) {
        code = 0xFFFD;
        break;
      }
      code = (code << 6) | (static_cast<unsigned char>(m.path[i]) & 0x3F);
    }
    if (code == '/') code = '\\';
    if (code >= 0x10000 && o + 1 < kMaxPath) {
      // Surrogate pair, for example U+1F600: minus 0x10000 leaves 0xF600, whose upper bits 0x3D
      // give 0xD83D and whose low ten bits 0x200 give 0xDE00.
      code -= 0x10000;
      out[o++] = static_cast<WCHAR>(0xD800 + (code >> 10));
      out[o++] = static_cast<WCHAR>(0xDC00 + (code & 0x3FF));
    } else if (code < 0x10000) {
      out[o++] = static_cast<WCHAR>(code);
    }
  }
  out[o] = 0;
}

bool Referenced(const Mapping& m, const void* const* frames, int frameCount, ULONG64 faultAddress) {
  if (faultAddress >= m.start && faultAddress < m.end) return true;
  for (int i = 0; i < frameCount; ++i) {
    const auto a = reinterpret_cast<ULONG64>(frames[i]);
    if (a >= m.start && a < m.end) return true;
  }
  return false;
}

// Asks the callback up to twice per mapping. A false answer to IncludeModuleCallback drops the
// module at once; in ModuleCallback it is dropped only when the call returns true with
// ModuleWriteModule cleared, so a false return there keeps it. Without a callback all modules
// stay. FullPath points to the shared widePath, which the next module overwrites.
void RunModuleCallbacks(Tables& t, const MINIDUMP_CALLBACK_INFORMATION* callback, const void* const* frames,
                        int frameCount, ULONG64 faultAddress) {
  for (int i = 0; i < t.count; ++i) {
    Mapping& m = t.modules[i];
    if (callback == nullptr || callback->CallbackRoutine == nullptr) continue;
    MINIDUMP_CALLBACK_INPUT input {};
    MINIDUMP_CALLBACK_OUTPUT output {};
    input.ProcessId = static_cast<ULONG>(::getpid());
    input.CallbackType = IncludeModuleCallback;
    input.IncludeModule.BaseOfImage = m.start;
    if (!callback->CallbackRoutine(callback->CallbackParam, &input, &output)) {
      m.kept = false;
      continue;
    }
    WidenPath(m, t.widePath);
    input = MINIDUMP_CALLBACK_INPUT {};
    input.ProcessId = static_cast<ULONG>(::getpid());
    input.CallbackType = ModuleCallback;
    input.Module.FullPath = t.widePath;
    input.Module.BaseOfImage = m.start;
    input.Module.SizeOfImage = static_cast<ULONG>(m.end - m.start);
    output.ModuleWriteFlags = ModuleWriteModule | ModuleWriteMiscRecord | ModuleWriteCvRecord;
    if (Referenced(m, frames, frameCount, faultAddress)) output.ModuleWriteFlags |= ModuleReferencedByMemory;
    if (callback->CallbackRoutine(callback->CallbackParam, &input, &output) &&
        !(output.ModuleWriteFlags & ModuleWriteModule))
      m.kept = false;
  }
}

// Writes sequentially, padding each stream to 8 bytes.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  void Write(const void* data, std::size_t length) {
    if (ok_) ok_ = SafeWriteAll(fd_, data, length);
    // Counted even after a failed write, since Pad works from the position the layout calls for;
    // once ok_ is false it stays so and nothing more is written.
    written_ += length;
  }
  void Pad() {
    static const char zeros[8] = {};
    const std::size_t padded = Align8(written_);
    if (padded != written_) Write(zeros, padded - written_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = true;
  std::size_t written_ = 0;
};

}  // namespace

// The first backtrace call in a process can load the unwinder library and allocate, which must not
// happen in a signal handler. One call ahead of time gets that done; InstallHandlers makes it
// before it sets the handlers.
void PrepareMiniDump() {
  void* frames[2];
  ::backtrace(frames, 2);
}

// Works out the place of each stream first, then writes header, directory and streams from front
// to back without seeking. Sizes must therefore be final, and the callbacks done, before the first
// byte goes out.
bool WriteMiniDump(int fd, MINIDUMP_TYPE type, const MINIDUMP_EXCEPTION_INFORMATION* exception,
                   const MINIDUMP_USER_STREAM_INFORMATION* userStreams,
                   const MINIDUMP_CALLBACK_INFORMATION* callback) {
  if (fd < 0) return false;
  void* frames[kMaxFrames];
  const int frameCount = ::backtrace(frames, kMaxFrames);

  const EXCEPTION_RECORD* record = nullptr;
  const CONTEXT* context = nullptr;
  if (exception && exception->ExceptionPointers) {
    record = exception->ExceptionPointers->ExceptionRecord;
    context = exception->ExceptionPointers->ContextRecord;
  }
  const ULONG64 faultAddress = record ? reinterpret_cast<ULONG64>(record->ExceptionAddress) : 0;

  Tables* tables = nullptr;
  // When another writer holds the tables, the pointer stays null; the module stream is then
  // written with a count of 0 and the other streams are unaffected.
  if (!g_tablesBusy.test_and_set()) {
    tables = &g_tables;
    ReadMappings(*tables);
    RunModuleCallbacks(*tables, callback, frames, frameCount, faultAddress);
  }

  // Sizes and places of the streams.
  const ULONG userCount = userStreams ? userStreams->UserStreamCount : 0;
  const ULONG32 streamCount = 3 + (exception ? 1 : 0) + userCount;
  std::size_t backtraceSize = 8 + 8 * static_cast<std::size_t>(frameCount);
  std::size_t moduleSize = 8;
  ULONG32 keptModules = 0;
  if (tables) {
    for (int i = 0; i < tables->count; ++i) {
      if (!tables->modules[i].kept) continue;
      ++keptModules;
      moduleSize += sizeof(MINIDUMP_LINUX_MODULE) + Align8(tables->modules[i].pathLength);
    }
  }

  MINIDUMP_DIRECTORY directory[3 + 1 + 64];
  if (userCount > 64) {
    if (tables) g_tablesBusy.clear();
    return false;
  }
  std::size_t at = Align8(sizeof(MINIDUMP_HEADER) + streamCount * sizeof(MINIDUMP_DIRECTORY));
  ULONG32 n = 0;
  // The directory keeps the true size while the next stream starts at a multiple of 8: 20 bytes
  // placed at 200 put the next stream at 224. The calls below must follow the order of the writes
  // further down, with the same sizes, or the offsets would point to the wrong data.
  auto place = [&](ULONG32 typeOfStream, std::size_t size) {
    directory[n++] = MINIDUMP_DIRECTORY{typeOfStream, {static_cast<ULONG32>(size), static_cast<RVA>(at)}};
    at = Align8(at + size);
  };
  place(MiscInfoStream, sizeof(MINIDUMP_MISC_INFO));
  if (exception) place(ExceptionStream, sizeof(MINIDUMP_EXCEPTION_STREAM));
  place(LinuxBacktraceStream, backtraceSize);
  place(LinuxModuleStream, moduleSize);
  for (ULONG i = 0; i < userCount; ++i)
    place(userStreams->UserStreamArray[i].Type, userStreams->UserStreamArray[i].BufferSize);

  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  MINIDUMP_HEADER header {};
  header.Signature = MINIDUMP_SIGNATURE;
  header.Version = MINIDUMP_VERSION;
  header.NumberOfStreams = streamCount;
  header.StreamDirectoryRva = sizeof(MINIDUMP_HEADER);
  header.TimeDateStamp = static_cast<ULONG32>(now.tv_sec);
  header.Flags = type;

  Output out(fd);
  out.Write(&header, sizeof header);
  out.Write(directory, n * sizeof(MINIDUMP_DIRECTORY));
  out.Pad();

  MINIDUMP_MISC_INFO misc {};
  misc.SizeOfInfo = sizeof misc;
  misc.Flags1 = MINIDUMP_MISC1_PROCESS_ID;
  misc.ProcessId = static_cast<ULONG32>(::getpid());
  out.Write(&misc, sizeof misc);
  out.Pad();

  if (exception) {
    MINIDUMP_EXCEPTION_STREAM stream {};
    stream.ThreadId = exception->ThreadId;
    // Without exception pointers the stream still goes out with the thread id and the rest zero,
    // because the directory already has a place for it.
    if (record) {
      stream.ExceptionRecord.ExceptionCode = record->ExceptionCode;
      stream.ExceptionRecord.ExceptionFlags = record->ExceptionFlags;
      stream.ExceptionRecord.ExceptionAddress = faultAddress;
      const DWORD count = record->NumberParameters < EXCEPTION_MAXIMUM_PARAMETERS
                              ? record->NumberParameters
                              : EXCEPTION_MAXIMUM_PARAMETERS;
      stream.ExceptionRecord.NumberParameters = count;
      for (DWORD i = 0; i < count; ++i) stream.ExceptionRecord.ExceptionInformation[i] = record->ExceptionInformation[i];
    }
    if (context) {
      stream.Signal = context->LinuxSignal;
      stream.SignalCode = context->LinuxSignalCode;
    }
    out.Write(&stream, sizeof stream);
    out.Pad();
  }

  // The count and a zero word make 8 bytes, so the addresses begin where ReadDumpBacktrace looks
  // for them; three frames give 8 + 24 = 32 bytes.
  const ULONG32 frameHeader[2] = {static_cast<ULONG32>(frameCount), 0};
  out.Write(frameHeader, sizeof frameHeader);
  for (int i = 0; i < frameCount; ++i) {
    const ULONG64 address = reinterpret_cast<ULONG64>(frames[i]);
    out.Write(&address, sizeof address);
  }
  out.Pad();

  const ULONG32 moduleHeader[2] = {keptModules, 0};
  out.Write(moduleHeader, sizeof moduleHeader);
  if (tables) {
    for (int i = 0; i < tables->count; ++i) {
      const Mapping& m = tables->modules[i];
      if (!m.kept) continue;
      MINIDUMP_LINUX_MODULE entry {m.start, m.end, m.offset, m.pathLength, 0};
      out.Write(&entry, sizeof entry);
      out.Write(m.path, m.pathLength);
      out.Pad();
    }
    // Released only now, because the entries just written take their paths from the shared pool.
    g_tablesBusy.clear();
  }

  for (ULONG i = 0; i < userCount; ++i) {
    const MINIDUMP_USER_STREAM& user = userStreams->UserStreamArray[i];
    if (user.BufferSize) out.Write(user.Buffer, user.BufferSize);
    out.Pad();
  }
  return out.ok();
}

}  // namespace platform::crash
