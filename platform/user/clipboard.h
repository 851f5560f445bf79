// The clipboard: text formats (CF_UNICODETEXT, and CF_TEXT in the ANSI code
// page), any other format kept in-process. The data handles are GlobalAlloc
// blocks; the clipboard owns what it was given, as on Windows. With a back end
// that reaches a desktop clipboard (SDL), text set here is offered to other
// programs and text they copied is read back.
#pragma once

#include "platform/base/wintypes.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_UNICODETEXT 13
#define CF_HDROP 15

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
