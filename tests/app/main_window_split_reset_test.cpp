// The split pages' dividers in the main window, on the headless back end
// with the stand-in quote module: a divider dragged with the mouse moves
// the views beside it (their frames read back from the window's pixels),
// 還原版面 answered with 確定 puts every division of the page back to the
// skin's sizes and 取消 leaves them; the page's saved layout keeps the
// dragged divisions; the reset asked while a divider is
// being dragged, or answered after the page changed or the window went
// under the question, leaves a window that still works.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <functional>
#include <string>
#include <vector>

#include "app/main/main_controls.h"
#include "app/main/toolbar_split.h"
#include "app/main/tq_main_dlg.h"
#include "dui/advanced/dui_layout.h"
#include "dui/controls/dui_panel.h"
#include "dui/core/control_message.h"
#include "dui/core/dui_system.h"
#include "platform/base/utf.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/main_window_clicks.h"
#include "tests/app/support/box_user.h"
#include "tests/app/support/timed_steps.h"

namespace {

namespace t = platform::testing;
using apptest::ClickCentre;

// The ground of each view area's frame, which shows beside the view.
constexpr COLORREF kAreaGround = RGB(0x14, 0x17, 0x1B);

// The question's box while it is shown.
CDlgBase* ShownQuestion() { return apptest::ShownBox(u"dlg_msgbox"); }

// The main window on page 04 (two rows of two views), shown.
class SplitPageDividers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(main_, nullptr);
    ShowPage(u"toolbar.split.04");
    ASSERT_NE(Layout(u"split.layout"), nullptr);
    ASSERT_NE(Layout(u"split.row.1.layout"), nullptr);
  }

  void ShowPage(const char16_t* button) {
    CControlBase* control = FindDialogControl(main_, button);
    ASSERT_NE(control, nullptr);
    t::AdvanceTime(1000);
    ClickCentre(main_->m_hWnd, control);
  }
  CDuiLayout* Layout(const char16_t* name) { return dynamic_cast<CDuiLayout*>(FindDialogControl(main_, name)); }
  CRect Frame(int area) {
    CString name;
    name.Format(u"split.area.%d.frame", area);
    CControlBase* frame = FindDialogControl(main_, name);
    return frame ? frame->GetRect() : CRect();
  }
  // The frames of the page's four areas.
  std::vector<CRect> Frames() { return {Frame(1), Frame(2), Frame(3), Frame(4)}; }
  // The near edge of the bar after the first pane of `layout`, half way
  // across: a press there leaves the pane its size (a press further in
  // makes the pane end at the pointer).
  CPoint Divider(const char16_t* name) {
    CDuiLayout* layout = Layout(name);
    const CRect bar = layout->GetDivision(0).barRect;
    return layout->GetLayoutType() == CDuiLayout::Vertical ? CPoint(bar.left, bar.CenterPoint().y)
                                                            : CPoint(bar.CenterPoint().x, bar.top);
  }

  // A press on `from`, two moves to `to` and the release there, as a hand
  // drags; `release` false leaves the button held.
  void Drag(CPoint from, CPoint to, bool release = true) {
    const HWND hwnd = main_->m_hWnd;
    t::AdvanceTime(1000);
    t::MouseMove(hwnd, from);
    t::PumpUntilIdle();
    t::MouseDown(hwnd, from);
    t::PumpUntilIdle();
    t::MouseMove(hwnd, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
    t::PumpUntilIdle();
    t::MouseMove(hwnd, to);
    t::PumpUntilIdle();
    if (!release) return;
    t::MouseUp(hwnd, to);
    t::PumpUntilIdle();
  }

  // Whether the window shows the left edge of a view area at (x, y): the
  // area's ground there, and something else (the divider, the window)
  // just left of it.
  bool AreaEdgeAt(int x, int y) {
    ::UpdateWindow(main_->m_hWnd);
    t::PumpUntilIdle();
    t::PixelImage image;
    if (!t::ReadWindowPixels(main_->m_hWnd, true, image) || x < 1 || y < 0 || x >= image.width ||
        y >= image.height)
      return false;
    return (image.ColorAt(x, y) & 0xFFFFFF) == kAreaGround && (image.ColorAt(x - 1, y) & 0xFFFFFF) != kAreaGround;
  }

  // 還原版面 pressed on the toolbar; the question answered with `answer`.
  void PressReset(const char16_t* answer) {
    apptest::BoxUser user;
    user.box = u"dlg_msgbox";
    user.answers = {answer};
    {
      apptest::PlayingUser playing(user);
      ShowPage(u"toolbar.split.reset");
    }
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, CString(u"還原預設視窗大小"));
    EXPECT_EQ(ShownQuestion(), nullptr);
    t::PumpUntilIdle();
  }

  apptest::ShownMainWindow shown_{CTQMainDlg::kModeNormal};
  CTQMainDlg* main_ = shown_.main;
};

struct ResetCase {
  const char* name;
  const char16_t* answer;
  bool back;  // the divisions are back to the skin's sizes
};

class SplitPageReset : public SplitPageDividers, public ::testing::WithParamInterface<ResetCase> {};

// The divider between the first row's views dragged 120 pixels right, the
// one between the rows 80 down; then 還原版面.
TEST_P(SplitPageReset, PutsTheDraggedDivisionsBackOnlyWhenConfirmed) {
  const std::vector<CRect> before = Frames();
  ASSERT_FALSE(before[1].IsRectEmpty());
  // Both rows span the page, one above the other; the first row's views
  // lie side by side.
  ASSERT_LT(before[0].right, before[1].left);
  ASSERT_LT(before[0].bottom, before[2].top);
  const int frameY = before[1].CenterPoint().y;
  ASSERT_TRUE(AreaEdgeAt(before[1].left, frameY));

  const CPoint columns = Divider(u"split.row.1.layout");
  Drag(columns, columns + CPoint(120, 0));
  const CPoint rows = Divider(u"split.layout");
  Drag(rows, rows + CPoint(0, 80));
  const std::vector<CRect> dragged = Frames();
  EXPECT_EQ(dragged[0].right, before[0].right + 120);
  EXPECT_EQ(dragged[1].left, before[1].left + 120);
  EXPECT_EQ(dragged[1].right, before[1].right);
  EXPECT_EQ(dragged[0].bottom, before[0].bottom + 80);
  EXPECT_EQ(dragged[2].top, before[2].top + 80);
  // The second row's own divider stayed where it was.
  EXPECT_EQ(dragged[3].left, before[3].left);
  EXPECT_TRUE(AreaEdgeAt(dragged[1].left, dragged[1].CenterPoint().y));
  EXPECT_FALSE(AreaEdgeAt(before[1].left, dragged[1].CenterPoint().y));

  PressReset(GetParam().answer);
  const std::vector<CRect> after = Frames();
  EXPECT_EQ(after, GetParam().back ? before : dragged);
  const CRect second = after[1];
  EXPECT_TRUE(AreaEdgeAt(second.left, second.CenterPoint().y));
  EXPECT_NE(AreaEdgeAt(before[1].left + 120, second.CenterPoint().y), GetParam().back);
  // The dividers still follow the mouse afterwards.
  const CPoint again = Divider(u"split.row.1.layout");
  Drag(again, again + CPoint(-50, 0));
  EXPECT_EQ(Frame(2).left, after[1].left - 50);
}

INSTANTIATE_TEST_SUITE_P(Answers, SplitPageReset,
                         ::testing::Values(ResetCase{"ok", u"button.ok", true},
                                           ResetCase{"cancel", u"button.cancel", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The content panel's layout, as the quote module keeps a page, holds the
// dragged divisions of the rows and of the views in them, and brings them
// back over a reset.
TEST_F(SplitPageDividers, ThePagesSavedLayoutKeepsTheDraggedDivisions) {
  auto* panel = dynamic_cast<CDuiPanel*>(FindDialogControl(main_, u"layout_full"));
  ASSERT_NE(panel, nullptr);
  const std::vector<CRect> before = Frames();
  const CPoint columns = Divider(u"split.row.1.layout");
  Drag(columns, columns + CPoint(120, 0));
  const CPoint rows = Divider(u"split.layout");
  Drag(rows, rows + CPoint(0, 80));
  const std::vector<CRect> dragged = Frames();
  ASSERT_NE(dragged, before);
  rapidjson::Document saved(rapidjson::kObjectType);
  panel->SaveToJson(saved, saved.GetAllocator());
  PressReset(u"button.ok");
  ASSERT_EQ(Frames(), before);
  panel->LoadFromJson(saved);
  // A share is kept to six decimals and turned back into whole pixels: an
  // edge may come back one pixel short.
  const std::vector<CRect> restored = Frames();
  for (size_t i = 0; i < restored.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(restored[i].left, dragged[i].left, 1);
    EXPECT_NEAR(restored[i].top, dragged[i].top, 1);
    EXPECT_NEAR(restored[i].right, dragged[i].right, 1);
    EXPECT_NEAR(restored[i].bottom, dragged[i].bottom, 1);
  }
}

// The reset asked from the main menu while the mouse still holds a divider:
// the divisions go back and stay back (the question took the mouse), and
// the rest of the drag neither crashes nor leaves the divider held.
TEST_F(SplitPageDividers, AResetDuringADragLeavesAWorkingDivider) {
  const std::vector<CRect> before = Frames();
  const CPoint columns = Divider(u"split.row.1.layout");
  Drag(columns, columns + CPoint(90, 0), false);
  ASSERT_EQ(Layout(u"split.row.1.layout")->GetDividerState(), CDuiLayout::Dragging);
  ASSERT_EQ(Frame(2).left, before[1].left + 90);

  apptest::BoxUser user;
  user.box = u"dlg_msgbox";
  user.answers = {u"button.ok"};
  {
    apptest::PlayingUser playing(user);
    PassSplitCommand(FindDialogControl(main_, u"layout_full"), 0, u"toolbar.split.reset", CTRL_MSG_BUTTON_UP, 0, 0);
  }
  ASSERT_EQ(user.seen.size(), 1u);
  t::PumpUntilIdle();
  EXPECT_EQ(Frames(), before);

  const HWND hwnd = main_->m_hWnd;
  const CPoint end = columns + CPoint(140, 0);
  t::MouseMove(hwnd, end);
  t::PumpUntilIdle();
  t::MouseUp(hwnd, end);
  t::PumpUntilIdle();
  CDuiLayout* layout = Layout(u"split.row.1.layout");
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->GetDragIndex(), -1);
  EXPECT_EQ(Frames(), before);
  EXPECT_NE(layout->GetDividerState(), CDuiLayout::Dragging);
  // A new drag works as before.
  const CPoint divider = Divider(u"split.row.1.layout");
  const int left = Frame(2).left;
  Drag(divider, divider + CPoint(30, 0));
  EXPECT_EQ(Frame(2).left, left + 30);
}

struct UnderQuestionCase {
  const char* name;
  // What happens while the question is shown, before it is answered.
  std::function<void(CTQMainDlg*)> meanwhile;
  bool windowStays;
};

class ResetUnderTheQuestion : public SplitPageDividers, public ::testing::WithParamInterface<UnderQuestionCase> {};

// While the question is open the window changes its page (the main menu's
// page command) or goes away: 確定 then resets the page the window shows,
// and nothing touches what went.
TEST_P(ResetUnderTheQuestion, TheAnswerAppliesToWhatIsShownThen) {
  const CPoint columns = Divider(u"split.row.1.layout");
  Drag(columns, columns + CPoint(100, 0));
  const HWND hwnd = main_->m_hWnd;

  bool asked = false;
  // The step not done when the reset returned ("" when all were).
  std::string waiting;
  {
    apptest::PlayingSteps steps(
        {{"the question shown",
          [&] {
            CDlgBase* box = ShownQuestion();
            if (!box) return false;
            asked = true;
            GetParam().meanwhile(main_);
            return true;
          }},
         {"the question answered with 確定",
          [&] {
            CDlgBase* box = ShownQuestion();
            if (!box) return false;
            CControlBase* ok = apptest::VisibleButton(box, u"button.ok");
            if (!ok) return false;
            t::AdvanceTime(1000);
            apptest::QueueClick(box, ok);
            return true;
          }}},
        // A question that stays is ended, so that the reset returns.
        [] {
          if (CDlgBase* box = ShownQuestion()) box->EndDialog(IDCANCEL);
        });
    DuiSystem::Instance()->CallDuiHandler(0, u"toolbar.split.reset", CTRL_MSG_BUTTON_UP, 0, 0);
    waiting = steps.Waiting();
  }
  t::PumpUntilIdle();
  EXPECT_TRUE(asked);
  EXPECT_EQ(ShownQuestion(), nullptr);
  ASSERT_EQ(::IsWindow(hwnd) != FALSE, GetParam().windowStays);
  // The question is the window's: it went with it, unanswered.
  if (!GetParam().windowStays) return;
  EXPECT_TRUE(waiting.empty()) << "still waiting for: " << waiting;
  // Page 05 shows, at its skin's sizes, and its dividers follow the mouse.
  EXPECT_EQ(ShownSplitPage(main_), 5);
  CDuiLayout* row = Layout(u"split.row.1.layout");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->GetDivision(0).position.number, row->GetDivision(0).resetPosition.number);
  const CPoint divider = Divider(u"split.row.1.layout");
  const int left = Frame(2).left;
  Drag(divider, divider + CPoint(40, 0));
  EXPECT_EQ(Frame(2).left, left + 40);
}

INSTANTIATE_TEST_SUITE_P(
    Meanwhile, ResetUnderTheQuestion,
    ::testing::Values(
        UnderQuestionCase{"page_switch",
                          [](CTQMainDlg* main) {
                            PassSplitCommand(FindDialogControl(main, u"layout_full"), 0, u"toolbar.split.05",
                                             CTRL_MSG_BUTTON_UP, 0, 0);
                          },
                          true},
        UnderQuestionCase{"window_gone", [](CTQMainDlg* main) { ::DestroyWindow(main->m_hWnd); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
