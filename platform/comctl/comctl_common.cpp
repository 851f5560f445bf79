/*
 * Holds the drawing and notification helpers the common controls share, and the entry points that
 * register their window classes. The drawing helpers leave the device context's text colour and
 * background mode as they found them and free the brushes they create. Registration maps the
 * caller's ICC_ bits to the calendar, picker and tooltip classes.
 */
#include "platform/comctl/comctl_internal.h"

#include "platform/user/user.h"

namespace platform::comctl {

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void FrameSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

void DrawTextColored(HDC dc, std::u16string_view text, RECT rect, UINT format, COLORREF color) {
  // The old colour and mode are kept and put back below, so callers sharing the DC see no change.
  const COLORREF oldColor = SetTextColor(dc, color);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect, format);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
}

SIZE TextSize(HDC dc, std::u16string_view text) {
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  return size;
}

HFONT ControlFont(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

LRESULT SendNotify(HWND target, HWND from, UINT code, NMHDR* head) {
  // head is usually the first member of a larger notification structure. The send is synchronous,
  // so it may live on the caller's stack.
  head->hwndFrom = from;
  head->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(from));
  head->code = code;
  // The head is filled in even when the target window is gone; the result is then 0.
  if (!IsWindow(target)) return 0;
  return SendMessageW(target, WM_NOTIFY, head->idFrom, reinterpret_cast<LPARAM>(head));
}

}  // namespace platform::comctl

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  bool ok = true;
  if (init->dwICC & ICC_DATE_CLASSES) {
    // The call stands before "&& ok" so that one failed registration does not skip the next.
    ok = platform::comctl::RegisterMonthCalendarClass() && ok;
    ok = platform::comctl::RegisterDatePickerClass() && ok;
  }
  // One bit out of 0xFF is enough: ICC_TAB_CLASSES alone also registers the tooltip.
  if (init->dwICC & (ICC_BAR_CLASSES | ICC_WIN95_CLASSES)) ok = platform::comctl::RegisterTooltipClass() && ok;
  return ok ? TRUE : FALSE;
}

void InitCommonControls() {
  // ICC_WIN95_CLASSES (0xFF) does not contain ICC_DATE_CLASSES (0x100), so this registers the
  // tooltip but neither date control.
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&init);
}
