// C runtime file calls with wide names, and whole-file moves, copies and
// deletions. Paths are in Windows form (see paths.h).
//
// Modes of _wfopen/_wfsopen: "r", "w", "a", each with "+", and the flags
// "b", "t", "x", "c", "n", "N", "S", "R", "T", "D" and ",ccs=...". Text
// mode is binary mode here (no CR/LF translation, no encoding by ccs);
// "D" deletes the file's name at once (the stream stays usable).
// A read-only file (no owner write permission) cannot be deleted,
// overwritten or renamed over, as on Windows.
#pragma once

#include <cstdio>

#include "platform/base/files.h"
#include "platform/base/wintypes.h"

#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40
#define _SH_SECURE 0x80

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// errno EINVAL for a null name or a bad mode, else the open's errno.
FILE* _wfopen(const WCHAR* filename, const WCHAR* mode);
// The share flag is accepted and not enforced.
FILE* _wfsopen(const WCHAR* filename, const WCHAR* mode, int shflag);
// 0, or -1 with errno (ENOENT, EACCES for a folder or read-only file).
int _wremove(const WCHAR* path);
// Fails with EACCES when the new name exists, as the Windows CRT does.
int _wrename(const WCHAR* oldname, const WCHAR* newname);
// mode 0 existence, 2 write, 4 read, 6 both; -1 with errno ENOENT/EACCES.
int _waccess(const WCHAR* path, int mode);

BOOL DeleteFileW(LPCWSTR lpFileName);
// MoveFileW = MoveFileExW with MOVEFILE_COPY_ALLOWED.
BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
// MOVEFILE_DELAY_UNTIL_REBOOT is refused (ERROR_ACCESS_DENIED): there is
// no boot-time rename here.
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
// Copies contents, permissions and last write time.
BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);

#define _tfopen _wfopen
#define _tfsopen _wfsopen
#define _tremove _wremove
#define _trename _wrename
#define _taccess _waccess
#define DeleteFile DeleteFileW
#define MoveFile MoveFileW
#define MoveFileEx MoveFileExW
#define CopyFile CopyFileW
