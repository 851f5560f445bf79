// The quote module's per-user files in "<program folder>\USER\SCR\", named
// as the shell names its own there: "W" + platform id + the last five
// characters of the user id + a suffix; the older user id + the suffix
// while the skin keeps the old names (platform "VRK" without the skin's
// "IsRenameFile" "1"). The shell moves an older file to the new name; the
// module only names it.
//
// A user id or platform id that is not plain letters, digits, "_" and "-"
// names no file, so nothing outside USER\SCR is touched. UI thread only
// (the skin's tables are read).
#pragma once

#include "platform/mfc/cstring.h"

namespace quote_module {

// The path of the user's file with that suffix ("_custom_1.json"); USER
// and USER\SCR are made when missing. Empty when no user is signed in or
// the ids are refused.
CString UserFilePath(const CString& suffix);

}  // namespace quote_module
