// The month calendar ("SysMonthCal32") through CMonthCalCtrl: a day click
// with its capture sequence, MCN_SELCHANGE versus MCN_SELECT, month buttons
// and keys, the six colours on the pixels, and bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/afx.h"
#include "platform/mfc/afxcmn.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/platform/support/comctl_support.h"

namespace {

namespace t = platform::testing;

// Owner and Calendar append to this one log, so notifications and the loss of capture keep their
// relative order. Tests compare the whole vector, so an extra or misplaced entry fails too.
std::vector<std::string> g_log;
using comctl_test::DateText;
using comctl_test::Day;
std::string Date(const SYSTEMTIME& st) { return DateText(st); }

class Owner : public CWnd {
 public:
  // NMHDR is the first member of NMSELCHANGE, so the code can be read through the cast for
  // whatever notification arrives. The date is read only once the code has matched.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
    const auto* n = reinterpret_cast<const NMSELCHANGE*>(lParam);
    if (n->nmhdr.code == MCN_SELCHANGE) g_log.push_back("SELCHANGE " + Date(n->stSelStart));
    if (n->nmhdr.code == MCN_SELECT) g_log.push_back("SELECT " + Date(n->stSelStart));
    return TRUE;
  }
};

// Sees its own window's messages, as a derived calendar class would.
class Calendar : public CMonthCalCtrl {
 public:
  // Logs before the base class acts on the message, so the entry comes ahead of whatever the
  // control sends while handling it.
  LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CAPTURECHANGED) g_log.push_back("CAPTURECHANGED");
    return CMonthCalCtrl::DefWindowProc(msg, wParam, lParam);
  }
};

class MonthCalendar : public ::testing::Test {
 protected:
  // Pins both today and the selection to 2023-05-07, so no expected date depends on the clock. The
  // log is emptied before the calendar exists: a notification sent by the setup itself would show
  // up in a test's first comparison.
  void SetUp() override {
    t::ResetInput();
    g_log.clear();
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(cal_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | MCS_NOTODAYCIRCLE | MCS_NOTODAY,
                            CRect(10, 10, 220, 180), &owner_, 61));
    const SYSTEMTIME today = Day(2023, 5, 7);
    cal_.SetToday(&today);
    ASSERT_TRUE(cal_.SetCurSel(&today));
    t::PumpUntilIdle();
  }
  // The child goes before its parent, and the last pump keeps messages still queued from reaching
  // the next test.
  void TearDown() override {
    cal_.DestroyWindow();
    owner_.DestroyWindow();
    t::PumpUntilIdle();
  }
  // Finds a date on the page now displayed, and fails the test when it is not there. EXPECT is
  // used because ASSERT cannot return from a function that yields a value, so the caller goes on
  // with the bad point.
  POINT PointOf(const SYSTEMTIME& date) {
    const POINT p = comctl_test::CalendarDayPoint(cal_.m_hWnd, date);
    EXPECT_NE(p.x, -1) << "day not shown: " << Date(date);
    return p;
  }
  POINT PointOfHit(UINT what) {
    const POINT p = comctl_test::CalendarHitPoint(cal_.m_hWnd, what);
    EXPECT_NE(p.x, -1) << "nothing hits " << what;
    return p;
  }
  // KeyPress names no window, so the calendar must have the focus before this is called.
  void Keys(const std::vector<UINT>& keys) {
    for (UINT key : keys) t::KeyPress(key);
    t::PumpUntilIdle();
  }
  // Asks the control itself, which checks its state apart from what it reported to the owner.
  std::string Selected() {
    SYSTEMTIME st{};
    EXPECT_TRUE(cal_.GetCurSel(&st));
    return Date(st);
  }
  Owner owner_;
  Calendar cal_;
};

TEST_F(MonthCalendar, ADayClickHoldsTheCaptureAndReportsTheChangeThenThePick) {
  t::MouseMove(cal_.m_hWnd, PointOf(Day(2023, 5, 10)));
  t::MouseDown(cal_.m_hWnd, PointOf(Day(2023, 5, 10)));
  t::PumpUntilIdle();
  EXPECT_EQ(GetCapture(), cal_.m_hWnd) << "held from the press";
  EXPECT_EQ(GetFocus(), cal_.m_hWnd);
  // Moving with the button down follows with the selection.
  t::MouseMove(cal_.m_hWnd, PointOf(Day(2023, 5, 11)));
  t::PumpUntilIdle();
  t::MouseUp(cal_.m_hWnd, PointOf(Day(2023, 5, 11)));
  t::PumpUntilIdle();
  EXPECT_EQ(GetCapture(), nullptr);
  // The press and the drag each report a change. The release first gives up the capture and only
  // then reports the pick, so an owner handling MCN_SELECT finds the mouse already free.
  const std::vector<std::string> expected = {"SELCHANGE 2023-05-10", "SELCHANGE 2023-05-11", "CAPTURECHANGED",
                                             "SELECT 2023-05-11"};
  EXPECT_EQ(g_log, expected);
  EXPECT_EQ(Selected(), "2023-05-11");

  // The same day again: nothing changed, but it is picked.
  g_log.clear();
  // The selection is already the 11th, so the press has no change to report, while the release
  // still picks.
  t::Click(cal_.m_hWnd, PointOf(Day(2023, 5, 11)));
  t::PumpUntilIdle();
  EXPECT_EQ(g_log, (std::vector<std::string>{"CAPTURECHANGED", "SELECT 2023-05-11"}));

  // A trailing day of the next month selects it and turns the page.
  g_log.clear();
  t::AdvanceTime(1000);  // no double click
  t::Click(cal_.m_hWnd, PointOf(Day(2023, 6, 3)));
  t::PumpUntilIdle();
  EXPECT_EQ(g_log, (std::vector<std::string>{"SELCHANGE 2023-06-03", "CAPTURECHANGED", "SELECT 2023-06-03"}));
  // Called for the check inside PointOf. A page of 42 cells that starts no later than May 1 ends
  // by June 11, so June 30 can be found only once June is displayed.
  PointOf(Day(2023, 6, 30));  // June is shown now
}

TEST_F(MonthCalendar, MonthButtonsAndKeysChangeTheSelectionWithoutAPick) {
  t::Click(cal_.m_hWnd, PointOfHit(MCHT_TITLEBTNPREV));
  t::PumpUntilIdle();
  // Lets the double-click time run out, so that the next press counts as a click of its own.
  t::AdvanceTime(1000);
  t::Click(cal_.m_hWnd, PointOfHit(MCHT_TITLEBTNNEXT));
  t::AdvanceTime(1000);
  t::Click(cal_.m_hWnd, PointOfHit(MCHT_TITLEBTNNEXT));
  t::PumpUntilIdle();
  cal_.SetFocus();
  // Starts at June 7, where the buttons left off. The moves cancel out: +1, +7, -1 and -7 days,
  // then a month forward and back.
  const UINT keys[] = {VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP, VK_NEXT, VK_PRIOR};
  for (UINT key : keys) t::KeyPress(key);
  t::PumpUntilIdle();
  const std::vector<std::string> expected = {
      "SELCHANGE 2023-04-07", "SELCHANGE 2023-05-07", "SELCHANGE 2023-06-07",  // buttons
      "SELCHANGE 2023-06-08", "SELCHANGE 2023-06-15", "SELCHANGE 2023-06-14",  // day, week, day
      "SELCHANGE 2023-06-07", "SELCHANGE 2023-07-07", "SELCHANGE 2023-06-07",  // week, month, month
  };
  EXPECT_EQ(g_log, expected);
  // Month ends clamp the day.
  const SYSTEMTIME jan31 = Day(2024, 1, 31);
  cal_.SetCurSel(&jan31);
  g_log.clear();
  // January 31 plus one month would be February 31, so the day falls back to the last one, the
  // 29th in the leap year 2024.
  t::KeyPress(VK_NEXT);
  t::PumpUntilIdle();
  EXPECT_EQ(g_log, std::vector<std::string>{"SELCHANGE 2024-02-29"});
  // The ends of the range hold, and their months paint.
  const SYSTEMTIME first = Day(1601, 1, 1), last = Day(9999, 12, 31);
  for (const SYSTEMTIME& end : {first, last}) {
    cal_.SetCurSel(&end);
    // Forces a paint of a page whose leading or trailing cells would lie outside the range of
    // dates.
    cal_.RedrawWindow();
    g_log.clear();
    const bool atStart = end.wYear == 1601;
    // Only the keys that would step past this end are pressed. Page Up on 1601-01-01 would mean
    // December 1600, so the selection stays put and nothing is reported.
    Keys(atStart ? std::vector<UINT>{VK_LEFT, VK_UP, VK_PRIOR} : std::vector<UINT>{VK_RIGHT, VK_DOWN, VK_NEXT});
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(Selected(), Date(end));
  }
  // In a dialog this answer keeps the arrow keys for the calendar; otherwise they would move the
  // focus between controls.
  EXPECT_EQ(cal_.SendMessage(WM_GETDLGCODE), DLGC_WANTARROWS);
}

TEST_F(MonthCalendar, BadInputGetsWindowsAnswers) {
  struct Case {
    const char* name;
    SYSTEMTIME date;
    BOOL accepted;
  };
  // The refused years lie just outside the range: 1600-12-31 is the day before the first date and
  // 10000-01-01 the day after the last.
  const Case cases[] = {
      {"month 13", Day(2023, 13, 1), FALSE}, {"month 0", Day(2023, 0, 1), FALSE},
      {"day 0", Day(2023, 5, 0), FALSE},     {"February 29, 2023", Day(2023, 2, 29), FALSE},
      {"April 31", Day(2023, 4, 31), FALSE}, {"year 1600", Day(1600, 12, 31), FALSE},
      {"year 10000", Day(10000, 1, 1), FALSE},
      {"February 29, 2024", Day(2024, 2, 29), TRUE}, {"first day", Day(1601, 1, 1), TRUE},
      {"last day", Day(9999, 12, 31), TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Selects a known date again each time round, so a refused case is compared with May 7 and not
    // with a date an earlier case left behind.
    const SYSTEMTIME before = Day(2023, 5, 7);
    cal_.SetCurSel(&before);
    EXPECT_EQ(cal_.SetCurSel(&c.date), c.accepted);
    EXPECT_EQ(Selected(), c.accepted ? Date(c.date) : "2023-05-07");
  }
  // Nothing has cleared the log since SetUp, so this covers every SetCurSel up to here, accepted
  // or refused.
  EXPECT_TRUE(g_log.empty()) << "set by messages: no notification";
  EXPECT_FALSE(cal_.SetCurSel(nullptr));
  EXPECT_FALSE(cal_.GetCurSel(nullptr));
  EXPECT_FALSE(cal_.GetToday(nullptr));
  EXPECT_FALSE(cal_.GetMinReqRect(nullptr));
  // The colour parts run from 0 to 5, so 6 is the first index out of range.
  EXPECT_EQ(cal_.SendMessage(MCM_SETCOLOR, 6, 0x123456), -1);
  EXPECT_EQ(cal_.SendMessage(MCM_GETCOLOR, 6), -1);
  // A bad today is ignored; null goes back to the clock's date.
  const SYSTEMTIME bad = Day(2023, 2, 30);
  cal_.SetToday(&bad);
  SYSTEMTIME today{};
  EXPECT_TRUE(cal_.GetToday(&today));
  EXPECT_EQ(Date(today), "2023-05-07");
  // A multi-select calendar has no single selection.
  Calendar multi;
  ASSERT_TRUE(multi.Create(WS_CHILD | MCS_MULTISELECT, CRect(0, 0, 10, 10), &owner_, 62));
  // The variable still holds the valid date read above, so the style is what makes both calls
  // fail, not the argument.
  EXPECT_FALSE(multi.GetCurSel(&today));
  EXPECT_FALSE(multi.SetCurSel(&today));
  // A window that is gone answers nothing.
  HWND gone = multi.m_hWnd;
  multi.DestroyWindow();
  EXPECT_EQ(SendMessageW(gone, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&today)), 0);
  EXPECT_FALSE(IsWindow(gone));
}

// Looks for one exact match, with the right and bottom edges left out. It serves for text, where
// the place of a glyph's pixels depends on the font.
bool HasColor(const t::PixelImage& image, const RECT& area, COLORREF color) {
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (image.ColorAt(x, y) == color) return true;
  return false;
}

TEST_F(MonthCalendar, TheSixColoursAndTheMinimumSize) {
  // The date edit's colours, and distinct ones for the rest.
  const COLORREF colors[6] = {0x00F0F0, 0x202020, 0x606060, 0xFFFFFF, 0x505050, 0xA0A0FF};
  for (int part = 0; part < 6; ++part) {
    const COLORREF old = cal_.GetColor(part);
    EXPECT_EQ(cal_.SetColor(part, colors[part]), old) << "the previous colour";
    EXPECT_EQ(cal_.GetColor(part), colors[part]);
  }
  RECT need{};
  ASSERT_TRUE(cal_.GetMinReqRect(&need));
  EXPECT_EQ(need.left, 0);
  EXPECT_GT(need.right, 140);
  EXPECT_GT(need.bottom, 120);
  RECT client;
  cal_.GetClientRect(&client);
  EXPECT_LE(need.right, client.right) << "fits the date edit's 210 x 170 pop-up";
  EXPECT_LE(need.bottom, client.bottom);
  // The today line makes it taller.
  Calendar withToday;
  // Without MCS_NOTODAY the today line is counted. The 10 x 10 window does not matter, as the call
  // gives the size needed, not the present one.
  ASSERT_TRUE(withToday.Create(WS_CHILD, CRect(0, 0, 10, 10), &owner_, 63));
  RECT taller{};
  withToday.GetMinReqRect(&taller);
  EXPECT_GT(taller.bottom, need.bottom);
  EXPECT_EQ(taller.right, need.right);

  cal_.RedrawWindow();
  t::PumpUntilIdle();
  t::PixelImage image;
  ASSERT_TRUE(t::ReadWindowPixels(cal_.m_hWnd, true, image));
  t::WritePng(image, "comctl_calendar.png");
  EXPECT_EQ(image.ColorAt(client.right / 2, 3), colors[MCSC_TITLEBK]);
  EXPECT_TRUE(HasColor(image, RECT{0, 0, client.right, 20}, colors[MCSC_TITLETEXT])) << "title text";
  const POINT selected = PointOf(Day(2023, 5, 7));
  // The selected day is filled with the title's background colour; it has no colour index of its
  // own.
  EXPECT_EQ(image.ColorAt(selected.x - 2, selected.y - 2), colors[MCSC_TITLEBK]) << "the selected day";
  const POINT plain = PointOf(Day(2023, 5, 17));
  EXPECT_EQ(image.ColorAt(plain.x - 2, plain.y - 2), colors[MCSC_MONTHBK]);
  EXPECT_TRUE(HasColor(image, RECT{plain.x - 3, plain.y - 3, plain.x + 20, plain.y + 14}, colors[MCSC_TEXT]));
  // The page still shows May, so June 7 is drawn as a trailing day.
  const POINT trailing = PointOf(Day(2023, 6, 7));
  const RECT trailingCell{trailing.x - 3, trailing.y - 3, trailing.x + 20, trailing.y + 14};
  EXPECT_TRUE(HasColor(image, trailingCell, colors[MCSC_TRAILINGTEXT]));
  EXPECT_EQ(image.ColorAt(client.right - 1, client.bottom - 1), colors[MCSC_BACKGROUND]);
}

}  // namespace
