// Window and windowless timers, delivered as WM_TIMER on the thread that set
// them when its queue is otherwise empty.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/user/messages.h"

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
