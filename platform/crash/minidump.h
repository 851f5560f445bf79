// dbghelp's minidump functions over the project's own dump format. A dump
// here is small: it carries the exception, a backtrace of the faulting
// thread, the executable mappings of the process and the caller's streams,
// never the process's memory. Files written by MiniDumpWriteDump are read
// back by MiniDumpReadDumpStream; real Windows minidumps are not read.
//
// File format (little-endian, offsets from the start of the file):
//   header (32 bytes, MINIDUMP_HEADER):
//     Signature "TSDM" (0x4D445354), Version 1, NumberOfStreams,
//     StreamDirectoryRva (32), CheckSum 0, TimeDateStamp (seconds since
//     1970, UTC), Flags (the MINIDUMP_TYPE asked for)
//   directory: NumberOfStreams entries of MINIDUMP_DIRECTORY (12 bytes:
//     StreamType, DataSize, Rva), each stream's data at Rva, 8-aligned
//   streams, in this order:
//     MiscInfoStream (15)        MINIDUMP_MISC_INFO, Flags1 = PROCESS_ID
//     ExceptionStream (6)        MINIDUMP_EXCEPTION_STREAM (only with
//                                exception information)
//     LinuxBacktraceStream       ULONG32 count, ULONG32 0, count ULONG64
//                                return addresses of the faulting thread
//                                (glibc backtrace, innermost first)
//     LinuxModuleStream          ULONG32 count, ULONG32 0, count entries
//                                of MINIDUMP_LINUX_MODULE (executable
//                                mappings the callback kept)
//     the caller's user streams, with their types and bytes unchanged
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/crash/exception.h"

using ULONG32 = std::uint32_t;
using ULONG64 = std::uint64_t;
using RVA = ULONG32;

enum MINIDUMP_STREAM_TYPE : ULONG32 {
  UnusedStream = 0,
  ThreadListStream = 3,
  ModuleListStream = 4,
  ExceptionStream = 6,
  SystemInfoStream = 7,
  MiscInfoStream = 15,
  LastReservedStream = 0xffff,
  // This layer's own streams (above the reserved range, like user streams).
  LinuxBacktraceStream = 0x4C580001,
  LinuxModuleStream = 0x4C580002,
};

enum MINIDUMP_TYPE : DWORD {
  MiniDumpNormal = 0x0,
  MiniDumpWithDataSegs = 0x1,
  MiniDumpWithFullMemory = 0x2,
  MiniDumpWithHandleData = 0x4,
  MiniDumpFilterMemory = 0x8,
  MiniDumpScanMemory = 0x10,
  MiniDumpWithIndirectlyReferencedMemory = 0x40,
};

#define MINIDUMP_SIGNATURE 0x4D445354u  // "TSDM"
#define MINIDUMP_VERSION 1u

struct MINIDUMP_LOCATION_DESCRIPTOR {
  ULONG32 DataSize;
  RVA Rva;
};

struct MINIDUMP_HEADER {
  ULONG32 Signature;
  ULONG32 Version;
  ULONG32 NumberOfStreams;
  RVA StreamDirectoryRva;
  ULONG32 CheckSum;
  ULONG32 TimeDateStamp;
  ULONG64 Flags;
};

struct MINIDUMP_DIRECTORY {
  ULONG32 StreamType;
  MINIDUMP_LOCATION_DESCRIPTOR Location;
};
using PMINIDUMP_DIRECTORY = MINIDUMP_DIRECTORY*;

struct MINIDUMP_EXCEPTION {
  ULONG32 ExceptionCode;
  ULONG32 ExceptionFlags;
  ULONG64 ExceptionRecord;
  ULONG64 ExceptionAddress;
  ULONG32 NumberParameters;
  ULONG32 __unusedAlignment;
  ULONG64 ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

// The Windows stream, then what this layer adds: the signal and its
// si_code (0 when the exception did not come from a signal). ThreadContext
// is empty: registers are not kept.
struct MINIDUMP_EXCEPTION_STREAM {
  ULONG32 ThreadId;
  ULONG32 __alignment;
  MINIDUMP_EXCEPTION ExceptionRecord;
  MINIDUMP_LOCATION_DESCRIPTOR ThreadContext;
  LONG Signal;
  LONG SignalCode;
};
using PMINIDUMP_EXCEPTION_STREAM = MINIDUMP_EXCEPTION_STREAM*;

#define MINIDUMP_MISC1_PROCESS_ID 0x1u
struct MINIDUMP_MISC_INFO {
  ULONG32 SizeOfInfo;
  ULONG32 Flags1;
  ULONG32 ProcessId;
  ULONG32 ProcessCreateTime;
  ULONG32 ProcessUserTime;
  ULONG32 ProcessKernelTime;
};

// One executable mapping: [Start, End) of the process, at FileOffset of the
// file; PathLength bytes of UTF-8 path follow, padded to 8 bytes.
struct MINIDUMP_LINUX_MODULE {
  ULONG64 Start;
  ULONG64 End;
  ULONG64 FileOffset;
  ULONG32 PathLength;
  ULONG32 __alignment;
};

struct MINIDUMP_EXCEPTION_INFORMATION {
  DWORD ThreadId;
  PEXCEPTION_POINTERS ExceptionPointers;
  BOOL ClientPointers;
};
using PMINIDUMP_EXCEPTION_INFORMATION = MINIDUMP_EXCEPTION_INFORMATION*;

struct MINIDUMP_USER_STREAM {
  ULONG32 Type;
  ULONG BufferSize;
  PVOID Buffer;
};
using PMINIDUMP_USER_STREAM = MINIDUMP_USER_STREAM*;

struct MINIDUMP_USER_STREAM_INFORMATION {
  ULONG UserStreamCount;
  PMINIDUMP_USER_STREAM UserStreamArray;
};
using PMINIDUMP_USER_STREAM_INFORMATION = MINIDUMP_USER_STREAM_INFORMATION*;

// Callbacks: one IncludeModuleCallback and one ModuleCallback per mapping
// (a FALSE include or a cleared ModuleWriteModule leaves it out of the
// module stream). No thread or memory callbacks are made: only the
// faulting thread is described and no memory is written.
enum MINIDUMP_CALLBACK_TYPE : ULONG {
  ModuleCallback = 0,
  ThreadCallback = 1,
  ThreadExCallback = 2,
  IncludeThreadCallback = 3,
  IncludeModuleCallback = 4,
  MemoryCallback = 5,
};

enum MODULE_WRITE_FLAGS : ULONG {
  ModuleWriteModule = 0x0001,
  ModuleWriteDataSeg = 0x0002,
  ModuleWriteMiscRecord = 0x0004,
  ModuleWriteCvRecord = 0x0008,
  // A backtrace frame or the faulting instruction lies in the mapping.
  ModuleReferencedByMemory = 0x0010,
};

struct MINIDUMP_MODULE_CALLBACK {
  WCHAR* FullPath;  // Windows form, terminated; valid during the call
  ULONG64 BaseOfImage;
  ULONG SizeOfImage;
};

struct MINIDUMP_INCLUDE_MODULE_CALLBACK {
  ULONG64 BaseOfImage;
};

struct MINIDUMP_CALLBACK_INPUT {
  ULONG ProcessId;
  HANDLE ProcessHandle;
  ULONG CallbackType;
  union {
    MINIDUMP_MODULE_CALLBACK Module;
    MINIDUMP_INCLUDE_MODULE_CALLBACK IncludeModule;
  };
};
using PMINIDUMP_CALLBACK_INPUT = MINIDUMP_CALLBACK_INPUT*;

struct MINIDUMP_CALLBACK_OUTPUT {
  union {
    ULONG ModuleWriteFlags;
    ULONG ThreadWriteFlags;
  };
};
using PMINIDUMP_CALLBACK_OUTPUT = MINIDUMP_CALLBACK_OUTPUT*;

using MINIDUMP_CALLBACK_ROUTINE = BOOL (*)(PVOID CallbackParam, PMINIDUMP_CALLBACK_INPUT CallbackInput,
                                           PMINIDUMP_CALLBACK_OUTPUT CallbackOutput);

struct MINIDUMP_CALLBACK_INFORMATION {
  MINIDUMP_CALLBACK_ROUTINE CallbackRoutine;
  PVOID CallbackParam;
};
using PMINIDUMP_CALLBACK_INFORMATION = MINIDUMP_CALLBACK_INFORMATION*;

// The process handle and id must name this process (GetCurrentProcess or
// null; GetCurrentProcessId or 0). The file is a handle from CreateFileW
// with write access; the dump is written from its current position.
// Takes the handle table's lock: from a signal handler use
// platform::crash::WriteMiniDump instead.
BOOL MiniDumpWriteDump(HANDLE hProcess, DWORD ProcessId, HANDLE hFile, MINIDUMP_TYPE DumpType,
                       PMINIDUMP_EXCEPTION_INFORMATION ExceptionParam,
                       PMINIDUMP_USER_STREAM_INFORMATION UserStreamParam,
                       PMINIDUMP_CALLBACK_INFORMATION CallbackParam);

// Finds the first stream of the type. `BaseOfDump` is a view from
// MapViewOfFile (or any buffer); streams and the directory must lie inside
// the view, whose size this layer knows, so a cut-off file gives FALSE
// instead of a read past its end. For a buffer that is not a view, the
// dump's own directory is trusted, as on Windows.
BOOL MiniDumpReadDumpStream(PVOID BaseOfDump, ULONG StreamNumber, PMINIDUMP_DIRECTORY* Dir,
                            PVOID* StreamPointer, ULONG* StreamSize);

namespace platform::crash {

// Loads what the writer needs later (the unwinder behind backtrace), so
// that a first dump written from a signal handler does not load a library.
// Not signal-safe; SetUnhandledExceptionFilter calls it.
void PrepareMiniDump();

// MiniDumpWriteDump onto a file descriptor; async-signal-safe. Nothing is
// allocated; the exception pointers are read as given.
bool WriteMiniDump(int fd, MINIDUMP_TYPE type, const MINIDUMP_EXCEPTION_INFORMATION* exception,
                   const MINIDUMP_USER_STREAM_INFORMATION* userStreams,
                   const MINIDUMP_CALLBACK_INFORMATION* callback);

// As MiniDumpReadDumpStream over a buffer of known size.
bool ReadDumpStream(const void* dump, std::size_t size, ULONG streamType, const void** stream,
                    ULONG* streamSize);

// The backtrace of a dump, each frame named "module+0xoffset" through the
// dump's module stream (the module's file offset), or through dladdr when
// the dump has no module stream and was written by this process; a frame
// outside every module is "0x<address>".
struct BacktraceFrame {
  ULONG64 address = 0;
  std::string module;  // Linux path; empty when unknown
  ULONG64 offset = 0;
};
std::vector<BacktraceFrame> ReadDumpBacktrace(const void* dump, std::size_t size);

}  // namespace platform::crash
