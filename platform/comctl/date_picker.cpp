// "SysDateTimePick32": the value shown through its picture, one field
// selected (by a click or Left/Right) and changed by Up/Down or typed
// digits, and a drop button that opens a month calendar below the field
// (also F4 and Alt+Down). Every change the user makes sends one
// DTN_DATETIMECHANGE to the parent; values set by messages send none.
//
// The drop-down calendar is a pop-up owned by the picker's top-level window
// that never takes the activation; the keyboard stays with the picker, which
// passes the calendar's keys on. A pick there (MCN_SELECT, or Enter) takes
// its date, keeping the time of day; Escape, F4, Alt+Up or losing the focus
// close it unchanged. DTN_DROPDOWN follows the opening (DTM_GETMONTHCAL then
// gives the calendar), DTN_CLOSEUP the closing. The window text is the value
// as shown.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/comctl/calendar_date.h"
#include "platform/comctl/comctl_internal.h"
#include "platform/comctl/date_format.h"
#include "platform/base/systime.h"
#include "platform/user/user.h"

namespace platform::comctl {
namespace {

// SegmentSpans starts the first segment here, and painting and click tests both take their
// positions from it, so they move together.
constexpr int kTextLeft = 2;

// One per window: made in WM_NCCREATE, kept in the window's extra bytes and deleted in
// WM_NCDESTROY. Code that sends a notification can come back to find it gone, so fetch it again
// through PickerOf before using it.
struct Picker {
  HWND notify = nullptr;
  HFONT font = nullptr;
  // wDayOfWeek is recomputed from the date whenever ChangeByUser or DTM_SETSYSTEMTIME stores a
  // value, so a day name in the picture agrees with the date.
  SYSTEMTIME value{};
  std::vector<Segment> segments;
  int field = -1;        // selected segment, -1 when the picture has no field
  std::u16string typed;  // digits typed into the selected field so far
  // Doubles as the open flag: non-null sends keys to the calendar, hides the field highlight and
  // makes the button close instead of open.
  HWND calendar = nullptr;
};

Picker* PickerOf(HWND hwnd) { return reinterpret_cast<Picker*>(GetWindowLongPtrW(hwnd, 0)); }

// Also the reset value for the selection: -1 makes Up, Down and digits do nothing.
int FirstField(const Picker& p) {
  for (size_t i = 0; i < p.segments.size(); ++i)
    if (IsField(p.segments[i])) return static_cast<int>(i);
  return -1;
}

// A null picture selects the style's default. The value is untouched, so no notification is due.
void SetPicture(HWND hwnd, Picker& p, const char16_t* picture) {
  const std::u16string text =
      picture ? std::u16string(picture) : DefaultPicture(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)));
  p.segments = ParsePicture(text);
  p.typed.clear();
  // The selected index survives if it still names a field. With index 4 selected, a new
  // three-segment picture falls back to its first field.
  if (p.field < 0 || p.field >= static_cast<int>(p.segments.size()) || !IsField(p.segments[p.field]))
    p.field = FirstField(p);
  InvalidateRect(hwnd, nullptr, FALSE);
}

RECT ButtonRect(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  // Capped so that a very narrow control does not get a negative left edge. A 120-pixel client
  // with a 17-pixel scroll bar width puts the button at 103 to 120.
  const int width = std::min<int>(GetSystemMetrics(SM_CXVSCROLL), client.right);
  return RECT{client.right - width, 0, client.right, client.bottom};
}

// The weekday is left out because it follows from the date. Milliseconds count, so two values that
// look the same on screen can still differ here.
bool SameValue(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return SameDate(a, b) && a.wHour == b.wHour && a.wMinute == b.wMinute && a.wSecond == b.wSecond &&
         a.wMilliseconds == b.wMilliseconds;
}

// A change the user made: one DTN_DATETIMECHANGE when the value moved.
void ChangeByUser(HWND hwnd, Picker& p, const SYSTEMTIME& value) {
  // Picking the date that is already set, or a step that changes nothing, ends here without a
  // notification.
  if (SameValue(p.value, value)) return;
  p.value = value;
  p.value.wDayOfWeek = static_cast<WORD>(DayOfWeek(value.wYear, value.wMonth, value.wDay));
  InvalidateRect(hwnd, nullptr, FALSE);
  NMDATETIMECHANGE n{};
  n.dwFlags = GDT_VALID;
  n.st = p.value;
  // Must stay last: the parent's handler runs inside this call and may destroy the picker, which
  // deletes p.
  SendNotify(p.notify, hwnd, DTN_DATETIMECHANGE, &n.nmhdr);
}

// Builds the text for WM_GETTEXT and WM_GETTEXTLENGTH from the same segments that Paint draws, so
// the two cannot disagree.
std::u16string Shown(const Picker& p) {
  std::u16string text;
  for (const Segment& s : p.segments) text += SegmentText(s, p.value);
  return text;
}

void CloseCalendar(HWND hwnd) {
  Picker* p = PickerOf(hwnd);
  if (!p || !p->calendar) return;
  HWND calendar = p->calendar;
  // Cleared before DestroyWindow so that a nested call finds the calendar already closed, and so
  // that DTM_GETMONTHCAL gives null during DTN_CLOSEUP.
  p->calendar = nullptr;
  DestroyWindow(calendar);
  InvalidateRect(hwnd, nullptr, FALSE);
  // Destroying a window dispatches messages, so the picker is looked up again before the
  // notification.
  if ((p = PickerOf(hwnd))) {
    NMHDR head{};
    SendNotify(p->notify, hwnd, DTN_CLOSEUP, &head);
  }
}

void OpenCalendar(HWND hwnd) {
  Picker* p = PickerOf(hwnd);
  if (!p || p->calendar) return;
  RegisterMonthCalendarClass();
  // Created hidden and with no size, because the size depends on the font set below. SetWindowPos
  // shows it once it is placed.
  HWND calendar = CreateWindowExW(WS_EX_TOOLWINDOW, MONTHCAL_CLASSW, u"", WS_POPUP | WS_BORDER, 0, 0, 0, 0, hwnd,
                                  nullptr, nullptr, nullptr);
  if (!calendar) return;
  p->calendar = calendar;
  // MCN_SELECT has to reach this picker's WM_NOTIFY, whichever window ends up owning the pop-up.
  SetCalendarNotifyTarget(calendar, hwnd);
  // Must precede MCM_GETMINREQRECT, which measures with the calendar's current font.
  SendMessageW(calendar, WM_SETFONT, reinterpret_cast<WPARAM>(p->font), FALSE);
  SendMessageW(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&p->value));
  RECT need{};
  SendMessageW(calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
  // The calendar reports the client area it needs; this adds the border. Without it the last row
  // and column would lose a few pixels.
  AdjustWindowRectEx(&need, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
  const int w = need.right - need.left, h = need.bottom - need.top;
  RECT field{};
  GetWindowRect(hwnd, &field);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromRect(&field, MONITOR_DEFAULTTONEAREST), &mi);
  // With DTS_RIGHTALIGN the right edges line up: a field ending at 500 and a calendar 200 wide
  // give x = 300.
  int x = (GetWindowLongPtrW(hwnd, GWL_STYLE) & DTS_RIGHTALIGN) ? field.right - w : field.left;
  int y = field.bottom;
  // Goes above the field when there is no room below. With a work area ending at 1040, a field
  // from 980 to 1004 and a height of 200, y becomes 780.
  if (y + h > mi.rcWork.bottom) y = field.top - h;
  // Keeps the calendar inside the work area sideways: with 0 to 1920 and a width of 200, x = 1800
  // becomes 1720. The outer max lets the left edge win if the calendar is wider than the work
  // area.
  x = std::max<int>(mi.rcWork.left, std::min<int>(x, mi.rcWork.right - w));
  SetWindowPos(calendar, HWND_TOP, x, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(hwnd, nullptr, FALSE);
  NMHDR head{};
  SendNotify(p->notify, hwnd, DTN_DROPDOWN, &head);
}

// Reached from MCN_SELECT and from Enter. Only year, month and day are taken over: 14:30 on the
// 3rd becomes 14:30 on the 9th.
void PickFromCalendar(HWND hwnd, const SYSTEMTIME& date) {
  Picker* p = PickerOf(hwnd);
  if (!p) return;
  SYSTEMTIME value = p->value;
  value.wYear = date.wYear;
  value.wMonth = date.wMonth;
  value.wDay = date.wDay;
  // Closing first means the parent gets DTN_CLOSEUP before DTN_DATETIMECHANGE. The new value is
  // already in a local, since the DTN_CLOSEUP handler may destroy the picker.
  CloseCalendar(hwnd);
  if ((p = PickerOf(hwnd)) && IsValidDateTime(value)) ChangeByUser(hwnd, *p, value);
}

// Skips literals and stops at the ends without wrapping. In yyyy-MM-dd the fields are segments 0,
// 2 and 4, so Right from 0 lands on 2 and Right from 4 changes nothing, typed digits included.
void MoveField(HWND hwnd, Picker& p, int direction) {
  for (int i = p.field + direction; i >= 0 && i < static_cast<int>(p.segments.size()); i += direction) {
    if (IsField(p.segments[i])) {
      p.field = i;
      p.typed.clear();
      InvalidateRect(hwnd, nullptr, FALSE);
      return;
    }
  }
}

// Where each segment's text starts and ends.
std::vector<std::pair<int, int>> SegmentSpans(HWND hwnd, const Picker& p) {
  std::vector<std::pair<int, int>> spans;
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, ControlFont(p.font));
  int x = kTextLeft;
  for (const Segment& s : p.segments) {
    const int w = TextSize(dc, SegmentText(s, p.value)).cx;
    spans.emplace_back(x, x + w);
    x += w;
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return spans;
}

void Paint(HWND hwnd, HDC dc, const Picker& p) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const bool enabled = IsWindowEnabled(hwnd);
  const bool focused = GetFocus() == hwnd;
  // Fills the whole client area because WM_ERASEBKGND leaves the old pixels in place.
  FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
  HGDIOBJ old = SelectObject(dc, ControlFont(p.font));
  const auto spans = SegmentSpans(hwnd, p);
  for (size_t i = 0; i < p.segments.size(); ++i) {
    RECT r{spans[i].first, client.top, spans[i].second, client.bottom};
    COLORREF color = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    // While the calendar is open the arrow keys move its selection and not the field's value, so
    // the field is drawn without highlight.
    if (focused && static_cast<int>(i) == p.field && !p.calendar) {
      FillSolid(dc, RECT{r.left, r.top + 2, r.right, r.bottom - 2}, GetSysColor(COLOR_HIGHLIGHT));
      color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    DrawTextColored(dc, SegmentText(p.segments[i], p.value), r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, color);
  }
  SelectObject(dc, old);
  // The button is drawn after the text, so a long value is covered by it and does not run across
  // it.
  if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & DTS_UPDOWN)) {
    const RECT b = ButtonRect(hwnd);
    FillSolid(dc, b, GetSysColor(COLOR_BTNFACE));
    FrameSolid(dc, b, GetSysColor(COLOR_BTNSHADOW));
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    const POINT arrow[3] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    const COLORREF ink = enabled ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    HBRUSH brush = CreateSolidBrush(ink);
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
    Polygon(dc, arrow, 3);
    // The old objects go back into the DC first, because GDI does not delete a brush or pen
    // properly while it is selected.
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(brush);
    DeleteObject(pen);
  }
}

void OnPickerButtonDown(HWND hwnd, POINT pt) {
  // Focus moves before the picker is looked up: SetFocus runs handlers in other windows, which may
  // destroy this one.
  if (GetFocus() != hwnd) SetFocus(hwnd);
  Picker* p = PickerOf(hwnd);
  if (!p) return;
  const RECT b = ButtonRect(hwnd);
  // With DTS_UPDOWN there is no button, so a click in that area is tested against the fields like
  // any other.
  if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & DTS_UPDOWN) && pt.x >= b.left && pt.x < b.right) {
    if (p->calendar) CloseCalendar(hwnd);
    else OpenCalendar(hwnd);
    return;
  }
  const auto spans = SegmentSpans(hwnd, *p);
  for (size_t i = 0; i < spans.size(); ++i) {
    // A click on a literal or past the text keeps the current field and its typed digits.
    if (IsField(p->segments[i]) && pt.x >= spans[i].first && pt.x < spans[i].second) {
      p->field = static_cast<int>(i);
      p->typed.clear();
      InvalidateRect(hwnd, nullptr, FALSE);
      return;
    }
  }
}

bool OnKey(HWND hwnd, Picker& p, WPARAM key) {
  // An open calendar takes every key, so Left and Right do not change the field behind it.
  if (p.calendar) {
    switch (key) {
      case VK_ESCAPE:
      case VK_F4: CloseCalendar(hwnd); return true;
      case VK_RETURN: {
        SYSTEMTIME date{};
        SendMessageW(p.calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&date));
        // Enter has to be handled here because the calendar's own key handling has no case for it.
        // p must not be used after this call.
        PickFromCalendar(hwnd, date);
        return true;
      }
      default: SendMessageW(p.calendar, WM_KEYDOWN, key, 0); return true;
    }
  }
  switch (key) {
    case VK_F4: OpenCalendar(hwnd); return true;
    case VK_LEFT: MoveField(hwnd, p, -1); return true;
    case VK_RIGHT: MoveField(hwnd, p, 1); return true;
    case VK_UP:
    case VK_DOWN:
      if (p.field >= 0) {
        // Stepping ends a number being typed, so the next digit starts a new one and does not
        // extend the old.
        p.typed.clear();
        ChangeByUser(hwnd, p, StepField(p.segments[p.field], p.value, key == VK_UP ? 1 : -1));
      }
      return true;
    default: return false;
  }
}

// Tries the whole buffer first, then the new digit alone. On a month field holding "1", a 3 makes
// "13"; if TypeDigits reports that as done but not applied, the buffer restarts as "3".
void OnDigit(HWND hwnd, Picker& p, char16_t digit) {
  if (p.field < 0 || p.calendar) return;
  p.typed.push_back(digit);
  bool applied = false, done = false;
  SYSTEMTIME value = TypeDigits(p.segments[p.field], p.value, p.typed, applied, done);
  if (!applied && !done) return;  // waiting for more digits
  // With a single digit in the buffer a retry would give the same answer, so it is just dropped
  // below.
  if (!applied && p.typed.size() > 1) {
    // The digits so far make no value: this one starts over.
    p.typed.assign(1, digit);
    value = TypeDigits(p.segments[p.field], p.value, p.typed, applied, done);
  }
  // Cleared before the change is reported, because p may be gone once the parent has been
  // notified.
  if (done) p.typed.clear();
  if (applied) ChangeByUser(hwnd, p, value);
}

LRESULT PickerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Picker* p = PickerOf(hwnd);
  // Windows sends some messages before WM_NCCREATE and may send others after WM_NCDESTROY; with no
  // Picker they get the default handling.
  if (!p && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: {
      auto fresh = std::make_unique<Picker>();
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      fresh->notify = cs ? cs->hwndParent : nullptr;
      GetLocalTime(&fresh->value);
      // No picture element shows milliseconds, so the starting value is cut to the second that is
      // displayed.
      fresh->value.wMilliseconds = 0;
      SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(fresh.release()));
      // The Picker must already be stored, as PickerOf reads it back. The null picture makes the
      // style choose the format.
      SetPicture(hwnd, *PickerOf(hwnd), nullptr);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    // Teardown does not go through CloseCalendar, so no DTN_CLOSEUP is sent from a picker that is
    // being destroyed.
    case WM_DESTROY:
      if (p->calendar) {
        HWND calendar = p->calendar;
        p->calendar = nullptr;
        DestroyWindow(calendar);
      }
      return 0;
    case WM_NCDESTROY:
      // The slot is cleared before the delete, so a later message sees null and not a freed
      // pointer.
      SetWindowLongPtrW(hwnd, 0, 0);
      delete p;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(hwnd, dc, *p);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
      p->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(p->font);
    // In a dialog the arrows would otherwise move the focus and characters would be taken as
    // mnemonics.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // The window text is the value as shown.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(Shown(*p).size());
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) return 0;
      const std::u16string text = Shown(*p);
      // Leaves room for the terminator: a buffer of 5 gets at most 4 characters, and a buffer of 1
      // just the terminator.
      const size_t n = std::min<size_t>(text.size(), wParam - 1);
      std::copy_n(text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    // The text is derived from the value, so it cannot be set on its own; use DTM_SETSYSTEMTIME.
    case WM_SETTEXT: return FALSE;
    case WM_SETFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_KILLFOCUS:
      // Without this, a digit typed after the focus returns would join the half-typed number.
      p->typed.clear();
      CloseCalendar(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnPickerButtonDown(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_KEYDOWN:
      if (OnKey(hwnd, *p, wParam)) return 0;
      break;
    // Keys pressed with Alt arrive here and not as WM_KEYDOWN. Combinations not handled go on to
    // DefWindowProcW, which keeps system keys such as Alt+F4 working.
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN && !p->calendar) {
        OpenCalendar(hwnd);
        return 0;
      }
      if (wParam == VK_UP && p->calendar) {
        CloseCalendar(hwnd);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam >= u'0' && wParam <= u'9') OnDigit(hwnd, *p, static_cast<char16_t>(wParam));
      return 0;
    case WM_NOTIFY: {
      const auto* head = reinterpret_cast<const NMHDR*>(lParam);
      // MCN_SELCHANGE is ignored, so moving around the calendar leaves the value alone until a
      // date is picked.
      if (head && p->calendar && head->hwndFrom == p->calendar && head->code == MCN_SELECT)
        PickFromCalendar(hwnd, reinterpret_cast<const NMSELCHANGE*>(lParam)->stSelStart);
      return 0;
    }
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!out) return GDT_ERROR;
      *out = p->value;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: {
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (wParam == GDT_NONE) return (GetWindowLongPtrW(hwnd, GWL_STYLE) & DTS_SHOWNONE) ? TRUE : FALSE;
      if (wParam != GDT_VALID || !in || !IsValidDateTime(*in)) return FALSE;
      p->value = *in;
      // The caller's wDayOfWeek is not relied on; it is worked out from the date.
      p->value.wDayOfWeek = static_cast<WORD>(DayOfWeek(in->wYear, in->wMonth, in->wDay));
      p->typed.clear();
      // Keeps an open calendar on the new date. MCM_SETCURSEL reports nothing back, so this cannot
      // loop.
      if (p->calendar) SendMessageW(p->calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&p->value));
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case DTM_SETFORMATW: SetPicture(hwnd, *p, reinterpret_cast<const char16_t*>(lParam)); return TRUE;
    case DTM_GETMONTHCAL: return reinterpret_cast<LRESULT>(p->calendar);
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

bool RegisterDatePickerClass() {
  // The static runs the registration once, on the first call; later calls return the same result,
  // including a failure.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = PickerProc;
    // Room for the Picker pointer at offset 0, which PickerOf reads.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = DATETIMEPICK_CLASSW;
    return RegisterClassExW(&wc) != 0;
  }();
  return registered;
}

}  // namespace platform::comctl
