// Timer queues. Each queue (and the process's default queue, named by a
// null queue handle) runs its callbacks one after another on its own thread.
#pragma once

#include "platform/base/wintypes.h"

using WAITORTIMERCALLBACK = void(CALLBACK*)(PVOID parameter, BOOLEAN timerOrWaitFired);

#define WT_EXECUTEDEFAULT 0x00000000u
#define WT_EXECUTEINIOTHREAD 0x00000001u
#define WT_EXECUTEINWAITTHREAD 0x00000004u
#define WT_EXECUTEONLYONCE 0x00000008u
#define WT_EXECUTELONGFUNCTION 0x00000010u
#define WT_EXECUTEINTIMERTHREAD 0x00000020u
#define WT_EXECUTEINPERSISTENTTHREAD 0x00000080u

HANDLE CreateTimerQueue();
// First call after `dueTime` ms, then every `period` ms (0: once).
BOOL CreateTimerQueueTimer(PHANDLE newTimer, HANDLE timerQueue, WAITORTIMERCALLBACK callback,
                           PVOID parameter, DWORD dueTime, DWORD period, ULONG flags);
BOOL ChangeTimerQueueTimer(HANDLE timerQueue, HANDLE timer, ULONG dueTime, ULONG period);
// completionEvent: INVALID_HANDLE_VALUE waits for a running callback (unless
// called from that callback); NULL does not wait and fails with
// ERROR_IO_PENDING when a callback is still running; an event handle is set
// once no callback runs. No callback of the timer starts after this returns.
BOOL DeleteTimerQueueTimer(HANDLE timerQueue, HANDLE timer, HANDLE completionEvent);
BOOL DeleteTimerQueueEx(HANDLE timerQueue, HANDLE completionEvent);
BOOL DeleteTimerQueue(HANDLE timerQueue);

namespace platform {
// Tests only: ChangeTimerQueueTimer calls `hook` after finding the timer and
// before changing it, so a test can delete the timer in that gap. Null
// removes it.
void SetTimerChangeHookForTesting(void (*hook)());
}  // namespace platform
