// An item panel scrolled by its move buttons draws its items shifted by the
// scroll offset: an item that asks for its repaint (a new title, as a quote
// brings) is painted where it is drawn, as a repaint of the whole window
// would paint it.
#include <gtest/gtest.h>

#include "dui/market/stack_panel.h"
#include "tests/dui/market/market_support.h"

using namespace mkttest;

namespace {

std::string Item(const std::string& name) {
  return "<txtbkbtn name=\"" + name + "\" width=\"80\" title=\"" + name +
         "\" crtext=\"FFFFFF\" crfill=\"3A4149\" crhoverfill=\"E08020\" crbtndnfill=\"2B3139\" arc=\"4\"/>";
}

TEST(StackItemRepaint, AScrolledItemIsPaintedWhereItIsDrawn) {
  const struct {
    const char16_t* name;
    CRect stands;  // drawn 80 pixels to the left
  } rows[] = {
      {u"i2", CRect(80, 0, 160, 40)},
      {u"i3", CRect(160, 0, 240, 40)},  // partly behind the move buttons
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Narrow(row.name));
    MarketEnvironment env;
    // Three items 80 wide in a view of 200 - 30 = 170.
    std::unique_ptr<CDlgBase> dialog = MakeBodyDialog(
        "<stackitem_panel name=\"stack\" pos=\"0,0,200,40\" leftright=\"1\">" + Item("i1") + Item("i2") +
        Item("i3") + "</stackitem_panel>");
    const HWND hwnd = dialog->m_hWnd;
    auto* panel = ControlAs<CDuiStackItemPanel>(*dialog, u"stack");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsScrollActive());
    panel->ScrollItems(CDuiStackItemPanel::Behind);
    ASSERT_EQ(panel->GetScrollOffset(), 80);
    t::PumpUntilIdle();
    auto* item = ControlAs<CControlBaseFont>(*dialog, row.name);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->GetRect(), row.stands);
    item->SetTitle(u"WWWWWW");
    t::PumpUntilIdle();
    const t::PixelImage asked = Capture(hwnd);
    dialog->Invalidate();
    t::PumpUntilIdle();
    const t::PixelImage whole = Capture(hwnd);
    int differing = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) differing += asked.ColorAt(x, y) != whole.ColorAt(x, y);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
