// "SysMonthCal32": one month with a title and month buttons, the weekday
// heads (Sunday first), six weeks of days with the neighbouring months'
// days in the trailing colour, and the today line. The view shows the
// selected day's month.
//
// Input: a press on a day selects it and holds the capture until the
// release; moves meanwhile follow with the selection; the release gives the
// capture back (the calendar receives WM_CAPTURECHANGED) and then reports
// MCN_SELECT, so a parent that closes the calendar on MCN_SELECT does so
// after the calendar is done with the mouse. Every change of the selection
// by the user (press, moves, month buttons, keys) reports MCN_SELCHANGE;
// changes by messages report nothing.
#include <algorithm>
#include <memory>

#include "platform/comctl/calendar_date.h"
#include "platform/comctl/comctl_internal.h"
#include "platform/user/user.h"

namespace platform::comctl {
namespace {

// State of one calendar window, held in its extra bytes from WM_NCCREATE to WM_NCDESTROY. A
// notification can destroy the window, so functions fetch it again through CalendarOf after
// sending one.
struct Calendar {
  HWND notify = nullptr;
  HFONT font = nullptr;
  SYSTEMTIME selection{};
  // The month shown: the selection's, except that a press on a neighbouring
  // month's day turns the page only at the release.
  SYSTEMTIME view{};
  // Read at creation and changed afterwards only by MCM_SETTODAY, so a calendar left open past
  // midnight keeps the old day.
  SYSTEMTIME today{};
  bool todaySet = false;
  // True from a press on a day until the release or the loss of the capture. While it is set,
  // Select leaves the view alone.
  bool tracking = false;
  // Indexed by the MCSC_ constants, so the order matters. The system colours are read at creation;
  // later changes come through MCM_SETCOLOR.
  COLORREF colors[6] = {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_ACTIVECAPTION),
                        GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW),     GetSysColor(COLOR_GRAYTEXT)};
};

Calendar* CalendarOf(HWND hwnd) { return reinterpret_cast<Calendar*>(GetWindowLongPtrW(hwnd, 0)); }

// Client-area rectangles shared by painting and hit testing. They are computed anew by Measure on
// each use, so a new font, size or style needs no cache update.
struct Layout {
  int cellW = 0;
  int cellH = 0;
  RECT title{};
  RECT prev{};
  RECT next{};
  RECT heads{};
  RECT days{};  // 7 x 6 cells
  RECT today{};
  SIZE minimum{};
};

constexpr int kCellPad = 6;
constexpr int kMargin = 4;

// Works out every rectangle from the font. With a text height of 16 and a widest sample of 14,
// cells are 26 x 20, the title is 26 high and the grid is 182 wide.
Layout Measure(HWND hwnd, const Calendar& c) {
  Layout l;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, ControlFont(c.font));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const SIZE digits = TextSize(dc, u"30");
  const SIZE head = TextSize(dc, u"日");
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  // The wider of a two-digit number and a weekday character sets the column width, so day numbers
  // and heads share the same columns.
  l.cellW = std::max(digits.cx, head.cx) + 2 * kCellPad;
  l.cellH = tm.tmHeight + 4;
  const int titleH = tm.tmHeight + 10;
  const int gridW = 7 * l.cellW;
  const bool withToday = !(GetWindowLongPtrW(hwnd, GWL_STYLE) & MCS_NOTODAY);
  l.minimum.cx = gridW + 2 * kMargin;
  // Title, heads, six rows, optional today line and bottom margin. With a text height of 16 that
  // is 26 + 2 + 20 + 2 + 120 + 22 + 4 = 196, or 174 without the today line.
  l.minimum.cy = titleH + 2 + l.cellH + 2 + 6 * l.cellH + (withToday ? l.cellH + 2 : 0) + kMargin;
  RECT client{};
  GetClientRect(hwnd, &client);
  // A client narrower than the minimum is laid out at the minimum width and clipped; a wider one
  // gets the grid centred.
  const int width = std::max<int>(client.right, l.minimum.cx);
  const int left = (width - gridW) / 2;
  l.title = RECT{0, 0, width, titleH};
  l.prev = RECT{left, 2, left + titleH - 4, titleH - 2};
  l.next = RECT{left + gridW - (titleH - 4), 2, left + gridW, titleH - 2};
  l.heads = RECT{left, titleH + 2, left + gridW, titleH + 2 + l.cellH};
  l.days = RECT{left, l.heads.bottom + 2, left + gridW, l.heads.bottom + 2 + 6 * l.cellH};
  // Stays empty with MCS_NOTODAY, which HitTest checks before it reports the today link.
  l.today = withToday ? RECT{left, l.days.bottom + 2, left + gridW, l.days.bottom + 2 + l.cellH} : RECT{};
  return l;
}

// The first day shown: the Sunday before the 1st (a whole week of the
// previous month when the 1st is a Sunday).
long FirstShownDay(const SYSTEMTIME& view) {
  SYSTEMTIME first = view;
  first.wDay = 1;
  const int dow = DayOfWeek(first.wYear, first.wMonth, 1);
  return DayNumber(first) - (dow == 0 ? 7 : dow);
}

RECT CellRect(const Layout& l, int index) {
  const int col = index % 7, row = index / 7;
  return RECT{l.days.left + col * l.cellW, l.days.top + row * l.cellH, l.days.left + (col + 1) * l.cellW,
              l.days.top + (row + 1) * l.cellH};
}

// Right and bottom edges are outside, so a point on the border of two cells belongs to one of
// them.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Shared by the mouse handlers and MCM_HITTEST. `date` may be null and is written only for a day
// cell or the today line, so callers must look at the result before using it.
UINT HitTest(HWND hwnd, const Calendar& c, POINT p, SYSTEMTIME* date) {
  const Layout l = Measure(hwnd, c);
  // The buttons lie inside the title, so they must be tested before it.
  if (Inside(l.prev, p)) return MCHT_TITLEBTNPREV;
  if (Inside(l.next, p)) return MCHT_TITLEBTNNEXT;
  if (Inside(l.title, p)) return MCHT_TITLEBK;
  if (Inside(l.days, p)) {
    // Row times seven plus column. With 26 x 20 cells, a point 60 right and 45 down is column 2,
    // row 2, which gives index 16.
    const int index = (p.y - l.days.top) / l.cellH * 7 + (p.x - l.days.left) / l.cellW;
    const long first = FirstShownDay(c.view);
    SYSTEMTIME last{};
    last.wYear = kMaxYear;
    last.wMonth = 12;
    last.wDay = 31;
    // At the ends of the supported range some cells have no date. Paint leaves the same cells
    // blank.
    if (first + index < 0 || first + index > DayNumber(last)) return MCHT_CALENDARBK;
    const SYSTEMTIME day = FromDayNumber(first + index);
    if (date) *date = day;
    // Comparing months without the year is enough, since 42 days cannot reach the same month of
    // another year.
    if (day.wMonth == c.view.wMonth) return MCHT_CALENDARDATE;
    // The day is outside the view's month here, so comparing it with any day of that month tells
    // before from after.
    return DayNumber(day) < DayNumber(c.view) ? MCHT_CALENDARDATEPREV : MCHT_CALENDARDATENEXT;
  }
  if (Inside(l.heads, p)) return MCHT_CALENDARDAY;
  if (l.today.bottom > l.today.top && Inside(l.today, p)) {
    if (date) *date = c.today;
    return MCHT_TODAYLINK;
  }
  return MCHT_NOWHERE;
}

void Notify(HWND hwnd, Calendar& c, UINT code) {
  NMSELCHANGE n{};
  // Start and end are equal because the selection is a single day, and the time of day is
  // stripped.
  n.stSelStart = n.stSelEnd = DateOnly(c.selection);
  SendNotify(c.notify, hwnd, code, &n.nmhdr);
}

// Selects a date the user chose; MCN_SELCHANGE when it changed. False when
// the window went away meanwhile.
bool Select(HWND hwnd, const SYSTEMTIME& date) {
  Calendar* c = CalendarOf(hwnd);
  // Choosing the selected day again still counts as success, so a click on it goes on to report
  // MCN_SELECT and closes a drop-down.
  if (!c || SameDate(c->selection, date)) return c != nullptr;
  c->selection = DateOnly(date);
  // During a drag the page stays put. Turning it would place another date under a pointer that has
  // not moved.
  if (!c->tracking) c->view = c->selection;
  InvalidateRect(hwnd, nullptr, FALSE);
  Notify(hwnd, *c, MCN_SELCHANGE);
  // The parent's handler has just run and may have destroyed the window. Callers must check this
  // result before they touch the Calendar again.
  return IsWindow(hwnd) && CalendarOf(hwnd);
}

void DrawArrow(HDC dc, const RECT& r, bool left, COLORREF color) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A 22-pixel square button gives h = 5: the left arrow has its tip 2 pixels left of the centre
  // and its base 2 pixels right, reaching 5 up and down. The floor of 3 keeps it visible in small
  // fonts.
  const int h = std::max<int>(3, (r.bottom - r.top) / 4);
  POINT pts[3];
  if (left) {
    pts[0] = POINT{cx - h / 2, cy};
    pts[1] = POINT{cx + h / 2, cy - h};
    pts[2] = POINT{cx + h / 2, cy + h};
  } else {
    pts[0] = POINT{cx + h / 2, cy};
    pts[1] = POINT{cx - h / 2, cy - h};
    pts[2] = POINT{cx - h / 2, cy + h};
  }
  HBRUSH brush = CreateSolidBrush(color);
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
  Polygon(dc, pts, 3);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void Paint(HWND hwnd, HDC dc, const Calendar& c) {
  const Layout l = Measure(hwnd, c);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  RECT client{};
  GetClientRect(hwnd, &client);
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(c.font));
  FillSolid(dc, client, c.colors[MCSC_BACKGROUND]);
  FillSolid(dc, l.title, c.colors[MCSC_TITLEBK]);
  DrawTextColored(dc, MonthTitle(c.view.wYear, c.view.wMonth), l.title,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, c.colors[MCSC_TITLETEXT]);
  DrawArrow(dc, l.prev, true, c.colors[MCSC_TITLETEXT]);
  DrawArrow(dc, l.next, false, c.colors[MCSC_TITLETEXT]);
  // One fill covers heads and days, including the gap between them where the separator line is
  // drawn.
  RECT month{l.heads.left, l.heads.top, l.heads.right, l.days.bottom};
  FillSolid(dc, month, c.colors[MCSC_MONTHBK]);
  for (int d = 0; d < 7; ++d) {
    RECT cell{l.heads.left + d * l.cellW, l.heads.top, l.heads.left + (d + 1) * l.cellW, l.heads.bottom};
    DrawTextColored(dc, WeekdayHead(d), cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, c.colors[MCSC_TITLEBK]);
  }
  FillSolid(dc, RECT{l.heads.left, l.heads.bottom, l.heads.right, l.heads.bottom + 1}, c.colors[MCSC_TITLEBK]);
  const long first = FirstShownDay(c.view);
  for (int i = 0; i < 42; ++i) {
    // Day numbers below 0 are skipped because later cells may be valid, while past kMaxYear every
    // following cell is too late as well, so the loop ends there.
    if (first + i < 0) continue;
    const SYSTEMTIME day = FromDayNumber(first + i);
    if (day.wYear > kMaxYear) break;
    const RECT cell = CellRect(l, i);
    COLORREF text = day.wMonth == c.view.wMonth ? c.colors[MCSC_TEXT] : c.colors[MCSC_TRAILINGTEXT];
    // The selection's colours replace the trailing colour, so a selected day of a neighbouring
    // month stands out during a drag.
    if (SameDate(day, c.selection)) {
      FillSolid(dc, cell, c.colors[MCSC_TITLEBK]);
      text = c.colors[MCSC_TITLETEXT];
    }
    // Drawn after the selection fill, so today keeps its frame even when it is selected.
    if (!(style & MCS_NOTODAYCIRCLE) && SameDate(day, c.today)) FrameSolid(dc, cell, kTodayMarkColor);
    DrawTextColored(dc, Number(day.wDay, 1), cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, text);
  }
  if (!(style & MCS_NOTODAY)) {
    RECT line = l.today;
    if (!(style & MCS_NOTODAYCIRCLE)) {
      // A small sample of the today frame in the first column acts as a key; the text then starts
      // 2 pixels after that column.
      FrameSolid(dc, RECT{line.left + 2, line.top + 2, line.left + l.cellW - 2, line.bottom - 2}, kTodayMarkColor);
      line.left += l.cellW + 2;
    }
    DrawTextColored(dc, u"今天: " + ShortDate(c.today), line, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
                    c.colors[MCSC_TEXT]);
  }
  SelectObject(dc, oldFont);
}

void OnCalendarButtonDown(HWND hwnd, POINT p) {
  Calendar* c = CalendarOf(hwnd);
  // A pop-up must not take the focus: the picker closes its calendar on WM_KILLFOCUS, so the click
  // would destroy the window it was aimed at.
  if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_POPUP) && GetFocus() != hwnd) SetFocus(hwnd);
  if (!(c = CalendarOf(hwnd))) return;
  SYSTEMTIME date{};
  switch (HitTest(hwnd, *c, p, &date)) {
    case MCHT_TITLEBTNPREV: Select(hwnd, AddMonths(c->selection, -1)); return;
    case MCHT_TITLEBTNNEXT: Select(hwnd, AddMonths(c->selection, 1)); return;
    case MCHT_TODAYLINK:
      // Today is a complete pick at the press, with no drag, so MCN_SELECT follows at once, even
      // if today was already selected.
      if (Select(hwnd, c->today) && (c = CalendarOf(hwnd))) Notify(hwnd, *c, MCN_SELECT);
      return;
    case MCHT_CALENDARDATE:
    case MCHT_CALENDARDATEPREV:
    case MCHT_CALENDARDATENEXT:
      // Set before Select so that the page does not turn under the pointer, and before SetCapture
      // so that moves are followed from the start. Select comes last because its notification may
      // destroy the window.
      c->tracking = true;
      SetCapture(hwnd);
      Select(hwnd, date);
      return;
    default: return;
  }
}

void OnButtonUp(HWND hwnd, POINT p) {
  Calendar* c = CalendarOf(hwnd);
  if (!c || !c->tracking) return;
  // Must be cleared before ReleaseCapture. Otherwise WM_CAPTURECHANGED would turn the page first,
  // and the hit test below would read a different date at the same point.
  c->tracking = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!(c = CalendarOf(hwnd))) return;
  SYSTEMTIME date{};
  const UINT hit = HitTest(hwnd, *c, p, &date);
  const bool picked =
      (hit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE && Select(hwnd, date) && (c = CalendarOf(hwnd));
  // Turns the page put off during the drag. This also happens when the button is released outside
  // the days, where the selection stays but no MCN_SELECT is sent.
  if (c && !SameDate(c->view, c->selection)) {
    c->view = c->selection;
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  // Nothing may follow this: the picker answers MCN_SELECT by destroying the calendar.
  if (picked) Notify(hwnd, *c, MCN_SELECT);
}

// Keys report MCN_SELCHANGE but not MCN_SELECT, so a drop-down stays open while the user moves
// about. Up and Down move by 7 days, one row of the grid.
bool OnKey(HWND hwnd, WPARAM key) {
  Calendar* c = CalendarOf(hwnd);
  if (!c) return false;
  switch (key) {
    case VK_LEFT: Select(hwnd, AddDays(c->selection, -1)); return true;
    case VK_RIGHT: Select(hwnd, AddDays(c->selection, 1)); return true;
    case VK_UP: Select(hwnd, AddDays(c->selection, -7)); return true;
    case VK_DOWN: Select(hwnd, AddDays(c->selection, 7)); return true;
    case VK_PRIOR: Select(hwnd, AddMonths(c->selection, -1)); return true;
    case VK_NEXT: Select(hwnd, AddMonths(c->selection, 1)); return true;
    default: return false;
  }
}

LRESULT CalendarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Calendar* c = CalendarOf(hwnd);
  if (!c && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: {
      auto fresh = std::make_unique<Calendar>();
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      // The creating parent is the default receiver; SetCalendarNotifyTarget can replace it.
      fresh->notify = cs ? cs->hwndParent : nullptr;
      fresh->today = LocalToday();
      fresh->selection = fresh->view = fresh->today;
      SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(fresh.release()));
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, 0, 0);
      delete c;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(hwnd, dc, *c);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      c->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_MOUSEACTIVATE:
      // A drop-down calendar leaves the activation where it is.
      if (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_POPUP) return MA_NOACTIVATE;
      break;
    case WM_LBUTTONDOWN:
    // CS_DBLCLKS turns the second of two quick presses into this message; without the case, fast
    // clicks on a month button would lose every other one.
    case WM_LBUTTONDBLCLK:
      OnCalendarButtonDown(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSEMOVE:
      if (c->tracking) {
        SYSTEMTIME date{};
        const UINT hit = HitTest(hwnd, *c, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &date);
        // The codes for the neighbouring months' days contain all bits of MCHT_CALENDARDATE, so
        // this mask test accepts the three kinds of day and rejects heads, title and today line.
        if ((hit & MCHT_CALENDARDATE) == MCHT_CALENDARDATE) Select(hwnd, date);
      }
      return 0;
    case WM_LBUTTONUP: OnButtonUp(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_CAPTURECHANGED:
      // The capture was taken away in the middle of a drag. The last day reached stays selected
      // and its month is shown, but it does not count as a pick.
      if (reinterpret_cast<HWND>(lParam) != hwnd && c->tracking) {
        c->tracking = false;
        c->view = c->selection;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_KEYDOWN:
      if (OnKey(hwnd, wParam)) return 0;
      break;
    case MCM_GETCURSEL: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out || (GetWindowLongPtrW(hwnd, GWL_STYLE) & MCS_MULTISELECT)) return FALSE;
      *out = DateOnly(c->selection);
      return TRUE;
    }
    case MCM_SETCURSEL: {
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (!in || !IsValidDate(*in) || (GetWindowLongPtrW(hwnd, GWL_STYLE) & MCS_MULTISELECT)) return FALSE;
      // Sets the view along with the selection, so the new date is on the page shown. No
      // notification is sent, which lets the picker call this freely.
      c->selection = c->view = DateOnly(*in);
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case MCM_SETCOLOR: {
      // The last valid index is MCSC_TRAILINGTEXT, the sixth colour. wParam is unsigned, so a
      // negative index passed by a caller is caught here too.
      if (wParam > MCSC_TRAILINGTEXT) return static_cast<LRESULT>(-1);
      const COLORREF old = c->colors[wParam];
      c->colors[wParam] = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    case MCM_GETCOLOR:
      if (wParam > MCSC_TRAILINGTEXT) return static_cast<LRESULT>(-1);
      return static_cast<LRESULT>(c->colors[wParam]);
    case MCM_SETTODAY: {
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      // Null returns to the system date; an invalid date leaves the old one in place.
      if (!in) c->today = LocalToday();
      else if (IsValidDate(*in)) c->today = DateOnly(*in);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case MCM_GETTODAY: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return FALSE;
      *out = c->today;
      return TRUE;
    }
    case MCM_GETMINREQRECT: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      if (!out) return FALSE;
      const Layout l = Measure(hwnd, *c);
      *out = RECT{0, 0, l.minimum.cx, l.minimum.cy};
      return TRUE;
    }
    case MCM_HITTEST: {
      auto* info = reinterpret_cast<MCHITTESTINFO*>(lParam);
      // Accepts the shorter form of the structure that ends with st. Fields after st are not
      // written.
      if (!info || info->cbSize < sizeof(UINT) + sizeof(POINT) + sizeof(UINT) + sizeof(SYSTEMTIME)) return -1;
      info->uHit = HitTest(hwnd, *c, info->pt, &info->st);
      return static_cast<LRESULT>(info->uHit);
    }
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterMonthCalendarClass() {
  // Runs once, on first use; the picker calls this on every opening and gets the stored result.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = CalendarProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = MONTHCAL_CLASSW;
    return RegisterClassExW(&wc) != 0;
  }();
  return registered;
}

// `calendar` must be a window of this class, since its first extra word is taken as a Calendar. A
// destroyed or null handle is ignored.
void SetCalendarNotifyTarget(HWND calendar, HWND target) {
  if (Calendar* c = IsWindow(calendar) ? CalendarOf(calendar) : nullptr) c->notify = target;
}

}  // namespace platform::comctl
