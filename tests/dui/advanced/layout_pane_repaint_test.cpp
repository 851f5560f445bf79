// Controls in the panes of a split layout ask for their repaints through
// the layout: a filled text button shows its hover look when the mouse
// comes over it and its normal look when the mouse leaves, and a control
// taken out of its panel in a pane in the middle of its own press or click
// leaves no pixels.
#include <gtest/gtest.h>

#include "dui/advanced/dui_layout.h"
#include "tests/dui/advanced/advanced_support.h"
#include "tests/dui/controls/removal_check.h"

namespace {

using namespace advtest;

constexpr COLORREF kFill = RGB(0x3A, 0x41, 0x49);
constexpr COLORREF kHoverFill = RGB(0xE0, 0x80, 0x20);

int PixelsOf(const t::PixelImage& image, COLORREF color, const CRect& area) {
  return area.Width() * area.Height() - InkCount(image, color, area);
}

class LayoutPanes : public ::testing::Test {
 protected:
  void SetUp() override { WriteStrip(env_.Folder(), "split.png", 6, 4, {RGB(0x30, 0x90, 0xE0)}); }
  // Two panes side by side; the first holds a filled text button and, in a
  // panel, a label on a solid ground that reports its release.
  void Build() {
    dialog_ = MakeBodyDialog(
        "<layout name=\"split\" pos=\"10,10,-10,-10\" layout-type=\"vertical\" img-split=\"split.png\">"
        "<layout-div name=\"left\" div-pos=\"%60\">"
        "<txtbkbtn name=\"button\" pos=\"20,20,140,52\" title=\"Button\" crtext=\"FFFFFF\" crfill=\"3A4149\""
        " crhoverfill=\"E08020\" crbtndnfill=\"2B3139\" arc=\"4\"/>"
        "<div name=\"inner\" pos=\"20,80,220,180\">"
        "<text name=\"label\" pos=\"10,10,130,40\" title=\"Label\" crtext=\"FFFFFF\" crback=\"E0C040\""
        " duimsg=\"mouselup\"/>"
        "</div>"
        "</layout-div>"
        "<layout-div name=\"right\"/>"
        "</layout>",
        400, 300);
    hwnd_ = dialog_->m_hWnd;
    ASSERT_NE(ControlAs<CDuiLayout>(*dialog_, u"split"), nullptr);
    ASSERT_NE(dialog_->GetControl(u"button"), nullptr);
    ASSERT_NE(dialog_->GetControl(u"label"), nullptr);
  }
  void Move(CPoint point) {
    t::MouseMove(hwnd_, point);
    t::PumpUntilIdle();
  }

  AdvancedEnvironment env_;
  std::unique_ptr<CDlgBase> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(LayoutPanes, AButtonInAPaneShowsItsHoverLook) {
  Build();
  const CRect rc = dialog_->GetControl(u"button")->GetRect();
  const CPoint away(rc.left + 10, rc.bottom + 150);
  Move(away);
  ASSERT_GT(PixelsOf(Capture(hwnd_), kFill, rc), 1000) << "drawn before";
  Move(CenterOf(dialog_->GetControl(u"button")));
  EXPECT_EQ(PixelsOf(Capture(hwnd_), kFill, rc), 0);
  EXPECT_GT(PixelsOf(Capture(hwnd_), kHoverFill, rc), 1000);
  Move(away);
  EXPECT_EQ(PixelsOf(Capture(hwnd_), kHoverFill, rc), 0);
  EXPECT_GT(PixelsOf(Capture(hwnd_), kFill, rc), 1000);
}

TEST_F(LayoutPanes, AControlTakenOutOfItsPanelLeavesNoPixels) {
  const RemovalRow rows[] = {
      {u"label", MSG_MOUSE_LUP, Gesture::Click},  // in a panel in the pane
      {u"button", CTRL_MSG_BUTTON_DOWN, Gesture::Press},  // in the pane itself
  };
  for (const RemovalRow& row : rows) {
    SCOPED_TRACE(Narrow(row.name));
    Build();
    ExpectTakenOutLeavingGround(env_.Dui(), *dialog_, row, kDialogBack);
    dialog_.reset();
  }
}

}  // namespace
