// The list's pixels read back from a real dialog: the ground, row fills in
// their priority (hover, current, own colour), check-box frames by state,
// strip and file images, the separator line, the switch to two lines, a
// scrolled band, and a picture of the whole list in the build folder.
#include "dui/advanced/list_ctrl.h"

#include "dui/controls/dui_scroll.h"
#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

constexpr int kLeft = 10;
constexpr int kTop = 10;
constexpr int kRowHeight = 40;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRowHover = RGB(0, 200, 0);
constexpr COLORREF kRowCurrent = RGB(200, 0, 200);
constexpr COLORREF kOwnBack = RGB(255, 255, 0);
constexpr COLORREF kSeparator = RGB(0, 0, 255);
// Check-box frames 0..5 and image strip frames 0..3.
const std::vector<COLORREF> kCheckFrames = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0),
                                            RGB(40, 0, 0), RGB(50, 0, 0), RGB(60, 0, 0)};
const std::vector<COLORREF> kStripFrames = {RGB(0, 0, 10), RGB(0, 0, 20), RGB(0, 0, 30), RGB(0, 0, 40)};
constexpr COLORREF kDot = RGB(120, 60, 0);

class ListDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "check.png", 10, 10, kCheckFrames);
    WriteStrip(env_.Folder(), "strip.png", 16, 12, kStripFrames);
    WriteStrip(env_.Folder(), "dot.png", 10, 8, {kDot});
  }
  void Open(const std::string& attributes, const std::string& rows) {
    dialog_ = MakeBodyDialog("<listctrl name='list' pos='10,10,310,210' row-height='40' bk-transparent='100'"
                             " valign='middle' img-check='check.png' image='strip.png' img-count='4'"
                             " crrowhover='FF00C800' crrowcurrent='FFC800C8' crsep='FF0000FF' " +
                             attributes + ">" + rows + "</listctrl>");
    hwnd_ = dialog_->m_hWnd;
    list_ = ControlAs<CDuiListCtrl>(*dialog_, u"list");
    ASSERT_NE(list_, nullptr);
  }
  // Window y of a pixel `dy` below the top of row `row`.
  int RowY(int row, int dy) const { return kTop + row * kRowHeight + dy - list_->GetScrollOffset(); }
  void Click(CPoint point) {
    t::AdvanceTime(1000);
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
    t::Click(hwnd_, point);
    t::PumpUntilIdle();
  }
  // The box of the pixels of row `row` that are neither white nor `fill`
  // within the title's columns.
  CRect TextInk(const t::PixelImage& shot, int row) {
    CRect box;
    bool found = false;
    for (int y = RowY(row, 0); y < RowY(row, kRowHeight); ++y)
      for (int x = kLeft + 1; x < kLeft + 200; ++x) {
        if (shot.ColorAt(x, y) == kWhite || shot.ColorAt(x, y) == kRowHover || shot.ColorAt(x, y) == kSeparator)
          continue;
        if (!found) box = CRect(x, y, x + 1, y + 1);
        box.UnionRect(&box, CRect(x, y, x + 1, y + 1));
        found = true;
      }
    return box;
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
  CDuiListCtrl* list_ = nullptr;
};

const char kRows[] =
    "<row title='zero' check='0'/>"
    "<row title='one' check='1' right-img='dot.png'/>"
    "<row title='two' image='1' time='09:30'/>"
    "<row title='three' link1='more' link2='less'/>"
    "<row title='four' crback='FFFF00'/>"
    "<row title='five'/><row title='six'/><row title='seven' crback='FFFF00'/>";

TEST_F(ListDraw, FillsChecksImagesAndSeparators) {
  Open("down-row='1'", kRows);
  t::PixelImage shot = Capture(hwnd_);
  // Before the mouse comes, row 0 is the hover row.
  EXPECT_EQ(shot.ColorAt(kLeft + 250, RowY(0, 30)), kRowHover);
  EXPECT_EQ(shot.ColorAt(kLeft + 250, RowY(2, 30)), kWhite);
  EXPECT_EQ(shot.ColorAt(kLeft + 250, RowY(4, 30)), kOwnBack);
  // Check boxes centred in the row ("valign" middle): frame 1 for the clear
  // box of the hover row, 2 for the ticked one of another row.
  const int checkTop = (kRowHeight - 10) / 2 + 1;
  EXPECT_EQ(shot.ColorAt(kLeft + 5, RowY(0, checkTop + 5)), kCheckFrames[1]);
  EXPECT_EQ(shot.ColorAt(kLeft + 5, RowY(1, checkTop + 5)), kCheckFrames[2]);
  EXPECT_EQ(list_->GetRow(1)->checkRect, CRect(0, 40 + checkTop, 10, 40 + checkTop + 10));
  // Strip frame 1 after no check box; the file picture at the right edge.
  EXPECT_EQ(shot.ColorAt(kLeft + 8, RowY(2, (kRowHeight - 12) / 2 + 1 + 6)), kStripFrames[1]);
  EXPECT_EQ(shot.ColorAt(kLeft + 292 - 10 - 1 + 5, RowY(1, (kRowHeight - 8) / 2 + 1 + 4)), kDot);
  // The separator under row 2 (the top line of row 3, which has no fill).
  EXPECT_EQ(shot.ColorAt(kLeft + 100, RowY(3, 0)), kSeparator);
  EXPECT_EQ(shot.ColorAt(kLeft + 291, RowY(3, 0)), kWhite);  // it stops 2 short of the row's end

  // The mouse on row 1: its box shows the hovered ticked frame, row 0 loses
  // the hover fill.
  t::MouseMove(hwnd_, CPoint(kLeft + 150, RowY(1, 20)));
  t::PumpUntilIdle();
  shot = Capture(hwnd_);
  EXPECT_EQ(shot.ColorAt(kLeft + 5, RowY(1, checkTop + 5)), kCheckFrames[4]);
  EXPECT_EQ(shot.ColorAt(kLeft + 5, RowY(0, checkTop + 5)), kCheckFrames[0]);
  EXPECT_EQ(shot.ColorAt(kLeft + 250, RowY(0, 30)), kWhite);
  EXPECT_EQ(shot.ColorAt(kLeft + 250, RowY(1, 30)), kRowHover);

  // A press makes row 4 current: the current fill replaces its own colour.
  Click(CPoint(kLeft + 250, RowY(4, 20)));
  shot = Capture(hwnd_);
  EXPECT_EQ(shot.ColorAt(kLeft + 250, RowY(4, 30)), kRowCurrent);
  EXPECT_EQ(shot.ColorAt(kLeft + 250, RowY(1, 30)), kWhite);

  // Scrolled to the end: row 7 (own colour) is the last one shown.
  list_->GetVScrollBar()->SetScrollCurrentPos(320);
  RepaintAll(*dialog_);
  EXPECT_EQ(list_->GetScrollOffset(), 120);
  EXPECT_EQ(list_->GetFirstVisibleRow(), 3);
  shot = Capture(hwnd_);
  EXPECT_EQ(shot.ColorAt(kLeft + 250, RowY(7, 30)), kOwnBack);
  EXPECT_EQ(RowY(7, kRowHeight), kTop + 200);
}

TEST_F(ListDraw, OneRowWithContentMakesEveryRowTwoLines) {
  Open("", "<row title='zero'/><row title='Title'/><row title='two'/>");
  ASSERT_TRUE(list_->IsSingleLine());
  const CRect single = TextInk(Capture(hwnd_), 1);
  ASSERT_FALSE(single.IsRectEmpty());
  // One line: the title is centred on the whole row.
  EXPECT_GT(single.bottom, RowY(1, kRowHeight / 2));
  EXPECT_LT(single.top, RowY(1, kRowHeight / 2));

  list_->InsertRow(-1, u"c", u"with content", u"second line", u"", -1, 0, u"", -1, u"", u"", u"", u"", u"", -1, 0);
  RepaintAll(*dialog_);
  const t::PixelImage shot = Capture(hwnd_);
  // Two lines everywhere: row 1's title now sits in the upper half.
  const CRect twoLines = TextInk(shot, 1);
  ASSERT_FALSE(twoLines.IsRectEmpty());
  EXPECT_LE(twoLines.bottom, RowY(1, kRowHeight / 2));
  // The new row shows its content in the lower half.
  EXPECT_GT(TextInk(shot, 3).bottom, RowY(3, kRowHeight / 2 + 3));
}

TEST_F(ListDraw, RowsThatDoNotFitTheBandAreNotDrawn) {
  // A list shorter than a row still draws the rows it shows and nothing
  // outside itself.
  dialog_ = MakeBodyDialog("<listctrl name='list' pos='10,10,310,30' row-height='40' bk-transparent='100'"
                           " crrowhover='FF00C800'><row title='a'/><row title='b'/></listctrl>");
  hwnd_ = dialog_->m_hWnd;
  const t::PixelImage shot = Capture(hwnd_);
  EXPECT_EQ(shot.ColorAt(200, 20), kRowHover);
  EXPECT_EQ(shot.ColorAt(200, 35), kDialogBack);
}

TEST_F(ListDraw, PictureOfAList) {
  WriteStrip(env_.Folder(), "avatar.png", 24, 24, {RGB(240, 120, 40)});
  dialog_ = MakeBodyDialog(
      "<listctrl name='list' pos='10,10,390,290' row-height='54' img-check='check.png' image='strip.png'"
      " img-count='4' crsep='FFB0B0B0' crrowhover='FFE8F0FF' down-row='1'>"
      "<row title='台積電 法說會' content='第三季營收創新高' time='09:30' check='1' image='avatar.png'"
      " link1='詳細' linkaction1='dlg:dlg_news' link2='關閉' linkaction2='close-window:dlg_news'/>"
      "<row title='Market open' content='TAIEX 17,520.33 +0.84%' time='09:00' check='0' image='2'/>"
      "<row title='A headline far too long to be shown whole in this list row, so it is cut' content='cut'"
      " time='08:45' right-img='dot.png' crtext='FF0060C0'/>"
      "<row title='Watch list' content='3 alerts' time='08:30' crback='FFFFF4D0' link2='more'/>"
      "<row title='Settlement' content='T+2' time='08:00' check='0'/></listctrl>",
      400, 300);
  hwnd_ = dialog_->m_hWnd;
  list_ = ControlAs<CDuiListCtrl>(*dialog_, u"list");
  ASSERT_NE(list_, nullptr);
  Click(CPoint(200, 10 + 54 + 27));
  t::MouseMove(hwnd_, CPoint(200, 10 + 3 * 54 + 20));
  t::PumpUntilIdle();
  const t::PixelImage shot = Capture(hwnd_);
  // The default current-row fill is set but transparent: the current row's
  // ground is that of a plain row.
  ASSERT_EQ(list_->GetCurrentRow(), 1);
  EXPECT_EQ(shot.ColorAt(250, 10 + 54 + 3), shot.ColorAt(250, 10 + 4 * 54 + 3));
  EXPECT_TRUE(list_->GetRow(2)->titleCut);
  EXPECT_FALSE(list_->IsSingleLine());
  ASSERT_TRUE(t::WritePng(shot, PngPath("list_control.png")));
}

}  // namespace
