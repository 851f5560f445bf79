// FormatMessageW for the message texts this layer has: the exception codes
// a dump can carry (platform/crash/exception.h), in English (language 1033
// or neutral). Message tables of modules do not exist here, so
// FORMAT_MESSAGE_FROM_HMODULE finds nothing in the module and, together
// with FORMAT_MESSAGE_FROM_SYSTEM, falls back to these texts. Inserts are
// not expanded: the texts have none. Anything else fails with
// ERROR_MR_MID_NOT_FOUND (unknown id), ERROR_RESOURCE_LANG_NOT_FOUND or
// ERROR_INSUFFICIENT_BUFFER.
#pragma once

#include <cstdarg>

#include "platform/base/wintypes.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

#ifndef ERROR_RESOURCE_LANG_NOT_FOUND
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L
#endif

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#ifndef MAKELANGID
#define MAKELANGID(primary, sub) ((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary))
#endif

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is an LPWSTR* that receives
// a LocalAlloc block (free it with LocalFree) and `size` is a minimum.
// Returns the characters written without the terminator, 0 on failure.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, va_list* arguments);
#define FormatMessage FormatMessageW
