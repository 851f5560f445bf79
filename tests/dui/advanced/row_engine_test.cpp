// The row engine shared by the grid, the list and the tree: check-box
// frames, the image offset, the colour priorities, the visible range with
// paging, EnsureVisible, the wheel rule, hit tests, the cut-text tooltip on a
// real dialog, the blended ground read back in pixels, and the link-action
// filter with its log line.
#include <gtest/gtest.h>

#include <string>

#include "dui/advanced/row_engine.h"
#include "dui/controls/dui_panel.h"
#include "dui/controls/dui_scroll.h"
#include "dui/core/dui_log.h"
#include "tests/dui/advanced/advanced_support.h"

using namespace advtest;

namespace {

TEST(RowEngine, CheckFramesAndImageOffsets) {
  // An unchecked box uses frame 0, or 1 under the mouse; a checked one uses 2, or 4 under the
  // mouse. A check value of 2 with hover gets the unchecked hover frame. A value of -1 gives -1
  // even with hover, which DrawStripFrame draws as nothing.
  struct Frame {
    int check;
    bool hover;
    int frame;
  } frames[] = {{1, false, 2}, {1, true, 4}, {0, false, 0}, {0, true, 1}, {2, true, 1}, {-1, true, -1}};
  for (const Frame& f : frames) EXPECT_EQ(RowCheckFrame(f.check, f.hover), f.frame) << f.check << " " << f.hover;

  // The rule turns on whether the row is at least twice as tall as the picture. If it is, top and
  // bottom use a fixed 3. Otherwise, or with middle alignment, the offset is half the difference
  // plus one: (50 - 16) / 2 + 1 = 18, (30 - 16) / 2 + 1 = 8 and (20 - 30) / 2 + 1 = -4.
  struct Offset {
    int band, image;
    UINT valign;
    int y;
  } offsets[] = {
      {50, 16, 0, 3},                  // tall row, top: 3 from the top
      {50, 16, kDuiVAlignMiddle, 18},  // middle: centred plus one
      {30, 16, 0, 8},                  // less than twice the picture: centred plus one
      {32, 16, kDuiVAlignBottom, 3},   // exactly twice: the fixed 3
      {20, 30, 0, -4},                 // a picture taller than the row pokes out above
  };
  for (const Offset& o : offsets) EXPECT_EQ(RowImageOffset(o.band, o.image, o.valign), o.y) << o.band << "/" << o.image;
}

TEST(RowEngine, VisibleRangeWithPagingAndZeroGuards) {
  // A pageLast of -1 means no paging. The first row is scroll / rowHeight counted from the page's
  // first row, and the offset is the remainder: 30 / 20 gives row 1 and 10 pixels. The last is
  // (scroll + view) / rowHeight from the same start, capped by the page end and the row count. For
  // page 2 scrolled by 50 that is 10 + 150 / 20 = 17. A row that begins exactly at the bottom edge
  // is still counted, as row 5 in "top".
  struct Case {
    const char* what;
    int scroll, view, rowHeight, count, pageFirst, pageLast;
    int first, last, offset;
  } cases[] = {
      {"top", 0, 100, 20, 50, 0, -1, 0, 5, 0},
      {"half a row scrolled", 30, 100, 20, 50, 0, -1, 1, 6, 10},
      {"the end of the rows caps the range", 900, 200, 20, 50, 0, -1, 45, 49, 0},
      {"page 3 of 25 rows of 10", 0, 300, 20, 25, 20, 29, 20, 24, 0},
      {"page 2 scrolled", 50, 100, 20, 25, 10, 19, 12, 17, 10},
      {"page end caps before the rows do", 0, 400, 20, 25, 10, 19, 10, 19, 0},
      {"no rows", 0, 100, 20, 0, 0, -1, 0, -1, 0},
      {"row height 0 draws nothing", 0, 100, 0, 10, 0, -1, 0, -1, 0},
  };
  for (const Case& c : cases) {
    const RowRange range = VisibleRowRange(c.scroll, c.view, c.rowHeight, c.count, c.pageFirst, c.pageLast);
    EXPECT_EQ(range.first, c.first) << c.what;
    EXPECT_EQ(range.last, c.last) << c.what;
    EXPECT_EQ(range.offset, c.offset) << c.what;
  }
  // An empty range is 0 to -1, so a loop from first to last does not run. A row height of 0 has to
  // end there, as it cannot be divided by.
  EXPECT_TRUE(VisibleRowRange(0, 100, 0, 10).Empty());
  // Both ends are inclusive: rows 0 to 2 count as 3.
  EXPECT_EQ(VisibleRowRange(0, 100, 20, 3).Count(), 3);
}

TEST(RowEngine, EnsureVisibleMovesOnlyForRowsOutsideTheRange) {
  // Rows 10 to 14 are in view. The result is a scroll position in pixels, or -1 for "leave the bar
  // alone".
  const RowRange range{10, 14, 0};
  // A row above goes to the top: 3 x 20 = 60. For a row below, the view holds 100 / 20 = 5 rows
  // and the position is (20 - 5 + 2) x 20 = 340, which leaves one more row visible under row 20.
  // With a view of 400 the same sum is (15 - 20 + 2) x 20 = -60, raised to 0.
  struct Case {
    int row, view, rowHeight, position;
  } cases[] = {
      {12, 100, 20, -1},             // inside: nothing
      {3, 100, 20, 60},              // above: to the top
      {20, 100, 20, (20 - 5 + 2) * 20},  // below: near the bottom
      {15, 400, 20, 0},              // below, but a tall view: not below 0
      {3, 100, 0, -1},               // no row height: nothing
  };
  for (const Case& c : cases) EXPECT_EQ(RowEnsureVisiblePos(c.row, range, c.view, c.rowHeight), c.position) << c.row;
}

TEST(RowEngine, WholeRowsInViewLeaveOutCutRows) {
  // Stricter than VisibleRowRange: the first row is rounded up and the last must end inside the
  // view. Scrolled by 10, row 0 is cut at the top, so the range starts at 1; (10 + 100) / 20 = 5
  // whole steps make row 4 the last.
  struct Case {
    const char* what;
    int scroll, view, rowHeight, first, last;
  } cases[] = {
      {"a view of whole rows", 0, 100, 20, 0, 4},
      {"a row starting at the bottom edge is out", 0, 110, 20, 0, 4},
      {"a row cut at the top is out", 10, 100, 20, 1, 4},
      {"scrolled by whole rows", 40, 100, 20, 2, 6},
  };
  for (const Case& c : cases) {
    const RowRange range = RowsWhollyInView(c.scroll, c.view, c.rowHeight);
    EXPECT_EQ(range.first, c.first) << c.what;
    EXPECT_EQ(range.last, c.last) << c.what;
  }
  EXPECT_TRUE(RowsWhollyInView(0, 100, 0).Empty());
  EXPECT_TRUE(RowsWhollyInView(0, 10, 20).Empty()) << "a view lower than a row holds none whole";
}

TEST(RowEngine, ColourPriorities) {
  // The colours differ only in their last digit, so the value returned tells which argument was
  // picked.
  constexpr Gdiplus::ARGB kHover = 0xFF000001, kCurrent = 0xFF000002, kOwn = 0xFF000003;
  // Hover wins over current, and current over the row's own colour. Only the value 0 counts as
  // unset: 0x00808080 has no alpha and would not be seen, yet it is still chosen.
  struct Back {
    bool hover, current;
    Gdiplus::ARGB hoverColor, currentColor, own, result;
  } backs[] = {
      {true, true, kHover, kCurrent, kOwn, kHover},
      {true, true, 0, kCurrent, kOwn, kCurrent},    // an unset hover colour falls through
      {false, true, kHover, kCurrent, kOwn, kCurrent},
      {false, false, kHover, kCurrent, kOwn, kOwn},
      {false, false, kHover, kCurrent, 0, 0},       // nothing to fill
      {true, false, 0x00808080, kCurrent, kOwn, 0x00808080},  // set, though invisible
  };
  for (const Back& b : backs)
    EXPECT_EQ(PickRowBackColor(b.hover, b.current, b.hoverColor, b.currentColor, b.own), b.result);

  constexpr Gdiplus::ARGB kBase = 0xFF000010, kCrHover = 0xFF000011, kPush = 0xFF000012, kCell = 0xFF000013,
                          kRow = 0xFF000014;
  // Hover comes first if its colour is set, then the pushed colour for the current row, then the
  // cell's, the row's and at last the base colour. The base is the only one without a fallback
  // behind it.
  struct Text {
    bool hover, current;
    Gdiplus::ARGB crhover, cell, row, result;
  } texts[] = {
      {true, false, kCrHover, kCell, kRow, kCrHover},
      {true, true, 0, kCell, kRow, kPush},
      {false, true, kCrHover, kCell, kRow, kPush},
      {false, false, kCrHover, kCell, kRow, kCell},
      {false, false, kCrHover, 0, kRow, kRow},
      {false, false, kCrHover, 0, 0, kBase},
  };
  for (const Text& t : texts)
    EXPECT_EQ(PickRowTextColor(t.hover, t.current, kBase, t.crhover, kPush, t.cell, t.row), t.result);
}

TEST(RowEngine, HitTestsSkipEmptyRectanglesAndTakeTheFirst) {
  // The rectangle is relative to the origin given second: (105, 55) less (100, 50) is (5, 5),
  // which is inside. In the next check the difference is 10, the right edge, which no longer
  // belongs to the rectangle.
  EXPECT_TRUE(RowRectHit(CRect(0, 0, 10, 10), POINT{100, 50}, POINT{105, 55}));
  EXPECT_FALSE(RowRectHit(CRect(0, 0, 10, 10), POINT{100, 50}, POINT{110, 55}));  // right edge is outside
  EXPECT_FALSE(RowRectHit(CRect(), POINT{0, 0}, POINT{0, 0}));
  // The first rectangle is empty and is passed over. The other two overlap, so (10, 10) lies in
  // both and the lower index wins, while x = 70 lies only in the wider one.
  const CRect rects[] = {CRect(), CRect(0, 0, 50, 20), CRect(0, 0, 100, 20)};
  auto at = [&](int i) { return rects[i]; };
  EXPECT_EQ(RowHitTestFirst(3, at, POINT{10, 10}), 1);
  EXPECT_EQ(RowHitTestFirst(3, at, POINT{70, 10}), 2);
  EXPECT_EQ(RowHitTestFirst(3, at, POINT{170, 10}), -1);
}

TEST(RowEngine, LinkFilterLetsOnlyWindowCommandsAndWebOrMailLinksThrough) {
  struct Case {
    const char16_t* action;
    bool allowed;
  } cases[] = {
      {u"dlg:dlg_news", true},
      {u"win:dlg_news -nop", true},
      {u"close-window:dlg_news", true},
      {u"show-window:dlg_main", true},
      {u"link:https://example.invalid/a", true},
      {u"link:HTTP://example.invalid", true},
      {u"link:mailto:someone@example.invalid", true},
      {u"run:calc.exe", false},
      {u"run:admin@{platpath}tool.exe", false},
      {u"open", false},
      {u"link:C:\\Windows\\notepad.exe", false},
      {u"link:file:///etc/passwd", false},
      {u"link:https://", false},
      {u"DLG:dlg_news", false},  // the runner would not run it either
      {u" dlg:dlg_news", false},
      {u"menu:xml\\menu", false},
      {u"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRowLinkActionAllowed(c.action), c.allowed) << dlgtest::Narrow(c.action);
}

class RowEngineDialog : public ::testing::Test {
 protected:
  // ASSERT macros cannot be used in a constructor, so the tests check panel_ themselves before
  // they use it. env_ is declared first and is therefore ready when the dialog is made.
  RowEngineDialog() {
    dialog_ = MakeBodyDialog("<div name=\"rows\" pos=\"10,20,210,220\"/>", 400, 300);
    panel_ = ControlAs<CDuiPanel>(*dialog_, u"rows");
  }
  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  CDuiPanel* panel_ = nullptr;
};

TEST_F(RowEngineDialog, TipRemembersItsCellAndScrollOffset) {
  ASSERT_TRUE(panel_);
  CRowTip tip;
  // The three numbers after the panel, the cell and the scroll offset, are what the tip remembers.
  // The text and rectangle are used only when one of those changes.
  tip.Show(*panel_, 2, 1, 0, u"a long cut title", CRect(10, 60, 110, 80));
  EXPECT_EQ(dialog_->GetTooltipText(), CString(u"a long cut title"));
  EXPECT_EQ(dialog_->GetTooltipRect(), CRect(10, 60, 110, 80));
  // The same cell at the same offset: the tip is left as it is.
  tip.Show(*panel_, 2, 1, 0, u"other text", CRect(0, 0, 5, 5));
  EXPECT_EQ(dialog_->GetTooltipText(), CString(u"a long cut title"));
  // Scrolled under a still mouse: the tip follows.
  tip.Show(*panel_, 2, 1, 40, u"a long cut title", CRect(10, 20, 110, 40));
  EXPECT_EQ(dialog_->GetTooltipRect(), CRect(10, 20, 110, 40));
  // A cell that is not cut takes the tip down but is remembered.
  tip.Show(*panel_, 3, 1, 40, CString(), CRect(10, 40, 110, 60));
  EXPECT_TRUE(dialog_->GetTooltipText().IsEmpty());
  EXPECT_TRUE(tip.IsFor(3, 1, 40));
  tip.Clear(*panel_);
  // -1, -1, 0 is the state of a tip that belongs to no cell.
  EXPECT_TRUE(tip.IsFor(-1, -1, 0));
}

TEST_F(RowEngineDialog, WheelMovesTheBarOnlyWhenTheRowsAreTaller) {
  ASSERT_TRUE(panel_);
  // The bar is made directly on the dialog's window with the panel as its parent, so its position
  // can be set and read without a grid or list around it.
  CDuiScrollVertical bar(dialog_->m_hWnd, panel_, 99, CRect(0, 0, 8, 200));
  bar.SetScrollMaxRange(1000);
  // The result says whether the bar moved. Content as tall as the view already counts as fitting.
  EXPECT_FALSE(ScrollRowsIfTaller(&bar, 200, 200, 1));  // fits: ignored
  EXPECT_EQ(bar.GetScrollCurrentPos(), 0);
  EXPECT_TRUE(ScrollRowsIfTaller(&bar, 1000, 200, 2));
  EXPECT_EQ(bar.GetScrollCurrentPos(), 2 * bar.GetScrollRowRange());
  // Five steps back from a position of two steps stops at 0. It still returns true, because the
  // bar did move.
  EXPECT_TRUE(ScrollRowsIfTaller(&bar, 1000, 200, -5));  // back, clamped at 0
  EXPECT_EQ(bar.GetScrollCurrentPos(), 0);
  EXPECT_FALSE(ScrollRowsIfTaller(&bar, 1000, 200, -1));  // already at the start
  // Having no bar is allowed and counts as "not moved".
  EXPECT_FALSE(ScrollRowsIfTaller(nullptr, 1000, 200, 1));

  // The scroll offset follows the bar and puts a bar past short content back.
  bar.SetScrollCurrentPos(500);
  // The offset is the position scaled to the hidden part of the content: 500 x (1200 - 200) / 1000
  // = 500.
  EXPECT_EQ(RowScrollOffset(&bar, 1200, 200), 500);
  // This call also changes the bar: content shorter than the view sets the position back to 0, as
  // the next check shows.
  EXPECT_EQ(RowScrollOffset(&bar, 100, 200), 0);
  EXPECT_EQ(bar.GetScrollCurrentPos(), 0);
  bar.SetScrollMaxRange(0);
  // With a range of 0 there is nothing to scale by, so the offset is 0 whatever the content
  // height.
  EXPECT_EQ(RowScrollOffset(&bar, 1200, 200), 0);
}

// The bar position for an offset, read back through the drawing's rule:
// exactly the offset where a position gives it, never short of it, and
// within the bar.
TEST_F(RowEngineDialog, BarPositionForAnOffsetGivesThatOffsetBack) {
  ASSERT_TRUE(panel_);
  CDuiScrollVertical bar(dialog_->m_hWnd, panel_, 99, CRect(0, 0, 8, 200));
  // Reading back gives position x (content - view) / range in whole numbers, so the position has
  // to be rounded up. For offset 333, 333 x 1000 / 703 is 473.7: position 474 reads back as 333,
  // but 473 would give 332. In the first row the offset 59760 is more than the 59730 hidden
  // pixels, so the bar stops at its end and reads back 59730.
  struct Case {
    const char* what;
    int range, content, view, offset, readBack;
  } cases[] = {
      {"a long table: content beyond the view is less than the range", 60000, 60030, 300, 59760, 59730},
      {"a middle row of it", 60000, 60030, 300, 29760, 29760},
      {"an odd ratio rounds up, not short", 1000, 1003, 300, 333, 333},
      {"the top", 60000, 60030, 300, 0, 0},
      {"content that fits", 60000, 200, 300, 50, 0},
  };
  for (const Case& c : cases) {
    // Both conversions read the range from the bar, so it must be set before the position is
    // computed.
    bar.SetScrollMaxRange(c.range);
    const int position = ScrollPosForOffset(bar, c.offset, c.content, c.view);
    EXPECT_GE(position, 0) << c.what;
    EXPECT_LE(position, c.range) << c.what;
    bar.SetScrollCurrentPos(position);
    EXPECT_EQ(RowScrollOffset(&bar, c.content, c.view), c.readBack) << c.what;
  }
  bar.SetScrollMaxRange(0);
  EXPECT_EQ(ScrollPosForOffset(bar, 100, 1200, 200), 0) << "no range";
}

TEST(RowEngine, GroundIsWhiteWithThePictureUnderTheControlBlendedOn) {
  HDC screen = ::GetDC(nullptr);
  HDC target = ::CreateCompatibleDC(screen);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP targetBitmap = ::CreateCompatibleBitmap(screen, 40, 40);
  HBITMAP memoryBitmap = ::CreateCompatibleBitmap(screen, 20, 20);
  ::ReleaseDC(nullptr, screen);
  // The old bitmaps are kept to be selected again at the end, since a bitmap should not be deleted
  // while it is selected into a device context.
  HGDIOBJ oldTarget = ::SelectObject(target, targetBitmap);
  HGDIOBJ oldMemory = ::SelectObject(memory, memoryBitmap);
  HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
  const RECT all{0, 0, 40, 40};
  ::FillRect(target, &all, black);
  ::DeleteObject(black);
  // The percentage is how much of the white ground stays. For 30, 30 x 255 / 100 = 76 and the
  // black picture is blended at alpha 255 - 76 = 179, which leaves a grey of 76. At 0 the picture
  // covers all, and at 100 it does not show.
  struct Case {
    int percent;
    int grey;  // white blended with black at alpha 255 - percent x 255 / 100
  } cases[] = {{30, 255 - (255 - 30 * 255 / 100)}, {0, 0}, {100, 255}};
  // The same memory bitmap serves all three rounds. White at 100 percent right after black at 0
  // percent proves that the ground is filled afresh on each call.
  for (const Case& c : cases) {
    BlendRowBackground(memory, target, CRect(0, 0, 20, 20), POINT{10, 10}, c.percent);
    const COLORREF pixel = ::GetPixel(memory, 5, 5);
    // One step of tolerance allows for rounding in the blend.
    EXPECT_NEAR(GetRValue(pixel), c.grey, 1) << c.percent;
    EXPECT_EQ(GetRValue(pixel), GetBValue(pixel)) << c.percent;
  }
  ::SelectObject(target, oldTarget);
  ::SelectObject(memory, oldMemory);
  ::DeleteObject(targetBitmap);
  ::DeleteObject(memoryBitmap);
  ::DeleteDC(target);
  ::DeleteDC(memory);
}

TEST_F(RowEngineDialog, StripFramesAndRowImageForms) {
  // Six frames whose red value is the frame's index plus one, so a pixel read back names its
  // frame.
  WriteStrip(env_.Folder(), "check.png", 10, 8,
             {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0), RGB(5, 0, 0), RGB(6, 0, 0)});
  std::unique_ptr<Gdiplus::Image> strip;
  ASSERT_EQ(LoadRowStripImage(u"check.png", FALSE, strip), S_OK);
  ASSERT_TRUE(strip);
  // The calls share one strip, to show which failures keep the old picture and which drop it. A
  // value that never leads to a load attempt keeps it; one that is tried and fails clears it.
  EXPECT_EQ(LoadRowStripImage(CString(), FALSE, strip), E_FAIL);
  EXPECT_TRUE(strip) << "an empty value changes nothing";
  EXPECT_EQ(LoadRowStripImage(u"skin:unknown", FALSE, strip), E_FAIL);
  EXPECT_TRUE(strip) << "nor does a skin name the table does not know";
  EXPECT_EQ(LoadRowStripImage(u"missing.png", FALSE, strip), E_FAIL);
  EXPECT_FALSE(strip) << "a value that loads nothing leaves no picture";
  EXPECT_EQ(LoadRowStripImage(u"77", FALSE, strip), E_FAIL) << "no such resource, PNG or BMP";
  // Loaded again, because the failed attempts above have emptied the pointer that the drawing
  // below needs.
  ASSERT_EQ(LoadRowStripImage(u"check.png", FALSE, strip), S_OK);

  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 40, 10);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
  const RECT all{0, 0, 40, 10};
  ::FillRect(dc, &all, white);
  ::DeleteObject(white);
  {
    // The Graphics object lives in its own block so that it has finished with the device context
    // before GetPixel reads from it.
    Gdiplus::Graphics graphics(dc);
    DrawStripFrame(graphics, strip.get(), 4, 10, 8, 0, 0);
    // Frames count from 0, so 6 is the first index past a strip of six.
    DrawStripFrame(graphics, strip.get(), 6, 10, 8, 20, 0);  // beyond the strip: nothing
    // -1 is what RowCheckFrame returns for a row without a check box, so it can be passed on
    // without a test.
    DrawStripFrame(graphics, strip.get(), -1, 10, 8, 30, 0);
  }
  EXPECT_EQ(::GetPixel(dc, 5, 4), RGB(5, 0, 0));
  EXPECT_EQ(::GetPixel(dc, 25, 4), RGB(255, 255, 255));
  EXPECT_EQ(::GetPixel(dc, 35, 4), RGB(255, 255, 255));
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);

  // A plain number becomes an index with no file, and a file name leaves the index at -1. An empty
  // value and an unknown skin name give neither, so a caller has to expect both fields unset.
  struct Form {
    const char16_t* value;
    const char16_t* file;
    int index;
  } forms[] = {{u"row.png", u"row.png", -1}, {u"3", u"", 3}, {u"", u"", -1}, {u"skin:nothing", u"", -1}};
  for (const Form& f : forms) {
    const RowImageRef ref = ParseRowImageRef(f.value);
    EXPECT_EQ(ref.file, CString(f.file)) << dlgtest::Narrow(f.value);
    EXPECT_EQ(ref.index, f.index) << dlgtest::Narrow(f.value);
  }
}

TEST_F(RowEngineDialog, ARefusedLinkIsLoggedAndNotQueued) {
  ASSERT_TRUE(panel_);
  // The folder is made before the log is pointed at a file inside it.
  env_.Folder().MakeFolder("Log");
  DuiLogFile& log = DuiLogFile::Instance();
  log.SetFile(CString(env_.Folder().WindowsPath()) + u"Log\\dui.log");
  // The log object is shared by the whole process, so the test sets both the file and the level
  // itself.
  log.SetLevel(0);
  EXPECT_FALSE(QueueRowLinkAction(*panel_, 3, 1, u"run:calc.exe"));
  // Empty and refused actions both return false; only the log tells them apart.
  EXPECT_FALSE(QueueRowLinkAction(*panel_, 3, 1, CString()));
  // Closed before reading, so that what was logged is in the file.
  log.Close();
  const std::string text = env_.Folder().Read("Log/dui.log");
  EXPECT_NE(text.find("rows: the link action \"run:calc.exe\" of row 3, link 1 is not run"), std::string::npos)
      << text;
  // Searches on from inside the first refusal, past the start of its phrase, so a match could only
  // be a second line written for the empty action.
  EXPECT_EQ(text.find("of row 3, link 1 is not run", text.find("not run") + 1), std::string::npos)
      << "an empty action is not a refusal";
}

}  // namespace
