// The update steps' log lines: "[Patch]" and the text, at the given level
// letter, in the application log (nothing while the log is not open).
#pragma once

#include "platform/base/wintypes.h"
#include "platform/mfc/cstring.h"

void WritePatchLog(const CString& text, WCHAR letter);
