// What the common controls share: their class registration, drawing of
// plain shapes and text, the font they draw with and WM_NOTIFY.
#pragma once

#include <string_view>

#include "platform/base/wintypes.h"
#include "platform/comctl/commctrl.h"
#include "platform/gdi/gdi.h"

namespace platform::comctl {

// Each registers its class once (process-wide, CS_GLOBALCLASS).
bool RegisterMonthCalendarClass();
bool RegisterDatePickerClass();
bool RegisterTooltipClass();

// Where a calendar sends its notifications (its creation parent until then);
// the picker points its drop-down calendar at itself.
void SetCalendarNotifyTarget(HWND calendar, HWND target);

// The frame of today's date in the calendar (no system colour has it).
constexpr COLORREF kTodayMarkColor = 0x0000FF;

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
void FrameSolid(HDC dc, const RECT& rect, COLORREF color);
// Text in a colour, transparent background, drawn with the DrawText format.
void DrawTextColored(HDC dc, std::u16string_view text, RECT rect, UINT format, COLORREF color);
SIZE TextSize(HDC dc, std::u16string_view text);

// The window's WM_SETFONT font, else the default GUI font.
HFONT ControlFont(HFONT font);

// Fills the head (hwndFrom, idFrom, code) and sends WM_NOTIFY to `target`.
LRESULT SendNotify(HWND target, HWND from, UINT code, NMHDR* head);

}  // namespace platform::comctl
