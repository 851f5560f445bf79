// What a page switch leaves on the main window, on the headless window
// system with the project's skins and the stand-in quote module: the
// window's picture after a click on a page button is the picture of the
// whole window drawn again (every control's look made anew, every view
// painted again), whatever page came before; and so it is when a handler
// switches the page while a divider of the page that goes is being moved,
// in the middle of that page's own message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main/main_controls.h"
#include "app/main/toolbar_split.h"
#include "dui/advanced/dui_layout.h"
#include "dui/core/control_message.h"
#include "dui/core/dui_handler.h"
#include "platform/testing/paint_counts.h"
#include "platform/testing/pixels.h"
#include "platform/testing/ui_test_support.h"
#include "tests/app/main_window_clicks.h"

namespace {

namespace t = platform::testing;

CString PageButton(int page) {
  CString name;
  name.Format(u"toolbar.split.%02d", page);
  return name;
}

void ClickPage(CTQMainDlg* main, int page) {
  CControlBase* button = FindDialogControl(main, PageButton(page));
  ASSERT_NE(button, nullptr);
  // Two clicks are never a double click.
  t::AdvanceTime(1000);
  apptest::ClickCentre(main->m_hWnd, button);
  ASSERT_EQ(ShownSplitPage(main), page);
}

// The page chosen as the main menu's 版面 items choose it: no button of the
// toolbar is pressed, so only what the switch changes is drawn again.
void ChoosePage(CTQMainDlg* main, int page) {
  PassSplitCommand(FindDialogControl(main, u"layout_full"), 0, PageButton(page), CTRL_MSG_BUTTON_UP, 0, 0);
  t::PumpUntilIdle();
  ASSERT_EQ(ShownSplitPage(main), page);
}

// The window's picture now equals the one a repaint of everything draws.
void ExpectAsDrawnWhole(CTQMainDlg* main, const std::string& label) {
  t::PixelImage switched, whole;
  ASSERT_TRUE(t::ReadWindowPixels(main->m_hWnd, true, switched));
  main->UpdateAllControls();
  ::RedrawWindow(main->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  t::PumpUntilIdle();
  ASSERT_TRUE(t::ReadWindowPixels(main->m_hWnd, true, whole));
  ASSERT_EQ(switched.pixels.size(), whole.pixels.size());
  int differ = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < whole.height; ++y) {
    for (int x = 0; x < whole.width; ++x) {
      if (switched.ColorAt(x, y) == whole.ColorAt(x, y)) continue;
      if (differ++ == 0) firstX = x, firstY = y;
    }
  }
  if (differ) {
    t::WritePng(switched, std::string(APP_PNG_DIR) + "/page_switch_" + label + "_switched.png");
    t::WritePng(whole, std::string(APP_PNG_DIR) + "/page_switch_" + label + "_whole.png");
  }
  EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY;
}

struct SwitchCase {
  const char* label;
  std::vector<int> pages;  // shown in turn after page 1
  bool byMenu;             // chosen from the menu, else clicked on the toolbar
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.label; }

class PageSwitchPaint : public ::testing::TestWithParam<SwitchCase> {
 protected:
  apptest::ShownMainWindow shown_{CTQMainDlg::kModeNormal};
  CTQMainDlg* main_ = shown_.main;
};

TEST_P(PageSwitchPaint, ASwitchedPageLooksAsTheWholeWindowDrawnAgain) {
  ASSERT_NE(main_, nullptr);
  ClickPage(main_, 1);
  for (const int page : GetParam().pages) {
    SCOPED_TRACE(page);
    if (GetParam().byMenu) ChoosePage(main_, page);
    else ClickPage(main_, page);
    ExpectAsDrawnWhole(main_, std::string(GetParam().label) + "_" + std::to_string(page));
  }
}

// Page 10 has the most views and layouts; page 4 other row sizes than
// page 10 in the same panel; a page shown again changes nothing.
const SwitchCase kSwitchCases[] = {
    {"to_ten", {10}, false},
    {"ten_four_ten", {10, 4, 10}, false},
    {"six_five_six", {6, 5, 6}, false},
    {"same_again", {3, 3}, false},
    {"menu_ten_four", {10, 4}, true},
    {"menu_same_again", {7, 7}, true},
};

INSTANTIATE_TEST_SUITE_P(Pages, PageSwitchPaint, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.label; });

// A handler of the page's layout that switches to page 4 at the first size
// message a pane of the layout sends it: the layout, its panes and the
// page they belong to go while the layout lays its panes out.
class SwitchAtSizeMessage : public CDuiHandler {
 public:
  explicit SwitchAtSizeMessage(CControlBase* panel) : panel_(panel) {}
  LRESULT OnDuiMessage(UINT, const CString&, UINT msg, WPARAM, LPARAM) override {
    if (msg != MSG_CONTROL_SIZE || switched_ || !panel_) return 0;
    switched_ = true;
    return PassSplitCommand(panel_, 0, PageButton(4), CTRL_MSG_BUTTON_UP, 0, 0);
  }
  bool Switched() const { return switched_; }

 private:
  DuiWeakRef<CControlBase> panel_;
  bool switched_ = false;
};

TEST(PageSwitchMidMessage, APageSwitchedWhileItsDividerMovesShowsTheNewPageWhole) {
  apptest::ShownMainWindow shown(CTQMainDlg::kModeNormal);
  CTQMainDlg* main = shown.main;
  ASSERT_NE(main, nullptr);
  ClickPage(main, 10);
  auto* layout = dynamic_cast<CDuiLayout*>(FindDialogControl(main, u"split.layout"));
  ASSERT_NE(layout, nullptr);
  SwitchAtSizeMessage handler(FindDialogControl(main, u"layout_full"));
  layout->SetDuiHandler(&handler);
  const DuiWeakRef<CControlBase> page10Layout(layout);
  // A drag of the first divider: the press moves it to the pointer.
  const CPoint bar = layout->GetDivision(0).barRect.CenterPoint();
  t::AdvanceTime(1000);
  t::MouseMove(main->m_hWnd, bar);
  t::PumpUntilIdle();
  t::MouseDown(main->m_hWnd, bar);
  t::PumpUntilIdle();
  t::MouseMove(main->m_hWnd, bar + CSize(0, 30));
  t::PumpUntilIdle();
  t::MouseUp(main->m_hWnd, bar + CSize(0, 30));
  t::PumpUntilIdle();
  ASSERT_TRUE(handler.Switched());
  EXPECT_FALSE(page10Layout);
  EXPECT_EQ(ShownSplitPage(main), 4);
  EXPECT_TRUE(IsSplitButtonSelected(FindDialogControl(main, PageButton(4))));
  EXPECT_FALSE(IsSplitButtonSelected(FindDialogControl(main, PageButton(10))));
  ExpectAsDrawnWhole(main, "mid_message");
}

// What a click on a page button fills against what it shows again: about
// each pixel once. The window fills only what the page's views leave to it,
// the frames under the views are not cleared under them, and each view
// fills its own window. What is filled twice is small: the frames' rims
// under the window's background, the buttons' looks, the views' header
// rows over their own background.
constexpr double kFillsPerShownPixel = 1.2;

TEST(PageSwitchFills, ASwitchFillsEachPixelItShowsAboutOnce) {
  apptest::ShownMainWindow shown(CTQMainDlg::kModeNormal);
  CTQMainDlg* main = shown.main;
  ASSERT_NE(main, nullptr);
  ClickPage(main, 1);
  for (const int page : {10, 4, 1, 6, 10}) {
    SCOPED_TRACE(page);
    t::StartPaintCounts();
    ClickPage(main, page);
    const t::PaintCounts counts = t::ReadPaintCounts();
    t::StopPaintCounts();
    CRect content = FindDialogControl(main, u"layout_full")->GetRect();
    ASSERT_GE(counts.repainted, static_cast<std::uint64_t>(content.Width()) * content.Height())
        << "the page is shown again whole";
    EXPECT_LE(static_cast<double>(counts.filled), kFillsPerShownPixel * static_cast<double>(counts.repainted))
        << counts.filled << " pixels filled, " << counts.repainted << " shown again";
  }
}

}  // namespace
