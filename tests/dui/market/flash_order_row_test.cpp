// The flash-order quote row in real dialogs: its five columns, the bottom
// line, clicks and double-clicks per cell, a disabled row, and the marks'
// font.
#include <gtest/gtest.h>

#include "dui/core/control_message.h"
#include "dui/market/flash_order_row.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

using Row = CDuiFlashOrderQuoteDetailItem;

// Fixture for one named row in a dialog: Make builds it, tests drive it through window input or by
// calling its handlers, and Heard and Shot read back the messages and the pixels.
class FlashOrderRowTest : public ::testing::Test {
 protected:
  // The dialog is destroyed and the queue drained while env_ still exists.
  ~FlashOrderRowTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  // Replaces an earlier dialog. The message log is emptied last, so whatever building the row sent
  // isn't counted by the test.
  Row* Make(const std::string& attributes, const std::string& pos = "10,10,110,30") {
    dialog_ = MakeBodyDialog("<flashorder_quotedetail_item name=\"row\" pos=\"" + pos + "\" " + attributes + "/>");
    auto* row = ControlAs<Row>(*dialog_, u"row");
    EXPECT_NE(row, nullptr);
    Messages().clear();
    return row;
  }
  t::PixelImage Shot() {
    RepaintAll(*dialog_);
    return Capture(dialog_->m_hWnd);
  }
  // The messages of the row as (message, cell).
  static std::vector<std::pair<UINT, WPARAM>> Heard() {
    std::vector<std::pair<UINT, WPARAM>> out;
    for (const Message& m : Messages())
      if (m.name == u"row") out.emplace_back(m.msg, m.wParam);
    return out;
  }
  // A cell's middle, at height y of the row.
  CPoint CellPoint(Row* row, int cell, int y = 5) {
    // The height is added to the cell's top without a limit, so a value past the cell's height
    // reaches the line below it.
    const CRect rc = row->GetCellRects()[static_cast<size_t>(cell)].rect;
    return CPoint((rc.left + rc.right) / 2, rc.top + y);
  }

  // Declares the font resource called mark, which the mark_font attribute looks up by name.
  MarketEnvironment env_{"<res type=\"font\" name=\"mark\" font=\"Arial\" size=\"9\"/>"};
  std::unique_ptr<CDlgBase> dialog_;
};

TEST_F(FlashOrderRowTest, FiveColumnsOfAFifthEachTheLastTakingTheRest) {
  using Edges = std::array<int, 6>;
  EXPECT_EQ(Row::ColumnEdges(100), (Edges{0, 20, 40, 60, 80, 100}));
  EXPECT_EQ(Row::ColumnEdges(101), (Edges{0, 20, 40, 60, 80, 101}));
  // Each edge is i * width / 5 rounded down, not i times a rounded fifth: for 7 that gives 7/5=1,
  // 14/5=2, 21/5=4 and 28/5=5, where steps of 1 would put the third edge at 3.
  EXPECT_EQ(Row::ColumnEdges(7), (Edges{0, 1, 2, 4, 5, 7}));
  Row* row = Make("", "10,10,111,30");
  ASSERT_EQ(row->GetCellRects().size(), 5u);
  EXPECT_EQ(row->GetCellRects()[0].rect, CRect(10, 10, 30, 30));
  EXPECT_EQ(row->GetCellRects()[4].rect, CRect(90, 10, 111, 30));
  // Right edges are exclusive: 30 already belongs to the second cell and 111 to none.
  EXPECT_EQ(row->HitTestCell(CPoint(29, 20)), 0);
  EXPECT_EQ(row->HitTestCell(CPoint(30, 20)), 1);
  EXPECT_EQ(row->HitTestCell(CPoint(111, 20)), -1);
}

TEST_F(FlashOrderRowTest, TheLineFillsTheBottomAndItsClicksHitTheColumn) {
  Row* row = Make("line_height=\"2\" line_color=\"FF0000\" crback=\"1A2125\" price_bkcolor=\"303030\" "
                  "bq_bkcolor=\"0000FF\"");
  // The row spans y 10 to 30, so a line of 2 covers 28 and 29 and the cells end at 27. The probes
  // at x 15, 35 and 55 fall in the first, second and third columns.
  const t::PixelImage shot = Shot();
  // Cells in the top 18 pixels, the line in the last 2.
  EXPECT_EQ(shot.ColorAt(35, 27), RGB(0, 0, 0xFF));
  EXPECT_EQ(shot.ColorAt(35, 28), RGB(0xFF, 0, 0));
  EXPECT_EQ(shot.ColorAt(55, 29), RGB(0xFF, 0, 0));
  EXPECT_EQ(shot.ColorAt(55, 20), RGB(0x30, 0x30, 0x30));
  EXPECT_EQ(shot.ColorAt(15, 20), RGB(0x1A, 0x21, 0x25));
  // Height 19 is y 29, inside the line, yet the click still reports the column above it.
  ClickAt(dialog_->m_hWnd, CellPoint(row, Row::Price, 19));
  EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, WPARAM>>{{CTRL_MSG_BUTTON_UP, Row::Price}}));
}

TEST_F(FlashOrderRowTest, AClickIsAPressAndReleaseOnOneCell) {
  Row* row = Make("");
  const HWND hwnd = dialog_->m_hWnd;
  t::MouseMove(hwnd, CellPoint(row, Row::Bq));
  t::MouseDown(hwnd, CellPoint(row, Row::Bq));
  t::MouseMove(hwnd, CellPoint(row, Row::Price));
  t::MouseUp(hwnd, CellPoint(row, Row::Price));
  t::PumpUntilIdle();
  EXPECT_TRUE(Heard().empty());
  EXPECT_EQ(row->GetPressedState(), 0);
  // Lets the double-click time run out, so the next press doesn't pair with the one before.
  t::AdvanceTimeAndPump(1000);
  ClickAt(hwnd, CellPoint(row, Row::Price));
  EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, WPARAM>>{{CTRL_MSG_BUTTON_UP, Row::Price}}));
  // A double-click: the first click's 2, then 3.
  t::AdvanceTimeAndPump(1000);
  Messages().clear();
  ClickAt(hwnd, CellPoint(row, Row::So));
  // No time passes before this click, so its press arrives as a double-click, and its release
  // sends no second CTRL_MSG_BUTTON_UP.
  ClickAt(hwnd, CellPoint(row, Row::So));
  EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, WPARAM>>{{CTRL_MSG_BUTTON_UP, Row::So}, {MSG_MOUSE_LDBLCLK, Row::So}}));
}

TEST_F(FlashOrderRowTest, ARightReleaseNeedsAnUnreleasedLeftPress) {
  Row* row = Make("");
  const CPoint point = CellPoint(row, Row::Sq);
  EXPECT_FALSE(row->OnControlRButtonUp(0, point));
  EXPECT_TRUE(Heard().empty());
  // The left press sets the state that the right release needs; the release reports the cell and
  // puts the state back to 0, using the press up.
  row->OnControlLButtonDown(0, point);
  EXPECT_TRUE(row->OnControlRButtonUp(0, point));
  EXPECT_EQ(Heard(), (std::vector<std::pair<UINT, WPARAM>>{{Row::kRightClickMessage, Row::Sq}}));
  EXPECT_EQ(row->GetPressedState(), 0);
}

TEST_F(FlashOrderRowTest, ADisabledRowChangesNothing) {
  Row* row = Make("");
  const CPoint point = CellPoint(row, Row::Bo);
  row->OnControlLButtonDown(0, point);
  ASSERT_EQ(row->GetPressedState(), 2);
  // Disabling in mid-press freezes the state: the refused press on Sq doesn't replace Bo, and the
  // refused release leaves the state at 2 rather than clearing it.
  row->SetDisable(TRUE);
  EXPECT_FALSE(row->OnControlLButtonDown(0, CellPoint(row, Row::Sq)));
  EXPECT_EQ(row->GetPressedCell(), Row::Bo);
  EXPECT_FALSE(row->OnControlLButtonUp(0, point));
  EXPECT_EQ(row->GetPressedState(), 2);
  EXPECT_FALSE(row->OnControlLButtonDblClk(0, point));
  EXPECT_TRUE(Heard().empty());
}

TEST_F(FlashOrderRowTest, MarksNeedAMarkFontAndAnUnknownOneIsRefused) {
  Row* row = Make("crback=\"000000\" price_bkcolor=\"000000\"", "10,10,210,50");
  row->SetCellText(Row::Price, u"");
  row->SetMarks(u"H", 0xFFFFFFFF, u"L", 0xFFFFFFFF);
  row->UpdateControl(TRUE);
  const CRect price = row->GetCellRects()[Row::Price].rect;
  // The cell's back is black and the marks are white, so pixels that aren't black count as ink;
  // without a mark font there are none.
  const auto ink = [&](const t::PixelImage& image) { return InkCount(image, RGB(0, 0, 0), price); };
  EXPECT_EQ(ink(Shot()), 0);
  EXPECT_EQ(row->SetAttribute(u"mark_font", u"mark", TRUE), 1);
  EXPECT_EQ(row->GetMarkFontFace(), u"Arial");
  row->UpdateControl(TRUE);
  const t::PixelImage marked = Shot();
  EXPECT_GT(ink(marked), 0);
  ASSERT_TRUE(t::WritePng(marked, PngPath("flash_order_row.png")));
  // Both marks sit at the cell's right edge, one at the top, one at the bottom.
  EXPECT_GT(InkCount(marked, RGB(0, 0, 0), CRect(price.right - 12, price.top, price.right, price.top + 14)), 0);
  EXPECT_GT(InkCount(marked, RGB(0, 0, 0), CRect(price.right - 12, price.bottom - 14, price.right, price.bottom)), 0);
  // The left 15 pixels of the 40-wide cell stay blank, which rules out marks drawn on the left or
  // spread across it.
  EXPECT_EQ(InkCount(marked, RGB(0, 0, 0), CRect(price.left, price.top, price.left + 15, price.bottom)), 0);
  for (const char16_t* name : {u"nosuchfont", u""}) {
    EXPECT_EQ(row->SetAttribute(u"mark_font", name, TRUE), E_FAIL) << Narrow(name);
    EXPECT_EQ(row->GetMarkFontFace(), u"Arial");
  }
  EXPECT_EQ(row->SetAttribute(u"crback", u"", TRUE), E_FAIL);
  EXPECT_EQ(row->SetAttribute(u"ellipsis", u"1", FALSE), 1);
}

TEST_F(FlashOrderRowTest, CellTextsAreDrawnInTheirColoursAndTheBackgroundShowsThrough) {
  Row* row = Make("valign=\"middle\" align=\"center\"", "10,10,210,40");
  const char16_t* texts[] = {u"12", u"345", u"102.5", u"678", u"9"};
  const DWORD colors[] = {0xFFFF0000, 0xFF00FF00, 0xFFFFFFFF, 0xFF00FFFF, 0xFFFF00FF};
  for (int k = 0; k < 5; ++k) {
    row->SetCellText(k, texts[k]);
    row->SetCellTextColor(k, colors[k]);
  }
  // The quantity and price cells are white by default; no "crback": the
  // dialog shows in the order cells.
  row->UpdateControl(TRUE);
  const t::PixelImage shot = Shot();
  // Two pixels in from the row's corner is clear of the centred text, so the dialog's own colour
  // must be there.
  EXPECT_EQ(shot.ColorAt(12, 12), kDialogBack);
  EXPECT_GT(InkCount(shot, kDialogBack, row->GetCellRects()[Row::Bo].rect), 0);
  EXPECT_EQ(row->GetCellText(Row::Price), u"102.5");
  EXPECT_EQ(row->GetCellTextColor(Row::So), 0xFFFF00FFu);
  // Cells run from 0 to 4; the getter must also answer an index past them.
  EXPECT_EQ(row->GetCellText(7), u"");
}

}  // namespace
