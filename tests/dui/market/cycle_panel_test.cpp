// The recycling panel in real dialogs: items 30 high with a gap of 2 (a
// step of 32) in a view 100 high over 50 rows whose data are the row
// numbers, each row painted in a colour of its data. Recycling on scroll
// (which items are refilled, where they show), row clicks with both
// buttons, a throwing fill, a drag swap, the wheel and the bar, and bad
// input.
#include <gtest/gtest.h>

#include <stdexcept>

#include "dui/controls/dui_scroll.h"
#include "dui/market/cycle_panel.h"
#include "tests/dui/market/market_support.h"
#include "tests/foundation/support/fixed_date_log.h"

using namespace mkttest;

namespace {

constexpr int kTop = 10;  // the panel spans 10,10 .. 210,110 of the dialog
constexpr int kStep = 32;
constexpr COLORREF kSelect = RGB(0, 0, 0xFF);
constexpr COLORREF kHover = RGB(0, 0xFF, 0);

// The row fill leaves the item's first 20 pixels to the backgrounds.
const char kChildren[] =
    "<template><rect name=\"fill\" pos=\"20,0,-0,-0\" color=\"404040\"/></template>"
    "<select><rect pos=\"0,0,-0,-0\" color=\"0000FF\"/></select>"
    "<hover><rect pos=\"0,0,-0,-0\" color=\"00FF00\"/></hover>";

COLORREF ColorOf(int value) { return RGB(0x30 + value * 4, 0x60, 0xA0); }

std::string PanelXml(const std::string& attributes, const std::string& children = kChildren) {
  return "<cycle_panel name=\"list\" pos=\"10,10,210,110\" " + attributes + ">" + children + "</cycle_panel>";
}

// The panel's handler: records the row messages and lets a test act on
// them (an owner starts its drags from there).
class CRowHandler : public CDuiHandler {
 public:
  LRESULT OnDuiMessage(UINT, const CString&, UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == CTRL_MSG_ROW_CLICK || msg == CTRL_MSG_ROW_RCLICK) rows.push_back({u"list", msg, wParam, lParam});
    if (onMessage) onMessage(msg, lParam);
    return 0;
  }
  std::vector<Message> rows;
  std::function<void(UINT msg, LPARAM row)> onMessage;
};

class CyclePanelTest : public ::testing::Test {
 protected:
  ~CyclePanelTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  CSliderCyclePanel* Make(const std::string& attributes = "item-size=\"30\" space=\"2\" virtual-height=\"1600\"",
                          const std::string& children = kChildren) {
    made_ = 0;
    fills_.clear();
    onFill_ = nullptr;
    dialog_ = MakeBodyDialog(PanelXml(attributes, children));
    panel_ = ControlAs<CSliderCyclePanel>(*dialog_, u"list");
    EXPECT_NE(panel_, nullptr);
    handler_ = new CRowHandler;
    DuiSystem::Instance()->RegisterHandler(panel_, handler_, CString(), FALSE);
    return panel_;
  }
  // What an owner does: the call-backs, the rows and their data, a layout.
  void Feed(int rows, int data = -1) {
    panel_->SetCreateItemCallback([this](CControlBase* control) {
      ++made_;
      return std::make_unique<SliderCycleItem>(control);
    });
    panel_->SetUpdateItemCallback([this](int row, SliderCycleItem* item, CSliderCyclePanel::RowData& value) {
      fills_.push_back(row);
      if (onFill_) onFill_(row);
      const int number = *std::static_pointer_cast<int>(value);
      CControlBase* fill = item->control.Get() ? item->control.Get()->GetControlByName(u"fill") : nullptr;
      if (!fill) return;
      const COLORREF color = ColorOf(number);
      CString text;
      text.Format(u"%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
      fill->SetAttribute(u"color", text, FALSE);
      fill->UpdateControl(TRUE);
    });
    panel_->SetRowCount(rows);
    for (int r = 0; r < (data < 0 ? rows : data); ++r) panel_->GetRowData().push_back(std::make_shared<int>(r));
    panel_->SetRect(panel_->GetRect());
    t::PumpUntilIdle();
  }
  void ScrollTo(int position) {
    panel_->GetVScrollBar()->SetScrollCurrentPos(position);
    t::PumpUntilIdle();
  }
  // A paint that keeps every cached picture: what shows is what the panel
  // marked for drawing.
  t::PixelImage Shot() {
    ::InvalidateRect(Window(), nullptr, FALSE);
    t::PumpUntilIdle();
    return Capture(Window());
  }
  std::vector<int> Rows() const {
    std::vector<int> rows;
    for (const auto& item : panel_->GetVisibleItems()) rows.push_back(item->row);
    return rows;
  }
  HWND Window() const { return dialog_->m_hWnd; }

  MarketEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  CSliderCyclePanel* panel_ = nullptr;
  CRowHandler* handler_ = nullptr;
  int made_ = 0;
  std::vector<int> fills_;
  std::function<void(int row)> onFill_;
};

// ---- recycling -----------------------------------------------------------------------

TEST_F(CyclePanelTest, ScrollingRecyclesTheItemsAndRefillsOnlyTheRowsThatEnter) {
  struct Case {
    const char* what;
    int rows;
    int position;  // of the bar; the virtual top is 1500 x position / 1600
    int top;
    std::vector<int> shown;
    std::vector<int> offsets;  // of the items' tops from the panel's top
    std::vector<int> refilled;
  };
  const Case cases[] = {
      {"at the top", 50, 0, 0, {0, 1, 2, 3, 4}, {0, 32, 64, 96, 128}, {}},
      {"a row and 8 down", 50, 43, 40, {1, 2, 3, 4, 5}, {-8, 24, 56, 88, 120}, {5}},
      {"a jump", 50, 683, 640, {20, 21, 22, 23, 24}, {0, 32, 64, 96, 128}, {20, 21, 22, 23, 24}},
      {"three rows", 3, 0, 0, {0, 1, 2}, {0, 32, 64}, {}},
  };
  for (const Case& c : cases) {
    Make();
    Feed(c.rows);
    EXPECT_EQ(made_, static_cast<int>(c.shown.size())) << c.what;
    fills_.clear();
    if (c.position) ScrollTo(c.position);
    EXPECT_EQ(panel_->GetVirtualTop(), c.top) << c.what;
    EXPECT_EQ(Rows(), c.shown) << c.what;
    EXPECT_EQ(fills_, c.refilled) << c.what;
    const t::PixelImage shot = Shot();
    for (size_t i = 0; i < c.shown.size(); ++i) {
      CControlBase* control = panel_->GetVisibleItems()[i]->control.Get();
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->GetMappedRect().top - kTop, c.offsets[i]) << c.what << " item " << i;
      // Each row in its colour where it shows, the gap under it empty.
      const int y = kTop + c.offsets[i] + 20;
      if (y < kTop || y >= kTop + 100) continue;
      EXPECT_EQ(shot.ColorAt(100, y), ColorOf(c.shown[i])) << c.what << " row " << c.shown[i];
      if (y + 11 < kTop + 100) {
        EXPECT_EQ(shot.ColorAt(100, y + 11), kDialogBack) << c.what << " gap " << i;
      }
    }
  }
}

TEST_F(CyclePanelTest, RowsPastTheLastShowNothingAndAnswerNoClick) {
  Make();
  Feed(50);
  panel_->SetRowCount(3);
  panel_->RefreshItems();
  t::PumpUntilIdle();
  EXPECT_EQ(Rows(), (std::vector<int>{0, 1, 2, -1, -1}));
  const t::PixelImage shot = Shot();
  EXPECT_EQ(shot.ColorAt(100, kTop + 2 * kStep + 20), ColorOf(2));
  EXPECT_EQ(shot.ColorAt(100, kTop + 3 * kStep + 2), kDialogBack) << "no stale row 3";
  ClickAt(Window(), CPoint(100, kTop + 3 * kStep + 2));
  EXPECT_TRUE(handler_->rows.empty());
  EXPECT_EQ(panel_->GetSelectedRow(), -1);
}

// ---- clicks, hover and selection -------------------------------------------------------------

TEST_F(CyclePanelTest, ClicksReportTheRowAndTheItemShowingIt) {
  Make();
  Feed(50);
  ScrollTo(43);  // v = 40: the second item shows row 2 at 24 .. 54
  const CPoint second(100, kTop + 24 + 15);
  ClickAt(Window(), second);
  t::Click(Window(), second, platform::MouseButton::Right);
  t::PumpUntilIdle();
  const auto item = reinterpret_cast<WPARAM>(panel_->FindItemByRow(2));
  ASSERT_NE(item, 0u);
  EXPECT_EQ(panel_->GetVisibleItems()[1].get(), panel_->FindItemByRow(2));
  EXPECT_EQ(handler_->rows, (std::vector<Message>{{u"list", CTRL_MSG_ROW_CLICK, item, 2},
                                                  {u"list", CTRL_MSG_ROW_RCLICK, item, 2}}));
  EXPECT_EQ(panel_->GetSelectedRow(), 2);
  // The selection behind row 2, the hover behind the row under the mouse.
  t::MouseMove(Window(), CPoint(100, kTop + 24 + 32 + 15));
  t::PumpUntilIdle();
  EXPECT_EQ(panel_->GetHoverRow(), 3);
  const t::PixelImage shot = Shot();
  EXPECT_EQ(shot.ColorAt(15, kTop + 24 + 15), kSelect);
  EXPECT_EQ(shot.ColorAt(15, kTop + 56 + 15), kHover);
  EXPECT_EQ(shot.ColorAt(15, kTop + 88 + 5), kDialogBack);
  EXPECT_EQ(shot.ColorAt(100, kTop + 24 + 15), ColorOf(2));
}

// ---- filling ---------------------------------------------------------------------------

TEST_F(CyclePanelTest, AFailedFillIsLoggedAndTheOtherItemsAreStillFilled) {
  struct Case {
    const char* what;
    int data;  // rows with data
    std::function<void(int)> fill;
    std::string line;
  };
  const Case cases[] = {
      {"a standard exception", 50,
       [](int row) {
         if (row == 7) throw std::runtime_error("row seven");
       },
       "= W = CSliderCyclePanel::UpdateItemDirty() failed! Exception: row seven"},
      {"rows without data", 8, nullptr, "= W = CSliderCyclePanel::UpdateItemDirty() failed! Out of range error: "},
      {"anything else", 50,
       [](int row) {
         if (row == 7) throw 7;
       },
       "= W = CSliderCyclePanel::UpdateItemDirty() failed! Unknown exception."},
  };
  testsupport::FixedDateLog::Get();  // the log runs before anything is written
  for (const Case& c : cases) {
    Make();
    Feed(50, c.data);
    onFill_ = c.fill;
    fills_.clear();
    ScrollTo(214);  // v = 200: rows 6 .. 10
    ASSERT_EQ(Rows(), (std::vector<int>{6, 7, 8, 9, 10})) << c.what;
    EXPECT_NE(testsupport::FixedDateLog::Get().Text().find(c.line), std::string::npos) << c.what;
    for (const auto& item : panel_->GetVisibleItems()) EXPECT_FALSE(item->dirty) << c.what;
    const t::PixelImage shot = Shot();
    const int six = kTop + 0 * kStep - 200 % kStep + 20;
    if (c.data > 6) {
      EXPECT_EQ(shot.ColorAt(100, six), ColorOf(6)) << c.what;
    }
    if (c.data > 8) {
      EXPECT_EQ(shot.ColorAt(100, six + 2 * kStep), ColorOf(8)) << c.what;
    }
  }
  // An empty update call-back is one more standard exception.
  Make();
  Feed(50);
  panel_->SetUpdateItemCallback(nullptr);
  ScrollTo(214);
  EXPECT_NE(testsupport::FixedDateLog::Get().Text().find(
                "= W = CSliderCyclePanel::UpdateItemDirty() failed! Exception: bad_function_call"),
            std::string::npos);
}

// ---- dragging --------------------------------------------------------------------------------

TEST_F(CyclePanelTest, ADragPastHalfARowSwapsTheRowsAndRefillsBoth) {
  Make();
  Feed(50);
  handler_->onMessage = [this](UINT msg, LPARAM row) {
    if (msg == CTRL_MSG_ROW_CLICK) panel_->StartDrag(static_cast<int>(row));
  };
  const CPoint centre(100, kTop + kStep + 15);
  t::MouseMove(Window(), centre);
  t::MouseDown(Window(), centre);
  t::PumpUntilIdle();
  ASSERT_TRUE(panel_->IsDragging());
  ASSERT_EQ(panel_->GetDragRow(), 1);
  fills_.clear();
  // Half a step (16) from the row's centre in the content (58) swaps.
  t::MouseMove(Window(), CPoint(100, centre.y + 16));
  t::PumpUntilIdle();
  EXPECT_TRUE(fills_.empty()) << "less than half a row";
  t::MouseMove(Window(), CPoint(100, centre.y + 17));
  t::PumpUntilIdle();
  EXPECT_EQ(fills_, (std::vector<int>{1, 2}));
  EXPECT_EQ(panel_->GetDragRow(), 2);
  EXPECT_EQ(*std::static_pointer_cast<int>(panel_->GetRowData()[1]), 2);
  // The dragged row (now row 2, holding the data of row 1) rides on the
  // pointer: 30 high (framed), centred on it.
  const t::PixelImage during = Shot();
  EXPECT_EQ(during.ColorAt(100, centre.y + 17 - 10), ColorOf(1));
  EXPECT_EQ(during.ColorAt(100, centre.y + 17 + 10), ColorOf(1));
  EXPECT_EQ(during.ColorAt(15, centre.y + 17), kSelect);
  EXPECT_EQ(during.ColorAt(100, kTop + 15), ColorOf(0));
  t::MouseUp(Window(), CPoint(100, centre.y + 17));
  t::PumpUntilIdle();
  EXPECT_FALSE(panel_->IsDragging());
  const t::PixelImage after = Shot();
  EXPECT_EQ(after.ColorAt(100, kTop + 1 * kStep + 15), ColorOf(2));
  EXPECT_EQ(after.ColorAt(100, kTop + 2 * kStep + 15), ColorOf(1));
}

// ---- scrolling ---------------------------------------------------------------------------------

TEST_F(CyclePanelTest, TheWheelScrollsOnlyWithScrollingOnAndAVirtualHeight) {
  struct Case {
    const char* what;
    const char* attributes;
    bool scrollOff;
    int top;  // after one notch down
  };
  const Case cases[] = {
      {"scrolling", "item-size=\"30\" space=\"2\" virtual-height=\"1600\"", false, 1500 * 40 / 1600},
      {"scroll off", "item-size=\"30\" space=\"2\" virtual-height=\"1600\"", true, 0},
      {"no virtual height", "item-size=\"30\" space=\"2\"", false, 0},
  };
  for (const Case& c : cases) {
    Make(c.attributes);
    Feed(50);
    if (c.scrollOff) panel_->SetAttribute(u"scroll", u"0", FALSE);
    const CPoint point(100, 60);
    t::MouseMove(Window(), point);
    t::Wheel(Window(), point, -120);
    t::PumpUntilIdle();
    EXPECT_EQ(panel_->GetVirtualTop(), c.top) << c.what;
    EXPECT_EQ(panel_->GetFirstVisibleRow(), c.top / kStep) << c.what;
    EXPECT_EQ(Capture(Window()).ColorAt(100, kTop + kStep - c.top % kStep + 15), ColorOf(c.top / kStep + 1))
        << c.what;
  }
}

TEST_F(CyclePanelTest, DraggingTheBarsThumbMapsTheRows) {
  Make();
  Feed(50);
  CDuiScrollVertical* bar = panel_->GetVScrollBar();
  ASSERT_TRUE(bar->GetVisible());
  const CRect thumb = bar->GetThumbRect();
  const CPoint grip((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
  t::MouseMove(Window(), grip);
  t::MouseDown(Window(), grip);
  t::MouseMove(Window(), CPoint(grip.x, grip.y + 20));
  t::MouseUp(Window(), CPoint(grip.x, grip.y + 20));
  t::PumpUntilIdle();
  const int top = panel_->GetVirtualTop();
  ASSERT_GT(top, kStep);
  std::vector<int> expected;
  for (int i = 0; i < 5; ++i) expected.push_back(top / kStep + i);
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(Shot().ColorAt(100, kTop + kStep - top % kStep + 15), ColorOf(top / kStep + 1));
}

// ---- bad input ----------------------------------------------------------------------------------

TEST_F(CyclePanelTest, MissingPartsAndBadIndexesDrawNothingAndCrashNothing) {
  // No create-item call-back: no items, the view shows what lies beneath.
  Make();
  panel_->SetRowCount(50);
  panel_->SetRect(panel_->GetRect());
  EXPECT_TRUE(panel_->GetVisibleItems().empty());
  EXPECT_EQ(Shot().ColorAt(100, kTop + 15), kDialogBack);

  // A call-back without a record: nothing enters the visible items.
  Make();
  panel_->SetCreateItemCallback([](CControlBase*) { return std::unique_ptr<SliderCycleItem>(); });
  panel_->SetRowCount(50);
  panel_->SetRect(panel_->GetRect());
  EXPECT_TRUE(panel_->GetVisibleItems().empty());

  // No step: no items.
  Make("virtual-height=\"1600\"");
  Feed(50);
  EXPECT_EQ(made_, 0);

  // No template and no backgrounds: empty items, rows still filled and
  // clicked, nothing drawn behind the selection.
  Make("item-size=\"30\" space=\"2\" virtual-height=\"1600\"", "");
  Feed(50);
  EXPECT_EQ(panel_->GetVisibleItems().size(), 5u);
  EXPECT_EQ(fills_, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(panel_->GetSelectBackground(), nullptr);
  ClickAt(Window(), CPoint(100, kTop + 15));
  EXPECT_EQ(panel_->GetSelectedRow(), 0);
  EXPECT_EQ(Shot().ColorAt(15, kTop + 15), kDialogBack);

  // Rows outside the data and items that lost their control.
  Make();
  Feed(50);
  fills_.clear();
  for (const auto& [a, b] : {std::pair{-1, 0}, std::pair{0, 50}, std::pair{3, 3}}) panel_->SwapRows(a, b);
  EXPECT_TRUE(fills_.empty());
  EXPECT_EQ(panel_->FindItemByRow(-1), nullptr);
  EXPECT_EQ(panel_->FindItemByRow(49), nullptr);
  panel_->StartDrag(50);
  EXPECT_FALSE(panel_->IsDragging());
  // A later item keeps its own slot when one before it has no control.
  panel_->RemoveControl(panel_->GetVisibleItems()[1]->control.Get());
  const t::PixelImage shot = Shot();
  EXPECT_EQ(shot.ColorAt(100, kTop + 1 * kStep + 15), kDialogBack);
  EXPECT_EQ(shot.ColorAt(100, kTop + 2 * kStep + 15), ColorOf(2));
}

}  // namespace
