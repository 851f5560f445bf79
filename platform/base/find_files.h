// Directory searches with Windows wildcards.
//
// "*" matches any run of characters, "?" one character (none at the end
// of a name or before a "."), "*.*" everything, also names without a dot;
// "name.*" also matches "name". Matching ignores case. Entries come in
// case-insensitive name order with "." and ".." first when they match.
// A pattern without wildcards finds that one entry and reports its name as
// it is on disk.
#pragma once

#include <string_view>

#include "platform/base/files.h"
#include "platform/base/wintypes.h"

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches,
// ERROR_PATH_NOT_FOUND when the folder does not exist.
HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

namespace platform {

// The wildcard rule above, on one name.
bool MatchesWildcard(std::u16string_view pattern, std::u16string_view name);

}  // namespace platform

using WIN32_FIND_DATA = WIN32_FIND_DATAW;
using LPWIN32_FIND_DATA = LPWIN32_FIND_DATAW;
#define FindFirstFile FindFirstFileW
#define FindNextFile FindNextFileW
