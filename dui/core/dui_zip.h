// Reader of zip archives (skins packed as ".ui" files or "UI" resources).
// The archive is copied into memory when it is opened and items are inflated
// with zlib, into a memory buffer or a file.
//
// Items are refused outright when their path is absolute (a leading "/" or
// "\", or a drive letter) or has a ".." component: FindZipItem does not find
// them and UnzipItem answers ZipCorrupt, so no item can be written outside
// the folder it is extracted to. An item whose inflated length differs from
// the length the archive declares, or whose checksum is wrong, is corrupt.
#pragma once

#include <cstddef>

#include "platform/base/wintypes.h"

struct HZIP__;
using HZIP = HZIP__*;
using ZRESULT = DWORD;

// Results.
inline constexpr ZRESULT ZipOk = 0x00000000;
inline constexpr ZRESULT ZipNoDuplicate = 0x00000100;   // the file handle cannot be duplicated
inline constexpr ZRESULT ZipNoFile = 0x00000200;        // file cannot be opened or created
inline constexpr ZRESULT ZipWriteError = 0x00000400;
inline constexpr ZRESULT ZipNotFound = 0x00000500;
inline constexpr ZRESULT ZipMore = 0x00000600;          // the memory buffer is full, more remains
inline constexpr ZRESULT ZipCorrupt = 0x00000700;
inline constexpr ZRESULT ZipReadError = 0x00000800;
inline constexpr ZRESULT ZipBadArgs = 0x00010000;
inline constexpr ZRESULT ZipWrongMode = 0x00080000;
inline constexpr ZRESULT ZipAlreadyOpen = 0x01000000;
inline constexpr ZRESULT ZipNotFileHandle = 0x02000000;
inline constexpr ZRESULT ZipInflateError = 0x05000000;

// Kinds of source (OpenZip) and destination (UnzipItem).
inline constexpr DWORD ZipKindHandle = 1;    // an open file HANDLE
inline constexpr DWORD ZipKindFileName = 2;  // a wide path (LPCWSTR)
inline constexpr DWORD ZipKindMemory = 3;    // a block of memory and its length

struct ZipEntry {
  int index;
  WCHAR name[MAX_PATH];  // "/" separated, as stored; cut to fit
  DWORD attr;            // FILE_ATTRIBUTE_* values
  FILETIME atime, ctime, mtime;
  long long comp_size;
  long long unc_size;
};

// `length` is used for memory sources only. Null when the source cannot be
// read or is not a zip archive.
HZIP OpenZip(const void* source, unsigned int length, DWORD kind);
// ZipBadArgs for a handle that is not an open archive.
ZRESULT CloseZip(HZIP hz);
// `name` is matched against the stored item names, "\" and "/" alike,
// ignoring case when asked to. *index is -1 when nothing matches.
ZRESULT FindZipItem(HZIP hz, LPCWSTR name, bool ignoreCase, int* index, ZipEntry* entry);
// index -1: entry->index is the number of items.
ZRESULT GetZipItem(HZIP hz, int index, ZipEntry* entry);
// Memory: `destination` receives at most `length` bytes; ZipMore when the
// item is longer than `length` (the first `length` bytes are there).
// Handle: the item is written at the handle's position.
// File name: `destination` is a path relative to the current folder at the
// time the archive was opened (an absolute or ".." path is refused with
// ZipBadArgs); missing folders are made; a directory item only makes its
// folders. A file left incomplete by an error is deleted.
ZRESULT UnzipItem(HZIP hz, int index, void* destination, unsigned int length, DWORD kind);
