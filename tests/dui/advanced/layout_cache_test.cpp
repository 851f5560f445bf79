// The pictures split layouts keep of what lies under them, handed on from a
// layout that goes to the next one of its size (as a page switch replaces
// a page's layouts): the next layout shows what lies under itself, never
// what lay under the one before; a layout that finds none of its size lets
// go of as much as it makes; what no layout took is let go of after its
// time.
#include <gtest/gtest.h>

#include "dui/advanced/dui_layout.h"
#include "dui/advanced/dui_layout_cache.h"
#include "tests/dui/advanced/advanced_support.h"

namespace {

using namespace advtest;

constexpr COLORREF kSplit = RGB(0x30, 0x90, 0xE0);
constexpr COLORREF kBefore = RGB(0xA0, 0x30, 0x30);
constexpr COLORREF kAfter = RGB(0x30, 0x30, 0xA0);

class LayoutCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteStrip(env_.Folder(), "split.png", 6, 4, {kSplit});
    // Kept pictures of earlier tests in this thread go first.
    t::AdvanceTime(dui_layout_cache::kKeptCacheMs);
    t::PumpUntilIdle();
    ASSERT_EQ(dui_layout_cache::KeptCount(), 0u);
  }

  // A dialog whose layout, `width` x `height`, lies over a fill of
  // `under`; its panes draw nothing of their own, so the layout shows its
  // picture of what lies under it everywhere but on its bar.
  static std::unique_ptr<CDlgBase> Make(COLORREF under, int width, int height) {
    char fill[8];
    std::snprintf(fill, sizeof fill, "%02X%02X%02X", GetRValue(under), GetGValue(under), GetBValue(under));
    const std::string size = std::to_string(width) + "," + std::to_string(height);
    return MakeBodyDialog("<rect pos=\"0,0,-0,-0\" color=\"" + std::string(fill) +
                              "\"/><layout name=\"split\" pos=\"0,0," + size +
                              "\" layout-type=\"horizontal\" img-split=\"split.png\">"
                              "<layout-div name=\"top\" div-pos=\"%40\"/><layout-div name=\"bottom\" div-pos=\"%60\"/>"
                              "</layout>",
                          420, 320);
  }

  AdvancedEnvironment env_;
};

// Every pixel of the layout's area but its bar shows `color`.
void ExpectUnder(CDlgBase& dialog, COLORREF color) {
  auto* layout = ControlAs<CDuiLayout>(dialog, u"split");
  ASSERT_NE(layout, nullptr);
  const t::PixelImage shot = Capture(dialog.m_hWnd);
  const CRect area = layout->GetRect();
  const CRect bar = layout->GetDivision(0).barRect;
  int wrong = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (!bar.PtInRect(CPoint(x, y)) && shot.ColorAt(x, y) != color) ++wrong;
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(shot.ColorAt(area.CenterPoint().x, bar.top), kSplit);
}

struct HandOnCase {
  const char* label;
  int width, height;  // the second layout's; the first is 400 x 300
};

class LayoutCacheHandOn : public LayoutCacheTest, public ::testing::WithParamInterface<HandOnCase> {};

TEST_P(LayoutCacheHandOn, TheNextLayoutShowsWhatLiesUnderItself) {
  const HandOnCase& c = GetParam();
  auto before = Make(kBefore, 400, 300);
  ExpectUnder(*before, kBefore);
  before.reset();
  EXPECT_EQ(dui_layout_cache::KeptCount(), 1u);
  auto after = Make(kAfter, c.width, c.height);
  // Taken, or let go of for the one made.
  EXPECT_EQ(dui_layout_cache::KeptCount(), 0u);
  ExpectUnder(*after, kAfter);
  // Drawn again from its picture alone, it still shows its own.
  ::InvalidateRect(after->m_hWnd, nullptr, FALSE);
  t::PumpUntilIdle();
  ExpectUnder(*after, kAfter);
}

const HandOnCase kHandOnCases[] = {
    {"the same size takes the picture", 400, 300},
    {"another height makes its own", 400, 280},
    {"another width makes its own", 380, 300},
};

void PrintTo(const HandOnCase& c, std::ostream* os) { *os << c.label; }

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutCacheHandOn, ::testing::ValuesIn(kHandOnCases));

TEST_F(LayoutCacheTest, ALayoutThatFindsNoneOfItsSizeLetsGoOfAsMuchAsItMakes) {
  auto first = Make(kBefore, 400, 100);
  auto second = Make(kBefore, 400, 90);
  first.reset();
  second.reset();
  EXPECT_EQ(dui_layout_cache::KeptCount(), 2u);
  // 400 x 80 lets go of the oldest, 400 x 100, and keeps 400 x 90.
  auto smaller = Make(kAfter, 400, 80);
  EXPECT_EQ(dui_layout_cache::KeptCount(), 1u);
  ExpectUnder(*smaller, kAfter);
  auto same = Make(kAfter, 400, 90);
  EXPECT_EQ(dui_layout_cache::KeptCount(), 0u);
  ExpectUnder(*same, kAfter);
}

TEST_F(LayoutCacheTest, WhatNoLayoutTookIsLetGoOfAfterItsTime) {
  auto first = Make(kBefore, 400, 300);
  auto second = Make(kBefore, 400, 200);
  first.reset();
  second.reset();
  EXPECT_EQ(dui_layout_cache::KeptCount(), 2u);
  // Counted from the last one left.
  t::AdvanceTime(dui_layout_cache::kKeptCacheMs - 100);
  t::PumpUntilIdle();
  EXPECT_EQ(dui_layout_cache::KeptCount(), 2u);
  t::AdvanceTime(100);
  t::PumpUntilIdle();
  EXPECT_EQ(dui_layout_cache::KeptCount(), 0u);
}

}  // namespace
