// Settings (.ini) files with the Windows profile API.
//
// Sections and keys match case-insensitively. Values are trimmed of spaces
// and tabs and a matching pair of surrounding quotes is dropped on reading.
// Lines starting with ";" are comments. Files are read as code page 950
// unless they start with a UTF-16LE byte-order mark (then they are read and
// written back as UTF-16LE with the mark; a UTF-8 mark likewise keeps
// UTF-8). LF or CRLF is read, CRLF is written; every other line is kept as
// it was.
//
// Writes replace the file atomically (a temporary file in the same folder,
// flushed to disk, renamed over the old one), so a crash leaves either the
// old or the new file. Writers in one process are serialised per file.
// The file's folder is not created: a missing folder fails with
// ERROR_PATH_NOT_FOUND, as on Windows. A file name without a folder is
// taken relative to the current directory (there is no Windows folder).
//
// Unlike Windows, a section, key or value that would break the file's
// structure (a line break anywhere, "]" in a section name, "=" in a key, a
// key starting with "[" or ";") is refused with ERROR_INVALID_PARAMETER
// instead of being written, so that no value can inject other settings.
#pragma once

#include <string>

#include "platform/base/wintypes.h"

// With lpAppName NULL: the section names; with lpKeyName NULL: the keys of
// the section; both as NUL-separated lists ending in two NULs. Too small a
// buffer truncates: nSize - 1 is returned for a value, nSize - 2 for a list.
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                               LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
// Leading blanks, a sign, "0x"/"0o"/"0b" prefixes and then digits up to
// the first other character; a key that is missing or empty gives nDefault,
// one without digits 0.
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault,
                           LPCWSTR lpFileName);
// The section's lines as "key=value" (lines without "=" as they are),
// comments and blank lines left out; a NUL-separated list.
DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize,
                                LPCWSTR lpFileName);
DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);
// lpString NULL deletes the key; lpKeyName NULL deletes the section with
// all its lines.
BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                LPCWSTR lpFileName);
// Replaces the section's lines by the NUL-separated list lpString ("k=v"
// entries); lpString NULL deletes the section.
BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);

#define GetPrivateProfileString GetPrivateProfileStringW
#define GetPrivateProfileInt GetPrivateProfileIntW
#define GetPrivateProfileSection GetPrivateProfileSectionW
#define GetPrivateProfileSectionNames GetPrivateProfileSectionNamesW
#define WritePrivateProfileString WritePrivateProfileStringW
#define WritePrivateProfileSection WritePrivateProfileSectionW

namespace platform {

// Test hook: called after the new contents are on disk in the temporary
// file and before it replaces the settings file. nullptr removes it.
using IniReplaceHook = void (*)(const std::string& temporaryPath);
void SetIniReplaceHookForTests(IniReplaceHook hook);

}  // namespace platform
