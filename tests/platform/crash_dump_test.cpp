// The unhandled-exception filter over signals, the dump format written and
// read back (also cut off), read-only file mappings and the exception texts.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/base/globalmem.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/crash/exception.h"
#include "platform/crash/format_message.h"
#include "platform/crash/minidump.h"
#include "platform/crash/signal_safe.h"
#include "platform/user/file_mapping.h"

namespace fs = std::filesystem;

namespace {

// Gives a test its own temporary directory and helpers that take bare file names inside it. A dump
// goes out through the Windows-style handle API and comes back either mapped, through MappedDump,
// or as raw bytes from Read, so writer and reader are checked against the same file.
class CrashDump : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the string must be writable, and
    // afterwards it holds the real directory name that root_ takes over.
    std::string pattern = (fs::temp_directory_path() / "crash_dump.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  // Mappings held by a MappedDump local are already released here, because the test body's locals
  // are destroyed before TearDown runs.
  void TearDown() override { fs::remove_all(root_); }

  // The handle API is given Windows-form paths, while Read and Write open the same file by its
  // native path.
  std::u16string Win(const std::string& name) const { return platform::ToWindowsPath((root_ / name).string()); }
  // A file that cannot be opened yields an empty string, so callers check the size or the parsed
  // result.
  std::string Read(const std::string& name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The default open mode truncates, so writing a shorter text under an old name leaves no tail
  // behind. The temporary stream closes at the end of the statement, which flushes the bytes
  // before a later mapping looks at the file.
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(root_ / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // A dump of this process with an access violation at a made-up address
  // and one user stream, written through the handle API.
  void WriteSampleDump(const std::string& name, MINIDUMP_CALLBACK_INFORMATION* callback = nullptr) {
    // CREATE_NEW fails when the file exists, so a test must use a fresh name for each dump it
    // writes.
    HANDLE file = CreateFileW(Win(name).c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXCEPTION_RECORD record {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    // The fault is placed at a function of this program, an address the reading test can compute
    // again and compare with the stored one.
    record.ExceptionAddress = reinterpret_cast<PVOID>(&CrashDumpMarker);
    // An access violation carries two parameters: 1 in the first means a write, and the second is
    // the address that was touched, here 0x10.
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = 1;
    record.ExceptionInformation[1] = 0x10;
    CONTEXT context {};
    context.LinuxSignal = SIGSEGV;
    context.LinuxSignalCode = SEGV_MAPERR;
    EXCEPTION_POINTERS pointers{&record, &context};
    MINIDUMP_EXCEPTION_INFORMATION info{77, &pointers, TRUE};
    char user[] = "context bytes";
    // sizeof counts the terminating zero, so the stream is 14 bytes long: 13 characters plus one.
    // The reading tests rely on that length.
    MINIDUMP_USER_STREAM stream{0x56524B01, sizeof user, user};
    MINIDUMP_USER_STREAM_INFORMATION streams{1, &stream};
    // The handle value -1 stands for the current process. The check is an EXPECT, not an ASSERT,
    // so a failed write still reaches CloseHandle below.
    EXPECT_TRUE(MiniDumpWriteDump(reinterpret_cast<HANDLE>(-1), static_cast<DWORD>(getpid()), file,
                                  static_cast<MINIDUMP_TYPE>(0x50), &info, &streams, callback));
    CloseHandle(file);
  }

  static void CrashDumpMarker() {}

  fs::path root_;
};

// Maps the file read-only and reads the stream of the type.
struct MappedDump {
  // Opens in three stages, file, mapping, view, and stops at the first that fails. Later members
  // then keep their null values, so a caller needs to test view alone. The zero sizes ask for the
  // whole file.
  explicit MappedDump(const std::u16string& path) {
    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping) view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  }
  // Releases in reverse order of creation and skips stages that were not reached. The "not opened"
  // value differs: INVALID_HANDLE_VALUE for the file, null for the mapping and the view.
  ~MappedDump() {
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;
  void* view = nullptr;
};

TEST_F(CrashDump, WrittenDumpReadsBackItsStreams) {
  WriteSampleDump("a.dmp");
  MappedDump dump(Win("a.dmp"));
  ASSERT_NE(dump.view, nullptr);

  PMINIDUMP_DIRECTORY dir = nullptr;
  void* stream = nullptr;
  ULONG size = 0;
  ASSERT_TRUE(MiniDumpReadDumpStream(dump.view, ExceptionStream, &dir, &stream, &size));
  // The size is checked before the cast below, so a stream that is too short fails the test
  // instead of being read beyond its end.
  ASSERT_GE(size, sizeof(MINIDUMP_EXCEPTION_STREAM));
  EXPECT_EQ(dir->StreamType, static_cast<ULONG32>(ExceptionStream));
  const auto* exception = static_cast<const MINIDUMP_EXCEPTION_STREAM*>(stream);
  EXPECT_EQ(exception->ThreadId, 77u);
  EXPECT_EQ(exception->ExceptionRecord.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(exception->ExceptionRecord.ExceptionAddress, reinterpret_cast<ULONG64>(&CrashDumpMarker));
  EXPECT_EQ(exception->ExceptionRecord.NumberParameters, 2u);
  EXPECT_EQ(exception->ExceptionRecord.ExceptionInformation[1], 0x10u);
  EXPECT_EQ(exception->Signal, SIGSEGV);

  // The directory argument may be null when the caller wants just the data.
  ASSERT_TRUE(MiniDumpReadDumpStream(dump.view, 0x56524B01, nullptr, &stream, &size));
  // The explicit count of 14 keeps the terminating zero in the expected string. Built from the
  // literal alone it would have 13 characters and compare unequal.
  EXPECT_EQ(std::string(static_cast<const char*>(stream), size), std::string("context bytes", 14));
  // A stream type that was not written is reported as FALSE.
  EXPECT_FALSE(MiniDumpReadDumpStream(dump.view, SystemInfoStream, nullptr, &stream, &size));

  // The backtrace names this test program for the frames of this test.
  const std::string whole = Read("a.dmp");
  const auto frames = platform::crash::ReadDumpBacktrace(whole.data(), whole.size());
  ASSERT_FALSE(frames.empty());
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  bool ownFrame = false;
  // One matching frame is enough, since frames may also belong to other modules such as the C
  // library. The match is on the full path that /proc/self/exe resolves to.
  for (const auto& frame : frames) ownFrame |= frame.module == self;
  EXPECT_TRUE(ownFrame);
}

// Offers the writer a callback that drops modules the crash does not refer to, then checks that
// the module list in the file has the same number of entries as the callback kept. The lambda
// captures nothing, so that it converts to a plain function pointer, and its counters travel
// through the parameter.
TEST_F(CrashDump, ModuleCallbackDecidesWhichMappingsAreKept) {
  struct Seen {
    int modules = 0;
    int referenced = 0;
    bool pathsInWindowsForm = true;
  } seen;
  // Like the program's callback: keep only what the crash refers to.
  MINIDUMP_CALLBACK_INFORMATION callback{
      [](PVOID param, PMINIDUMP_CALLBACK_INPUT in, PMINIDUMP_CALLBACK_OUTPUT out) -> BOOL {
        auto* s = static_cast<Seen*>(param);
        // Answering TRUE keeps the module under consideration, so the ModuleCallback with its
        // details can follow. Other callback types are declined.
        if (in->CallbackType == IncludeModuleCallback) return TRUE;
        if (in->CallbackType != ModuleCallback) return FALSE;
        ++s->modules;
        // The flag is sticky: one path that does not start with a backslash clears it for the rest
        // of the dump.
        s->pathsInWindowsForm &= in->Module.FullPath[0] == u'\\';
        // The flags arrive filled in by the writer. Leaving them alone keeps the module, and
        // clearing ModuleWriteModule removes it.
        if (out->ModuleWriteFlags & ModuleReferencedByMemory) ++s->referenced;
        else out->ModuleWriteFlags &= ~static_cast<ULONG>(ModuleWriteModule);
        return TRUE;
      },
      &seen};
  WriteSampleDump("b.dmp", &callback);
  // Strictly greater means at least one mapping was dropped, without which the test would not show
  // that filtering works.
  EXPECT_GT(seen.modules, seen.referenced);
  EXPECT_GE(seen.referenced, 1);
  EXPECT_TRUE(seen.pathsInWindowsForm);

  const std::string whole = Read("b.dmp");
  const void* stream = nullptr;
  ULONG size = 0;
  ASSERT_TRUE(platform::crash::ReadDumpStream(whole.data(), whole.size(), LinuxModuleStream, &stream, &size));
  ULONG32 kept = 0;
  // The module stream begins with a 32-bit count. It is copied out with memcpy because the stream
  // may start at an address not aligned for a direct read.
  std::memcpy(&kept, stream, sizeof kept);
  EXPECT_EQ(kept, static_cast<ULONG32>(seen.referenced));
}

TEST_F(CrashDump, CutOffDumpsAreRefusedWithoutReadingPastTheEnd) {
  WriteSampleDump("whole.dmp");
  const std::string whole = Read("whole.dmp");
  // Makes sure the fixed cuts of 1, 20 and 40 bytes really shorten the file.
  ASSERT_GT(whole.size(), 200u);
  // Cut inside the header, inside the directory, inside the streams, and
  // one byte short of the user stream (14 bytes, the last stream, padded
  // with 2 zero bytes).
  for (std::size_t length : {std::size_t{1}, std::size_t{20}, std::size_t{40}, whole.size() / 2, whole.size() - 3}) {
    SCOPED_TRACE(length);
    Write("cut.dmp", whole.substr(0, length));
    // The mapping lives for one pass of the loop, so it is gone before the next pass truncates and
    // rewrites cut.dmp.
    MappedDump dump(Win("cut.dmp"));
    ASSERT_NE(dump.view, nullptr);
    void* stream = nullptr;
    ULONG size = 0;
    EXPECT_FALSE(MiniDumpReadDumpStream(dump.view, 0x56524B01, nullptr, &stream, &size));
    const auto frames = platform::crash::ReadDumpBacktrace(whole.data(), length);
    (void)frames;  // any result, but no read past the cut
  }
  // A damaged directory that points far outside the file.
  std::string damaged = whole;
  const ULONG32 farAway = 0x7FFFFFF0;
  // A directory entry holds type, size and offset, four bytes apiece. Eight bytes past the header
  // is therefore the offset field of the first entry.
  std::memcpy(&damaged[sizeof(MINIDUMP_HEADER) + 8], &farAway, sizeof farAway);
  Write("damaged.dmp", damaged);
  MappedDump dump(Win("damaged.dmp"));
  ASSERT_NE(dump.view, nullptr);
  void* stream = nullptr;
  EXPECT_FALSE(MiniDumpReadDumpStream(dump.view, MiscInfoStream, nullptr, &stream, nullptr));
}

TEST_F(CrashDump, ReadOnlyFileMappings) {
  Write("data.bin", "0123456789");
  Write("empty.bin", "");
  HANDLE file = CreateFileW(Win("data.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  // The mapping keeps the file open after its handle is closed.
  CloseHandle(file);
  // A view may not ask for more access than its mapping has. GetLastError is read straight after
  // the failing call, before another call can replace the value.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  // The mapped bytes have no terminating zero, so the length is given.
  EXPECT_EQ(std::string(static_cast<const char*>(view), 10), "0123456789");
  UnmapViewOfFile(view);
  CloseHandle(mapping);

  // Each row breaks one condition: an empty file has nothing to map, a read-only handle cannot
  // back a writable mapping, 11 bytes exceed the 10-byte file that a read-only mapping cannot
  // grow, and a write-only handle cannot be read.
  struct Case {
    const char* file;
    DWORD access;
    DWORD protect;
    DWORD sizeLow;
    DWORD error;
  } cases[] = {
      {"empty.bin", GENERIC_READ, PAGE_READONLY, 0, ERROR_FILE_INVALID},
      {"data.bin", GENERIC_READ, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
      {"data.bin", GENERIC_READ, PAGE_READONLY, 11, ERROR_NOT_ENOUGH_MEMORY},
      {"data.bin", GENERIC_WRITE, PAGE_READONLY, 0, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    HANDLE f = CreateFileW(Win(c.file).c_str(), c.access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileMappingW(f, nullptr, c.protect, 0, c.sizeLow, nullptr), nullptr);
    // Checked before CloseHandle, which could change the last error.
    EXPECT_EQ(GetLastError(), c.error);
    CloseHandle(f);
  }
}

TEST(ExceptionTexts, FormatMessageKnowsTheDumpCodes) {
  WCHAR text[256] = {};
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, EXCEPTION_ACCESS_VIOLATION, 1033, text, 256, nullptr);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::u16string(text), u"The instruction referenced memory that could not be read or written.\r\n");

  // An unknown code gives length 0 and its own error, distinct from the one for a buffer of 4
  // characters that is too small for a known text.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x12345678, 1033, text, 256, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, EXCEPTION_ACCESS_VIOLATION, 1033, text, 4, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // A module without a message table finds nothing of its own.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE, nullptr, EXCEPTION_ACCESS_VIOLATION, 1033, text, 256,
                           nullptr),
            0u);

  LPWSTR allocated = nullptr;
  // With ALLOCATE_BUFFER the buffer argument is really the address of a pointer that receives the
  // text, hence the cast. The caller owns the result and returns it with LocalFree.
  ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                           EXCEPTION_INT_DIVIDE_BY_ZERO, 0, reinterpret_cast<LPWSTR>(&allocated), 0, nullptr),
            0u);
  EXPECT_EQ(std::u16string(allocated), u"An integer was divided by zero.\r\n");
  LocalFree(allocated);
}

TEST(ExceptionCodes, SignalsMapToWindowsCodes) {
  // The signal alone does not settle the exception code. SIGBUS, for instance, becomes a
  // misalignment or an in-page error depending on the accompanying signal code.
  struct Case {
    int signal;
    int code;
    DWORD expected;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, EXCEPTION_ACCESS_VIOLATION},
      {SIGBUS, BUS_ADRALN, EXCEPTION_DATATYPE_MISALIGNMENT},
      {SIGBUS, BUS_ADRERR, EXCEPTION_IN_PAGE_ERROR},
      {SIGFPE, FPE_INTDIV, EXCEPTION_INT_DIVIDE_BY_ZERO},
      {SIGFPE, FPE_FLTINV, EXCEPTION_FLT_INVALID_OPERATION},
      {SIGILL, ILL_ILLOPC, EXCEPTION_ILLEGAL_INSTRUCTION},
      {SIGILL, ILL_PRVOPC, EXCEPTION_PRIV_INSTRUCTION},
      {SIGABRT, 0, STATUS_FATAL_APP_EXIT},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ExceptionCodeForSignal(c.signal, c.code), c.expected) << c.signal;
}

// The filter of the death tests: reports what it was given on stderr with
// signal-safe calls only, then lets the process end. Faults write to a low
// address that is not null (the sanitizer build reports null stores itself).
volatile std::uintptr_t g_faultAddress = 24;
// Builds its line in a fixed buffer and sends it with one write call, because heap and stdio
// functions may not be used inside a signal handler. The death tests match this text on the
// child's stderr.
LONG ReportingFilter(EXCEPTION_POINTERS* pointers) {
  platform::crash::SafeText<256> line;
  line.Append("filter code=").AppendNumber(pointers->ExceptionRecord->ExceptionCode);
  line.Append(" signal=").AppendNumber(static_cast<std::uint64_t>(pointers->ContextRecord->LinuxSignal));
  line.Append(" address=").AppendNumber(pointers->ExceptionRecord->ExceptionInformation[1]);
  line.Append(" write=").AppendNumber(pointers->ExceptionRecord->ExceptionInformation[0]).Append("\n");
  write(2, line.c_str(), line.size());
  return EXCEPTION_EXECUTE_HANDLER;
}

TEST(UnhandledExceptionFilterDeathTest, FaultsReachTheFilterAndEndByTheirSignal) {
  // The threadsafe style runs the test program again for the child, so the filter and the fault
  // stay out of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 3221225477 is 0xC0000005, the access violation code, and address=24 is g_faultAddress. The
  // child must still die by SIGSEGV: the filter's return value does not turn the crash into a
  // normal exit.
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(&ReportingFilter);
        *reinterpret_cast<volatile int*>(g_faultAddress) = 1;
      },
      ::testing::KilledBySignal(SIGSEGV), "filter code=3221225477 signal=11 address=24 write=1");
  // An abort takes the same path with code 1073741845, which is 0x40000015, STATUS_FATAL_APP_EXIT.
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(&ReportingFilter);
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "filter code=1073741845 signal=6");
}

TEST(UnhandledExceptionFilterDeathTest, AFaultInsideTheFilterEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG {
          // The length 10 is nine characters and the newline. This line proves that the filter was
          // entered before its own fault.
          write(2, "in filter\n", 10);
          *reinterpret_cast<volatile int*>(g_faultAddress) = 2;  // faults again: no second call, the process ends
          return EXCEPTION_EXECUTE_HANDLER;
        });
        *reinterpret_cast<volatile int*>(g_faultAddress) = 1;
      },
      ::testing::KilledBySignal(SIGSEGV), "in filter");
}

TEST(SignalSafe, LocalTimeAgreesWithTheLibrary) {
  // The preparation comes first, in normal context, so that SafeLocalNow has what it needs later.
  platform::crash::PrepareSafeLocalTime();
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  const auto safe = platform::crash::SafeLocalNow();
  // The tm structure counts years from 1900 and months from 0, so both need an offset. Minutes and
  // seconds are left out, since the two clock readings are taken at different moments.
  EXPECT_EQ(safe.year, local.tm_year + 1900);
  EXPECT_EQ(safe.month, local.tm_mon + 1);
  EXPECT_EQ(safe.day, local.tm_mday);
  EXPECT_EQ(safe.hour, local.tm_hour);

  platform::crash::SafeText<8> cut;
  // A capacity of 8 holds seven characters and the terminator. "abc" and the zero-padded "007"
  // fill six, so one x fits and the rest is cut.
  cut.Append("abc").AppendNumber(7, 3).Append("xyz");
  EXPECT_STREQ(cut.c_str(), "abc007x");
}

}  // namespace
