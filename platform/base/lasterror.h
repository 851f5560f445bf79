// Per-thread last-error value, as Win32 keeps it.
#pragma once

#include "platform/base/wintypes.h"

DWORD GetLastError();
void SetLastError(DWORD error);
