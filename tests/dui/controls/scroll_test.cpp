// Scroll bars: the thumb arithmetic on bare bars (length, automatic page,
// ScrollRow, MoveThumb) and the mouse on real dialogs (drag with the
// anchor, release after the pointer left the bar, track paging, arrow
// clicks, the track shown only under the pointer, a bar that cannot
// scroll).
#include "dui/controls/dui_scroll.h"

#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

// A parent that records what its bar tells it.
class CBarParent : public CControlBase {
 public:
  CBarParent() : CControlBase(nullptr, nullptr) {}
  LRESULT OnBaseMessage(UINT, UINT msg, WPARAM wParam, LPARAM lParam) override {
    messages.push_back({CString(), msg, wParam, lParam});
    return 0;
  }
  void UpdateScrollOffset(int horizontal, int vertical) override { offsets.emplace_back(horizontal, vertical); }
  std::vector<Message> messages;
  std::vector<std::pair<int, int>> offsets;
};

constexpr COLORREF kTrack = RGB(0x30, 0x90, 0x30);
constexpr COLORREF kThumb = RGB(0xC0, 0xC0, 0x40);
constexpr COLORREF kThumbHover = RGB(0xE0, 0x80, 0x20);
constexpr COLORREF kThumbPressed = RGB(0xE0, 0x20, 0x80);
constexpr COLORREF kArrow = RGB(0x10, 0x40, 0xF0);

COLORREF ByState(int state) {
  const COLORREF colors[] = {kTrack, kThumb, kThumbHover, kThumbPressed};
  return colors[state];
}

class ScrollArithmetic : public ::testing::Test {
 protected:
  // A bare vertical bar `height` pixels long, with arrow images when asked.
  std::unique_ptr<CDuiScrollVertical> Bar(int height, bool arrows = false) {
    auto bar = std::make_unique<CDuiScrollVertical>(nullptr, &parent_, 7, CRect(0, 0, 16, height));
    if (arrows) {
      WriteStrip(env_.Folder(), "up.png", 16, 14, {kArrow, kArrow, kArrow, kArrow});
      EXPECT_EQ(bar->OnAttributeUpImage(u"up.png", FALSE), 0);
      EXPECT_EQ(bar->GetArrowSize(), 14);
    }
    return bar;
  }
  ControlsEnvironment env_;
  CBarParent parent_;
};

TEST_F(ScrollArithmetic, ThumbLength) {
  const struct {
    int height;
    bool arrows;
    int page, max;
    int length;
  } rows[] = {
      {300, false, 100, 1000, 100},   // proportional 30, raised to 100
      {60, false, 100, 1000, 15},     // track - 50 is below 15
      {120, false, 100, 1000, 70},    // track - 50
      {2000, false, 100, 1000, 200},  // proportional, long enough
      {40, false, 100, 1000, 15},
      {300, true, 100, 1000, 100},
  };
  for (const auto& row : rows) {
    auto bar = Bar(row.height, row.arrows);
    bar->SetScrollSize(row.page);
    bar->SetScrollMaxRange(row.max);
    EXPECT_EQ(bar->GetThumbRect().Height(), row.length) << row.height;
    EXPECT_TRUE(bar->IsScrollable());
  }
  // A position far past the end (SetScrollCurrentPos does not clamp) leaves
  // the thumb half an arrow above the last arrow.
  auto bar = Bar(300, true);
  bar->SetScrollSize(100);
  bar->SetScrollMaxRange(1000);
  bar->SetScrollCurrentPos(100000);
  EXPECT_EQ(bar->GetThumbRect().top, 300 - 14 - 7);
  EXPECT_EQ(bar->GetScrollCurrentPos(), 100000);
}

TEST_F(ScrollArithmetic, AutomaticPage) {
  auto bar = Bar(80);
  bar->SetScrollSize(0);
  bar->SetScrollMaxRange(1000);
  EXPECT_EQ(bar->GetScrollPageRange(), 100);  // 10 x 80 < 1000: max / 10
  EXPECT_TRUE(bar->IsAutoPage());
  bar->SetScrollMaxRange(2000);
  EXPECT_EQ(bar->GetScrollPageRange(), 200);
  bar->SetScrollMaxRange(500);
  EXPECT_EQ(bar->GetScrollPageRange(), 80);  // the bar's length
  bar->SetScrollSize(50, 0);
  EXPECT_FALSE(bar->IsAutoPage());
  bar->SetScrollMaxRange(3000);
  EXPECT_EQ(bar->GetScrollPageRange(), 50);
  EXPECT_EQ(bar->GetScrollRowRange(), 40);  // a row of 0 keeps the row range
}

TEST_F(ScrollArithmetic, ScrollRowClampsAndReportsTheLimits) {
  auto bar = Bar(300);
  bar->SetScrollSize(100, 40);
  bar->SetScrollMaxRange(1000);
  const struct {
    int start;
    int rows;
    bool moved;
    int position;
    std::vector<LPARAM> limits;  // lParam of each CTRL_MSG_SCROLL_LIMIT
  } rows[] = {
      {0, 1, true, 40, {}},       {40, -1, true, 0, {}},     {0, -1, false, 0, {1}},
      {20, -1, true, 0, {1}},     {990, 1, true, 1000, {2}}, {1000, 1, false, 1000, {2}},
      {500, 0, false, 500, {}},   {0, -100, false, 0, {1}},
  };
  for (const auto& row : rows) {
    bar->SetScrollCurrentPos(row.start);
    parent_.messages.clear();
    parent_.offsets.clear();
    EXPECT_EQ(bar->ScrollRow(row.rows), row.moved) << row.start << " " << row.rows;
    EXPECT_EQ(bar->GetScrollCurrentPos(), row.position);
    std::vector<LPARAM> limits;
    for (const Message& m : parent_.messages) {
      EXPECT_EQ(m.msg, CTRL_MSG_SCROLL_LIMIT);  // never a position message
      limits.push_back(m.lParam);
    }
    EXPECT_EQ(limits, row.limits) << row.start << " " << row.rows;
    // The parent control heard the position on the vertical axis.
    ASSERT_FALSE(parent_.offsets.empty());
    EXPECT_EQ(parent_.offsets.back(), std::make_pair(0, row.position));
  }
  // SetScrollCurrentPos reports nothing to the parent.
  parent_.messages.clear();
  bar->SetScrollCurrentPos(300);
  EXPECT_TRUE(parent_.messages.empty());

  CDuiScrollHorizontal horizontal(nullptr, &parent_, 8, CRect(0, 0, 300, 16));
  horizontal.SetScrollSize(100, 40);
  horizontal.SetScrollMaxRange(1000);
  horizontal.ScrollRow(2);
  EXPECT_EQ(parent_.offsets.back(), std::make_pair(80, 0));
}

TEST_F(ScrollArithmetic, MoveThumbClampsAndSetsThePosition) {
  auto bar = Bar(300);  // track 300, thumb 100, room 200
  bar->SetScrollSize(100);
  bar->SetScrollMaxRange(1000);
  const struct {
    int delta;
    int moved;
    int top;
    int position;
  } rows[] = {
      {0, 0, 0, 0},       {50, 50, 50, 250},    {-80, -50, 0, 0},   {33, 33, 33, 165},
      {1000, 167, 200, 1000}, {5, 0, 200, 1000}, {-200, -200, 0, 0},
  };
  for (const auto& row : rows) {
    parent_.messages.clear();
    EXPECT_EQ(bar->MoveThumb(row.delta), row.moved) << row.delta;
    EXPECT_EQ(bar->GetThumbRect().top, row.top) << row.delta;
    EXPECT_EQ(bar->GetScrollCurrentPos(), row.position) << row.delta;
    if (row.moved != 0) {
      ASSERT_EQ(parent_.messages.size(), 1u);
      EXPECT_EQ(parent_.messages[0].msg, CTRL_MSG_SCROLL_POS);
      EXPECT_EQ(parent_.messages[0].wParam, static_cast<WPARAM>(row.position));
    } else {
      EXPECT_TRUE(parent_.messages.empty());
    }
  }
  // A track not longer than the thumb: the thumb stays where it is.
  auto shortBar = Bar(40, true);  // track 12, thumb 15
  shortBar->SetScrollSize(100);
  shortBar->SetScrollMaxRange(1000);
  const CRect before = shortBar->GetThumbRect();
  EXPECT_EQ(shortBar->MoveThumb(5), 0);
  EXPECT_EQ(shortBar->MoveThumb(-5), 0);
  EXPECT_EQ(shortBar->GetThumbRect(), before);
  EXPECT_EQ(shortBar->GetScrollCurrentPos(), 0);
}

TEST_F(ScrollArithmetic, ABarWithoutRangeCannotScroll) {
  for (int max : {0, -5}) {
    auto bar = Bar(300, true);
    bar->SetScrollSize(0);
    bar->SetScrollMaxRange(max);
    EXPECT_FALSE(bar->IsScrollable()) << max;
    EXPECT_FALSE(bar->GetArrow(0)->GetVisible());
    EXPECT_FALSE(bar->GetArrow(1)->GetVisible());
    EXPECT_EQ(bar->OnControlLButtonDown(0, CPoint(8, 150)), FALSE);
    EXPECT_EQ(bar->OnControlMouseMove(0, CPoint(8, 150)), FALSE);
    EXPECT_FALSE(bar->ScrollRow(1));
    EXPECT_EQ(bar->GetScrollCurrentPos(), 0);
  }
  auto bar = Bar(300);
  bar->SetScrollSize(400);
  bar->SetScrollMaxRange(400);  // not above the page
  EXPECT_FALSE(bar->IsScrollable());
  // Bad range values change nothing.
  EXPECT_EQ(bar->SetAttribute(u"maxrange", u"", FALSE), E_FAIL);
  EXPECT_EQ(bar->SetAttribute(u"upimg", u"missing.png", FALSE), E_FAIL);
  EXPECT_EQ(bar->SetAttribute(u"upimg", u"", FALSE), E_FAIL);
  EXPECT_EQ(bar->SetAttribute(u"leftimg", u"up.png", FALSE), E_FAIL);  // the horizontal bar's
  EXPECT_EQ(bar->GetScrollMaxRange(), 400);
  EXPECT_EQ(bar->GetArrowSize(), 0);
}

// ---- on a dialog ----------------------------------------------------------------

class ScrollMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    // Vertical grid: 4 columns (track, thumb, hover, pressed) x 3 rows;
    // horizontal: 3 columns x 4 rows.
    WriteGrid(env_.Folder(), "scrollv.png", 4, 3, 16, 6, [](int column, int) { return ByState(column); });
    WriteGrid(env_.Folder(), "scrollh.png", 3, 4, 6, 16, [](int, int row) { return ByState(row); });
    for (const char* name : {"up.png", "down.png", "left.png", "right.png"})
      WriteStrip(env_.Folder(), name, 16, 16, {kArrow, kArrow, kArrow, kArrow});
    dialog_ = MakeBodyDialog(
        "<scrollv name=\"bar\" image=\"scrollv.png\" upimg=\"up.png\" downimg=\"down.png\" maxrange=\"1000\""
        " pagerange=\"100\" rowrange=\"10\" pos=\"20,20,36,320\"/>"
        "<scrollh name=\"hbar\" image=\"scrollh.png\" leftimg=\"left.png\" rightimg=\"right.png\" maxrange=\"1000\""
        " pagerange=\"100\" rowrange=\"10\" pos=\"60,340,360,356\"/>"
        "<scrollv name=\"flat\" image=\"scrollv.png\" upimg=\"up.png\" downimg=\"down.png\" maxrange=\"0\""
        " pos=\"400,20,416,320\"/>",
        460, 380);
    hwnd_ = dialog_->m_hWnd;
    bar_ = ControlAs<CDuiScrollVertical>(*dialog_, u"bar");
    hbar_ = ControlAs<CDuiScrollHorizontal>(*dialog_, u"hbar");
    ASSERT_NE(bar_, nullptr);
    ASSERT_NE(hbar_, nullptr);
  }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Press(CPoint point) {
    Move(point);
    t::MouseDown(hwnd_, point);
    t::PumpUntilIdle();
  }
  void Release(CPoint point) {
    t::MouseUp(hwnd_, point);
    t::PumpUntilIdle();
  }
  void ClickAt(CPoint point) {
    Press(point);
    Release(point);
  }
  std::vector<std::pair<UINT, WPARAM>> Sent(const CString& name) {
    std::vector<std::pair<UINT, WPARAM>> out;
    for (const Message& m : Messages())
      if (m.name == name) out.emplace_back(m.msg, m.msg == CTRL_MSG_SCROLL_POS ? m.wParam : m.lParam);
    return out;
  }
  CPoint ThumbCentre(CDuiScroll* bar) { return bar->GetThumbRect().CenterPoint(); }

  ControlsEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
  CDuiScrollVertical* bar_ = nullptr;
  CDuiScrollHorizontal* hbar_ = nullptr;
};

TEST_F(ScrollMouse, LayoutFromTheSkin) {
  // 300 high, arrows 14: track 272, thumb 100 from just below the up arrow.
  EXPECT_EQ(bar_->GetArrowSize(), 14);
  EXPECT_EQ(bar_->GetThumbRect(), CRect(20, 34, 36, 134));
  EXPECT_EQ(bar_->GetArrow(0)->GetRect(), CRect(20, 20, 36, 34));
  EXPECT_EQ(bar_->GetArrow(1)->GetRect(), CRect(20, 306, 36, 320));
  EXPECT_EQ(hbar_->GetArrow(0)->GetRect(), CRect(60, 340, 74, 356));
  EXPECT_EQ(hbar_->GetArrow(1)->GetRect(), CRect(346, 340, 360, 356));
}

TEST_F(ScrollMouse, DragWithTheAnchorAndReleaseAfterThePointerLeft) {
  const CPoint grab = ThumbCentre(bar_);
  Messages().clear();
  Press(grab);
  EXPECT_EQ(bar_->GetThumbState(), CDuiScroll::ThumbPressed);
  EXPECT_EQ(dialog_->GetCaptureControl(), bar_);
  Move(CPoint(grab.x, grab.y + 43));  // 43 of 172 pixels of room
  EXPECT_EQ(bar_->GetScrollCurrentPos(), 250);
  Move(CPoint(grab.x + 3, grab.y + 43));  // across the bar: nothing
  EXPECT_EQ(bar_->GetScrollCurrentPos(), 250);
  Move(CPoint(grab.x, grab.y + 40));
  EXPECT_EQ(bar_->GetScrollCurrentPos(), 232);
  // Far below and outside the bar: the thumb stops at the end.
  Move(CPoint(300, 370));
  EXPECT_EQ(bar_->GetScrollCurrentPos(), 1000);
  EXPECT_EQ(bar_->GetThumbRect().bottom, 306);
  Release(CPoint(300, 370));
  EXPECT_EQ(bar_->GetThumbState(), CDuiScroll::ThumbNormal);
  EXPECT_EQ(dialog_->GetCaptureControl(), nullptr);
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {CTRL_MSG_SCROLL_POS, 250}, {CTRL_MSG_SCROLL_POS, 232}, {CTRL_MSG_SCROLL_POS, 1000}, {CTRL_MSG_SCROLL_LIMIT, 2}};
  EXPECT_EQ(Sent(u"bar"), expected);

  // Back to the top: released there, the limit message says 1.
  Messages().clear();
  Press(ThumbCentre(bar_));
  Move(CPoint(300, 0));
  Release(CPoint(300, 0));
  EXPECT_EQ(Sent(u"bar"), (std::vector<std::pair<UINT, WPARAM>>{{CTRL_MSG_SCROLL_POS, 0}, {CTRL_MSG_SCROLL_LIMIT, 1}}));

  // The horizontal bar says nothing on release, even at its end.
  Messages().clear();
  const CPoint hgrab = ThumbCentre(hbar_);
  Press(hgrab);
  Move(CPoint(440, 300));
  Release(CPoint(440, 300));
  EXPECT_EQ(hbar_->GetScrollCurrentPos(), 1000);
  EXPECT_EQ(Sent(u"hbar"), (std::vector<std::pair<UINT, WPARAM>>{{CTRL_MSG_SCROLL_POS, 1000}}));
}

TEST_F(ScrollMouse, TrackClicksPageAndArrowsStepARow) {
  const struct {
    CPoint point;
    int position;
  } rows[] = {
      {CPoint(28, 250), 156},  // below the thumb: one page of 272 x 100 / 1000 = 27 pixels
      {CPoint(28, 313), 215},  // down arrow: the row range (10) as pixels
      {CPoint(28, 313), 273},
      {CPoint(28, 27), 215},   // up arrow
      {CPoint(28, 36), 58},    // above the thumb: a page up
  };
  for (const auto& row : rows) {
    Messages().clear();
    ClickAt(row.point);
    EXPECT_EQ(bar_->GetScrollCurrentPos(), row.position) << row.point.y;
    const auto sent = Sent(u"bar");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), std::make_pair(static_cast<UINT>(CTRL_MSG_SCROLL_POS), static_cast<WPARAM>(row.position)));
  }
}

TEST_F(ScrollMouse, TrackOnlyUnderThePointerThumbWheneverScrollable) {
  const CPoint track(28, 250);
  const CPoint thumb = ThumbCentre(bar_);
  Move(CPoint(200, 200));
  t::PixelImage image = Capture(hwnd_);
  EXPECT_EQ(image.ColorAt(track.x, track.y), kDialogBack);
  EXPECT_EQ(image.ColorAt(thumb.x, thumb.y), kThumb);
  Move(track);
  EXPECT_TRUE(bar_->IsHover());
  image = Capture(hwnd_);
  EXPECT_EQ(image.ColorAt(track.x, track.y), kTrack);
  EXPECT_EQ(image.ColorAt(thumb.x, thumb.y), kThumb);
  Move(thumb);
  EXPECT_EQ(Capture(hwnd_).ColorAt(thumb.x, thumb.y), kThumbHover);
  Press(thumb);
  EXPECT_EQ(Capture(hwnd_).ColorAt(thumb.x, thumb.y), kThumbPressed);
  Release(thumb);
  Move(CPoint(200, 200));
  image = Capture(hwnd_);
  EXPECT_EQ(image.ColorAt(track.x, track.y), kDialogBack);
  EXPECT_EQ(image.ColorAt(thumb.x, thumb.y), kThumb);
  // The arrows show while the bar can scroll.
  EXPECT_EQ(image.ColorAt(28, 27), kArrow);

  // The bar without a range: no thumb, no arrows, no reaction.
  CDuiScrollVertical* flat = ControlAs<CDuiScrollVertical>(*dialog_, u"flat");
  Messages().clear();
  ClickAt(CPoint(408, 100));
  Move(CPoint(408, 100));
  image = Capture(hwnd_);
  for (int y : {27, 100, 200, 313}) EXPECT_EQ(image.ColorAt(408, y), kDialogBack) << y;
  EXPECT_TRUE(Sent(u"flat").empty());
  EXPECT_FALSE(flat->IsHover());
  t::WriteWindowPng(hwnd_, PngPath("scroll_bars.png"));
}

}  // namespace
