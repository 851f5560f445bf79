// The per-user files of the split pages in "<program folder>\USER\SCR\":
// the chosen toolbar button, the stored pages and the custom pages. Names
// are "W" + platform id + the last five characters of the user id + a
// suffix; an older scheme used the user id + the suffix, and such a file is
// moved to the new name on first use unless the platform is "VRK" and the
// skin's "IsRenameFile" is not "1" (then the old name stays in use).
//
// A user id that is not plain letters, digits, "_" and "-" names no file:
// it is refused with a log line, so no file outside USER\SCR is touched.
#pragma once

#include "platform/mfc/cstring.h"

// The skin's "IsRenameFile": the string table first, then the configuration
// table; true only for "1".
bool IsRenameFileOn();

// The path (after migration) of the per-user file with that suffix, e.g.
// "_toolbar_split.json"; empty when the user id is refused.
CString SplitUserFilePath(const CString& suffix);
// True when the file opens and parses as JSON; `needMember` (when given)
// must then be a member of its root object.
bool IsReadableJsonFile(const CString& path, const char* needMember = nullptr);

// {"button_name": name} into the chosen-button file; false for an empty
// name or a failed write.
bool SaveToolbarSplitName(const CString& name);
// True only when the chosen-button file parses, its root is an object and
// "button_name" is a string, which becomes `name`.
bool LoadToolbarSplitName(CString& name);
