// shell32's notification-area (tray) icons: Shell_NotifyIconW.
//
// The icons go to the tray host of the running back end (tray_host.h): a
// recorded tray on the headless back end, the desktop's StatusNotifierItem
// host over D-Bus on the SDL one. Clicks come back as the icon's callback
// message posted to its window: wParam = the icon id, lParam = the mouse
// message (WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
// WM_RBUTTONUP).
//
// The record is read by field: cbSize is not checked, so a record that
// declares the first version's size (88) still carries its whole tip. Of
// the fields only those the flags name are taken (NIF_MESSAGE, NIF_ICON,
// NIF_TIP); the icon's pixels are copied at the call, so the caller may
// destroy its HICON afterwards.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/com/unknown.h"

#define NIM_ADD 0x00000000
#define NIM_MODIFY 0x00000001
#define NIM_DELETE 0x00000002
#define NIM_SETFOCUS 0x00000003
#define NIM_SETVERSION 0x00000004

#define NIF_MESSAGE 0x00000001
#define NIF_ICON 0x00000002
#define NIF_TIP 0x00000004
#define NIF_STATE 0x00000008
#define NIF_INFO 0x00000010
#define NIF_GUID 0x00000020

// The size of the record's first version (window, id, flags, message, icon
// and a 64-character tip on 32-bit Windows).
#define NOTIFYICONDATAW_V1_SIZE 88

struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  union {
    UINT uTimeout;
    UINT uVersion;
  };
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  GUID guidItem;
  HICON hBalloonIcon;
};
using PNOTIFYICONDATAW = NOTIFYICONDATAW*;
using NOTIFYICONDATA = NOTIFYICONDATAW;
using PNOTIFYICONDATA = PNOTIFYICONDATAW;

// NIM_ADD: FALSE when the icon (window, id) exists already, the window is
// not one, or the tray host refuses it (no tray on the desktop). NIM_MODIFY
// and NIM_DELETE: FALSE for an icon that was not added. Other messages:
// FALSE.
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
#define Shell_NotifyIcon Shell_NotifyIconW
