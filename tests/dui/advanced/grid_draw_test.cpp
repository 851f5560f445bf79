// The grid's frame read back in pixels: the fixture grid written as a PNG
// (two header bands, a sort mark, check boxes, images, a two-line cell, a
// link, a fixed column scrolled past, the pager on page 3 of 25 rows), row
// fills by priority, the header-less grid, the sunken edge and the tooltip
// of a cut title.
#include <gtest/gtest.h>

#include <functional>

#include "dui/controls/dui_scroll.h"
#include "platform/user/sys_colors.h"
#include "tests/dui/advanced/grid_support.h"

using namespace gridtest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kCheckClear = RGB(10, 0, 0), kCheckTicked = RGB(12, 0, 0);
constexpr COLORREF kSortUp = RGB(0, 150, 0);
constexpr COLORREF kRowImage = RGB(0, 0, 180);

class GridDraw : public GridFixture {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "check.png", 12, 12,
               {kCheckClear, RGB(11, 0, 0), kCheckTicked, RGB(13, 0, 0), RGB(14, 0, 0), RGB(15, 0, 0)});
    std::vector<COLORREF> sort(8, RGB(150, 0, 150));
    sort[4] = kSortUp;
    WriteStrip(env_.Folder(), "sort.png", 10, 10, sort);
    WritePicture(env_.Folder(), "row.png", 10, 10, [](int, int) { return kRowImage; });
    WriteStrip(env_.Folder(), "colsep.png", 2, 10, {RGB(120, 120, 120)});
  }
  COLORREF At(int x, int y) { return Capture(dialog_->m_hWnd).ColorAt(x, y); }
};

TEST_F(GridDraw, TheFixtureGridOnPageThreeWithAFixedColumnScrolledPast) {
  std::string rows;
  for (int i = 0; i < 25; ++i) {
    const std::string n = std::to_string(i);
    rows += "<row id=\"" + n + "\" check=\"" + (i % 2 ? "1" : "0") + "\" image=\"row.png\">" +
            "<item title=\"" + n + "\"/><item title=\"Stock " + n + "\" content=\"second line\"/>" +
            "<item link=\"more\" linkaction=\"dlg:dlg_news\"/><item title=\"" + std::to_string(i * 3 / 2) + (i % 2 ? ".5" : ".0") +
            "\"/><item title=\"a long title that does not fit\"/></row>";
  }
  Build("header-height=\"40\" row-height=\"36\" bk-transparent=\"100\" img-check=\"check.png\" header-check=\"0\" "
        "img-header-sort=\"sort.png\" img-colsep=\"colsep.png\" crsep=\"FFC0C0C0\" header-row-sep=\"1\" "
        "fixed-column-count=\"1\" page-row-size=\"10\" grid-edge=\"1\"",
        "<column title=\"No\" width=\"80\"/>"
        "<column title=\"Name\" width=\"120\" hdgroup=\"Quote\"/>"
        "<column title=\"Link\" width=\"80\" hdgroup=\"Quote\"/>"
        "<column title=\"Price\" width=\"90\" align=\"right\"/>"
        "<column title=\"Note\" width=\"150\"/>" +
            rows,
        "10,10,410,370");
  grid_->SortByColumn(3, 1);
  Click(grid_->GetNextPageRect().CenterPoint());
  Click(grid_->GetNextPageRect().CenterPoint());
  ASSERT_EQ(grid_->GetCurrentPage(), 3);
  CDuiScrollHorizontal* bar = grid_->GetHScrollBar();
  ASSERT_TRUE(bar->GetVisible()) << "520 pixels of columns in a 400-pixel grid";
  bar->SetScrollCurrentPos(bar->GetScrollMaxRange() / 3);
  RepaintAll(*dialog_);
  ASSERT_TRUE(t::WriteWindowPng(dialog_->m_hWnd, PngPath("grid_fixture.png")));

  EXPECT_GT(grid_->GetScrollX(), 0);
  EXPECT_EQ(grid_->GetVisibleRows().first, 20);
  EXPECT_EQ(grid_->GetVisibleRows().last, 24);
  const CRect rc = grid_->GetRect();
  // The fixed first column stays at the left: row 20's check box (clear,
  // 3 from the top of a tall row) and its picture are where they would be
  // unscrolled.
  const int rowTop = rc.top + 40;
  EXPECT_EQ(At(rc.left + 6, rowTop + 3 + 6), kCheckClear);
  EXPECT_EQ(At(rc.left + 12 + 3 + 5, rowTop + 3 + 5), kRowImage);
  EXPECT_EQ(At(rc.left + 6, rowTop + 36 + 3 + 6), kCheckTicked);
  // The pager: on the last page the next triangle is grey, the previous
  // one black, the number box blue with green digits.
  const CRect next = grid_->GetNextPageRect(), prev = grid_->GetPrevPageRect(), number = grid_->GetPageNumberRect();
  EXPECT_EQ(At(next.CenterPoint().x, next.top + 5), RGB(128, 128, 128));
  EXPECT_EQ(At(prev.CenterPoint().x, prev.bottom - 5), RGB(0, 0, 0));
  EXPECT_NE(BoundsOf(Capture(dialog_->m_hWnd), RGB(0, 0, 255), number), CRect());
  // Pressing the grey triangle does nothing.
  Click(next.CenterPoint());
  EXPECT_EQ(grid_->GetCurrentPage(), 3);
  // The sunken edge: the system's shadow colour along the top-left.
  EXPECT_EQ(At(rc.left + 1, rc.top), GetSysColor(COLOR_3DSHADOW));
}

TEST_F(GridDraw, RowFillsByPriorityAndAnInvisibleDefaultHover) {
  struct Case {
    const char* what;
    std::string attributes;
    COLORREF hoverFill;
  } cases[] = {
      {"the default hover colour has alpha 0: the row keeps its ground", "", kWhite},
      {"an opaque hover colour", "crrowhover=\"FF00A000\"", RGB(0, 0xA0, 0)},
  };
  for (const Case& c : cases) {
    Build("header-height=\"0\" row-height=\"30\" bk-transparent=\"100\" down-row=\"1\" crrowcurrent=\"FF0000A0\" " +
              c.attributes,
          Columns(2, 100) + Rows(1, 2) + Rows(1, 2, "crback=\"FFA00000\"") + Rows(2, 2));
    Click(CellPoint(3, 1));  // row 3 becomes current
    Move(CellPoint(2, 1));   // row 2 is under the mouse
    RepaintAll(*dialog_);
    const CRect rc = grid_->GetRect();
    EXPECT_EQ(At(rc.left + 150, rc.top + 2 * 30 + 3), c.hoverFill) << c.what;
    EXPECT_EQ(At(rc.left + 150, rc.top + 3 * 30 + 3), RGB(0, 0, 0xA0)) << c.what << ": the current row";
    EXPECT_EQ(At(rc.left + 150, rc.top + 1 * 30 + 3), RGB(0xA0, 0, 0)) << c.what << ": the row's own colour";
    EXPECT_EQ(At(rc.left + 150, rc.top + 3), kWhite) << c.what;
  }
}

TEST_F(GridDraw, WithoutAHeaderTheRowsStartAtTheTopAndThereIsNoHeaderCheck) {
  Build("header-height=\"0\" row-height=\"30\" bk-transparent=\"100\" img-check=\"check.png\" header-check=\"1\"",
        Columns(2, 100) + Rows(3, 2, "check=\"1\""));
  EXPECT_TRUE(grid_->GetHeaderCheckRect().IsRectEmpty());
  const CRect rc = grid_->GetRect();
  // Row 0's check box, 3 from the top of the row (30 is not below 2 x 12),
  // in its hover look: before the mouse first moves, row 0 is the hover row.
  EXPECT_EQ(At(rc.left + 6, rc.top + 3 + 6), RGB(14, 0, 0));
  EXPECT_EQ(At(rc.left + 6, rc.top + 30 + 3 + 6), kCheckTicked);
  EXPECT_EQ(grid_->GetRowInfo(0)->checkRect, CRect(0, 3, 12, 15));
}

TEST_F(GridDraw, TwoLineCellsSplitTheRowAndOneLineCellsCentre) {
  Build("header-height=\"0\" row-height=\"40\" bk-transparent=\"100\" crtext=\"FF000000\" valign=\"middle\"",
        "<column width=\"150\"/><column width=\"150\"/>"
        "<row><item title=\"Two\" content=\"Lines\"/><item title=\"One\"/></row>");
  const t::PixelImage image = Capture(dialog_->m_hWnd);
  const CRect rc = grid_->GetRect();
  const CRect upper(rc.left, rc.top, rc.left + 150, rc.top + 20), lower(rc.left, rc.top + 20, rc.left + 150, rc.top + 40);
  EXPECT_GT(InkCount(image, kWhite, upper), 0);
  EXPECT_GT(InkCount(image, kWhite, lower), 0);
  // The one-line cell's ink straddles the row's middle.
  const CRect one(rc.left + 150, rc.top, rc.left + 300, rc.top + 40);
  int top = 40, bottom = 0;
  for (int y = one.top; y < one.bottom; ++y)
    for (int x = one.left; x < one.right; ++x)
      if (image.ColorAt(x, y) != kWhite) {
        top = std::min(top, y - rc.top);
        bottom = std::max(bottom, y - rc.top);
      }
  EXPECT_LT(top, 20);
  EXPECT_GT(bottom, 20);
}

TEST_F(GridDraw, ACutTitleShowsAsTheDialogsTooltip) {
  Build("header-height=\"30\" row-height=\"30\"",
        Columns(2, 60) + "<row><item title=\"a title far too long for sixty pixels\"/><item title=\"ok\"/></row>");
  Move(CellPoint(0, 0));
  EXPECT_EQ(dialog_->GetTooltipText(), CString(u"a title far too long for sixty pixels"));
  const CRect rc = grid_->GetRect();
  EXPECT_EQ(dialog_->GetTooltipRect(), CRect(rc.left, rc.top + 30, rc.left + 60, rc.top + 60));
  Move(CellPoint(0, 1));
  EXPECT_TRUE(dialog_->GetTooltipText().IsEmpty()) << "a cell that fits takes the tip down";
}

TEST_F(GridDraw, CutFlagsFollowNewTextsColumnWidthsAndFonts) {
  // Widths of texts are measured once and kept: a new text, a new column
  // width or a new font must each still decide the cut flags afresh.
  Build("header-height=\"30\" row-height=\"30\"", Columns(2, 60) + "<row><item title=\"ok\"/><item title=\"x\"/></row>");
  struct Step {
    const char* what;
    std::function<void()> change;
    bool titleCut;
    bool contentCut;
  } steps[] = {
      {"a short title", [] {}, false, false},
      {"a long title assigned to the cell",
       [&] { grid_->GetSubItem(0, 0)->title = u"a title far too long for sixty pixels"; }, true, false},
      {"the column widened to hold it", [&] { grid_->SetColumnWidth(0, 380); }, false, false},
      {"the column narrowed again", [&] { grid_->SetColumnWidth(0, 60); }, true, false},
      {"a short title set", [&] { grid_->SetSubItem(0, 0, u"ok"); }, false, false},
      {"a long second line", [&] { grid_->SetSubItem(0, 0, u"ok", u"a second line far too long for sixty"); },
       false, true},
      {"the second line emptied", [&] { grid_->GetSubItem(0, 0)->SetContent(CString()); }, false, false},
      {"a font too large for the short title", [&] { grid_->SetFont(grid_->GetFontFace(), 60, 0); }, true, false},
  };
  for (const Step& s : steps) {
    s.change();
    grid_->UpdateControl(TRUE);
    RepaintAll(*dialog_);
    EXPECT_EQ(grid_->GetSubItem(0, 0)->titleCut, s.titleCut) << s.what;
    EXPECT_EQ(grid_->GetSubItem(0, 0)->contentCut, s.contentCut) << s.what;
    EXPECT_FALSE(grid_->GetSubItem(0, 1)->titleCut) << s.what;
  }
}

TEST_F(GridDraw, HostedControlsFollowTheirCellsAndHideOutOfView) {
  std::string rows;
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    rows += "<row><item title=\"" + n + "\"/><item><text name=\"t" + n + "\" title=\"x\"/></item></row>";
  }
  Build("header-height=\"30\" row-height=\"30\"", Columns(2, 100) + rows);
  CControlBase* first = grid_->GetControlByName(u"t0");
  CControlBase* late = grid_->GetControlByName(u"t15");
  ASSERT_TRUE(first && late);
  const CRect rc = grid_->GetRect();
  EXPECT_TRUE(first->GetVisible());
  EXPECT_EQ(first->GetRect(), CRect(rc.left + 100, rc.top + 30 + 1, rc.left + 200, rc.top + 30 + 29));
  EXPECT_FALSE(late->GetVisible()) << "row 15 is below the view";
  CDuiScrollVertical* bar = grid_->GetVScrollBar();
  bar->SetScrollCurrentPos(bar->GetScrollMaxRange());
  RepaintAll(*dialog_);
  EXPECT_FALSE(first->GetVisible()) << "scrolled out";
  EXPECT_TRUE(late->GetVisible());
  bar->SetScrollCurrentPos(0);
  RepaintAll(*dialog_);
  EXPECT_TRUE(first->GetVisible()) << "and back";
  EXPECT_FALSE(late->GetVisible());
}

}  // namespace
