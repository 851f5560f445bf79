// Names the update stages take from the server: the program file of a new
// version, the patch files and the product trees. They become files below
// the program folder and keys of UpdateNote.ini, so each is checked before
// anything is downloaded or written under it.
#pragma once

#include "platform/mfc/cstring.h"

// The file a program download is stored under: the text after the last "/"
// of the application URL when it has a "/" after its first character, else
// the default name. Empty when that text is not a plain file name (a
// folder, "..", a drive, control characters): nothing may be stored then.
CString ProgramFileNameFromUrl(const CString& appUrl);
inline constexpr const char16_t* kDefaultProgramFileName = u"雲杉股市.exe";

// A plain file name: not empty, not "." or "..", no "/", "\", ":" or
// control character.
bool IsPlainFileName(const CString& name);

// A patch-list or tree name: relative, "/"-separated, each part a plain
// file name, and nothing that would break an ini key ("=", "[", "]").
bool IsSafeUpdateName(const CString& name);

// A server's name as a log line may show it: control characters become "?"
// (they could start lines of their own).
CString Printable(const CString& text);
// Logs a name the checks above refused ("[Patch]", letter 'E'), shown as
// Printable shows it.
void LogRefusedName(const CString& name);

// The text after the last "/" (the whole name without one).
CString LastPathPart(const CString& name);

// Whether the module the loader would open under `relativeName` (a Windows
// path below the program folder such as "SYS\DLL\RIDuzaz.dll") exists.
bool ModuleFileExists(const CString& programFolder, const CString& relativeName);
