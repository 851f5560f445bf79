// Closing kernel handles and process identity.
#pragma once

#include "platform/base/wintypes.h"

BOOL CloseHandle(HANDLE handle);
DWORD GetCurrentProcessId();
// Pseudo handle of the calling process; needs no CloseHandle.
HANDLE GetCurrentProcess();
