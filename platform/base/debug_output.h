// OutputDebugString: debug text for a developer. As on Windows, where only a
// debugger sees it, it stays off the user's terminal; the switch
// PLATFORM_DEBUG_OUTPUT (set, and not "0") sends it to standard error.
#pragma once

#include "platform/base/wintypes.h"

void OutputDebugStringW(LPCWSTR text);
#define OutputDebugString OutputDebugStringW

namespace platform {
// True when PLATFORM_DEBUG_OUTPUT asks for debug text on the terminal.
bool DebugOutputOnTerminal();
}  // namespace platform
