// Code pages: MultiByteToWideChar / WideCharToMultiByte with Win32 results
// and last errors, and convenience helpers for code that only wants a string.
//
// The ANSI code page (CP_ACP, CP_THREAD_ACP, CP_OEMCP) is 950, Traditional
// Chinese Big5 as Windows extends it. Also available: 936 (GBK), 1252
// (Western) and CP_UTF8.
//
// Decisions where Windows is loose or differs by version:
//  * Bytes that are not valid in a double-byte code page decode to '?'
//    (U+003F); a lead byte together with a valid trail byte is consumed as
//    one character. In UTF-8 each invalid sequence decodes to U+FFFD, as
//    Windows Vista and later do.
//  * Characters the target code page cannot hold encode to the default
//    character ("?" or lpDefaultChar) and set *lpUsedDefaultChar. No
//    best-fit mapping is attempted. A lone surrogate encodes to U+FFFD in
//    UTF-8 and to the default character in 950/936/1252.
//  * When the output buffer is too small the functions return 0 with
//    ERROR_INSUFFICIENT_BUFFER; the buffer contents are then unspecified.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

using LPCCH = const CHAR*;
using LPCH = CHAR*;
using LPCWCH = const WCHAR*;
using LPWCH = WCHAR*;

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT CodePage);
// Lead byte of a double-byte character in the ANSI code page / in CodePage.
BOOL IsDBCSLeadByte(BYTE TestChar);
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);

namespace platform {

// Lenient conversions: never fail; bad input turns into '?' / U+FFFD as
// described above. An unsupported code page gives an empty string.
std::u16string AnsiToWide(std::string_view text, UINT codePage = CP_ACP);
std::string WideToAnsi(std::u16string_view text, UINT codePage = CP_ACP);

}  // namespace platform
