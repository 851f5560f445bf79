// The date-time picker ("SysDateTimePick32") through CDateTimeCtrl: pictures
// as shown, field edits with one DTN_DATETIMECHANGE per change, the blank
// " " format that gives way to the default on the first change (the
// framework's date field does that through reflection), a drop-down pick,
// and bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/mfc/afx.h"
#include "platform/mfc/afxcmn.h"
#include "platform/testing/pixels.h"
#include "platform/testing/screen.h"
#include "platform/testing/ui_test_support.h"
#include "tests/platform/support/comctl_support.h"

namespace {

namespace t = platform::testing;
using comctl_test::DateText;
using comctl_test::Day;

// Notifications in order of arrival, written by Owner and compared by the tests. Being global, it
// outlives a single test, so SetUp empties it.
std::vector<std::string> g_log;

// Gives the date followed by the time, as in 2023-05-07 14:05:09, so an edit that disturbed the
// time would show up in the log.
std::string TimeText(const SYSTEMTIME& st) {
  char text[40];
  std::snprintf(text, sizeof text, " %02d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
  return DateText(st) + text;
}

// The parent window of the pickers. It turns the three notifications of interest into log lines,
// with the new value attached to a change, and ignores other codes.
class Owner : public CWnd {
 public:
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
    const auto* head = reinterpret_cast<const NMHDR*>(lParam);
    if (head->code == DTN_DATETIMECHANGE)
      g_log.push_back("CHANGE " + TimeText(reinterpret_cast<const NMDATETIMECHANGE*>(lParam)->st));
    if (head->code == DTN_DROPDOWN) g_log.push_back("DROPDOWN");
    if (head->code == DTN_CLOSEUP) g_log.push_back("CLOSEUP");
    return TRUE;
  }
};

// Starts blank and shows the default format from the first change on, as
// the framework's date field does; the parent still hears of the change.
class BlankUntilChanged : public CDateTimeCtrl {
 public:
  // Set by the test after it has chosen the blank format. Clearing it at the first change means
  // the format is switched once.
  bool showingEmpty = false;
  // The control sees its own notification here before the parent does. Returning FALSE passes it
  // on, so Owner logs the change as usual.
  BOOL OnChildNotify(UINT msg, WPARAM, LPARAM lParam, LRESULT*) override {
    if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == DTN_DATETIMECHANGE && showingEmpty) {
      showingEmpty = false;
      SetFormat(nullptr);
    }
    return FALSE;
  }
};

class DatePicker : public ::testing::Test {
 protected:
  // The owner comes first because the pickers are its children. The log is emptied before any
  // window exists, so anything sent while the picker is set up would be recorded too.
  void SetUp() override {
    t::ResetInput();
    g_log.clear();
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(Make(picker_, 0));
  }
  void TearDown() override {
    picker_.DestroyWindow();
    owner_.DestroyWindow();
    t::PumpUntilIdle();
  }
  // Creates a picker of the given style and sets it to 7 May 2023, 14:05:09. An afternoon hour
  // makes 12-hour and 24-hour pictures differ, and distinct time fields show whether date edits
  // leave them alone. False means that creating or setting failed.
  bool Make(CDateTimeCtrl& picker, DWORD style) {
    if (!picker.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, CRect(10, 10, 190, 34), &owner_, 71)) return false;
    SYSTEMTIME value = Day(2023, 5, 7);
    value.wHour = 14;
    value.wMinute = 5;
    value.wSecond = 9;
    return picker.SetTime(&value);
  }
  // The window text of a picker is its formatted value, so this reads what the user would see.
  static std::u16string Shown(const CWnd& w) {
    CString text;
    w.GetWindowText(text);
    return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
  }
  // Asks the fixture's picker for its value, which must be valid, independent of the format on
  // display.
  std::string Value() {
    SYSTEMTIME st{};
    EXPECT_EQ(picker_.GetTime(&st), static_cast<DWORD>(GDT_VALID));
    return TimeText(st);
  }
  // Sends the keys in order and then lets the message queue run dry, so the log is complete when
  // the caller looks at it.
  void Keys(std::initializer_list<UINT> keys) {
    for (UINT k : keys) t::KeyPress(k);
    t::PumpUntilIdle();
  }
  Owner owner_;
  CDateTimeCtrl picker_;
};

// Only the display changes from row to row, while the value stays the same. Quoted text is taken
// literally, and a doubled quote stands for one quote character.
TEST_F(DatePicker, PicturesAsShown) {
  struct Case {
    const char16_t* picture;
    const char16_t* shown;
  };
  // 7 May 2023 is a Sunday, and 14:05:09 is 2 in the afternoon on a 12-hour clock. In the row with
  // five d's, four give the weekday name and the fifth starts a new element, the day number 7.
  const Case cases[] = {
      {nullptr, u"2023/5/7"},
      {u"yyyy-MM-dd", u"2023-05-07"},
      {u"yy/M/d", u"23/5/7"},
      {u"y", u"3"},
      {u"dddd, MMMM d", u"星期日, 五月 7"},
      {u"ddd MMM", u"週日 五月"},
      {u"yyyy'年'M'月'd'日'", u"2023年5月7日"},
      {u"tt hh:mm:ss", u"下午 02:05:09"},
      {u"t h:m:s", u"下 2:5:9"},
      {u"HH:mm", u"14:05"},
      {u"'It''s' d", u"It's 7"},
      {u"''", u"'"},
      {u"d 'open", u"7 open"},    // an unterminated quote runs to the end
      {u"ddddd", u"星期日7"},     // a run longer than an element starts the next
      {u"xyz", u"x3z"},           // y is an element wherever it stands
      {u"#!", u"#!"},
      {u" ", u" "},
      {u"", u""},
  };
  for (const Case& c : cases) {
    // Narrows the picture for the trace, with a guard because a null format, which selects the
    // default, has no length to measure.
    SCOPED_TRACE(c.picture ? std::string(c.picture, c.picture + std::char_traits<char16_t>::length(c.picture))
                           : std::string("null"));
    EXPECT_TRUE(picker_.SetFormat(c.picture));
    EXPECT_EQ(Shown(picker_), c.shown);
  }
  // The styles' own defaults.
  CDateTimeCtrl longDate, time;
  ASSERT_TRUE(Make(longDate, DTS_LONGDATEFORMAT));
  ASSERT_TRUE(Make(time, DTS_TIMEFORMAT));
  CDateTimeCtrl upDownCentury;
  ASSERT_TRUE(Make(upDownCentury, DTS_UPDOWN | DTS_SHORTDATECENTURYFORMAT));
  EXPECT_EQ(Shown(longDate), u"2023年5月7日");
  EXPECT_EQ(Shown(time), u"下午 02:05:09");
  EXPECT_EQ(Shown(upDownCentury), u"2023/5/7");
  EXPECT_TRUE(g_log.empty()) << "set by messages: no notification";
}

// Walks through the year, month and day fields with arrows and digits. A digit takes effect at
// once where it already makes a valid value, which is why typing 12 as the month logs January and
// then December.
TEST_F(DatePicker, FieldEditsSendOneChangeEach) {
  picker_.SetFocus();
  Keys({VK_UP});           // year
  Keys({VK_RIGHT, VK_DOWN});  // month
  for (char16_t d : std::u16string(u"12")) t::TypeText(std::u16string(1, d));
  t::PumpUntilIdle();
  Keys({VK_RIGHT});  // day
  // The 3 sets the day to 3, and the 1 after it completes 31, so two changes are logged.
  t::TypeText(u"3");
  t::TypeText(u"1");
  t::PumpUntilIdle();
  Keys({VK_UP});      // 31 wraps to 1
  t::TypeText(u"1");  // already 1: no change
  t::PumpUntilIdle();
  Keys({VK_RIGHT, VK_RIGHT, VK_LEFT});  // stays on the last field, then back to the month
  t::TypeText(u"2");                             // February: the 1st stays
  t::PumpUntilIdle();
  Keys({VK_LEFT});  // year
  // Three digits do not make a year yet, so the log stays at eight entries until the 8 completes
  // 2028.
  t::TypeText(u"202");
  t::PumpUntilIdle();
  EXPECT_EQ(g_log.size(), 8u) << "a year counts once four digits are in";
  t::TypeText(u"8");
  t::PumpUntilIdle();
  // The first entry is the Up key on the year, which shows that the year is the field selected
  // when the picker gets the focus.
  const std::vector<std::string> expected = {
      "CHANGE 2024-05-07 14:05:09", "CHANGE 2024-04-07 14:05:09", "CHANGE 2024-01-07 14:05:09",
      "CHANGE 2024-12-07 14:05:09", "CHANGE 2024-12-03 14:05:09", "CHANGE 2024-12-31 14:05:09",
      "CHANGE 2024-12-01 14:05:09", "CHANGE 2024-02-01 14:05:09", "CHANGE 2028-02-01 14:05:09",
  };
  EXPECT_EQ(g_log, expected);
  EXPECT_EQ(Value(), "2028-02-01 14:05:09");
  EXPECT_EQ(Shown(picker_), u"2028/2/1");

  // Month and year changes keep the day inside the month.
  const SYSTEMTIME leap = Day(2024, 2, 29);
  // Setting the value keeps the selected field, so the next Up still acts on the year. Day leaves
  // the time at zero, hence 00:00:00 in the log.
  picker_.SetTime(&leap);
  g_log.clear();
  Keys({VK_UP});  // the year is selected: 2025 has no February 29
  EXPECT_EQ(g_log, std::vector<std::string>{"CHANGE 2025-02-28 00:00:00"});
  // The year stops at the end of the range: no change, no notification.
  const SYSTEMTIME last = Day(9999, 12, 31);
  picker_.SetTime(&last);
  g_log.clear();
  Keys({VK_UP});
  EXPECT_TRUE(g_log.empty());
  // Tells a dialog to pass arrow keys and characters to the picker and not use them for moving
  // between controls.
  EXPECT_EQ(picker_.SendMessage(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

// Follows a blank picker from its first key press through opening the calendar to a mouse pick,
// with the format changing as part of the notification.
TEST_F(DatePicker, BlankThenTheDefaultFormatAfterADropDownPick) {
  BlankUntilChanged blank;
  ASSERT_TRUE(Make(blank, 0));
  blank.SetFormat(u" ");
  // Set only now because setting the format is not itself a change. From here the first change
  // notification brings back the default format.
  blank.showingEmpty = true;
  EXPECT_EQ(Shown(blank), u" ");
  blank.SetFocus();
  Keys({VK_UP, VK_RIGHT, VK_DOWN});
  EXPECT_TRUE(g_log.empty()) << "no field to change";

  Keys({VK_F4});
  // The handle is kept because the message returns 0 once the calendar has closed, and the test
  // still has to check that this window is gone.
  HWND calendar = reinterpret_cast<HWND>(blank.SendMessage(DTM_GETMONTHCAL));
  ASSERT_TRUE(IsWindow(calendar));
  EXPECT_EQ(g_log, std::vector<std::string>{"DROPDOWN"});
  EXPECT_EQ(GetFocus(), blank.m_hWnd) << "the keyboard stays with the picker";
  CMonthCalCtrl* wrapped = blank.GetMonthCalCtrl();
  ASSERT_TRUE(wrapped);
  SYSTEMTIME shown{};
  EXPECT_TRUE(wrapped->GetCurSel(&shown));
  // The calendar opens on the picker's value even though the picker shows a blank.
  EXPECT_EQ(DateText(shown), "2023-05-07");
  RECT field, popup;
  GetWindowRect(blank.m_hWnd, &field);
  GetWindowRect(calendar, &popup);
  EXPECT_EQ(popup.top, field.bottom) << "below the field";
  EXPECT_EQ(popup.left, field.left);
  t::WriteScreenPng("comctl_picker_dropdown.png");

  t::Click(calendar, comctl_test::CalendarDayPoint(calendar, Day(2023, 5, 20)));
  t::PumpUntilIdle();
  // The calendar closes before the change is reported. The picked day replaces the date and the
  // time of 14:05:09 stays.
  const std::vector<std::string> expected = {"DROPDOWN", "CLOSEUP", "CHANGE 2023-05-20 14:05:09"};
  EXPECT_EQ(g_log, expected);
  EXPECT_FALSE(IsWindow(calendar));
  EXPECT_EQ(blank.SendMessage(DTM_GETMONTHCAL), 0);
  EXPECT_EQ(Shown(blank), u"2023/5/20") << "the default format from the first change on";
  blank.DestroyWindow();
}

// Covers the ways to open and close the calendar, then field selection by mouse with a larger
// font.
TEST_F(DatePicker, TheDropDownClosesUnchangedAndPaints) {
  picker_.SetFocus();
  struct Case {
    const char* name;
    UINT open;
    bool openSys;
    UINT close;
    bool closeSys;
  };
  const Case cases[] = {
      {"F4, Escape", VK_F4, false, VK_ESCAPE, false},
      {"Alt+Down, Alt+Up", VK_DOWN, true, VK_UP, true},
      {"F4, F4", VK_F4, false, VK_F4, false},
  };
  // Holds Alt around the key when asked, as Alt+Down and Alt+Up open and close the calendar.
  auto press = [](UINT key, bool alt) {
    if (alt) t::KeyDown(VK_MENU);
    t::KeyPress(key);
    if (alt) t::KeyUp(VK_MENU);
    t::PumpUntilIdle();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_log.clear();
    press(c.open, c.openSys);
    HWND calendar = reinterpret_cast<HWND>(picker_.SendMessage(DTM_GETMONTHCAL));
    ASSERT_TRUE(IsWindow(calendar));
    // The right arrow would lead to 8 May, so finding 7 May afterwards proves that closing without
    // Enter discards the calendar's selection.
    press(VK_RIGHT, false);  // moves the calendar's selection, not the value
    press(c.close, c.closeSys);
    EXPECT_FALSE(IsWindow(calendar));
    EXPECT_EQ(g_log, (std::vector<std::string>{"DROPDOWN", "CLOSEUP"}));
    EXPECT_EQ(Value(), "2023-05-07 14:05:09");
  }
  // The drop button opens it; Enter takes the calendar's selection.
  g_log.clear();
  RECT rc;
  picker_.GetClientRect(&rc);
  // Four pixels in from the right edge, which is where the drop button is.
  t::Click(picker_.m_hWnd, POINT{rc.right - 4, rc.bottom / 2});
  t::PumpUntilIdle();
  ASSERT_TRUE(picker_.SendMessage(DTM_GETMONTHCAL));
  // Down moves one week, from the 7th to the 14th, and Enter takes that day.
  Keys({VK_DOWN, VK_RETURN});
  EXPECT_EQ(g_log, (std::vector<std::string>{"DROPDOWN", "CLOSEUP", "CHANGE 2023-05-14 14:05:09"}));
  // Losing the focus closes it.
  t::Click(picker_.m_hWnd, POINT{rc.right - 4, rc.bottom / 2});
  t::PumpUntilIdle();
  owner_.SetFocus();
  EXPECT_EQ(picker_.SendMessage(DTM_GETMONTHCAL), 0);

  // A click on a field selects it (the day here) and a bigger font paints.
  picker_.SetFocus();
  HFONT font = CreateFontW(18, 0, 0, 0, 400, 0, 0, 0, 1, 2, 1, 0, 0, u"微軟正黑體");
  picker_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(picker_.SendMessage(WM_GETFONT)), font);
  t::PumpUntilIdle();
  t::PixelImage image;
  ASSERT_TRUE(t::ReadWindowPixels(picker_.m_hWnd, true, image));
  // Columns are scanned from left to right, so the final assignment holds the rightmost pixel that
  // is not white. The last 20 columns are left out to keep the drop button from being taken for
  // text.
  int last = 0;  // the right end of the text
  for (int x = 0; x < rc.right - 20; ++x)
    for (int y = 0; y < rc.bottom; ++y)
      if (image.ColorAt(x, y) != 0xFFFFFF) last = x;
  g_log.clear();
  // Two pixels left of the text's end falls on the day, the last field of the default format. Up
  // then turns the 14th into the 15th, which confirms the selection.
  t::Click(picker_.m_hWnd, POINT{last - 2, rc.bottom / 2});
  Keys({VK_UP});
  EXPECT_EQ(g_log, std::vector<std::string>{"CHANGE 2023-05-15 14:05:09"});
  t::PumpUntilIdle();
  ASSERT_TRUE(t::ReadWindowPixels(picker_.m_hWnd, true, image));
  t::WritePng(image, "comctl_picker.png");
  EXPECT_GT(image.CountColor(GetSysColor(COLOR_HIGHLIGHT), RECT{0, 0, rc.right, rc.bottom}), 0) << "the selected field";
  // The picker gives up the font before it is deleted, so it never paints with a deleted object.
  picker_.SendMessage(WM_SETFONT, 0, FALSE);
  DeleteObject(font);
}

TEST_F(DatePicker, BadInputGetsWindowsAnswers) {
  // The first four are a 13th month, 29 February in a year without one, day 0, and a year before
  // the accepted range. The last three start as a valid date and get one time field just past its
  // limit.
  SYSTEMTIME bad[] = {Day(2023, 13, 1), Day(2023, 2, 29), Day(2023, 5, 0), Day(1600, 1, 1), Day(2023, 5, 7),
                      Day(2023, 5, 7),  Day(2023, 5, 7)};
  bad[4].wHour = 24;
  bad[5].wMinute = 60;
  bad[6].wSecond = 60;
  for (const SYSTEMTIME& st : bad) {
    SCOPED_TRACE(TimeText(st));
    EXPECT_FALSE(picker_.SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
    // A refused value must leave the old one in place, time included.
    EXPECT_EQ(Value(), "2023-05-07 14:05:09");
  }
  EXPECT_FALSE(picker_.SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, 0));
  EXPECT_FALSE(picker_.SetTime(nullptr)) << "GDT_NONE needs DTS_SHOWNONE";
  // 7 is neither GDT_VALID nor GDT_NONE, so the message is refused because of its flag.
  EXPECT_EQ(picker_.SendMessage(DTM_SETSYSTEMTIME, 7, reinterpret_cast<LPARAM>(&bad[0])), 0);
  EXPECT_EQ(picker_.GetTime(nullptr), static_cast<DWORD>(GDT_ERROR));
  // There is a calendar control to return only while the drop-down is open.
  EXPECT_EQ(picker_.GetMonthCalCtrl(), nullptr);
  EXPECT_TRUE(g_log.empty());
  // The handle is saved before the window is destroyed, so that messages can be sent to a window
  // that no longer exists. They must return 0.
  HWND gone = picker_.m_hWnd;
  picker_.DestroyWindow();
  SYSTEMTIME st{};
  EXPECT_EQ(SendMessageW(gone, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), 0);
  EXPECT_EQ(SendMessageW(gone, DTM_SETFORMATW, 0, 0), 0);
}

}  // namespace
