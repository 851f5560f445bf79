// Wide (UTF-16) C string functions with the Windows names and results:
// lstr*, _wcs*, number parsing (_wtoi and friends, StrToIntW), number to
// text (_itow and friends) and the wide printf family over the one format
// engine of platform/base/wformat.h.
//
// Decisions:
//  * Number parsing skips leading white space (IsSpaceChar), takes one
//    optional sign and ASCII digits, and stops at the first other
//    character. _wtoi/_wtol saturate to the 32-bit limits on overflow and
//    _wtoi64 to the 64-bit ones (errno = ERANGE), as the current Windows CRT
//    does. wcstol/wcstoul/_wcstoi64/_wcstoui64 follow the C rules (base 0
//    auto-detects 0x and 0, end pointer, saturation with ERANGE); long is
//    32 bits as on Windows. StrToIntW accepts the same form (decimal only)
//    and wraps on overflow like shlwapi.
//  * _wtof accepts what strtod accepts in the C locale (decimal point '.',
//    exponents, hexadecimal floats, inf, nan), independent of the process
//    locale.
//  * Case-insensitive comparisons (_wcsicmp, _wcsnicmp) fold with Unicode
//    simple case mapping and compare code units. lstrcmpW/lstrcmpiW imitate
//    Windows' word sort for ASCII: punctuation sorts before digits, digits
//    before letters, letters alphabetically with lower case before upper
//    case (lstrcmpW only); other characters follow by code unit. They
//    return -1, 0 or 1. A null string sorts before every other string.
//  * Printing: _snwprintf returns -1 and leaves the text unterminated when
//    it is cut, as Windows does. swprintf_s and _snwprintf_s never overflow:
//    on a buffer that is too small swprintf_s writes an empty string and
//    returns -1 (errno ERANGE); _snwprintf_s with _TRUNCATE writes what fits,
//    terminates it and returns -1. wsprintfW writes at most 1024 characters
//    including the terminator, as its documentation promises.
#pragma once

#include <cerrno>
#include <cstddef>
#include <span>

#include "platform/base/wformat.h"
#include "platform/base/wintypes.h"

#ifndef _TRUNCATE
#define _TRUNCATE (static_cast<size_t>(-1))
#endif
#define _NLSCMPERROR 2147483647

int lstrlenW(LPCWSTR text);
LPWSTR lstrcpyW(LPWSTR dest, LPCWSTR src);
LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int maxLength);
LPWSTR lstrcatW(LPWSTR dest, LPCWSTR src);
int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int _wcsicmp(LPCWSTR a, LPCWSTR b);
int _wcsnicmp(LPCWSTR a, LPCWSTR b, size_t count);

int _wtoi(LPCWSTR text);
LONG _wtol(LPCWSTR text);
LONGLONG _wtoi64(LPCWSTR text);
double _wtof(LPCWSTR text);
LONG wcstol(LPCWSTR text, WCHAR** end, int base);
ULONG wcstoul(LPCWSTR text, WCHAR** end, int base);
LONGLONG _wcstoi64(LPCWSTR text, WCHAR** end, int base);
ULONGLONG _wcstoui64(LPCWSTR text, WCHAR** end, int base);
double wcstod(LPCWSTR text, WCHAR** end);
int StrToIntW(LPCWSTR text);
// Narrow twin of _wtoi64.
LONGLONG _atoi64(const char* text);
namespace platform {
// atoi with the Windows C library's rules, those of _wtoi: the C library's
// own atoi is undefined past the int range (glibc keeps the low 32 bits).
// Code written against Windows calls this where it would call atoi.
int Atoi(const char* text);
}  // namespace platform
#define StrToInt StrToIntW
#define _ttoi _wtoi
#define _tstoi _wtoi
#define _ttol _wtol
#define _ttoi64 _wtoi64
#define _tstof _wtof
#define _ttof _wtof

// Radix 2..36; negative values are signed only in radix 10. The _s form
// returns EINVAL or ERANGE (buffer emptied) instead of overflowing.
errno_t _itow_s(int value, LPWSTR buffer, size_t size, int radix);
errno_t _i64tow_s(LONGLONG value, LPWSTR buffer, size_t size, int radix);
errno_t _ui64tow_s(ULONGLONG value, LPWSTR buffer, size_t size, int radix);
LPWSTR _itow(int value, LPWSTR buffer, int radix);
LPWSTR _ltow(LONG value, LPWSTR buffer, int radix);
LPWSTR _ultow(ULONG value, LPWSTR buffer, int radix);
LPWSTR _i64tow(LONGLONG value, LPWSTR buffer, int radix);
LPWSTR _ui64tow(ULONGLONG value, LPWSTR buffer, int radix);

namespace platform {

size_t WStrLen(LPCWSTR text);
char16_t ToLowerChar(char16_t c);
char16_t ToUpperChar(char16_t c);
// White space as the Windows CRT's iswspace sees it (ASCII and Unicode
// spaces, U+3000 included).
bool IsSpaceChar(char16_t c);

// The span forms of the printf family, for wrappers that forward packs.
int SnwprintfV(LPWSTR buffer, size_t count, LPCWSTR format, std::span<const FormatArg> args);
int SwprintfSV(LPWSTR buffer, size_t size, LPCWSTR format, std::span<const FormatArg> args);
int SnwprintfSV(LPWSTR buffer, size_t size, size_t count, LPCWSTR format,
                std::span<const FormatArg> args);
int WsprintfV(LPWSTR buffer, LPCWSTR format, std::span<const FormatArg> args);

}  // namespace platform

template <typename... Args>
int _snwprintf(LPWSTR buffer, size_t count, LPCWSTR format, const Args&... args) {
  const auto packed = platform::MakeFormatArgs(args...);
  return platform::SnwprintfV(buffer, count, format, packed);
}

template <typename... Args>
int swprintf_s(LPWSTR buffer, size_t size, LPCWSTR format, const Args&... args) {
  const auto packed = platform::MakeFormatArgs(args...);
  return platform::SwprintfSV(buffer, size, format, packed);
}

template <size_t N, typename... Args>
int swprintf_s(WCHAR (&buffer)[N], LPCWSTR format, const Args&... args) {
  const auto packed = platform::MakeFormatArgs(args...);
  return platform::SwprintfSV(buffer, N, format, packed);
}

template <typename... Args>
int _snwprintf_s(LPWSTR buffer, size_t size, size_t count, LPCWSTR format, const Args&... args) {
  const auto packed = platform::MakeFormatArgs(args...);
  return platform::SnwprintfSV(buffer, size, count, format, packed);
}

template <size_t N, typename... Args>
int _snwprintf_s(WCHAR (&buffer)[N], size_t count, LPCWSTR format, const Args&... args) {
  const auto packed = platform::MakeFormatArgs(args...);
  return platform::SnwprintfSV(buffer, N, count, format, packed);
}

template <typename... Args>
int wsprintfW(LPWSTR buffer, LPCWSTR format, const Args&... args) {
  const auto packed = platform::MakeFormatArgs(args...);
  return platform::WsprintfV(buffer, format, packed);
}

#define wsprintf wsprintfW
#define _stprintf_s swprintf_s
#define _sntprintf _snwprintf
#define _sntprintf_s _snwprintf_s
#define _tcslen platform::WStrLen
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define lstrlen lstrlenW
#define lstrcpy lstrcpyW
#define lstrcpyn lstrcpynW
#define lstrcat lstrcatW
#define lstrcmp lstrcmpW
#define lstrcmpi lstrcmpiW
