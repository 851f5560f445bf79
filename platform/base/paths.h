// Paths in Windows form and the mapping onto the Linux file system.
//
// The program keeps Windows paths ("%s\SYS\SET\VRF.ini"). A Linux absolute
// path "/a/b/c" is shown to it as "\a\b\c" (no drive letter). On input "\"
// and "/" both separate and a leading drive "X:" is accepted and dropped.
// When a path does not exist as written, every missing component is looked
// up case-insensitively in its folder (Windows case rules), so
// "\opt\app\SYS\SET\VRF.ini" finds "/opt/app/sys/Set/vrf.INI". Components
// that do not exist at all keep the case the program wrote, so new files and
// folders are created with that case.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/wintypes.h"


#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256


namespace platform {

// Windows path -> Linux path, resolving missing components
// case-insensitively. "." and ".." are removed lexically as Windows does
// (".." at the root stays at the root); a relative path stays relative to
// the current directory. An empty input gives an empty result.
std::string ToLinuxPath(std::u16string_view windowsPath);
// What resolving found out about the path, so that the caller need not ask
// the file system again: Unknown, or that it does not exist, with its folder
// (MissingFile) or without (MissingFolder).
enum class PathLookup { Unknown, MissingFile, MissingFolder };
std::string ToLinuxPath(std::u16string_view windowsPath, PathLookup* lookup);
// Linux path -> Windows form ("/" becomes "\"; UTF-8 becomes UTF-16).
std::u16string ToWindowsPath(std::string_view linuxPath);

// Windows' case-insensitive comparison of file, section and key names:
// each UTF-16 unit upper-cased (simple case mapping), then compared.
char16_t UpcaseChar(char16_t c);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// The folder of the executable in Windows form without a trailing "\".
// Overridden by SetProgramFolderForTests, else by the environment variable
// PLATFORM_PROGRAM_DIR (a Linux or Windows path); the file name of the
// executable is kept either way.
std::u16string ProgramFolder();
// An empty folder removes the override.
void SetProgramFolderForTests(std::u16string folder);

// GetModuleFileNameW answers for NULL (the executable) itself; other module
// handles are asked of the module loader, which registers itself here.
using ModuleFileNameProvider = bool (*)(HMODULE module, std::u16string* windowsPath);
void SetModuleFileNameProvider(ModuleFileNameProvider provider);

}  // namespace platform

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// CRT path splitting. "/" and "\" both separate. The unchecked forms cut
// each part at the _MAX_* sizes rather than overrun the caller's buffers.
void _wsplitpath(const WCHAR* path, WCHAR* drive, WCHAR* dir, WCHAR* fname, WCHAR* ext);
// Returns 0, EINVAL (null path, or a buffer and its size disagreeing) or
// ERANGE (a part does not fit: every output is then emptied).
errno_t _wsplitpath_s(const WCHAR* path, WCHAR* drive, size_t driveSize, WCHAR* dir,
                      size_t dirSize, WCHAR* fname, size_t fnameSize, WCHAR* ext,
                      size_t extSize);
void _wmakepath(WCHAR* path, const WCHAR* drive, const WCHAR* dir, const WCHAR* fname,
                const WCHAR* ext);

// shlwapi. Buffers are MAX_PATH characters as there.
BOOL PathCanonicalizeW(LPWSTR lpszDst, LPCWSTR lpszSrc);
BOOL PathFileExistsW(LPCWSTR pszPath);
// FILE_ATTRIBUTE_DIRECTORY (0x10) for a folder, else FALSE.
BOOL PathIsDirectoryW(LPCWSTR pszPath);
BOOL PathAppendW(LPWSTR pszPath, LPCWSTR pszMore);
BOOL PathRemoveFileSpecW(LPWSTR pszPath);
LPWSTR PathFindFileNameW(LPCWSTR pszPath);
LPWSTR PathFindExtensionW(LPCWSTR pszPath);

// Folders. Lengths as Windows: characters copied without the NUL, or the
// size needed including the NUL when the buffer is too small.
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
BOOL SetCurrentDirectoryW(LPCWSTR lpPathName);
DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer,
                       LPWSTR* lpFilePart);

// TCHAR is WCHAR: the plain names are the wide calls.
#define GetModuleFileName GetModuleFileNameW
#define _tsplitpath _wsplitpath
#define _tsplitpath_s _wsplitpath_s
#define _tmakepath _wmakepath
#define PathCanonicalize PathCanonicalizeW
#define PathFileExists PathFileExistsW
#define PathIsDirectory PathIsDirectoryW
#define PathAppend PathAppendW
#define PathRemoveFileSpec PathRemoveFileSpecW
#define PathFindFileName PathFindFileNameW
#define PathFindExtension PathFindExtensionW
#define GetTempPath GetTempPathW
#define GetCurrentDirectory GetCurrentDirectoryW
#define SetCurrentDirectory SetCurrentDirectoryW
#define GetFullPathName GetFullPathNameW
