// USER\UPDATE\UpdateNote.ini under the home folder: the version stamps and
// per-file versions of the update stages, the alert-condition version and
// the usage report that still waits to be delivered. The file carries the
// account token of that report, so every write keeps it owner-only (0600),
// also when an older copy was readable by others.
#pragma once

#include <utility>
#include <vector>

#include "platform/mfc/cstring.h"

CString UpdateNotePath();

// The key's whole value (no length limit), or empty.
CString ReadUpdateNote(const char16_t* section, const char16_t* key);
// Creates USER\UPDATE and the file when missing; false (with a log line)
// when the value could not be written.
bool WriteUpdateNote(const char16_t* section, const char16_t* key, const CString& value);
// Every "name=value" line of the section in file order, the whole section.
// Lines without "=" are left out; the name is the text before the first "=".
void ReadUpdateNoteSection(const char16_t* section,
                           std::vector<std::pair<CString, CString>>& lines);
