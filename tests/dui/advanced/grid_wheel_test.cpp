// The wheel over a long grid, read back in pixels: after each wheel step the
// window shows the rows a full repaint at that place shows (each row its
// own fill, texts, check box and separator, the hover and current rows
// theirs), also after rows changed between steps and at both ends; and a
// handler that deletes or hides the grid when the wheel reaches the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dui/controls/dui_scroll.h"
#include "tests/dui/advanced/grid_support.h"

using namespace gridtest;

namespace {

constexpr int kRows = 60;
constexpr int kHeader = 30;
constexpr int kRowHeight = 30;
constexpr COLORREF kHoverFill = RGB(0x10, 0x20, 0x30);
constexpr COLORREF kCurrentFill = RGB(0x30, 0x20, 0x10);

// Each row's own fill, told apart from every other row's.
COLORREF RowFill(int row) { return RGB(40 + row, 200 - row, (row * 37) % 256); }

std::string Hex(COLORREF color) {
  char text[16];
  std::snprintf(text, sizeof text, "FF%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
  return text;
}

class GridWheel : public GridFixture {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "check.png", 12, 12,
               {RGB(10, 0, 0), RGB(11, 0, 0), RGB(12, 0, 0), RGB(13, 0, 0), RGB(14, 0, 0), RGB(15, 0, 0)});
  }

  // kRows rows of two cells, each row with its own fill; every third row
  // with a check box; grey separators; opaque hover and current fills.
  void BuildLongGrid() {
    std::string rows;
    for (int i = 0; i < kRows; ++i) {
      rows += "<row id=\"" + std::to_string(i) + "\" crback=\"" + Hex(RowFill(i)) + "\"" +
              (i % 3 == 0 ? " check=\"0\"" : "") + ">";
      for (int j = 0; j < 2; ++j) rows += "<item title=\"r" + std::to_string(i) + "c" + std::to_string(j) + "\"/>";
      rows += "</row>";
    }
    Build("header-height=\"" + std::to_string(kHeader) + "\" row-height=\"" + std::to_string(kRowHeight) +
              "\" img-check=\"check.png\" crsep=\"FF808080\" crtext=\"FFFFFFFF\" crrowhover=\"" + Hex(kHoverFill) +
              "\" crrowcurrent=\"" + Hex(kCurrentFill) + "\"",
          Columns(2, 180) + rows);
  }

  void Wheel(int delta) {
    t::Wheel(dialog_->m_hWnd, WheelPoint(), delta);
    t::PumpUntilIdle();
  }
  // Over the grid, right of its cells: no cell's text, only the rows' fills.
  CPoint WheelPoint() const { return CPoint(grid_->GetRect().left + 370, grid_->GetRect().top + 150); }

  // The grid's rectangle of the window, as shown now.
  std::vector<std::uint32_t> GridPixels() const {
    const t::PixelImage shot = Capture(dialog_->m_hWnd);
    const CRect rc = grid_->GetRect();
    std::vector<std::uint32_t> out;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) out.push_back(shot.At(x, y));
    return out;
  }
  static int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
  }

  // What the window shows after the step: each row wholly in view shows
  // its own fill (or the hover or current fill) right of its cells, and the
  // grid looks as it does when every row is drawn afresh. `what` names the
  // step.
  void ExpectTheRowsOfAFullRepaint(const char* what) {
    const std::vector<std::uint32_t> stepped = GridPixels();
    const t::PixelImage shot = Capture(dialog_->m_hWnd);
    const CRect rc = grid_->GetRect();
    const int scrollY = grid_->GetScrollY();
    int checked = 0;
    for (int r = 0; r < kRows; ++r) {
      const int top = rc.top + kHeader + r * kRowHeight - scrollY;
      if (top < rc.top + kHeader || top + kRowHeight > rc.bottom) continue;
      const Gdiplus::ARGB own = grid_->GetRowInfo(r)->backColor;
      const COLORREF fill = r == grid_->GetHoverRow()     ? kHoverFill
                            : r == grid_->GetCurrentRow() ? kCurrentFill
                                                          : RGB((own >> 16) & 0xFF, (own >> 8) & 0xFF, own & 0xFF);
      EXPECT_EQ(shot.ColorAt(rc.left + 370, top + kRowHeight / 2), fill) << what << ": row " << r;
      ++checked;
    }
    EXPECT_GE(checked, 8) << what;
    RepaintAll(*dialog_);
    EXPECT_EQ(Differing(stepped, GridPixels()), 0) << what << " at scroll " << scrollY;
  }
};

TEST_F(GridWheel, EachStepShowsTheRowsAFullRepaintShows) {
  BuildLongGrid();
  // The pointer rests on row 2 (the hover row) and stays there but for a
  // press on the scroll bar.
  const CPoint rest = CellPoint(2, 1);
  Move(rest);
  ASSERT_EQ(grid_->GetHoverRow(), 2);
  ASSERT_NE(grid_->GetVScrollBar()->GetScrollRowRange() % kRowHeight, 0) << "steps that cut rows at the top";
  const CRect bar = grid_->GetVScrollBar()->GetRect();
  const auto notches = [this](int delta, int count) {
    return [this, delta, count] {
      for (int i = 0; i < count; ++i) Wheel(delta);
    };
  };
  const struct {
    const char* what;
    std::function<void()> act;
  } steps[] = {
      {"one notch down at a time", notches(-WHEEL_DELTA, 6)},
      {"one notch up", notches(WHEEL_DELTA, 1)},
      {"three notches in one message", notches(-3 * WHEEL_DELTA, 1)},
      {"the scroll bar pressed below its thumb",
       [&] {
         const CPoint below(bar.CenterPoint().x, bar.bottom - 3);
         Move(below);
         Press(below);
         Release(below);
       }},
      {"the pointer back on the rows", [&] { Move(rest); }},
      {"up past the top", notches(WHEEL_DELTA, 40)},
      {"up at the top", notches(WHEEL_DELTA, 1)},
      {"down past the bottom", notches(-10 * WHEEL_DELTA, 10)},
      {"down at the bottom", notches(-WHEEL_DELTA, 1)},
      {"back up from the bottom", notches(WHEEL_DELTA, 2)},
  };
  for (const auto& s : steps) {
    s.act();
    ExpectTheRowsOfAFullRepaint(s.what);
  }
}

TEST_F(GridWheel, RowsThatChangedBetweenStepsAreDrawnAsTheyAreNow) {
  const struct {
    const char* what;
    std::function<void(CDuiGridCtrl&)> change;
  } changes[] = {
      {"a new title", [](CDuiGridCtrl& grid) { grid.SetSubItem(5, 0, u"changed"); }},
      {"the row record's fill, then a repaint asked for",
       [](CDuiGridCtrl& grid) {
         grid.GetRowInfo(6)->backColor = 0xFF00FF00;
         grid.UpdateControl(TRUE);
       }},
      {"a new current row, no repaint asked for", [](CDuiGridCtrl& grid) { grid.SetCurrentRow(7); }},
      {"a check box ticked", [](CDuiGridCtrl& grid) {
         grid.GetRowInfo(6)->check = 1;
         grid.UpdateControl(TRUE);
       }},
  };
  for (const auto& c : changes) {
    BuildLongGrid();
    Wheel(-WHEEL_DELTA);
    c.change(*grid_);
    t::PumpUntilIdle();
    Wheel(-WHEEL_DELTA);
    ExpectTheRowsOfAFullRepaint(c.what);
  }
}

// Hides the grid, or deletes it, when its scroll bar (which has no name)
// reports an end.
class CGridEndHandler : public CDuiHandler {
 public:
  CGridEndHandler(CDlgBase* dialog, bool remove) : dialog_(dialog), remove_(remove) {}
  LRESULT OnDuiMessage(UINT, const CString&, UINT msg, WPARAM, LPARAM) override {
    CDlgBase* dialog = dialog_;
    if (!dialog || msg != CTRL_MSG_SCROLL_LIMIT) return 0;
    ++heard;
    if (CControlBase* grid = dialog->GetControl(u"grid")) {
      if (remove_) delete grid;
      else grid->SetVisible(FALSE);
    }
    return 0;
  }
  int heard = 0;

 private:
  DuiWeakRef<CDlgBase> dialog_;
  bool remove_;
};

TEST_F(GridWheel, AHandlerDeletesOrHidesTheGridWhenTheWheelReachesTheEnd) {
  for (const bool remove : {true, false}) {
    BuildLongGrid();
    CDuiScrollVertical* bar = grid_->GetVScrollBar();
    // Half a step above the bottom: the next notch down both moves the
    // rows and reaches the end.
    bar->SetScrollCurrentPos(bar->GetScrollMaxRange() - bar->GetScrollRowRange() / 2);
    RepaintAll(*dialog_);
    auto* handler = new CGridEndHandler(dialog_.get(), remove);
    env_.Dui().AddDuiHandler(handler);
    const CRect rc = grid_->GetRect();
    Wheel(-WHEEL_DELTA);
    EXPECT_EQ(handler->heard, 1) << remove;
    ::InvalidateRect(dialog_->m_hWnd, nullptr, FALSE);
    t::PumpUntilIdle();
    const t::PixelImage shot = Capture(dialog_->m_hWnd);
    // The dialog's own background where the grid was, as beside it.
    EXPECT_EQ(shot.ColorAt(rc.left + 370, rc.top + 150), shot.ColorAt(rc.right + 20, rc.top + 150)) << remove;
    if (remove) {
      EXPECT_EQ(dialog_->GetControl(u"grid"), nullptr);
      grid_ = nullptr;
    } else {
      // Shown again, it shows the rows of where it stands.
      grid_->SetVisible(TRUE);
      t::PumpUntilIdle();
      ExpectTheRowsOfAFullRepaint("shown again");
    }
    env_.Dui().RemoveDuiHandler(handler);
  }
}

}  // namespace
