// Window classes, windows, their tree, styles, text, geometry, show state,
// z-order and the painting protocol.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdi/gdi.h"
#include "platform/user/messages.h"

// ---- classes ----------------------------------------------------------------
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
// Fills a WNDCLASSEXW without a small icon and hands it to RegisterClassExW, so the same checks
// apply. Returns 0 on failure.
ATOM RegisterClassW(const WNDCLASSW* wc);
// Fails while a window of the class still exists. The instance is not compared: a class is found
// by name or atom alone.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// The class name it hands out points into the registered class, so copy it if the class may be
// unregistered. On success the result is the class atom, not plain TRUE.
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* out);
// Cuts a long name to fit and always ends it with a zero when it succeeds; the result counts the
// characters without that zero.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount);
// Returns 0 on failure as well as for a value that is 0, so only the last error can tell a bad
// index.
ULONG_PTR GetClassLongPtrW(HWND hwnd, int index);
// Changes the class, not one window. A new procedure reaches only windows created later, because
// each window copies it at creation.
ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);

// ---- creation and destruction -----------------------------------------------
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// The same as CreateWindowExW with no extended styles.
inline HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                          int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menu, instance,
                         param);
}
// Call it on the thread that created the window. It takes the windows below it along, and those it
// owns on the same thread.
BOOL DestroyWindow(HWND hwnd);
// Stays TRUE during WM_DESTROY and WM_NCDESTROY; the handle stops counting once the window has
// left the table.
BOOL IsWindow(HWND hwnd);

// ---- tree -------------------------------------------------------------------
HWND GetParent(HWND hwnd);
// Passing null or the desktop makes the window top-level. Returns the previous parent, the desktop
// for a window that had none, or null on failure.
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
// The desktop is an ordinary entry in the window table, made with the shared state, but
// DestroyWindow refuses it and SetParent won't move it.
HWND GetDesktopWindow();
BOOL IsChild(HWND parent, HWND hwnd);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName);
HWND GetDlgItem(HWND dialog, int id);
// For a child window this starts out as the menu argument given to CreateWindowExW.
int GetDlgCtrlID(HWND hwnd);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

// ---- procedures and window data ---------------------------------------------
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The extra bytes of a window are reserved by its class's cbWndExtra and start at zero.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
HANDLE GetPropW(HWND hwnd, LPCWSTR name);
HANDLE RemovePropW(HWND hwnd, LPCWSTR name);

// ---- text -------------------------------------------------------------------
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount);
int GetWindowTextLengthW(HWND hwnd);

// ---- geometry ---------------------------------------------------------------
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);
HWND RealChildWindowFromPoint(HWND parent, POINT point);

// ---- show state, activation, z-order ----------------------------------------
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL ShowOwnedPopups(HWND owner, BOOL show);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Focus and activation are process-wide here: joining two threads' input
// changes nothing, and always succeeds.
BOOL AttachThreadInput(DWORD attachThread, DWORD toThread, BOOL attach);
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL CloseWindow(HWND hwnd);
BOOL OpenIcon(HWND hwnd);
BOOL FlashWindow(HWND hwnd, BOOL invert);

// ---- regions and layering (kept for the drawing layer) ----------------------
// The window takes ownership of the region, as on Windows.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies the window's region into `region` (an existing region); ERROR
// when the window has none.
int GetWindowRgn(HWND hwnd, HRGN region);
// Key, alpha and flags are kept with the window and copied into the snapshots of top-level
// windows.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);
BOOL UpdateLayeredWindow(HWND hwnd, HDC dst, POINT* dstPoint, SIZE* size, HDC src, POINT* srcPoint,
                         COLORREF key, BLENDFUNCTION* blend, DWORD flags);

// ---- painting ---------------------------------------------------------------
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
// The update area as a region (client coordinates): `region` (an existing
// region) becomes it. NULLREGION when nothing is to be painted.
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
// Must follow each BeginPaint, with the same PAINTSTRUCT.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
BOOL LockWindowUpdate(HWND hwnd);
