/*
 * Turns method calls on the calendar, date picker and tooltip wrappers into messages to the
 * control's window, so they need a successful Create or another source of the handle first.
 * Results come straight from SendMessage, cast to the method's type. A tooltip knows its tools by
 * a pair of window and id that FillTool builds, so later calls must pass the same window and id as
 * AddTool did.
 */
#include "platform/mfc/afxcmn.h"

#include <vector>

namespace {
// `classes` is a set of ICC_ flags. Asking again for a class already registered is allowed, so
// each Create can call this; a failure ends Create before a window is made.
bool RegisterClasses(DWORD classes) {
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), classes};
  return InitCommonControlsEx(&init) != FALSE;
}
}  // namespace

// ---- CMonthCalCtrl --------------------------------------------------------------

BOOL CMonthCalCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!RegisterClasses(ICC_DATE_CLASSES)) return FALSE;
  // A pop-up calendar is owned, a child one is a child: both by `parent`.
  if (style & WS_POPUP)
    return CreateEx(0, MONTHCAL_CLASSW, nullptr, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->GetSafeHwnd() : nullptr, nullptr);
  // Only a child has a control id; the pop-up path above drops `id`. That path also turns corners
  // into a size: left 10 and right 210 give a width of 200.
  return CWnd::Create(MONTHCAL_CLASSW, nullptr, style, rect, parent, id);
}

BOOL CMonthCalCtrl::GetCurSel(LPSYSTEMTIME time) const {
  return static_cast<BOOL>(SendMessage(MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(time)));
}
BOOL CMonthCalCtrl::SetCurSel(const SYSTEMTIME* time) {
  return static_cast<BOOL>(SendMessage(MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(time)));
}
COLORREF CMonthCalCtrl::GetColor(int part) const {
  return static_cast<COLORREF>(SendMessage(MCM_GETCOLOR, static_cast<WPARAM>(part), 0));
}
// Returns what the control answers, by the message's contract the previous colour. An answer of -1
// would come through the cast as 0xFFFFFFFF.
COLORREF CMonthCalCtrl::SetColor(int part, COLORREF color) {
  return static_cast<COLORREF>(SendMessage(MCM_SETCOLOR, static_cast<WPARAM>(part), static_cast<LPARAM>(color)));
}
BOOL CMonthCalCtrl::GetToday(LPSYSTEMTIME time) const {
  return static_cast<BOOL>(SendMessage(MCM_GETTODAY, 0, reinterpret_cast<LPARAM>(time)));
}
void CMonthCalCtrl::SetToday(const SYSTEMTIME* time) { SendMessage(MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(time)); }
BOOL CMonthCalCtrl::GetMinReqRect(RECT* rect) const {
  return static_cast<BOOL>(SendMessage(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(rect)));
}

// ---- CDateTimeCtrl --------------------------------------------------------------

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!RegisterClasses(ICC_DATE_CLASSES)) return FALSE;
  return CWnd::Create(DATETIMEPICK_CLASSW, nullptr, style, rect, parent, id);
}

BOOL CDateTimeCtrl::SetFormat(LPCWSTR picture) {
  return static_cast<BOOL>(SendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(picture)));
}
DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME time) const {
  return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
}
// A null time sends GDT_NONE, which asks for "no date", a state meant for pickers with the
// DTS_SHOWNONE style.
BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME* time) {
  return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, time ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(time)));
}
CMonthCalCtrl* CDateTimeCtrl::GetMonthCalCtrl() const {
  HWND calendar = reinterpret_cast<HWND>(SendMessage(DTM_GETMONTHCAL));
  if (!calendar) return nullptr;
  // The cast also guards against a permanent object of some other class, which falls through to
  // the wrapper.
  if (auto* own = dynamic_cast<CMonthCalCtrl*>(FromHandlePermanent(calendar))) return own;
  // Not attached: the wrapper never owns (or destroys) the window.
  if (!m_calendar) m_calendar = std::make_unique<CMonthCalCtrl>();
  // The same wrapper is pointed at the new handle on each call, so a pointer kept from an earlier
  // call follows along. Setting m_hWnd directly keeps it out of the permanent lookup above.
  m_calendar->m_hWnd = calendar;
  return m_calendar.get();
}

// ---- CToolTipCtrl ---------------------------------------------------------------

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  if (!RegisterClasses(ICC_BAR_CLASSES)) return FALSE;
  // WS_POPUP is added here, so the default style of 0 still gives a pop-up window.
  return CreateEx(WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, parent ? parent->GetSafeHwnd() : nullptr, nullptr);
}

// Builds the key of a tool. With toolId 5 it is the window itself and 5; with toolId 0 it is the
// window's parent and the window's own handle, marked TTF_IDISHWND. The rest is zeroed, so callers
// fill in the text or rectangle afterwards.
void CToolTipCtrl::FillTool(TTTOOLINFOW& info, CWnd* wnd, UINT_PTR toolId) const {
  info = TTTOOLINFOW{};
  info.cbSize = sizeof info;
  info.hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
  info.uId = toolId;
  if (toolId == 0 && wnd) {
    // A window without an id is its own tool, as MFC does it.
    info.uFlags = TTF_IDISHWND;
    // Must come before the next line, which replaces info.hwnd with the parent. A window without a
    // parent stays its own owner.
    info.uId = reinterpret_cast<UINT_PTR>(info.hwnd);
    info.hwnd = ::GetParent(info.hwnd) ? ::GetParent(info.hwnd) : info.hwnd;
  }
}

// No TTF_SUBCLASS is set, so the tooltip sees mouse messages only when the program passes them to
// RelayEvent. `text` may be the LPSTR_TEXTCALLBACKW marker rather than a real string, so it must
// not be read here.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, LPCRECT toolRect, UINT_PTR toolId) {
  if (!wnd) return FALSE;
  TTTOOLINFOW info;
  FillTool(info, wnd, toolId);
  if (toolRect) info.rect = *toolRect;
  info.lpszText = const_cast<LPWSTR>(text);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId) {
  TTTOOLINFOW info;
  FillTool(info, wnd, toolId);
  SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId) {
  TTTOOLINFOW info;
  FillTool(info, wnd, toolId);
  info.lpszText = const_cast<LPWSTR>(text);
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR toolId, LPCRECT rect) {
  if (!rect) return;
  TTTOOLINFOW info;
  FillTool(info, wnd, toolId);
  info.rect = *rect;
  SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::GetText(CString& text, CWnd* wnd, UINT_PTR toolId) const {
  TTTOOLINFOW info;
  FillTool(info, wnd, toolId);
  // Room for 1023 characters and the terminator. Zero-filled, so the result is empty if the
  // control writes nothing, as for an unknown tool.
  std::vector<WCHAR> buffer(1024, 0);
  info.lpszText = buffer.data();
  SendMessage(TTM_GETTEXTW, buffer.size(), reinterpret_cast<LPARAM>(&info));
  text = CString(buffer.data());
}

int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
void CToolTipCtrl::Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
void CToolTipCtrl::RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
// The time travels in the low 16 bits, in milliseconds: 70000 would be sent as 4464.
void CToolTipCtrl::SetDelayTime(UINT delay) {
  SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(delay & 0xFFFF));
}
void CToolTipCtrl::SetDelayTime(DWORD which, int time) {
  SendMessage(TTM_SETDELAYTIME, which, static_cast<LPARAM>(static_cast<WORD>(time)));
}
int CToolTipCtrl::GetDelayTime(DWORD which) const {
  return static_cast<int>(SendMessage(TTM_GETDELAYTIME, which));
}
// A width lets long tips wrap onto more lines; -1 keeps them on one.
int CToolTipCtrl::SetMaxTipWidth(int width) {
  return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width));
}
int CToolTipCtrl::GetMaxTipWidth() const { return static_cast<int>(SendMessage(TTM_GETMAXTIPWIDTH)); }
void CToolTipCtrl::Pop() { SendMessage(TTM_POP); }
