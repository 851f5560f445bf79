// The grid's model from XML and code: header-group keys, column widths,
// cells padded by the setters, items past the last column, the image
// forms, the pager's boxes and the per-page bar range, and bad input.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

#include "dui/controls/dui_scroll.h"
#include "dui/core/control_position.h"
#include "dui/core/draw_helpers.h"
#include "tests/dui/advanced/grid_support.h"

using namespace gridtest;

namespace {

class GridModel : public GridFixture {
 protected:
  // "three" resolves to the bare text "3", not to a picture, so that an image given through the
  // skin can also be a frame number. cell.png is written only by the test that shows it.
  GridModel() : GridFixture("<res type=\"img\" name=\"three\" file=\"3\"/>"
                            "<res type=\"img\" name=\"cellpic\" file=\"cell.png\"/>"
                            "<res type=\"font\" name=\"big\" font=\"Arial\" size=\"20\"/>") {}
};

// The list names groups from the inside out, and each group's key is its path from the outermost
// one. For "P,Q" the outer group is Q, so the keys are "Q,P" for P and then "Q". The path keeps
// groups of the same name under different parents apart.
TEST_F(GridModel, HeaderGroupKeysArePathsFromTheOutermostGroup) {
  struct Case {
    const char16_t* groups;
    std::vector<CString> keys;
  } cases[] = {
      {u"P,Q", {u"Q,P", u"Q"}},
      {u"P,,Q", {u"Q,P", u"Q"}},          // a run of commas is one
      {u"P, ,Q", {u"P"}},                 // a blank piece ends the list
      {u" P , Q ", {u"Q,P", u"Q"}},       // pieces are trimmed
      {u"A,B,C", {u"C,B,A", u"C,B", u"C"}},
      {u",P", {u"P"}},
      {u"", {}},
  };
  Build("", "");
  for (const Case& c : cases) {
    // Index -1 appends, so the columns pile up on one grid and the newest is always the last, the
    // one read back below.
    grid_->InsertColumn(-1, u"t", 50, 0, kGridAlignUnset, kGridAlignUnset, c.groups);
    EXPECT_EQ(grid_->GetColumnInfo(grid_->GetColumnCount() - 1)->groupKeys, c.keys) << dlgtest::Narrow(c.groups);
  }
}

// The grid is 400 wide. An untitled -1 column beside one of 100 gets 400 - 100 = 300; beside one
// of 400 or 450 nothing is left and it falls back to 100, which makes the total 500 or 550. A
// width of 0 is a real width, not a request to measure.
TEST_F(GridModel, ColumnWidths) {
  Build("font-title=\"big\"", "");
  // Measured with the grid's own title font, so the expected width does not depend on how the text
  // comes out on the machine running the test.
  const int measured = MeasureTextBoundsNoWrap(*grid_->GetTitleFont(), u"Price").cx;
  ASSERT_GT(measured, 20);
  struct Case {
    const char* what;
    std::vector<std::pair<const char16_t*, int>> columns;  // title, width
    int last;  // effective width of the last column
    int total;
  } cases[] = {
      {"a titled -1 column gets its measured title + 25", {{u"Price", -1}}, measured + 25, measured + 25},
      {"an untitled -1 column takes the rest", {{u"A", 100}, {u"", -1}}, 300, 400},
      {"nothing left: 100", {{u"A", 450}, {u"", -1}}, 100, 550},
      {"exactly nothing left: 100", {{u"A", 400}, {u"", -1}}, 100, 500},
      {"an untitled 0 column stays 0", {{u"A", 100}, {u"", 0}}, 0, 100},
  };
  for (const Case& c : cases) {
    Build("font-title=\"big\"", "");
    for (const auto& [title, width] : c.columns) grid_->InsertColumn(-1, title, width);
    EXPECT_EQ(grid_->GetColumnEffectiveWidth(grid_->GetColumnCount() - 1), c.last) << c.what;
    EXPECT_EQ(grid_->GetTotalColumnWidth(), c.total) << c.what;
    // The bar appears only when the columns exceed 400. The case that fills the grid exactly, 100
    // + 300, must not show it.
    EXPECT_EQ(grid_->GetHScrollBar()->GetVisible(), c.total > 400) << c.what;
  }
  // A font name the table does not have keeps the title font.
  const Gdiplus::REAL size = grid_->GetTitleFont()->GetSize();
  EXPECT_EQ(grid_->SetAttribute(u"font-title", u"nosuchfont", FALSE), E_FAIL);
  EXPECT_EQ(grid_->GetTitleFont()->GetSize(), size);
}

// Widths from a skin or a module near the ends of int: every column
// starts where the one before it ends and no edge leaves the coordinate
// bound (no sum wraps round to the other end).
TEST_F(GridModel, HugeColumnWidthsStayWithinTheCoordinateBound) {
  struct Case {
    const char* what;
    std::vector<int> widths;
    // The right edge of the last column. Plain addition would give -2 for two of INT_MAX and -1
    // for INT_MIN followed by INT_MAX; with every edge held to the bound, both totals are the
    // positive bound.
    int total;
  } cases[] = {
      {"two of INT_MAX", {INT_MAX, INT_MAX}, kDuiMaxCoordinate},
      {"INT_MAX, then a -1 column", {INT_MAX, -1}, kDuiMaxCoordinate},
      {"INT_MIN, then a -1 column", {INT_MIN, -1}, 0},
      {"INT_MIN, then INT_MAX", {INT_MIN, INT_MAX}, kDuiMaxCoordinate},
      {"INT_MAX, then INT_MIN", {INT_MAX, INT_MIN}, -kDuiMaxCoordinate},
  };
  for (const Case& c : cases) {
    Build("", "");
    for (int width : c.widths) grid_->InsertColumn(-1, u"", width);
    // Carries the right edge of one column to the next, which must start exactly there, even where
    // the edge was cut at the bound or runs backwards after a negative width.
    int x = 0;
    for (int i = 0; i < grid_->GetColumnCount(); ++i) {
      const CRect& rect = grid_->GetColumnInfo(i)->rect;
      EXPECT_EQ(rect.left, x) << c.what << ", column " << i;
      EXPECT_LE(std::abs(rect.right), kDuiMaxCoordinate) << c.what << ", column " << i;
      x = rect.right;
    }
    EXPECT_EQ(grid_->GetTotalColumnWidth(), c.total) << c.what;
    // A negative total does not show the bar either.
    EXPECT_EQ(grid_->GetHScrollBar()->GetVisible(), c.total > 400) << c.what;
  }
}

TEST_F(GridModel, SettersPadCellsAndKeepWhatTheyDoNotSet) {
  Build("", Columns(4, 50) + "<row id=\"a\"/>");
  // The row starts with no cells. Setting cell 2 creates cells 0 to 2 and no more, although there
  // are four columns; the fourth cell appears only when the link is set.
  ASSERT_TRUE(grid_->SetSubItem(0, 2, u"title", u"content", TRUE));
  const GridRow* row = grid_->GetRowInfo(0);
  ASSERT_EQ(row->cells.size(), 3u);
  for (int j = 0; j < 2; ++j) {
    const GridCell& padded = row->cells[static_cast<size_t>(j)];
    EXPECT_TRUE(padded.title.IsEmpty());
    EXPECT_EQ(padded.GetImageIndex(), -1);
    EXPECT_TRUE(padded.useTitleFont) << "padding takes the call's title-font flag";
    // Padded cells are laid out at once and not only when they get a text: cell 1 spans 50 to 100
    // under its column.
    EXPECT_EQ(grid_->GetCellRect(0, j), CRect(j * 50, 0, j * 50 + 50, 50));
  }
  ASSERT_TRUE(grid_->SetSubItemLink(0, 3, u"more", u"dlg:dlg_news"));
  EXPECT_FALSE(grid_->GetSubItem(0, 3)->useTitleFont) << "a link pads without the title font";
  // An existing cell keeps its title font; SetSubItem keeps a link.
  ASSERT_TRUE(grid_->SetSubItem(0, 2, u"again", CString(), FALSE));
  EXPECT_TRUE(grid_->GetSubItem(0, 2)->useTitleFont);
  // The empty second line passed here must not clear the link that the cell already has.
  ASSERT_TRUE(grid_->SetSubItem(0, 3, u"title", CString()));
  EXPECT_EQ(grid_->GetSubItem(0, 3)->GetLink(), CString(u"more"));
}

// The first two titles with text mark the limit between the two ways of storing: "1999.99" has 7
// units and is kept in the cell, "-1999.99" has 8 and is not. The link row has neither title nor
// second line, so both stores are tried on their own.
TEST_F(GridModel, CellTextsOfEveryLengthReadBackAsTheRowsCellsGrowAndChange) {
  // Short titles lie in the cell, longer ones in a block of their own, and
  // second lines and links in a record only some cells have: each must read
  // back whole after the row's cells are moved to a larger list (one more
  // column, one more cell) and after being written over by a text of the
  // other kind.
  struct Case {
    const char* what;
    CString title;
    CString content;
    CString link;
    CString action;
  } cases[] = {
      {"no text", u"", u"", u"", u""},
      {"the longest title kept in the cell", u"1999.99", u"", u"", u""},
      {"one unit longer", u"-1999.99", u"", u"", u""},
      {"a long title and a second line", u"台積電 2330 半導體 上市", u"成交 1,234,567 張", u"", u""},
      {"a link and its action", u"", u"", u"more", u"dlg:dlg_news"},
  };
  const int rows = static_cast<int>(std::size(cases));
  Build("", Columns(1, 60));
  for (int r = 0; r < rows; ++r) {
    const Case& c = cases[r];
    ASSERT_EQ(grid_->InsertRow(-1, u"row"), r);
    if (c.link.IsEmpty()) ASSERT_TRUE(grid_->SetSubItem(r, 0, c.title, c.content));
    else ASSERT_TRUE(grid_->SetSubItemLink(r, 0, c.link, c.action));
  }
  // The cell is fetched anew on each call because growing a row moves its cells and an old pointer
  // would dangle. The ASSERT leaves only this lambda, so the caller's loop goes on to the next
  // row.
  auto expectCell = [&](int r, const Case& c, const char* when) {
    const GridCell* cell = grid_->GetSubItem(r, 0);
    ASSERT_NE(cell, nullptr) << c.what << " " << when;
    EXPECT_EQ(cell->title.Get(), c.title) << c.what << " " << when;
    EXPECT_EQ(cell->title.GetLength(), c.title.GetLength()) << c.what << " " << when;
    EXPECT_EQ(cell->GetContent(), c.content) << c.what << " " << when;
    EXPECT_EQ(cell->GetLink(), c.link) << c.what << " " << when;
    EXPECT_EQ(cell->GetLinkAction(), c.action) << c.what << " " << when;
  };
  // The table starts with one column, so "more" is also the index of the column just added. Each
  // pass gives every row one more cell, from one to four in all.
  for (int more = 1; more <= 3; ++more) {
    grid_->InsertColumn(-1, u"more", 60);
    for (int r = 0; r < rows; ++r) ASSERT_TRUE(grid_->SetSubItem(r, more, u"x"));
  }
  for (int r = 0; r < rows; ++r) expectCell(r, cases[r], "after the cells moved");
  // Each title written over by the next one's (a long one over a short
  // one and back), then restored.
  for (int r = 0; r < rows; ++r) {
    // The remainder wraps round, so the last row borrows the first row's title. Row 1 goes from
    // short to long and back, row 2 from long to the long title of row 3, and row 3 from long to
    // empty.
    const CString& other = cases[(r + 1) % rows].title;
    grid_->GetSubItem(r, 0)->title = other;
    EXPECT_EQ(grid_->GetSubItem(r, 0)->title.Get(), other) << cases[r].what;
    grid_->GetSubItem(r, 0)->title = cases[r].title;
  }
  for (int r = 0; r < rows; ++r) expectCell(r, cases[r], "after being written over");
  // A second line taken away keeps a link, and the link's cell its action.
  grid_->GetSubItem(4, 0)->SetContent(u"line");
  // Emptying the second line must not throw away the record it shares with the link.
  grid_->GetSubItem(4, 0)->SetContent(CString());
  expectCell(4, cases[4], "after a second line came and went");
}

// The first row has three items for two columns. The third is dropped together with its hosted
// control, so "in.c" cannot be found by name, while "in.b" in the second cell exists.
TEST_F(GridModel, ItemsPastTheLastColumnStoreNothingAndHostNoControls) {
  Build("", Columns(2, 100) +
                "<row><item title=\"a\"/><item title=\"b\"><text name=\"in.b\" title=\"x\"/></item>"
                "<item title=\"c\"><text name=\"in.c\" title=\"y\"/></item></row>"
                "<row check=\"0\"><item link=\"go\" linkaction=\"dlg:x\" title=\"hidden\" font-title=\"1\"/></row>"
                "<row/>");
  const GridRow* first = grid_->GetRowInfo(0);
  ASSERT_EQ(first->cells.size(), 2u);
  EXPECT_EQ(first->cells[1].GetControls().size(), 1u);
  EXPECT_NE(grid_->GetControlByName(u"in.b"), nullptr);
  EXPECT_EQ(grid_->GetControlByName(u"in.c"), nullptr);
  // A link item shows the link; its title is not stored.
  const GridCell* link = grid_->GetSubItem(1, 0);
  EXPECT_EQ(link->GetLink(), CString(u"go"));
  EXPECT_TRUE(link->title.IsEmpty());
  // The item asked for the title font, but a link item does not take it.
  EXPECT_FALSE(link->useTitleFont);
  EXPECT_EQ(grid_->GetRowInfo(1)->check, 0);
  // A row without the "check" attribute has no box, which differs from check="0", a clear box.
  EXPECT_EQ(grid_->GetRowInfo(2)->check, -1);
}

// An image text can be a frame number of the grid's strip, a file, or a skin name standing for
// either. A frame sets only the index and takes the strip's 12 by 10 size; a file is loaded as a
// picture of its own, here 7 by 9.
TEST_F(GridModel, ImageFormsOfRowsAndCells) {
  // Both files must exist before Build, which loads them while it reads the attributes and rows.
  WriteStrip(env_.Folder(), "strip.png", 12, 10, {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)});
  WritePicture(env_.Folder(), "cell.png", 7, 9, [](int, int) { return RGB(0, 0, 200); });
  Build("image=\"strip.png\" img-count=\"4\"",
        Columns(2, 100) +
            "<row image=\"skin:three\" right-img=\"cell.png\"><item image=\"skin:cellpic\"/><item image=\"1\"/></row>"
            "<row image=\"missing.png\"><item image=\"nothing.png\"/></row>");
  const GridRow* row = grid_->GetRowInfo(0);
  // Frame numbers start at 0, so 3 is the last of the four frames.
  EXPECT_EQ(row->imageIndex, 3) << "a skin text \"3\" is strip frame 3";
  EXPECT_FALSE(row->image);
  EXPECT_EQ(row->imageWidth, 12);
  EXPECT_EQ(row->imageHeight, 10);
  ASSERT_TRUE(row->rightImage);
  EXPECT_EQ(row->rightImageWidth, 7);
  EXPECT_TRUE(row->cells[0].GetImage());
  EXPECT_EQ(row->cells[0].GetImageHeight(), 9);
  EXPECT_EQ(row->cells[1].GetImageIndex(), 1);
  EXPECT_EQ(row->cells[1].GetImageWidth(), 12);
  // Pictures that do not load leave none, size 0, and a working grid.
  const GridRow* broken = grid_->GetRowInfo(1);
  EXPECT_FALSE(broken->image);
  EXPECT_EQ(broken->imageWidth, 0);
  EXPECT_FALSE(broken->cells[0].GetImage());
  // Set from code, a picture that cannot be loaded is reported by the return value. The same kind
  // of fault in the rows' XML above still leaves a built grid.
  EXPECT_EQ(grid_->SetAttribute(u"img-check", u"missing.png", FALSE), E_FAIL);
  EXPECT_EQ(grid_->SetAttribute(u"img-check", u"4242", FALSE), E_FAIL) << "neither a PNG nor a BMP resource";
  EXPECT_EQ(grid_->SetAttribute(u"img-check", u"", FALSE), E_FAIL);
  // Painting with the missing pictures must still work and reach the second row.
  RepaintAll(*dialog_);
  EXPECT_EQ(grid_->GetVisibleRows().last, 1);
}

// The grid spans 10 to 310. The bar runs from below the header, at 40, to 250, and the last 60
// pixels hold the pager: a 15-pixel box for back, 30 for the number and 15 for next. The 25 rows
// make two full pages and one of five.
TEST_F(GridModel, PagerBoxesAndTheBarRangeOfEachPage) {
  Build("header-height=\"30\" row-height=\"30\" page-row-size=\"10\"", Columns(2, 100) + Rows(25, 2));
  ASSERT_TRUE(grid_->IsPaging());
  EXPECT_EQ(grid_->GetPageCount(), 3);
  CDuiScrollVertical* bar = grid_->GetVScrollBar();
  EXPECT_EQ(bar->GetRect(), CRect(402, 40, 410, 250)) << "the bar ends 60 pixels above the bottom";
  EXPECT_EQ(grid_->GetPrevPageRect(), CRect(402, 250, 410, 265));
  EXPECT_EQ(grid_->GetPageNumberRect(), CRect(402, 265, 410, 295));
  EXPECT_EQ(grid_->GetNextPageRect(), CRect(402, 295, 410, 310));
  struct Step {
    const char* what;
    // CPoint() means that the step presses nothing. The pager boxes are read once, when this table
    // is built, which works because they stay in place when the page turns.
    CPoint press;
    int page;
    // The range is the height of the page's whole content, not the part that exceeds the view: 10
    // x 30 = 300. The last page is 5 x 30 = 150, fits, and has range 0.
    int range;  // 10 rows of 30 exceed the 270 visible pixels; 5 do not
    int first, last;
  } steps[] = {
      {"page 1", CPoint(), 1, 300, 0, 9},
      {"next", grid_->GetNextPageRect().CenterPoint(), 2, 300, 10, 19},
      {"next again", grid_->GetNextPageRect().CenterPoint(), 3, 0, 20, 24},
      {"no page after the last", grid_->GetNextPageRect().CenterPoint(), 3, 0, 20, 24},
      {"back", grid_->GetPrevPageRect().CenterPoint(), 2, 300, 10, 19},
  };
  for (const Step& s : steps) {
    if (s.press != CPoint()) Click(s.press);
    RepaintAll(*dialog_);
    EXPECT_EQ(grid_->GetCurrentPage(), s.page) << s.what;
    EXPECT_EQ(bar->GetScrollMaxRange(), s.range) << s.what;
    EXPECT_EQ(grid_->GetVisibleRows().first, s.first) << s.what;
    EXPECT_EQ(grid_->GetVisibleRows().last, s.last) << s.what;
  }
}

// Each kind of call has its own way to refuse: lookups return null, the cell setters return false,
// and the width and sort calls return 0. InsertRow is the exception and takes an index past the
// end as an append.
TEST_F(GridModel, IndexesOutsideTheTableChangeNothing) {
  Build("", Columns(2, 100) + Rows(2, 2));
  EXPECT_EQ(grid_->GetSubItem(-1, 0), nullptr);
  EXPECT_EQ(grid_->GetSubItem(5, 0), nullptr);
  EXPECT_EQ(grid_->GetSubItem(0, 7), nullptr);
  EXPECT_EQ(grid_->GetRowInfo(2), nullptr);
  EXPECT_EQ(grid_->GetColumnInfo(-1), nullptr);
  EXPECT_FALSE(grid_->SetSubItem(2, 0, u"x"));
  EXPECT_FALSE(grid_->SetSubItem(0, 2, u"x"));
  EXPECT_FALSE(grid_->SetSubItemLink(-1, 0, u"x"));
  EXPECT_EQ(grid_->SetColumnWidth(2, 10), 0);
  EXPECT_EQ(grid_->SortByColumn(2, 1), 0);
  // Column 0 exists, so it is the order value 7 that is refused. The sort column stays at -1,
  // none.
  EXPECT_EQ(grid_->SortByColumn(0, 7), 0);
  EXPECT_EQ(grid_->GetSortColumn(), -1);
  // The refused setter calls did not pad the row with extra cells.
  EXPECT_EQ(grid_->GetRowInfo(0)->cells.size(), 2u);
  EXPECT_EQ(grid_->InsertRow(99, u"end"), 2) << "an index past the end appends";
  EXPECT_EQ(grid_->InsertRow(0, u"first"), 0);
  EXPECT_EQ(grid_->GetRowInfo(0)->id, CString(u"first"));
}

// A row height of 0 would be a divisor when a point or a scroll position is turned into a row. The
// visible range is empty instead, and the mouse and wheel calls only have to return. A page size
// of 0 turns paging off, so there are 0 pages, not one.
TEST_F(GridModel, ZeroSizesDrawNothingRatherThanDividing) {
  Build("row-height=\"0\" header-height=\"20\" page-row-size=\"0\"", Columns(2, 100) + Rows(5, 2));
  EXPECT_TRUE(grid_->GetVisibleRows().Empty());
  EXPECT_FALSE(grid_->IsPaging());
  EXPECT_EQ(grid_->GetPageCount(), 0);
  Move(CPoint(100, 100));
  Click(CPoint(100, 100));
  t::Wheel(dialog_->m_hWnd, CPoint(100, 100), -120);
  t::PumpUntilIdle();
  EXPECT_EQ(grid_->EnsureRowVisible(3), 1);
}

TEST_F(GridModel, RowsInsertedOneByOneStandWhereALayoutPutsThem) {
  // Every row at index x row height, every cell under its column: whatever
  // mix of appends, inserts, suspended inserts and column changes led here.
  auto expectLaidOut = [&](const char* what, const std::vector<CString>& ids) {
    ASSERT_EQ(grid_->GetRowCount(), static_cast<int>(ids.size())) << what;
    // The rows stop short of the scroll bar: a grid 400 wide gives rows of 390.
    const int width = grid_->GetRect().Width() - 10;  // less "scroll-width"
    const int h = grid_->GetRowHeight();
    for (int i = 0; i < grid_->GetRowCount(); ++i) {
      const GridRow* row = grid_->GetRowInfo(i);
      EXPECT_EQ(row->id, ids[static_cast<size_t>(i)]) << what << " row " << i;
      EXPECT_EQ(row->rect, CRect(0, i * h, width, i * h + h)) << what << " row " << i;
      for (int j = 0; j < static_cast<int>(row->cells.size()); ++j) {
        const CRect& column = grid_->GetColumnInfo(j)->rect;
        // The cell takes its left and right from the column of the same index and its top and
        // bottom from the row. At height 20, row 2 spans 40 to 60.
        EXPECT_EQ(grid_->GetCellRect(i, j), CRect(column.left, i * h, column.right, i * h + h))
            << what << " row " << i << " cell " << j;
      }
    }
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    // All row ids from top to bottom after the step. The steps build on one another, so each list
    // is the one before plus the step's own rows.
    std::vector<CString> ids;
  };
  Build("row-height=\"20\" scroll-width=\"10\"", Columns(2, 60));
  // The index that InsertRow returns is needed because -1 says only "append". Setting cell 1 also
  // makes the row pad cell 0, so every new row has two cells to check.
  auto insert = [&](int index, const char16_t* id) {
    const int row = grid_->InsertRow(index, id);
    grid_->SetSubItem(row, 1, id);
  };
  const std::vector<Step> steps = {
      {"appends",
       [&] {
         insert(-1, u"a");
         insert(-1, u"b");
         insert(-1, u"c");
       },
       {u"a", u"b", u"c"}},
      {"an insert at the top moves every row down", [&] { insert(0, u"top"); }, {u"top", u"a", u"b", u"c"}},
      {"an insert in the middle", [&] { insert(2, u"mid"); }, {u"top", u"a", u"mid", u"b", u"c"}},
      {"inserts while suspended, then one after it",
       [&] {
         // The layout is checked only after the whole step. The rows added while suspended must
         // therefore be in place once layout resumes and one more row is appended, including those
         // that "s1" pushed down.
         grid_->SetLayoutSuspended(TRUE);
         insert(0, u"s1");
         insert(-1, u"s2");
         grid_->SetLayoutSuspended(FALSE);
         insert(-1, u"end");
       },
       {u"s1", u"top", u"a", u"mid", u"b", u"c", u"s2", u"end"}},
      {"a column inserted before the rows' cells, then an append",
       [&] {
         // The new first column is 35 wide, so the old ones now start at 35 and 95, and the cells
         // of existing rows must follow.
         grid_->InsertColumn(0, u"new", 35);
         insert(-1, u"last");
       },
       {u"s1", u"top", u"a", u"mid", u"b", u"c", u"s2", u"end", u"last"}},
      {"a taller row and a wider column, then an insert",
       [&] {
         // Both changes affect rows that already stand. At height 24 the row inserted at index 3
         // spans 72 to 96, and column 2 now runs from 95 to 165.
         grid_->SetAttribute(u"row-height", u"24", FALSE);
         grid_->SetColumnWidth(2, 70);
         insert(3, u"after");
       },
       {u"s1", u"top", u"a", u"after", u"mid", u"b", u"c", u"s2", u"end", u"last"}},
  };
  for (const Step& step : steps) {
    step.act();
    expectLaidOut(step.what, step.ids);
  }
}

}  // namespace
