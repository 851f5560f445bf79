// The grid's input on a real dialog: the messages of presses, releases,
// double-clicks and right presses with and without "down-row", on check
// boxes and the header check, title clicks with "sort-click", column-edge
// dragging, the arrow keys and the wheel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dui/controls/dui_scroll.h"
#include "tests/dui/advanced/grid_support.h"

using namespace gridtest;

namespace {

// The header check box belongs to no row, so its message carries -1 in the row slot. WPARAM is
// unsigned, so the cast is needed for the expected value to compare equal.
constexpr WPARAM kNoRow = static_cast<WPARAM>(-1);

class GridInput : public GridFixture {
 protected:
  // check.png has to be on disk before a test calls Build, because img-check names it in the
  // grid's attributes. The six frames are 12 by 12 and each has its own colour.
  void SetUp() override {
    WriteStrip(env_.Folder(), "check.png", 12, 12,
               {RGB(10, 0, 0), RGB(11, 0, 0), RGB(12, 0, 0), RGB(13, 0, 0), RGB(14, 0, 0), RGB(15, 0, 0)});
  }
  // Five rows of two cells; rows 0..3 with a clear check box.
  CDuiGridCtrl* BuildRows(const std::string& attributes) {
    // Row 4 is built without a "check" attribute, so it has no box at all (state -1), unlike rows
    // 0 to 3, whose boxes are clear (state 0).
    return Build("header-height=\"30\" row-height=\"30\" img-check=\"check.png\" " + attributes,
                 Columns(2, 100) + Rows(4, 2, "check=\"0\"") + Rows(1, 2));
  }
  struct Step {
    const char* what;
    std::function<void()> act;
    // The complete list in order. An empty list states that the action sends nothing.
    std::vector<Message> sent;
  };
  // The grid is not rebuilt between steps, so the hover row, current row and ticks left by one
  // step are the start of the next. Only the message log is emptied, and comparing whole lists
  // makes an extra, missing or misordered message fail.
  void Run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      Messages().clear();
      step.act();
      EXPECT_EQ(GridMessages(), step.sent) << step.what;
    }
  }
  // For message 4 the last value is not a column but the new state of the box: M(4, 1, 1) is row 1
  // ticked, M(4, 1, 0) row 1 cleared.
  static Message M(UINT msg, WPARAM row, LPARAM column) { return Message{u"grid", msg, row, column}; }
};

TEST_F(GridInput, MessagesWithoutDownRow) {
  BuildRows("");
  const CPoint cell11 = CellPoint(1, 1), cell20 = CellPoint(2, 0), cell31 = CellPoint(3, 1);
  Run({
      {"a press on the hover row sends nothing: there is no current row",
       [&] {
         // The move comes first so that row 1 is already the hover row when the button goes down.
         Move(cell11);
         Press(cell11);
       },
       {}},
      {"the release sends 2 with the hover row and column", [&] { Release(cell11); }, {M(2, 1, 1)}},
      {"a double-click sends 3",
       [&] {
         Click(cell20);
         // A bare Press straight after a Click is taken as the second half of a double-click. Two
         // Click calls on one point are expected as two single clicks, as the "down-row" test does
         // with cell10. The release after message 3 still sends its own 2.
         Press(cell20);  // the second press is a double-click
         Release(cell20);
       },
       {M(2, 2, 0), M(3, 2, 0), M(2, 2, 0)}},
      {"right press and release",
       [&] {
         Move(cell31);
         Press(cell31, platform::MouseButton::Right);
         Release(cell31, platform::MouseButton::Right);
       },
       {M(11, 3, 1), M(12, 3, 1)}},
      {"a check box ticks on release", [&] { Click(CheckPoint(1)); }, {M(4, 1, 1)}},
      {"and clears on the next", [&] { Click(CheckPoint(1)); }, {M(4, 1, 0)}},
  });
  // Without "down-row" none of the presses, left or right, and no tick has made a row current.
  EXPECT_EQ(grid_->GetCurrentRow(), -1);
}

TEST_F(GridInput, MessagesWithDownRow) {
  BuildRows("down-row=\"1\"");
  const CPoint cell10 = CellPoint(1, 0), cell30 = CellPoint(3, 0);
  Run({
      {"the first press makes the row current and sends 1", [&] { Click(cell10); }, {M(1, 1, 0), M(2, 1, 0)}},
      {"a later press on it sends 1 again", [&] { Click(cell10); }, {M(1, 1, 0), M(2, 1, 0)}},
      {"a right press moves the current row",
       [&] {
         // Row 1 is current from the steps before. The right press sends 11 and no 1, yet the
         // current row still moves to 3, which the check after the run confirms.
         Move(cell30);
         Press(cell30, platform::MouseButton::Right);
         Release(cell30, platform::MouseButton::Right);
       },
       {M(11, 3, 0), M(12, 3, 0)}},
  });
  EXPECT_EQ(grid_->GetCurrentRow(), 3);
}

// The press is silent both when there is no current row and, as here, when the current row is the
// one under the mouse. "down-row" is off, so the current row has to be set from code.
TEST_F(GridInput, APressOnTheHoverRowThatIsAlsoCurrentSendsNoPress) {
  BuildRows("");
  grid_->SetCurrentRow(0);  // as an embedding module would; the hover row starts at 0
  const CPoint cell00 = CellPoint(0, 0);
  Run({{"no message 1, the release still sends 2",
        [&] {
          Move(cell00);
          Press(cell00);
          Release(cell00);
        },
        {M(2, 0, 0)}}});
}

// The rows start as ticked, clear, no box, clear. Ticking row 3 must clear row 0 and leave row 2
// at -1, and one message is sent although two boxes changed. The header box is not bound by
// "single-check": it ticks every row that has a box.
TEST_F(GridInput, SingleCheckAndTheHeaderCheck) {
  Build("header-height=\"30\" row-height=\"30\" img-check=\"check.png\" single-check=\"1\" header-check=\"0\"",
        Columns(2, 100) + Rows(1, 2, "check=\"1\"") + Rows(1, 2, "check=\"0\"") + Rows(1, 2) +
            Rows(1, 2, "check=\"0\""));
  // Reads the state of each row in order: -1 no box, 0 clear, 1 ticked.
  auto checks = [&] {
    std::vector<int> out;
    for (int r = 0; r < grid_->GetRowCount(); ++r) out.push_back(grid_->GetRowInfo(r)->check);
    return out;
  };
  Run({{"ticking row 3 clears the others with a box", [&] { Click(CheckPoint(3)); }, {M(4, 3, 1)}}});
  EXPECT_EQ(checks(), (std::vector<int>{0, 0, -1, 1}));
  // With "single-check" a ticked box does not toggle. The message is sent again, with state 1,
  // although nothing changed.
  Run({{"ticking it again leaves it ticked", [&] { Click(CheckPoint(3)); }, {M(4, 3, 1)}}});
  EXPECT_EQ(checks(), (std::vector<int>{0, 0, -1, 1}));
  const CRect header = grid_->GetHeaderCheckRect();
  ASSERT_FALSE(header.IsRectEmpty());
  // The header check rectangle is relative to the grid's corner while Click takes dialog
  // coordinates, so the corner is added. The pager rectangles used elsewhere are already in dialog
  // coordinates.
  const CPoint headerPoint = header.CenterPoint() + grid_->GetRect().TopLeft();
  Run({{"the header box ticks every box", [&] { Click(headerPoint); }, {M(4, kNoRow, 1)}}});
  EXPECT_EQ(checks(), (std::vector<int>{1, 1, -1, 1}));
  Run({{"and clears them", [&] { Click(headerPoint); }, {M(4, kNoRow, 0)}}});
  EXPECT_EQ(checks(), (std::vector<int>{0, 0, -1, 0}));
}

TEST_F(GridInput, ATitleClickWithSortClickSendsNoRelease) {
  BuildRows("sort-click=\"1\"");
  // The click sorts by column 1, and its release must not be reported as message 2, which stands
  // for a release on a row.
  Run({{"a title", [&] { Click(TitlePoint(1)); }, {}}});
  EXPECT_EQ(grid_->GetSortColumn(), 1);
  Run({{"a row still sends 2", [&] { Click(CellPoint(2, 1)); }, {M(2, 2, 1)}}});
}

// Column 0 starts 100 wide and its right edge is dragged by dx, so 30 gives 130 and -40 gives 60.
// A drag of -150 would give -50; it is refused as a whole and the width stays 100 rather than
// stopping at 0.
TEST_F(GridInput, ColumnEdgeDrag) {
  WriteStrip(env_.Folder(), "colsep.png", 2, 10, {RGB(50, 50, 50)});
  struct Case {
    const char* what;
    int rows;
    int dx;
    int width;  // of column 0 after the drag
  } cases[] = {
      {"wider", 3, 30, 130},
      {"narrower", 3, -40, 60},
      {"never negative", 3, -150, 100},
      {"with no rows the width comes at release", 0, 25, 125},
  };
  for (const Case& c : cases) {
    Build("header-height=\"30\" row-height=\"30\" modify-column-width=\"1\" img-colsep=\"colsep.png\"",
          Columns(3, 100) + Rows(c.rows, 3));
    // The right edge of column 0, halfway down the 30-pixel header.
    const CPoint edge(grid_->GetRect().left + 100, grid_->GetRect().top + 15);
    // Each case presses at the same point, so a second is let pass to keep this press from pairing
    // with the last one as a double-click.
    t::AdvanceTime(1000);
    Move(edge);
    if (c.rows > 0) {
      EXPECT_TRUE(grid_->IsOverColumnEdge()) << c.what;
    }
    Press(edge);
    EXPECT_EQ(grid_->GetResizeState(), 2) << c.what;
    const CPoint to(edge.x + c.dx, edge.y);
    Move(to);
    // Without rows the column does not follow the mouse: it is still 100 wide here and becomes 125
    // only at the release.
    if (c.rows == 0) {
      EXPECT_EQ(grid_->GetColumnEffectiveWidth(0), 100) << c.what << ": no rows, no following";
    }
    Release(to);
    EXPECT_EQ(grid_->GetColumnEffectiveWidth(0), c.width) << c.what;
    EXPECT_EQ(grid_->GetColumnEffectiveWidth(1), 100) << c.what << ": the next column keeps its width";
    // Column 0 starts at 0, so the left edge of column 1 equals the new width: the later columns
    // are shifted, not squeezed.
    EXPECT_EQ(grid_->GetColumnInfo(1)->rect.left, c.width) << c.what;
  }
}

TEST_F(GridInput, ArrowKeysMoveTheCurrentRowAndKeepItInView) {
  Build("header-height=\"30\" row-height=\"30\" down-row=\"1\"", Columns(2, 100) + Rows(30, 2));
  Click(CellPoint(0, 0));
  ASSERT_EQ(grid_->GetCurrentRow(), 0);
  t::KeyPress(VK_UP);
  t::PumpUntilIdle();
  EXPECT_EQ(grid_->GetCurrentRow(), 0) << "not below 0";
  // Row 12 spans 360 to 390 in the rows' own coordinates, more than the view below the header can
  // hold from the top, so the grid has to scroll for the row to be seen.
  for (int i = 0; i < 12; ++i) {
    t::KeyPress(VK_DOWN);
    t::PumpUntilIdle();
  }
  RepaintAll(*dialog_);
  EXPECT_EQ(grid_->GetCurrentRow(), 12);
  const RowRange shown = grid_->GetVisibleRows();
  EXPECT_LE(shown.first, 12);
  EXPECT_GE(shown.last, 12);
  EXPECT_GT(grid_->GetScrollY(), 0);
  // From row 12, 40 presses would lead to row 52; the current row stops at 29, the last of 30.
  for (int i = 0; i < 40; ++i) t::KeyPress(VK_DOWN);
  t::PumpUntilIdle();
  EXPECT_EQ(grid_->GetCurrentRow(), 29) << "not past the last row";
}

// On a paged grid the arrow keys go on across a page edge: the page turns
// with the current row, which is always drawn on the page shown.
TEST_F(GridInput, ArrowKeysTurnThePageWithTheCurrentRow) {
  constexpr COLORREF kCurrent = RGB(0, 0, 0xA0);
  Build("header-height=\"30\" row-height=\"30\" bk-transparent=\"100\" down-row=\"1\" crrowcurrent=\"FF0000A0\" "
        "page-row-size=\"10\"",
        Columns(2, 100) + Rows(25, 2));
  Click(CellPoint(8, 0));
  ASSERT_EQ(grid_->GetCurrentRow(), 8);
  // Each step goes on from the row the last one left. With ten rows to a page the page is row / 10
  // + 1, so 9 is on page 1 and 10 on page 2. Nine presses from row 21 would reach 30 and stop at
  // 24, the last row.
  struct Step {
    UINT key;
    int presses;
    int row, page;
  } steps[] = {
      {VK_DOWN, 1, 9, 1},  {VK_DOWN, 1, 10, 2}, {VK_DOWN, 1, 11, 2}, {VK_UP, 2, 9, 1},
      {VK_DOWN, 12, 21, 3}, {VK_DOWN, 9, 24, 3}, {VK_UP, 5, 19, 2},
  };
  for (const Step& s : steps) {
    for (int i = 0; i < s.presses; ++i) t::KeyPress(s.key);
    t::PumpUntilIdle();
    RepaintAll(*dialog_);
    const std::string what = std::to_string(s.row);
    EXPECT_EQ(grid_->GetCurrentRow(), s.row) << what;
    EXPECT_EQ(grid_->GetCurrentPage(), s.page) << what;
    const CRect rc = grid_->GetRect();
    // Asked for only after the repaint, since the place of a row on the screen depends on the page
    // and the scroll position just reached.
    const CPoint at = CellPoint(s.row, 1);
    EXPECT_GE(at.y, rc.top + 30) << what;
    EXPECT_LT(at.y, rc.bottom) << what;
    // The expectations above do not end the test, so the pixel is read only if the point lies
    // within the rows' area.
    if (at.y >= rc.top + 30 && at.y < rc.bottom) {
      EXPECT_EQ(Capture(dialog_->m_hWnd).ColorAt(at.x, at.y), kCurrent) << what;
    }
  }
}

// Rows far down a long grid: the bar position is not a pixel offset (the
// drawing maps it through the content that lies beyond the view), so each
// row must end up wholly inside the grid below the header, in its own fill.
TEST_F(GridInput, EnsureRowVisibleBringsRowsOfALongGridWhollyIntoView) {
  constexpr COLORREF kMarked = RGB(0, 0xA0, 0);
  // At 30 pixels a row the content is 60000 pixels high. With 1200 rows to a page the second page
  // holds rows 1200 to 1999, still far taller than the view.
  constexpr int kRows = 2000, kPageRows = 1200;
  const std::vector<int> marked = {9, 500, 1000, 1500, 1999};
  std::string rows;
  for (int i = 0; i < kRows; ++i) {
    const bool mark = std::find(marked.begin(), marked.end(), i) != marked.end();
    rows += Rows(1, 1, mark ? "crback=\"FF00A000\"" : "");
  }
  struct Case {
    const char* what;
    bool paged;
    int startPos;  // bar position before; -1 the end of the bar
    int row;
  };
  const Case cases[] = {
      {"the last row, from the top", false, 0, 1999},
      {"a middle row, from the top", false, 0, 1000},
      {"a row that starts at the view's bottom edge", false, 0, 9},
      {"a middle row, from the end", false, -1, 500},
      {"a row far down the second page", true, 0, 1999},
      {"a row up the second page, from its end", true, -1, 1500},
  };
  // Set to differ from the first case, so that case builds the grid. Later cases reuse it until
  // "paged" changes, which is why cases of one kind stand together in the table.
  bool builtPaged = true;
  for (const Case& c : cases) {
    if (c.paged != builtPaged || !grid_) {
      Build(std::string("header-height=\"30\" row-height=\"30\" bk-transparent=\"100\"") +
                (c.paged ? " page-row-size=\"" + std::to_string(kPageRows) + "\"" : ""),
            Columns(2, 100) + rows);
      builtPaged = c.paged;
      if (c.paged) {
        Click(grid_->GetNextPageRect().CenterPoint());
        ASSERT_EQ(grid_->GetCurrentPage(), 2);
      }
    }
    CDuiScrollVertical* bar = grid_->GetVScrollBar();
    bar->SetScrollCurrentPos(c.startPos < 0 ? bar->GetScrollMaxRange() : c.startPos);
    RepaintAll(*dialog_);
    EXPECT_EQ(grid_->EnsureRowVisible(c.row), 1) << c.what;
    RepaintAll(*dialog_);
    const CRect rc = grid_->GetRect();
    // Row rectangles count from the first row of the table, not of the page. Row 1999 starts at
    // 59970; less the 36000 pixels of page 1 it is 23970 down page 2.
    const int pageShift = c.paged ? kPageRows * 30 : 0;
    const CRect& rect = grid_->GetRowInfo(c.row)->rect;
    const int top = rc.top + 30 + rect.top - grid_->GetScrollY() - pageShift;
    const int bottom = top + rect.Height();
    EXPECT_GE(top, rc.top + 30) << c.what;
    EXPECT_LE(bottom, rc.bottom) << c.what;
    if (top < rc.top + 30 || bottom > rc.bottom) continue;
    const t::PixelImage shot = Capture(dialog_->m_hWnd);
    // The two columns end at 200, so x = 300 meets the row's fill with no cell text. Sampling next
    // to the top and bottom edges shows that the row is drawn at its full height.
    EXPECT_EQ(shot.ColorAt(rc.left + 300, top + 1), kMarked) << c.what;
    EXPECT_EQ(shot.ColorAt(rc.left + 300, bottom - 2), kMarked) << c.what;
  }
}

TEST_F(GridInput, TheWheelScrollsOnlyRowsTallerThanTheGrid) {
  Build("header-height=\"30\" row-height=\"30\"", Columns(2, 100) + Rows(5, 2));
  CDuiScrollVertical* bar = grid_->GetVScrollBar();
  // The second grid has the same header and row heights, so this point serves for both. The bar is
  // asked for again after the second Build.
  const CPoint inside = CellPoint(1, 0);
  t::Wheel(dialog_->m_hWnd, inside, -120);
  t::PumpUntilIdle();
  EXPECT_EQ(bar->GetScrollCurrentPos(), 0) << "five rows fit";
  Build("header-height=\"30\" row-height=\"30\"", Columns(2, 100) + Rows(40, 2));
  bar = grid_->GetVScrollBar();
  t::Wheel(dialog_->m_hWnd, inside, -240);
  t::PumpUntilIdle();
  // One wheel notch is 120 and moves the bar by one row range: two notches down give 2, and one
  // notch up leaves 1.
  EXPECT_EQ(bar->GetScrollCurrentPos(), 2 * bar->GetScrollRowRange());
  RepaintAll(*dialog_);
  EXPECT_GT(grid_->GetScrollY(), 0);
  t::Wheel(dialog_->m_hWnd, inside, 120);
  t::PumpUntilIdle();
  EXPECT_EQ(bar->GetScrollCurrentPos(), bar->GetScrollRowRange());
}

TEST_F(GridInput, ThePointerFindsItsRowInALongScrolledOrPagedGrid) {
  constexpr int kRows = 3000;
  constexpr int kPageRows = 10;  // what CellPoint assumes of a paged grid
  const std::string rows = Rows(kRows, 2);
  struct Case {
    const char* what;
    bool paged;
    int row;
  };
  const Case cases[] = {
      {"a row at the top", false, 2},
      {"a row far down", false, 1777},
      {"the last row", false, kRows - 1},
      {"a row of the second page", true, 1500},
      {"the last row of the last page", true, kRows - 1},
  };
  for (const Case& c : cases) {
    Build(std::string("header-height=\"30\" row-height=\"30\"") +
              (c.paged ? " page-row-size=\"" + std::to_string(kPageRows) + "\"" : ""),
          Columns(2, 100) + rows);
    // The test never turns a page itself. For row 1500 of the paged grid, which is on page 151,
    // this call has to turn the page as well as scroll.
    grid_->EnsureRowVisible(c.row);
    RepaintAll(*dialog_);
    const CPoint point = CellPoint(c.row, 1);
    Move(point);
    EXPECT_EQ(grid_->GetHoverRow(), c.row) << c.what;
    Messages().clear();
    t::AdvanceTime(1000);
    Press(point);
    Release(point);
    // No time is let pass before this press, so it makes a double-click with the one before. Only
    // message 3 is looked for, and it must name both the row and column 1.
    Press(point);  // a double-click
    Release(point);
    const std::vector<Message> sent = GridMessages();
    EXPECT_NE(std::find(sent.begin(), sent.end(), M(3, static_cast<WPARAM>(c.row), 1)), sent.end()) << c.what;
  }
  // Below the last row there is none, however the pointer got there.
  Build("header-height=\"30\" row-height=\"30\"", Columns(2, 100) + Rows(5, 2));
  // One row height below the middle of the last row, so still inside the grid. Hovering row 4
  // first shows that the hover row is reset to -1 and not merely left unset.
  const CPoint below(CellPoint(4, 1).x, CellPoint(4, 1).y + 30);
  Move(CellPoint(4, 1));
  Move(below);
  EXPECT_EQ(grid_->GetHoverRow(), -1);
  Messages().clear();
  t::AdvanceTime(1000);
  Press(below);
  Release(below);
  Press(below);
  Release(below);
  EXPECT_TRUE(GridMessages().empty());
}

}  // namespace
