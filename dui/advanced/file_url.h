// "file://" addresses given to the web views: the rest of the address is a
// local path, which the views load as a file rather than navigate to.
#pragma once

#include "platform/mfc/cstring.h"

// True when `url` starts with "file://"; `path` is then the file it names,
// taken below the program folder when it has no drive (no ':').
bool LocalFileOfUrl(const CString& url, CString& path);
