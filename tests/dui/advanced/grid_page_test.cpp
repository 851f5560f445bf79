// The grid's page-number popup on real windows: the page from x (left of
// the track, right of it, halves), the ticks, presses, drags and the wheel
// showing pages in the grid, the wheel at both ends, leaving the window
// mid-drag, and the popup's life beside its grid's.
#include <gtest/gtest.h>

#include "dui/advanced/popup_page_num.h"
#include "tests/dui/advanced/grid_support.h"

using namespace gridtest;

namespace {

// Stands in for the grid: records what the popup sends its owner.
class PageOwnerProbe : public CControlBase {
 public:
  PageOwnerProbe(HWND hwnd, CDuiObject* parent) : CControlBase(hwnd, parent) {}
  LRESULT HandleControlMessage(UINT, UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == CPopupPageNum::kPageChosenMessage) pages.push_back(static_cast<int>(wParam));
    return 0;
  }
  std::vector<int> pages;
};

class GridPages : public GridFixture {
 protected:
  // A paged grid of 25 rows, 10 a page, with its popup open.
  CPopupPageNum* OpenFromGrid(int rows = 25) {
    Build("header-height=\"30\" row-height=\"30\" page-row-size=\"10\"", Columns(2, 100) + Rows(rows, 2),
          "60,10,460,310");
    Click(grid_->GetPageNumberRect().CenterPoint());
    auto* popup = dynamic_cast<CPopupPageNum*>(CDlgPopup::FromHandle(grid_->GetPagePopupWindow()));
    EXPECT_NE(popup, nullptr);
    if (popup) Redraw(popup);
    return popup;
  }
  // A popup of `pages` pages on page `page` owned by a probe.
  CPopupPageNum* OpenWithProbe(int pages, int page) {
    probe_.reset();  // before the dialog it names as its parent goes
    Build("", "");
    probe_ = std::make_unique<PageOwnerProbe>(dialog_->m_hWnd, dialog_.get());
    auto* popup = new CPopupPageNum;
    popup->SetOwnerControl(probe_.get());
    popup->SetPageCount(pages);
    popup->SetCurrentPage(page);
    EXPECT_TRUE(popup->Create(dialog_->m_hWnd, 100, 100, 500, 170, CDuiGridCtrl::kPagePopupMessage));
    ::ShowWindow(popup->m_hWnd, SW_SHOWNOACTIVATE);
    Redraw(popup);
    return popup;
  }
  static void Redraw(CPopupPageNum* popup) {
    ::InvalidateRect(popup->m_hWnd, nullptr, FALSE);
    t::PumpUntilIdle();
  }
  void TearDown() override {
    for (HWND hwnd : t::TopLevelZOrder())
      if (CDlgPopup::FromHandle(hwnd)) ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
    t::PumpUntilIdle();
  }
  static CPoint TrackPoint(CPopupPageNum* popup, int x) { return CPoint(x, popup->GetTrackRect().top); }
  void PressIn(CPopupPageNum* popup, CPoint point) {
    t::AdvanceTime(1000);
    t::MouseMove(popup->m_hWnd, point);
    t::PumpUntilIdle();
    t::MouseDown(popup->m_hWnd, point);
    t::PumpUntilIdle();
    t::MouseUp(popup->m_hWnd, point);
    t::PumpUntilIdle();
  }

  std::unique_ptr<PageOwnerProbe> probe_;
};

TEST_F(GridPages, ThePageFromX) {
  CPopupPageNum* popup = OpenWithProbe(12, 1);
  const CRect track = popup->GetTrackRect();
  ASSERT_EQ(track.left, 35);
  ASSERT_EQ(track.right, 365);  // 30 pixels a page
  struct Case {
    int x;
    int page;
  } cases[] = {
      {34, 1}, {0, 1}, {366, 12}, {399, 12}, {35, 1}, {49, 1}, {50, 2},  // 0.5 of a page rounds away from 0
      {65, 2}, {364, 12}, {200, 7},                                       // 5.5 pages: 7
  };
  for (const Case& c : cases) EXPECT_EQ(popup->PageAt(c.x), c.page) << c.x;
  EXPECT_EQ(popup->PageX(12), 365);
  popup->SetPageCount(1);
  EXPECT_EQ(popup->PageAt(200), 1) << "one page divides by nothing";
}

TEST_F(GridPages, TicksForTwoAndTwentySevenPages) {
  CPopupPageNum* popup = OpenWithProbe(2, 1);
  EXPECT_EQ(popup->TickPages(), (std::vector<int>{1, 2}));
  popup->SetPageCount(27);
  EXPECT_EQ(popup->TickPages(), (std::vector<int>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27}));
  popup->SetPageCount(1);
  EXPECT_TRUE(popup->TickPages().empty());
  // The knob stands on page 1 at the track's left end.
  popup->SetPageCount(2);
  Redraw(popup);
  EXPECT_EQ(popup->GetKnobRect().CenterPoint().x, popup->GetTrackRect().left);
}

TEST_F(GridPages, TheWheelAtEitherEndSendsNothing) {
  struct Case {
    int page;
    int delta;
    std::vector<int> sent;
  } cases[] = {
      {1, 120, {}},     // up on the first page
      {3, -120, {}},    // down on the last page
      {1, -120, {2}},   // down moves on
      {3, 120, {2}},    // up moves back
  };
  for (const Case& c : cases) {
    CPopupPageNum* popup = OpenWithProbe(3, c.page);
    t::Wheel(popup->m_hWnd, CPoint(200, 35), c.delta);
    t::PumpUntilIdle();
    EXPECT_EQ(probe_->pages, c.sent) << c.page << " " << c.delta;
    ::SendMessageW(popup->m_hWnd, WM_CLOSE, 0, 0);
    t::PumpUntilIdle();
  }
}

TEST_F(GridPages, EachChoiceShowsThatPageInTheGrid) {
  CPopupPageNum* popup = OpenFromGrid();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetPageCount(), 3);
  EXPECT_EQ(popup->GetCurrentPage(), 1);
  // Over the pager: right edge at the next-page box's left, bottom at its bottom.
  RECT window{};
  ::GetWindowRect(popup->m_hWnd, &window);
  POINT nextCorner{grid_->GetNextPageRect().left, grid_->GetNextPageRect().bottom};
  ::ClientToScreen(dialog_->m_hWnd, &nextCorner);
  EXPECT_EQ(window.right, nextCorner.x);
  EXPECT_EQ(window.bottom, nextCorner.y);
  EXPECT_EQ(window.right - window.left, CDuiGridCtrl::kPagePopupWidth);

  PressIn(popup, TrackPoint(popup, popup->PageX(3)));
  RepaintAll(*dialog_);
  EXPECT_EQ(grid_->GetCurrentPage(), 3);
  EXPECT_EQ(grid_->GetVisibleRows().first, 20);
  PressIn(popup, TrackPoint(popup, 0));
  EXPECT_EQ(grid_->GetCurrentPage(), 1);
  t::Wheel(popup->m_hWnd, TrackPoint(popup, 200), -120);
  t::PumpUntilIdle();
  EXPECT_EQ(grid_->GetCurrentPage(), 2);
  EXPECT_TRUE(::IsWindow(popup->m_hWnd)) << "the popup stays open after a change";
  // A second press on the page-number box opens no second popup.
  const HWND first = grid_->GetPagePopupWindow();
  Click(grid_->GetPageNumberRect().CenterPoint());
  t::PumpUntilIdle();
  // (The press may also have deactivated the popup, which then closes.)
  if (::IsWindow(first)) {
    EXPECT_EQ(grid_->GetPagePopupWindow(), first);
  }
}

TEST_F(GridPages, DraggingTheKnobFollowsAndLeavingTheWindowEndsIt) {
  CPopupPageNum* popup = OpenFromGrid();
  ASSERT_NE(popup, nullptr);
  const CPoint knob = popup->GetKnobRect().CenterPoint();
  t::MouseMove(popup->m_hWnd, knob);
  t::PumpUntilIdle();
  t::MouseDown(popup->m_hWnd, knob);
  t::PumpUntilIdle();
  ASSERT_TRUE(popup->IsDragging());
  t::MouseMove(popup->m_hWnd, TrackPoint(popup, popup->PageX(2)));
  t::PumpUntilIdle();
  EXPECT_EQ(grid_->GetCurrentPage(), 2);
  ::SendMessageW(popup->m_hWnd, WM_MOUSELEAVE, 0, 0);
  t::PumpUntilIdle();
  EXPECT_FALSE(popup->IsDragging());
  t::MouseMove(popup->m_hWnd, TrackPoint(popup, popup->PageX(3)));
  t::PumpUntilIdle();
  EXPECT_EQ(grid_->GetCurrentPage(), 2) << "no drag, no change";
  t::MouseUp(popup->m_hWnd, TrackPoint(popup, popup->PageX(3)));
  t::PumpUntilIdle();
}

TEST_F(GridPages, TheGridClosesItsPopupWhenItGoesFirstAndForgetsOneThatClosed) {
  CPopupPageNum* popup = OpenFromGrid();
  ASSERT_NE(popup, nullptr);
  HWND hwnd = popup->m_hWnd;
  ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
  t::PumpUntilIdle();
  EXPECT_EQ(grid_->GetPagePopupWindow(), nullptr);
  popup = OpenFromGrid();
  ASSERT_NE(popup, nullptr);
  hwnd = popup->m_hWnd;
  // The dialog (and the grid in it) goes while the popup is open.
  dialog_.reset();
  grid_ = nullptr;
  t::PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd));
}

}  // namespace
