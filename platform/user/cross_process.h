// Messages that reach the program's other processes of the same user:
// registered message numbers and HWND_BROADCAST. Only the registered
// messages (0xC000-0xFFFF) cross a process boundary, and only their wParam
// and lParam numbers travel; data goes through named file mappings.
#pragma once

#include "platform/base/wintypes.h"

// The same name (compared case-insensitively) gives the same number in every
// process of the user; 0 with ERROR_INVALID_PARAMETER for a null or empty
// name.
UINT RegisterWindowMessageW(LPCWSTR name);
