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

// The colours of the classic scheme the controls draw with.
constexpr COLORREF kWindowColor = 0xFFFFFF;
constexpr COLORREF kWindowTextColor = 0x000000;
constexpr COLORREF kGrayTextColor = 0x808080;
constexpr COLORREF kHighlightColor = 0x6A240A;
constexpr COLORREF kHighlightTextColor = 0xFFFFFF;
constexpr COLORREF kButtonFaceColor = 0xC8D0D4;
constexpr COLORREF kButtonShadowColor = 0x808080;
constexpr COLORREF kActiveCaptionColor = 0x6A240A;
constexpr COLORREF kCaptionTextColor = 0xFFFFFF;
constexpr COLORREF kInfoBackColor = 0xE1FFFF;
constexpr COLORREF kInfoTextColor = 0x000000;
constexpr COLORREF kTodayMarkColor = 0x0000FF;

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
void FrameSolid(HDC dc, const RECT& rect, COLORREF color);
// Text in a colour, transparent background.
void DrawTextColored(HDC dc, std::u16string_view text, RECT rect, UINT format, COLORREF color);
SIZE TextSize(HDC dc, std::u16string_view text);

// The window's WM_SETFONT font, else the default GUI font.
HFONT ControlFont(HFONT font);

// Fills the head (hwndFrom, idFrom, code) and sends WM_NOTIFY to `target`.
LRESULT SendNotify(HWND target, HWND from, UINT code, NMHDR* head);

}  // namespace platform::comctl
