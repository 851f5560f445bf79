// OutputDebugString: the text goes to standard error, where a debugger's
// output window would show it.
#pragma once

#include "platform/base/wintypes.h"

void OutputDebugStringW(LPCWSTR text);
#define OutputDebugString OutputDebugStringW
