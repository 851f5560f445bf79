// File version information over the RT_VERSION resource (id 1) a binary
// embeds. The resource is UTF-8 text, one "Name=value" line per string of
// the version block, plus "Translation=<language hex> <code page hex>"
// (default 0404 04b0); the build makes it from the project version
// (cmake/VersionResource.cmake).
//
// The file must be the program itself or a module that is loaded or can
// be loaded from the program folder (it is loaded for the call and freed
// again). The block GetFileVersionInfoW fills is opaque: read it with
// VerQueryValueW, whose answers point into it.
#pragma once

#include "platform/base/wintypes.h"

// The block's size, 0 when the file has no version resource (the last
// error says why).
DWORD GetFileVersionInfoSizeW(LPCWSTR lpFileName, LPDWORD lpdwHandle);
BOOL GetFileVersionInfoW(LPCWSTR lpFileName, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// "\VarFileInfo\Translation": two WORDs (language, code page), length 4.
// "\StringFileInfo\<llllcccc>\<Name>": the zero-terminated value, length in
// characters with the zero. "\" : nothing (FALSE). Names compare
// case-insensitively, as on Windows.
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen);

#define GetFileVersionInfoSize GetFileVersionInfoSizeW
#define GetFileVersionInfo GetFileVersionInfoW
#define VerQueryValue VerQueryValueW
