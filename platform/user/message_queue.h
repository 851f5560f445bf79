// Per-thread message queues: posting, sending (also across threads),
// retrieval and dispatch, and waits that wake for messages.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/user/messages.h"

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, DWORD_PTR* result);
BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();
DWORD GetQueueStatus(UINT flags);
BOOL InSendMessage();
DWORD InSendMessageEx(LPVOID reserved);
BOOL ReplyMessage(LRESULT result);
DWORD GetMessageTime();
// The extra information of the last input message the thread retrieved
// (a back end marks key downs with it; see input_injection.h).
LPARAM GetMessageExtraInfo();
LPARAM SetMessageExtraInfo(LPARAM value);
DWORD GetMessagePos();
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags);
// Keyboard handling of a dialog: Tab moves the focus to the next tab stop
// (Shift: the previous), Enter sends IDOK and Escape IDCANCEL, unless the
// window the key is for asks for the key through WM_GETDLGCODE. Everything
// else is translated and dispatched. FALSE for a message not for the dialog.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg);
// The next (or previous) visible, enabled WS_TABSTOP child of the dialog
// after `control`, wrapping; `control` itself when it is the only one, null
// when there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
