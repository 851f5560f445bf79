// A label's scroll bar asks for its repaints through the label: the thumb
// shows its pressed look while the mouse button holds it and its hover look
// again after the release, on the window's pixels.
#include "dui/controls/dui_scroll.h"
#include "dui/controls/dui_text.h"
#include "tests/dui/controls/controls_support.h"

namespace {

using namespace ctltest;

// The bar's picture: the track, then the thumb normal, hovered and pressed.
constexpr COLORREF kCell[] = {RGB(0x30, 0x30, 0x30), RGB(0xC0, 0x40, 0x40), RGB(0x40, 0xC0, 0x40),
                              RGB(0x40, 0x40, 0xC0)};
enum Cell { Track, Thumb, ThumbHover, ThumbPressed };

int PixelsOf(const t::PixelImage& image, COLORREF color, const CRect& area) {
  return area.Width() * area.Height() - InkCount(image, color, area);
}

TEST(LabelScrollBar, TheThumbShowsItsPressedAndReleasedLooks) {
  ControlsEnvironment env;
  WriteGrid(env.Folder(), "scrollv.png", 4, 3, 8, 6, [](int column, int) { return kCell[column]; });
  std::unique_ptr<CDlgBase> dialog =
      MakeBodyDialog("<text name=\"label\" pos=\"20,20,220,100\" img-scroll=\"scrollv.png\" crtext=\"FFFFFF\"/>");
  const HWND hwnd = dialog->m_hWnd;
  CDuiText* label = ControlAs<CDuiText>(*dialog, u"label");
  ASSERT_NE(label, nullptr);
  CString title;
  for (int i = 0; i < 20; ++i) title += u"line\n";
  label->SetTitle(title);
  t::PumpUntilIdle();
  CDuiScrollVertical* bar = label->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->GetVisible());
  const CRect thumb = bar->GetThumbRect();
  ASSERT_GT(thumb.Height(), 6);
  const CPoint on = thumb.CenterPoint();
  auto looks = [&](Cell cell) { return PixelsOf(Capture(hwnd), kCell[cell], thumb); };

  t::MouseMove(hwnd, on);
  t::PumpUntilIdle();
  ASSERT_GT(looks(ThumbHover), 0) << "hovered before";
  t::AdvanceTime(1000);
  t::MouseDown(hwnd, on);
  t::PumpUntilIdle();
  EXPECT_EQ(bar->GetThumbState(), 2);
  EXPECT_GT(looks(ThumbPressed), 0);
  EXPECT_EQ(looks(ThumbHover), 0);
  t::MouseUp(hwnd, on);
  t::PumpUntilIdle();
  EXPECT_GT(looks(ThumbHover), 0);
  EXPECT_EQ(looks(ThumbPressed), 0);
}

}  // namespace
