/*
 * Implements an edit that lights up under the mouse or focus, and a date edit with a month
 * calendar below its text. HandleControlMessage opens the calendar on an edit click and also
 * receives the calendar's own reports, sent by Notify; a picked day becomes the title and the
 * calendar is hidden. The calendar window carries a copy of the title that closing writes back, so
 * the two must be kept equal. Handlers may delete a control during a call, hence the weak
 * references tested afterwards.
 */
#include "dui/controls/date_edit.h"

#include "dui/controls/native_edit.h"
#include "dui/core/control_factory.h"
#include "platform/base/systime.h"

namespace {

// 100-nanosecond steps in one day.
constexpr unsigned long long kDay = 864000000000ULL;

// Goes through FILETIME so that month and year ends come out right: 2024-03-01 with -1 gives
// 2024-02-29. No time zone is applied, so the time of day stays. A date that cannot be converted
// is returned unchanged.
SYSTEMTIME AddDays(const SYSTEMTIME& date, int days) {
  FILETIME file{};
  if (!::SystemTimeToFileTime(&date, &file)) return date;
  unsigned long long value = (static_cast<unsigned long long>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
  // A negative count wraps in unsigned arithmetic, and the wrapped sum is the right difference: -1
  // takes exactly one kDay off.
  value += static_cast<unsigned long long>(static_cast<long long>(days)) * kDay;
  file.dwLowDateTime = static_cast<DWORD>(value);
  file.dwHighDateTime = static_cast<DWORD>(value >> 32);
  SYSTEMTIME out = date;
  if (!::FileTimeToSystemTime(&file, &out)) return date;
  return out;
}

CString DateText(const SYSTEMTIME& date) {
  CString text;
  text.Format(u"%4d-%02d-%02d", date.wYear, date.wMonth, date.wDay);
  return text;
}

// "%d-%d-%d %d:%d:%d": all six numbers or nothing.
bool ParseDateTime(const CString& text, SYSTEMTIME& out) {
  // Traced on "2024-3-7 8:05:00": the values become 2024, 3, 7, 8, 5 and 0. "2024-03-07" alone
  // fails at the missing space after the day. Text after the sixth number is ignored, and out is
  // written only on success.
  int values[6] = {};
  const char16_t separators[5] = {u'-', u'-', u' ', u':', u':'};
  int at = 0;
  const int length = text.GetLength();
  for (int i = 0; i < 6; ++i) {
    while (at < length && text[at] == u' ') ++at;
    bool negative = false;
    // A sign belongs to the number, so "2024--3" reads as month -3 and is refused by the check
    // after the loop.
    if (at < length && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
    if (at >= length || text[at] < u'0' || text[at] > u'9') return false;
    long long value = 0;
    while (at < length && text[at] >= u'0' && text[at] <= u'9') {
      value = value * 10 + (text[at++] - u'0');
      // Keeps the number within a WORD and stops a long run of digits before it can overflow.
      if (value > 0xFFFF) return false;
    }
    values[i] = static_cast<int>(negative ? -value : value);
    if (i < 5) {
      // Spaces may stand before a dash or colon, but the separator between day and hour must
      // itself be a space; further ones are skipped before the next number.
      if (separators[i] != u' ') {
        while (at < length && text[at] == u' ') ++at;
        if (at >= length || text[at] != separators[i]) return false;
      } else if (at >= length || text[at] != u' ') {
        return false;
      }
      ++at;
    }
  }
  for (int value : values)
    if (value < 0) return false;
  out = SYSTEMTIME{};
  out.wYear = static_cast<WORD>(values[0]);
  out.wMonth = static_cast<WORD>(values[1]);
  out.wDay = static_cast<WORD>(values[2]);
  out.wHour = static_cast<WORD>(values[3]);
  out.wMinute = static_cast<WORD>(values[4]);
  out.wSecond = static_cast<WORD>(values[5]);
  return true;
}

}  // namespace

// ---- focus-highlight edit ----------------------------------------------------

CFocusHighLightEdit::CFocusHighLightEdit(HWND hWnd, CDuiObject* parent) : CDuiEdit(hWnd, parent) {}
CFocusHighLightEdit::~CFocusHighLightEdit() = default;

CControlBase* CFocusHighLightEdit::CheckAndNew(LPCWSTR tag, HWND hWnd, CDuiObject* parent) {
  return DuiCreateControl<CFocusHighLightEdit>(tag, hWnd, parent);
}

BOOL CFocusHighLightEdit::MatchClassName(LPCWSTR name) {
  // Answers to "edit" as well, so code looking for the base control finds this one.
  if (DuiClassName(name) == u"fhl_edit" || DuiClassName(name) == u"edit") return TRUE;
  return CControlBaseFont::MatchClassName(name);
}
LPCWSTR CFocusHighLightEdit::GetClassName() { return u"fhl_edit"; }
LPCWSTR CFocusHighLightEdit::GetBaseClassName() { return CDuiEdit::GetClassNameStatic(); }

int CFocusHighLightEdit::HitTestInnerPart(CPoint point) { return CControlBase::HitTestInnerPart(point); }

void CFocusHighLightEdit::SetControlDisable(BOOL disable) {
  // Compares truth values, so a repeated call with another nonzero number is no change.
  if (!m_bIsDisable == !disable) return;
  m_bIsDisable = disable;
  if (disable) {
    m_nImageState = m_nBackState = ImageDisabled;
    DestroyNativeEdit();
  }
  UpdateControl(TRUE);
}

BOOL CFocusHighLightEdit::SetControlFocus(BOOL focus) {
  const DuiWeakRef<CFocusHighLightEdit> alive(this);
  CControlBaseFont::SetControlFocus(focus);
  // The base call can reach a handler that deletes the edit; the image change below needs the
  // members.
  if (!alive) return FALSE;
  return ShowFocusChange(focus, ImageHover, false);
}

BOOL CFocusHighLightEdit::OnControlMouseMove(UINT, CPoint point) {
  if (m_bIsDisable) return FALSE;
  const int oldImage = m_nImageState, oldBack = m_nBackState;
  if (m_rc.PtInRect(point)) m_nImageState = m_nBackState = ImageHover;
  else if (!IsFocusControl()) m_nImageState = m_nBackState = ImageNormal;
  return RepaintIfChanged(oldImage, oldBack);
}

BOOL CFocusHighLightEdit::OnControlLButtonDown(UINT, CPoint point) {
  if (m_bIsDisable || !m_rc.PtInRect(point)) return FALSE;
  // In CTRL_MSG_EDIT_CLICK the first number is the part, 1 for the small image and 2 for the rest;
  // the second is 1 for press and 2 for release. Pressing the image toggles m_bActive, pressing
  // elsewhere clears it.
  if (m_bSmallImageClick && IsOnSmallImage(point)) {
    const DuiWeakRef<CFocusHighLightEdit> alive(this);
    m_bSmallPressed = 1;
    m_bActive = !m_bActive;
    SendMessage(CTRL_MSG_EDIT_CLICK, 1, 1);
    if (alive) HideNativeEdit();
  } else {
    // Showing the native window may reach the handler, which may delete
    // this edit.
    const DuiWeakRef<CFocusHighLightEdit> alive(this);
    m_bActive = 0;
    ShowNativeEdit();
    if (alive) SendMessage(CTRL_MSG_EDIT_CLICK, 2, 1);
  }
  return FALSE;
}

BOOL CFocusHighLightEdit::OnControlLButtonUp(UINT, CPoint point) {
  const DuiWeakRef<CFocusHighLightEdit> alive(this);
  if (!m_bIsDisable && m_rc.PtInRect(point)) {
    if (m_bSmallImageClick && IsOnSmallImage(point)) SendMessage(CTRL_MSG_EDIT_CLICK, 1, 2);
    else SendMessage(CTRL_MSG_EDIT_CLICK, 2, 2);
  }
  // Cleared even when the button comes up outside the edit, so a press on the image does not stay
  // pending.
  if (alive) m_bSmallPressed = 0;
  return FALSE;
}

BOOL CFocusHighLightEdit::IsEditActive() { return m_bActive; }

// ---- calendar window ---------------------------------------------------------

CMFCMonthCalCtrl::CMFCMonthCalCtrl(CMFCDateTime* owner, UINT code, UINT controlId)
    : m_pOwner(owner), m_nControlId(controlId), m_nCode(code) {}

CMFCMonthCalCtrl::~CMFCMonthCalCtrl() { m_pOwner = nullptr; }

void CMFCMonthCalCtrl::Notify(UINT code) {
  CMFCDateTime* owner = m_pOwner;
  if (!owner) return;
  // The owner compares this point with its popup rectangle, so it is converted to the dialog's
  // coordinates. It is a local, valid only during the call.
  POINT cursor{};
  ::GetCursorPos(&cursor);
  if (HWND dialog = owner->GetDialogWnd()) ::ScreenToClient(dialog, &cursor);
  owner->HandleControlMessage(m_nControlId, code, m_nControlId, reinterpret_cast<LPARAM>(&cursor));
}

LRESULT CMFCMonthCalCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Double clicks and moves are not the calendar's.
  if (msg == WM_LBUTTONDBLCLK || msg == WM_MOUSEMOVE) return 0;
  return CMonthCalCtrl::WindowProc(msg, wParam, lParam);
}

LRESULT CMFCMonthCalCtrl::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // From creation on, the calendar reports with the raise code. Creating the window thus already
    // calls the owner, which brings the dialog up and calls ShowCalendar again.
    m_nCode = kCodeRaise;
    const LRESULT result = CMonthCalCtrl::DefWindowProc(msg, wParam, lParam);
    Notify(m_nCode);
    return result;
  }
  if (msg == WM_CAPTURECHANGED) {
    // Every second capture change reports: one that finds the toggle at 0 notifies and sets it,
    // the next only clears it. The toggle is updated before the base call, and nothing of the
    // calendar is read after Notify.
    const bool notify = m_bCaptureToggle == 0;
    m_bCaptureToggle = !m_bCaptureToggle;
    const LRESULT result = CMonthCalCtrl::DefWindowProc(msg, wParam, lParam);
    if (notify) Notify(m_nCode);
    return result;
  }
  return CMonthCalCtrl::DefWindowProc(msg, wParam, lParam);
}

BOOL CMFCMonthCalCtrl::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* head = reinterpret_cast<const NMHDR*>(lParam);
  // MFC reflects the notification from the parent to the calendar. MCN_SELECT means an explicit
  // choice by the user, unlike a mere change of selection.
  if (msg == WM_NOTIFY && head && head->code == MCN_SELECT) {
    if (result) *result = 0;
    // The owner may close (and delete) the calendar: nothing after this.
    Notify(kCodePicked);
    return TRUE;
  }
  return CMonthCalCtrl::OnChildNotify(msg, wParam, lParam, result);
}

// ---- date edit -----------------------------------------------------------------

CMFCDateTime::CMFCDateTime(HWND hWnd, CDuiObject* parent) : CDuiEdit(hWnd, parent) {
  ::GetLocalTime(&m_date);
  // ShowCalendar does nothing while this is set, so the control opens no calendar until it is
  // cleared.
  m_bReadOnly = 1;
}

CMFCDateTime::~CMFCDateTime() { DestroyCalendar(); }

CControlBase* CMFCDateTime::CheckAndNew(LPCWSTR tag, HWND hWnd, CDuiObject* parent) {
  return DuiCreateControl<CMFCDateTime>(tag, hWnd, parent);
}

BOOL CMFCDateTime::MatchClassName(LPCWSTR name) {
  if (DuiClassName(name) == u"mfcdatetime" || DuiClassName(name) == u"edit") return TRUE;
  return CControlBaseFont::MatchClassName(name);
}
LPCWSTR CMFCDateTime::GetClassName() { return u"mfcdatetime"; }
LPCWSTR CMFCDateTime::GetBaseClassName() { return CDuiEdit::GetClassNameStatic(); }

HRESULT CMFCDateTime::SetAttribute(const CString& name, const CString& value, BOOL loading) {
  using Self = CMFCDateTime;
  static constexpr DuiAttribute<Self> kAttributes[] = {
      {u"value",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         // The skins spell it "yestoday".
         if (text == u"yestoday") self.m_nValueMode = ModeYesterday;
         else if (text == u"now") self.m_nValueMode = ModeNow;
         else if (text == u"tomorrow") self.m_nValueMode = ModeTomorrow;
         else return E_FAIL;
         return S_OK;
       },
       DuiResult::Zero},
      {u"datetime",
       [](Self& self, const CString& text, BOOL) -> HRESULT {
         SYSTEMTIME date{};
         if (text.IsEmpty() || !ParseDateTime(text, date)) return E_FAIL;
         self.m_date = date;
         // An explicit date turns off the relative day, which OnInit would otherwise put in its
         // place. The time is kept in m_date, though the title shows only the date.
         self.m_bRelative = 0;
         self.SetTitle(DateText(date));
         return S_OK;
       },
       DuiResult::Loading},
  };
  return DuiSetAttribute<CDuiEdit>(*this, kAttributes, name, value, loading);
}

void CMFCDateTime::ShowDate() { SetTitle(DateText(m_date)); }

BOOL CMFCDateTime::OnInit() {
  CDuiEdit::OnInit();
  if (m_bRelative) {
    // Without a chosen day the title is left as it is.
    if (m_nValueMode == ModeNone) return TRUE;
    SYSTEMTIME today{};
    ::GetLocalTime(&today);
    if (m_nValueMode == ModeYesterday) m_date = AddDays(today, -1);
    else if (m_nValueMode == ModeTomorrow) m_date = AddDays(today, 1);
    else m_date = today;
  }
  ShowDate();
  return TRUE;
}

void CMFCDateTime::SetControlRect(const CRect& rect) {
  CDuiEdit::SetControlRect(rect);
  const CRect& text = GetTextRect();
  // The popup starts two pixels under the text, but its height counts from the text's bottom. Text
  // at (10, 20)-(110, 40) with a popup of 200 by 160 gives (10, 42)-(210, 200).
  m_rcPopup = CRect(text.left, text.bottom + 2, text.left + m_nPopupWidth, text.bottom + m_nPopupHeight);
  // An existing window would keep its old place; the next ShowCalendar makes one at the new
  // rectangle.
  DestroyCalendar();
}

void CMFCDateTime::DestroyCalendar() {
  if (!m_pCalendar) return;
  // Moved out first, so that anything called back during the destruction finds no calendar and
  // cannot destroy it twice.
  std::unique_ptr<CMFCMonthCalCtrl> calendar = std::move(m_pCalendar);
  if (::IsWindow(calendar->m_hWnd)) {
    CString text;
    calendar->GetWindowText(text);
    // Calls the base version directly, since the override would write the text back to the
    // calendar being closed.
    CDuiEdit::SetControlTitle(text);
    TestMainThread();
    calendar->DestroyWindow();
  }
  m_bOpen = 0;
}

// Only hides the window, which ShowCalendar can then show again without creating it.
void CMFCDateTime::CloseCalendar() {
  if (m_pCalendar && ::IsWindow(m_pCalendar->m_hWnd)) {
    CString text;
    m_pCalendar->GetWindowText(text);
    CDuiEdit::SetControlTitle(text);
    m_pCalendar->ShowWindow(SW_HIDE);
  }
  m_bOpen = 0;
}

void CMFCDateTime::SetControlTitle(const CString& title) {
  CDuiEdit::SetControlTitle(title);
  // Without this copy, closing the calendar after a pick would put the previous date back into the
  // title.
  if (m_pCalendar && ::IsWindow(m_pCalendar->m_hWnd)) m_pCalendar->SetWindowText(m_strTitle);
}

void CMFCDateTime::SetControlWndVisible(BOOL visible) {
  CDuiEdit::SetControlWndVisible(visible);
  if (visible) ShowCalendar();
  else CloseCalendar();
}

BOOL CMFCDateTime::SetControlFocus(BOOL focus) {
  // Worked out before the base call, since m_bOpen changes below. It is TRUE when the popup was
  // not marked open or the last press fell inside it.
  const BOOL result = !m_bOpen || m_bPressedInPopup;
  const DuiWeakRef<CMFCDateTime> alive(this);
  CDuiEdit::SetControlFocus(focus);
  if (alive) m_bOpen = 1;
  return result;
}

BOOL CMFCDateTime::OnControlLButtonDown(UINT flags, CPoint point) {
  // Recorded before the base handles the press, so a focus change made there already sees it.
  m_bPressedInPopup = m_rcPopup.PtInRect(point);
  return CDuiEdit::OnControlLButtonDown(flags, point);
}

void CMFCDateTime::ShowCalendar() {
  if (m_bReadOnly || m_bIsDisable) return;
  HWND dialog = GetDialogWnd();
  if (!dialog) return;
  if (!m_pCalendar) {
    TestMainThread();
    // Must be stored before Create, which calls ShowCalendar again through the raise report; with
    // the pointer still null, that nested call would start another calendar.
    m_pCalendar = std::make_unique<CMFCMonthCalCtrl>(this, CMFCMonthCalCtrl::kCodeCreated, m_uID);
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | MCS_NOTODAYCIRCLE | MCS_NOTODAY;
    const DuiWeakRef<CMFCDateTime> alive(this);
    const BOOL created = m_pCalendar->Create(style, m_rcPopup, CWnd::FromHandle(dialog), m_uID);
    // Tested before m_pCalendar, which is gone with the control. A calendar that a nested call has
    // closed and freed ends the method just below.
    if (!alive) return;
    if (!created || !m_pCalendar) {
      m_pCalendar.reset();
      return;
    }
    // The calendar carries a copy of the text, which closing it copies back.
    m_pCalendar->SetWindowText(m_strTitle);
    m_pCalendar->SetColor(MCSC_TITLEBK, RGB(0x60, 0x60, 0x60));
    m_pCalendar->SetColor(MCSC_MONTHBK, RGB(0x60, 0x60, 0x60));
    m_pCalendar->SetColor(MCSC_TITLETEXT, RGB(0xFF, 0xFF, 0xFF));
    m_pCalendar->SetColor(MCSC_TEXT, RGB(0xFF, 0xFF, 0xFF));
    ::BringWindowToTop(dialog);
    ::SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else if (::IsWindow(m_pCalendar->m_hWnd)) {
    m_pCalendar->SetForegroundWindow();
    m_pCalendar->BringWindowToTop();
    m_pCalendar->ShowWindow(SW_SHOW);
  }
}

LRESULT CMFCDateTime::HandleControlMessage(UINT id, UINT msg, WPARAM wParam, LPARAM lParam) {
  const DuiWeakRef<CMFCDateTime> alive(this);
  const LRESULT result = CDuiEdit::HandleControlMessage(id, msg, wParam, lParam);
  if (!alive) return result;
  // This is the report made by the calendar during its creation and on capture changes.
  if (msg == CMFCMonthCalCtrl::kCodeRaise && wParam == m_uID) {
    if (HWND dialog = GetDialogWnd())
      ::SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    ShowCalendar();
  } else if (id == m_uID && msg == CTRL_MSG_EDIT_CLICK) {
    if (wParam == 1 || wParam == 2) {
      ShowCalendar();
    } else if (wParam == m_uID) {
      const auto* point = reinterpret_cast<const POINT*>(lParam);
      // A pick counts only with the cursor inside the popup; otherwise the date stays and the
      // calendar remains open.
      if (point && m_rcPopup.PtInRect(*point) && m_pCalendar && ::IsWindow(m_pCalendar->m_hWnd)) {
        SYSTEMTIME picked{};
        if (m_pCalendar->GetCurSel(&picked)) {
          m_date = picked;
          m_date.wHour = m_date.wMinute = m_date.wSecond = m_date.wMilliseconds = 0;
          // The title is set before the calendar closes, because closing copies the calendar's
          // text back into the edit.
          SetControlTitle(DateText(m_date));
          UpdateControl(TRUE);
        }
        CloseCalendar();
      }
    }
  }
  return result;
}
