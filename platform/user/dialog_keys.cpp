// The keyboard interface of dialogs: Tab, Enter and Escape, each taken by the
// dialog only when the window the key is for does not ask for it.
#include <vector>

#include "platform/user/input.h"
#include "platform/user/message_queue.h"
#include "platform/user/window.h"

namespace {

bool IsTabStop(HWND hwnd) {
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return nullptr;
  std::vector<HWND> stops;
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (IsTabStop(h) || h == control) stops.push_back(h);
  size_t at = stops.size();
  for (size_t i = 0; i < stops.size(); ++i)
    if (stops[i] == control) at = i;
  const size_t n = stops.size();
  for (size_t step = 1; step <= n; ++step) {
    size_t i;
    if (at == n) i = previous ? n - step : step - 1;
    else i = previous ? (at + n - step) % n : (at + step) % n;
    if (IsTabStop(stops[i])) return stops[i];
  }
  return nullptr;
}

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN &&
      (msg->wParam == VK_TAB || msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    const LRESULT wants =
        SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    switch (msg->wParam) {
      case VK_TAB:
        if (!(wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
          const HWND focus = GetFocus();
          const HWND next = GetNextDlgTabItem(dialog, focus, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
          // A dialog without tab stops leaves the key to the focus window
          // (the skinned dialogs move their own focus on Tab).
          if (next && next != focus) {
            SetFocus(next);
            return TRUE;
          }
        }
        break;
      case VK_RETURN:
        if (!(wants & DLGC_WANTALLKEYS)) {
          SendMessageW(dialog, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
          return TRUE;
        }
        break;
      case VK_ESCAPE:
        if (!(wants & DLGC_WANTALLKEYS)) {
          SendMessageW(dialog, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
          return TRUE;
        }
        break;
      default: break;
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return TRUE;
}
