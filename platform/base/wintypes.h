// Windows scalar types, handles, structures, macros and error codes, with
// the sizes of 64-bit Windows (LONG and ULONG stay 32 bits).
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using BOOLEAN = unsigned char;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using DWORDLONG = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using ATOM = WORD;
using FLOAT = float;
using DOUBLE = double;
using UINT8 = std::uint8_t;
using UINT16 = std::uint16_t;
using UINT32 = std::uint32_t;
using INT16 = std::int16_t;
using INT32 = std::int32_t;
using LANGID = WORD;
using LCID = DWORD;
using errno_t = int;

using CHAR = char;
using WCHAR = char16_t;
using TCHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPTSTR = WCHAR*;
using LPCTSTR = const WCHAR*;
using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using LPINT = int*;
using PBOOL = BOOL*;
using LPBOOL = BOOL*;

#ifndef TRUE
// BOOL is a plain int, so any non-zero value counts as true. Test against FALSE, or directly,
// rather than comparing with TRUE.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#ifndef VOID
#define VOID void
#endif

// Pastes u onto the literal, giving char16_t text that matches WCHAR. The argument must be the
// literal itself: ## stops macro expansion, so _T(NAME) becomes the identifier uNAME.
#define _T(x) u##x
#define TEXT(x) u##x
// Counts the terminating NUL, as on Windows, so such a buffer holds a path of at most 259
// characters.
#define MAX_PATH 260

// Makes each handle a pointer to its own struct, which is only declared. Mixing up two kinds, such
// as HWND and HDC, then fails to compile. Any of them still converts silently to the void* types
// HANDLE and HGDIOBJ, while the way back needs a cast.
#define DECLARE_PLATFORM_HANDLE(name) \
  struct name##__;                    \
  using name = name##__*

// Kernel objects (events, mutexes, threads, files, mappings) share HANDLE.
using HANDLE = void*;
using PHANDLE = HANDLE*;
DECLARE_PLATFORM_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
DECLARE_PLATFORM_HANDLE(HWND);
DECLARE_PLATFORM_HANDLE(HDC);
using HGDIOBJ = void*;
DECLARE_PLATFORM_HANDLE(HFONT);
DECLARE_PLATFORM_HANDLE(HBITMAP);
DECLARE_PLATFORM_HANDLE(HBRUSH);
DECLARE_PLATFORM_HANDLE(HPEN);
DECLARE_PLATFORM_HANDLE(HRGN);
DECLARE_PLATFORM_HANDLE(HPALETTE);
DECLARE_PLATFORM_HANDLE(HICON);
using HCURSOR = HICON;
DECLARE_PLATFORM_HANDLE(HMENU);
DECLARE_PLATFORM_HANDLE(HMONITOR);
DECLARE_PLATFORM_HANDLE(HKEY);
DECLARE_PLATFORM_HANDLE(HRSRC);
DECLARE_PLATFORM_HANDLE(HIMC);
DECLARE_PLATFORM_HANDLE(HDROP);
using HGLOBAL = void*;
using HLOCAL = void*;
using FARPROC = void (*)();

// All bits set, so it is not null: a check against nullptr doesn't catch it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
// The largest DWORD. A computed timeout has to stay below it, or it would read as no timeout at
// all.
#define INFINITE 0xFFFFFFFFu

// Standard access rights
#define DELETE 0x00010000u
#define SYNCHRONIZE 0x00100000u

// Longest face name of a LOGFONT, NUL included (GDI and GDI+)
#define LF_FACESIZE 32

// HRESULT
#define S_OK (static_cast<HRESULT>(0))
// A success code, since SUCCEEDED only tests for a value of 0 or more. Compare with S_OK where the
// two outcomes differ.
#define S_FALSE (static_cast<HRESULT>(1))
// The failure codes have the top bit set, which makes them negative once cast to the signed
// HRESULT; FAILED relies on that.
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002u))
#define E_POINTER (static_cast<HRESULT>(0x80004003u))
#define E_ABORT (static_cast<HRESULT>(0x80004004u))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFFu))
// This code and the next two equal HRESULT_FROM_WIN32 of the matching Win32 errors: 5, 14 (0x0E)
// and 87 (0x57).
#define E_ACCESSDENIED (static_cast<HRESULT>(0x80070005u))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// Zero stays S_OK, and a value that is already a failing HRESULT passes through unchanged.
// Otherwise the low 16 bits go under 0x8007, so error 2 becomes 0x80070002. x is evaluated twice,
// so pass a stored value, not a call.
#define HRESULT_FROM_WIN32(x) \
  (static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x) \
                                : static_cast<HRESULT>(((x) & 0x0000FFFFu) | 0x80070000u))

// Win32 error codes
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
// Separate from ERROR_NOT_ENOUGH_MEMORY (8); a test for one doesn't match the other.
#define ERROR_OUTOFMEMORY 14L
#define ERROR_CURRENT_DIRECTORY 16L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_FILE_INVALID 1006L
#define ERROR_FILE_EXISTS 80L
#define ERROR_CANNOT_MAKE 82L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_DISCARDED 157L
#define ERROR_NOT_LOCKED 158L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_ENVVAR_NOT_FOUND 203L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define WAIT_TIMEOUT_ERROR 258L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_OWNER 288L
#define ERROR_TOO_MANY_POSTS 298L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_ABANDONED_WAIT_0 735L
#define ERROR_OPERATION_ABORTED 995L
#define ERROR_IO_PENDING 997L
#define ERROR_NOACCESS 998L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_MESSAGE_SYNC_ONLY 1159L
#define ERROR_NOT_FOUND 1168L
#define ERROR_NO_ASSOCIATION 1155L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_INVALID_CURSOR_HANDLE 1402L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_INVALID_GW_COMMAND 1418L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_NO_SYSTEM_RESOURCES 1450L
#define ERROR_TIMEOUT 1460L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// Geometry
struct RECT {
  LONG left;
  LONG top;
  // By Windows convention right and bottom lie just outside the rectangle: left 10 and right 30
  // make a width of 20, covering 10 to 29.
  LONG right;
  LONG bottom;
};
struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
struct POINTS {
  SHORT x;
  SHORT y;
};

// Colours
using COLORREF = DWORD;
// Red goes in the lowest byte and the top byte stays zero, so RGB(1, 2, 3) is 0x00030201. Each
// part is cut to 8 bits: 256 becomes 0.
#define RGB(r, g, b)                                                      \
  (static_cast<COLORREF>(static_cast<BYTE>(r) |                           \
                         (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                         (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(rgb) (static_cast<BYTE>(rgb))
#define GetGValue(rgb) (static_cast<BYTE>(static_cast<WORD>(rgb) >> 8))
#define GetBValue(rgb) (static_cast<BYTE>((rgb) >> 16))

// Word packing
#define MAKEWORD(a, b) \
  (static_cast<WORD>(static_cast<BYTE>((a) & 0xff) | (static_cast<WORD>(static_cast<BYTE>((b) & 0xff)) << 8)))
// Masking each half first keeps a negative low value from spilling into the high half:
// MAKELONG(-1, 2) is 0x0002FFFF.
#define MAKELONG(a, b)                                                         \
  (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>((a) & 0xffff)) |     \
                     (static_cast<DWORD>(static_cast<WORD>((b) & 0xffff)) << 16)))
// Goes through DWORD_PTR so that 64-bit message parameters are accepted too. The result is
// unsigned; for signed coordinates use GET_X_LPARAM and GET_Y_LPARAM.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// The DWORD step zero-extends. MAKELONG returns a signed LONG, so without it a high half of 0x8000
// or more would fill the upper 32 bits with ones.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
// The cast to short restores the sign: a low half of 0xFFF6 gives -10, where LOWORD alone gives
// 65526.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))

// Time
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  // Sits between month and day, so a positional initializer has to include it.
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;
// A 64-bit count in two halves: high 1 and low 2 stand for 4294967298. The struct is only aligned
// for DWORD, so combine the halves through ULARGE_INTEGER instead of casting its address to a
// 64-bit pointer.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

// LowPart comes first, so the halves line up with QuadPart on little-endian machines only. The
// sign lives in HighPart: -1 is LowPart 0xFFFFFFFF with HighPart -1.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

#define CALLBACK
#define WINAPI
#define APIENTRY
#define __stdcall
#define __cdecl
