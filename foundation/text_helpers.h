// One-line helpers used across the program.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

CString FormatInt(LPCWSTR format, int value);

// True for an existing file or folder; errors read as false, never thrown.
bool PathExists(const CString& path);

inline bool TestFlag(DWORD value, DWORD mask) { return (value & mask) != 0; }

// Plain letters, digits, "_" and "-", as an id must be to go into a file
// name; an empty text is not plain.
bool IsPlainName(const CString& text);
