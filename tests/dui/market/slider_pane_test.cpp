// The slider pane in real dialogs: building items from the template and
// the queue, hit tests past the scroll bars, hover and selection children,
// clicks with both buttons in a scrolled pane, drag reordering by real
// mouse input and the timer, and the scroll-limit message passed up.
#include <gtest/gtest.h>

#include "dui/controls/dui_scroll.h"
#include "dui/core/control_message.h"
#include "dui/market/slider_pane.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

// The height in the template's position text, and the step Place uses. The pane is 200 high, so
// five rows fill it exactly and a sixth makes it scroll. The centre of row n in the dialog is
// kPaneTop + n * kRow + 20.
constexpr int kRow = 40;
// The pane sits at 10,10 .. 310,210 of the dialog.
constexpr int kPaneLeft = 10;
constexpr int kPaneTop = 10;

// Both marks start hidden and cover the whole row, so a pixel anywhere in a row tells which mark
// is shown: blue for "sel", green for "hover". With neither shown the row paints nothing and the
// dialog's background comes through. The names are what the item-hover and item-bk-name attributes
// refer to in the tests.
const char kTemplate[] =
    "<div name=\"template\" pos=\"0,0,-0,40\">"
    "<rect name=\"sel\" pos=\"0,0,-0,-0\" color=\"0000FF\" response=\"0\" show=\"0\"/>"
    "<rect name=\"hover\" pos=\"0,0,-0,-0\" color=\"00FF00\" response=\"0\" show=\"0\"/>"
    "</div>";

// An item object of the owner's own type.
class CRowItem : public CSliderPaneItem {
 public:
  // The row number lets a test tell which object it got back after a dynamic_cast, independent of
  // the control that the object holds at that moment.
  CRowItem(CControlBase* control, int row) : CSliderPaneItem(control), row(row) {}
  int row;
};

std::string PaneXml(const std::string& attributes, const std::string& children = kTemplate) {
  return "<slider_pane name=\"pane\" pos=\"10,10,310,210\" " + attributes + ">" + children + "</slider_pane>";
}

class SliderPaneTest : public ::testing::Test {
 protected:
  // The dialog goes first and the pump then handles what its destruction left in the queue, while
  // env_ is still alive. Left to the member destructors, the dialog would go without that pump.
  ~SliderPaneTest() override {
    dialog_.reset();
    t::PumpUntilIdle();
  }
  // A second call in the same test replaces the dialog, so pane and item pointers from the earlier
  // call must not be used afterwards. The check is an EXPECT because ASSERT can't be used in a
  // function that returns a value; on failure the caller gets null.
  CSliderPane* Make(const std::string& attributes, const std::string& children = kTemplate) {
    dialog_ = MakeBodyDialog(PaneXml(attributes, children));
    auto* pane = ControlAs<CSliderPane>(*dialog_, u"pane");
    EXPECT_NE(pane, nullptr);
    return pane;
  }
  // What an owner does: rows one under the other (or side by side), the
  // virtual size to match, the layout again.
  static void Place(CSliderPane* pane) {
    const bool vertical = pane->GetDirection() == CSliderPane::Vertical;
    int k = 0;
    for (const auto& item : pane->GetItems()) {
      CString pos;
      // A "-0" stands for the far edge of the parent, so a row spans the pane's width: row 2 gets
      // "0,80,-0,120". Columns are 100 wide and span the height: column 2 gets "200,0,300,-0".
      if (vertical) pos.Format(u"0,%d,-0,%d", k * kRow, (k + 1) * kRow);
      else pos.Format(u"%d,0,%d,-0", k * 100, (k + 1) * 100);
      item->GetControl()->SetAttribute(u"pos", pos, FALSE);
      ++k;
    }
    CString size;
    size.Format(u"%d", k * (vertical ? kRow : 100));
    // The virtual size decides whether the pane scrolls and how far. Ten rows give 400, which in a
    // pane 200 high leaves 200 to scroll; four give 160 and no bar.
    pane->SetAttribute(vertical ? u"virtual-height" : u"virtual-width", size, FALSE);
    pane->SetRect(pane->GetRect());
  }
  HWND Window() const { return dialog_->m_hWnd; }
  // The pump lets the pane handle the move before the caller reads hover or drag state.
  void MoveTo(CPoint point) {
    t::MouseMove(Window(), point);
    t::PumpUntilIdle();
  }

  // Declared before the dialog so that it is destroyed after it.
  MarketEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
};

// ---- loading ----------------------------------------------------------------------

TEST_F(SliderPaneTest, LoadingBuildsTheItemCountFromTheTemplateOnce) {
  CSliderPane* pane = Make("item-count=\"3\"");
  EXPECT_EQ(pane->GetItemControls().size(), 3u);
  // Items without a create-item call-back still get an item object.
  ASSERT_EQ(pane->GetItemObjectCount(), 3);
  for (const auto& item : pane->GetItems()) {
    CControlBase* control = item->GetControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetName(), u"template");
    EXPECT_NE(control->GetControlByName(u"hover"), nullptr);
    // Each new item keeps the template's own position, so all three lie on top of each other until
    // the owner arranges them. This is why most tests call Place before they use the mouse.
    EXPECT_EQ(control->GetRect(), CRect(10, 10, 310, 50));
  }
  // The template element itself is measured and gone.
  EXPECT_EQ(pane->GetTemplateSize(), CSize(300, 40));
  // The pane has two children of its own besides the items. Had the template element stayed, there
  // would be six.
  EXPECT_EQ(pane->GetControls().size(), 2u + 3u);
  // A vertical pane 200 high scrolls a third of it per row.
  EXPECT_EQ(pane->GetVScrollBar()->GetScrollRowRange(), 200 / 3);
}

// The pane is created by hand and put into a plain host, since the call-back has to be set before
// Load makes the items. A pane in the dialog's XML would already be loaded by the time the test
// could reach it.
TEST_F(SliderPaneTest, ACallBackPairsEachItemAndASecondLoadAddsNothing) {
  dialog_ = MakeBodyDialog("<div name=\"host\" pos=\"0,0,-0,-0\"/>");
  CControlBase* host = ControlAs<CControlBase>(*dialog_, u"host");
  auto* pane = dynamic_cast<CSliderPane*>(env_.Dui().CreateControlByName(u"slider_pane", Window(), host));
  ASSERT_NE(pane, nullptr);
  host->AddControl(pane);
  int made = 0;
  pane->SetCreateItemCallback([&](CControlBase* control) { return std::make_unique<CRowItem>(control, made++); });
  DuiXmlDocument document;
  ASSERT_TRUE(document.LoadString(CString(platform::Utf8ToUtf16(PaneXml("item-count=\"3\"")))));
  pane->Load(document.Child(u"slider_pane"));
  ASSERT_EQ(pane->GetItemObjectCount(), 3);
  for (int k = 0; k < 3; ++k) {
    auto* item = dynamic_cast<CRowItem*>(pane->GetItemAt(k));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->row, k);
    // Before any swap, item object k and entry k of the control vector belong together. Swaps
    // break this pairing, because that vector keeps its creation order.
    EXPECT_EQ(item->GetControl(), pane->GetItemControls()[static_cast<size_t>(k)].Get());
  }
  // Loading the same element again must neither run the call-back nor add children; otherwise made
  // would be 6.
  pane->Load(document.Child(u"slider_pane"));
  EXPECT_EQ(made, 3);
  EXPECT_EQ(pane->GetItemObjectCount(), 3);
  EXPECT_EQ(pane->GetControls().size(), 2u + 3u);
}

// One queued control is already a child of the pane and the other is not. CreateItem must add the
// second and leave the first alone, so that both end up in the child list once.
TEST_F(SliderPaneTest, QueuedItemsComeFirstInOrderAndBecomeChildrenOnce) {
  CSliderPane* pane = Make("");
  CControlBase* listed = env_.Dui().CreateControlByName(u"div", Window(), pane);
  CControlBase* loose = env_.Dui().CreateControlByName(u"div", Window(), pane);
  pane->AddControl(listed);
  pane->QueueItem(std::make_unique<CRowItem>(listed, 10));
  // A null entry must not use up a turn: the second CreateItem below returns the loose control,
  // not null.
  pane->QueueItem(nullptr);
  pane->QueueItem(std::make_unique<CRowItem>(loose, 11));
  EXPECT_EQ(pane->CreateItem(), listed);
  EXPECT_EQ(pane->CreateItem(), loose);
  // With the queue used up, CreateItem falls back to a copy of the template.
  CControlBase* fresh = pane->CreateItem();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetName(), u"template");
  EXPECT_TRUE(pane->GetQueuedItems().empty());
  ASSERT_EQ(pane->GetItemObjectCount(), 3);
  EXPECT_EQ(dynamic_cast<CRowItem*>(pane->GetItemAt(0))->row, 10);
  EXPECT_EQ(dynamic_cast<CRowItem*>(pane->GetItemAt(1))->row, 11);
  const auto& children = pane->GetControls();
  for (CControlBase* control : {listed, loose, fresh})
    EXPECT_EQ(std::count(children.begin(), children.end(), control), 1);
}

TEST_F(SliderPaneTest, AMissingTemplateOrTemplateFileLeavesPlainItems) {
  for (const std::string& attributes :
       {std::string("item-count=\"2\" template=\"other\""), std::string("item-count=\"2\" template-xml=\"nofile\"")}) {
    // Each pass builds a new dialog. In the first the template name matches no child, in the
    // second the template file does not exist; both must still give the full count of items, as
    // bare div controls.
    CSliderPane* pane = Make(attributes);
    ASSERT_EQ(pane->GetItemObjectCount(), 2) << attributes;
    for (const auto& item : pane->GetItems()) {
      CControlBase* control = item->GetControl();
      ASSERT_NE(control, nullptr);
      EXPECT_TRUE(control->MatchClassName(u"div"));
      EXPECT_EQ(control->GetControlByName(u"hover"), nullptr) << attributes;
    }
  }
  // Without a matching name the template element stays a child and
  // nothing is measured.
  CSliderPane* pane = Make("template=\"other\"");
  EXPECT_EQ(pane->GetTemplateSize(), CSize(0, 0));
  EXPECT_NE(pane->GetControlByName(u"template"), nullptr);
}

TEST_F(SliderPaneTest, AttributesAnswerFailAndAnUnknownDirectionChangesNothing) {
  CSliderPane* pane = Make("direction=\"horizontal\" space=\"6\" fit-item-size=\"true\" item-hover=\"hover\"");
  EXPECT_EQ(pane->GetDirection(), CSliderPane::Horizontal);
  EXPECT_EQ(pane->GetSpace(), 6);
  EXPECT_TRUE(pane->GetFitItemSize());
  EXPECT_EQ(pane->GetItemHoverName(), u"hover");
  // The return value does not tell whether a value was taken: "diagonal" is refused and "vertical"
  // below is accepted, and both answer E_FAIL. Only the getter shows the difference.
  EXPECT_EQ(pane->SetAttribute(u"direction", u"diagonal", TRUE), E_FAIL);
  EXPECT_EQ(pane->GetDirection(), CSliderPane::Horizontal);
  EXPECT_EQ(pane->SetAttribute(u"direction", u"vertical", TRUE), E_FAIL);
  EXPECT_EQ(pane->GetDirection(), CSliderPane::Vertical);
  // The first value switches the flag off; the other two then show that neither "false" nor "yes"
  // switches it on. A number other than 0, such as the 2 below, does.
  for (const char16_t* value : {u"0", u"false", u"yes"}) {
    pane->SetAttribute(u"fit-item-size", value, TRUE);
    EXPECT_FALSE(pane->GetFitItemSize()) << Narrow(value);
  }
  pane->SetAttribute(u"fit-item-size", u"2", TRUE);
  EXPECT_TRUE(pane->GetFitItemSize());
  // A horizontal pane 300 wide scrolls a third of it per column.
  CSliderPane* wide = Make("direction=\"horizontal\" item-count=\"1\"");
  EXPECT_EQ(wide->GetHScrollBar()->GetScrollRowRange(), 100);
}

// ---- hit tests, hover, selection and clicks ------------------------------------------------

TEST_F(SliderPaneTest, ItemsAreNotHitOverAShownScrollBar) {
  struct Case {
    const char* attributes;
    CPoint point;  // in the dialog
    int item;      // -1: none
  };
  // The pane's corner at 10,10 comes off each point first. For y 95 that leaves 85, inside row 2
  // (80 .. 120); for x 150 it leaves 140, inside column 1 (100 .. 200). The vertical bar takes x
  // 302 .. 310, so 305 hits no item while the bar shows and hits row 0 when it does not.
  const Case cases[] = {
      // Eight rows of 40 in a pane 200 high: the vertical bar (8 wide) shows.
      {"item-count=\"8\"", CPoint(290, 30), 0},
      {"item-count=\"8\"", CPoint(305, 30), -1},
      {"item-count=\"8\"", CPoint(20, 95), 2},
      // Five columns of 100 in a pane 300 wide: the horizontal bar shows.
      {"item-count=\"5\" direction=\"horizontal\"", CPoint(150, 180), 1},
      {"item-count=\"5\" direction=\"horizontal\"", CPoint(150, 206), -1},
      // Four rows fit: no bar, the whole width hits.
      {"item-count=\"4\"", CPoint(305, 30), 0},
  };
  for (const Case& c : cases) {
    CSliderPane* pane = Make(c.attributes);
    // Without this the items would all lie at the top, and the bars would not match their number.
    Place(pane);
    CSliderPaneItem* hit = pane->HitTestItem(c.point);
    const CSliderPaneItem* expected = c.item < 0 ? nullptr : pane->GetItemAt(c.item);
    EXPECT_EQ(hit, expected) << c.attributes << " at " << c.point.x << "," << c.point.y;
  }
}

TEST_F(SliderPaneTest, HoverAndSelectionShowOneChildEach) {
  CSliderPane* pane = Make("item-count=\"4\" item-hover=\"hover\" item-bk-name=\"sel\"");
  Place(pane);
  const auto child = [&](int item, const char16_t* name) { return pane->GetItemAt(item)->GetControl()->GetControlByName(name); };
  MoveTo(CPoint(100, kPaneTop + 1 * kRow + 20));
  EXPECT_EQ(pane->GetHoverChild(), child(1, u"hover"));
  EXPECT_TRUE(child(1, u"hover")->GetVisible());
  MoveTo(CPoint(100, kPaneTop + 2 * kRow + 20));
  EXPECT_EQ(pane->GetHoverChild(), child(2, u"hover"));
  // Only one hover child is shown at a time: taking the new one hides the one before. The
  // selection follows the same rule with its own child, as the two clicks below show.
  EXPECT_FALSE(child(1, u"hover")->GetVisible());
  ClickAt(Window(), CPoint(100, kPaneTop + 2 * kRow + 20));
  EXPECT_EQ(pane->GetSelectedChild(), child(2, u"sel"));
  ClickAt(Window(), CPoint(100, kPaneTop + 3 * kRow + 20));
  EXPECT_EQ(pane->GetSelectedChild(), child(3, u"sel"));
  EXPECT_FALSE(child(2, u"sel")->GetVisible());
  EXPECT_TRUE(child(3, u"sel")->GetVisible());
  // Shown on the screen: the selected row blue, the hovered row green.
  MoveTo(CPoint(100, kPaneTop + 0 * kRow + 20));
  RepaintAll(*dialog_);
  const t::PixelImage shot = Capture(Window());
  EXPECT_EQ(shot.ColorAt(50, kPaneTop + 3 * kRow + 5), RGB(0, 0, 0xFF));
  EXPECT_EQ(shot.ColorAt(50, kPaneTop + 0 * kRow + 5), RGB(0, 0xFF, 0));
  EXPECT_EQ(shot.ColorAt(50, kPaneTop + 1 * kRow + 5), kDialogBack);
}

// Hover and selection use the same child here. Since the old hover child is hidden when the hover
// moves on, taking the selected mark as hover child would make the selection vanish as soon as the
// pointer left. The pane therefore keeps row 1 as its hover child while the pointer is over the
// selected row 0.
TEST_F(SliderPaneTest, HoveringTheRowWhoseMarkIsTheSelectionChangesNothing) {
  CSliderPane* pane = Make("item-count=\"3\" item-hover=\"sel\" item-bk-name=\"sel\"");
  Place(pane);
  const auto mark = [&](int item) { return pane->GetItemAt(item)->GetControl()->GetControlByName(u"sel"); };
  ClickAt(Window(), CPoint(100, kPaneTop + 0 * kRow + 20));
  EXPECT_EQ(pane->GetSelectedChild(), mark(0));
  MoveTo(CPoint(100, kPaneTop + 1 * kRow + 20));
  EXPECT_EQ(pane->GetHoverChild(), mark(1));
  MoveTo(CPoint(100, kPaneTop + 0 * kRow + 20));
  EXPECT_EQ(pane->GetHoverChild(), mark(1));
  EXPECT_TRUE(mark(1)->GetVisible());
  EXPECT_TRUE(mark(0)->GetVisible());
}

TEST_F(SliderPaneTest, BothButtonsHitTheSameItemInAScrolledPane) {
  CSliderPane* pane = Make("item-count=\"10\" scroll=\"1\" item-bk-name=\"sel\"");
  Place(pane);
  ASSERT_TRUE(pane->NeedsScrolling());
  std::vector<CControlBase*> left, right;
  pane->SetItemClickCallback([&](CControlBase* item) { left.push_back(item); });
  pane->SetItemRightClickCallback([&](CControlBase* item) { right.push_back(item); });
  const CPoint point(100, kPaneTop + 30);
  MoveTo(point);
  t::Wheel(Window(), point, -120);
  t::PumpUntilIdle();
  const int top = pane->GetVirtualTop();
  ASSERT_GT(top, 0);
  ClickAt(Window(), point);
  t::Click(Window(), point, platform::MouseButton::Right);
  t::PumpUntilIdle();
  // The row comes from the offset actually reached, so the test does not depend on how far one
  // wheel notch scrolls. With an offset of 66, for example, (30 + 66) / 40 gives row 2, where an
  // unscrolled pane would give row 0.
  const int row = (30 + top) / kRow;
  ASSERT_EQ(left.size(), 1u);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(left[0], pane->GetItemAt(row)->GetControl());
  EXPECT_EQ(right[0], left[0]);
  EXPECT_EQ(pane->GetSelectedChild(), left[0]->GetControlByName(u"sel"));
}

TEST_F(SliderPaneTest, AnObjectPaneGetsTheScrolledPoint) {
  dialog_ = MakeBodyDialog("<object_spane name=\"pane\" pos=\"10,10,310,210\" item-count=\"10\" scroll=\"1\">" +
                           std::string(kTemplate) + "</object_spane>");
  auto* pane = ControlAs<CObjectPane>(*dialog_, u"pane");
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(CString(pane->GetBaseClassName()), u"slider_pane");
  EXPECT_TRUE(pane->MatchClassName(u"slider_pane"));
  Place(pane);
  std::vector<std::pair<CControlBase*, CPoint>> clicks;
  pane->SetObjectClickCallback([&](CControlBase* item, CPoint point) { clicks.emplace_back(item, point); });
  // Going straight to the end of the range gives an exact offset, 10 * 40 - 200 = 200, which the
  // wheel would not promise.
  pane->GetVScrollBar()->SetScrollCurrentPos(pane->GetVScrollBar()->GetScrollMaxRange());
  pane->GetVScrollBar()->LayoutThumb(true);
  const int top = pane->GetVirtualTop();
  ASSERT_EQ(top, 10 * kRow - 200);
  ClickAt(Window(), CPoint(60, kPaneTop + 15));
  ASSERT_EQ(clicks.size(), 1u);
  // The call-back gets the click in dialog coordinates with the scroll offset added to y: 10 + 15
  // + 200 = 225, with x unchanged. The row is (15 + 200) / 40 = 5.
  EXPECT_EQ(clicks[0].second, CPoint(60, kPaneTop + 15 + top));
  EXPECT_EQ(clicks[0].first, pane->GetItemAt((15 + top) / kRow)->GetControl());
}

// ---- dragging -----------------------------------------------------------------------

TEST_F(SliderPaneTest, DraggingPastHalfARowSwapsWithTheNeighbour) {
  struct Case {
    int from;
    int dy;  // the pointer's distance from the row's centre
    int to;
  };
  // Exactly half a row, 20, is enough to swap, and 19 is not, in both directions. In the last two
  // cases the pointer goes 60 beyond the first and the last row, where there is no neighbour, so
  // the index stays.
  const Case cases[] = {
      {1, -19, 1}, {1, -20, 0}, {2, 20, 3}, {2, 19, 2}, {0, -60, 0}, {4, 60, 4},
  };
  for (const Case& c : cases) {
    CSliderPane* pane = Make("item-count=\"5\"");
    Place(pane);
    std::vector<CControlBase*> before;
    for (int k = 0; k < 5; ++k) before.push_back(pane->GetItemAt(k)->GetControl());
    std::vector<std::pair<int, int>> swaps;
    pane->SetItemsSwappedCallback([&](int i, int j) { swaps.emplace_back(i, j); });
    // The owner starts the drag on the press.
    pane->SetItemClickCallback([&](CControlBase* item) {
      // The click call-back passes a control but StartDrag wants an index, so the owner has to
      // search. The index must come from the item objects, since after a swap the control vector
      // no longer shows the order on screen.
      for (int k = 0; k < pane->GetItemObjectCount(); ++k)
        if (pane->GetItemAt(k)->GetControl() == item) pane->StartDrag(k);
    });
    const int centre = kPaneTop + c.from * kRow + kRow / 2;
    t::MouseMove(Window(), CPoint(100, centre));
    t::MouseDown(Window(), CPoint(100, centre));
    t::PumpUntilIdle();
    // The button is still down here, so the click call-back has to run on the press and not on the
    // release.
    ASSERT_TRUE(pane->IsDragging());
    ASSERT_EQ(pane->GetDragIndex(), c.from);
    MoveTo(CPoint(100, centre + c.dy));
    EXPECT_EQ(pane->GetDragIndex(), c.to) << c.from << " by " << c.dy;
    // The dragged row's control now sits at the new index, in its place.
    EXPECT_EQ(pane->GetItemAt(c.to)->GetControl(), before[static_cast<size_t>(c.from)]);
    CString pos;
    pos.Format(u"0,%d,-0,%d", c.to * kRow, (c.to + 1) * kRow);
    EXPECT_EQ(before[static_cast<size_t>(c.from)]->GetPosText(), pos);
    // The call-back names the smaller index first whichever way the row went: from 1 to 0 it
    // reports (0, 1), from 2 to 3 it reports (2, 3).
    if (c.to != c.from)
      EXPECT_EQ(swaps, (std::vector<std::pair<int, int>>{{std::min(c.from, c.to), std::max(c.from, c.to)}}));
    else
      EXPECT_TRUE(swaps.empty());
    // The item-control vector keeps the creation order.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(pane->GetItemControls()[static_cast<size_t>(k)].Get(), before[static_cast<size_t>(k)]);
    t::MouseUp(Window(), CPoint(100, centre + c.dy));
    t::PumpUntilIdle();
    EXPECT_FALSE(pane->IsDragging());
    // The index goes back to -1 on release, so it is only meaningful while IsDragging is true.
    EXPECT_EQ(pane->GetDragIndex(), -1);
  }
}

TEST_F(SliderPaneTest, WhileDraggingTheWheelIsTakenAndTheTimerScrollsTowardsThePointer) {
  // The dialog's 30 ms animation timer is what scrolls; on a real clock a slow
  // run lets it tick inside the pumps too, one row more than the test counts.
  t::FrozenClock clock;
  CSliderPane* pane = Make("item-count=\"10\" scroll=\"1\"");
  Place(pane);
  pane->SetItemClickCallback([&](CControlBase*) { pane->StartDrag(0); });
  const CPoint start(100, kPaneTop + 20);
  t::MouseMove(Window(), start);
  t::MouseDown(Window(), start);
  t::PumpUntilIdle();
  ASSERT_TRUE(pane->IsDragging());
  // The pane answers that it took the scroll, which keeps it from going further, yet does not
  // move. The real wheel message below must have the same result.
  EXPECT_TRUE(pane->OnScroll(TRUE, 1, start, 1));
  t::Wheel(Window(), start, -120);
  t::PumpUntilIdle();
  EXPECT_EQ(pane->GetVirtualTop(), 0);
  // Below the pane: every tick scrolls a row down.
  MoveTo(CPoint(100, 260));
  t::AdvanceTimeAndPump(30);
  const int first = pane->GetVScrollBar()->GetScrollCurrentPos();
  EXPECT_EQ(first, 200 / 3);
  t::AdvanceTimeAndPump(30);
  // The step is 200 / 3 = 66 in whole numbers, so two steps make 132 and not 400 / 3 = 133.
  EXPECT_EQ(pane->GetVScrollBar()->GetScrollCurrentPos(), 2 * (200 / 3));
  // Inside it nothing moves; above it a row goes back.
  MoveTo(CPoint(100, 100));
  t::AdvanceTimeAndPump(30);
  EXPECT_EQ(pane->GetVScrollBar()->GetScrollCurrentPos(), 2 * (200 / 3));
  MoveTo(CPoint(100, 2));
  t::AdvanceTimeAndPump(30);
  EXPECT_EQ(pane->GetVScrollBar()->GetScrollCurrentPos(), 200 / 3);
  RepaintAll(*dialog_);  // the dragged row is drawn on the pointer
  // The release comes at y 2, outside the pane, and must still end the drag. The tick after it
  // would scroll back to 0 if the drag were still on.
  t::MouseUp(Window(), CPoint(100, 2));
  t::PumpUntilIdle();
  EXPECT_FALSE(pane->IsDragging());
  t::AdvanceTimeAndPump(30);
  EXPECT_EQ(pane->GetVScrollBar()->GetScrollCurrentPos(), 200 / 3);
}

TEST_F(SliderPaneTest, TheDraggedRowIsDrawnCentredOnThePointer) {
  CSliderPane* pane = Make("item-count=\"10\" scroll=\"1\"");
  Place(pane);
  const COLORREF colors[] = {RGB(0xC0, 0x20, 0x20), RGB(0x20, 0xC0, 0x20)};
  for (int k = 0; k < 10; ++k) {
    CControlBase* fill = pane->GetItemAt(k)->GetControl()->GetControlByName(u"sel");
    CString color;
    // The attribute is written as red, green, blue digits, while RGB() builds a COLORREF with red
    // in the lowest byte. The same two colours therefore have to be spelled in both ways; even
    // rows take colors[0] and odd rows colors[1].
    color.Format(u"%06X", static_cast<unsigned>(k % 2 ? 0x20C020 : 0xC02020));
    fill->SetAttribute(u"color", color, FALSE);
    fill->SetVisible(TRUE);
  }
  pane->SetItemClickCallback([&](CControlBase*) { pane->StartDrag(0); });
  t::MouseMove(Window(), CPoint(100, kPaneTop + 20));
  t::MouseDown(Window(), CPoint(100, kPaneTop + 20));
  t::PumpUntilIdle();
  ASSERT_TRUE(pane->IsDragging());
  // 15 below the centre: no swap, the row follows the pointer.
  MoveTo(CPoint(100, kPaneTop + 35));
  ASSERT_EQ(pane->GetDragIndex(), 0);
  RepaintAll(*dialog_);
  const t::PixelImage shot = Capture(Window());
  // The row was picked up at its centre, 20, and the pointer is now at 35, so it is drawn 15
  // lower. Its old first 15 pixels show the dialog's background.
  EXPECT_EQ(shot.ColorAt(50, kPaneTop + 5), kDialogBack);
  // Rows 0 .. 40 of the pane before; 15 .. 55 now, over row 1.
  EXPECT_EQ(shot.ColorAt(50, kPaneTop + 25), colors[0]);
  // At 50 the dragged row (15 .. 55) and row 1 (40 .. 80) overlap, and the dragged one has to be
  // on top. At 65 only row 1 is left.
  EXPECT_EQ(shot.ColorAt(50, kPaneTop + 50), colors[0]);
  EXPECT_EQ(shot.ColorAt(50, kPaneTop + 65), colors[1]);
  t::MouseUp(Window(), CPoint(100, kPaneTop + 35));
  t::PumpUntilIdle();
  RepaintAll(*dialog_);
  const t::PixelImage after = Capture(Window());
  // Without a swap the release puts the row back into its own place, so 5 is row 0 again and 45 is
  // row 1.
  EXPECT_EQ(after.ColorAt(50, kPaneTop + 5), colors[0]);
  EXPECT_EQ(after.ColorAt(50, kPaneTop + 45), colors[1]);
}

TEST_F(SliderPaneTest, SwapsMoveTheControlsOfTheItemObjects) {
  CSliderPane* pane = Make("item-count=\"3\"");
  Place(pane);
  std::vector<CControlBase*> controls;
  for (int k = 0; k < 3; ++k) controls.push_back(pane->GetItemAt(k)->GetControl());
  // The item objects stay at their indexes and only trade controls. Starting from controls 0, 1,
  // 2, the first swap gives 1, 0, 2 and the second 1, 2, 0. The positions are traded too, so each
  // control ends up at the top of the row it now belongs to.
  pane->SwapItems(0, 1);
  // Item object 1 now holds the first control; it moves on to the end.
  pane->SwapItems(1, 2);
  EXPECT_EQ(pane->GetItemAt(0)->GetControl(), controls[1]);
  EXPECT_EQ(pane->GetItemAt(1)->GetControl(), controls[2]);
  EXPECT_EQ(pane->GetItemAt(2)->GetControl(), controls[0]);
  EXPECT_EQ(controls[1]->GetRect().top, kPaneTop + 0 * kRow);
  EXPECT_EQ(controls[2]->GetRect().top, kPaneTop + 1 * kRow);
  EXPECT_EQ(controls[0]->GetRect().top, kPaneTop + 2 * kRow);
}

TEST_F(SliderPaneTest, OutOfRangeIndexesChangeNothing) {
  CSliderPane* pane = Make("item-count=\"3\"");
  Place(pane);
  const CString pos0 = pane->GetItemAt(0)->GetControl()->GetPosText();
  int swaps = 0;
  pane->SetItemsSwappedCallback([&](int, int) { ++swaps; });
  // One index below zero, one equal to the count, both beyond it, and twice the same index. None
  // of these may report a swap.
  for (const auto& [i, j] : {std::pair{-1, 0}, std::pair{0, 3}, std::pair{5, 7}, std::pair{1, 1}}) pane->SwapItems(i, j);
  EXPECT_EQ(swaps, 0);
  EXPECT_EQ(pane->GetItemAt(0)->GetControl()->GetPosText(), pos0);
  EXPECT_FALSE(pane->StartDrag(3));
  EXPECT_FALSE(pane->StartDrag(-1));
  EXPECT_FALSE(pane->IsDragging());
  EXPECT_EQ(pane->GetItemAt(3), nullptr);
  // Selecting nothing must simply return; there is no result to compare.
  pane->SelectItem(nullptr);
  // An item control the owner removed is skipped by hit tests and drawing.
  CControlBase* removed = pane->GetItemAt(1)->GetControl();
  pane->RemoveControl(removed);
  // The item object keeps its slot with a null control, so code that walks the items has to check
  // for null. The rows below do not move up, which leaves a gap where row 1 was.
  EXPECT_EQ(pane->GetItemAt(1)->GetControl(), nullptr);
  EXPECT_EQ(pane->HitTestItem(CPoint(100, kPaneTop + kRow + 20)), nullptr);
  RepaintAll(*dialog_);
}

// ---- messages -----------------------------------------------------------------------

TEST_F(SliderPaneTest, TheBarsLimitMessageReachesTheHandlerAsThePanes) {
  CSliderPane* pane = Make("item-count=\"6\" scroll=\"1\"");
  Place(pane);
  const CPoint point(100, 100);
  MoveTo(point);
  // Drops what the set-up and the mouse move caused, so that the first limit message is the one
  // from the wheel turned up at the top.
  Messages().clear();
  t::Wheel(Window(), point, 120);  // already at the top
  t::PumpUntilIdle();
  // Six rows are 240 high in a pane of 200, so only 40 can be scrolled. Six notches are more than
  // enough to run into the lower end, possibly several times, which is why the count below is a
  // minimum.
  for (int notch = 0; notch < 6; ++notch) {
    t::Wheel(Window(), point, -120);
    t::PumpUntilIdle();
  }
  std::vector<Message> fromPane;
  for (const Message& m : Messages())
    if (m.name == u"pane" && m.msg == CTRL_MSG_SCROLL_LIMIT) fromPane.push_back(m);
  ASSERT_GE(fromPane.size(), 2u);
  // The last value tells the end that was reached: 1 for the top, 2 for the bottom. The handler
  // sees the pane's name, although the message starts at its scroll bar.
  EXPECT_EQ(fromPane.front(), (Message{u"pane", CTRL_MSG_SCROLL_LIMIT, 0, 1}));
  EXPECT_EQ(fromPane.back(), (Message{u"pane", CTRL_MSG_SCROLL_LIMIT, 0, 2}));
}

}  // namespace
