// The tooltip ("tooltips_class32") through CToolTipCtrl under a frozen
// clock: the initial delay while relayed moves rest in a tool, auto-pop,
// press, leave, wrapping at the maximum width, the screen edge, and the
// tool messages with bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mfc/afx.h"
#include "platform/mfc/afxcmn.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"

namespace {

namespace t = platform::testing;

// Relays its mouse messages to the tip, as a dialog's PreTranslateMessage
// does, and records the tip's notices.
class Owner : public CWnd {
 public:
  // Set once the tip's window exists. WindowProc also checks m_hWnd, because a mouse message may
  // still arrive after the tip's window is destroyed.
  CToolTipCtrl* tip = nullptr;
  std::vector<std::string> notices;
  // Hands the tip a copy of the message before the normal handling, which goes on whatever the tip
  // does with it.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (tip && tip->m_hWnd && (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)) {
      MSG m{m_hWnd, msg, wParam, lParam, 0, {}};
      tip->RelayEvent(&m);
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  // Only the common header is read until the code is known; the cast to the larger structure waits
  // for TTN_GETDISPINFOW.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override {
    const auto* head = reinterpret_cast<const NMHDR*>(lParam);
    if (head->code == TTN_SHOW) notices.push_back("show");
    if (head->code == TTN_POP) notices.push_back("pop");
    if (head->code == TTN_GETDISPINFOW) {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      const char16_t answer[] = u"回呼";
      // The array's end includes the terminating null, so three units are copied: two characters
      // and the null.
      std::copy(std::begin(answer), std::end(answer), info->szText);
      notices.push_back("text");
    }
    return FALSE;
  }
};

class Tooltip : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetInput();
    ASSERT_TRUE(owner_.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr));
    ASSERT_TRUE(tip_.Create(&owner_));
    owner_.tip = &tip_;
    // Tool 1 covers (10,10) to (110,60) of the owner. The tests use (20,20) as a point in it and
    // (200,200) as one outside.
    ASSERT_TRUE(tip_.AddTool(&owner_, u"說明", CRect(10, 10, 110, 60), 1));
    t::PumpUntilIdle();
  }
  void TearDown() override {
    tip_.DestroyWindow();
    owner_.DestroyWindow();
    t::PumpUntilIdle();
  }
  bool Shown() { return IsWindowVisible(tip_.m_hWnd) != FALSE; }
  // Pumps so that the move reaches the owner and is relayed before a test advances the clock.
  void Move(POINT p) {
    t::MouseMove(owner_.m_hWnd, p);
    t::PumpUntilIdle();
  }
  RECT TipRect() {
    RECT r{};
    GetWindowRect(tip_.m_hWnd, &r);
    return r;
  }
  // Declared first, so it is constructed before the window objects and destroyed after them.
  t::FrozenClock clock_;
  Owner owner_;
  CToolTipCtrl tip_;
};

TEST_F(Tooltip, ShowsAfterTheDelayBelowTheCursorAndPopsAfterTenTimesIt) {
  EXPECT_EQ(tip_.GetDelayTime(TTDT_INITIAL), static_cast<int>(GetDoubleClickTime()));
  EXPECT_EQ(tip_.GetDelayTime(TTDT_AUTOPOP), static_cast<int>(GetDoubleClickTime() * 10));
  Move({20, 20});
  // Stops one millisecond short. If the move after it restarted the delay, the last millisecond
  // would not be enough to show the tip.
  t::AdvanceTimeAndPump(GetDoubleClickTime() - 1);
  Move({30, 25});  // resting in the tool does not start over
  EXPECT_FALSE(Shown());
  t::AdvanceTimeAndPump(1);
  ASSERT_TRUE(Shown());
  const RECT r = TipRect();
  // The tip goes by the latest position, not the one where the delay began. The owner sits at
  // (100,100), so the cursor is at (130,125) and the tip's corner at (130,145).
  const POINT cursor = t::ClientToScreenPoint(owner_.m_hWnd, {30, 25});
  EXPECT_EQ(r.left, cursor.x);
  EXPECT_EQ(r.top, cursor.y + 20) << "below the cursor";
  EXPECT_TRUE(GetWindowLongPtrW(tip_.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(t::TopLevelZOrder().front(), tip_.m_hWnd);
  EXPECT_NE(GetActiveWindow(), tip_.m_hWnd) << "never takes the activation";
  EXPECT_EQ(owner_.notices, std::vector<std::string>{"show"});
  t::PixelImage image;
  ASSERT_TRUE(t::ReadWindowPixels(tip_.m_hWnd, false, image));
  t::WritePng(image, "comctl_tip.png");
  EXPECT_EQ(image.ColorAt(image.width / 2, 0), GetSysColor(COLOR_WINDOWFRAME)) << "frame";
  EXPECT_EQ(image.ColorAt(2, 2), GetSysColor(COLOR_INFOBK)) << "info background";

  // Checks both sides of the limit: with a double-click time of 500 ms the tip is still there at
  // 4999 ms and gone at 5000.
  t::AdvanceTimeAndPump(GetDoubleClickTime() * 10 - 1);
  EXPECT_TRUE(Shown());
  t::AdvanceTimeAndPump(1);
  EXPECT_FALSE(Shown()) << "auto-pop";
  EXPECT_EQ(owner_.notices, (std::vector<std::string>{"show", "pop"}));
  Move({40, 30});
  t::AdvanceTimeAndPump(2000);
  EXPECT_FALSE(Shown()) << "not again until the mouse has left the tool";
  // Leaving the tool is what lets the tip show again; the move inside it above did not.
  Move({200, 200});
  Move({20, 20});
  t::AdvanceTimeAndPump(GetDoubleClickTime());
  ASSERT_TRUE(Shown());
  // The mouse on the tip hides it; a click there does not activate it.
  const RECT again = TipRect();
  t::ClickScreen({again.left + 2, again.top + 2});
  t::PumpUntilIdle();
  EXPECT_FALSE(Shown());
  EXPECT_NE(GetActiveWindow(), tip_.m_hWnd);
}

TEST_F(Tooltip, APressOrLeavingHidesIt) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so each action gets the owner's
    // handle as an argument.
    void (*act)(HWND owner);
  };
  const Case cases[] = {
      {"press", [](HWND h) { t::MouseDown(h, {20, 20}); }},
      {"relayed move out of the tool", [](HWND h) { t::MouseMove(h, {300, 200}); }},
      {"cursor off the window", [](HWND) { t::MouseMoveScreen({1200, 900}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings the input state back to its start, so no button or cursor position carries over from
    // the case before.
    t::ResetInput();
    t::PumpUntilIdle();
    Move({20, 20});
    t::AdvanceTimeAndPump(GetDoubleClickTime());
    ASSERT_TRUE(Shown());
    c.act(owner_.m_hWnd);
    // When the cursor jumps off the window the owner gets no move to relay, so the tip has to
    // notice by itself as time passes.
    t::AdvanceTimeAndPump(100);  // the leave check
    EXPECT_FALSE(Shown());
    t::AdvanceTimeAndPump(2000);
    EXPECT_FALSE(Shown());
    // Ends the press of the first case, then leaves the tool so that the next case enters it
    // afresh.
    t::MouseUp(owner_.m_hWnd, {20, 20});
    Move({300, 200});
  }
}

TEST_F(Tooltip, WrapsAtTheMaximumWidthAndStaysInTheWorkArea) {
  const std::u16string text = u"這是一段很長的說明文字，會在最大寬度換行";
  tip_.UpdateTipText(text.c_str(), &owner_, 1);
  Move({20, 20});
  t::AdvanceTimeAndPump(GetDoubleClickTime());
  ASSERT_TRUE(Shown());
  const RECT line = TipRect();
  EXPECT_GT(line.right - line.left, 120);
  tip_.Pop();
  t::PumpUntilIdle();
  EXPECT_FALSE(Shown());
  // Returns the previous width; -1 means no limit, which is why the first tip was a single line.
  EXPECT_EQ(tip_.SetMaxTipWidth(80), -1);
  EXPECT_EQ(tip_.GetMaxTipWidth(), 80);
  // The tip has to be left and entered again to show after Pop, and is then measured with the new
  // width.
  Move({200, 200});
  Move({20, 20});
  t::AdvanceTimeAndPump(GetDoubleClickTime());
  ASSERT_TRUE(Shown());
  const RECT wrapped = TipRect();
  // The limit applies to the text; the extra 10 pixels leave room for margins and frame.
  EXPECT_LE(wrapped.right - wrapped.left, 80 + 10) << "the text wraps at 80";
  EXPECT_GE(wrapped.bottom - wrapped.top, 3 * (line.bottom - line.top) / 2) << "on several lines";

  // At the bottom right corner of the work area the tip stays on screen,
  // above the cursor.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // The owner fills the bottom right corner, and the tool is stretched over all of it, so a cursor
  // 5 pixels from both edges is still in the tool.
  owner_.MoveWindow(work.right - 120, work.bottom - 70, 120, 70);
  tip_.SetToolRect(&owner_, 1, CRect(0, 0, 120, 70));
  t::MouseMoveScreen({10, 10});
  t::AdvanceTimeAndPump(100);  // the leave check
  EXPECT_FALSE(Shown());
  t::MouseMoveScreen({work.right - 5, work.bottom - 5});
  t::PumpUntilIdle();
  t::AdvanceTimeAndPump(GetDoubleClickTime());
  ASSERT_TRUE(Shown());
  const RECT edge = TipRect();
  EXPECT_EQ(edge.right, work.right);
  // Below the cursor the tip would start at work.bottom + 15, off the work area, so it goes above
  // and ends at the cursor's row. Sideways it is only shifted left to fit.
  EXPECT_EQ(edge.bottom, work.bottom - 5);
}

TEST_F(Tooltip, AnAmpersandMarksAMnemonicUnlessNoPrefix) {
  // Leaves the tool and enters it again for each text, so that every width comes from a newly
  // shown tip.
  auto widthOf = [&](const char16_t* text) {
    tip_.UpdateTipText(text, &owner_, 1);
    Move({200, 200});
    Move({20, 20});
    t::AdvanceTimeAndPump(GetDoubleClickTime());
    EXPECT_TRUE(Shown());
    const RECT r = TipRect();
    return r.right - r.left;
  };
  const int plain = widthOf(u"AB");
  EXPECT_EQ(widthOf(u"A&B"), plain);
  tip_.ModifyStyle(0, TTS_NOPREFIX);
  // With the style the ampersand is drawn as a character; before, it only marked the letter after
  // it and took no width.
  EXPECT_GT(widthOf(u"A&B"), plain);
}

TEST_F(Tooltip, ToolMessagesAndBadInput) {
  CString text;
  tip_.GetText(text, &owner_, 1);
  EXPECT_EQ(text, CString(u"說明"));
  EXPECT_EQ(tip_.GetToolCount(), 1);
  EXPECT_TRUE(tip_.AddTool(&owner_, u"二", CRect(200, 10, 260, 60), 2));
  // The window and the id together identify a tool, so this changes the text of tool 2 and the
  // count stays at 2.
  EXPECT_TRUE(tip_.AddTool(&owner_, u"二之二", CRect(200, 10, 260, 60), 2)) << "the same tool again replaces it";
  EXPECT_EQ(tip_.GetToolCount(), 2);
  // Straight from one tool into another while a tip shows: the reshow delay.
  tip_.SetDelayTime(100);
  // One value sets all the delays: auto-pop is ten times it, 1000, and reshow a fifth of it, 20.
  EXPECT_EQ(tip_.GetDelayTime(TTDT_AUTOPOP), 1000);
  EXPECT_EQ(tip_.GetDelayTime(TTDT_RESHOW), 20);
  Move({20, 20});
  t::AdvanceTimeAndPump(100);
  ASSERT_TRUE(Shown());
  // The old tip goes at once, and the new one needs only the 20 ms reshow delay, not the initial
  // 100.
  Move({210, 20});
  EXPECT_FALSE(Shown());
  t::AdvanceTimeAndPump(20);
  EXPECT_TRUE(Shown());
  TTTOOLINFOW current{};
  // The tooltip goes by this size to tell which form of the structure it was given, so it is set
  // before the call.
  current.cbSize = sizeof current;
  ASSERT_TRUE(tip_.SendMessage(TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)));
  EXPECT_EQ(current.uId, 2u);
  // Removing the shown tool hides it; deactivating stops every tip.
  tip_.DelTool(&owner_, 2);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(tip_.GetToolCount(), 1);
  tip_.Activate(FALSE);
  Move({20, 20});
  t::AdvanceTimeAndPump(1000);
  EXPECT_FALSE(Shown());
  tip_.Activate(TRUE);
  // A value of -1 brings back the defaults, so the initial delay is the double-click time again
  // and not 100.
  tip_.SetDelayTime(TTDT_AUTOMATIC, -1);
  EXPECT_EQ(tip_.GetDelayTime(TTDT_INITIAL), static_cast<int>(GetDoubleClickTime()));

  // A tool without text of its own asks its window each time.
  ASSERT_TRUE(tip_.AddTool(&owner_, LPSTR_TEXTCALLBACKW, CRect(300, 10, 390, 60), 3));
  owner_.notices.clear();
  CString asked;
  tip_.GetText(asked, &owner_, 3);
  EXPECT_EQ(asked, CString(u"回呼"));
  Move({310, 20});
  t::AdvanceTimeAndPump(GetDoubleClickTime());
  EXPECT_TRUE(Shown());
  // The first request comes from GetText and the second from the tip about to show. The text is
  // asked for before TTN_SHOW is sent.
  EXPECT_EQ(owner_.notices, (std::vector<std::string>{"text", "text", "show"}));
  tip_.DelTool(&owner_, 3);

  // Bad input: Windows' answers, nothing shown, nothing broken.
  EXPECT_FALSE(InitCommonControlsEx(nullptr));
  INITCOMMONCONTROLSEX wrongSize{sizeof(INITCOMMONCONTROLSEX) + 4, ICC_DATE_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&wrongSize));
  INITCOMMONCONTROLSEX all{sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES | ICC_BAR_CLASSES};
  EXPECT_TRUE(InitCommonControlsEx(&all));
  EXPECT_TRUE(InitCommonControlsEx(&all)) << "again";
  EXPECT_FALSE(tip_.SendMessage(TTM_ADDTOOLW, 0, 0));
  TTTOOLINFOW tooSmall{};
  tooSmall.cbSize = 8;
  EXPECT_FALSE(tip_.SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tooSmall)));
  // Tools 2 and 3 were removed and the refused adds left nothing behind, so only tool 1 remains.
  EXPECT_EQ(tip_.GetToolCount(), 1);
  tip_.SendMessage(TTM_RELAYEVENT, 0, 0);
  tip_.SendMessage(TTM_DELTOOLW, 0, 0);
  EXPECT_FALSE(tip_.SendMessage(TTM_GETCURRENTTOOLW, 0, 0));
  // A tool whose window went away shows nothing.
  CWnd child;
  ASSERT_TRUE(child.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, 150, 100, 50, 50, owner_.m_hWnd, nullptr));
  ASSERT_TRUE(tip_.AddTool(&child, u"孤兒", CRect(0, 0, 50, 50), 9));
  t::MouseMove(child.m_hWnd, {5, 5});
  // The child is a plain CWnd that relays nothing, so its move is passed on by hand. That starts
  // the delay, and the window is destroyed before it runs out.
  MSG relayed{child.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {}};
  tip_.RelayEvent(&relayed);
  child.DestroyWindow();
  t::AdvanceTimeAndPump(1000);
  EXPECT_FALSE(Shown());
  // A destroyed tooltip answers nothing.
  HWND gone = tip_.m_hWnd;
  owner_.tip = nullptr;
  tip_.DestroyWindow();
  EXPECT_EQ(SendMessageW(gone, TTM_GETTOOLCOUNT, 0, 0), 0);
}

}  // namespace
