// The focus-highlight edit and the date edit on a real dialog: the date
// texts by "value" and "datetime", read-only by default, the calendar's
// place, a real click on a calendar day, mouse-move reports that do not
// reopen it, and the highlight states.
#include "dui/controls/date_edit.h"

#include "dui/controls/native_edit.h"
#include "platform/base/systime.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

// Month and day are padded to two digits, so 2023-5-7 becomes "2023-05-07", the form in which the
// titles are compared.
CString DateText(const SYSTEMTIME& date) {
  CString text;
  text.Format(u"%4d-%02d-%02d", date.wYear, date.wMonth, date.wDay);
  return text;
}

// Moves a date by whole days through FILETIME, a plain count of 100-nanosecond ticks, so month
// ends and leap years carry by themselves: 2024-03-01 shifted by -1 gives 2024-02-29. The time of
// day is kept.
SYSTEMTIME Shift(SYSTEMTIME date, int days) {
  FILETIME file{};
  ::SystemTimeToFileTime(&date, &file);
  unsigned long long value = (static_cast<unsigned long long>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
  // A day is 24 * 60 * 60 * 10,000,000 ticks. A negative count is sign-extended first and then
  // wraps modulo 2^64, so adding it subtracts the days.
  value += static_cast<unsigned long long>(static_cast<long long>(days)) * 864000000000ULL;
  file.dwLowDateTime = static_cast<DWORD>(value);
  file.dwHighDateTime = static_cast<DWORD>(value >> 32);
  ::FileTimeToSystemTime(&file, &date);
  return date;
}

class DateEdits : public ::testing::Test {
 protected:
  void Build(const std::string& body) {
    // Both tags must have their factories before the dialog is made, because the body is turned
    // into controls there.
    env_.Dui().AddControlFactory(
        new ControlFactoryEntry{&CMFCDateTime::GetClassNameStatic, &CMFCDateTime::CheckAndNew, nullptr});
    env_.Dui().AddControlFactory(
        new ControlFactoryEntry{&CFocusHighLightEdit::GetClassNameStatic, &CFocusHighLightEdit::CheckAndNew, nullptr});
    ::GetLocalTime(&before_);
    dialog_ = MakeBodyDialog(body, 420, 320);
    ::GetLocalTime(&after_);
    hwnd_ = dialog_->m_hWnd;
  }
  template <typename T>
  T* Get(const char16_t* name) {
    // Gives null for an unknown name or another type. The tests mostly use the result unchecked,
    // so names here and in the markup must agree.
    return ControlAs<T>(*dialog_, name);
  }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }
  void ClickOn(CPoint point) {
    // Keeps this press apart in time from the one before, so that two calls in a row are not taken
    // for a double click.
    t::AdvanceTime(1000);
    Move(point);
    t::Click(hwnd_, point);
    t::PumpUntilIdle();
  }
  // Today as the dialog was built (either side of a midnight).
  bool IsTodayShifted(const CString& text, int days) {
    return text == DateText(Shift(before_, days)) || text == DateText(Shift(after_, days));
  }

  // Declared before the dialog so that it is destroyed after it: the controls go while the runtime
  // still stands.
  ControlsEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
  SYSTEMTIME before_{};
  SYSTEMTIME after_{};
};

TEST_F(DateEdits, DateTextsByValueAndDatetime) {
  Build(
      "<mfcdatetime name=\"now\" pos=\"10,10,200,40\" value=\"now\"/>"
      "<mfcdatetime name=\"yesterday\" pos=\"10,50,200,80\" value=\"yestoday\"/>"
      "<mfcdatetime name=\"tomorrow\" pos=\"10,90,200,120\" value=\"tomorrow\"/>"
      "<mfcdatetime name=\"fixed\" pos=\"10,130,200,160\" datetime=\"2023-5-7 1:2:3\" value=\"now\"/>"
      "<mfcdatetime name=\"none\" pos=\"10,170,200,200\"/>"
      "<mfcdatetime name=\"bad\" pos=\"10,210,200,240\" datetime=\"2023-5\" value=\"later\"/>");
  EXPECT_TRUE(IsTodayShifted(Get<CMFCDateTime>(u"now")->GetTitle(), 0));
  // The markup word really is "yestoday"; spelling it correctly there would test another value.
  EXPECT_TRUE(IsTodayShifted(Get<CMFCDateTime>(u"yesterday")->GetTitle(), -1));
  EXPECT_TRUE(IsTodayShifted(Get<CMFCDateTime>(u"tomorrow")->GetTitle(), 1));
  // With both attributes given, the date from "datetime" is expected to stand, although "value" is
  // written after it. The title leaves out the time, so the hour is checked through GetDate.
  EXPECT_EQ(Narrow(Get<CMFCDateTime>(u"fixed")->GetTitle()), "2023-05-07");
  EXPECT_EQ(Get<CMFCDateTime>(u"fixed")->GetDate().wHour, 1);
  EXPECT_EQ(Narrow(Get<CMFCDateTime>(u"none")->GetTitle()), "");
  EXPECT_EQ(Narrow(Get<CMFCDateTime>(u"bad")->GetTitle()), "");

  CMFCDateTime* edit = Get<CMFCDateTime>(u"none");
  // The rows run in order on one edit that starts empty. "datetime" wants a time as well as a
  // date, so "2023-5-7" alone is refused, and "Now" fails because the words are case-sensitive.
  const struct {
    const char16_t* name;
    const char16_t* value;
    HRESULT result;
  } rows[] = {
      {u"datetime", u"", E_FAIL},
      {u"datetime", u"abc", E_FAIL},
      {u"datetime", u"2023-5-7", E_FAIL},
      {u"datetime", u"99999999-1-1 0:0:0", E_FAIL},
      {u"datetime", u"2024-2-29 23:59:58", 0},
      {u"value", u"Now", E_FAIL},
      {u"value", u"tomorrow", 0},
  };
  for (const auto& row : rows)
    EXPECT_EQ(edit->SetAttribute(row.name, row.value, FALSE), row.result) << Narrow(row.value);
  // The last row returned 0 for "tomorrow", yet the title is still the date set by the row before
  // it: an accepted "value" does not replace a date given by "datetime".
  EXPECT_EQ(Narrow(edit->GetTitle()), "2024-02-29");
  EXPECT_TRUE(edit->MatchClassName(u"edit"));
  EXPECT_TRUE(edit->MatchClassName(u"control"));
  EXPECT_FALSE(edit->MatchClassName(u"fhl_edit"));
}

TEST_F(DateEdits, ReadOnlyByDefault) {
  Build("<mfcdatetime name=\"date\" pos=\"10,10,200,40\" value=\"now\"/>");
  CMFCDateTime* date = Get<CMFCDateTime>(u"date");
  ClickOn(CenterOf(date));
  EXPECT_EQ(date->GetNativeEdit(), nullptr);
  EXPECT_EQ(date->GetCalendar(), nullptr);
}

TEST_F(DateEdits, ACalendarDayPickedWithTheMouseFillsTheEditAndClosesTheCalendar) {
  Build("<mfcdatetime name=\"date\" pos=\"10,10,200,40\" readonly=\"0\" datetime=\"2023-5-7 1:2:3\""
        " duimsg=\"mousemove\"/>");
  CMFCDateTime* date = Get<CMFCDateTime>(u"date");
  const CRect text = date->GetTextRect();
  // The calendar's place starts 2 pixels under the text and is 210 wide and 168 high; a text
  // bottom of 40 gives 42 to 210.
  EXPECT_EQ(date->GetPopupRect(), CRect(text.left, text.bottom + 2, text.left + 210, text.bottom + 170));

  ClickOn(CPoint(text.left + 5, text.top + 5));
  CMFCMonthCalCtrl* calendar = date->GetCalendar();
  ASSERT_NE(calendar, nullptr);
  ASSERT_TRUE(::IsWindowVisible(calendar->m_hWnd));
  EXPECT_EQ(calendar->GetCode(), CMFCMonthCalCtrl::kCodeRaise);
  RECT placed{};
  ::GetWindowRect(calendar->m_hWnd, &placed);
  POINT corner{placed.left, placed.top};
  ::ScreenToClient(hwnd_, &corner);
  EXPECT_EQ(CPoint(corner), date->GetPopupRect().TopLeft());
  EXPECT_TRUE(t::WriteWindowPng(hwnd_, PngPath("date_calendar.png")));

  // The calendar opens on today; find the 15th of its month on screen.
  SYSTEMTIME shown{};
  ASSERT_TRUE(calendar->GetCurSel(&shown));
  POINT day{-1, -1};
  RECT client{};
  ::GetClientRect(calendar->m_hWnd, &client);
  // Probes every second pixel. The break leaves only the inner loop, so a day.x no longer negative
  // is what ends the outer one.
  for (int y = 0; y < client.bottom && day.x < 0; y += 2) {
    for (int x = 0; x < client.right; x += 2) {
      MCHITTESTINFO hit{};
      hit.cbSize = sizeof(hit);
      hit.pt = POINT{x, y};
      calendar->SendMessage(MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      // Days of the neighbouring months shown in the grid report other hit codes, so the exact
      // comparison leaves them out.
      if (hit.uHit == MCHT_CALENDARDATE && hit.st.wDay == 15 && hit.st.wMonth == shown.wMonth) {
        // One pixel further in, off the edge of the day's cell where the scan first meets it.
        day = POINT{x + 1, y + 1};
        break;
      }
    }
  }
  ASSERT_GE(day.x, 0);
  ::ClientToScreen(calendar->m_hWnd, &day);
  // Drops the moves reported on the way to opening the calendar, so the check further down counts
  // later ones only.
  Messages().clear();
  t::MouseMoveScreen(day);
  t::PumpUntilIdle();
  t::ClickScreen(day);
  t::PumpUntilIdle();

  SYSTEMTIME expected = shown;
  expected.wDay = 15;
  EXPECT_EQ(Narrow(date->GetTitle()), Narrow(DateText(expected)));
  // The edit held 1:2:3 before; picking a day resets the time to midnight.
  EXPECT_EQ(date->GetDate().wHour, 0);
  // Closing only hides the calendar window; the object stays until the rectangle changes.
  ASSERT_NE(date->GetCalendar(), nullptr);
  EXPECT_FALSE(::IsWindowVisible(date->GetCalendar()->m_hWnd));
  EXPECT_FALSE(date->IsOpen());

  // Mouse-move reports (message 7 from the edit itself) do not reopen it.
  Move(CPoint(text.left + 10, text.top + 5));
  Move(CPoint(text.left + 30, text.top + 6));
  bool reported = false;
  for (const Message& m : Messages()) reported = reported || (m.name == u"date" && m.msg == MSG_MOUSE_MOVE);
  // Without a report having arrived, the calendar staying hidden would prove nothing.
  EXPECT_TRUE(reported);
  EXPECT_FALSE(::IsWindowVisible(date->GetCalendar()->m_hWnd));

  // A new rectangle destroys the calendar and keeps the text.
  dialog_->SetControlRect(date, CRect(10, 10, 220, 40));
  // From here on the `calendar` pointer taken above must not be used.
  EXPECT_EQ(date->GetCalendar(), nullptr);
  EXPECT_EQ(Narrow(date->GetTitle()), Narrow(DateText(expected)));
}

TEST_F(DateEdits, FocusHighlightStates) {
  // Picture n is the look of state n: 0x10 for state 0, 0x90 for state 1. The file has to exist
  // before Build names it.
  WriteStrip(env_.Folder(), "frame.png", 40, 30,
             {RGB(0x10, 0x10, 0x10), RGB(0x90, 0x90, 0x90), RGB(0x30, 0x30, 0x30), RGB(0x50, 0x50, 0x50)});
  Build("<fhl_edit name=\"hl\" pos=\"10,10,200,40\" image=\"frame.png\"/>"
        "<edit name=\"other\" pos=\"10,60,200,90\"/>");
  auto* hl = Get<CFocusHighLightEdit>(u"hl");
  const CPoint inside(hl->GetRect().left + 3, hl->GetRect().top + 3);
  const CPoint outside(300, 200);
  // Samples the frame one pixel in from the left edge, clear of the text, from a fresh capture on
  // each call.
  auto look = [&] { return Capture(hwnd_).ColorAt(hl->GetRect().left + 1, hl->GetRect().top + 15); };
  enum Action { MoveTo, ClickAt };
  // Each step starts from the state the last one left. The same move outside gives 0 before the
  // click and 1 after it, so the order matters.
  const struct {
    Action action;
    CPoint point;
    int state;
    COLORREF frame;
  } steps[] = {
      {MoveTo, inside, 1, RGB(0x90, 0x90, 0x90)},
      {MoveTo, outside, 0, RGB(0x10, 0x10, 0x10)},
      {ClickAt, inside, 1, RGB(0x90, 0x90, 0x90)},
      {MoveTo, outside, 1, RGB(0x90, 0x90, 0x90)},  // focused: the highlight stays
  };
  int index = 0;
  for (const auto& step : steps) {
    if (step.action == MoveTo) Move(step.point);
    else ClickOn(step.point);
    EXPECT_EQ(hl->GetBackState(), step.state) << "step " << index;
    EXPECT_EQ(look(), step.frame) << "step " << index;
    ++index;
  }
  EXPECT_TRUE(hl->IsEditActive() == FALSE);  // the press on the text clears it
  // The native window must exist here, or its absence after disabling would not show that
  // disabling removed it.
  ASSERT_NE(hl->GetNativeEdit(), nullptr);
  dialog_->SetControlDisable(hl, TRUE);
  t::PumpUntilIdle();
  EXPECT_EQ(hl->GetBackState(), 3);
  EXPECT_EQ(hl->GetNativeEdit(), nullptr);
  EXPECT_TRUE(hl->MatchClassName(u"edit"));
  EXPECT_EQ(Narrow(hl->GetBaseClassName()), "edit");
}

}  // namespace
