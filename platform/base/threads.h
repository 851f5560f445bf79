// Threads. TerminateThread cannot be done safely on Linux: it asks the
// thread to stop (platform::StopRequested), waits a bounded time and then
// lets it run on detached, while its handle reports it ended.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/base/wintypes.h"

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);

#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u
#define STILL_ACTIVE 259u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE startAddress, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId);
// The C runtime's form; returns the thread HANDLE as an integer, 0 on failure.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize,
                              unsigned(__stdcall* startAddress)(void*), void* argList,
                              unsigned initFlag, unsigned* threadAddress);

// Returns the previous suspend count, (DWORD)-1 on a bad handle.
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
DWORD GetThreadId(HANDLE thread);

DWORD GetCurrentThreadId();
// Pseudo handle of the calling thread.
HANDLE GetCurrentThread();
void Sleep(DWORD milliseconds);
BOOL SwitchToThread();
// Names the thread for debuggers, profiles and /proc/<pid>/task/<tid>/comm
// (Linux keeps its first 15 bytes). Only the calling thread
// (GetCurrentThread) can be named; another handle gives E_NOTIMPL.
HRESULT SetThreadDescription(HANDLE thread, LPCWSTR description);

namespace platform {

// How long TerminateThread waits for a thread to honour its stop request,
// and how long process exit waits for threads that are still running.
inline constexpr DWORD kTerminateJoinMilliseconds = 2000;
// That bound from now, in real time: it bounds an end, not a duty of the
// program, so a clock that runs fast (clock.h) does not shorten it.
inline std::chrono::steady_clock::time_point TerminateJoinDeadline() {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(kTerminateJoinMilliseconds);
}

// True in a thread started by CreateThread/_beginthreadex/AfxBeginThread once
// TerminateThread was called on it or the process is exiting. Long-running
// loops check it; Sleep returns early when it becomes set.
bool StopRequested();

// Runs `callback` when the process ends normally (a return from main,
// exit()), after the exit has asked the threads started here to stop and
// waited for them as above, so that what they hand over on their way out (a
// log line) is still done. Callbacks run in the reverse order of their
// registration, while the static objects made before the first thread or
// registration still exist.
void RunAfterThreadsAtExit(void (*callback)());

// Makes the calling thread a background worker: it keeps its full share of
// the processor, but waking it never takes the processor from the thread
// that woke it, or from any other (Linux's SCHED_BATCH). For a thread that
// others hand work to many times a second, such as the log's writer: on a
// busy machine a woken thread that takes over the waker's processor sends
// the waker to the back of the queue, for as long as every other runnable
// thread's turn. False when the system refused.
bool RunAsBackgroundWorker();

}  // namespace platform
