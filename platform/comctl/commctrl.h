// The common controls the program hosts: the month calendar
// ("SysMonthCal32"), the date-time picker ("SysDateTimePick32") and the
// tooltip ("tooltips_class32"), with the numbers Windows uses. The classes
// exist once InitCommonControlsEx (or InitCommonControls) has run.
//
// Texts follow the users' locale, Traditional Chinese (language 1028): the
// calendar's title reads "2023年5月", its weekday heads 日 一 二 三 四 五 六
// with Sunday first, and the picker's default format is "yyyy/M/d".
#pragma once

#include <cstddef>

#include "platform/base/wintypes.h"
#include "platform/user/messages.h"

// ---- registration -------------------------------------------------------------
struct INITCOMMONCONTROLSEX {
  // Must equal sizeof(INITCOMMONCONTROLSEX) exactly, or nothing is registered.
  DWORD dwSize;
  // ICC_ bits, combined with |. Bits for classes this layer does not have are ignored and do not
  // make the call fail.
  DWORD dwICC;
};
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004  // tooltips among them
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// The eight bits above together, 0x01 to 0x80. The date classes lie outside it and must be asked
// for by their own bit.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
#define ICC_INTERNET_CLASSES 0x00000800
#define ICC_PAGESCROLLER_CLASS 0x00001000
#define ICC_NATIVEFNTCTL_CLASS 0x00002000
#define ICC_STANDARD_CLASSES 0x00004000
#define ICC_LINK_CLASS 0x00008000

// FALSE for a null structure or a wrong size; TRUE once the classes asked
// for that this layer has are registered.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
// Has no result, so a failed registration goes unnoticed here; call InitCommonControlsEx to learn
// of it.
void InitCommonControls();

#define MONTHCAL_CLASSW u"SysMonthCal32"
#define DATETIMEPICK_CLASSW u"SysDateTimePick32"
#define TOOLTIPS_CLASSW u"tooltips_class32"
// The names without suffix stand for the wide ones; there is no narrow variant.
#define MONTHCAL_CLASS MONTHCAL_CLASSW
#define DATETIMEPICK_CLASS DATETIMEPICK_CLASSW
#define TOOLTIPS_CLASS TOOLTIPS_CLASSW

// ---- month calendar -------------------------------------------------------------
#define MCM_FIRST 0x1000
// Calendar and picker messages start at the same base, so the numbers overlap: MCM_GETCURSEL and
// DTM_GETSYSTEMTIME are both 0x1001. The class of the receiving window decides the meaning.
#define MCM_GETCURSEL (MCM_FIRST + 1)
#define MCM_SETCURSEL (MCM_FIRST + 2)
#define MCM_GETMINREQRECT (MCM_FIRST + 9)
#define MCM_SETCOLOR (MCM_FIRST + 10)
#define MCM_GETCOLOR (MCM_FIRST + 11)
#define MCM_SETTODAY (MCM_FIRST + 12)
#define MCM_GETTODAY (MCM_FIRST + 13)
#define MCM_HITTEST (MCM_FIRST + 14)

// Which colour MCM_SETCOLOR and MCM_GETCOLOR refer to, passed in wParam.
#define MCSC_BACKGROUND 0
#define MCSC_TEXT 1
#define MCSC_TITLEBK 2
#define MCSC_TITLETEXT 3
#define MCSC_MONTHBK 4
#define MCSC_TRAILINGTEXT 5

// Styles of the calendar class. They sit in the low word of the window style, whose meaning each
// class defines for itself, so the same bits mean something else on a picker.
#define MCS_DAYSTATE 0x0001
#define MCS_MULTISELECT 0x0002
#define MCS_WEEKNUMBERS 0x0004
#define MCS_NOTODAYCIRCLE 0x0008
#define MCS_NOTODAY 0x0010

// Notification codes are negative numbers held as unsigned, to match the UINT code in NMHDR: 0U -
// 749U is 0xFFFFFD13. Compare them as unsigned.
#define MCN_SELCHANGE (0U - 749U)
#define MCN_GETDAYSTATE (0U - 747U)
#define MCN_SELECT (0U - 746U)

struct NMSELCHANGE {
  // Must stay first: the lParam of WM_NOTIFY points at this head, and the receiver casts it to the
  // full structure once it knows the code.
  NMHDR nmhdr;
  SYSTEMTIME stSelStart;
  SYSTEMTIME stSelEnd;
};
using LPNMSELCHANGE = NMSELCHANGE*;
using NMSELECT = NMSELCHANGE;
using LPNMSELECT = NMSELCHANGE*;

// MCM_HITTEST
struct MCHITTESTINFO {
  // The caller sets cbSize and pt before sending MCM_HITTEST; uHit and st carry the answer.
  UINT cbSize;
  POINT pt;
  UINT uHit;
  SYSTEMTIME st;
};
using PMCHITTESTINFO = MCHITTESTINFO*;
// A hit code combines an area (0x00FF0000), a direction (MCHT_NEXT or MCHT_PREV) and a part in the
// low word; MCHT_CALENDARDATENEXT is 0x01020001. Mask and compare the area instead of testing
// single bits, because MCHT_TODAYLINK contains the bits of both MCHT_TITLE and MCHT_CALENDAR.
#define MCHT_TITLE 0x00010000
#define MCHT_CALENDAR 0x00020000
#define MCHT_TODAYLINK 0x00030000
#define MCHT_NEXT 0x01000000
#define MCHT_PREV 0x02000000
// Zero, so it can only be found by comparison, not with &.
#define MCHT_NOWHERE 0x00000000
#define MCHT_TITLEBK MCHT_TITLE
#define MCHT_TITLEBTNNEXT (MCHT_TITLE | MCHT_NEXT | 0x0003)
#define MCHT_TITLEBTNPREV (MCHT_TITLE | MCHT_PREV | 0x0003)
#define MCHT_CALENDARBK MCHT_CALENDAR
#define MCHT_CALENDARDATE (MCHT_CALENDAR | 0x0001)
#define MCHT_CALENDARDATENEXT (MCHT_CALENDARDATE | MCHT_NEXT)
#define MCHT_CALENDARDATEPREV (MCHT_CALENDARDATE | MCHT_PREV)
#define MCHT_CALENDARDAY (MCHT_CALENDAR | 0x0002)

// ---- date-time picker -------------------------------------------------------------
#define DTM_FIRST 0x1000
#define DTM_GETSYSTEMTIME (DTM_FIRST + 1)
#define DTM_SETSYSTEMTIME (DTM_FIRST + 2)
#define DTM_GETMONTHCAL (DTM_FIRST + 8)
#define DTM_SETFORMATW (DTM_FIRST + 50)
#define DTM_SETFORMAT DTM_SETFORMATW

// The format styles overlap. DTS_TIMEFORMAT (0x0009) contains DTS_UPDOWN, and
// DTS_SHORTDATECENTURYFORMAT (0x000C) contains DTS_LONGDATEFORMAT, so compare the whole mask, as
// DefaultPicture does. DTS_SHORTDATEFORMAT is 0 and is what remains when no other format matches.
#define DTS_UPDOWN 0x0001
#define DTS_SHOWNONE 0x0002
#define DTS_SHORTDATEFORMAT 0x0000
#define DTS_LONGDATEFORMAT 0x0004
#define DTS_SHORTDATECENTURYFORMAT 0x000C
#define DTS_TIMEFORMAT 0x0009
#define DTS_APPCANPARSE 0x0010
#define DTS_RIGHTALIGN 0x0020

// GDT_VALID is 0, so a result must be compared with these names and not tested as true or false.
#define GDT_ERROR (-1)
#define GDT_VALID 0
#define GDT_NONE 1

#define DTN_DATETIMECHANGE (0U - 759U)
#define DTN_DROPDOWN (0U - 754U)
#define DTN_CLOSEUP (0U - 753U)

struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;  // GDT_VALID or GDT_NONE
  // Meaningful only when dwFlags is GDT_VALID.
  SYSTEMTIME st;
};
using LPNMDATETIMECHANGE = NMDATETIMECHANGE*;

// ---- tooltip ----------------------------------------------------------------------
#define TTM_ACTIVATE (WM_USER + 1)
// Numbers from WM_USER up are private to a window class, so send these to tooltip windows only.
#define TTM_SETDELAYTIME (WM_USER + 3)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_GETDELAYTIME (WM_USER + 21)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_NEWTOOLRECTW (WM_USER + 52)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_GETTEXTW (WM_USER + 56)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_GETCURRENTTOOLW (WM_USER + 59)
#define TTM_ADDTOOL TTM_ADDTOOLW
#define TTM_DELTOOL TTM_DELTOOLW
#define TTM_NEWTOOLRECT TTM_NEWTOOLRECTW
#define TTM_GETTOOLINFO TTM_GETTOOLINFOW
#define TTM_GETTEXT TTM_GETTEXTW
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTW
#define TTM_GETCURRENTTOOL TTM_GETCURRENTTOOLW

#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_NOANIMATE 0x10
#define TTS_NOFADE 0x20
#define TTS_BALLOON 0x40

// With this flag uId holds a window handle instead of an id chosen by the caller, and the tool is
// that whole window rather than rect.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
// The tooltip then watches the tool window's mouse messages itself; without it the owner passes
// them on with TTM_RELAYEVENT.
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100

// A marker, not an address: compare with it before reading the text. It means the text is asked
// for through TTN_GETDISPINFO when needed.
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKW

#define TTN_SHOW (0U - 521U)
#define TTN_POP (0U - 522U)
#define TTN_GETDISPINFOW (0U - 530U)
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
#define TTN_GETDISPINFO TTN_GETDISPINFOW
#define TTN_NEEDTEXT TTN_NEEDTEXTW

// TTN_GETDISPINFO: the tool's window answers with lpszText or szText.
struct NMTTDISPINFOW {
  NMHDR hdr;
  // Text set here must outlive the handler, since the tooltip reads it after the notification
  // returns.
  LPWSTR lpszText;
  // Room for 79 characters and the terminator; longer text has to go through lpszText.
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
using LPNMTTDISPINFOW = NMTTDISPINFOW*;
using NMTTDISPINFO = NMTTDISPINFOW;
using TOOLTIPTEXTW = NMTTDISPINFOW;

struct TTTOOLINFOW {
  // Tells which form of the structure the caller built: the full size or TTTOOLINFOW_V1_SIZE.
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPWSTR lpszText;
  // The V1 size is the offset of this member, so a V1 structure ends just before it. Read this and
  // lpReserved only when cbSize covers them, and keep the order of the members.
  LPARAM lParam;
  void* lpReserved;
};
using LPTTTOOLINFOW = TTTOOLINFOW*;
using TOOLINFOW = TTTOOLINFOW;
using TOOLINFO = TTTOOLINFOW;
using TTTOOLINFO = TTTOOLINFOW;
using LPTOOLINFO = TTTOOLINFOW*;
// The oldest size Windows accepts: up to and with lpszText.
#define TTTOOLINFOW_V1_SIZE (offsetof(TTTOOLINFOW, lParam))
